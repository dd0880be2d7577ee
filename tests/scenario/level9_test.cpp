// Level 9, magazine: the whole story played by its walkthrough with the
// script's timings, and the moments that matter: a tapped step button is
// done with, a design lands as the one chosen last by then, the pencil's
// colouring starts over with a new colour and ends at 250, the eraser ends
// only once both spots are gone. And levels 8 and 9 in the game: the level
// before leads on to them, home marks them on the map, next goes on.
#include "level_fixture.h"

#include "levels/GamePlaySceneMagzine.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double k4by3 = 4.0 / 3.0;

struct Level9Test : LevelTest<GamePlaySceneMagzine, 9> {
  eng::Node* node(const std::string& path) { return level()->sceneRoot()->getChildByPath(path); }
  // Picks the row's item up at its centre, then moves it over `target` (a
  // frame a move), a little to and fro.
  void pick(const std::string& label) {
    h->touchBegin(LevelBase::centreInWorld(row(label).node));
    h->step();
  }
  void rub(eng::Node* target, int moves) {
    eng::Vec2 over = LevelBase::centreInWorld(target);
    for (int i = 0; i < moves; ++i) {
      h->touchMove({over.x + (i % 2 ? 2 : -2), over.y});
      h->step();
    }
  }
  void letGo() {
    h->touchEnd({320, 100});
    h->step();
  }
};

// The --autoplay run reaches the level-up popup for level 9, and the trace
// shows the script's chains with their waits.
TEST_F(Level9Test, WalkthroughPlaysTheStoryToTheLevelUpPopup) {
  std::set<std::string> offeredUnseen;
  ASSERT_TRUE(autoplayTo("popup", 240, offeredUnseen));
  EXPECT_TRUE(offeredUnseen.empty()) << "offered while not on screen: " << *offeredUnseen.begin();
  ASSERT_TRUE(cameToItsOwnPopupOnce());

  double t0 = readyTime();
  EXPECT_AT(soundTimes("sounds/magiznestart.mp3").at(0), t0);
  double come = soundTimes("sounds/popup-come.mp3").at(0);
  EXPECT_AT(come, t0 + 3);
  EXPECT_AT(soundTimes("sounds/magazine-ad/1.mp3").at(0), come + k4by3);

  // The scissors run for 5 s, then every effect stops and the cut is cheered.
  double cut = soundTimes("sounds/scissorrun.mp3").at(0);
  EXPECT_AT(soundTimes("sounds/while-cutting.mp3").at(0), cut + 5);
  EXPECT_TRUE(h->first("stop-effects", [&](const eng::TraceRecord& r) {
    return std::abs(r.t - (cut + 5)) <= kFrame + 1e-6;
  }));
  // The tweezers pluck at 5/6, then 1.5 and 5/3 s later, and are done 2 s on.
  auto pluck1 = soundTimes("sounds/ch_tweezer_pluck1.mp3");
  auto pluck2 = soundTimes("sounds/ch_tweezer_pluck2.mp3");
  ASSERT_EQ(pluck1.size(), 2u);
  ASSERT_EQ(pluck2.size(), 1u);
  EXPECT_AT(pluck2[0], pluck1[0] + 1.5);
  EXPECT_AT(pluck1[1], pluck2[0] + 5.0 / 3);
  EXPECT_AT(soundTimes("sounds/tweezer-use.mp3").at(0), pluck1[1] + 2);

  // The page as the walkthrough made it: design 5 (chosen after 3), title
  // colour 2 fully in, paper colour 1, both spots gone.
  EXPECT_TRUE(endsWith(picture(node("page/1")), "Magzine/frame/5.png"));
  EXPECT_TRUE(endsWith(picture(node("page/2")), "Magzine/titlecolor/2.png"));
  EXPECT_EQ(node("page/2")->getOpacity(), 255);
  EXPECT_TRUE(endsWith(picture(node("page")), "Magzine/papercolor/1.png"));
  EXPECT_EQ(node("page/3")->getOpacity(), 0);
  EXPECT_EQ(node("page/4")->getOpacity(), 0);
  EXPECT_TRUE(autoplay::isShown(node("page/Photo")));
}

// A tapped step button is done with: it is hidden and its flag cleared, so a
// second tap where it was does not run its step again.
TEST_F(Level9Test, ATappedStepButtonCannotBeTappedAgain) {
  struct Case {
    const char* label;
    const char* sound; // what its step plays, once
    double within;
  };
  for (const Case& c : {Case{"paper", "sounds/cut-it-in-shape.mp3", 3.5},
                        Case{"scissors", "sounds/scissorrun.mp3", 0.5},
                        Case{"title", "sounds/decorationpply.mp3", 1.5}}) {
    SCOPED_TRACE(c.label);
    playTo(c.label);
    waitFor(c.label);
    eng::Vec2 at = LevelBase::centreInWorld(row(c.label).node);
    std::size_t before = soundTimes(c.sound).size();
    h->tap(at);
    EXPECT_FALSE(row(c.label).enabled);
    EXPECT_FALSE(row(c.label).node->isVisible());
    h->tap(at);
    h->advance(c.within);
    EXPECT_EQ(soundTimes(c.sound).size(), before + 1);
    ++done; // the walkthrough's own tap of it is taken
  }
}

