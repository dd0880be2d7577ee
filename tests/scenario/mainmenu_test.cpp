// The main menu: what entering it sets up, play leading to the map exactly
// once, more-fun opening the store search, and the music switch carried
// from the menu into the map.
#include "harness.h"

#include "engine/ui.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/MainMenu.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

namespace {

// A test runs in three phases: SetUp() writes the policy's start values, the test body may then
// change settings, and start() builds the menu on top of them. The harness is a plain member, so
// each test gets a fresh one, and the helpers read results back from its trace and node tree.
struct MainMenuTest : ::testing::Test {
  harness::Harness h;
  MainMenu* menu = nullptr;

  void SetUp() override { Policy::writeStartValues(); }

  // Runs one frame before looking the menu up by name. It returns void because ASSERT_NE can't be
  // used in a function that returns a value.
  void start() {
    h.run(screens::mainMenu());
    h.step();
    menu = dynamic_cast<MainMenu*>(h.find("MainMenu"));
    ASSERT_NE(menu, nullptr);
  }
  eng::Vec2 centre(eng::Node* n) { return *h.worldCentre(n); }
  // Counts enter records over the whole trace, so a scene started twice gives 2, where a search
  // for the first record would not show it.
  long entered(const std::string& screen) {
    long n = 0;
    for (auto& r : h.events("scene")) n += r.str("name") == screen && r.str("phase") == "enter";
    return n;
  }
  std::vector<eng::TraceRecord> music(const std::string& action) {
    std::vector<eng::TraceRecord> out;
    for (auto& r : h.events("music"))
      if (r.str("action") == action) out.push_back(r);
    return out;
  }
  // The menu and the map both hold the switch at the same path below their layer, so the layer's
  // name picks one. The result is null if no node is there or it has another type.
  eng::MenuItemImage* soundButton(const std::string& layer) {
    return dynamic_cast<eng::MenuItemImage*>(h.find(layer + "/soundMenu/soundButton"));
  }
  // The size check must come first: with a 5-character s and a 12-character tail, the unsigned
  // subtraction would wrap and compare() would throw.
  static bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
};

TEST_F(MainMenuTest, EnteringStartsTheMusicAndPreparesTheMap) {
  // A nonzero row, stored before the menu is built, so that the 0 read below can only come from
  // entering it.
  h.settings().setIntegerForKey("HandPointerPosition", 6);
  start();
  auto plays = music("play");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].str("file"), "sounds/bg.mp3");
  // In these checks the default passed is never the expected value, so a key that was not written
  // fails too.
  EXPECT_EQ(h.settings().getIntegerForKey("HandPointerPosition", -1), 0);
  EXPECT_TRUE(h.settings().getBoolForKey("bannerAllowed", false));
  EXPECT_TRUE(h.settings().getBoolForKey("isOnMain", false));
  EXPECT_FALSE(h.settings().getBoolForKey("isAdShowing", true));
  EXPECT_TRUE(h.first("bridge-out", [](const eng::TraceRecord& r) {
    return r.str("envelope").find("hideAd") != std::string::npos;
  }));
  EXPECT_TRUE(h.played("sounds/welcome.mp3"));
  ASSERT_NE(h.find("MainMenu/mainAd"), nullptr);
  EXPECT_EQ(h.find("MainMenu/mainAd")->getLocalZOrder(), 30);
  auto* sound = soundButton("MainMenu");
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->getPosition(), eng::Vec2(40, 60));
}

TEST_F(MainMenuTest, ExpressionSoundsComeEverySixSeconds) {
  start();
  h.advance(20);
  std::vector<double> times;
  // rfind with position 0 matches only at the start of the file name. In 20 s the sounds fall at
  // 6, 12 and 18; a fourth would need 24.
  for (auto& r : h.events("sound"))
    if (r.str("file").rfind("sounds/expressions/", 0) == 0) times.push_back(r.t);
  ASSERT_EQ(times.size(), 3u);
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 6.0 * double(i + 1), 0.04);
}

