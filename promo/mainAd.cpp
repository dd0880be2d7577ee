#include "promo/mainAd.h"

std::shared_ptr<mainAd> mainAd::createmainAd(eng::Menu* menu, eng::Node* layer) {
  auto panel = std::make_shared<mainAd>();
  if (!panel->init(menu, layer)) return nullptr;
  return panel;
}

bool mainAd::init(eng::Menu* menu, eng::Node* layer) {
  setName("mainAd");
  menu_ = menu;
  owner_ = layer;
  return true;
}
