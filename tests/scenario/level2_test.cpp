// Level 2, decorate shop: the whole story played by its walkthrough with the
// script's timings, and the moments a player can get wrong: rubbish that
// only grazes the bin, a shelf item let go beside its shadow, flower pieces
// tapped out of turn, and leaving by home or next.
#include "level_fixture.h"

#include "engine/particles.h"
#include "levels/GamePlaySceneDecorShop.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr double kPopupWait = 1.3333;

struct Level2Test : LevelTest<GamePlaySceneDecorShop, 2> {
  eng::Node* node(const std::string& path) {
    return h->find("GamePlaySceneDecorShop/DecoartingShop/" + path);
  }
};

// The --autoplay run: the walkthrough reaches the level-up popup for level 2,
// and the trace shows the script's chains with their waits.
TEST_F(Level2Test, WalkthroughPlaysTheStoryToTheLevelUpPopup) {
  // Each row, the frame it is offered, is on screen: the child can see
  // what to touch as soon as touching it works.
  std::set<std::string> offeredUnseen;
  ASSERT_TRUE(autoplayTo("popup", 200, offeredUnseen));
  EXPECT_TRUE(offeredUnseen.empty()) << "offered while not on screen: " << *offeredUnseen.begin();
  ASSERT_TRUE(cameToItsOwnPopupOnce());
  auto popup = h->events("popup");

  // The opening: the start sound, popup 1 at 3 s, its voice 1.3333 s on;
  // the pen can be tapped 4 + 1.3333 + 1 s after the voice.
  double t0 = readyTime();
  EXPECT_AT(soundTimes("sounds/DecoShopstar.mp3").at(0), t0);
  auto come = soundTimes("sounds/popup-come.mp3");
  ASSERT_EQ(come.size(), 3u); // the start, the note, the cake
  EXPECT_AT(come[0], t0 + 3);
  double voice1 = soundTimes("sounds/decorate-shop/1.mp3").at(0);
  EXPECT_AT(voice1, come[0] + kPopupWait);

  // The pen: dad writes 1 s after the tap, for 3.3333 s; his line 1 s later.
  double pencil = soundTimes("sounds/PencilSounds.mp3").at(0);
  EXPECT_GE(pencil, voice1 + 4 + kPopupWait + 1 + 1 - 1e-6);
  EXPECT_AT(soundTimes("sounds/father-give-paper.mp3").at(0), pencil + 3.3333 + 1);

  // The note: popup 2 1.5 s after the tap, its voice 1.3333 s on; the
  // rubbish can be dragged 3 + 1.3333 + 2 + 1 s after that.
  double handed = soundTimes("sounds/give-page-to-girl.mp3").at(0);
  EXPECT_AT(come[1], handed + 0.5);
  double voice3 = soundTimes("sounds/decorate-shop/3.mp3").at(0);
  EXPECT_AT(voice3, come[1] + kPopupWait);
  EXPECT_AT(soundTimes("sounds/cleaning-items.mp3").at(0), voice3 + 3 + kPopupWait + 2 + 1);

  // Each piece of rubbish: into the bin, and 2 s later its cheer (the last
  // one's is "itemsindustbin1" with the star bursts).
  const char* binCheers[6] = {"sounds/itemsindustbin1.mp3", "sounds/itemsindustbin2.mp3",
                              "sounds/itemsindustbin1.mp3", "sounds/itemsindustbin3.mp3",
                              "sounds/itemsindustbin2.mp3", "sounds/itemsindustbin1.mp3"};
  auto bins = soundTimes("sounds/put-in-bin.mp3");
  ASSERT_EQ(bins.size(), 6u);
  for (int n = 0; n < 6; ++n)
    EXPECT_TRUE(soundAt(binCheers[n], bins[n] + 2)) << "rubbish " << n + 1;
  // The shelf comes 2 + 2 + 2.5 + 1.5 s after the last piece.
  EXPECT_AT(soundTimes("sounds/items-on-position.mp3").at(0), bins[5] + 8);

  // Each shelf item: in its place, its cheer 2 s later; after the fourth the
  // next four come 2 + 2 s on.
  const char* shelfCheers[8] = {"sounds/items-put-on-place1.mp3", "sounds/items-put-on-place2.mp3",
                                "sounds/items-put-on-place3.mp3", "sounds/items-put-on-place1.mp3",
                                "sounds/items-put-on-place2.mp3", "sounds/items-put-on-place3.mp3",
                                "sounds/items-put-on-place2.mp3", "sounds/items-put-on-place1.mp3"};
  auto placed = soundTimes("sounds/items-on-place.mp3");
  ASSERT_EQ(placed.size(), 8u);
  for (int n = 0; n < 8; ++n)
    EXPECT_TRUE(soundAt(shelfCheers[n], placed[n] + 2)) << "shelf item " << n + 1;
  EXPECT_GE(placed[4], placed[3] + 6 - 1e-6);
  // The flower: "rosemaking" 2 + 2 + 3.5 s after the last shelf item, and
  // "flower-making" 1.5 s after each of the four taps.
  EXPECT_AT(soundTimes("sounds/rosemaking.mp3").at(0), placed[7] + 7.5);
  auto making = soundTimes("sounds/flower-making.mp3");
  ASSERT_EQ(making.size(), 4u);
  // After the last piece: the friend, the cake, popup 1 with voice 2.
  EXPECT_AT(soundTimes("sounds/when-girl-come.mp3").at(0), making[3] + 1.5 + 3 + 1.5);
  EXPECT_AT(come[2], making[3] + 1.5 + 3 + 1.5 + 1.5 + 2);
  EXPECT_AT(soundTimes("sounds/decorate-shop/2.mp3").at(0), come[2] + kPopupWait);

  // The cake: 1.5 s after the tap the effects stop and then the cut sounds,
  // so it is heard; the popup 2 s later, with nothing stopped in between.
  double cut = soundTimes("sounds/cut-cake.mp3").at(0);
  long cutAt = -1, lastStop = -1;
  auto& t = h->trace();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].event == "sound" && t[i].str("file") == "sounds/cut-cake.mp3") cutAt = long(i);
    if (t[i].event == "stop-effects") lastStop = long(i);
  }
  ASSERT_GE(lastStop, 0);
  EXPECT_LT(lastStop, cutAt);
  EXPECT_AT(t[std::size_t(lastStop)].t, cut);
  EXPECT_AT(popup[0].t, cut + 2);
}

