/*
 * Turns elapsed time into changes on a node. For a timed action, step() adds up the time, turns it
 * into a progress t from 0 to 1 and passes it to update(), which writes a value interpolated from
 * what startWithTarget() read off the node. Composites drive their children through
 * startWithTarget() and update(), never through the children's step(), so the outermost action
 * alone keeps time. stop() clears target_, and the composite loops test it after each child update
 * because a callback may have stopped them. Run state lives in the action object itself, so one
 * object can serve only one run at a time.
 */
#include "engine/action.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/trace.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// Frame steps of 1/30 s do not add up exactly in binary; a wait counts as
// over when it is within this of its end.
constexpr double kTimeEpsilon = 1e-7;
} // namespace

// Resets all timing state, so a finished action can be run again; the repeating actions rely on
// this to reuse one inner object for every round.
void FiniteTimeAction::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
  firstTick_ = true;
  finished_ = false;
}

// The first step already counts its full dt, so with steps of 1/30 s a wait of 4/3 s ends on the
// 40th step, not the 41st. A duration of zero gives t = 1 on the first step.
void FiniteTimeAction::step(double dt) {
  if (finished_) return;
  if (firstTick_) {
    firstTick_ = false;
    elapsed_ = 0;
  }
  elapsed_ += dt;
  double t = duration_ <= 0 ? 1.0 : elapsed_ / duration_;
  if (elapsed_ >= duration_ - kTimeEpsilon) t = 1.0;
  // Set before update(), so a callback that restarts this action is not overruled by a late write
  // to finished_.
  finished_ = t >= 1.0;
  update(std::min(1.0, std::max(0.0, t)));
}

bool FiniteTimeAction::isDone() const {
  return finished_;
}

namespace {

// ---------------------------------------------------------------- instants

class CallAction : public FiniteTimeAction {
public:
  explicit CallAction(std::function<void()> fn) : FiniteTimeAction(0), fn_(std::move(fn)) {}
  void update(double t) override {
    // called_ limits the call to one per start, and it is set before fn runs so that a nested
    // update cannot fire it again. Only startWithTarget() arms it anew.
    if (t >= 1.0 && !called_ && fn_) {
      called_ = true;
      auto fn = fn_; // the call may release this action
      fn();
    }
  }
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    called_ = false;
  }

private:
  std::function<void()> fn_;
  bool called_ = false;
};

// Unlike CallAction this keeps no record of having run: it acts on each update with t at 1, so the
// composites must pass that value once per round.
class NodeInstant : public FiniteTimeAction {
public:
  explicit NodeInstant(std::function<void(Node*)> fn) : FiniteTimeAction(0), fn_(std::move(fn)) {}
  void update(double t) override {
    if (t >= 1.0 && target_) fn_(target_);
  }

private:
  std::function<void(Node*)> fn_;
};

class DelayAction : public FiniteTimeAction {
public:
  explicit DelayAction(double d) : FiniteTimeAction(d) {}
  // Nothing to write to the node; the action matters through its duration, which moves later
  // children of a sequence back.
  void update(double) override {}
};

// --------------------------------------------------------------- intervals

class MoveAction : public FiniteTimeAction {
public:
  MoveAction(double d, Vec2 v, bool relative) : FiniteTimeAction(d), v_(v), relative_(relative) {}
  // The start point is read when the action starts, not when it is built. A relative move that is
  // repeated therefore goes on from where the last round ended, while a repeated absolute move has
  // a delta of zero from the second round on.
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    from_ = n->getPosition();
    delta_ = relative_ ? v_ : v_ - from_;
  }
  void update(double t) override {
    // Written as an absolute position from from_, so any other change of position made while the
    // action runs is overwritten at the next update.
    if (target_) target_->setPosition(from_ + delta_ * t);
  }

private:
  Vec2 v_, from_, delta_;
  bool relative_;
};

class ScaleAction : public FiniteTimeAction {
public:
  ScaleAction(double d, double sx, double sy) : FiniteTimeAction(d), sx_(sx), sy_(sy) {}
  // Both factors are read at the start, so an action built early still scales from the node's size
  // at the time it runs.
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    fx_ = n->getScaleX();
    fy_ = n->getScaleY();
  }
  void update(double t) override {
    if (target_) target_->setScale(fx_ + (sx_ - fx_) * t, fy_ + (sy_ - fy_) * t);
  }

