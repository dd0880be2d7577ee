// Level 4, the hand spa: the story played by its walkthrough with the
// script's timings, rubbing counted in moves (the towel's 236th move, the
// gel's 250th), the gel going quiet off the hand and when let go, the nail
// cutter's replay and its end once the filing starts, and the ways out:
// home, next, and the level-up popup of the level before.
#include "level_fixture.h"

#include "engine/node.h"
#include "engine/timeline.h"
#include "levels/GamePlaySceneSpa.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

namespace {

struct Level4Test : LevelTest<GamePlaySceneSpa, 4> {
  eng::Node* node(const std::string& path) { return h->find("GamePlaySceneSpa/Spa/" + path); }
  // Small strokes over `at`, one move a frame.
  void rub(eng::Vec2 at, int moves) {
    for (int i = 0; i < moves; ++i) {
      h->touchMove(at + eng::Vec2{i % 2 ? -4.0 : 4.0, 0});
      h->step();
    }
  }
  int popups() { return int(h->events("popup").size()); }
};

// The --autoplay run: every step, the rubs included, reaches the level-up
// popup for level 4, with the opening's waits and no missing content.
TEST_F(Level4Test, WalkthroughPlaysTheSpaToTheLevelUpPopup) {
  playTo("level-up popup: next level");
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 30));
  ASSERT_TRUE(cameToItsOwnPopupOnce());
  auto popup = h->events("popup");

  double t0 = readyTime();
  ASSERT_EQ(soundTimes("sounds/handSpastart.mp3").size(), 1u);
  EXPECT_AT(soundTimes("sounds/handSpastart.mp3")[0], t0);
  ASSERT_FALSE(soundTimes("sounds/popup-come.mp3").empty());
  EXPECT_AT(soundTimes("sounds/popup-come.mp3")[0], t0 + 3);
  ASSERT_EQ(soundTimes("sounds/handspa/1.mp3").size(), 1u);
  EXPECT_AT(soundTimes("sounds/handspa/1.mp3")[0], t0 + 3 + 1.3333);
  // The steamer is offered 2 + 1.5 + 1.3333 s after the voice.
  ASSERT_EQ(soundTimes("sounds/steamstr.mp3").size(), 1u);
  EXPECT_AT(soundTimes("sounds/steamstr.mp3")[0], t0 + 3 + 1.3333 + 2 + 1.5 + 1.3333);
  // The plucker's two clicks, then the popup 1.6666 + 2 s after the second
  // (it shows in the frame after it is built).
  auto clicks = soundTimes("sounds/selection.mp3");
  ASSERT_GE(clicks.size(), 2u);
  EXPECT_NEAR(popup[0].t, clicks.back() + 1.6666 + 2 + kFrame, kFrame + 1e-6);

  // The popup's next starts level 5.
  playTo("");
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(5) && r.str("phase") == "enter";
  }));
}

// Moves are counted, not distance: after the shower the towel's mask is
// full, 235 moves take it to 20 and the 236th ends the step.
TEST_F(Level4Test, TowelEndsOnTheMoveThatClearsTheWetMask) {
  playTo("towel");
  eng::Node* wet = node("Mask3");
  ASSERT_TRUE(h->advanceUntil([&] { return row("towel").enabled; }, 20));
  EXPECT_EQ(wet->getOpacity(), 255);
  pickOnto("towel", centre(wet)); // move 1
  rub(centre(wet), 234);
  EXPECT_EQ(wet->getOpacity(), 20);
  EXPECT_TRUE(row("towel").enabled);
  h->clearTrace();
  rub(centre(wet), 1);
  EXPECT_EQ(wet->getOpacity(), 0);
  EXPECT_FALSE(row("towel").enabled);
  EXPECT_FALSE(row("towel").dragging);
  h->touchEnd(centre(wet));
  // The towel goes back, the bottle comes and is offered 1 + 1.5 + 1 s on.
  h->advance(3.5 - 2 * kFrame);
  EXPECT_FALSE(row("bottle").enabled);
  h->advance(2 * kFrame);
  EXPECT_TRUE(row("bottle").enabled);
}

// The gel grows its mask by 0.004 a move and is in after 250 moves (the
// sum never lands exactly on 1); off the hand, and when let go, the
// rubbing goes quiet and starts again only after a new pick.
TEST_F(Level4Test, GelIsInAfter250MovesAndGoesQuietOffTheHand) {
  playTo("hand gel");
  eng::Node* mask = node("Mask4");
  eng::Vec2 onHand = centre(mask);
  pickOnto("hand gel", onHand); // move 1
  EXPECT_EQ(soundTimes("sounds/rubbing.mp3").size(), 1u);
  rub(onHand, 99);
  EXPECT_NEAR(mask->getScaleX(), 0.4, 1e-3);

  h->clearTrace();
  h->touchMove({600, 700}); // off the hand
  h->step();
  EXPECT_TRUE(h->first("stop-effects"));
  rub(onHand, 10);
  EXPECT_FALSE(h->played("sounds/rubbing.mp3")); // not until it is picked again

  h->clearTrace();
  h->touchEnd(onHand);
  h->step();
  EXPECT_TRUE(h->first("stop-effects"));
  ASSERT_TRUE(h->advanceUntil([&] { return !row("hand gel").dragging; }, 1));
  h->advance(0.5);
  pickOnto("hand gel", onHand); // move 111
  EXPECT_TRUE(h->played("sounds/rubbing.mp3"));
  rub(onHand, 138);
  EXPECT_TRUE(row("hand gel").enabled);
  rub(onHand, 1); // the 250th
  EXPECT_FALSE(row("hand gel").enabled);
  EXPECT_FALSE(row("hand gel").node->isVisible());
  EXPECT_NEAR(mask->getScaleX(), 1.0, 1e-3);
  EXPECT_TRUE(h->played("sounds/gel-apply.mp3"));
  h->touchEnd(onHand);
  ASSERT_TRUE(h->advanceUntil([&] { return row(SpaLevel::kCutter1).enabled; }, 5));
}

