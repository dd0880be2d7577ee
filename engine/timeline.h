// Timelines of scene files: keyframe tracks at 60 frames per second, with
// named animations as frame ranges. A timeline runs on a node as an action
// (stopping the node's actions stops it); its tracks address nodes by path
// relative to that node.
#pragma once

#include "engine/action.h"
#include "engine/geometry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class TrackProperty { Position, Scale, Rotation, Opacity, Color, Visible, Picture };

struct Keyframe {
  int frame = 0;
  double v[3] = {0, 0, 0}; // numbers (position x/y, scale x/y, rotation, opacity, r/g/b)
  bool flag = false;       // visible
  std::string text;        // picture
  int ease = 0; // 0 linear, 1 in, 2 out, 3 in-out (quadratic), shaping the segment ending here
};

struct Track {
  std::string nodePath; // "" is the node the timeline runs on
  TrackProperty property = TrackProperty::Position;
  std::vector<Keyframe> keys; // sorted by frame
};

struct AnimationRange {
  int start = 0, end = 0;
};

struct TimelineData {
  int duration = 0; // frames
  std::map<std::string, AnimationRange> animations;
  std::vector<Track> tracks;
  std::string source; // file name, for the log
};

class Timeline : public Action {
public:
  static constexpr double kFramesPerSecond = 60.0;
  explicit Timeline(std::shared_ptr<const TimelineData> data);

  // Plays a named animation once (it stays at its last frame) or looped. A
  // name the timeline lacks does nothing (logged once).
  void play(const std::string& animation, bool loop);
  // Jumps to a frame and stays there.
  void gotoFrameAndPause(int frame);
  // Plays frames start..end from start.
  void gotoFrameAndPlay(int start, int end, bool loop);
  void pause() { playing_ = false; }
  void resume() { playing_ = true; }
  bool isPlaying() const { return playing_; }
  int getCurrentFrame() const { return int(frame_); }
  bool hasAnimation(const std::string& name) const;
  const std::string& currentAnimation() const { return current_; }
  const TimelineData& data() const { return *data_; }

  void startWithTarget(Node* target) override;
  void step(double dt) override;
  bool isDone() const override { return false; }

  // The node of each track under a root, found by path, kept while the stage
  // stands still (Node::stageChanges()).
  struct TrackNodes {
    const Node* root = nullptr;
    unsigned long at = 0;
    std::vector<Node*> nodes; // one a track, null where the path finds none
  };
  // Applies every track whose key span holds the frame to the nodes under
  // `root`; with `found`, the tracks' nodes are looked up only after the
  // stage changed.
  static void applyFrame(const TimelineData& data, Node* root, int frame,
                         TrackNodes* found = nullptr);

private:
  std::shared_ptr<const TimelineData> data_;
  double frame_ = 0;
  int start_ = 0, end_ = 0;
  bool loop_ = false;
  bool playing_ = false;
  std::string current_;
  Node* node_ = nullptr; // the node it was first run on (kept after stop)
  TrackNodes found_;
};
using TimelinePtr = std::shared_ptr<Timeline>;

} // namespace eng