private:
  double sx_, sy_, fx_ = 1, fy_ = 1;
};

class RotateAction : public FiniteTimeAction {
public:
  RotateAction(double d, double deg, bool relative)
      : FiniteTimeAction(d), deg_(deg), relative_(relative) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    from_ = n->getRotation();
    // The difference is not wrapped to the shorter way round: from 350 to an absolute 10 gives a
    // delta of -340, nearly a full turn back.
    delta_ = relative_ ? deg_ : deg_ - from_;
  }
  void update(double t) override {
    if (target_) target_->setRotation(from_ + delta_ * t);
  }

private:
  double deg_, from_ = 0, delta_ = 0;
  bool relative_;
};

class FadeAction : public FiniteTimeAction {
public:
  FadeAction(double d, int to) : FiniteTimeAction(d), to_(to) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    from_ = n->getOpacity();
  }
  void update(double t) override {
    // Rounds to the nearest whole opacity; 255 to 0 at t = 0.5 gives 127.5 and so 128. Truncation
    // would leave values one too low on the way.
    if (target_) target_->setOpacity(int(std::lround(from_ + (to_ - from_) * t)));
  }

private:
  int to_, from_ = 255;
};

class TintAction : public FiniteTimeAction {
public:
  TintAction(double d, Color3 to) : FiniteTimeAction(d), to_(to) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    from_ = n->getColor();
  }
  void update(double t) override {
    if (!target_) return;
    // The channels are taken as int so that b - a may be negative: 200 to 100 at t = 0.25 gives
    // 175.
    auto mix = [t](int a, int b) { return std::uint8_t(std::lround(a + (b - a) * t)); };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
  }

private:
  Color3 to_, from_;
};

class ProgressAction : public FiniteTimeAction {
public:
  ProgressAction(double d, double to) : FiniteTimeAction(d), to_(to) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    // On a node that is not a ProgressBar the action only lets its time pass, as update() makes
    // the same test.
    auto* bar = dynamic_cast<ProgressBar*>(n);
    from_ = bar ? bar->getPercentage() : 0;
  }
  void update(double t) override {
    if (auto* bar = dynamic_cast<ProgressBar*>(target_))
      bar->setPercentage(from_ + (to_ - from_) * t);
  }

private:
  double to_, from_ = 0;
};

// -------------------------------------------------------------- composites

// Children run one after the other. Progress t maps to the child whose time
// window holds t * duration; every child before it is finished first (its
// callbacks run in order), so a wait-then-call chain fires on exact frames.
class SequenceAction : public FiniteTimeAction {
public:
  explicit SequenceAction(std::vector<FinitePtr> a)
      : FiniteTimeAction(total(a)), items_(std::move(a)) {
    double at = 0;
    // Each start is the sum of the durations before it: durations 1, 0 and 2 give starts 0, 1 and
    // 1. Entries must not be null here; sequence() has removed them.
    for (auto& i : items_) {
      starts_.push_back(at);
      at += i->getDuration();
    }
  }
  static double total(const std::vector<FinitePtr>& a) {
    double s = 0;
    for (auto& i : a) s += i ? i->getDuration() : 0;
    return s;
  }
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    current_ = -1;
  }
  void stop() override {
    // Only the child at current_ can be under way; those after it have not been started and those
    // before it have had their final update.
    if (current_ >= 0 && current_ < int(items_.size())) items_[current_]->stop();
    FiniteTimeAction::stop();
  }
  void update(double t) override {
    double now = t * duration_;
    // Past the end by a full second, so that rounding in the summed starts cannot leave a last
    // child unfinished.
    if (t >= 1.0) now = duration_ + 1.0;
    Node* target = target_;
    // Resumes at the current child, so finished ones are not run again. With a wait of 1 s, a call
    // and a second wait, now = 1.1 finishes the first wait, fires the call and gives the second
    // wait 0.1 s, all in one update.
    for (int i = std::max(current_, 0); i < int(items_.size()); ++i) {
      auto item = items_[i];
      // A child starts only once its predecessor has finished, so it reads the position, scale or
      // colour that the predecessor left behind.
      if (i != current_) {
        current_ = i;
        item->startWithTarget(target);
      }
      double d = item->getDuration();
      double local = now - starts_[i];
      bool over = local >= d - kTimeEpsilon;
      // The lower bound is needed because the child before may end up to kTimeEpsilon early, which
      // makes local slightly negative here.
      item->update(over ? 1.0 : (d <= 0 ? 1.0 : std::max(0.0, local / d)));
      if (!target_) return; // stopped from inside a callback
      if (!over) return;
    }
  }

