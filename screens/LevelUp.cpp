/*
 * Lays a popup over a finished level and turns taps on its three buttons into scene changes.
 * init() hides the level's menu, loads the board and finds its parts, but leaves touchEnabled_
 * off. showLevel() needs the timeline loaded there; it brings the board in, draws the rating and
 * opens that gate. From then on onTouchBegan() compares each touch with the buttons' boxes by
 * itself, without menu items.
 */
#include "screens/LevelUp.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/particles.h"
#include "engine/scene_file.h"
#include "engine/trace.h"
#include "engine/ui.h"
#include "promo/exitMenu.h"
#include "screens/Screens.h"

#include <cstdint>
#include <string>

std::shared_ptr<LevelUp> LevelUp::createLevelUp(eng::Menu* menu, eng::Node* layer, int level) {
  auto popup = std::make_shared<LevelUp>();
  if (!popup->init(menu, layer, level)) return nullptr;
  return popup;
}

bool LevelUp::init(eng::Menu* menu, eng::Node* layer, int level) {
  setName("LevelUp");
  // A plain pointer, used to ask whether the exit dialog is open on the level; the level's layer
  // must outlive the popup.
  owner_ = layer;
  level_ = level;

  // Swallows but never claims: the level underneath still sees every touch.
  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this](eng::Touch& t) { return onTouchBegan(t.getLocation()); };
  eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch,
                                                                                        this);
  touchEnabled_ = false;

  auto root = eng::loadSceneFile("levelUpMenu.csb");
  if (menu) {
    menu->setEnabled(false);
    menu->setVisible(false);
  }
  root->setPosition(320, 480);
  root->setAnchorPoint({0.5, 0.5});
  root->setScale(1.0);
  addChild(root, 15);
  root->setGlobalZOrder(10);
  root_ = root.get();

  timeline_ = eng::loadTimeline("levelUpMenu.csb");
  root_->runAction(timeline_);

  bg_ = root_->getChildByName("bg");
  if (!bg_) eng::reportMissing("node", "levelUpMenu.csb:bg");
  // Looks only at direct children of the board. A missing part is reported and comes back as null,
  // which the users below and in onTouchBegan() test for; a missing board has been reported once
  // already.
  auto child = [this](const std::string& name) -> eng::Node* {
    if (!bg_) return nullptr;
    eng::Node* n = bg_->getChildByName(name);
    if (!n) eng::reportMissing("node", "levelUpMenu.csb:bg/" + name);
    return n;
  };
  home_ = child("home");
  next_ = child("next");
  refresh_ = child("refresh");
  if (auto* number = dynamic_cast<eng::Sprite*>(child("levelNo")))
    number->setTexture("levelupNumebrs/" + std::to_string(level_) + ".png");
  for (int i = 0; i < 3; ++i) {
    stars_[i] = dynamic_cast<eng::ParticleSystem*>(child("particleStar" + std::to_string(i + 1)));
    // Kept still until showLevel() restarts the ones the rating calls for.
    if (stars_[i]) stars_[i]->stop();
  }
  return true;
}

void LevelUp::showLevel() {
  // The next level is built when the child taps next: its pictures decode
  // while the popup is up.
  screens::prefetchLevel(level_ + 1);
  runAction(eng::seq(
      eng::call([this] {
        playEffect("congratulation.mp3");
        timeline_->play("enter", false);
      }),
      eng::call([this] {
        touchEnabled_ = true;
        // One or two stars; a third is never drawn.
        rating_ = 1 + int(eng::Director::instance().random() % 2);
        eng::trace("popup", {{"level", std::int64_t(level_)}, {"rating", std::int64_t(rating_)}});
        timeline_->play("star" + std::to_string(rating_), false);
        // The first star bursts for either rating and the second only for 2, matching the "star1"
        // or "star2" animation just started.
        if (stars_[0]) stars_[0]->resetSystem();
        if (rating_ == 2 && stars_[1]) stars_[1]->resetSystem();
        if (rating_ == 3 && stars_[2]) stars_[2]->resetSystem();
      })));
}

void LevelUp::runSceneNumber(int n) {
  if (n < 1 || n > screens::levelCount()) return;
  runScene(screens::level(n));
}

bool LevelUp::onTouchBegan(eng::Vec2 location) {
  if (!touchEnabled_ || !bg_ || exitMenu::isOpenOn(owner_)) return false;
  // The buttons are children of the board, so their boxes are in its coordinates and the touch
  // must be too.
  eng::Vec2 p = bg_->convertToNodeSpace(location);
  // Sounds for any touch the open popup takes notice of, even one beside the buttons.
  playEffect("sounds/selection.mp3");
  auto hit = [&](eng::Node* button) { return button && button->getBoundingBox().containsPoint(p); };
  auto& dispatcher = eng::Director::instance().getEventDispatcher();
  if (hit(home_)) {
    // Removed before the scene changes, here and in the branches below: this method returns false,
    // so the level underneath would otherwise still react to the same touch.
    dispatcher.removeAllEventListeners();
    runScene(screens::selection());
  } else if (hit(refresh_)) {
    dispatcher.removeAllEventListeners();
    runSceneNumber(level_);
  } else if (hit(next_)) {
    dispatcher.removeAllEventListeners();
    // After level 4 this starts level 5, where refresh starts 4 again.
    runSceneNumber(level_ + 1);
  }
  return false; // the level underneath gets the touch too
}
