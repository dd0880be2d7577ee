#include "promo/mainAd.h"

#include "base/NDKHelper.h"
#include "base/ParentalGate.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "engine/ui.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"

namespace {

constexpr const char* kOwnAppId = "net.kestrelworks.Lumarelle";
constexpr const char* kRequestTag = "Get Response";

eng::UserDefault& settings() {
  return eng::Director::instance().settings();
}

// Whether the point, given in the space of the node's parent, lies in its box.
bool inBox(const eng::Node* node, eng::Vec2 pointInParent) {
  return node && node->getBoundingBox().containsPoint(pointInParent);
}

// The world point in the space of the node's parent.
eng::Vec2 inParentOf(const eng::Node* node, eng::Vec2 world) {
  if (!node || !node->getParent()) return world;
  return node->getParent()->convertToNodeSpace(world);
}

} // namespace

std::shared_ptr<mainAd> mainAd::createmainAd(eng::Menu* menu, eng::Node* layer) {
  auto panel = std::make_shared<mainAd>();
  if (!panel->init(menu, layer)) return nullptr;
  return panel;
}

mainAd::~mainAd() {
  // The touch listener goes with this node; the back key is not tied to it.
  exit_.stopListening();
}

void mainAd::onExit() {
  loadAd::onExit();
  exit_.stopListening();
}

bool mainAd::init(eng::Menu* menu, eng::Node* layer) {
  setName("mainAd");
  auto& s = settings();
  // What was downloaded when the panel was built decides what it may show;
  // later downloads count from the next main menu on.
  menu_ = menu;
  owner_ = layer;
  frameSize_ = 120;
  onMain_ = s.getBoolForKey("isOnMain", false);
  adDownloaded_ = s.getBoolForKey("downloadAdImageComplete", false);
  thumbDownloaded_ = s.getBoolForKey("downloadThumbImageComplete", false);
  exitDownloaded_ = s.getBoolForKey("downloadExitImageComplete", false);

  // Swallowing, but never claiming: the main menu still gets every touch.
  std::weak_ptr<eng::Node> self = handle();
  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this, self](eng::Touch& touch) {
    if (self.expired()) return false;
    return onTouchBegan(touch.getLocation());
  };
  eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch,
                                                                                        this);

  // Until the start rules say otherwise: the privacy window closes by back
  // only once more, the rules' switches are off, the exit dialog is closed,
  // and touches are ignored for the panel's first seconds, so that the taps
  // that brought the child here do not land on it.
  secondBackClose_ = true;
  switchA_ = false;
  switchB_ = true;
  exitOpen_ = false;
  ready_ = false;
  later(kReadyAfter, [this] { ready_ = true; });

  // The panel, closed.
  auto panel = eng::loadSceneFile("mainAdPort.csb");
  panel->setPosition(320, 480);
  panel->setAnchorPoint({0.5, 0.5});
  panel->setGlobalZOrder(20);
  addChild(panel);
  panel_ = panel.get();
  panelTimeline_ = holdTimeline(panel_, "mainAdPort.csb");
  findPanelNodes();

  // A picture that was not downloaded is not shown, and a touch cannot find
  // it.
  if (!adDownloaded_ && ad_) {
    ad_->setVisible(false);
    ad_->setOpacity(0);
  }
  if (!thumbDownloaded_ && newImg_) {
    newImg_->setVisible(false);
    newImg_->setOpacity(0);
  }

  // The screen's touches come back a second after the panel is built, once
  // it has settled.
  later(1, [this] { enableSceneTouch(); });

  // The start rules: from the server when there is one and it answered
  // before; else what the panel shows without them.
  const std::string url = Promotion::startRulesUrl();
  if (s.getStringForKey("rulesMetaResponce", "NULL") == "NULL") {
    loadDefault();
  } else if (url.empty()) {
    eng::log("more-games panel: no promotion server; the privacy window");
    loadDefault();
  } else {
    eng::HttpRequest request;
    request.url = url;
    request.tag = kRequestTag;
    request.connectTimeout = Promotion::kConnectTimeout;
    eng::Director::instance().http().get(request, [this, self](const eng::HttpResponse& r) {
      promo::traceHttp(r);
      if (self.expired()) return; // the main menu is gone
      onHttpRequestCompleted(r);
    });
  }

  // The first back key closes the privacy window; the exit dialog's icons
  // start on the picture's first half.
  firstBackClose_ = false;
  exit_.iconRow = 0;

  // The exit rules, in the same way: only with the exit picture downloaded.
  const std::string exitUrl = Promotion::exitRulesUrl();
  if (!exitDownloaded_) {
    loadDefault2();
  } else if (exitUrl.empty()) {
    eng::log("more-games panel: no promotion server; the plain exit dialog");
    loadDefault2();
  } else {
    eng::HttpRequest request;
    request.url = exitUrl;
    request.tag = kRequestTag;
    request.connectTimeout = Promotion::kConnectTimeout;
    eng::Director::instance().http().get(request, [this, self](const eng::HttpResponse& r) {
      promo::traceHttp(r);
      if (self.expired()) return;
      onHttpRequestCompleted2(r);
    });
  }
  return true;
}

