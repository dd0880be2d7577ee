/*
 * Plays scripted walkthroughs by queueing touches and back keys on the director, one small move
 * per frame. Each frame the player looks up the walkthrough named after the running layer and
 * takes its current step through the phases: wait until ready, press, move if it is a drag,
 * release. A step counts as done on the frame after its release was queued.
 */
#include "app/Autoplay.h"

#include "app/Walkthroughs.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"

namespace autoplay {

const std::vector<Walkthrough>& all() {
  static std::vector<Walkthrough> list = collectWalkthroughs();
  return list;
}

const Walkthrough* find(const std::string& screen) {
  for (auto& w : all())
    if (w.screen == screen) return &w;
  return nullptr;
}

// Leaves `out` untouched when there is no node. A 100 by 40 node gives the local point (50, 20),
// which is then converted to world coordinates.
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

Player::Player(std::function<void(const std::string&, int, const std::string&)> onStep)
    : onStep_(std::move(onStep)) {}

void Player::frame() {
  auto& d = eng::Director::instance();
  // A step whose touch has been released is finished, even when that touch
  // took the game to another screen.
  if (phase_ == Phase::Releasing) {
    // Uses the old screen_, which is updated further down, so the step is reported under the
    // screen it began on.
    const Walkthrough* done = find(screen_);
    int index = int(index_);
    ++index_;
    phase_ = Phase::Waiting;
    if (onStep_ && done && index < int(done->steps.size()))
      onStep_(screen_, index, done->steps[index].label);
  }
  if (d.isInTransition()) return;
  eng::Node* layer = runningLayer();
  if (!layer) return;
  // Returning to a screen after another one also lands here, so its walkthrough starts again from
  // step 0.
  if (layer->getName() != screen_) {
    screen_ = layer->getName();
    index_ = 0;
    phase_ = Phase::Waiting;
  }
  const Walkthrough* w = find(screen_);
  if (!w || index_ >= w->steps.size()) return;
  const Step& step = w->steps[index_];
  constexpr int kMoveFrames = 10;
  switch (phase_) {
  case Phase::Waiting:
    if (step.ready && !step.ready(layer)) return;
    if (step.kind == Step::Kind::Back) {
      d.queueKey(eng::KeyCode::Back, true);
      d.queueKey(eng::KeyCode::Back, false);
      phase_ = Phase::Releasing;
      return;
    }
    from_ = step.from ? step.from(layer) : eng::Vec2{320, 480};
    to_ = step.to ? step.to(layer) : from_;
    d.queueTouch(eng::TouchPhase::Began, 1, from_);
    phase_ = step.kind == Step::Kind::Drag ? Phase::Moving : Phase::Pressing;
    moveFrame_ = 0;
    return;
  case Phase::Moving:
    // With 10 frames, a drag from x 100 to x 300 sends 120, 140 and so on up to 300; the release
    // follows a frame later.
    ++moveFrame_;
    d.queueTouch(eng::TouchPhase::Moved, 1,
                 from_ + (to_ - from_) * (double(moveFrame_) / kMoveFrames));
    if (moveFrame_ >= kMoveFrames) phase_ = Phase::Pressing;
    return;
  case Phase::Pressing:
    d.queueTouch(eng::TouchPhase::Ended, 1, to_);
    phase_ = Phase::Releasing;
    return;
  case Phase::Releasing:
    return;
  }
}

} // namespace autoplay
