// The walkthroughs: for each screen, the steps a player takes, in order.
// `--autoplay` plays them; the scenario tests play the same ones. A screen
// that can be played says so by deriving from `autoplay::Playable`; a level
// makes its steps from its table of player actions.
#pragma once

#include "engine/geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace autoplay {

struct Step {
  // Tap: began and ended at `from`. Drag: from `from` to `to` in a few moves.
  // Rub: onto `to`, then back and forth over it until `done` holds (`to` is
  // asked again on every move, so a rub over several targets follows the
  // one still to do). Back: the back key.
  enum class Kind { Tap, Drag, Rub, Back };
  std::string label;
  Kind kind = Kind::Tap;
  // The player waits until the step is offered (the layer is passed in).
  std::function<bool(eng::Node* layer)> ready;
  // World points: where to tap, or where a drag starts and ends.
  std::function<eng::Vec2(eng::Node* layer)> from;
  std::function<eng::Vec2(eng::Node* layer)> to;
  // Rub: the rubbing is over.
  std::function<bool(eng::Node* layer)> done;
};

// A screen layer that has a walkthrough.
class Playable {
public:
  virtual ~Playable() = default;
  // The steps, in order. Asked once each time the screen comes.
  virtual std::vector<Step> walkthrough() = 0;
};

// The centre of a node's content rectangle in world coordinates, or nothing.
bool centreOf(const eng::Node* node, eng::Vec2& out);
bool isShown(const eng::Node* node); // the node and its ancestors visible

// Plays walkthroughs as the screens come: a frame hook of the director.
class Player {
public:
  // `screen` is the layer class, `index` the step's place in its walkthrough.
  using StepHook = std::function<void(const std::string& screen, int index, const std::string&)>;
  // `onStep` runs after each step is performed; `onReady` when a step is
  // offered, before the player touches anything.
  explicit Player(StepHook onStep = {}, StepHook onReady = {});
  void frame();
  // Game seconds the player waits, once a step is offered, before it takes
  // it (0: at once). The wait starts again when the step stops being offered.
  void setWaitBeforeEachStep(double seconds) { wait_ = seconds; }
  // Runs when such a wait is over, just before the step is taken.
  void setOnWaited(StepHook hook) { onWaited_ = std::move(hook); }
  // A step's touch is under way (pressed and not yet released).
  bool touching() const { return phase_ != Phase::Waiting && phase_ != Phase::Checking; }
  // The longest rub before the player gives up on it, in moves.
  static constexpr int kMaxRubMoves = 4000;
  // A touch that did not reach the screen (something over it, an
  // advertisement or a panel, took it) and left its step on offer is made
  // again after this wait, at most this many times; then the run ends,
  // naming the step.
  static constexpr int kRetryWaitFrames = 30;
  static constexpr int kMaxRetries = 10;

private:
  // Checking: a touch that did not reach the screen was released; the step
  // is watched for a while before it is tried again.
  enum class Phase { Waiting, Pressing, Moving, Rubbing, Releasing, Checking };
  void advance();
  bool touchReachedScreen(eng::Node* layer) const;
  std::string screen_;
  std::weak_ptr<eng::Node> layer_; // the screen the steps belong to
  std::vector<Step> steps_;
  std::size_t index_ = 0;
  Phase phase_ = Phase::Waiting;
  int moveFrame_ = 0;
  bool announced_ = false;
  double wait_ = 0;
  double offeredAt_ = -1;        // game time the waiting step was first seen offered
  bool pressJustQueued_ = false; // the touch-down goes out this frame
  bool reachedScreen_ = true;    // the step's touch-down was taken by the screen
  int checkFrames_ = 0;
  int retries_ = 0; // of the current step
  eng::Vec2 from_, to_;
  StepHook onStep_, onReady_, onWaited_;
};

// The running scene's layer (its first named child).
eng::Node* runningLayer();

} // namespace autoplay