private:
  std::vector<FinitePtr> items_;
  std::vector<double> starts_;
  int current_ = -1;
};

// Runs its children side by side and lasts as long as the longest. All start from the same node
// state, so if two of them write the same property, the later one in the list wins while both run.
class SpawnAction : public FiniteTimeAction {
public:
  explicit SpawnAction(std::vector<FinitePtr> a)
      : FiniteTimeAction(longest(a)), items_(std::move(a)) {}
  static double longest(const std::vector<FinitePtr>& a) {
    double m = 0;
    for (auto& i : a) m = std::max(m, i ? i->getDuration() : 0);
    return m;
  }
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    for (auto& i : items_) i->startWithTarget(n);
    done_.assign(items_.size(), false);
  }
  void update(double t) override {
    double now = t * duration_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      // A shorter child gets its final update once and is then left alone. With durations 1 and 2,
      // t = 0.5 finishes the first and gives the second 0.5.
      if (done_[i]) continue;
      double d = items_[i]->getDuration();
      bool over = t >= 1.0 || now >= d - kTimeEpsilon;
      // A child of zero duration is over at once, so the division never sees d = 0.
      items_[i]->update(over ? 1.0 : now / d);
      if (over) done_[i] = true;
      if (!target_) return;
    }
  }

private:
  std::vector<FinitePtr> items_;
  std::vector<bool> done_;
};

// Plays one inner action times_ times by restarting it. The action must not be null: its duration
// is read for the base class before the pointer is moved into inner_.
class RepeatAction : public FiniteTimeAction {
public:
  RepeatAction(FinitePtr a, unsigned n)
      : FiniteTimeAction(a->getDuration() * n), inner_(std::move(a)), times_(n) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    count_ = 0;
    inner_->startWithTarget(n);
  }
  void update(double t) override {
    // With no rounds the duration is zero as well, so the action ends on its first step without
    // updating the inner one.
    if (times_ == 0) return;
    double d = inner_->getDuration();
    if (d <= 0) { // instant repeated: run them all at the end
      if (t >= 1.0)
        for (; count_ < times_ && target_; ++count_) {
          // Started before every round, because a CallAction fires only once per start.
          inner_->startWithTarget(target_);
          inner_->update(1.0);
        }
      return;
    }
    double now = t >= 1.0 ? duration_ : t * duration_;
    // Catches up over as many rounds as the time covers. Three rounds of 0.5 s at t = 0.8 give now
    // = 1.2: two rounds are finished and the third gets 0.2 / 0.5 = 0.4.
    while (count_ < times_ && target_) {
      double local = now - double(count_) * d;
      if (local >= d - kTimeEpsilon) {
        inner_->update(1.0);
        ++count_;
        // Not restarted after the last round, so the inner action keeps its finished state.
        if (count_ < times_ && target_) inner_->startWithTarget(target_);
        continue;
      }
      inner_->update(std::max(0.0, local / d));
      break;
    }
  }

private:
  FinitePtr inner_;
  unsigned times_;
  unsigned count_ = 0;
};

// Has no duration and is not a FiniteTimeAction, so the type system keeps it out of sequences and
// other timed composites. It ends only through stop().
class RepeatForeverAction : public Action {
public:
  explicit RepeatForeverAction(FinitePtr a) : inner_(std::move(a)) {}
  void startWithTarget(Node* n) override {
    Action::startWithTarget(n);
    inner_->startWithTarget(n);
    firstTick_ = true;
  }
  void step(double dt) override {
    if (!target_) return;
    double d = inner_->getDuration();
    if (d <= 0) { // an endless instant would spin: once per frame
      inner_->update(1.0);
      if (target_) inner_->startWithTarget(target_);
      return;
    }
    if (firstTick_) {
      firstTick_ = false;
      local_ = 0;
    }
    local_ += dt;
    // Several rounds may end in one long step; carry the rest over.
    int guard = 0;
    // With d = 0.1 and a step of 0.25, two rounds end and 0.05 is left, so the third round is
    // drawn at 0.5. The guard bounds the rounds in one step when d is tiny.
    while (target_ && local_ >= d - kTimeEpsilon && guard++ < 1000) {
      inner_->update(1.0);
      local_ -= d;
      // A round may end up to kTimeEpsilon early, which would otherwise carry a small negative
      // time into the next one.
      if (local_ < 0) local_ = 0;
      if (target_) inner_->startWithTarget(target_);
    }
    if (target_ && local_ > 0) inner_->update(local_ / d);
  }
  bool isDone() const override { return false; }
  void stop() override {
    inner_->stop();
    Action::stop();
  }

private:
  FinitePtr inner_;
  double local_ = 0;
  bool firstTick_ = true;
};