// A touch on a step button never reaches home or next, which are tested
// first: even at its pulse's largest (1.15) no button's box meets theirs.
TEST_F(Level9Test, StepButtonsStandClearOfHomeAndNext) {
  for (int n = 1; n <= 8; ++n) {
    eng::Node* button = node("btn" + std::to_string(n));
    ASSERT_NE(button, nullptr) << n;
    button->setScale(1.15f);
    eng::Rect box = level()->boxInLayer(button);
    for (eng::Node* top : {level()->homeButton(), level()->nextButton()})
      EXPECT_FALSE(box.intersectsRect(level()->boxInLayer(top))) << "btn" << n;
  }
}

// Designs: what lands on the page 2/3 s after a tap is the design chosen
// last by then, so design 3 tapped and design 5 tapped 0.3 s later land as
// 5 and 5.
TEST_F(Level9Test, ADesignLandsAsTheOneChosenLastByThen) {
  playTo("design 3");
  waitFor("design 3");
  std::size_t before = soundTimes("sounds/decorationpply.mp3").size();
  double t = now();
  tapRow("design 3");
  h->advanceUntil([&] { return now() >= t + 0.3; }, 1);
  tapRow("design 5");
  ASSERT_TRUE(
      h->advanceUntil([&] { return soundTimes("sounds/decorationpply.mp3").size() > before; }, 2));
  EXPECT_AT(soundTimes("sounds/decorationpply.mp3")[before], t + 2.0 / 3);
  EXPECT_TRUE(endsWith(picture(node("page/1")), "Magzine/frame/5.png")) << picture(node("page/1"));
  h->advance(0.5);
  EXPECT_EQ(soundTimes("sounds/decorationpply.mp3").size(), before + 2);
  EXPECT_TRUE(endsWith(picture(node("page/1")), "Magzine/frame/5.png"));
  EXPECT_EQ(level()->designChoice(), 5);
  tapRow("design done");
  EXPECT_FALSE(node("DesignMove")->isVisible());
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(row("design " + std::to_string(n)).enabled);
}

// The title: a second colour starts the colouring over at 0 with its own
// picture (the first stays marked); from 249 one rub gives 250 and the
// next completes it at 255. Then the pencil is put away until another
// colour is chosen.
TEST_F(Level9Test, PencilColoursTheTitleAndStartsOverWithANewColour) {
  playTo("title colour 2");
  waitFor("title colour 1");
  eng::Node* title = node("page/2");
  tapRow("title colour 1");
  EXPECT_FLOAT_EQ(float(row("title colour 1").node->getScaleX()), 0.75f);
  EXPECT_TRUE(node("Pencil")->isVisible());
  pick("pencil");
  EXPECT_TRUE(level()->hintHand()->isVisible());
  rub(node("Dummy1"), 100);
  EXPECT_FALSE(level()->hintHand()->isVisible());
  EXPECT_EQ(title->getOpacity(), 100);
  letGo();
  h->advance(0.5);

  tapRow("title colour 2");
  EXPECT_EQ(title->getOpacity(), 0);
  EXPECT_TRUE(endsWith(picture(title), "Magzine/titlecolor/2.png"));
  EXPECT_FLOAT_EQ(float(row("title colour 1").node->getScaleX()), 0.75f);
  pick("pencil");
  rub(node("Dummy1"), 249);
  EXPECT_EQ(title->getOpacity(), 249);
  rub(node("Dummy1"), 1);
  EXPECT_EQ(title->getOpacity(), 250);
  EXPECT_FALSE(h->played("sounds/when-tite-colour.mp3"));
  rub(node("Dummy1"), 1);
  EXPECT_EQ(title->getOpacity(), 255);
  EXPECT_TRUE(h->played("sounds/when-tite-colour.mp3"));
  EXPECT_FALSE(node("Pencil")->isVisible());
  for (int n = 1; n <= 3; ++n)
    EXPECT_FLOAT_EQ(float(row("title colour " + std::to_string(n)).node->getScaleX()), 1.0f);
  letGo();
  h->advance(0.5);

  // Put away: a touch where it rests takes nothing.
  pick("pencil");
  EXPECT_FALSE(row("pencil").dragging);
  letGo();
  EXPECT_TRUE(row("title colour done").enabled);
}

