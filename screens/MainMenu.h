// The title screen: the title, the boy, play and more-fun buttons, the
// background music and the more-games panel. Play leads to the level map;
// more-fun opens the store's search for the publisher's other apps.
#pragma once

#include "base/Autoplay.h"
#include "base/loadAd.h"
#include "engine/timeline.h"

namespace eng {
struct Touch;
}

class MainMenu : public loadAd, public autoplay::Playable {
public:
  // A scene with a physics world (unused by the menu) holding one new layer.
  static std::shared_ptr<eng::Scene> createScene();
  // The player taps play once the menu is ready for touches.
  std::vector<autoplay::Step> walkthrough() override;

  bool init();
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  bool onTouchBegan(eng::Touch& touch);

  eng::Node* playButton() const { return play_; }
  eng::Node* moreFunButton() const { return moreFun_; }
  bool isTransitionFinished() const { return transitionFinished_; }

private:
  // Loads a nested scene file's timeline onto a child of the menu scene and
  // holds it at its first frame.
  eng::TimelinePtr holdChild(eng::Node*& node, const std::string& name,
                             const std::string& timelineFile);
  void playExpression();

  eng::Node* menuScene_ = nullptr;
  eng::Node* moreFun_ = nullptr;
  eng::Node* title_ = nullptr;
  eng::Node* play_ = nullptr;
  eng::Node* boy_ = nullptr;
  eng::TimelinePtr menuTimeline_, moreFunTimeline_, titleTimeline_, playTimeline_, boyTimeline_;
  bool busy_ = false;
  bool transitionFinished_ = false;
};
