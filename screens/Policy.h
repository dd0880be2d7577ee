// The empty first screen: writes the start values of the stored settings and
// after 0.4 s gives way to the publisher splash.
#pragma once

#include "base/loadAd.h"

class Policy : public loadAd {
public:
  static std::shared_ptr<eng::Scene> createScene();
  bool init();
  // The values every start begins from, whatever the last run stored.
  static void writeStartValues();
  void onEnterTransitionDidFinish() override;

private:
  bool busy_ = true;
};