TEST_F(MainMenuTest, DoubleTapOnPlayChangesTheSceneOnce) {
  start();
  // Taken once, before the first tap, so both taps land on the same point even though the first
  // starts the scene change.
  eng::Vec2 play = centre(menu->playButton());
  h.tap(play);
  EXPECT_FALSE(h.settings().getBoolForKey("touchState", true));
  EXPECT_TRUE(h.played("sounds/selection.mp3"));
  h.tap(play);
  h.advance(1.5);
  EXPECT_EQ(entered("GamePlaySceneSelection"), 1);
  EXPECT_NE(h.find("GamePlaySceneSelection"), nullptr);
}

TEST_F(MainMenuTest, MoreFunOpensTheStoreSearchAndStays) {
  start();
  h.tap(centre(menu->moreFunButton()));
  ASSERT_EQ(h.openedUrls().size(), 1u);
  EXPECT_EQ(h.openedUrls()[0], "market://search?q=pub:Kestrel+Works");
  EXPECT_TRUE(h.first("stop-effects"));
  EXPECT_TRUE(h.played("sounds/selection.mp3"));
  h.advance(1);
  EXPECT_NE(h.find("MainMenu"), nullptr);
}

TEST_F(MainMenuTest, ButtonsAreDeadWhileSceneTouchIsOff) {
  start();
  // Switched off only after the menu is up, so it is the taps that meet it.
  h.settings().setBoolForKey("touchState", false);
  h.tap(centre(menu->moreFunButton()));
  h.tap(centre(menu->playButton()));
  h.advance(1);
  EXPECT_TRUE(h.openedUrls().empty());
  EXPECT_EQ(entered("GamePlaySceneSelection"), 0);
}

// Off in the menu keeps the tune running silently; the map shows the switch
// off; switching on there only raises the volume.
TEST_F(MainMenuTest, MusicSwitchCarriesIntoTheMap) {
  start();
  h.tap(centre(soundButton("MainMenu")));
  EXPECT_FALSE(h.settings().getBoolForKey("soundState", true));
  EXPECT_FLOAT_EQ(h.audio().volume, 0.0f);
  EXPECT_TRUE(music("stop").empty());

  h.tap(centre(menu->playButton()));
  h.advance(1);
  auto* mapSound = soundButton("GamePlaySceneSelection");
  ASSERT_NE(mapSound, nullptr);
  ASSERT_NE(mapSound->getTexture(), nullptr);
  EXPECT_TRUE(endsWith(mapSound->getTexture()->path, "soundOff.png"));
  EXPECT_FLOAT_EQ(h.audio().volume, 0.0f);

  // The tap on play turned touchState off, so the map's switch is tapped only once it is on again,
  // within 5 s.
  h.advanceUntil([&] { return h.settings().getBoolForKey("touchState", false); }, 5);
  h.tap(centre(mapSound));
  EXPECT_TRUE(h.settings().getBoolForKey("soundState", false));
  EXPECT_FLOAT_EQ(h.audio().volume, 1.0f);
  EXPECT_TRUE(endsWith(mapSound->getTexture()->path, "soundOn.png"));
  // The trace still holds the menu's part, so this one play is the menu's own: neither the map nor
  // the switch started another.
  EXPECT_EQ(music("play").size(), 1u);
  EXPECT_TRUE(music("stop").empty());
}

TEST_F(MainMenuTest, WithMusicOffEnteringStartsNoMusic) {
  // Must come after SetUp(), which writes the start values, and before start(), where entering the
  // menu reads it.
  h.settings().setBoolForKey("soundState", false);
  start();
  EXPECT_TRUE(music("play").empty());
  h.tap(centre(soundButton("MainMenu")));
  EXPECT_FLOAT_EQ(h.audio().volume, 1.0f);
  EXPECT_TRUE(music("play").empty());
}

} // namespace