void mainAd::findPanelNodes() {
  auto find = [](eng::Node* parent, const char* name, const char* where) -> eng::Node* {
    eng::Node* n = parent ? parent->getChildByName(name) : nullptr;
    if (!n) eng::reportMissing("node", std::string("mainAdPort.csb:") + where + name);
    return n;
  };
  ad_ = dynamic_cast<eng::Sprite*>(find(panel_, "ad", ""));
  adCross_ = find(ad_, "cross", "ad/");
  newImg_ = dynamic_cast<eng::Sprite*>(find(panel_, "newImg", ""));
  newAppImages_ = find(newImg_, "newAppImages", "newImg/");
  privacyBtn_ = find(panel_, "privacyBtn", "");
  modal_ = find(panel_, "modal", "");
  modalCross_ = find(modal_, "cross", "modal/");
  link_ = find(modal_, "link", "modal/");
  btnOk_ = find(modal_, "btnOk", "modal/");
}

void mainAd::later(double seconds, std::function<void()> fn) {
  runAction(eng::seq(eng::delay(seconds), eng::call(std::move(fn))));
}

void mainAd::playPanel(const std::string& animation) {
  if (panelTimeline_) panelTimeline_->play(animation, false);
}

void mainAd::playExit(const std::string& animation) {
  if (exit_.timeline) exit_.timeline->play(animation, false);
}

void mainAd::enableMenu() {
  if (menu_) menu_->setEnabled(true);
}

bool mainAd::adIsShown() const {
  return ad_ && ad_->getOpacity() >= kAdShownOpacity;
}

eng::TexturePtr mainAd::downloadedPicture(const std::string& pathKey) {
  const std::string path = settings().getStringForKey(pathKey, "NULL");
  if (path == "NULL") return nullptr;
  auto picture = eng::Director::instance().textures().get(path);
  if (!picture) eng::log("promotion picture %s cannot be shown", path.c_str());
  return picture;
}

// ------------------------------------------------------------ start rules

void mainAd::loadDefault() {
  if (privacyBtn_) privacyBtn_->setVisible(false);
  enableSceneTouch();
  setScaleY(1.0);
  settings().setBoolForKey("isAdShowing", true);
  later(0.1, [this] { playPanel("policyInComing"); });
}

void mainAd::onHttpRequestCompleted(const eng::HttpResponse& r) {
  if (!promo::answerCounts(r)) {
    loadDefault();
    return;
  }
  auto& s = settings();
  // The stored answer counts, not this one (the promotion data stored it).
  const std::string stored = s.getStringForKey("rulesMetaResponce", "NULL");
  if (stored.empty() || stored == "NULL") {
    if (newImg_) newImg_->setOpacity(0);
    if (privacyBtn_) privacyBtn_->setVisible(false);
    enableSceneTouch();
    setScaleY(1.0);
    s.setBoolForKey("isAdShowing", true);
    later(0.1, [this] { playPanel("policyInComing"); });
    return;
  }

  start_ = promo::readStartRules(stored);
  switchA_ = start_.switchA;
  switchB_ = start_.switchB;
  s.setIntegerForKey("useCase", start_.useCase);
  s.setIntegerForKey("load", start_.load);
  s.setIntegerForKey("show", start_.show);

  // New apps.
  if (thumbDownloaded_ && newImg_) {
    if (auto picture = downloadedPicture("newImagePath")) {
      newImg_->setTexture(picture);
      frame_ = 0;
      showNewAppsFrame();
      newImg_->setVisible(true);
      newImg_->setOpacity(255);
      if (newAppImages_) {
        newAppImages_->setPosition(60.22, 67.58);
        newAppImages_->setVisible(true);
        newAppImages_->setOpacity(255);
      }
      animateNewApps();
    }
  }

  // The privacy button and "isAdShowing" by the switches.
  if (!(switchA_ && switchB_)) {
    if (privacyBtn_) privacyBtn_->setVisible(switchA_ && !switchB_);
    s.setBoolForKey("isAdShowing", true);
  }

  // The ad.
  if (adDownloaded_ && ad_) {
    if (auto picture = downloadedPicture("adImagePath")) {
      ad_->setTexture(picture);
      enableSceneTouch();
      later(0.1, [this] {
        if (!switchB_)
          playPanel("adIncoming");
        else if (!switchA_)
          playPanel("policyInComing");
      });
    } else {
      ad_->setVisible(false);
      ad_->setOpacity(0);
    }
  }
}