// "item1" under the shop, "Item1" on the shelf and "Item1" in the flower
// frame are three nodes: each row has the one under its own container.
TEST_F(Level2Test, RowsFindTheirNodesUnderTheirOwnContainers) {
  struct Case {
    const char* label;
    const char* parent;
    const char* name;
  };
  for (Case c :
       {Case{"pen", "DecoartingShop", "item1"}, Case{"shelf item 1", "ShelveItemBg", "Item1"},
        Case{"flower piece 1", "FlowerBg", "Item1"}, Case{"rubbish 1", "DustItemBg", "items1"}}) {
    SCOPED_TRACE(c.label);
    const eng::Node* n = row(c.label).node;
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getName(), c.name);
    ASSERT_NE(n->getParent(), nullptr);
    EXPECT_EQ(n->getParent()->getName(), c.parent);
  }
}

// Rubbish that only grazes the bin's box goes in at once, during the move;
// the finger moving off and letting go finds nothing to send back. Every
// pick-up makes the bin wobble.
TEST_F(Level2Test, RubbishGrazingTheBinGoesInAtOnce) {
  playTo("rubbish 3");
  waitFor("rubbish 3");
  h->clearTrace();
  auto* l = level();
  const PlayerAction& item = row("rubbish 3");
  ASSERT_FALSE(item.targets.empty());
  eng::Rect binBox = l->boxInLayer(item.targets.front().zone);

  h->touchBegin(LevelBase::centreInWorld(item.node));
  h->step();
  EXPECT_TRUE(item.dragging);
  EXPECT_EQ(item.container->getCurrentFrame(), 250); // its rest frame, calm
  eng::Rect box = l->boxInLayer(item.node);

  // Just short of the bin: still in the hand.
  eng::Vec2 graze{binBox.minX() - box.size.width / 2 + 1, binBox.midY()};
  h->touchMove({graze.x - 4, graze.y});
  h->step();
  EXPECT_TRUE(item.dragging);
  EXPECT_FALSE(h->played("sounds/put-in-bin.mp3"));
  // One point into the bin's box: in.
  h->touchMove(graze);
  h->step();
  EXPECT_FALSE(item.dragging);
  EXPECT_FALSE(item.enabled);
  EXPECT_FALSE(item.node->isVisible());
  EXPECT_TRUE(h->played("sounds/put-in-bin.mp3"));
  EXPECT_EQ(item.container->currentAnimation(), "ItemDrop3");

  h->touchMove({60, 700});
  h->step();
  EXPECT_EQ(item.node->getPosition(), graze);
  h->touchEnd({60, 700});
  h->step(12);
  EXPECT_EQ(item.node->getPosition(), graze); // nothing glides home
  EXPECT_FALSE(l->touchSparkle()->isActive());
  // The drop cut the pick-up's wobble short: once the lid has shut the bin
  // stands straight again, not tilted where the wobble was.
  eng::Node* bin = item.targets.front().zone->getChildByPath("Body");
  ASSERT_NE(bin, nullptr);
  h->advance(1);
  EXPECT_EQ(bin->getRotation(), 0);
  EXPECT_EQ(bin->getScaleX(), 1);
  EXPECT_EQ(bin->getScaleY(), 1);
}

