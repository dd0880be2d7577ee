// The more-games panel of the main menu: the promoted app's ad, the new-apps
// picture, the privacy window, and the main menu's own exit dialog.
#pragma once

#include "base/loadAd.h"

#include <memory>

namespace eng {
class Menu;
}

class mainAd : public loadAd {
public:
  static std::shared_ptr<mainAd> createmainAd(eng::Menu* menu, eng::Node* layer);
  bool init(eng::Menu* menu, eng::Node* layer);

protected:
  eng::Menu* menu_ = nullptr;
  eng::Node* owner_ = nullptr;
};
