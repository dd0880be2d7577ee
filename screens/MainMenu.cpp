/*
 * Runs the main menu, which leads to the level map or, through the parental gate, to a store
 * search. init() loads the menu scene and finds its animated parts; onEnter() adds the music, the
 * sound button and the promotion panel. The animation loops begin only after the transition, when
 * transitionFinished_ also lets the autoplay step go ahead. Touches are compared with the parts'
 * boxes by hand, and a tap on play shuts off all input before the scene changes.
 */
#include "screens/MainMenu.h"

#include "base/NDKHelper.h"
#include "base/ParentalGate.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "promo/mainAd.h"
#include "screens/Screens.h"

namespace {
constexpr const char* kStoreSearch = "market://search?q=pub:Kestrel+Works";
} // namespace

std::shared_ptr<eng::Scene> MainMenu::createScene() {
  auto scene = eng::Scene::createWithPhysics();
  auto layer = std::make_shared<MainMenu>();
  layer->init();
  scene->addChild(layer);
  return scene;
}

// Stores the part in the caller's member through the reference and returns the timeline held for
// it. Direct children are tried before the whole tree, and a part found deeper is logged but used.
// menuScene_ is used unchecked, so it must be set first.
eng::TimelinePtr MainMenu::holdChild(eng::Node*& node, const std::string& name,
                                     const std::string& timelineFile) {
  node = menuScene_->getChildByName(name);
  if (!node) {
    node = menuScene_->findByName(name);
    if (node) eng::log("main menu: \"%s\" found deeper than expected", name.c_str());
  }
  if (!node) eng::log("main menu: no \"%s\" in the menu scene", name.c_str());
  return holdTimeline(node, timelineFile);
}

bool MainMenu::init() {
  setName("MainMenu");
  auto& d = eng::Director::instance();
  // Empties the cache before this screen's own pictures are loaded into it.
  d.textures().removeAllTextures();

  // The accelerometer is on, but the menu does nothing with it.
  ignoreAccelerometer(this);

  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this](eng::Touch& t) { return onTouchBegan(t); };
  touch->onTouchMoved = [](eng::Touch&) {};
  touch->onTouchEnded = [](eng::Touch&) {};
  d.getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, this);

  // The map's hint starts again at the first level.
  d.settings().setIntegerForKey("HandPointerPosition", 0);

  auto menuScene = eng::loadSceneFile("MainMenu.csb");
  menuScene->setPosition(320, 480);
  menuScene->setAnchorPoint({0.5, 0.5});
  addChild(menuScene, 0);
  // Must be set before the holdChild() calls below, which search in it.
  menuScene_ = menuScene.get();
  menuTimeline_ = holdTimeline(menuScene_, "MainMenu.csb");

  moreFunTimeline_ = holdChild(moreFun_, "moreFun", "MoreFun.csb");
  titleTimeline_ = holdChild(title_, "Title", "MainTitle.csb");
  playTimeline_ = holdChild(play_, "Play", "MainPlay.csb");
  boyTimeline_ = holdChild(boy_, "ChBg", "MainBoy.csb");
  busy_ = false;
  return true;
}

void MainMenu::onEnter() {
  loadAd::onEnter();
  playbackGroundMusic("sounds/bg.mp3");
  auto buttons = std::make_shared<eng::FingerButtons>(this);
  addSoundButton({40, 60}, this, buttons);
  traceButtons({"screen", getName()}, *buttons, {{"sound", soundButton()}});

  // Covers what lies above the design area when a banner squeezes the scene.
  auto band = eng::Sprite::create("black.png");
  // Anchored at its lower left corner, the band grows upwards from y 960, the top edge of a menu
  // centred at 480, and so covers none of the menu itself. Its order 20 puts it over the menu but
  // under the panel at 30.
  band->setAnchorPoint({0, 0});
  band->setScale(9.8, 10);
  band->setPosition(0, 960);
  addChild(band, 20);

  auto& s = eng::Director::instance().settings();
  s.setBoolForKey("bannerAllowed", true);
  auto panel = mainAd::createmainAd(nullptr, this);
  s.setBoolForKey("isAdShowing", false);
  s.setBoolForKey("isOnMain", true);
  SendMessageWithParams("hideAd");
  // Back to full height once the banner has been told to hide, in case the layer was squeezed for
  // it.
  setScaleY(1.0);
  // There may be no panel to show; the menu then goes without one.
  if (panel) addChild(panel, 30);
}