class EaseAction : public FiniteTimeAction {
public:
  EaseAction(FinitePtr inner, double (*curve)(double))
      : FiniteTimeAction(inner->getDuration()), inner_(std::move(inner)), curve_(curve) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    inner_->startWithTarget(n);
  }
  // The curve is skipped at the end so that the inner action receives exactly 1; a rounded
  // 0.9999999 would leave an inner call unfired.
  void update(double t) override { inner_->update(t >= 1.0 ? 1.0 : curve_(t)); }
  void stop() override {
    inner_->stop();
    FiniteTimeAction::stop();
  }

private:
  FinitePtr inner_;
  double (*curve_)(double);
};

class FramesAction : public FiniteTimeAction {
public:
  // The duration is worked out from frames.size() before the vector is moved, since the base class
  // is initialised first. No frames means a duration of zero and no change to the sprite.
  FramesAction(std::vector<TexturePtr> frames, double delay, bool restore)
      : FiniteTimeAction(delay * double(frames.size())), frames_(std::move(frames)),
        restore_(restore) {}
  void startWithTarget(Node* n) override {
    FiniteTimeAction::startWithTarget(n);
    shown_ = -1;
    // Read at each start, and put back only on reaching the end; stopping the action early leaves
    // the current frame on the sprite.
    if (auto* s = dynamic_cast<Sprite*>(n)) original_ = s->getTexture();
  }
  void update(double t) override {
    auto* s = dynamic_cast<Sprite*>(target_);
    if (!s || frames_.empty()) return;
    // The clamp serves t = 1: with four frames, t = 0.5 gives index 2, while t = 1 would give 4,
    // one past the end.
    int idx = std::min(int(frames_.size()) - 1, int(t * double(frames_.size())));
    if (t >= 1.0 && restore_ && original_) {
      s->setTexture(original_);
      return;
    }
    if (idx != shown_) {
      shown_ = idx;
      s->setTexture(frames_[idx]);
    }
  }

private:
  std::vector<TexturePtr> frames_;
  bool restore_;
  int shown_ = -1;
  TexturePtr original_;
};

} // namespace

FinitePtr delay(double s) {
  return std::make_shared<DelayAction>(s);
}
FinitePtr call(std::function<void()> fn) {
  return std::make_shared<CallAction>(std::move(fn));
}
FinitePtr show() {
  return std::make_shared<NodeInstant>([](Node* n) { n->setVisible(true); });
}
FinitePtr hide() {
  return std::make_shared<NodeInstant>([](Node* n) { n->setVisible(false); });
}
FinitePtr removeSelf() {
  return std::make_shared<NodeInstant>([](Node* n) { n->removeFromParent(); });
}
FinitePtr moveTo(double d, Vec2 to) {
  return std::make_shared<MoveAction>(d, to, false);
}
FinitePtr moveBy(double d, Vec2 by) {
  return std::make_shared<MoveAction>(d, by, true);
}
FinitePtr scaleTo(double d, double s) {
  return std::make_shared<ScaleAction>(d, s, s);
}
FinitePtr scaleTo(double d, double sx, double sy) {
  return std::make_shared<ScaleAction>(d, sx, sy);
}
FinitePtr rotateTo(double d, double deg) {
  return std::make_shared<RotateAction>(d, deg, false);
}
FinitePtr rotateBy(double d, double deg) {
  return std::make_shared<RotateAction>(d, deg, true);
}
FinitePtr fadeIn(double d) {
  return std::make_shared<FadeAction>(d, 255);
}
FinitePtr fadeOut(double d) {
  return std::make_shared<FadeAction>(d, 0);
}
FinitePtr fadeTo(double d, int o) {
  // Clamped here so that the interpolation between two valid opacities cannot leave the range 0 to
  // 255.
  return std::make_shared<FadeAction>(d, std::clamp(o, 0, 255));
}
FinitePtr tintTo(double d, Color3 c) {
  return std::make_shared<TintAction>(d, c);
}
FinitePtr progressTo(double d, double p) {
  return std::make_shared<ProgressAction>(d, p);
}

