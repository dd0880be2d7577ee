// The level map: the hint by the stored row, the level buttons with their
// started and scene-touch rules, home, and the walkthrough that plays from
// the main menu into the hinted level.
#include "harness.h"

#include "base/Autoplay.h"
#include "engine/ui.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

struct SelectionTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  GamePlaySceneSelection* map = nullptr;
  std::set<std::string> prefetched;
  std::map<std::string, long> loaded;

  void SetUp() override { fresh(); }
  // A new run: the director, the settings and the trace start over.
  void fresh() {
    h.reset(); // one harness at a time: it owns the director
    prefetched.clear();
    loaded.clear();
    harness::Options o;
    o.renderer = std::make_unique<harness::NotingRenderer>(&prefetched, &loaded);
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
  }

  void start() {
    h->run(screens::selection());
    h->step();
    map = dynamic_cast<GamePlaySceneSelection*>(h->find("GamePlaySceneSelection"));
    ASSERT_NE(map, nullptr);
  }
  // The exit dialog holds the scene's touches for its first seconds.
  void waitForTouches() {
    ASSERT_TRUE(
        h->advanceUntil([&] { return h->settings().getBoolForKey("touchState", false); }, 5));
  }
  eng::Node* mapNode(const std::string& name) {
    return h->find("GamePlaySceneSelection/SelectionScene/" + name);
  }
  eng::Vec2 centre(eng::Node* n) { return *h->worldCentre(n); }
  std::vector<std::string> entered() {
    std::vector<std::string> out;
    for (auto& r : h->events("scene"))
      if (r.str("phase") == "enter") out.push_back(r.str("name"));
    return out;
  }
};

struct HintCase {
  int stored;
  eng::Vec2 hand, star;
};

TEST_F(SelectionTest, HintStandsAtTheStoredRow) {
  const HintCase cases[] = {
      {0, {342.03, 241.30}, {379.47, 78.35}},
      {1, {165.58, 311.64}, {201.99, 162.05}},
      {2, {89.79, 423.81}, {134.27, 269.09}},
      {3, {48.86, 660.28}, {80.75, 506.11}},
      {4, {248.95, 760.33}, {286.09, 595.67}},
      {5, {112.52, 924.04}, {148.47, 769.34}},
      {6, {347.48, 974.06}, {323.23, 887.30}},
      {7, {477.84, 934.65}, {514.37, 772.61}},
      {8, {442.11, 555.90}, {476.14, 391.42}},
      {9, {419.24, 348.66}, {460.85, 187.17}},
      // No such level: the hint falls back to the first.
      {-1, {342.03, 241.30}, {379.47, 78.35}},
      {10, {342.03, 241.30}, {379.47, 78.35}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("HandPointerPosition " + std::to_string(c.stored));
    fresh();
    h->settings().setIntegerForKey("HandPointerPosition", c.stored);
    start();
    auto* hand = mapNode("HandPointer");
    auto* star = mapNode("indiStar");
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(star, nullptr);
    EXPECT_NEAR(hand->getPosition().x, c.hand.x, 1e-6);
    EXPECT_NEAR(hand->getPosition().y, c.hand.y, 1e-6);
    EXPECT_NEAR(star->getPosition().x, c.star.x, 1e-6);
    EXPECT_NEAR(star->getPosition().y, c.star.y, 1e-6);
    EXPECT_TRUE(hand->isVisible());
  }
}

// Only the hinted level wears its glow, rings and arrow.
TEST_F(SelectionTest, OnlyTheHintedLevelIsMarkedAsNext) {
  for (int stored : {0, 3, 9, 12}) {
    SCOPED_TRACE("HandPointerPosition " + std::to_string(stored));
    fresh();
    h->settings().setIntegerForKey("HandPointerPosition", stored);
    start();
    const int next = stored <= 9 ? stored + 1 : 1;
    for (int n = 1; n <= 10; ++n) {
      auto* mark = mapNode("next" + std::to_string(n));
      ASSERT_NE(mark, nullptr) << n;
      EXPECT_EQ(mark->isVisible(), n == next) << n;
      EXPECT_EQ(mark->getPosition(), mapNode("btn" + std::to_string(n))->getPosition()) << n;
    }
  }
}

TEST_F(SelectionTest, EachLevelButtonStartsItsLevel) {
  const char* classes[] = {"GamePlaySceneCollectMoney",
                           "GamePlaySceneDecorShop",
                           "GamePlaySceneReceptionScene",
                           "GamePlaySceneSpa",
                           "GamePlayScenceNailColouring",
                           "GamePlaySceneFootSpa",
                           "GamePlayScenceFootNailColouring",
                           "GamePlaySceneSandleMaking",
                           "GamePlaySceneMagzine",
                           "GamePlaySceneSuccessParty"};
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("btn" + std::to_string(n));
    fresh();
    start();
    auto* button = mapNode("btn" + std::to_string(n));
    ASSERT_NE(button, nullptr);
    waitForTouches();
    h->touchBegin(centre(button));
    h->step();
    EXPECT_TRUE(h->played("sounds/selection.mp3"));
    EXPECT_FALSE(mapNode("HandPointer")->isVisible());
    EXPECT_FALSE(dynamic_cast<eng::Menu*>(h->find("GamePlaySceneSelection/homeMenu"))->isEnabled());
    h->touchEnd(centre(button));
    h->advance(1);
    auto scenes = entered();
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1], classes[n - 1]);
  }
}

