/*
 * Moves a playhead, counted in frames, through keyframe tracks and writes the interpolated values
 * onto nodes. A named animation is resolved to a frame range, which the jump methods and step()
 * then work on. Jumps and steps both go through applyFrame(), the one routine that touches nodes,
 * and found_ carries its looked-up nodes from call to call.
 */
#include "engine/timeline.h"

#include "engine/log.h"
#include "engine/node.h"
#include "engine/trace.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Null data becomes an empty timeline, so data_ can be read everywhere without a check. The range
// starts as 0 to the full duration, which is what resume() runs when nothing was played before.
Timeline::Timeline(std::shared_ptr<const TimelineData> data) : data_(std::move(data)) {
  if (!data_) data_ = std::make_shared<TimelineData>();
  end_ = data_->duration;
}

void Timeline::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  if (!node_) node_ = target;
}

bool Timeline::hasAnimation(const std::string& name) const {
  return data_->animations.count(name) > 0;
}

void Timeline::play(const std::string& animation, bool loop) {
  auto it = data_->animations.find(animation);
  if (it == data_->animations.end()) {
    reportMissing("animation", data_->source + ":" + animation);
    return;
  }
  current_ = animation;
  gotoFrameAndPlay(it->second.start, it->second.end, loop);
}

void Timeline::gotoFrameAndPlay(int start, int end, bool loop) {
  start_ = std::max(0, start);
  end_ = std::max(start_, end);
  loop_ = loop;
  frame_ = start_;
  playing_ = true;
  // Before the first start there is no node, so the jump only sets the playhead.
  if (node_) applyFrame(*data_, node_, start_, &found_);
}

void Timeline::gotoFrameAndPause(int frame) {
  playing_ = false;
  frame_ = std::max(0, frame);
  if (node_) applyFrame(*data_, node_, int(frame_), &found_);
}

void Timeline::step(double dt) {
  if (!playing_ || !target_) return;
  double next = frame_ + dt * kFramesPerSecond;
  // Looping keeps the overshoot: in range 10 to 30, a playhead at 31.5 becomes 10 + fmod(21.5, 20)
  // = 11.5. An empty range takes the other branch, since fmod by zero gives NaN.
  if (next >= end_ + 1e-6) {
    if (loop_ && end_ > start_) {
      double span = end_ - start_;
      next = start_ + std::fmod(next - start_, span);
    } else {
      next = end_;
      playing_ = false;
    }
  }
  frame_ = next;
  // The small addition makes a sum that rounding left at 11.9999999 count as frame 12.
  applyFrame(*data_, target_, int(std::floor(frame_ + 1e-6)), &found_);
}

namespace {
double shape(double t, int ease) {
  switch (ease) {
  case 1:
    return t * t;
  case 2:
    return 1 - (1 - t) * (1 - t);
  case 3:
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  default:
    return t;
  }
}
} // namespace

void Timeline::applyFrame(const TimelineData& data, Node* root, int frame, TrackNodes* found) {
  if (!root) return;
  // The kept pointers are raw, so they are looked up again for another root, a changed stage or a
  // different number of tracks.
  if (found && (found->root != root || found->at != Node::stageChanges() ||
                found->nodes.size() != data.tracks.size())) {
    found->root = root;
    found->at = Node::stageChanges();
    found->nodes.clear();
    for (auto& tr : data.tracks)
      found->nodes.push_back(tr.nodePath.empty() ? root : root->getChildByPath(tr.nodePath));
  }
  for (std::size_t k = 0; k < data.tracks.size(); ++k) {
    const Track& tr = data.tracks[k];
    if (tr.keys.empty()) continue;
    // Outside its keys a track leaves the node as it is; it does not hold its first or last value.
    if (frame < tr.keys.front().frame || frame > tr.keys.back().frame) continue;
    Node* n = found                 ? found->nodes[k]
              : tr.nodePath.empty() ? root
                                    : root->getChildByPath(tr.nodePath);
    if (!n) continue;
    // The keys around the frame.
    std::size_t i = 0;
    while (i + 1 < tr.keys.size() && tr.keys[i + 1].frame <= frame) ++i;
    const Keyframe& a = tr.keys[i];
    const Keyframe& b = i + 1 < tr.keys.size() ? tr.keys[i + 1] : a;
    // With keys at frames 10 and 20, frame 15 gives t = 0.5; ease 1 on the later key bends it to
    // 0.25, so 100 to 200 yields 125. On the last key b is a and t stays 0.
    double t = (b.frame > a.frame) ? double(frame - a.frame) / double(b.frame - a.frame) : 0.0;
    t = shape(std::clamp(t, 0.0, 1.0), b.ease);
    auto mix = [&](int k) { return a.v[k] + (b.v[k] - a.v[k]) * t; };
    switch (tr.property) {
    case TrackProperty::Position:
      n->setPosition(mix(0), mix(1));
      break;
    case TrackProperty::Scale:
      n->setScale(mix(0), mix(1));
      break;
    case TrackProperty::Rotation:
      n->setRotation(mix(0));
      break;
    case TrackProperty::Opacity:
      n->setOpacity(int(std::lround(mix(0))));
      break;
    case TrackProperty::Color:
      // Clamped before narrowing, since 256 would wrap to 0 in eight bits.
      n->setColor({std::uint8_t(std::clamp(std::lround(mix(0)), 0L, 255L)),
                   std::uint8_t(std::clamp(std::lround(mix(1)), 0L, 255L)),
                   std::uint8_t(std::clamp(std::lround(mix(2)), 0L, 255L))});
      break;
    case TrackProperty::Visible:
      // Flags and pictures are not mixed: the earlier key's value holds until the next key's
      // frame.
      n->setVisible(a.flag);
      break;
    case TrackProperty::Picture:
      if (auto* s = dynamic_cast<Sprite*>(n)) {
        if (!a.text.empty() &&
            (!s->getTexture() || s->getTexture()->path.find(a.text) == std::string::npos))
          s->setTexture(a.text);
      }
      break;
    }
  }
}

} // namespace eng
