// The more-games panel of the main menu: the promoted app's ad, the new-apps
// picture, the privacy window, and the main menu's own exit dialog.
//
// The main menu builds a new panel over itself at every entry. The panel is
// deaf to touches for its first 2 s; it listens to touches without ever
// claiming one (the menu's own buttons still work) and, once an exit dialog is
// built, to the back key at fixed priority 3. Its rule requests reach it only
// while it exists.
#pragma once

#include "base/loadAd.h"
#include "engine/services.h"
#include "engine/timeline.h"
#include "promo/ExitPanel.h"
#include "promo/promo_rules.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace eng {
class Menu;
class Sprite;
class KeyListener;
} // namespace eng

class mainAd : public loadAd {
public:
  static std::shared_ptr<mainAd> createmainAd(eng::Menu* menu, eng::Node* layer);
  bool init(eng::Menu* menu, eng::Node* layer);
  ~mainAd() override;

  // No start rules: the privacy window comes in.
  void loadDefault();
  // The plain exit dialog.
  void loadDefault2();
  // Answers of the start rules and the exit rules request.
  void onHttpRequestCompleted(const eng::HttpResponse& response);
  void onHttpRequestCompleted2(const eng::HttpResponse& response);
  // Cycles the new-apps picture through its four frames.
  void animateNewApps();
  void exitEventHandler() {}

  void onExit() override;

  bool isReady() const { return ready_; }
  bool isExitOpen() const { return exitOpen_; }
  bool hasExitPanel() const { return exit_.root != nullptr; }
  bool isPromotionExit() const { return exit_.exitAd0 != nullptr; }
  int frame() const { return frame_; }
  int iconRow() const { return exit_.iconRow; }
  bool switchA() const { return switchA_; }
  bool switchB() const { return switchB_; }
  bool adIsShown() const;

  static constexpr double kReadyAfter = 2;      // seconds of ignored touches
  static constexpr double kNewAppsPeriod = 0.7; // seconds per new-apps frame
  static constexpr int kAdShownOpacity = 251;   // the ad counts as shown from here

protected:
  void findPanelNodes();
  void registerBackKey();
  void showNewAppsFrame();
  void closeAd();
  void closePrivacyWindow();
  void showPrivacyButtonUnlessPolicyFirst();
  void closeExitByTouch(const std::string& storeId, const char* what);
  void onBackKey();
  bool onTouchBegan(eng::Vec2 world);
  void enableMenu();
  void playPanel(const std::string& animation);
  void playExit(const std::string& animation);
  void later(double seconds, std::function<void()> fn);
  eng::TexturePtr downloadedPicture(const std::string& pathKey);

  eng::Menu* menu_ = nullptr;
  eng::Node* owner_ = nullptr;

  eng::Node* panel_ = nullptr;
  eng::TimelinePtr panelTimeline_;
  eng::Sprite* ad_ = nullptr;
  eng::Node* adCross_ = nullptr;
  eng::Sprite* newImg_ = nullptr;
  eng::Node* newAppImages_ = nullptr;
  eng::Node* privacyBtn_ = nullptr;
  eng::Node* modal_ = nullptr;
  eng::Node* modalCross_ = nullptr;
  eng::Node* link_ = nullptr;
  eng::Node* btnOk_ = nullptr;

  bool switchA_ = false;
  bool switchB_ = true;
  bool adDownloaded_ = false;
  bool thumbDownloaded_ = false;
  bool exitDownloaded_ = false;
  bool onMain_ = false;
  bool loading_ = false;
  bool ready_ = false;
  bool exitOpen_ = false;
  bool firstBackClose_ = false;
  bool secondBackClose_ = true;
  int frameSize_ = 120;
  int frame_ = 0;
  promo::StartRules start_;
  ExitPanel exit_; // the main menu's own exit dialog
};
