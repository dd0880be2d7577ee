// Level 6, the foot spa: the story played by its walkthrough with the
// script's timings; the scrub, heard while it rubs either mask, silent once
// let go, done when both masks reach full size; the cream's two
// places to go back to; skin tones chosen again and again, and the fourth
// button that ends the level once; and the ways in and out.
#include "level_fixture.h"

#include "engine/director.h"
#include "engine/node.h"
#include "engine/timeline.h"
#include "levels/GamePlaySceneFootSpa.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

namespace {

struct Level6Test : LevelTest<GamePlaySceneFootSpa, 6> {
  eng::Node* node(const std::string& path) {
    return h->find("GamePlaySceneFootSpa/FootSpa/" + path);
  }
  void rub(eng::Vec2 at, int moves) {
    for (int i = 0; i < moves; ++i) {
      h->touchMove(at + eng::Vec2{i % 2 ? -4.0 : 4.0, 0});
      h->step();
    }
  }
  // Rubs until the row is done (at most `moves`); the moves it took.
  int rubUntilDone(const std::string& label, eng::Vec2 at, int moves) {
    int n = 0;
    while (n < moves && row(label).enabled) {
      rub(at, 1);
      ++n;
    }
    return n;
  }
  int count(const std::string& event) { return int(h->events(event).size()); }
  bool shows(eng::Node* n, const std::string& picture) {
    auto* s = dynamic_cast<eng::Sprite*>(n);
    return s && s->getTexture() == h->director().textures().get(picture);
  }
};

// The --autoplay run, rubs included, reaches the level-up popup for level
// 6 once, with the opening's waits and no missing content; the popup's next
// starts level 7.
TEST_F(Level6Test, WalkthroughPlaysTheFootSpaToTheLevelUpPopup) {
  playTo("level-up popup: next level");
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 30));
  ASSERT_TRUE(cameToItsOwnPopupOnce());

  double t0 = readyTime();
  ASSERT_EQ(soundTimes("sounds/footspastart.mp3").size(), 1u);
  EXPECT_AT(soundTimes("sounds/footspastart.mp3")[0], t0);
  ASSERT_FALSE(soundTimes("sounds/popup-come.mp3").empty());
  EXPECT_AT(soundTimes("sounds/popup-come.mp3")[0], t0 + 3);
  ASSERT_EQ(soundTimes("sounds/foot-spa/1.mp3").size(), 1u);
  EXPECT_AT(soundTimes("sounds/foot-spa/1.mp3")[0], t0 + 3 + 1.3333);
  // The steamer, switched on, is ready to go off 6 s later.
  auto on = soundTimes("sounds/steamerfootsre.mp3");
  auto running = soundTimes("sounds/steamerrunnn.mp3");
  ASSERT_EQ(on.size(), 1u);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_AT(running[0], on[0] + 6);

  // The scrub's rubbing loop plays through the rub, until both masks are in.
  std::vector<double> rubbing;
  for (auto& r : h->events("sound"))
    if (r.str("file") == "sounds/maskrrr.mp3" && r.flag("loop")) rubbing.push_back(r.t);
  auto scrubbed = soundTimes("sounds/maskaa.mp3");
  ASSERT_EQ(rubbing.size(), 1u);
  ASSERT_EQ(scrubbed.size(), 1u);
  for (auto& stop : h->events("stop-effects"))
    EXPECT_FALSE(stop.t > rubbing[0] && stop.t < scrubbed[0] - 1e-6) << "silenced at " << stop.t;
  EXPECT_GT(scrubbed[0] - rubbing[0], 4.0);

  playTo("");
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(7) && r.str("phase") == "enter";
  }));
}

