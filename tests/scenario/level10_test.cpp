// Level 10, the success party: the whole party played by its walkthrough with
// the script's timings and its end panel; the style grid's pages and choices;
// the photo that fails (everything comes back) and the one that leaves for
// the photo screen; leaving while the party tune plays; and the end panel,
// over which nothing else answers.
#include "capture_renderer.h"
#include "level_fixture.h"

#include "engine/render.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "levels/GamePlaySceneSuccessParty.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

namespace {

struct Level10Test : LevelTest<GamePlaySceneSuccessParty, 10> {
  void SetUp() override { start(false); }
  void start(bool capturesSave) {
    h.reset();
    harness::Options o;
    o.renderer = std::make_unique<harness::CaptureRenderer>(capturesSave);
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
    h->run(screens::level(10));
    walk.clear();
    done = 0;
  }
  // The background music started, in order.
  std::vector<std::string> musicPlayed() {
    std::vector<std::string> out;
    for (auto& r : h->events("music"))
      if (r.str("action") == "play") out.push_back(r.str("file"));
    return out;
  }
  std::vector<std::string> entered() {
    std::vector<std::string> out;
    for (auto& r : h->events("scene"))
      if (r.str("phase") == "enter") out.push_back(r.str("name"));
    return out;
  }
  bool savedToGallery() {
    return bool(h->first("bridge-out", [](const eng::TraceRecord& r) {
      return r.str("envelope").find("savePhoto") != std::string::npos;
    }));
  }
};

// The --autoplay walkthrough: the opening, three styles, nine party things,
// the dance and the end panel, with the script's waits.
TEST_F(Level10Test, WalkthroughPlaysThePartyToTheEndPanel) {
  playTo("end panel: capture");
  ASSERT_TRUE(h->advanceUntil([&] { return level()->isEndPanelSettled(); }, 10));
  EXPECT_FALSE(h->first("missing")) << h->first("missing")->str("name");
  EXPECT_FALSE(h->first("popup"));
  EXPECT_EQ(h->events("endpanel").size(), 1u);

  // The opening: popup 1 at 3 s, its voice 4/3 s on; the buttons answer
  // from 3 + 1.5 s after the voice.
  double t0 = readyTime();
  EXPECT_AT(soundTimes("sounds/successtart.mp3").at(0), t0);
  auto come = soundTimes("sounds/popup-come.mp3");
  ASSERT_EQ(come.size(), 2u); // welcome, music
  EXPECT_AT(come[0], t0 + 3);
  double voice1 = soundTimes("sounds/success-party/1.mp3").at(0);
  EXPECT_AT(voice1, come[0] + 1.3333);
  EXPECT_GE(soundTimes("Makeselection.mp3").at(0), voice1 + 3 + 1.5 - 1e-6);

  // Each style: the grid's cheer for its category, the picture lands 0.7 s
  // later on its place, which shows the picture chosen (the middle slot).
  auto landed = soundTimes("Dressselection.mp3");
  ASSERT_EQ(landed.size(), 3u);
  const int page[3] = {0, 1, 1}; // the balloons' page turned and kept
  for (int c = 1; c <= 3; ++c) {
    double cheer = soundTimes("sounds/SuccessExp/" + std::to_string(c) + ".mp3").at(0);
    EXPECT_AT(landed[std::size_t(c - 1)], cheer + 0.7);
    auto* target = dynamic_cast<eng::Sprite*>(level()->styleTarget(c));
    ASSERT_TRUE(target && target->getTexture());
    std::string big =
        "AppledItem" + std::to_string(c) + "/" + std::to_string(3 * page[c - 1] + 2) + ".png";
    EXPECT_NE(target->getTexture()->path.find(big), std::string::npos) << big;
    EXPECT_TRUE(target->isVisible());
  }

  // The tick: 3 s to the food, 2 s more to the drink.
  double food = soundTimes("sounds/food-come.mp3").at(0);
  auto taps = soundTimes("sounds/selection.mp3");
  ASSERT_EQ(taps.size(), 9u); // the nine party things
  EXPECT_GE(taps[0], food + 2 - 1e-6);
  EXPECT_AT(soundTimes("sounds/drinkjucie.mp3").at(0), taps[0] + 0.5);
  EXPECT_AT(soundTimes("sounds/cutting-cake.mp3").at(0), taps[5] + 0.6666 + 0.5 + 1 + 2 + 3);
  auto knife = h->first("sound", [](auto& r) { return r.str("file") == "sounds/knife-sound.mp3"; });
  ASSERT_TRUE(knife);
  EXPECT_TRUE(knife->flag("loop"));
  // The cake: the girl asks for music 2.5 s after the cake goes.
  EXPECT_AT(come[1], taps[7] + 0.6666 + 0.5 + 1.3333 + 2 + 2.5);
  EXPECT_AT(soundTimes("sounds/music-play.mp3").at(0), come[1] + 1.3333 + 2 + 1.5);

  // The music player: the party tune, 3.3333 s later the salon's music,
  // 2 s later the end panel and its fanfares.
  auto tune = h->first("music", [](auto& r) {
    return r.str("action") == "play" && r.str("file") == "sounds/when-music-turn-on.mp3";
  });
  ASSERT_TRUE(tune);
  EXPECT_AT(tune->t, taps[8]);
  EXPECT_EQ(musicPlayed().back(), "sounds/bg.mp3");
  double end = h->events("endpanel")[0].t;
  EXPECT_AT(end, tune->t + 3.3333 + 2);
  EXPECT_AT(soundTimes("sounds/congratulation2.mp3").at(0), end + 0.6666);
  EXPECT_AT(soundTimes("sounds/game-completed.mp3").at(0), end + 0.6666 + 0.15);
  EXPECT_FALSE(level()->homeButton()->isVisible());
  EXPECT_FALSE(level()->photoButton()->isVisible());
}

// The grid keeps its page across categories and wraps both ways; a choice
// closes it, and a second choice in a category replaces the first.
TEST_F(Level10Test, GridPagesAndChoices) {
  ASSERT_TRUE(h->advanceUntil([&] { return row("garland").enabled; }, 20));
  auto* l = level();
  auto cell = [&](int c, int p, int k) {
    return l->grid().cells[std::size_t(c)][std::size_t(p)][std::size_t(k)];
  };
  h->tap(centre(row("garland").node));
  EXPECT_TRUE(l->grid().isOpen());
  EXPECT_TRUE(cell(0, 0, 0)->isVisible());
  h->tap(centre(l->gridArrow(2))); // previous, from the first page: the second
  EXPECT_EQ(l->grid().page, 1);
  EXPECT_TRUE(cell(0, 1, 2)->isVisible());
  EXPECT_FALSE(cell(0, 0, 2)->isVisible());
  h->tap(centre(l->gridArrow(1))); // next, from the second: the first
  EXPECT_EQ(l->grid().page, 0);
  h->tap(centre(l->gridArrow(1)));
  // Another category opens on the page left at.
  h->tap(centre(row("balloons").node));
  EXPECT_EQ(l->grid().category, 1);
  EXPECT_EQ(l->grid().page, 1);
  EXPECT_TRUE(cell(1, 1, 0)->isVisible());
  EXPECT_FALSE(cell(0, 1, 0)->isVisible());

  // Garland 4, then garland 6: the second replaces the first.
  auto* garland = dynamic_cast<eng::Sprite*>(l->styleTarget(1));
  for (int k : {0, 2}) {
    h->tap(centre(row("garland").node));
    h->tap(centre(cell(0, 1, k)));
    EXPECT_FALSE(l->grid().isOpen());
    h->advance(1);
    std::string big = "AppledItem1/" + std::to_string(4 + k) + ".png";
    EXPECT_NE(garland->getTexture()->path.find(big), std::string::npos) << big;
  }
  // A closed grid's arrows and pictures do nothing.
  h->clearTrace();
  h->tap(centre(l->gridArrow(1)));
  h->tap(centre(cell(0, 1, 1)));
  EXPECT_EQ(l->grid().page, 1);
  EXPECT_FALSE(h->first("stop-effects"));
  EXPECT_FALSE(h->played("sounds/SuccessExp/1.mp3"));
}

// The camera needs a style first: the tick at once goes straight to the party
// and the camera stays silent; after a choice it takes the photo.
TEST_F(Level10Test, CameraWorksOnlyOnceAStyleIsChosen) {
  ASSERT_TRUE(h->advanceUntil([&] { return row("tick").enabled; }, 20));
  auto* l = level();
  h->tap(centre(l->photoButton()));
  EXPECT_FALSE(h->played("sounds/camera.mp3"));
  h->tap(centre(row("tick").node));
  ASSERT_TRUE(h->advanceUntil([&] { return row("drink").enabled; }, 10));
  h->tap(centre(l->photoButton()));
  EXPECT_FALSE(h->played("sounds/camera.mp3"));
  // The category buttons went with the tick.
  h->tap(centre(row("garland").node));
  EXPECT_FALSE(l->grid().isOpen());
  EXPECT_FALSE(h->played("Makeselection.mp3"));
}

// A photo that cannot be written gives back all it hid, the listeners stay,
// and the child can go on or try again; one that is written leaves for the
// photo screen in a 0.8 s fade and sends nothing to the gallery. Both from
// the camera button and from the end panel's capture.
TEST_F(Level10Test, PhotoFailsAndGivesBackOrLeavesForThePhotoScreen) {
  struct Case {
    const char* name;
    bool saves;
    bool fromEndPanel;
  };
  for (const Case& c :
       {Case{"camera, failed", false, false}, Case{"camera, saved", true, false},
        Case{"end panel, failed", false, true}, Case{"end panel, saved", true, true}}) {
    SCOPED_TRACE(c.name);
    start(c.saves);
    playTo(c.fromEndPanel ? "end panel: capture" : "dish 2");
    auto* l = level();
    if (c.fromEndPanel) {
      ASSERT_TRUE(h->advanceUntil([&] { return l->isEndPanelSettled(); }, 10));
    }
    eng::Node* button = c.fromEndPanel ? l->endPanelButton("capture") : l->photoButton();
    std::vector<eng::Node*> shown;
    for (eng::Node* n :
         std::initializer_list<eng::Node*>{l->homeButton(), l->photoButton(), l->endPanel(),
                                           row("dish 2").node, l->hintHand(), l->soundButton()})
      if (n->isVisible()) shown.push_back(n);
    h->clearTrace();
    h->touchBegin(centre(button));
    h->step();
    EXPECT_TRUE(h->played("sounds/camera.mp3"));
    EXPECT_TRUE(l->photoFrame()->isVisible());
    for (eng::Node* n : shown) EXPECT_FALSE(n->isVisible()) << n->getName();
    h->touchEnd(centre(button));
    h->step(3);
    auto capture = h->first("capture");
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->flag("ok"), c.saves);
    EXPECT_FALSE(savedToGallery());
    if (!c.saves) {
      EXPECT_FALSE(l->photoFrame()->isVisible());
      for (eng::Node* n : shown) EXPECT_TRUE(n->isVisible());
      // Still here, listening: a second photo can be taken.
      h->advance(1);
      EXPECT_EQ(entered().size(), 0u);
      h->clearTrace();
      h->tap(centre(button));
      EXPECT_TRUE(h->played("sounds/camera.mp3"));
      continue;
    }
    auto enter = h->first("scene", [](auto& r) { return r.str("phase") == "enter"; });
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->str("name"), "GamePlaySceneSnapShot");
    h->advance(1);
    auto ready = h->first("scene", [](auto& r) { return r.str("phase") == "ready"; });
    ASSERT_TRUE(ready);
    EXPECT_NEAR(ready->t - enter->t, 0.8, kFrame + 1e-6);
  }
}

