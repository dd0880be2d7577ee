#include "promo/exitMenu.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "engine/ui.h"
#include "promo/NDKHelper.h"
#include "promo/Promotion.h"
#include "promo/promo_rules.h"

namespace {

constexpr const char* kOwnAppId = "net.kestrelworks.Lumarelle";

eng::UserDefault& settings() {
  return eng::Director::instance().settings();
}

bool hit(eng::Node* button, eng::Vec2 point) {
  return button && button->getBoundingBox().containsPoint(point);
}

} // namespace

std::shared_ptr<exitMenu> exitMenu::createExitMenu(eng::Menu* menu, eng::Node* layer) {
  auto dialog = std::make_shared<exitMenu>();
  if (!dialog->init(menu, layer)) return nullptr;
  return dialog;
}

exitMenu::~exitMenu() {
  auto& events = eng::Director::instance().getEventDispatcher();
  if (touchListener_) events.removeEventListener(touchListener_.get());
  if (keyListener_) events.removeEventListener(keyListener_.get());
}

bool exitMenu::init(eng::Menu* menu, eng::Node* layer) {
  setName("exitMenu");
  menu_ = menu;
  owner_ = layer;
  ready_ = false;
  auto& s = settings();
  loading_ = s.getBoolForKey("isOnLoading", false);
  const bool exitPicture = s.getBoolForKey("downloadExitImageComplete", false);

  // Swallowing, but it never claims a touch: the scene's own handler still
  // sees every touch.
  std::weak_ptr<eng::Node> self = handle();
  touchListener_ = eng::TouchListener::create();
  touchListener_->setSwallowTouches(true);
  touchListener_->onTouchBegan = [this, self](eng::Touch& touch) {
    if (self.expired()) return false;
    return onTouchBegan(touch.getLocation());
  };
  eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(
      touchListener_, this);

  Promotion::instance()->callForLinks();

  SendMessageWithParams("showAd");
  setSceneScale(owner_);
  if (loading_) {
    SendMessageWithParams("hideAd");
    setOwnerScaleToOne();
  }

  disableSceneTouch();
  runAction(eng::seq(eng::delay(kTouchBlock), eng::call([this] {
                       ready_ = true;
                       enableSceneTouch();
                     })));

  if (!exitPicture) {
    loadDefault();
    return true;
  }
  const std::string url = Promotion::exitRulesUrl();
  if (url.empty()) {
    eng::log("exit dialog: no promotion server; the plain dialog");
    loadDefault();
    return true;
  }
  eng::HttpRequest request;
  request.url = url;
  request.tag = "Get Response";
  request.connectTimeout = Promotion::kConnectTimeout;
  eng::Director::instance().http().get(request, [this, self](const eng::HttpResponse& r) {
    promo::traceHttp(r);
    if (self.expired()) return; // the dialog's scene is gone
    onHttpRequestCompleted(r);
  });
  return true;
}

void exitMenu::onExit() {
  loadAd::onExit();
  auto& events = eng::Director::instance().getEventDispatcher();
  if (keyListener_) events.removeEventListener(keyListener_.get());
}

void exitMenu::setOwnerScaleToOne() {
  if (owner_) owner_->setScaleY(1.0);
}

void exitMenu::buildPanel(const std::string& file) {
  if (panel_) panel_->removeFromParent();
  auto panel = eng::loadSceneFile(file);
  panel->setPosition(320, 480);
  panel->setAnchorPoint({0.5, 0.5});
  panel->setGlobalZOrder(20);
  addChild(panel);
  panel_ = panel.get();
  timeline_ = eng::loadTimeline(file);
  panel_->runAction(timeline_);
  timeline_->gotoFrameAndPause(0);
  text_ = panel_->getChildByName("text");
  if (!text_) eng::reportMissing("node", file + ":text");
  auto child = [this, &file](const char* name) -> eng::Node* {
    eng::Node* n = text_ ? text_->getChildByName(name) : nullptr;
    if (!n) eng::reportMissing("node", file + ":text/" + name);
    return n;
  };
  yes_ = child("yes");
  no_ = child("no");
  rateus_ = nullptr;
  exitAd0_ = exitAd1_ = nullptr;
  if (file == "exitMenuPort.csb") {
    rateus_ = child("rateus");
    exitAd0_ = dynamic_cast<eng::Sprite*>(child("exitAd_0"));
    exitAd1_ = dynamic_cast<eng::Sprite*>(child("exitAd_1"));
  }
}

