#include "levels/LevelBase.h"

#include "base/NDKHelper.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "engine/ui.h"
#include "levels/LayerSpace.h"
#include "levels/Levels.h"
#include "promo/exitMenu.h"
#include "screens/Screens.h"

#include <algorithm>
#include <cstdio>

namespace {

eng::ParticleSystem* addStoppedParticles(eng::Node* layer, const std::string& file, eng::Vec2 at,
                                         int z) {
  auto p = eng::ParticleSystem::create(file);
  p->setPosition(at);
  layer->addChild(p, z);
  p->stop();
  return p.get();
}

} // namespace

// ------------------------------------------------------------- building

bool LevelBase::initLevel(eng::PhysicsWorld* world) {
  auto& d = eng::Director::instance();
  d.textures().removeAllTextures();
  // A level with a photo button is photographed: the renderer may get ready
  // for that while the level is built and played.
  if (layout_.photoButton && d.renderer()) d.renderer()->prepareForCapture();
  busy_ = false;
  setPhyWorld(world);

  auto& dispatcher = d.getEventDispatcher();
  // Nothing in a level moves by physics: every contact is refused.
  auto contact = eng::ContactListener::create();
  contact->onContactBegin = [](eng::PhysicsContact&) { return false; };
  contact->onContactPreSolve = [](eng::PhysicsContact&) { return false; };
  contact->onContactPostSolve = [](eng::PhysicsContact&) {};
  dispatcher.addEventListenerWithSceneGraphPriority(contact, this);
  ignoreAccelerometer(this);

  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this](eng::Touch& t) { return onTouchBegan(t.getLocation()); };
  touch->onTouchMoved = [this](eng::Touch& t) { onTouchMoved(t.getLocation()); };
  touch->onTouchEnded = [this](eng::Touch& t) { onTouchEnded(t.getLocation()); };
  touch->onTouchCancelled = [this](eng::Touch& t) { onTouchEnded(t.getLocation()); };
  dispatcher.addEventListenerWithSceneGraphPriority(touch, this);
  return true;
}

void LevelBase::setPhyWorld(eng::PhysicsWorld* world) {
  world_ = world;
  auto& d = eng::Director::instance();
  auto size = d.getVisibleSize();
  auto origin = d.getVisibleOrigin();
  auto edge = eng::Node::create();
  edge->setPosition(origin.x + size.width / 2, origin.y + size.height / 2);
  edge->setPhysicsBody(eng::PhysicsBody::createEdgeBox(size, {}, 3));
  addChild(edge);
}

void LevelBase::loadSceneRoot(const std::string& file) {
  auto root = eng::loadSceneFile(file);
  root->setPosition(320, 480);
  root->setAnchorPoint({0.5, 0.5});
  addChild(root, 0);
  sceneRoot_ = root.get();
  if (!hintHost_) hintHost_ = sceneRoot_;
  sceneTimeline_ = attachTimeline(sceneRoot_, file);
}

eng::Node* LevelBase::lookup(eng::Node* parent, const std::string& path) {
  return layerspace::lookup(parent, path);
}

eng::TimelinePtr LevelBase::attachTimeline(eng::Node* node, const std::string& file) {
  auto tl = holdTimeline(node, file);
  if (node) timelines_[node] = tl;
  return tl;
}

void LevelBase::LoadButton() {
  // The hint hand keeps tapping, unseen until a step shows it.
  if (layout_.hintHand) {
    eng::Node* hand = lookup(hintHost_ ? hintHost_ : sceneRoot_, "HandPointer");
    placeHintHand(hand, attachTimeline(hand, "HandAni1.csb"));
  }
  auto button = [this](const char* picture, eng::Vec2 at) {
    auto b = eng::Sprite::create(picture);
    b->setPosition(at);
    addChild(b, 1);
    return b.get();
  };
  // Photo, next and home sit over the scene; a photo hides them first.
  if (layout_.photoButton) photoButton_ = button("camera.png", layout_.photoPosition);
  if (layout_.nextButton) nextButton_ = button("next.png", layout_.nextPosition);
  homeButton_ = button("home.png", layout_.homePosition);
  photoButtons_ = {nextButton_, homeButton_, photoButton_};
  // They are drawn smaller than a finger: each takes taps round its middle,
  // the sound button too, where no row or grid cell is drawn.
  buttons_ = std::make_shared<eng::FingerButtons>(this);
  buttons_->add(homeButton_);
  buttons_->add(nextButton_);
  buttons_->add(photoButton_, [this] {
    return eng::isVisibleOnStage(photoButton_) && photoReady_ && photoAllowed();
  });
  buttons_->setTakenElsewhere([this](eng::Vec2 world) { return drawnTargetAt(world); });
  addSoundButton(layout_.soundPosition, this, buttons_);
  // Where the buttons stand, how big they are drawn and where they take
  // taps, so the content check can tell that none is cut off, drawn on
  // another or too small for a finger.
  traceButtons({"level", std::int64_t(layout_.number)}, *buttons_,
               {{"home", homeButton_},
                {"next", nextButton_},
                {"photo", photoButton_},
                {"sound", soundButton()}});
  if (!layout_.popupFile.empty())
    buildPopups(layout_.popupFile, layout_.popupZ, layout_.popupPrefix, layout_.popupCount,
                [this](eng::Node* n, const std::string& file) { return attachTimeline(n, file); });
  // The particles wait stopped until the story or a touch starts them.
  explosion_ = addStoppedParticles(this, "particles/explosion.plist", {320, 480}, 5);
  sparkle_ = addStoppedParticles(this, "particles/tinyExp.plist", {320, 480}, 6);
  dressSparkle_ =
      addStoppedParticles(this, layout_.dressSparkleFile, layout_.dressSparklePosition, 6);
  // The frame a photo is taken in, over everything.
  auto frame = eng::Sprite::create("frame.png");
  frame->setPosition(0, 0);
  frame->setAnchorPoint({0, 0});
  frame->setVisible(false);
  addChild(frame, 20);
  photoFrame_ = frame.get();
  // In every photo, it may be decoded while the level plays.
  if (auto* r = eng::Director::instance().renderer();
      r && layout_.photoButton && frame->getTexture())
    r->prepareForCapture({frame->getTexture()->id});
  if (layout_.completionEffect) buildCompletionEffect();
  // The advertising loading screen covers the level's first seconds.
  loadInterAd(this, nullptr);
}

