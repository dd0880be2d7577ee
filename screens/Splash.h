// The publisher's animated logo with its jingle. Clears the cached promotion
// data, starts fetching fresh promotion links and after about 6 s hands over
// to the main menu.
#pragma once

#include "base/loadAd.h"
#include "engine/timeline.h"

namespace eng {
class ParticleSystem;
}

class Splash : public loadAd {
public:
  static std::shared_ptr<eng::Scene> createScene();
  bool init();
  // Forgets the promotion data of earlier runs: answers, picture paths and
  // their complete flags, so everything is fetched again.
  static void resetPromotionSettings();
  void onEnterTransitionDidFinish() override;
  // Starts the change to the main menu, at most once.
  void loadNextScene();

private:
  eng::ParticleSystem* podium_ = nullptr;
  eng::Node* logo_ = nullptr;
  eng::TimelinePtr logoTimeline_;
  bool nextScene_ = false;
};
