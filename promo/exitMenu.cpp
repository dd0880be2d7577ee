/*
 * Runs the exit dialog, a node that starts closed and is opened and closed by the back key. init
 * builds the plain panel at once when there is no exit picture or no server; otherwise it asks the
 * server and builds the panel when the answer arrives. openDialog and closeDialog switch the
 * panel, the ad, the owner's scale, scene touches and the menu together. setOpen keeps open_ and
 * the shared list of open dialogs in step, and isOpenOn reads that list.
 */
#include "promo/exitMenu.h"

#include "base/NDKHelper.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "engine/ui.h"
#include "promo/Promotion.h"
#include "promo/promo_rules.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kOwnAppId = "net.kestrelworks.Lumarelle";

eng::UserDefault& settings() {
  return eng::Director::instance().settings();
}

// A null button is never hit, so the nodes missing from the plain panel need no test of their own.
// The point must be in the space of the button's parent.
bool hit(eng::Node* button, eng::Vec2 point) {
  return button && button->getBoundingBox().containsPoint(point);
}

} // namespace

std::shared_ptr<exitMenu> exitMenu::createExitMenu(eng::Menu* menu, eng::Node* layer) {
  auto dialog = std::make_shared<exitMenu>();
  if (!dialog->init(menu, layer)) return nullptr;
  return dialog;
}

namespace {
// The dialogs open now (few, mostly none): the screens ask every frame
// whether one is open on them.
std::vector<const exitMenu*>& openDialogs() {
  static std::vector<const exitMenu*> open;
  return open;
}
} // namespace

exitMenu::~exitMenu() {
  // The touch listener goes with this node; the back key is not tied to it.
  exit_.stopListening();
  setOpen(false);
}

void exitMenu::setOpen(bool open) {
  auto& all = openDialogs();
  // Removed before it is added, so opening twice leaves one entry and closing a closed dialog
  // changes nothing.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (open) all.push_back(this);
  open_ = open;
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
  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this, self](eng::Touch& touch) {
    if (self.expired()) return false;
    return onTouchBegan(touch.getLocation());
  };
  eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch,
                                                                                        this);

  Promotion::instance()->callForLinks();

  SendMessageWithParams("showAd");
  setSceneScale(owner_);
  // While "isOnLoading" is set, the ad just asked for is hidden again and the owner's vertical
  // scale goes back to 1. closeDialog repeats these steps.
  if (loading_) {
    SendMessageWithParams("hideAd");
    setOwnerScaleToOne();
  }

  // Until the delay ends, scene touches are off and onTouchBegan ignores the buttons because
  // ready_ is false; a counted server answer can set ready_ sooner.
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
  // The answer may come after the dialog is destroyed, so the weak handle is tested before `this`
  // is used; the trace needs only the answer.
  eng::Director::instance().http().get(request, [this, self](const eng::HttpResponse& r) {
    promo::traceHttp(r);
    if (self.expired()) return; // the dialog's scene is gone
    onHttpRequestCompleted(r);
  });
  return true;
}

void exitMenu::onExit() {
  loadAd::onExit();
  exit_.stopListening();
}

void exitMenu::setOwnerScaleToOne() {
  if (owner_) owner_->setScaleY(1.0);
}

void exitMenu::loadDefault() {
  exit_.build(this, "exitMenu.csb");
  if (exit_.text) {
    if (eng::Node* question = exit_.text->getChildByName("Sprite_1")) {
      auto p = question->getPosition();
      question->setPosition(p.x, p.y + 80);
    }
  }
  registerBackKey();
}

// The body serves only as proof that the server answers. The apps shown come from the rules text
// stored earlier in the settings.
void exitMenu::onHttpRequestCompleted(const eng::HttpResponse& r) {
  if (!promo::answerCounts(r)) {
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
  // "NULL" is the default for a path that was never stored.
  if (path != "NULL") {
    picture = eng::Director::instance().textures().get(path);
    if (!picture) eng::log("exit picture %s cannot be shown; the plain dialog", path.c_str());
  }
  if (!exit_.buildPromotion(this, picture)) {
    loadDefault();
    return;
  }
  // A new panel stands at frame 0, its closed state, so the dialog must count as closed too.
  setOpen(false);
}

void exitMenu::registerBackKey() {
  // When the picture cannot be shown, loadDefault and then onHttpRequestCompleted both get here;
  // the second call does nothing because the listener exists.
  exit_.listenForBackKey(this, [this] { onBackKey(); });
}

void exitMenu::onBackKey() {
  if (!exit_.root) return;
  if (open_)
    closeDialog();
  else
    openDialog();
}

bool exitMenu::isOpenOn(const eng::Node* layer) {
  if (!layer) return false;
  // Only the direct parent counts: a dialog deeper below `layer` is not found.
  for (const exitMenu* dialog : openDialogs())
    if (dialog->getParent() == layer) return true;
  return false;
}

void exitMenu::openDialog() {
  // Cropped before the animation starts, so each opening shows its newly drawn row from the first
  // frame; the plain panel has no icons and is left alone.
  exit_.cropIcons();
  setOpen(true);
  SendMessageWithParams("hideAd");
  setOwnerScaleToOne();
  disableSceneTouch();
  exit_.play("exitIn");
  if (menu_) menu_->setEnabled(false);
}

void exitMenu::closeDialog() {
  setOpen(false);
  loading_ = settings().getBoolForKey("isOnLoading", false);
  SendMessageWithParams("showAd");
  setSceneScale(owner_);
  if (loading_) {
    SendMessageWithParams("hideAd");
    setOwnerScaleToOne();
  }
  // Scene touches return after half a second, while the menu is enabled at once.
  runAction(eng::seq(eng::delay(0.5), eng::call([this] { enableSceneTouch(); })));
  exit_.play("exitOut");
  if (menu_) menu_->setEnabled(true);
}

bool exitMenu::onTouchBegan(eng::Vec2 world) {
  if (!ready_ || !exit_.text) return false;
  // The buttons are children of "text", so the touch is moved into its space before their boxes
  // are tested.
  const eng::Vec2 p = exit_.text->convertToNodeSpace(world);
  // Each button is tested on its own; the closed panel keeps them off screen.
  if (hit(exit_.no, p)) closeDialog();
  if (hit(exit_.rateus, p)) {
    closeDialog();
    promo::openStorePage(kOwnAppId, "rate button");
  }
  if (hit(exit_.exitAd0, p)) {
    closeDialog();
    // closeDialog leaves iconRow as it was, so iconApp still names the app on the touched icon: in
    // row 1, icon 0 is ids[2].
    promo::openStorePage(exit_.iconApp(0), "exit icon");
  }
  if (hit(exit_.exitAd1, p)) {
    closeDialog();
    promo::openStorePage(exit_.iconApp(1), "exit icon");
  }
  if (hit(exit_.yes, p)) eng::Director::instance().end(0);
  return false;
}
