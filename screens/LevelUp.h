// The popup that closes levels 1 to 9: the finished level's number, one or two
// stars, and home (the map), refresh (the same level again) and next (the
// following level). It is added to the finished level's layer, not run as a
// scene of its own, so it has the scene base without the loading screen.
#pragma once

#include "base/Animations.h"
#include "base/Music.h"
#include "engine/timeline.h"

#include <memory>

namespace eng {
class Menu;
class ParticleSystem;
} // namespace eng

class LevelUp : public Animations, public Music {
public:
  LevelUp() : Animations(KeepSceneTouch{}) {}
  // A popup for `level`, ready to be added; nullptr when it cannot be built.
  static std::shared_ptr<LevelUp> createLevelUp(eng::Menu* menu, eng::Node* layer, int level);
  bool init(eng::Menu* menu, eng::Node* layer, int level);

  // Brings the board in, draws the rating and starts listening to its buttons.
  void showLevel();
  // Starts level n (1 … the level count); any other number does nothing.
  void runSceneNumber(int n);

  bool isTouchEnabled() const { return touchEnabled_; }
  // The board has dropped in and its stars have come: what the child sees.
  bool hasComeIn() const { return touchEnabled_ && timeline_ && !timeline_->isPlaying(); }
  int rating() const { return rating_; }
  eng::Node* panel() const { return bg_; }

private:
  bool onTouchBegan(eng::Vec2 location);

  int level_ = 0;
  int rating_ = 0;
  bool touchEnabled_ = false;
  eng::Node* owner_ = nullptr;
  eng::Node* root_ = nullptr;
  eng::TimelinePtr timeline_;
  eng::Node* bg_ = nullptr;
  eng::Node* home_ = nullptr;
  eng::Node* next_ = nullptr;
  eng::Node* refresh_ = nullptr;
  eng::ParticleSystem* stars_[3] = {nullptr, nullptr, nullptr};
};
