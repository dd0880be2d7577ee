/*
 * Shows the map on which the child picks a level, and hands over to that level or back to the main
 * menu. init() loads the map and derives hintRow_ from a stored setting; the hand, the star, the
 * "next" marks, the prefetched level and the autoplay step all follow from that one row. The
 * dolphins and the preloading wait until the transition has finished. The first accepted level tap
 * sets started_ and removes the event listeners, so a second tap cannot start another scene.
 */
#include "screens/GamePlaySceneSelection.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "promo/exitMenu.h"
#include "screens/HintTrace.h"
#include "screens/Screens.h"

// Rows count from 0, levels and button names from 1. With ten levels a stored 3 stays row 3 and
// means level 4, while 10 or -1 becomes row 0 and means level 1. The check keeps hintRow_ + 1
// within the levels that exist.
int GamePlaySceneSelection::hintRowFor(int stored) {
  if (stored >= 0 && stored < screens::levelCount()) return stored;
  eng::log("level map: \"HandPointerPosition\" %d is no level, the hint shows the first", stored);
  return 0;
}

std::shared_ptr<eng::Scene> GamePlaySceneSelection::createScene() {
  auto scene = eng::Scene::create();
  auto layer = std::make_shared<GamePlaySceneSelection>();
  layer->init();
  scene->addChild(layer);
  return scene;
}

// Tries the map's direct children first and then the whole tree; a deeper hit is logged but still
// used. Gives null when the name is nowhere or map_ is not set yet, so it can serve only after
// init() has loaded the map.
eng::Node* GamePlaySceneSelection::mapChild(const std::string& name) {
  if (!map_) return nullptr;
  if (auto* n = map_->getChildByName(name)) return n;
  auto* n = map_->findByName(name);
  if (n)
    eng::log("level map: \"%s\" found deeper than expected", name.c_str());
  else
    eng::log("level map: no \"%s\" in the map", name.c_str());
  return n;
}

bool GamePlaySceneSelection::init() {
  setName("GamePlaySceneSelection");
  auto& d = eng::Director::instance();
  // Comes before this screen loads its own pictures, so that only those of earlier screens are
  // dropped.
  d.textures().removeAllTextures();

  ignoreAccelerometer(this);

  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  // A touch is claimed only while the scene takes touches and no level has been started; the empty
  // handlers below then let it pass without effect.
  touch->onTouchBegan = [this](eng::Touch&) { return isSceneTouchEnable() && !started_; };
  touch->onTouchMoved = [](eng::Touch&) {};
  touch->onTouchEnded = [](eng::Touch&) {};
  d.getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, this);

  selected_ = 0;
  started_ = false;

  auto home = eng::MenuItemImage::create("home.png", "home.png",
                                         [this](eng::MenuItemImage* s) { eventHandler(s); });
  home->setPosition(590, 150);
  home->setName("home");
  homeItem_ = home.get();
  auto menu = eng::Menu::createWithItems({home});
  menu->setPosition(0, 0);
  menu->setName("homeMenu");
  homeMenu_ = menu.get();
  addChild(menu, 100);

  // Both are drawn smaller than a finger and take taps round their middles.
  auto buttons = std::make_shared<eng::FingerButtons>(this);
  buttons->addItem(homeItem_);
  homeMenu_->setFingerButtons(buttons);
  addSoundButton({590, 60}, this, buttons);
  traceButtons({"screen", getName()}, *buttons, {{"home", homeItem_}, {"sound", soundButton()}});

  auto map = eng::loadSceneFile("SelectionScene.csb");
  map->setPosition(320, 480);
  map->setAnchorPoint({0.5, 0.5});
  addChild(map, 1);
  // Must be set before the first mapChild() call, which finds nothing without it.
  map_ = map.get();
  mapTimeline_ = holdTimeline(map_, "SelectionScene.csb");
  mapTimeline_->play("ButtonAni", true);

  balloons_ = mapChild("BallonBg");
  balloonTimeline_ = holdTimeline(balloons_, "SelectionBollonAni.csb");
  balloonTimeline_->play("BallonAni", true);

  if (auto* sea = mapChild("bg")) {
    for (std::size_t i = 0; i < dolphins_.size(); ++i) {
      std::string name = "Dolphin" + std::to_string(i + 1);
      // The dolphins, "Dolphin1" to "Dolphin4" for indexes 0 to 3, are expected right under "bg".
      // Only one that is not there goes through the wider search of mapChild(), which logs a
      // missing name.
      dolphins_[i] = sea->getChildByName(name);
      if (!dolphins_[i]) dolphins_[i] = mapChild(name);
    }
  }

  hand_ = mapChild("HandPointer");
  handTimeline_ = holdTimeline(hand_, "HandAni1.csb");
  handTimeline_->play("HandAni", true);
  star_ = mapChild("indiStar");
  // Goes before markNextLevel(), because it sets the hintRow_ that decides which mark stays
  // visible.
  placeHint();
  markNextLevel();
  hookLevelButtons();

  if (auto dialog = exitMenu::createExitMenu(homeMenu_, this)) addChild(dialog, 100);
  return true;
}

void GamePlaySceneSelection::placeHint() {
  // Without a stored value the hint starts at level 1. A stored 2 gives row 2, the map hint of
  // level 3 and the button "btn3".
  int stored = eng::Director::instance().settings().getIntegerForKey("HandPointerPosition", 0);
  hintRow_ = hintRowFor(stored);
  // Row v marks level v + 1: the one after the level last left by home.
  const screens::MapHint* row = screens::mapHint(hintRow_ + 1);
  // With no table entry the hand and the star stay where the map file put them, and hintBox_ stays
  // as it was; hintRow_ is already set and still steers the marks and the prefetch.
  if (!row) return;
  if (hand_) {
    hand_->setPosition(row->hand);
    hand_->setVisible(true);
  }
  if (star_) star_->setPosition(row->star);
  // Kept in a member so that the records of the hint's showing and hiding name the same box.
  hintBox_ = eng::boxIn(this, mapChild("btn" + std::to_string(hintRow_ + 1)));
}

