#include "screens/GamePlaySceneSnapShot.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/ui.h"
#include "promo/exitMenu.h"
#include "screens/Screens.h"

std::shared_ptr<eng::Scene> GamePlaySceneSnapShot::createScene() {
  auto scene = eng::Scene::create();
  auto layer = std::make_shared<GamePlaySceneSnapShot>();
  layer->init();
  scene->addChild(layer);
  return scene;
}

bool GamePlaySceneSnapShot::init() {
  setName("GamePlaySceneSnapShot");
  auto handler = [this](eng::MenuItemImage* s) { eventHandler(s); };

  auto home = eng::MenuItemImage::create("home.png", "home.png", handler);
  home->setPosition(84, 220);
  home->setName("home");
  scaleUpDown(home.get(), 0.3, 1.1, 1);
  homeItem_ = home.get();

  auto replay = eng::MenuItemImage::create("replay.png", "replay.png", handler);
  replay->setPosition(84, 80);
  replay->setName("replay");
  scaleUpDown(replay.get(), 0.3, 1.1, 1);
  replayItem_ = replay.get();

  auto menu = eng::Menu::createWithItems({home, replay});
  menu->setPosition(0, 0);
  menu->setName("menu");
  menu_ = menu.get();
  addChild(menu, 5);
  auto buttons = std::make_shared<eng::FingerButtons>(this);
  buttons->addItem(homeItem_);
  buttons->addItem(replayItem_);
  menu_->setFingerButtons(buttons);
  traceButtons({"screen", getName()}, *buttons, {{"home", homeItem_}, {"replay", replayItem_}});

  showPhoto();
  eng::Director::instance().textures().removeUnusedTextures();

  if (auto dialog = exitMenu::createExitMenu(nullptr, this)) {
    dialog->setGlobalZOrder(10);
    addChild(dialog, 30);
  }
  return true;
}

void GamePlaySceneSnapShot::showPhoto() {
  auto& d = eng::Director::instance();
  // The cache keys pictures by path: an earlier capture nobody shows any more
  // must not stand in for the one just taken.
  d.textures().removeUnusedTextures();
  std::string path = d.files().getWritablePath() + kPhotoFile;
  auto texture = d.textures().getResolved(path);
  if (!texture || texture->width <= 0 || texture->height <= 0) {
    eng::log("photo screen: no picture at %s, showing a plain background", path.c_str());
    showNoPhoto();
    return;
  }
  auto photo = eng::Sprite::create();
  photo->setTexture(texture);
  photo->setPosition(0, 0);
  photo->setAnchorPoint({0, 0});
  photo->setName("photo");
  addChild(photo, 0);
  photo_ = photo.get();

  fillView(photo.get());
}

// The view stretches the design area over the window, so a picture that
// covers the visible area in design points fills the window at any size; the
// capture's pixels count as points, each direction on its own.
void GamePlaySceneSnapShot::fillView(eng::Node* picture) {
  auto& d = eng::Director::instance();
  eng::Size visible = d.getVisibleSize();
  eng::Rect box = picture->getBoundingBox();
  if (box.size.width <= 0 || box.size.height <= 0) return;
  picture->setPosition(d.getVisibleOrigin());
  picture->setScale(visible.width / box.size.width, visible.height / box.size.height);
}

// Without a usable capture the screen still looks like the game: the empty
// photo card, with both buttons as usual.
void GamePlaySceneSnapShot::showNoPhoto() {
  auto card = eng::Sprite::create(kNoPhotoPicture);
  card->setAnchorPoint({0, 0});
  card->setName("noPhoto");
  addChild(card, 0);
  fillView(card.get());
}

void GamePlaySceneSnapShot::eventHandler(eng::MenuItemImage* sender) {
  if (!sender || (sender != homeItem_ && sender != replayItem_)) return;
  if (exitMenu::isOpenOn(this)) return; // the dialog's buttons only
  stopAllEffect();
  playEffect("sounds/selection.mp3");
  sender->setEnabled(false);
  eng::Director::instance().getEventDispatcher().removeAllEventListeners();
  if (sender == homeItem_)
    runScene(screens::mainMenu());
  else if (auto scene = screens::level(screens::levelCount())) // the party again
    runScene(scene);
}

namespace screens {
std::shared_ptr<eng::Scene> snapShot() {
  return GamePlaySceneSnapShot::createScene();
}
} // namespace screens
