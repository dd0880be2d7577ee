// Level 8, sandal making: the whole story played by its walkthrough with the
// script's timings, and the moments that matter: polishing counts moves and
// keeps what it reached, the heel grid keeps the last choice (or none), the
// needle's passes sound twice, the ribbon grid comes only with its timeline,
// and a ribbon piece let go glides home.
#include "level_fixture.h"

#include "levels/GamePlaySceneSandleMaking.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double k4by3 = 4.0 / 3.0;

struct Level8Test : LevelTest<GamePlaySceneSandleMaking, 8> {
  eng::Node* node(const std::string& path) { return level()->sceneRoot()->getChildByPath(path); }
  autoplay::Step step(const std::string& label) {
    for (auto& s : level()->walkthrough())
      if (s.label == label) return s;
    ADD_FAILURE() << "no step " << label;
    return {};
  }
};

// The --autoplay run reaches the level-up popup for level 8, and the trace
// shows the script's chains with their waits.
TEST_F(Level8Test, WalkthroughPlaysTheStoryToTheLevelUpPopup) {
  std::set<std::string> offeredUnseen;
  ASSERT_TRUE(autoplayTo("popup", 240, offeredUnseen));
  EXPECT_TRUE(offeredUnseen.empty()) << "offered while not on screen: " << *offeredUnseen.begin();
  ASSERT_TRUE(cameToItsOwnPopupOnce());
  auto popup = h->events("popup");

  // The opening: popup at 3 s, the line 4/3 s on, the polish offered after
  // 4 + 1.5 s more.
  double t0 = readyTime();
  EXPECT_AT(soundTimes("sounds/sandlemakingstart.mp3").at(0), t0);
  double come = soundTimes("sounds/popup-come.mp3").at(0);
  EXPECT_AT(come, t0 + 3);
  double line = soundTimes("sounds/sandal-making/1.mp3").at(0);
  EXPECT_AT(line, come + k4by3);
  EXPECT_AT(soundTimes("sounds/polsihstr.mp3").at(0), line + 4 + 1.5);

  // The walkthrough tries heels 3 and 5: each lands 2/3 s after its tap and
  // the mother likes it 1 s later.
  auto heelApplied = soundTimes("sounds/heel-apply.mp3");
  ASSERT_EQ(heelApplied.size(), 2u);
  EXPECT_AT(soundTimes("sounds/SandleDeco/3.mp3").at(0), heelApplied[0] + 1);
  EXPECT_AT(soundTimes("sounds/SandleDeco/5.mp3").at(0), heelApplied[1] + 1);
  EXPECT_TRUE(endsWith(picture(node("sandal2/Heel1")), "SandleMaking/Heel/5.png"));
  EXPECT_EQ(level()->heelChoice(), 5);
  EXPECT_EQ(level()->ribbonChoice(), 2);
  EXPECT_TRUE(endsWith(picture(node("ribbon")), "SandleMaking/riboonstyle/2.png"));

  // Each pass of the needle and of the hole cutter: its sound twice, 8/3 s
  // apart, every effect stopped 7/3 s after each start.
  for (const char* passSound : {"sounds/needle-sound.mp3", "sounds/holecutter.mp3"}) {
    auto t = soundTimes(passSound);
    ASSERT_EQ(t.size(), 6u) << passSound;
    for (std::size_t k = 0; k < 6; k += 2) EXPECT_AT(t[k + 1], t[k] + 8.0 / 3) << passSound;
    for (double start : t) {
      bool stopped = bool(h->first("stop-effects", [&](const eng::TraceRecord& r) {
        return std::abs(r.t - (start + 7.0 / 3)) <= kFrame + 1e-6;
      }));
      EXPECT_TRUE(stopped) << passSound << " at " << start;
    }
  }
  // Three laces, four ribbon pieces, then the popup 3 s after the last tap.
  EXPECT_EQ(soundTimes("sounds/strips-ok.mp3").size(), 3u);
  double lastTap = soundTimes("sounds/selection.mp3").back();
  EXPECT_AT(popup[0].t, lastTap + 3);
}