void LevelBase::onEnter() {
  loadAd::onEnter();
  // Read, never written, in play: the grown-ups' choice from outside.
  idleHints_ = eng::Director::instance().settings().getBoolForKey(kIdleHintsKey, true);
  scheduleUpdate();
  if (auto dialog = exitMenu::createExitMenu(nullptr, this)) addChild(dialog, 100);
}

void LevelBase::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  checkContentRules();
  startLevel();
}

// ------------------------------------------------------------- touches

eng::Rect LevelBase::boxInLayer(const eng::Node* node) const {
  return layerspace::boxIn(this, node);
}

bool LevelBase::hits(const eng::Node* node, eng::Vec2 point) const {
  return layerspace::hits(this, node, point);
}

bool LevelBase::meets(const eng::Node* a, const eng::Node* b) const {
  return layerspace::meet(this, a, b);
}

bool LevelBase::touchBegan(eng::Vec2 location) {
  if (!isSceneTouchEnable()) return false;
  eng::Vec2 p = convertToNodeSpace(location);
  if (busy_ || capturing_) return false;
  // A button that is hidden (while a photo is taken) cannot be pressed.
  touchedSomething_ = false;
  eng::Node* button = buttons_ ? buttons_->reached(location) : nullptr;
  if (button && button == homeButton_) {
    touchedSomething_ = true;
    goHome();
  }
  if (button && button == nextButton_) {
    touchedSomething_ = true;
    goNext();
  }
  if (button && button == photoButton_) {
    touchedSomething_ = true;
    forwardButtonTapped();
    photoReady_ = false;
  }
  if (layout_.touchSparkle && sparkle_) {
    sparkle_->setPosition(p);
    sparkle_->resetSystem();
  }
  bool claimed = levelTouchBegan(p);
  // While the level waits for the child, a tap beside everything gets a soft
  // sound with its sparkle: "not there". Taps during the story stay quiet.
  if (layout_.touchSparkle && sparkle_ && !touchedSomething_ && waitsForTheChild())
    playEffect(kWrongTapSound);
  return claimed;
}

bool LevelBase::waitsForTheChild() const {
  return std::any_of(actions_.begin(), actions_.end(),
                     [](const PlayerAction& a) { return a.enabled; });
}

bool LevelBase::levelTouchBegan(eng::Vec2 p) {
  bool hit = touchActions(p);
  return layout_.claimsEveryTouch || hit;
}

void LevelBase::onTouchMoved(eng::Vec2 location) {
  eng::Vec2 p = convertToNodeSpace(location);
  if (layout_.touchSparkle && sparkle_) sparkle_->setPosition(p);
  moveActions(p);
  levelTouchMoved(p);
}

void LevelBase::onTouchEnded(eng::Vec2 location) {
  eng::Vec2 p = convertToNodeSpace(location);
  if (layout_.touchSparkle && sparkle_) sparkle_->stop();
  releaseActions();
  levelTouchEnded(p);
}

void LevelBase::onExitTransitionDidStart() {
  loadAd::onExitTransitionDidStart();
  stopAllActions();
  if (loopsPlaying()) stopAllEffect();
}

void LevelBase::goHome() {
  disableSceneTouch();
  stopAllActions();
  stopAllEffect();
  playEffect("sounds/selection.mp3");
  // The map's hint then marks the level after this one.
  eng::Director::instance().settings().setIntegerForKey(
      "HandPointerPosition", layout_.number >= levels::kCount ? 0 : layout_.number);
  eng::Director::instance().getEventDispatcher().removeAllEventListeners();
  runWithInterScene(screens::selection());
}

void LevelBase::goNext() {
  playEffect("sounds/selection.mp3");
  stopAllEffect();
  disableSceneTouch();
  eng::Director::instance().getEventDispatcher().removeAllEventListeners();
  runWithInterScene(screens::level(layout_.number + 1));
}

eng::Vec2 LevelBase::centreInWorld(const eng::Node* node) {
  return layerspace::centreInWorld(node);
}

ChoiceGrid* LevelBase::gridOf(eng::Node* layer) {
  auto* level = dynamic_cast<LevelBase*>(layer);
  return level ? &level->grid_ : nullptr;
}

bool LevelBase::offered(eng::Node* layer) {
  auto* level = dynamic_cast<LevelBase*>(layer);
  return level && level->takesTouches();
}