// Leaving while the party tune plays puts the salon's music back for the
// screens after: home (which also stores 0 for the map's hint) and a photo
// during the dance.
TEST_F(Level10Test, LeavingDuringTheDancePutsTheSalonMusicBack) {
  struct Case {
    const char* name;
    bool photo;
    const char* next;
  };
  for (const Case& c : {Case{"home", false, "GamePlaySceneSelection"},
                        Case{"photo", true, "GamePlaySceneSnapShot"}}) {
    SCOPED_TRACE(c.name);
    start(true);
    playTo("music");
    ASSERT_TRUE(h->play(walk[done++], level()));
    auto* l = level();
    ASSERT_TRUE(l->isPartyTunePlaying());
    ASSERT_EQ(musicPlayed().back(), "sounds/when-music-turn-on.mp3");
    h->advance(1);
    h->clearTrace();
    h->tap(centre(c.photo ? l->photoButton() : l->homeButton()));
    ASSERT_TRUE(h->advanceUntil(
        [&] {
          auto e = entered();
          return !e.empty() && e.back() == c.next;
        },
        10));
    auto played = musicPlayed();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), "sounds/bg.mp3");
    // The map's hint goes back to the first level, not past the last.
    if (!c.photo) {
      EXPECT_EQ(h->settings().getIntegerForKey("HandPointerPosition", -1), 0);
    }
  }
}

