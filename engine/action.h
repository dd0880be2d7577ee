// Timed actions. An action runs on one node; the engine steps it once per
// frame (1/30 s) while the node is on the stage. Durations are in seconds.
// Interval actions map their progress t in [0, 1] to the node; sequences and
// easings compose them. Waits line up exactly with frames: "wait 4/3 s" ends
// on the 40th frame.
#pragma once

#include "engine/geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Node;
class Sprite;
class ProgressBar;

class Action {
public:
  virtual ~Action() = default;
  virtual void startWithTarget(Node* target) { target_ = target; }
  virtual void step(double dt) = 0;
  virtual bool isDone() const = 0;
  virtual void stop() { target_ = nullptr; }
  Node* getTarget() const { return target_; }
  int getTag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

  // Engine bookkeeping: an action added while actions are being stepped
  // takes its first step in the next frame.
  bool fresh = false;

protected:
  Node* target_ = nullptr;
  int tag_ = -1;
};
using ActionPtr = std::shared_ptr<Action>;

class FiniteTimeAction : public Action {
public:
  double getDuration() const { return duration_; }
  // Progress, 0..1. Called with 1 exactly once at the end.
  virtual void update(double t) = 0;
  void startWithTarget(Node* target) override;
  void step(double dt) override;
  bool isDone() const override;
  double elapsed() const { return elapsed_; }

protected:
  explicit FiniteTimeAction(double duration) : duration_(duration < 0 ? 0 : duration) {}
  double duration_;
  double elapsed_ = 0;
  bool firstTick_ = true;
  bool finished_ = false;
};
using FinitePtr = std::shared_ptr<FiniteTimeAction>;

// ---- building blocks (all return shared pointers ready for runAction)

FinitePtr delay(double seconds);
FinitePtr call(std::function<void()> fn);
FinitePtr show();
FinitePtr hide();
FinitePtr removeSelf();
FinitePtr moveTo(double duration, Vec2 to);
FinitePtr moveBy(double duration, Vec2 by);
FinitePtr scaleTo(double duration, double s);
FinitePtr scaleTo(double duration, double sx, double sy);
FinitePtr rotateTo(double duration, double degrees);
FinitePtr rotateBy(double duration, double degrees);
FinitePtr fadeIn(double duration);
FinitePtr fadeOut(double duration);
FinitePtr fadeTo(double duration, int opacity);
FinitePtr tintTo(double duration, Color3 color);
FinitePtr progressTo(double duration, double percentage); // on a ProgressBar

FinitePtr sequence(std::vector<FinitePtr> actions);
FinitePtr spawn(std::vector<FinitePtr> actions);
FinitePtr repeat(FinitePtr action, unsigned times);
ActionPtr repeatForever(FinitePtr action);

// Easings, the standard curves.
FinitePtr easeBounceInOut(FinitePtr action);
FinitePtr easeCubicInOut(FinitePtr action);
FinitePtr easeExponentialIn(FinitePtr action);
FinitePtr easeExponentialOut(FinitePtr action);
FinitePtr easeExponentialInOut(FinitePtr action);

namespace easing {
double bounceInOut(double t);
double cubicInOut(double t);
double exponentialIn(double t);
double exponentialOut(double t);
double exponentialInOut(double t);
} // namespace easing

// A frame animation: pictures shown in turn on a sprite, `delay` seconds
// each. Missing pictures are skipped (logged once).
FinitePtr animateFrames(const std::vector<std::string>& files, double delayPerFrame,
                        bool restoreOriginal = false);

// Sequence-building sugar: seq(delay(1), call(...), ...)
template <class... A> FinitePtr seq(A&&... a) {
  return sequence(std::vector<FinitePtr>{std::forward<A>(a)...});
}
template <class... A> FinitePtr together(A&&... a) {
  return spawn(std::vector<FinitePtr>{std::forward<A>(a)...});
}

} // namespace eng