void MainMenu::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  transitionFinished_ = true;
  playEffect("sounds/welcome.mp3");

  // Runs once, because these three timelines loop by themselves.
  runAction(eng::seq(eng::delay(1), eng::call([this] {
                       playTimeline_->play("playAni", true);
                       moreFunTimeline_->play("moreAni", true);
                       titleTimeline_->play("TitleAni", true);
                     })));
  // The boy's two animations share one timeline, so they are played in turn and not looped.
  // Counting the delays, "Breath" starts at 0.5 and "MainAni" at 2.5, and the round repeats after
  // 6.5.
  runAction(eng::repeatForever(eng::seq(
      eng::delay(0.5), eng::call([this] { boyTimeline_->play("Breath", false); }), eng::delay(2),
      eng::call([this] { boyTimeline_->play("MainAni", false); }), eng::delay(4))));
  runAction(eng::repeatForever(eng::seq(eng::delay(6), eng::call([this] { playExpression(); }))));
}

void MainMenu::playExpression() {
  // The remainder is 0, 1 or 2, so the files "0.mp3" to "2.mp3" must exist; another expression
  // needs a larger divisor here.
  unsigned n = eng::Director::instance().random() % 3;
  playEffect("sounds/expressions/" + std::to_string(n) + ".mp3");
}

bool MainMenu::onTouchBegan(eng::Touch& touch) {
  if (!isSceneTouchEnable()) return false;
  // Brought into this layer's coordinates for the comparison with the boxes from getChildRect().
  eng::Vec2 p = convertToNodeSpace(touch.getLocation());

  if (moreFun_ && getChildRect(menuScene_, moreFun_).containsPoint(p)) {
    // Silences the welcome or an expression first; after playEffect() it would stop the selection
    // sound too.
    stopAllEffect();
    playEffect("sounds/selection.mp3");
    // The store is opened from the callback, so it is the parental gate that decides whether and
    // when that happens.
    ParentalGate::beforeLeaving([] { eng::Director::instance().openUrl(kStoreSearch); });
  }

  if (play_ && getChildRect(menuScene_, play_).containsPoint(p)) {
    stopAllEffect();
    playEffect("sounds/selection.mp3");
    disableSceneTouch();
    // Nothing may react any more: a second tap finds no listener at all.
    eng::Director::instance().getEventDispatcher().removeAllEventListeners();
    // The action runs on the play button and not on this layer, because stopAllActions() inside it
    // ends the layer's own actions: the animation loops and the expressions. The scene change thus
    // also happens outside the touch handler.
    play_->runAction(eng::call([this] {
      stopAllActions();
      runScene(screens::selection());
    }));
    return false;
  }

  return !busy_;
}

std::vector<autoplay::Step> MainMenu::walkthrough() {
  autoplay::Step play;
  play.label = "play";
  // Asks for the finished transition as well as for open touches, so the autoplay does not tap
  // while the menu is still coming in. After a tap on play disableSceneTouch() makes it false
  // again.
  play.ready = [](eng::Node* layer) {
    auto* menu = dynamic_cast<MainMenu*>(layer);
    return menu && menu->isTransitionFinished() && menu->isSceneTouchEnable() &&
           autoplay::isShown(menu->playButton());
  };
  play.from = [](eng::Node* layer) {
    // Stays the middle of the menu if the layer is no MainMenu or the button gives no centre.
    eng::Vec2 p{320, 480};
    if (auto* menu = dynamic_cast<MainMenu*>(layer)) autoplay::centreOf(menu->playButton(), p);
    return p;
  };
  return {play};
}

namespace screens {
std::shared_ptr<eng::Scene> mainMenu() {
  return MainMenu::createScene();
}
} // namespace screens