void GamePlaySceneSelection::onEnter() {
  loadAd::onEnter();
  // The hint is traced as the map comes on stage, with what it points at
  // and what it must leave seen.
  if (hand_ && hand_->isVisible()) hinttrace::traceShownHand(this, hintBox_, "story", hand_);
}

// Sets each mark it finds to visible or hidden by comparing names: for row 2, "next3" shows and
// the others are hidden. The marks are looked up directly and not through mapChild(), so an absent
// one is skipped without a log entry.
void GamePlaySceneSelection::markNextLevel() {
  const std::string next = "next" + std::to_string(hintRow_ + 1);
  for (int n = 1; n <= 10; ++n)
    if (eng::Node* mark = map_ ? map_->getChildByName("next" + std::to_string(n)) : nullptr)
      mark->setVisible(mark->getName() == next);
}

void GamePlaySceneSelection::hookLevelButtons() {
  for (int n = 1; n <= screens::levelCount(); ++n) {
    auto* button = dynamic_cast<eng::Button*>(mapChild("btn" + std::to_string(n)));
    if (!button) continue;
    // A copy for each button, since the callback runs long after the loop has ended. "btn3" passes
    // 2, and levelButtonTouched() adds the 1 back.
    int index = n - 1;
    // The touch phase is ignored, so the first report from the button starts the level; later ones
    // stop at started_.
    button->setTouchCallback(
        [this, index](eng::Button*, eng::TouchPhase) { levelButtonTouched(index); });
  }
}

void GamePlaySceneSelection::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  // The level the hint points at is the one most likely tapped: its pictures
  // decode while the map is up.
  screens::prefetchLevel(hintRow_ + 1);
  // Any other level may be picked: its scene files are parsed meanwhile.
  screens::readLevelsAhead();
  // Builds an action that looks up dolphin i only when it runs. The index is captured by value
  // because swim's own parameter is gone by then.
  auto swim = [this](std::size_t i) {
    return eng::call(
        [this, i] { playAnimation(dolphins_[i], 25, "selectionData/Dolphin/", 0.1, 1, false); });
  };
  // Counting the delays alone, the dolphins are called at 1, 1.5, 2.5 and 3, and the round starts
  // again after 5.
  runAction(
      eng::repeatForever(eng::seq(eng::delay(1), swim(0), eng::delay(0.5), swim(1), eng::delay(1),
                                  swim(2), eng::delay(0.5), swim(3), eng::delay(2))));
}

void GamePlaySceneSelection::levelButtonTouched(int index) {
  selected_ = index;
  if (started_ || !isSceneTouchEnable()) return;
  started_ = true;
  if (homeMenu_) homeMenu_->setEnabled(false);
  playEffect("sounds/selection.mp3");
  // Takes away the listeners of the whole stage, not just this layer's, so no touch can interfere
  // while the scenes change.
  eng::Director::instance().getEventDispatcher().removeAllEventListeners();
  // The same condition as in onEnter(), so a hint is reported as hidden only if its hand was on
  // show.
  if (hand_ && hand_->isVisible()) {
    hand_->setVisible(false);
    hinttrace::traceHidden(hintBox_, "story");
  }
  if (auto scene = screens::level(selected_ + 1)) runScene(scene);
}

void GamePlaySceneSelection::eventHandler(eng::MenuItemImage* sender) {
  if (!sender || sender != homeItem_) return;
  // Ends the endless dolphin round, which runs as an action of this layer.
  stopAllActions();
  // Must precede playEffect(), or it would cut off the selection sound as well.
  stopAllEffect();
  homeItem_->setEnabled(false);
  playEffect("sounds/selection.mp3");
  eng::Director::instance().getEventDispatcher().removeAllEventListeners();
  runScene(screens::mainMenu());
}

std::vector<autoplay::Step> GamePlaySceneSelection::walkthrough() {
  // Finds the hinted button from the layer it is given instead of capturing this, and gives null
  // for another kind of layer. It searches the map directly, so repeated questions write nothing
  // to the log.
  auto hinted = [](eng::Node* layer) -> eng::Node* {
    auto* map = dynamic_cast<GamePlaySceneSelection*>(layer);
    if (!map || !map->map()) return nullptr;
    return map->map()->findByName("btn" + std::to_string(map->hintRow() + 1));
  };
  autoplay::Step tapLevel;
  tapLevel.label = "hinted level";
  // Holds the tap back until the hinted button is shown and levelButtonTouched() would accept it.
  tapLevel.ready = [hinted](eng::Node* layer) {
    auto* map = dynamic_cast<GamePlaySceneSelection*>(layer);
    return map && !map->isStarted() && map->isSceneTouchEnable() &&
           autoplay::isShown(hinted(layer));
  };
  tapLevel.from = [hinted](eng::Node* layer) {
    // The fallback point, the spot where the map is centred, in case the button gives no centre.
    eng::Vec2 p{320, 480};
    autoplay::centreOf(hinted(layer), p);
    return p;
  };
  return {tapLevel};
}

namespace screens {
std::shared_ptr<eng::Scene> selection() {
  return GamePlaySceneSelection::createScene();
}
} // namespace screens