// The cutter's second pass may be replayed while the filler comes in; once
// the filing starts the cutter is put away, so the filing, the cotton and
// the plucker run once and the level-up popup shows once, however often the
// child taps the tools afterwards.
TEST_F(Level4Test, CutterReplaysUntilTheFilingStartsAndTheLevelEndsOnce) {
  playTo(SpaLevel::kFiller1);
  ASSERT_TRUE(h->advanceUntil([&] { return row(SpaLevel::kFiller1).enabled; }, 20));
  ASSERT_TRUE(row(SpaLevel::kCutter2).enabled);
  eng::Vec2 cutter = centre(row(SpaLevel::kCutter2).node);
  eng::Timeline* tray = row(SpaLevel::kCutter2).container;

  h->clearTrace();
  h->tap(cutter); // the replay
  EXPECT_EQ(tray->currentAnimation(), "NailCutterWorking2");
  EXPECT_FALSE(row(SpaLevel::kFiller1).enabled); // not while the cutter works
  h->advance(0.5 + kFrame);
  EXPECT_TRUE(h->played("sounds/Nails-cutter.mp3"));
  ASSERT_TRUE(h->advanceUntil([&] { return row(SpaLevel::kFiller1).enabled; }, 8));
  // Its tool loop ended with the pass: no snip after it.
  h->clearTrace();
  h->advance(1);
  EXPECT_FALSE(h->played("sounds/Nails-cutter.mp3"));

  h->tap(centre(row(SpaLevel::kFiller1).node));
  EXPECT_EQ(tray->currentAnimation(), "NailFillerWorking1");
  EXPECT_FALSE(row(SpaLevel::kCutter2).enabled);
  ++done; // filler pass 1, tapped here
  playTo("level-up popup: next level");
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 30));
  for (eng::Vec2 p :
       {cutter, centre(row(SpaLevel::kFiller1).node), centre(row(SpaLevel::kFiller2).node)}) {
    h->tap(p);
    h->advance(1);
  }
  h->advance(30);
  EXPECT_EQ(popups(), 1);
}

// Home stores 4, so the map's hint marks level 5; next starts level 5 at
// any moment, even while a step's chain runs.
TEST_F(Level4Test, HomeStoresFourAndNextStartsLevelFive) {
  playTo("flower petals");
  h->tap(centre(row("flower petals").node)); // its chain runs
  h->advance(2);
  h->tap(centre(level()->homeButton()));
  EXPECT_EQ(h->settings().getIntegerForKey("HandPointerPosition", -1), 4);
  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 2));
  auto* map = dynamic_cast<GamePlaySceneSelection*>(h->find("GamePlaySceneSelection"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->hintRow(), 4);

  h->run(screens::level(4));
  h->advance(12);
  h->clearTrace();
  h->tap(centre(level()->nextButton()));
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(5) && r.str("phase") == "enter";
  }));
}

// Leaving stops the level's story. The steamer's chain starts its looped
// puff 0.5 s after the tap: next tapped 0.2 s after it lands the loop's turn
// inside the fade, while the old level still steps; it must not sound in
// level 5. And a loop already playing when the level-up popup's next leads
// on stops as the fade begins.
TEST_F(Level4Test, LeavingStopsTheLevelsChainsAndLoopedSounds) {
  auto steamerAfterLevel5Enters = [this] {
    bool entered = false;
    for (auto& r : h->trace()) {
      if (r.event == "scene" && r.str("name") == levels::className(5) && r.str("phase") == "enter")
        entered = true;
      if (entered && r.event == "sound" && r.str("file") == "sounds/steamer.mp3") return true;
    }
    return false;
  };
  waitFor("steamer");
  h->clearTrace();
  tapRow("steamer");
  h->advance(0.2);
  h->tap(centre(level()->nextButton()));
  h->advance(3);
  ASSERT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(5) && r.str("phase") == "ready";
  }));
  EXPECT_FALSE(h->played("sounds/steamer.mp3"));

  h->run(screens::level(4));
  h->advance(1);
  ASSERT_NE(level(), nullptr);
  waitFor("steamer");
  tapRow("steamer");
  h->advance(1); // the puff loops now
  ASSERT_TRUE(h->played("sounds/steamer.mp3"));
  eng::Node* next = settledLevelUpNext(4);
  ASSERT_NE(next, nullptr);
  h->tap(centre(next));
  h->advance(8); // past the chain's own stop, 6.5 s after the puff began
  auto enter = h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(5) && r.str("phase") == "enter";
  });
  ASSERT_TRUE(enter);
  auto stopped = h->first("stop-effects");
  ASSERT_TRUE(stopped);
  EXPECT_LE(stopped->t, enter->t + 1e-6);
  EXPECT_FALSE(steamerAfterLevel5Enters());
}

// The level-up popup of level 3 leads on to this level.
TEST_F(Level4Test, LevelThreePopupNextStartsTheSpa) {
  eng::Node* next = settledLevelUpNext(3);
  ASSERT_NE(next, nullptr);
  h->tap(centre(next));
  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 3));
  EXPECT_NE(level(), nullptr);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == "GamePlaySceneSpa" && r.str("phase") == "enter";
  }));
}

} // namespace
