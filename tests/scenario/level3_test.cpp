// Level 3, reception: the whole story played by its walkthrough with the
// script's timings, and the moments a player can get wrong: a desk item that
// only grazes its shadow, a photo let go beside the form, the stamp buttons
// tapped again and again (or not at all), where the hint hand stands and when
// it hides, and leaving by home or next.
#include "level_fixture.h"

#include "engine/timeline.h"
#include "levels/GamePlaySceneReceptionScene.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

struct Level3Test : LevelTest<GamePlaySceneReceptionScene, 3> {
  void SetUp() override {
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    start();
  }
  // A fresh visit of the level (the old one is gone after a frame).
  void start() {
    h->clearTrace();
    h->run(screens::level(3));
    h->step();
    walk.clear();
    done = 0;
  }

  eng::Node* node(const std::string& path) {
    return h->find("GamePlaySceneReceptionScene/ReceptionScene/" + path);
  }
};

// The --autoplay run: the walkthrough reaches the level-up popup for level 3,
// and the trace shows the script's chains with their waits.
TEST_F(Level3Test, WalkthroughPlaysTheStoryToTheLevelUpPopup) {
  // Each row, the frame it is offered, is on screen: the child can see
  // what to touch as soon as touching it works.
  std::set<std::string> offeredUnseen;
  ASSERT_TRUE(autoplayTo("popup", 250, offeredUnseen));
  EXPECT_TRUE(offeredUnseen.empty()) << "offered while not on screen: " << *offeredUnseen.begin();
  ASSERT_TRUE(cameToItsOwnPopupOnce());
  auto popup = h->events("popup");

  // The opening: popup 1 at 3 s, its voice 1.3333 s on, the board offered
  // 5 + 1.3333 s after the voice with "opening-time".
  double t0 = readyTime();
  EXPECT_AT(soundTimes("sounds/recepstart.mp3").at(0), t0);
  auto come = soundTimes("sounds/popup-come.mp3");
  ASSERT_EQ(come.size(), 3u);
  EXPECT_AT(come[0], t0 + 3);
  double voice1 = soundTimes("sounds/reception-scene/1.mp3").at(0);
  EXPECT_AT(voice1, come[0] + 1.3333);
  EXPECT_AT(soundTimes("sounds/opening-time.mp3").at(0), voice1 + 5 + 1.3333);

  // The board: the trolley's items are offered 2.3333 + 2 + 1.333 s on.
  double board = soundTimes("sounds/doorboard.mp3").at(0);
  EXPECT_AT(soundTimes("sounds/placing-items.mp3").at(0), board + 2.3333 + 2 + 1.333);
  // Each desk item: in its place, its cheer 1.5 s later; after the fifth,
  // the bursts' cheer 2 s later and the door 2 + 1.5 s after that.
  auto placed = soundTimes("sounds/items-on-place.mp3");
  ASSERT_EQ(placed.size(), 5u);
  for (int n = 0; n < 4; ++n)
    EXPECT_TRUE(soundAt("sounds/placing-items-on-position" + std::to_string(n + 1) + ".mp3",
                        placed[std::size_t(n)] + 1.5))
        << "desk item " << n + 1;
  EXPECT_TRUE(soundAt("sounds/placing-items-on-position1.mp3", placed[4] + 2));
  auto doors = soundTimes("sounds/door-open.mp3");
  ASSERT_EQ(doors.size(), 2u);
  EXPECT_AT(doors[0], placed[4] + 2 + 2 + 1.5);
  EXPECT_AT(soundTimes("sounds/1st-customer.mp3").at(0), doors[0] + 1);
  EXPECT_AT(come[1], doors[0] + 1 + 2);
  EXPECT_AT(soundTimes("sounds/reception-scene/2.mp3").at(0), come[1] + 1.3333);

  // Each form: the print runs 3.5 s until every effect stops; the stamp
  // sounds 0.5 s after button 5.
  auto printing = soundTimes("sounds/printer-working.mp3");
  ASSERT_EQ(printing.size(), 2u);
  for (double p : printing)
    EXPECT_TRUE(h->first("stop-effects", [&](const eng::TraceRecord& r) {
      return std::abs(r.t - (p + 3.5)) <= kFrame + 1e-6;
    }));
  auto stamps = soundTimes("sounds/stamp.mp3");
  ASSERT_EQ(stamps.size(), 2u);
  // The second customer comes 2.5 + 2 + 2 + 1 s after the first stamp; the
  // level-up popup 2.5 + 2 + 2 s after the second.
  EXPECT_AT(doors[1], stamps[0] + 2.5 + 2 + 2 + 1);
  EXPECT_AT(soundTimes("sounds/2nd-customer.mp3").at(0), doors[1] + 1);
  EXPECT_AT(come[2], doors[1] + 1 + 2);
  EXPECT_AT(soundTimes("sounds/reception-scene/3.mp3").at(0), come[2] + 1.3333);
  EXPECT_AT(popup[0].t, stamps[1] + 2.5 + 2 + 2);
}

