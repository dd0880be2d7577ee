// What the scenario tests of every level share: the level started in a fresh
// harness with the start values, its walkthrough played up to a step, its
// rows and the trace's sounds and times.
#pragma once

#include "harness.h"

#include "engine/events.h"
#include "engine/node.h"
#include "levels/LevelBase.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

constexpr double kFrame = 1.0 / 30.0;

// A time read from the trace, to the frame.
#define EXPECT_AT(actual, expected) EXPECT_NEAR((actual), (expected), kFrame + 1e-6)

// `Number` 0: a fixture that serves several levels; each test starts one and
// sets `number`.
// The common buttons of a small test level of the toolkit's own, laid out as
// level 1's (it counts as level 3, so its home and next lead somewhere real).
inline LevelLayout testLevelLayout() {
  LevelLayout l;
  l.number = 3;
  l.nextPosition = {210, 870};
  l.homePosition = {60, 870};
  l.soundPosition = {140, 870};
  return l;
}

template <class Level, int Number = 0> struct LevelTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  int number = Number;
  std::vector<autoplay::Step> walk;
  std::size_t done = 0;

  void SetUp() override {
    if (number == 0) return;
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    h->run(screens::level(number));
  }
  void TearDown() override {
    if (h) h->director().setFrameHook({});
  }

  Level* level() { return dynamic_cast<Level*>(h->find(levels::className(number))); }
  double now() { return h->director().getGameTime(); }

  // Plays the walkthrough up to (not including) the step labelled so.
  void playTo(const std::string& label) {
    if (walk.empty()) walk = level()->walkthrough();
    for (; done < walk.size() && walk[done].label != label; ++done)
      ASSERT_TRUE(h->play(walk[done], level())) << walk[done].label;
  }
  const PlayerAction& row(const std::string& label) {
    const PlayerAction* a = level()->findAction(label);
    EXPECT_NE(a, nullptr) << label;
    static PlayerAction none;
    return a ? *a : none;
  }
  // Plays the walkthrough as --autoplay does until the trace's `event` (the
  // level-up popup, or the end panel; at most `seconds`), noting each row offered while it was not
  // on screen: the child could not have seen what to touch.
  bool autoplayTo(const std::string& event, double seconds, std::set<std::string>& offeredUnseen) {
    auto player = std::make_shared<autoplay::Player>();
    std::map<std::string, bool> was;
    h->director().setFrameHook([&, player] {
      player->frame();
      auto* l = level();
      if (!l) return;
      for (const PlayerAction& a : l->actions()) {
        if (a.enabled && !was[a.label] && !onScreen(a.node)) offeredUnseen.insert(a.label);
        was[a.label] = a.enabled;
      }
    });
    bool reached = h->advanceUntilEvent(event, {}, seconds);
    h->director().setFrameHook({});
    return reached;
  }
  // Waits until the row is offered.
  void waitFor(const std::string& label, double seconds = 40) {
    ASSERT_TRUE(h->advanceUntil([&] { return row(label).enabled; }, seconds)) << label;
  }
  eng::Vec2 centre(const eng::Node* n) { return LevelBase::centreInWorld(n); }
  // The level-up popup of level n over this level, shown and settled, with
  // the trace cleared; its "next" button is then ready for a tap.
  eng::Node* settledLevelUpNext(int n) {
    auto popup = LevelUp::createLevelUp(nullptr, level(), n);
    if (!popup) return nullptr;
    level()->addChild(popup, 20);
    popup->showLevel();
    h->advance(3);
    h->clearTrace();
    return popup->panel()->getChildByName("next");
  }
  void tapRow(const std::string& label) { h->tap(centre(row(label).node)); }

  // Waits for the row, picks its item up and brings it onto `at` (the first
  // move over the target), one frame a touch.
  void pickOnto(const std::string& label, eng::Vec2 at) {
    waitFor(label);
    h->touchBegin(centre(row(label).node));
    h->step();
    h->touchMove(at);
    h->step();
  }
  // Small strokes over `at`, one move a frame.
  void rub(eng::Vec2 at, int moves) {
    for (int i = 0; i < moves; ++i) {
      h->touchMove(at + eng::Vec2{i % 2 ? -4.0 : 4.0, 0});
      h->step();
    }
  }

  std::vector<double> soundTimes(const std::string& file) {
    std::vector<double> out;
    for (auto& r : h->events("sound"))
      if (r.str("file") == file) out.push_back(r.t);
    return out;
  }
  // Whether a sound starts at `t` (to the frame).
  bool soundAt(const std::string& file, double t) {
    return bool(h->first("sound", [&](const eng::TraceRecord& r) {
      return r.str("file") == file && std::abs(r.t - t) <= kFrame + 1e-6;
    }));
  }
  // Taps home or next on the level as it stands. Effects stop at once; home
  // stores the level's number in "HandPointerPosition" and leads to the map,
  // whose hint marks that row; next stores nothing and leads to the next level.
  void leaveBy(bool home) {
    auto* l = level();
    ASSERT_NE(l, nullptr);
    h->clearTrace();
    h->tap(centre(home ? l->homeButton() : l->nextButton()));
    EXPECT_TRUE(h->first("stop-effects"));
    auto stored = h->first(
        "setting", [](const eng::TraceRecord& r) { return r.str("key") == "HandPointerPosition"; });
    if (home) {
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->num("value"), number);
    } else {
      EXPECT_FALSE(stored);
    }
    std::string goal = home ? "GamePlaySceneSelection" : levels::className(number + 1);
    ASSERT_TRUE(h->advanceUntilEvent(
        "scene",
        [&](const eng::TraceRecord& r) {
          return r.str("name") == goal && r.str("phase") == "ready";
        },
        2));
    if (home) {
      auto* map = dynamic_cast<GamePlaySceneSelection*>(h->find("GamePlaySceneSelection"));
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->hintRow(), number);
    }
  }
  // Drawn this frame: shown all the way up and not faded out.
  static bool onScreen(const eng::Node* node) {
    if (!node || !eng::isVisibleOnStage(node)) return false;
    for (const eng::Node* n = node; n; n = n->getParent())
      if (n->getOpacity() == 0) return false;
    return true;
  }
  // The picture a sprite shows ("" for none).
  static std::string picture(const eng::Node* n) {
    auto* s = dynamic_cast<const eng::Sprite*>(n);
    return s && s->getTexture() ? s->getTexture()->path : "";
  }
  static bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }
  // After a walkthrough to the level-up popup: nothing the level asked for
  // was missing, and one popup came in, this level's.
  ::testing::AssertionResult cameToItsOwnPopupOnce() {
    if (auto missing = h->first("missing"))
      return ::testing::AssertionFailure() << "missing: " << missing->str("name");
    auto popup = h->events("popup");
    if (popup.size() != 1)
      return ::testing::AssertionFailure() << popup.size() << " level-up popups";
    if (popup[0].num("level") != number)
      return ::testing::AssertionFailure() << "the popup is for level " << popup[0].num("level");
    return ::testing::AssertionSuccess();
  }
  // When the level's scene was ready (its transition finished).
  double readyTime() {
    auto r = h->first("scene", [this](const eng::TraceRecord& r) {
      return r.str("name") == levels::className(number) && r.str("phase") == "ready";
    });
    return r ? r->t : -1;
  }
};