// Polishing counts overlapping moves, not distance: from 0, 240 moves bring
// the polished sandal to 240 and the 241st ends the step. Letting go on the
// way keeps what was reached; the hint hand shows at each pick-up and goes
// at the first move over the sandal.
TEST_F(Level8Test, PolishingCountsMovesAndKeepsWhatItReached) {
  waitFor("polish");
  auto* l = level();
  eng::Node* polish = node("item1");
  eng::Node* sandal = node("sandal2");
  ASSERT_EQ(sandal->getOpacity(), 0);
  eng::Vec2 over = LevelBase::centreInWorld(sandal);
  auto rub = [&](int moves) {
    for (int i = 0; i < moves; ++i) {
      h->touchMove({over.x + (i % 2 ? 3 : -3), over.y});
      h->step();
    }
  };

  h->touchBegin(LevelBase::centreInWorld(polish));
  h->step();
  EXPECT_TRUE(l->hintHand()->isVisible());
  EXPECT_FLOAT_EQ(float(polish->getScaleX()), 0.7f);
  rub(1);
  EXPECT_FALSE(l->hintHand()->isVisible());
  rub(99);
  EXPECT_EQ(sandal->getOpacity(), 100);
  h->touchEnd(over);
  h->step();
  EXPECT_FLOAT_EQ(float(polish->getScaleX()), 0.48f);
  h->advance(0.5);
  EXPECT_EQ(sandal->getOpacity(), 100);
  EXPECT_NEAR(polish->getPosition().x, 55.79, 1e-3);
  EXPECT_NEAR(polish->getPosition().y, 781.35, 1e-3);
  EXPECT_TRUE(row("polish").enabled);

  h->touchBegin(LevelBase::centreInWorld(polish));
  h->step();
  EXPECT_TRUE(l->hintHand()->isVisible());
  rub(140);
  EXPECT_EQ(sandal->getOpacity(), 240);
  EXPECT_TRUE(row("polish").dragging);
  EXPECT_FALSE(h->played("sounds/shiner-appy.mp3"));
  rub(1);
  EXPECT_EQ(sandal->getOpacity(), 255);
  EXPECT_EQ(node("sandal1")->getOpacity(), 0);
  EXPECT_FALSE(row("polish").enabled);
  EXPECT_FALSE(row("polish").dragging);
  EXPECT_TRUE(h->played("sounds/shiner-appy.mp3"));
  // The rubbing sound every 40th counted move: 40, 80 … 240 (the count
  // goes on over the let-go).
  EXPECT_EQ(soundTimes("sounds/polishrub.mp3").size(), 6u);
  h->touchEnd(over);
  waitFor("heels");
}

// The heel grid: each tap flies the heel over and lands that very heel on
// the sandal 2/3 s later, so the last tap wins; the tick may come at once and
// keeps the scene file's heel. Either way the grid closes and the needle
// comes 3 s later.
struct HeelCase {
  const char* name;
  std::vector<int> picks;
  const char* heel;
};

void PrintTo(const HeelCase& c, std::ostream* os) {
  *os << c.name;
}

class Level8HeelGrid : public Level8Test, public ::testing::WithParamInterface<HeelCase> {};

TEST_P(Level8HeelGrid, KeepsTheLastChoiceOrTheSceneFilesHeel) {
  playTo("heel 3");
  waitFor("heel 1");
  for (int n : GetParam().picks) {
    h->tap(LevelBase::centreInWorld(row("heel " + std::to_string(n)).node));
    EXPECT_TRUE(node("HeelMove")->isVisible());
    h->advance(0.2);
  }
  h->advance(2);
  EXPECT_TRUE(endsWith(picture(node("sandal2/Heel1")), GetParam().heel))
      << picture(node("sandal2/Heel1"));
  double tick = now();
  h->tap(LevelBase::centreInWorld(row("heel done").node));
  EXPECT_FALSE(node("grid")->isVisible());
  EXPECT_FALSE(node("HeelMove")->isVisible());
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(row("heel " + std::to_string(n)).enabled);
  ASSERT_TRUE(h->advanceUntil([&] { return row("needle").enabled; }, 5));
  EXPECT_AT(now(), tick + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Picks, Level8HeelGrid,
    ::testing::Values(HeelCase{"TickAtOnce", {}, "SandleMaking/heel0.png"},
                      HeelCase{"LastOfThree", {3, 5, 2}, "SandleMaking/Heel/2.png"}));

// The ribbon grid is not there until its timeline brings it up, after the
// fourth piece: its cells open 1.5 + 1 + 2 + 1 s after that drop. A piece
// let go beside its outline glides home in 0.3 s and waits to be taken
// again; the next piece does not move before its turn.
TEST_F(Level8Test, RibbonPiecesGoInOrderAndTheGridComesWithItsTimeline) {
  playTo("ribbon piece 1");
  waitFor("ribbon piece 1");
  eng::Node* piece1 = row("ribbon piece 1").node;
  eng::Node* piece2 = row("ribbon piece 2").node;
  eng::Vec2 home2 = piece2->getPosition();
  h->drag(LevelBase::centreInWorld(piece2), {320, 700});
  EXPECT_EQ(piece2->getPosition(), home2);
  EXPECT_FALSE(node("RibbonBg/shadow1")->isVisible());

  h->touchBegin(LevelBase::centreInWorld(piece1));
  h->step();
  EXPECT_TRUE(node("RibbonBg/shadow1")->isVisible());
  h->touchMove({320, 330});
  h->touchEnd({320, 330});
  h->step();
  EXPECT_FALSE(node("RibbonBg/shadow1")->isVisible());
  h->advance(0.3 + kFrame);
  EXPECT_NEAR(piece1->getPosition().x, 112.91, 1e-3);
  EXPECT_NEAR(piece1->getPosition().y, 218.2, 1e-3);
  EXPECT_TRUE(row("ribbon piece 1").enabled);

  for (int i = 1; i <= 4; ++i) {
    std::string label = "ribbon piece " + std::to_string(i);
    ASSERT_TRUE(h->play(step(label), level())) << label;
    EXPECT_FALSE(autoplay::isShown(node("Ribbongrid")));
  }
  double dropped = soundTimes("sounds/decoration-apply.mp3").back();
  ASSERT_TRUE(h->advanceUntil([&] { return row("ribbon 1").enabled; }, 10));
  EXPECT_AT(now(), dropped + 1.5 + 1 + 2 + 1);
  EXPECT_TRUE(autoplay::isShown(node("Ribbongrid")));
}

} // namespace
