// The exit dialog that the back key opens over the level selection, the
// photo screen and every level: quit or stay; with the promotion server's
// exit picture also a rate button and two promoted apps.
#pragma once

#include "base/loadAd.h"

#include <memory>

namespace eng {
class Menu;
}

class exitMenu : public loadAd {
public:
  // Makes the dialog for the owner layer; nullptr when it cannot be built.
  static std::shared_ptr<exitMenu> createExitMenu(eng::Menu* menu, eng::Node* layer);
  bool init(eng::Menu* menu, eng::Node* layer);

protected:
  eng::Menu* menu_ = nullptr;
  eng::Node* owner_ = nullptr;
};