// While the map is up, the pictures of the level its hint points at decode
// ahead: ones that level looks up, a good part of its pixels beyond the
// map's own (the loading screen and the frame come on top).
TEST_F(SelectionTest, TheHintedLevelsPicturesDecodeAhead) {
  for (int row : {0, 4, 9}) {
    SCOPED_TRACE(row);
    fresh();
    h->settings().setIntegerForKey("HandPointerPosition", row);
    start();
    h->advance(1);
    std::map<std::string, long> held = loaded;
    std::set<std::string> ahead;
    for (const std::string& p : prefetched)
      if (!held.count(p)) ahead.insert(p); // not the map's own
    ASSERT_FALSE(ahead.empty());
    loaded.clear();
    auto level = screens::level(row + 1);
    long all = 0, early = 0;
    for (const auto& [path, pixels] : loaded) {
      if (held.count(path)) continue;
      all += pixels;
      if (ahead.count(path)) early += pixels;
    }
    for (const std::string& p : ahead) EXPECT_TRUE(loaded.count(p)) << p;
    EXPECT_GT(early * 3, all) << early << " of " << all << " pixels ahead";
  }
}

// Two fingers on two levels in one frame, and a late report from another
// button during the fade: only the first level starts.
TEST_F(SelectionTest, OnlyTheFirstLevelTouchedStarts) {
  start();
  waitForTouches();
  h->touchBegin(centre(mapNode("btn3")), 1);
  h->touchBegin(centre(mapNode("btn5")), 2);
  h->step();
  EXPECT_TRUE(map->isStarted());
  h->step();
  map->levelButtonTouched(6);
  h->advance(1);
  auto scenes = entered();
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1], "GamePlaySceneReceptionScene");
}