// The scrub grows both masks at once, and its rubbing loop plays while it is
// over either mask still growing: over one mask alone it goes on; off both
// it stops and waits for the next pick; let go, it stops with the finger;
// both masks reach full size after 250 moves each.
TEST_F(Level6Test, ScrubIsHeardOverEitherMaskStopsWhenLetGoAndEndsAtFullSize) {
  playTo("scrub");
  eng::Node* m1 = node("FootItemBg/Mask1");
  eng::Node* m2 = node("FootItemBg/Mask2");
  eng::Vec2 both = (centre(m1) + centre(m2)) * 0.5;
  eng::Vec2 oneOnly = centre(m1) - eng::Vec2{60, 0};
  eng::Vec2 neither{600, 900};
  pickOnto("scrub", both); // move 1 on each mask
  EXPECT_EQ(soundTimes("sounds/maskrrr.mp3").size(), 1u);
  rub(both, 9);
  EXPECT_NEAR(m1->getScaleX(), 0.04, 1e-4);
  EXPECT_NEAR(m2->getScaleX(), 0.04, 1e-4);

  h->clearTrace();
  rub(oneOnly, 5);
  EXPECT_EQ(count("stop-effects"), 0);
  EXPECT_NEAR(m1->getScaleX(), 0.06, 1e-4);
  EXPECT_NEAR(m2->getScaleX(), 0.04, 1e-4);
  rub(neither, 3);
  EXPECT_EQ(count("stop-effects"), 3);
  rub(oneOnly, 2);
  EXPECT_TRUE(soundTimes("sounds/maskrrr.mp3").empty()); // back on: silent until picked again

  // Picked again, the loop comes back; let go over both masks, it stops.
  h->touchEnd(oneOnly);
  h->step();
  h->advance(0.5);
  pickOnto("scrub", both);
  ASSERT_EQ(soundTimes("sounds/maskrrr.mp3").size(), 1u);
  h->clearTrace();
  h->touchEnd(both);
  h->step();
  EXPECT_EQ(count("stop-effects"), 1);

  h->advance(0.5);
  pickOnto("scrub", both);
  int moves = rubUntilDone("scrub", both, 300);
  // Mask2 had 11 moves before this pick, so 239 more end the rub.
  EXPECT_EQ(moves, 250 - 11 - 1);
  EXPECT_FLOAT_EQ(m1->getScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(m2->getScaleX(), 1.0f);
  EXPECT_TRUE(h->played("sounds/maskaa.mp3"));
  h->touchEnd(both);
  h->advance(0.5 + 1.5 + kFrame);
  EXPECT_TRUE(row("cream").enabled);
}

// The finger comes onto the first mask a move before the second (as the
// walkthrough's does): the loop starts on that move and plays on.
TEST_F(Level6Test, ScrubComingOntoOneMaskFirstKeepsItsLoop) {
  playTo("scrub");
  eng::Node* m1 = node("FootItemBg/Mask1");
  eng::Node* m2 = node("FootItemBg/Mask2");
  eng::Vec2 both = (centre(m1) + centre(m2)) * 0.5;
  eng::Vec2 oneOnly = centre(m1) - eng::Vec2{60, 0};
  waitFor("scrub");
  h->clearTrace();
  pickOnto("scrub", oneOnly);
  rub(both, 20);
  EXPECT_EQ(soundTimes("sounds/maskrrr.mp3").size(), 1u);
  EXPECT_EQ(count("stop-effects"), 0);
}

// The cream let go glides back to where it waited; once it is on, it goes
// to its own place.
TEST_F(Level6Test, CreamGoesBackToOnePlaceWhenLetGoAndAnotherWhenDone) {
  playTo("cream");
  eng::Node* m3 = node("FootItemBg/Mask3");
  eng::Node* m4 = node("FootItemBg/Mask4");
  eng::Vec2 both = (centre(m3) + centre(m4)) * 0.5;
  eng::Node* cream = nullptr;
  pickOnto("cream", both);
  cream = row("cream").node;
  rub(both, 20);
  EXPECT_EQ(m3->getOpacity(), 21);
  h->touchEnd(both);
  h->advance(0.4);
  EXPECT_NEAR(cream->getPosition().x, 49.8, 0.01);
  EXPECT_NEAR(cream->getPosition().y, 240.59, 0.01);

  pickOnto("cream", both);
  rubUntilDone("cream", both, 600);
  EXPECT_EQ(m3->getOpacity(), 255);
  EXPECT_EQ(m4->getOpacity(), 255);
  h->touchEnd(both);
  h->advance(0.4);
  EXPECT_NEAR(cream->getPosition().x, 80.4, 0.01);
  EXPECT_NEAR(cream->getPosition().y, 221.2, 0.01);
}

// The toe nails as the hand's: the cutter's second pass may be replayed,
// to the toes' own snip, until the filing starts; then the cutter is put
// away, so a tap on it brings neither the filing nor the skin tones back,
// and the level ends once.
TEST_F(Level6Test, CutterPutAwayOnceTheFilingStartsAndTheLevelEndsOnce) {
  playTo(SpaLevel::kFiller1);
  ASSERT_TRUE(h->advanceUntil([&] { return row(SpaLevel::kFiller1).enabled; }, 30));
  eng::Vec2 cutter = centre(row(SpaLevel::kCutter2).node);
  eng::Timeline* tray = row(SpaLevel::kCutter2).container;
  h->clearTrace();
  h->tap(cutter); // the replay
  h->advance(0.5 + kFrame);
  EXPECT_TRUE(h->played("sounds/Nails-cutterrr.mp3"));
  ASSERT_TRUE(h->advanceUntil([&] { return row(SpaLevel::kFiller1).enabled; }, 8));

  h->tap(centre(row(SpaLevel::kFiller1).node));
  ++done; // filler pass 1, tapped here
  EXPECT_FALSE(row(SpaLevel::kCutter2).enabled);
  h->clearTrace();
  h->tap(cutter);
  h->advance(1);
  EXPECT_FALSE(h->played("sounds/Nails-cutterrr.mp3"));
  EXPECT_EQ(tray->currentAnimation(), "NailFillerWorking1");

  playTo("level-up popup: next level");
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 30));
  h->clearTrace();
  for (eng::Vec2 p : {cutter, centre(row(SpaLevel::kFiller2).node)}) {
    h->tap(p);
    h->advance(1);
  }
  h->advance(30);
  EXPECT_FALSE(h->played("sounds/skin-colour.mp3"));
  EXPECT_FALSE(h->first("popup"));
}

