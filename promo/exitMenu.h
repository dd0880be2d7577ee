// The exit dialog that the back key opens over the level selection, the
// photo screen and every level: quit or stay; with the promotion server's
// exit picture also a rate button and two promoted apps.
//
// Building it blocks the scene's touches for 3 s and asks the promotion data
// for the rule files again. The dialog listens to touches without ever
// claiming one (the scene's own handler still runs underneath) and to the
// back key at fixed priority 3. Its own rules request reaches it only while it
// exists.
#pragma once

#include "base/loadAd.h"
#include "engine/services.h"
#include "engine/timeline.h"
#include "promo/ExitPanel.h"

#include <array>
#include <memory>
#include <string>

namespace eng {
class Menu;
class Sprite;
class KeyListener;
} // namespace eng

class exitMenu : public loadAd {
public:
  // Makes the dialog for the owner layer; nullptr when it cannot be built.
  static std::shared_ptr<exitMenu> createExitMenu(eng::Menu* menu, eng::Node* layer);
  bool init(eng::Menu* menu, eng::Node* layer);
  ~exitMenu() override;

  // The plain variant, and the back key handler.
  void loadDefault();
  // The exit rules answer: the promotion variant when it came with status 200.
  void onHttpRequestCompleted(const eng::HttpResponse& response);

  void onExit() override;

  bool isOpen() const { return open_; }
  // Whether an exit dialog of this layer is open (its buttons and no others
  // answer then).
  static bool isOpenOn(const eng::Node* layer);
  bool isReady() const { return ready_; }
  int iconRow() const { return exit_.iconRow; }
  bool hasPanel() const { return exit_.root != nullptr; }
  bool isPromotionVariant() const { return exit_.exitAd0 != nullptr; }
  static constexpr double kTouchBlock = 3; // seconds of blocked scene touches

protected:
  void buildPromotionVariant();
  void registerBackKey();
  void openDialog();
  void closeDialog();
  void onBackKey();
  bool onTouchBegan(eng::Vec2 world);
  void setOwnerScaleToOne();
  void setOpen(bool open); // open_, and the list isOpenOn reads

  eng::Menu* menu_ = nullptr;
  eng::Node* owner_ = nullptr;
  ExitPanel exit_; // the panel, its buttons and icons
  bool open_ = false;
  bool ready_ = false;
  bool loading_ = false;
};