void mainAd::animateNewApps() {
  if (!newImg_) return;
  newImg_->runAction(eng::repeatForever(eng::seq(eng::delay(kNewAppsPeriod), eng::call([this] {
                                                   frame_ = frame_ + 1;
                                                   if (frame_ > 3) frame_ = 0;
                                                   showNewAppsFrame();
                                                 }))));
}

void mainAd::showNewAppsFrame() {
  if (!newImg_) return;
  const double x = (frame_ % 2) * frameSize_;
  const double y = (frame_ / 2) * frameSize_;
  newImg_->setTextureRect({x, y, double(frameSize_), double(frameSize_)});
}

// ------------------------------------------------------------- exit rules

void mainAd::loadDefault2() {
  secondBackClose_ = false;
  exitOpen_ = false;
  registerBackKey();
  exit_.build(this, "exitMenu.csb");
}

void mainAd::onHttpRequestCompleted2(const eng::HttpResponse& r) {
  if (!promo::answerCounts(r) || !exitDownloaded_) {
    loadDefault2();
    return;
  }
  exitOpen_ = false;
  registerBackKey();
  // Without the picture: the plain dialog, but the promotion's back-key
  // sequence stays.
  if (!exit_.buildPromotion(this, downloadedPicture("exitImagePath")))
    exit_.build(this, "exitMenu.csb");
}

void mainAd::registerBackKey() {
  exit_.listenForBackKey(this, [this] { onBackKey(); });
}

// --------------------------------------------------------------- closings

void mainAd::closeAd() {
  disableSceneTouch();
  playPanel("adOutGoing");
  later(0.5, [this] {
    enableSceneTouch();
    exitOpen_ = false;
    settings().setBoolForKey("isAdShowing", false);
    enableMenu();
  });
}

void mainAd::showPrivacyButtonUnlessPolicyFirst() {
  if (privacyBtn_ && !(!switchA_ && switchB_)) privacyBtn_->setVisible(true);
}

void mainAd::closePrivacyWindow() {
  disableSceneTouch();
  showPrivacyButtonUnlessPolicyFirst();
  if (link_) link_->setVisible(false);
  playPanel("policyOutGoing");
  later(0.5, [this] {
    enableSceneTouch();
    settings().setBoolForKey("isAdShowing", false);
    enableMenu();
  });
}

void mainAd::closeExitByTouch(const std::string& storeId, const char* what) {
  exitOpen_ = false;
  loading_ = settings().getBoolForKey("isOnLoading", false);
  SendMessageWithParams("hideAd");
  if (owner_) owner_->setScaleY(1.0);
  if (!storeId.empty()) promo::openStorePage(storeId, what);
  later(0.5, [this] {
    enableSceneTouch();
    enableMenu();
  });
  playExit("exitOut");
}

// ------------------------------------------------------------------ input