// The hint is traced as the map comes on stage: what it points at (the
// hinted button), the hand's palm and finger, and the buttons' number marks
// (the content check keeps the hand off the hinted one's). It is traced
// gone when a level starts.
TEST_F(SelectionTest, HintIsTracedWithTheButtonAndItsNumber) {
  h->settings().setIntegerForKey("HandPointerPosition", 3);
  start();
  eng::Rect button = mapNode("btn4")->getBoundingBox();
  auto shown = h->first("hint");
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->flag("shown"));
  EXPECT_EQ(shown->str("source"), "story");
  auto box = harness::boxesOf(*shown, "box");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_NEAR(box[0].midX(), button.midX(), 0.1);
  EXPECT_NEAR(box[0].midY(), button.midY(), 0.1);
  // One number mark a button, the hinted one's inside its box.
  auto numbers = harness::boxesOf(*shown, "numbers");
  EXPECT_EQ(numbers.size(), 10u);
  EXPECT_EQ(std::count_if(numbers.begin(), numbers.end(),
                          [&](const eng::Rect& n) { return box[0].intersectsRect(n); }),
            1);
  // The finger hangs below the palm and leaves the very tip out; both are
  // traced as the hand hovers and as it taps, so the tapping palm comes
  // down over where the hovering finger was.
  auto palm = harness::boxesOf(*shown, "hand"), finger = harness::boxesOf(*shown, "finger");
  ASSERT_EQ(palm.size(), 1u);
  ASSERT_EQ(finger.size(), 1u);
  double tipY = mapNode("HandPointer")->getBoundingBox().minY(); // where it taps
  EXPECT_GT(finger[0].minY(), tipY);
  EXPECT_LT(finger[0].minY(), palm[0].minY());
  EXPECT_LT(palm[0].minY(), finger[0].maxY());

  waitForTouches();
  h->clearTrace();
  h->tap(centre(mapNode("btn4")));
  auto gone = h->first("hint");
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->flag("shown"));
  EXPECT_EQ(harness::boxesOf(*gone, "box").front().origin, box[0].origin);
}

// Touches are off while the exit dialog holds them at the start, and
// whenever anything else clears the flag.
TEST_F(SelectionTest, ButtonsAreDeadWhileSceneTouchIsOff) {
  start();
  auto tryButtons = [&] {
    h->tap(centre(mapNode("btn2")));
    h->tap(centre(h->find("GamePlaySceneSelection/soundMenu/soundButton")));
  };
  ASSERT_FALSE(h->settings().getBoolForKey("touchState", true));
  tryButtons();
  waitForTouches();
  h->settings().setBoolForKey("touchState", false);
  tryButtons();
  h->advance(1);
  EXPECT_FALSE(map->isStarted());
  EXPECT_TRUE(mapNode("HandPointer")->isVisible());
  EXPECT_EQ(entered().size(), 1u);
  EXPECT_TRUE(h->settings().getBoolForKey("soundState", false));
}

TEST_F(SelectionTest, HomeGoesBackToTheMainMenuOnce) {
  start();
  auto* home = h->find("GamePlaySceneSelection/homeMenu/home");
  ASSERT_NE(home, nullptr);
  eng::Vec2 at = centre(home);
  h->tap(at);
  h->tap(at);
  EXPECT_TRUE(h->first("stop-effects"));
  EXPECT_TRUE(h->played("sounds/selection.mp3"));
  h->advance(1);
  auto scenes = entered();
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1], "MainMenu");
}

// The walkthroughs play from the menu through the map into the level the
// hint points at; the menu resets the hint, so that is level 1.
TEST_F(SelectionTest, WalkthroughsPlayFromTheMenuIntoTheHintedLevel) {
  h->settings().setIntegerForKey("HandPointerPosition", 4);
  auto player = std::make_shared<autoplay::Player>();
  h->director().setFrameHook([player] { player->frame(); });
  h->run(screens::mainMenu());
  EXPECT_TRUE(h->advanceUntilEvent(
      "scene",
      [](const eng::TraceRecord& r) { return r.str("name") == "GamePlaySceneCollectMoney"; }, 30));
  h->director().setFrameHook({});
}

// Leaving level 7 by its home button stores 7: the hint and the player go on
// to level 8.
TEST_F(SelectionTest, WalkthroughTapsTheHintedRow) {
  h->settings().setIntegerForKey("HandPointerPosition", 7);
  auto player = std::make_shared<autoplay::Player>();
  h->director().setFrameHook([player] { player->frame(); });
  start();
  EXPECT_TRUE(h->advanceUntilEvent(
      "scene",
      [](const eng::TraceRecord& r) {
        return r.str("name") == "GamePlaySceneSandleMaking" && r.str("phase") == "enter";
      },
      30));
  h->director().setFrameHook({});
}

} // namespace
