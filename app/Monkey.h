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
//
// With --autoplay too, the deep monkey: the walkthroughs play and random
// events fall between their steps, so the screens a walkthrough reaches and
// random input alone never does (the level-up popup, the end panel, captures,
// the photo screen) are shaken too.
#pragma once

#include "base/Autoplay.h"
#include "engine/events.h"
#include "engine/geometry.h"

#include <cstdint>
#include <deque>
#include <memory>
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

// A "yes" shows on the screen: the exit dialog is open (or sliding in).
bool quitButtonShown();

class Monkey {
public:
  // `allAtOnce`: play the events one after another; otherwise wait for
  // `grant` to hand them out in bursts.
  Monkey(long events, std::uint64_t seed, bool allAtOnce = true);

  // Install as the director's frame hook: plans one event at a time and feeds
  // its input frame by frame.
  void frame();

  // Allows `events` more events (never more than the total).
  void grant(long events) { granted_ += events; }
  // Between events, with none granted: its touches are all ended.
  bool idle() const { return plan_.empty() && granted_ == 0; }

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
  long granted_ = 0;
  std::uint64_t seed_;
  std::mt19937_64 rng_;
  std::deque<FrameInputs> plan_;
  bool touching_ = false; // a touch began and has not ended yet
  eng::Vec2 lastPoint_;
  bool finished_ = false;
  std::vector<Target> targets_;
  std::vector<eng::Rect> forbidden_;
};

// The walkthroughs with the monkey's events between their steps. When a step
// is offered, a short burst of random events comes first now and then; when
// the walkthrough has had nothing to do for a while (it waits for a screen
// the monkey took it away from, or its screen has no more steps), a burst
// comes anyway. Only between a walkthrough's touches, never during one. When
// the monkey has opened the exit dialog, the walkthrough waits (its taps aim
// at its own screen and could land on "yes"): the dialog gets one burst, then
// the back key closes it, as a player would. Ends when the monkey has played
// its events; the same seed gives the same run.
class DeepMonkey {
public:
  DeepMonkey(long events, std::uint64_t seed, autoplay::Player::StepHook onStep = {},
             autoplay::Player::StepHook onReady = {});
  void frame();
  bool finished() const { return monkey_.finished(); }
  std::string summary() const { return monkey_.summary(); }

  static constexpr double kBurstShare = 0.3; // of the steps offered
  static constexpr int kMaxBurst = 3;        // events in one burst
  static constexpr int kQuietFrames = 240;   // 8 s without a step offered or done
  static constexpr int kDialogFrames = 90;   // for the dialog to slide away

private:
  void startBurst(const char* why);
  void shakeDialog();
  Monkey monkey_;
  std::unique_ptr<autoplay::Player> player_;
  std::mt19937_64 rng_;
  bool bursting_ = false;
  bool stirred_ = false; // the walkthrough offered or finished a step this frame
  bool offered_ = false;
  int quiet_ = 0;
  bool dialogShaken_ = false; // the open dialog has had its burst
  int closing_ = 0;           // frames since the back key that closes it
};

} // namespace monkey