bool mainAd::onTouchBegan(eng::Vec2 world) {
  if (!ready_) return false;
  auto& s = settings();

  // The touches are tested from the top of the panel down: the ad's cross.
  if (ad_ && adCross_ && inBox(adCross_, ad_->convertToNodeSpace(world)) && adIsShown()) {
    closeAd();
    return false;
  }
  // The ad itself.
  if (ad_ && inBox(ad_, inParentOf(ad_, world)) && adIsShown()) {
    disableSceneTouch();
    playPanel("adOutGoing");
    later(0.5, [this] {
      enableSceneTouch();
      exitOpen_ = false;
      promo::openStorePage(start_.adId, "ad");
      settings().setBoolForKey("isAdShowing", false);
      enableMenu();
    });
    return false;
  }
  // With the exit dialog open only its buttons count.
  if (!exitOpen_) {
    bool acted = false;
    // New apps.
    if (newImg_ && newImg_->isVisible() && inBox(newImg_, inParentOf(newImg_, world)) &&
        !s.getBoolForKey("isAdShowing", false)) {
      disableSceneTouch();
      promo::openStorePage(start_.newAppIds[std::size_t(frame_) % 4], "new apps");
      later(0.5, [this] {
        enableSceneTouch();
        enableMenu();
      });
      acted = true;
    }
    // The privacy button.
    if (!acted && privacyBtn_ && privacyBtn_->isVisible() &&
        inBox(privacyBtn_, inParentOf(privacyBtn_, world))) {
      disableSceneTouch();
      privacyBtn_->setVisible(false);
      if (link_) link_->setVisible(true);
      playPanel("policyInComing");
      s.setBoolForKey("isAdShowing", true);
      later(0.5, [this] {
        enableSceneTouch();
        enableMenu();
      });
      acted = true;
    }
    const bool buttonHidden = privacyBtn_ && !privacyBtn_->isVisible();
    // The privacy window's cross or OK.
    if (!acted && buttonHidden &&
        (inBox(modalCross_, inParentOf(modalCross_, world)) ||
         inBox(btnOk_, inParentOf(btnOk_, world)))) {
      closePrivacyWindow();
      acted = true;
    }
    // The privacy link.
    if (!acted && buttonHidden && link_ && link_->isVisible() &&
        inBox(link_, inParentOf(link_, world))) {
      link_->setVisible(false);
      eng::logDebug("current opacity = %d", link_->getOpacity());
      eng::logDebug("me clicked");
      disableSceneTouch();
      const std::string page = promo::privacyPolicyAddress();
      if (page.empty())
        eng::log("no privacy policy address configured; nothing opened");
      else
        ParentalGate::beforeLeaving([page] { eng::Director::instance().openUrl(page); });
      later(0.2, [this] {
        enableSceneTouch();
        enableMenu();
      });
      playPanel("policyOutGoing");
      showPrivacyButtonUnlessPolicyFirst();
      acted = true;
    }
    if (acted) return false;
  }

  // The exit dialog's buttons, each on its own.
  if (!exit_.text) return false;
  const eng::Vec2 p = exit_.text->convertToNodeSpace(world);
  if (inBox(exit_.no, p)) closeExitByTouch("", "");
  if (inBox(exit_.rateus, p)) closeExitByTouch(kOwnAppId, "rate button");
  if (inBox(exit_.exitAd0, p)) closeExitByTouch(exit_.iconApp(0), "exit icon");
  if (inBox(exit_.exitAd1, p)) closeExitByTouch(exit_.iconApp(1), "exit icon");
  if (inBox(exit_.yes, p)) eng::Director::instance().end(0);
  return false;
}

void mainAd::onBackKey() {
  const bool anyPicture = adDownloaded_ || thumbDownloaded_;
  const bool buttonHidden = privacyBtn_ && !privacyBtn_->isVisible();
  // The back key closes what lies on top first: the ad.
  if (adIsShown() && anyPicture) {
    closeAd();
    return;
  }
  // Then the privacy window, once or twice.
  if (buttonHidden && !anyPicture && !firstBackClose_) {
    firstBackClose_ = true;
    closePrivacyWindow();
    return;
  }
  if (buttonHidden && !anyPicture && firstBackClose_ && secondBackClose_) {
    secondBackClose_ = false;
    closePrivacyWindow();
    return;
  }
  // Then the exit dialog opens.
  if (!exitOpen_) {
    exit_.cropIcons();
    playPanel("policyOutGoing");
    exitOpen_ = true;
    SendMessageWithParams("hideAd");
    if (owner_) owner_->setScaleY(1.0);
    disableSceneTouch();
    playExit("exitIn");
    if (menu_) menu_->setEnabled(false);
    return;
  }
  exitOpen_ = false;
  loading_ = settings().getBoolForKey("isOnLoading", false);
  if (onMain_ || loading_) {
    SendMessageWithParams("hideAd");
    if (owner_) owner_->setScaleY(1.0);
  }
  later(0.5, [this] {
    enableSceneTouch();
    enableMenu();
  });
  playExit("exitOut");
}