// Four nodes are called "item1" (the door board under the room, the first
// desk item on the trolley, each form's photo): each row has the one under
// its own container.
TEST_F(Level3Test, RowsFindTheirNodesUnderTheirOwnContainers) {
  struct Case {
    const char* label;
    const char* parent;
  };
  for (Case c : {Case{"open board", "ReceptionScene"}, Case{"desk item 1", "PickingBg"},
                 Case{"form 1 photo", "PrintingBg"}, Case{"form 2 photo", "PrintingBg1"}}) {
    SCOPED_TRACE(c.label);
    const eng::Node* n = row(c.label).node;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getName(), "item1");
    ASSERT_NE(n->getParent(), nullptr);
    EXPECT_EQ(n->getParent()->getName(), c.parent);
  }
}

// A desk item goes in during the move, the moment its box touches its
// shadow's; nothing is sent back when the finger lets go later.
TEST_F(Level3Test, DeskItemTouchingItsShadowIsPlacedAtOnce) {
  playTo("desk item 2");
  waitFor("desk item 2");
  auto* l = level();
  const PlayerAction& item = row("desk item 2");
  eng::Rect shadow = l->boxInLayer(item.targets.front().zone);
  h->touchBegin(LevelBase::centreInWorld(item.node));
  h->step();
  ASSERT_TRUE(item.dragging);
  EXPECT_TRUE(item.marker->isVisible()); // the shadow shows where it goes
  EXPECT_EQ(item.container->getCurrentFrame(), 180);
  eng::Rect box = l->boxInLayer(item.node);
  // Just above the shadow, then one point into it.
  eng::Vec2 touch{shadow.midX(), shadow.maxY() + box.size.height / 2 - 1};
  h->touchMove({touch.x, touch.y + 4});
  h->step();
  EXPECT_TRUE(item.dragging);
  h->touchMove(touch);
  h->step();
  EXPECT_FALSE(item.dragging);
  EXPECT_FALSE(item.enabled);
  EXPECT_FALSE(item.node->isVisible());
  EXPECT_FALSE(item.marker->isVisible());
  EXPECT_EQ(item.container->currentAnimation(), "ItemDrop1");
  h->touchEnd({320, 800});
  h->step(12);
  EXPECT_EQ(item.node->getPosition(), touch);
}

// The second form's photo let go beside the form glides to (528.26, 129.05)
// in 0.3 s, and "ItemAni1" loops again on the form 0.3 s later.
TEST_F(Level3Test, PhotoLetGoBesideTheFormGlidesBack) {
  playTo("form 2 photo");
  waitFor("form 2 photo");
  const PlayerAction& photo = row("form 2 photo");
  h->touchBegin(LevelBase::centreInWorld(photo.node));
  h->step();
  EXPECT_EQ(photo.container->getCurrentFrame(), 140);
  EXPECT_TRUE(photo.marker->isVisible());
  h->touchMove({560, 420});
  h->step();
  h->touchEnd({560, 420});
  h->step();
  EXPECT_FALSE(photo.marker->isVisible());
  h->step(7);
  EXPECT_FALSE(photo.container->isPlaying());
  h->step(1);
  EXPECT_NEAR(photo.node->getPosition().x, 528.26, 1e-6);
  EXPECT_NEAR(photo.node->getPosition().y, 129.05, 1e-6);
  EXPECT_TRUE(photo.container->isPlaying());
  EXPECT_EQ(photo.container->currentAnimation(), "ItemAni1");
  EXPECT_TRUE(photo.enabled);
  // Onto the form it goes on to the pen.
  h->drag(LevelBase::centreInWorld(photo.node), LevelBase::centreInWorld(photo.marker));
  EXPECT_EQ(photo.container->currentAnimation(), "PicApplyOnForm");
  waitFor("form 2 pen");
  EXPECT_EQ(photo.container->currentAnimation(), "ItemAni2");
}