void exitMenu::loadDefault() {
  buildPanel("exitMenu.csb");
  if (text_) {
    if (eng::Node* question = text_->getChildByName("Sprite_1")) {
      auto p = question->getPosition();
      question->setPosition(p.x, p.y + 80);
    }
  }
  registerBackKey();
}

void exitMenu::onHttpRequestCompleted(const eng::HttpResponse& r) {
  if (!(r.succeeded && r.status == 200)) {
    loadDefault();
    return;
  }
  buildPromotionVariant();
  ready_ = true;
  registerBackKey();
}

void exitMenu::buildPromotionVariant() {
  auto& s = settings();
  const std::string path = s.getStringForKey("exitImagePath", "NULL");
  eng::TexturePtr picture;
  if (path != "NULL") {
    picture = eng::Director::instance().textures().get(path);
    if (!picture) eng::log("exit picture %s cannot be shown; the plain dialog", path.c_str());
  }
  if (!picture) {
    loadDefault();
    return;
  }
  buildPanel("exitMenuPort.csb");
  exitIds_ = promo::parseExitRules(s.getStringForKey("rulesExitMetaResponce", "NULL")).ids;
  open_ = false;
  if (exitAd0_) exitAd0_->setTexture(picture);
  if (exitAd1_) exitAd1_->setTexture(picture);
}

void exitMenu::registerBackKey() {
  if (keyListener_) return;
  std::weak_ptr<eng::Node> self = handle();
  keyListener_ = eng::KeyListener::create();
  keyListener_->onKeyPressed = [this, self](eng::KeyCode code) {
    if (self.expired()) return;
    if (code == eng::KeyCode::Back || code == eng::KeyCode::Backspace) onBackKey();
  };
  eng::Director::instance().getEventDispatcher().addEventListenerWithFixedPriority(
      keyListener_, kBackKeyPriority);
}

void exitMenu::cropIcons() {
  if (!exitAd0_ && !exitAd1_) return;
  iconRow_ = int(eng::Director::instance().random() % 2);
  const double top = iconRow_ * kIconSize;
  if (exitAd0_) exitAd0_->setTextureRect({0, top, double(kIconSize), double(kIconSize)});
  if (exitAd1_)
    exitAd1_->setTextureRect({double(kIconSize), top, double(kIconSize), double(kIconSize)});
}

void exitMenu::onBackKey() {
  if (!panel_) return;
  if (open_)
    closeDialog();
  else
    openDialog();
}

void exitMenu::openDialog() {
  cropIcons();
  open_ = true;
  SendMessageWithParams("hideAd");
  setOwnerScaleToOne();
  disableSceneTouch();
  if (timeline_) timeline_->play("exitIn", false);
  if (menu_) menu_->setEnabled(false);
}

void exitMenu::closeDialog() {
  open_ = false;
  loading_ = settings().getBoolForKey("isOnLoading", false);
  SendMessageWithParams("showAd");
  setSceneScale(owner_);
  if (loading_) {
    SendMessageWithParams("hideAd");
    setOwnerScaleToOne();
  }
  runAction(eng::seq(eng::delay(0.5), eng::call([this] { enableSceneTouch(); })));
  if (timeline_) timeline_->play("exitOut", false);
  if (menu_) menu_->setEnabled(true);
}

bool exitMenu::onTouchBegan(eng::Vec2 world) {
  if (!ready_ || !text_) return false;
  const eng::Vec2 p = text_->convertToNodeSpace(world);
  // Each button is tested on its own; the closed panel keeps them off screen.
  if (hit(no_, p)) closeDialog();
  if (hit(rateus_, p)) {
    closeDialog();
    promo::openStorePage(kOwnAppId, "rate button");
  }
  if (hit(exitAd0_, p)) {
    closeDialog();
    promo::openStorePage(exitIds_[iconRow_ == 0 ? 0 : 2], "exit icon");
  }
  if (hit(exitAd1_, p)) {
    closeDialog();
    promo::openStorePage(exitIds_[iconRow_ == 0 ? 1 : 3], "exit icon");
  }
  if (hit(yes_, p)) eng::Director::instance().end(0);
  return false;
}