// A picked piece of rubbish wobbles the bin even when it is let go beside it.
TEST_F(Level2Test, PickingRubbishAlwaysWobblesTheBin) {
  playTo("rubbish 1");
  waitFor("rubbish 1");
  const PlayerAction& item = row("rubbish 1");
  h->drag(LevelBase::centreInWorld(item.node), {300, 600});
  auto* bin = h->find("GamePlaySceneDecorShop/DecoartingShop/DustItemBg/DustBin");
  ASSERT_NE(bin, nullptr);
  eng::Node* body = bin->getChildByPath("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(h->played("sounds/put-in-bin.mp3"));
  EXPECT_TRUE(h->played("sounds/selection.mp3"));
  // The wobble tilts the bin's body while it plays.
  bool tilted = false;
  for (int i = 0; i < 10 && !tilted; ++i) {
    h->step();
    tilted = std::abs(body->getRotation()) > 1;
  }
  EXPECT_TRUE(tilted);
  h->advance(0.5);
  EXPECT_TRUE(item.enabled);
  EXPECT_EQ(item.container->currentAnimation(), "ItemAni1");
}

// Shelf item 5 let go beside its shadow: the shadow hides at once, the item
// glides to (128.51, 189.18) in 0.3 s and bobs as "ItemAni4" 0.3 s later.
TEST_F(Level2Test, ShelfItemLetGoBesideItsShadowGlidesHome) {
  playTo("shelf item 5");
  waitFor("shelf item 5");
  h->clearTrace();
  const PlayerAction& item = row("shelf item 5");
  eng::Node* shadow = item.marker;
  ASSERT_NE(shadow, nullptr);
  h->touchBegin(LevelBase::centreInWorld(item.node));
  h->step();
  EXPECT_TRUE(shadow->isVisible());
  EXPECT_EQ(item.container->getCurrentFrame(), 470);
  EXPECT_FALSE(h->played("sounds/selection.mp3")); // shelf items are picked silently
  h->touchMove({320, 330});
  h->step();
  h->touchEnd({320, 330});
  h->step();
  EXPECT_FALSE(shadow->isVisible());
  h->step(8);
  EXPECT_NEAR(item.node->getPosition().x, 128.51, 1e-6);
  EXPECT_NEAR(item.node->getPosition().y, 189.18, 1e-6);
  EXPECT_TRUE(item.container->isPlaying());
  EXPECT_EQ(item.container->currentAnimation(), "ItemAni4");
  EXPECT_TRUE(item.enabled);
}

// The flower pieces go in their order only: piece 3 does nothing while
// piece 2 is offered. Piece 1's highlight plays once, the others loop.
TEST_F(Level2Test, FlowerPiecesGoInOrder) {
  playTo("flower piece 1");
  waitFor("flower piece 1");
  const PlayerAction& p1 = row("flower piece 1");
  h->advance(2); // longer than the once-played highlight
  EXPECT_FALSE(p1.container->isPlaying());
  EXPECT_EQ(p1.container->currentAnimation(), "ItemAni1");
  h->tap(LevelBase::centreInWorld(p1.node));
  EXPECT_FALSE(p1.enabled);
  EXPECT_EQ(p1.container->currentAnimation(), "move1");

  waitFor("flower piece 2");
  h->tap(LevelBase::centreInWorld(row("flower piece 3").node));
  EXPECT_EQ(p1.container->currentAnimation(), "ItemAni2");
  EXPECT_TRUE(row("flower piece 2").enabled);
  h->advance(3);
  EXPECT_EQ(soundTimes("sounds/flower-making.mp3").size(), 1u); // piece 1's only
  EXPECT_FALSE(row("flower piece 3").enabled);
  EXPECT_TRUE(p1.container->isPlaying()); // piece 2's highlight loops
  EXPECT_EQ(p1.container->currentAnimation(), "ItemAni2");

  // Tapped in the middle of its bob, piece 2 still lands calm on the stem.
  eng::Node* leaves = row("flower piece 2").node;
  ASSERT_TRUE(h->advanceUntil([&] { return std::abs(leaves->getRotation()) > 2; }, 2));
  h->tap(LevelBase::centreInWorld(leaves));
  EXPECT_EQ(p1.container->currentAnimation(), "move2");
  h->advance(1);
  EXPECT_EQ(leaves->getRotation(), 0);
  EXPECT_EQ(leaves->getScaleX(), 1);
}

// Home stores 2 and leads to the map, whose hint marks the row of level 2;
// next, even during the opening, leaves for level 3 at once.
TEST_F(Level2Test, HomeAndNextLeaveTheLevel) {
  struct Case {
    const char* name;
    bool home;
  };
  for (Case c : {Case{"home", true}, Case{"next", false}}) {
    SCOPED_TRACE(c.name);
    h->run(screens::level(2));
    h->advance(6.5); // past the loading screen, still in the opening
    leaveBy(c.home);
  }
}

// The popup's next button leads on to level 3 (the walkthrough's last step).
TEST_F(Level2Test, PopupNextLeadsToLevelThree) {
  playTo("");
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(3) && r.str("phase") == "enter";
  }));
}

} // namespace
