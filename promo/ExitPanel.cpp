/*
 * Loads an exit panel from a scene file and keeps plain pointers to its buttons for the dialog
 * that drives it. buildPromotion runs build first, then fills in the stored apps and puts one
 * picture on both icons. cropIcons chooses the part each icon shows, so it has an effect only
 * after a promotion build.
 */
#include "promo/ExitPanel.h"

#include "base/Animations.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "promo/promo_rules.h"

void ExitPanel::build(eng::Node* parent, const std::string& file) {
  if (root) root->removeFromParent();
  auto panel = eng::loadSceneFile(file);
  panel->setPosition(320, 480);
  panel->setAnchorPoint({0.5, 0.5});
  panel->setGlobalZOrder(20);
  parent->addChild(panel);
  root = panel.get();
  timeline = holdTimeline(root, file);
  text = root->getChildByName("text");
  if (!text) eng::reportMissing("node", file + ":text");
  // Looks below "text"; a missing node is reported and comes back null, so users of these pointers
  // must test them.
  auto child = [this, &file](const char* name) -> eng::Node* {
    eng::Node* n = text ? text->getChildByName(name) : nullptr;
    if (!n) eng::reportMissing("node", file + ":text/" + name);
    return n;
  };
  yes = child("yes");
  no = child("no");
  // Cleared first, so a rebuild as the plain variant keeps no pointer into the removed panel.
  rateus = nullptr;
  exitAd0 = exitAd1 = nullptr;
  if (file == "exitMenuPort.csb") {
    rateus = child("rateus");
    exitAd0 = dynamic_cast<eng::Sprite*>(child("exitAd_0"));
    exitAd1 = dynamic_cast<eng::Sprite*>(child("exitAd_1"));
  }
}

void ExitPanel::cropIcons() {
  if (!exitAd0 && !exitAd1) return;
  iconRow = int(eng::Director::instance().random() % 2);
  // Row 1 gives top = 200: the icons cut at (0, 200) and (200, 200), and iconApp then reads ids[2]
  // and ids[3].
  const double top = iconRow * kIconSize, size = kIconSize;
  if (exitAd0) exitAd0->setTextureRect({0, top, size, size});
  if (exitAd1) exitAd1->setTextureRect({size, top, size, size});
}

bool ExitPanel::buildPromotion(eng::Node* parent, eng::TexturePtr picture) {
  if (!picture) return false;
  build(parent, "exitMenuPort.csb");
  auto& s = eng::Director::instance().settings();
  ids = promo::parseExitRules(s.getStringForKey("rulesExitMetaResponce", "NULL")).ids;
  if (exitAd0) exitAd0->setTexture(picture);
  if (exitAd1) exitAd1->setTexture(picture);
  return true;
}

void ExitPanel::listenForBackKey(eng::Node* owner, std::function<void()> onBack) {
  if (backKey) return;
  // The listener has a fixed priority and is not tied to a node, so it checks this weak handle
  // before calling onBack.
  std::weak_ptr<eng::Node> alive = owner->handle();
  backKey = eng::KeyListener::create();
  backKey->onKeyPressed = [alive, onBack](eng::KeyCode code) {
    if (alive.expired()) return;
    if (code == eng::KeyCode::Back || code == eng::KeyCode::Backspace) onBack();
  };
  eng::Director::instance().getEventDispatcher().addEventListenerWithFixedPriority(
      backKey, kBackKeyPriority);
}

void ExitPanel::stopListening() {
  if (backKey) eng::Director::instance().getEventDispatcher().removeEventListener(backKey.get());
}
