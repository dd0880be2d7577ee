#include "base/Autoplay.h"

#include "engine/director.h"
#include "engine/events.h"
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

void Player::frame() {
  auto& d = eng::Director::instance();
  // A step whose touch has been released is finished, even when that touch
  // took the game to another screen.
  if (phase_ == Phase::Releasing) {
    int index = int(index_);
    std::string label = index < int(steps_.size()) ? steps_[index_].label : "";
    ++index_;
    phase_ = Phase::Waiting;
    announced_ = false;
    if (onStep_ && !label.empty()) onStep_(screen_, index, label);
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
      phase_ = Phase::Releasing;
      return;
    }
    from_ = step.from ? step.from(layer) : eng::Vec2{320, 480};
    to_ = step.to ? step.to(layer) : from_;
    d.queueTouch(eng::TouchPhase::Began, 1, from_);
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
  }
}

} // namespace autoplay
