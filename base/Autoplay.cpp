#include "base/Autoplay.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/node.h"

namespace autoplay {

bool centreOf(const eng::Node* node, eng::Vec2& out) {
  if (!node) return false;
  auto s = node->getContentSize();
  out = node->convertToWorldSpace({s.width / 2, s.height / 2});
  return true;
}

bool isShown(const eng::Node* node) {
  return node && eng::isVisibleOnStage(node);
}

eng::Node* runningLayer() {
  auto* scene = eng::Director::instance().getRunningScene();
  if (!scene) return nullptr;
  for (auto& c : scene->getChildren())
    if (!c->getName().empty()) return c.get();
  return nullptr;
}

Player::Player(StepHook onStep, StepHook onReady)
    : onStep_(std::move(onStep)), onReady_(std::move(onReady)) {}

void Player::advance() {
  ++index_;
  phase_ = Phase::Waiting;
  announced_ = false;
  retries_ = 0;
}

// Whether the touch-down reached the screen: it did unless something over
// the screen took it (an advertisement, a panel of the Java part) and no
// listener of the screen itself (the layer or a node below it) did. A touch
// nothing took is left alone: a screen may act on a touch it does not claim.
bool Player::touchReachedScreen(eng::Node* layer) const {
  auto& dispatcher = eng::Director::instance().getEventDispatcher();
  bool takenOver = false;
  for (auto& l : dispatcher.ordered<eng::TouchListener>()) {
    if (!l->claimed.count(1)) continue;
    bool ofScreen = false;
    for (eng::Node* n = l->getNode(); n && !ofScreen; n = n->getParent()) ofScreen = n == layer;
    if (ofScreen) return true;
    takenOver = true;
  }
  return !takenOver;
}

void Player::frame() {
  auto& d = eng::Director::instance();
  if (pressJustQueued_) {
    // The touch-down went out at the start of this frame.
    pressJustQueued_ = false;
    eng::Node* layer = layer_.lock().get();
    reachedScreen_ = layer && touchReachedScreen(layer);
  }
  // A step whose touch has been released is finished, even when that touch
  // took the game to another screen; one whose touch did not reach the screen
  // is watched first.
  if (phase_ == Phase::Releasing) {
    int index = int(index_);
    std::string label = index < int(steps_.size()) ? steps_[index_].label : "";
    if (onStep_ && !label.empty()) onStep_(screen_, index, label);
    if (reachedScreen_) {
      advance();
    } else {
      phase_ = Phase::Checking;
      checkFrames_ = 0;
    }
  }
  if (d.isInTransition()) return;
  eng::Node* layer = runningLayer();
  if (!layer) return;
  if (layer_.lock().get() != layer) {
    // A new screen (or the same level entered again): its own steps.
    layer_ = layer->handle();
    screen_ = layer->getName();
    auto* playable = dynamic_cast<Playable*>(layer);
    steps_ = playable ? playable->walkthrough() : std::vector<Step>{};
    index_ = 0;
    phase_ = Phase::Waiting;
    announced_ = false;
    retries_ = 0;
    reachedScreen_ = true;
  }
  if (index_ >= steps_.size()) return;
  const Step& step = steps_[index_];
  constexpr int kMoveFrames = 10;
  switch (phase_) {
  case Phase::Waiting:
    if (step.ready && !step.ready(layer)) {
      offeredAt_ = -1;
      return;
    }
    if (!announced_) {
      // The step is offered: what the child sees now (the hint hand, the
      // item waiting) is worth a picture before anything is touched.
      announced_ = true;
      if (onReady_) {
        onReady_(screen_, int(index_), step.label);
        return;
      }
    }
    if (wait_ > 0) {
      // A child who takes their time: nothing touched for a while.
      if (offeredAt_ < 0) offeredAt_ = d.getGameTime();
      if (d.getGameTime() - offeredAt_ < wait_ - 1e-9) return;
      if (onWaited_) onWaited_(screen_, int(index_), step.label);
    }
    offeredAt_ = -1;
    if (step.kind == Step::Kind::Back) {
      d.queueKey(eng::KeyCode::Back, true);
      d.queueKey(eng::KeyCode::Back, false);
      reachedScreen_ = true;
      phase_ = Phase::Releasing;
      return;
    }
    from_ = step.from ? step.from(layer) : eng::Vec2{320, 480};
    to_ = step.to ? step.to(layer) : from_;
    d.queueTouch(eng::TouchPhase::Began, 1, from_);
    pressJustQueued_ = true;
    phase_ = step.kind == Step::Kind::Tap ? Phase::Pressing : Phase::Moving;
    moveFrame_ = 0;
    return;
  case Phase::Moving:
    ++moveFrame_;
    d.queueTouch(eng::TouchPhase::Moved, 1,
                 from_ + (to_ - from_) * (double(moveFrame_) / kMoveFrames));
    if (moveFrame_ >= kMoveFrames) {
      phase_ = step.kind == Step::Kind::Rub ? Phase::Rubbing : Phase::Pressing;
      moveFrame_ = 0;
    }
    return;
  case Phase::Rubbing: {
    // Small strokes back and forth over the target, one move a frame, so the
    // item keeps overlapping it.
    if ((step.done && step.done(layer)) || ++moveFrame_ > kMaxRubMoves) {
      phase_ = Phase::Pressing;
      return;
    }
    if (step.to) to_ = step.to(layer);
    double dx = (moveFrame_ % 2 == 0) ? 6 : -6;
    double dy = (moveFrame_ % 4 < 2) ? 3 : -3;
    d.queueTouch(eng::TouchPhase::Moved, 1, to_ + eng::Vec2{dx, dy});
    return;
  }
  case Phase::Pressing:
    d.queueTouch(eng::TouchPhase::Ended, 1, to_);
    phase_ = Phase::Releasing;
    return;
  case Phase::Releasing:
    return;
  case Phase::Checking:
    // Taken up after all (the step is no longer on offer), or a step that
    // cannot tell: on to the next.
    if (!step.ready || !step.ready(layer)) {
      advance();
      return;
    }
    if (++checkFrames_ < kRetryWaitFrames) return;
    if (retries_ >= kMaxRetries) {
      eng::log("autoplay: %s step %d \"%s\" changed nothing after %d tries; the walkthrough "
               "ends the run here",
               screen_.c_str(), int(index_), step.label.c_str(), retries_ + 1);
      steps_.clear();
      d.end(1);
      return;
    }
    ++retries_;
    eng::log("autoplay: %s step %d \"%s\": the touch did not reach the screen (covered?); "
             "trying again (%d of %d)",
             screen_.c_str(), int(index_), step.label.c_str(), retries_, kMaxRetries);
    phase_ = Phase::Waiting;
    return;
  }
}

} // namespace autoplay
