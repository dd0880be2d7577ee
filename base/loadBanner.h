// The bottom of every scene layer: room for the advertising banner. Once the
// Java part has reported the banner's height, each screen squeezes its layer
// vertically so a strip at the top stays free for the banner.
#pragma once

#include "engine/node.h"
#include "base/BridgeValue.h"

class loadBanner : public eng::Layer {
public:
  using eng::Node::setScale;

  // Requests a banner (the first time one is allowed) or, once its height is
  // known, shows it and squeezes the layer.
  void setSceneScale(eng::Node* layer);
  // Asks the Java part for a banner.
  void setScale();
  // The target of the banner answer; the bridge has stored the height already.
  void returnFromBanner(eng::Node* node, const bridge::Value& params);

  // The least share of the screen's height the game keeps beside a banner.
  static constexpr float kLeastGameShare = 0.5f;

protected:
  eng::Node* bannerHost_ = nullptr;
};