// Null entries are dropped, so callers may pass an optional step as null. An empty list gives a
// sequence that is over on its first step.
FinitePtr sequence(std::vector<FinitePtr> a) {
  a.erase(std::remove(a.begin(), a.end(), nullptr), a.end());
  return std::make_shared<SequenceAction>(std::move(a));
}
FinitePtr spawn(std::vector<FinitePtr> a) {
  a.erase(std::remove(a.begin(), a.end(), nullptr), a.end());
  return std::make_shared<SpawnAction>(std::move(a));
}
// The action is kept and restarted, not copied, so the caller must not run the same object
// elsewhere meanwhile.
FinitePtr repeat(FinitePtr a, unsigned n) {
  return std::make_shared<RepeatAction>(std::move(a), n);
}
ActionPtr repeatForever(FinitePtr a) {
  return std::make_shared<RepeatForeverAction>(std::move(a));
}

namespace easing {
// Four parabolas of the same steepness, 7.5625 = 2.75 * 2.75. Each branch shifts t to the low
// point of its own arc and adds that point's height, so the arcs meet at 1: t = 1.5 / 2.75 lies at
// the bottom of the second one and gives 0.75.
static double bounceOut(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}
double bounceInOut(double t) {
  // The first half is the bounce mirrored in time and value, the second half the plain one, both
  // scaled to half height; t = 0.25 gives (1 - 0.765625) * 0.5, about 0.117.
  if (t < 0.5) return (1 - bounceOut(1 - t * 2)) * 0.5;
  return bounceOut(t * 2 - 1) * 0.5 + 0.5;
}
// Two cubic halves that meet at 0.5: t = 0.25 gives 0.0625 and t = 0.75 gives 0.9375.
double cubicInOut(double t) {
  t *= 2;
  if (t < 1) return 0.5 * t * t * t;
  t -= 2;
  return 0.5 * (t * t * t + 2);
}
double exponentialIn(double t) {
  // The power alone never reaches zero (2^-10 is about 0.001 at t = 0), so the start is set
  // exactly.
  return t == 0 ? 0 : std::pow(2, 10 * (t - 1));
}
double exponentialOut(double t) {
  // The same at the other end, where the formula would stop at about 0.999.
  return t == 1 ? 1 : -std::pow(2, -10 * t) + 1;
}
double exponentialInOut(double t) {
  if (t == 0 || t == 1) return t;
  if (t < 0.5) return 0.5 * std::pow(2, 10 * (t * 2 - 1));
  return 0.5 * (-std::pow(2, -10 * (t * 2 - 1)) + 2);
}
} // namespace easing

FinitePtr easeBounceInOut(FinitePtr a) {
  return std::make_shared<EaseAction>(std::move(a), easing::bounceInOut);
}
FinitePtr easeCubicInOut(FinitePtr a) {
  return std::make_shared<EaseAction>(std::move(a), easing::cubicInOut);
}
FinitePtr easeExponentialIn(FinitePtr a) {
  return std::make_shared<EaseAction>(std::move(a), easing::exponentialIn);
}
FinitePtr easeExponentialOut(FinitePtr a) {
  return std::make_shared<EaseAction>(std::move(a), easing::exponentialOut);
}
FinitePtr easeExponentialInOut(FinitePtr a) {
  return std::make_shared<EaseAction>(std::move(a), easing::exponentialInOut);
}

// The pictures are looked up now, not when the action runs. A skipped picture also shortens the
// animation: five names with one missing at 0.1 s each last 0.4 s.
FinitePtr animateFrames(const std::vector<std::string>& files, double delayPerFrame, bool restore) {
  std::vector<TexturePtr> frames;
  for (auto& f : files)
    if (auto t = Director::instance().textures().get(f)) frames.push_back(t);
  return std::make_shared<FramesAction>(std::move(frames), delayPerFrame, restore);
}

} // namespace eng