// While the end panel is shown only its buttons answer: the category buttons
// and the grid's arrows under it do nothing. Its home stores 0 and goes to the map without the
// loading screen; its replay starts a new party.
TEST_F(Level10Test, EndPanelButtonsAloneAnswerOverIt) {
  auto* l = level();
  playTo("end panel: capture");
  ASSERT_TRUE(h->advanceUntil([&] { return l->isEndPanelSettled(); }, 10));
  h->clearTrace();
  for (eng::Node* n : {row("garland").node, row("tablecloth").node, l->gridArrow(1)})
    h->tap(centre(n));
  EXPECT_FALSE(l->grid().isOpen());
  EXPECT_FALSE(h->played("Makeselection.mp3"));
  EXPECT_FALSE(h->first("stop-effects"));

  struct Case {
    const char* button;
    const char* next;
  };
  for (const Case& c :
       {Case{"home", "GamePlaySceneSelection"}, Case{"replay", "GamePlaySceneSuccessParty"}}) {
    SCOPED_TRACE(c.button);
    start(false);
    playTo("end panel: capture");
    ASSERT_TRUE(h->advanceUntil([&] { return level()->isEndPanelSettled(); }, 10));
    h->settings().setIntegerForKey("HandPointerPosition", 7);
    h->clearTrace();
    h->tap(centre(level()->endPanelButton(c.button)));
    ASSERT_TRUE(h->advanceUntil([&] { return !entered().empty(); }, 10));
    EXPECT_EQ(entered()[0], c.next);
    if (std::string(c.button) == "home") {
      EXPECT_EQ(h->settings().getIntegerForKey("HandPointerPosition", -1), 0);
    }
  }
}

} // namespace