// Tones can be chosen again and again: each shows the feet's own skin at
// full opacity and waits, unrubbed, on the second picture; one rubbed in
// hides the first. The fourth button ends the level, rubbed in or not, and
// takes every button of the grid with it.
TEST_F(Level6Test, TonesChosenAgainAndTheFourthButtonEndsTheLevelOnce) {
  playTo("skin-tone box");
  eng::Node* foot1 = node("foot1");
  eng::Node* foot2 = node("foot2");
  ASSERT_TRUE(h->play(walk[done++], level())); // the box opens the grid
  ASSERT_TRUE(h->advanceUntil([&] { return row("skin tone 1").enabled; }, 3));
  auto tap = [&](const std::string& label) { h->tap(centre(row(label).node)); };

  tap("skin tone 2");
  EXPECT_EQ(foot1->getOpacity(), 255);
  EXPECT_EQ(foot2->getOpacity(), 0);
  EXPECT_TRUE(shows(foot2, "legs/2.png"));
  pickOnto("applicator", centre(foot2));
  int moves = 1 + rubUntilDone("applicator", centre(foot2), 300);
  EXPECT_EQ(moves, 241); // 240 moves up to 240, the next one ends it
  EXPECT_EQ(foot2->getOpacity(), 255);
  EXPECT_EQ(foot1->getOpacity(), 0);
  h->touchEnd(centre(foot2));
  h->advance(0.5);
  EXPECT_FALSE(row("applicator").node->isVisible());

  tap("skin tone 3");
  EXPECT_EQ(foot1->getOpacity(), 255);
  EXPECT_EQ(foot2->getOpacity(), 0);
  EXPECT_TRUE(shows(foot2, "legs/3.png"));
  EXPECT_TRUE(row("applicator").enabled);
  EXPECT_TRUE(row("applicator").node->isVisible());
  pickOnto("applicator", centre(foot2)); // a new tone is rubbed in from the start
  EXPECT_EQ(foot2->getOpacity(), 1);
  h->touchEnd(centre(foot2));
  h->step();

  tap("done");
  for (const char* label : {"skin tone 1", "skin tone 2", "skin tone 3", "done", "applicator"})
    EXPECT_FALSE(row(label).enabled) << label;
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 5));
  h->clearTrace();
  for (const char* label : {"skin tone 1", "skin tone 2", "done"}) tap(label);
  h->advance(5);
  EXPECT_FALSE(h->played("sounds/choose-skin-tone.mp3"));
  EXPECT_FALSE(h->first("popup"));
}

// Home stores 6, so the map's hint marks level 7; the level-up popup of
// level 5 and level 5's next button lead on to this level.
TEST_F(Level6Test, HomeStoresSixAndLevelFivesPopupAndNextLeadHere) {
  h->advance(8);
  h->tap(centre(level()->homeButton()));
  EXPECT_EQ(h->settings().getIntegerForKey("HandPointerPosition", -1), 6);
  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 2));
  auto* map = dynamic_cast<GamePlaySceneSelection*>(h->find("GamePlaySceneSelection"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->hintRow(), 6);

  h->run(screens::level(6));
  h->advance(1);
  ASSERT_NE(level(), nullptr);
  eng::Node* next = settledLevelUpNext(5);
  ASSERT_NE(next, nullptr);
  h->tap(centre(next));
  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 3));
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == "GamePlaySceneFootSpa" && r.str("phase") == "enter";
  }));
  EXPECT_NE(level(), nullptr);

  // Level 5's own next button leads here too.
  h->run(screens::level(5));
  h->advance(12);
  auto* five = dynamic_cast<LevelBase*>(h->find(levels::className(5)));
  ASSERT_NE(five, nullptr);
  h->clearTrace();
  h->tap(centre(five->nextButton()));
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == "GamePlaySceneFootSpa" && r.str("phase") == "enter";
  }));
}

} // namespace