// Stamp buttons 1-4 stamp as often as the child likes and never close the
// form; button 5 closes it, whether or not the others were tapped. The
// pointing hand walks over the buttons while they are offered.
TEST_F(Level3Test, OnlyStampButtonFiveClosesTheForm) {
  struct Case {
    const char* name;
    std::vector<int> before; // stamp buttons tapped before button 5
  };
  for (const Case& c : {Case{"button 2 three times", {2, 2, 2}}, Case{"none", {}}}) {
    SCOPED_TRACE(c.name);
    start();
    playTo("form 1 stamp button 2");
    waitFor("form 1 stamp button 5");
    auto* l = level();
    eng::Timeline* form = row("form 1 stamp button 1").container;
    ASSERT_NE(form, nullptr);
    // The hand-move overlay shows its hand over the buttons.
    h->advance(0.5);
    eng::Node* hand = l->handMoveOverlay()->getChildByName("Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(l->handMoveOverlay()->isVisible());
    EXPECT_GT(hand->getOpacity(), 200);
    EXPECT_FALSE(l->hintHand()->isVisible());

    for (int k : c.before) {
      std::string label = "form 1 stamp button " + std::to_string(k);
      tapRow(label);
      EXPECT_EQ(form->currentAnimation(), "stAni" + std::to_string(k));
      EXPECT_TRUE(form->isPlaying());
      h->advance(0.6);
      EXPECT_TRUE(
          h->find("GamePlaySceneReceptionScene/ReceptionScene/PrintingBg/Mark" + std::to_string(k))
              ->isVisible());
      for (int b = 1; b <= 5; ++b)
        EXPECT_TRUE(row("form 1 stamp button " + std::to_string(b)).enabled);
    }
    EXPECT_FALSE(h->played("sounds/stamp.mp3"));

    double closed = now();
    tapRow("form 1 stamp button 5");
    EXPECT_EQ(form->currentAnimation(), "stAni5");
    for (int b = 1; b <= 5; ++b)
      EXPECT_FALSE(row("form 1 stamp button " + std::to_string(b)).enabled);
    EXPECT_FALSE(row("form 1 stamp").node->isVisible());
    EXPECT_FALSE(l->handMoveOverlay()->isVisible());
    ASSERT_TRUE(h->advanceUntil([&] { return h->played("sounds/stamp.mp3"); }, 2));
    EXPECT_AT(now(), closed + kFrame + 0.5); // the touch lands on the tap's first frame
    h->advance(2.6);
    EXPECT_EQ(form->currentAnimation(), "FormBgOut");
    // The second customer's camera comes.
    waitFor("camera 2");
  }
}

// No story hand shows at the print button; a child who waits there gets the
// idle hand, which taps just above the button's word and leaves it seen.
TEST_F(Level3Test, IdleHandTapsAboveThePrintButtonsWord) {
  auto* l = level();
  playTo("form 1 print");
  waitFor("form 1 print");
  // Taken as it comes, hovering.
  eng::Node* hand = nullptr;
  ASSERT_TRUE(h->advanceUntil(
      [&] {
        hand = l->getChildByName("IdleHand");
        return hand && hand->isVisible();
      },
      LevelBase::kIdleSeconds + 1));
  eng::Node* button = row("form 1 print").node;
  eng::Node* word = button->getChildByName("number");
  ASSERT_NE(word, nullptr);
  // Where it taps: the whole hand comes down 20 points from where it hovers.
  eng::Rect tapping = l->boxInLayer(hand);
  tapping.origin.y -= 20;
  eng::Vec2 tip{hand->getPosition().x, tapping.minY()};
  EXPECT_TRUE(l->boxInLayer(button).containsPoint(tip));
  EXPECT_FALSE(tapping.intersectsRect(l->boxInLayer(word)));
}

// The hint hand's finger is on each shutter and each print field when they
// are offered; it hides while the print button works and while the stamp is
// offered, and shows again only at the next camera.
TEST_F(Level3Test, HintHandPointsAtShuttersAndFieldsAndHidesForPrintAndStamp) {
  auto* l = level();
  auto pointsAt = [&](const std::string& label) {
    waitFor(label);
    EXPECT_TRUE(l->hintHand()->isVisible()) << label;
    EXPECT_TRUE(l->boxInLayer(row(label).node).containsPoint(l->hintTip())) << label;
  };
  playTo("shutter 1");
  pointsAt("shutter 1");
  EXPECT_EQ(l->hintHand()->getPosition(), eng::Vec2(549, 698));
  const eng::Vec2 fieldHints[3] = {{255, 587}, {86, 463}, {334, 583}};
  for (int n = 1; n <= 3; ++n) {
    std::string label = "form 1 print field " + std::to_string(n);
    playTo(label);
    pointsAt(label);
    EXPECT_EQ(l->hintHand()->getPosition(), fieldHints[n - 1]);
  }
  playTo("form 1 print");
  waitFor("form 1 print");
  EXPECT_FALSE(l->hintHand()->isVisible());
  // Through the printing, the stamp and its buttons, until the next shutter.
  bool shown = false;
  h->director().setFrameHook([&] { shown = shown || l->hintHand()->isVisible(); });
  playTo("form 1 stamp button 2");
  waitFor("form 1 stamp button 5");
  h->director().setFrameHook({});
  EXPECT_FALSE(shown);
  playTo("shutter 2");
  pointsAt("shutter 2");
}

// Home stores 3 and leads to the map, whose hint marks the row of level 3;
// next leaves for level 4 at once.
TEST_F(Level3Test, HomeAndNextLeaveTheLevel) {
  struct Case {
    const char* name;
    bool home;
  };
  for (Case c : {Case{"home", true}, Case{"next", false}}) {
    SCOPED_TRACE(c.name);
    start();
    playTo("desk item 3");
    leaveBy(c.home);
  }
}

} // namespace
