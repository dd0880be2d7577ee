// The monkey: a seeded stream of random player input (taps, drags, back keys,
// the sound button, long and short waits) for shaking out crashes, leaks and
// hangs across every screen.
//
// Reproducible: the same seed over the same build and content gives the same
// input at the same frames, and so the same trace (game time is virtual; run
// it without a promotion server, whose answers arrive on wall-clock time).
//
// Touches are aimed mostly at what can currently react: enabled image items of
// enabled menus and enabled editor buttons (heavily), then every visible
// picture of the running scene with a size (lightly), then anywhere on the
// screen. No touch ever lands on a node named "yes" (the exit dialog's quit
// button), so the game never quits under the monkey and all its events happen.
#pragma once

#include "engine/events.h"
#include "engine/geometry.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace monkey {

// A place the monkey may touch: a world rectangle and how much it is wanted.
struct Target {
  eng::Rect box; // world (design) points, clipped to the screen
  double weight = 1;
  const eng::Node* node = nullptr;
};

// What can be touched right now in the running scene, in a stable order.
std::vector<Target> currentTargets();

// World boxes that a touch must stay out of (nodes named "yes", hidden or
// not: the exit dialog tests its buttons by box even while it is closed).
std::vector<eng::Rect> forbiddenBoxes();

class Monkey {
public:
  Monkey(long events, std::uint64_t seed);

  // Install as the director's frame hook: plans one event at a time and feeds
  // its input frame by frame.
  void frame();

  // All events planned and their input handed to the director.
  bool finished() const { return finished_; }
  long performed() const { return performed_; }
  long total() const { return total_; }
  std::uint64_t seed() const { return seed_; }
  // "monkey: seed S, N events"
  std::string summary() const;

private:
  struct Input {
    bool key = false;
    eng::TouchPhase phase = eng::TouchPhase::Began;
    eng::Vec2 point;
  };
  using FrameInputs = std::vector<Input>;

  void planNext();
  void planTap(bool soundButton);
  void planDrag();
  void planBack();
  void planWait(int frames, const char* kind);
  bool pickPoint(eng::Vec2& out, bool aimed);
  bool allowed(eng::Vec2 p) const;
  double uniform(double lo, double hi);
  int between(int lo, int hi); // inclusive
  void feed(const FrameInputs& inputs);

  long total_;
  long performed_ = 0;
  std::uint64_t seed_;
  std::mt19937_64 rng_;
  std::deque<FrameInputs> plan_;
  bool touching_ = false; // a touch began and has not ended yet
  eng::Vec2 lastPoint_;
  bool finished_ = false;
  std::vector<Target> targets_;
  std::vector<eng::Rect> forbidden_;
};

} // namespace monkey
