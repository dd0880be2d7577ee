// What the scenario tests of every level share: the level started in a fresh
// harness with the start values, its walkthrough played up to a step, its
// rows and the trace's sounds and times.
#pragma once

#include "harness.h"

#include "levels/LevelBase.h"
#include "levels/Levels.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

constexpr double kFrame = 1.0 / 30.0;

// A time read from the trace, to the frame.
#define EXPECT_AT(actual, expected) EXPECT_NEAR((actual), (expected), kFrame + 1e-6)

template <class Level, int Number> struct LevelTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  std::vector<autoplay::Step> walk;
  std::size_t done = 0;

  void SetUp() override {
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    h->run(screens::level(Number));
  }
  void TearDown() override { h->director().setFrameHook({}); }

  Level* level() { return dynamic_cast<Level*>(h->find(levels::className(Number))); }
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
  // Waits until the row is offered.
  void waitFor(const std::string& label, double seconds = 40) {
    ASSERT_TRUE(h->advanceUntil([&] { return row(label).enabled; }, seconds)) << label;
  }
  eng::Vec2 centre(const eng::Node* n) { return LevelBase::centreInWorld(n); }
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
  // When the level's scene was ready (its transition finished).
  double readyTime() {
    auto r = h->first("scene", [](const eng::TraceRecord& r) {
      return r.str("name") == levels::className(Number) && r.str("phase") == "ready";
    });
    return r ? r->t : -1;
  }
};