// The eraser: a spot at 21 is not yet gone (the next rub makes it 20, the
// one after 0), and clearing the first spot does not end the step; it ends
// once the second is gone too, and the popup comes 1 + 3 s later.
TEST_F(Level9Test, EraserEndsOnlyOnceBothSpotsAreGone) {
  playTo("eraser");
  waitFor("eraser");
  eng::Node* spot3 = node("page/3");
  eng::Node* spot4 = node("page/4");
  ASSERT_EQ(spot3->getOpacity(), 255);
  pick("eraser");
  EXPECT_TRUE(node("HandMoveBg")->isVisible());
  rub(node("Dummy2"), 234);
  EXPECT_FALSE(node("HandMoveBg")->isVisible());
  EXPECT_EQ(spot3->getOpacity(), 21);
  rub(node("Dummy2"), 1);
  EXPECT_EQ(spot3->getOpacity(), 20);
  rub(node("Dummy2"), 1);
  EXPECT_EQ(spot3->getOpacity(), 0);
  EXPECT_TRUE(row("eraser").dragging);
  EXPECT_TRUE(row("eraser").enabled);
  rub(node("Dummy2"), 20);
  h->advance(1);
  EXPECT_EQ(spot4->getOpacity(), 255);
  EXPECT_FALSE(h->first("popup"));

  rub(node("Dummy3"), 236);
  EXPECT_EQ(spot4->getOpacity(), 0);
  EXPECT_FALSE(row("eraser").enabled);
  EXPECT_FALSE(row("eraser").dragging);
  double end = now();
  letGo();
  h->advance(0.4);
  EXPECT_NEAR(node("btn8")->getPosition().x, 62.86, 1e-3);
  EXPECT_NEAR(node("btn8")->getPosition().y, 374.13, 1e-3);
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 6));
  EXPECT_AT(h->events("popup")[0].t, end + 4);
}

// Levels 8 and 9 in the game: the next button and the level-up popup of
// the level before lead on to each; its home stores its number, where the
// map's hint then stands; its next starts the level after.
class LevelsInTheGame : public ::testing::TestWithParam<int> {};

TEST_P(LevelsInTheGame, LevelBeforeLeadsOnHomeMarksTheMapNextGoesOn) {
  const int n = GetParam();
  harness::Harness h;
  Policy::writeStartValues();
  // Whether the scene of that name came in since the trace was cleared
  // (waiting up to 2 s for it).
  auto entered = [&](const std::string& name) {
    auto came = [&] {
      return bool(h.first("scene", [&](const eng::TraceRecord& r) {
        return r.str("name") == name && r.str("phase") == "enter";
      }));
    };
    return h.advanceUntil(came, 2);
  };

  // The next button of level n - 1 starts level n.
  h.run(screens::level(n - 1));
  h.advance(6.5);
  auto* before = dynamic_cast<LevelBase*>(h.find(levels::className(n - 1)));
  ASSERT_NE(before, nullptr);
  h.clearTrace();
  h.tap(LevelBase::centreInWorld(before->nextButton()));
  ASSERT_TRUE(entered(levels::className(n)));
  h.advance(6.5);
  auto* layer = dynamic_cast<LevelBase*>(h.find(levels::className(n)));
  ASSERT_NE(layer, nullptr);

  // The popup of level n - 1 over this one: its next starts level n afresh.
  auto popup = LevelUp::createLevelUp(nullptr, layer, n - 1);
  ASSERT_NE(popup, nullptr);
  layer->addChild(popup, 20);
  popup->showLevel();
  ASSERT_TRUE(h.advanceUntil([&] { return popup->isTouchEnabled(); }, 5));
  h.advance(1);
  h.clearTrace();
  h.tap(LevelBase::centreInWorld(popup->panel()->getChildByName("next")));
  ASSERT_TRUE(entered(levels::className(n)));
  h.advance(6.5);

  layer = dynamic_cast<LevelBase*>(h.find(levels::className(n)));
  ASSERT_NE(layer, nullptr);
  h.clearTrace();
  h.tap(LevelBase::centreInWorld(layer->homeButton()));
  EXPECT_EQ(h.settings().getIntegerForKey("HandPointerPosition", -1), n);
  ASSERT_TRUE(entered("GamePlaySceneSelection"));
  h.advance(1);
  auto* map = dynamic_cast<GamePlaySceneSelection*>(h.find("GamePlaySceneSelection"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->hintRow(), n);

  h.run(screens::level(n));
  h.advance(6.5);
  layer = dynamic_cast<LevelBase*>(h.find(levels::className(n)));
  ASSERT_NE(layer, nullptr);
  h.clearTrace();
  h.tap(LevelBase::centreInWorld(layer->nextButton()));
  EXPECT_TRUE(entered(levels::className(n + 1)));
}

INSTANTIATE_TEST_SUITE_P(SandalAndMagazine, LevelsInTheGame, ::testing::Values(8, 9));

} // namespace
