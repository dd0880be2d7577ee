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
#include "promo/exitMenu.h"
#include "screens/Screens.h"

#include <algorithm>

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
  if (!parent) return nullptr;
  eng::Node* n = parent->getChildByPath(path);
  if (!n) eng::reportMissing("node", parent->getName() + "/" + path);
  return n;
}

eng::TimelinePtr LevelBase::attachTimeline(eng::Node* node, const std::string& file) {
  auto tl = holdTimeline(node, file);
  if (node) timelines_[node] = tl;
  return tl;
}

void LevelBase::LoadButton() {
  // 1. The hint hand keeps tapping, unseen until a step shows it.
  if (layout_.hintHand) {
    hand_ = lookup(hintHost_ ? hintHost_ : sceneRoot_, "HandPointer");
    handTimeline_ = attachTimeline(hand_, "HandAni1.csb");
    if (hand_) hand_->setVisible(false);
    handTimeline_->play("HandAni", true);
  }
  // 2-3. Photo, next and home.
  auto button = [this](const char* picture, eng::Vec2 at) {
    auto b = eng::Sprite::create(picture);
    b->setPosition(at);
    addChild(b, 1);
    return b.get();
  };
  if (layout_.photoButton) photoButton_ = button("camera.png", layout_.photoPosition);
  if (layout_.nextButton) nextButton_ = button("next.png", layout_.nextPosition);
  homeButton_ = button("home.png", layout_.homePosition);
  // 4. Sound.
  addSoundButton(layout_.soundPosition, this);
  // 5. The popups.
  if (!layout_.popupFile.empty()) {
    auto bg = eng::loadSceneFile(layout_.popupFile);
    bg->setPosition(320, 480);
    bg->setAnchorPoint({0.5, 0.5});
    addChild(bg, layout_.popupZ);
    popupBg_ = bg.get();
    popupBgTimeline_ = attachTimeline(popupBg_, layout_.popupFile);
    for (int n = 1; n <= layout_.popupCount; ++n) {
      eng::Node* pop = lookup(popupBg_, "Pop" + std::to_string(n));
      popups_.push_back(pop);
      popupTimelines_.push_back(
          attachTimeline(pop, layout_.popupPrefix + std::to_string(n) + ".csb"));
    }
  }
  // 6. Explosion, touch sparkle, dress sparkle.
  explosion_ = addStoppedParticles(this, "particles/explosion.plist", {320, 480}, 5);
  sparkle_ = addStoppedParticles(this, "particles/tinyExp.plist", {320, 480}, 6);
  dressSparkle_ =
      addStoppedParticles(this, layout_.dressSparkleFile, layout_.dressSparklePosition, 6);
  // 7. The photo frame.
  auto frame = eng::Sprite::create("frame.png");
  frame->setPosition(0, 0);
  frame->setAnchorPoint({0, 0});
  frame->setVisible(false);
  addChild(frame, 20);
  photoFrame_ = frame.get();
  // 8. The completion effect's five stars.
  if (layout_.completionEffect) {
    auto effect = eng::loadSceneFile("CompletionEffect.csb");
    effect->setPosition(320, 480);
    effect->setAnchorPoint({0.5, 0.5});
    addChild(effect, 5);
    completion_ = effect.get();
    for (int i = 0; i < 5; ++i) {
      stars_[i] =
          dynamic_cast<eng::ParticleSystem*>(lookup(completion_, "Star" + std::to_string(i + 1)));
      if (stars_[i]) stars_[i]->stop();
    }
  }
  // 9. The advertising loading screen covers the level's first seconds.
  loadInterAd(this, nullptr);
}

void LevelBase::onEnter() {
  loadAd::onEnter();
  if (auto dialog = exitMenu::createExitMenu(nullptr, this)) addChild(dialog, 100);
}

void LevelBase::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  checkContentRules();
  startLevel();
}

// ------------------------------------------------------------- touches

eng::Rect LevelBase::boxInLayer(const eng::Node* node) const {
  if (!node) return {};
  eng::Rect box = node->getBoundingBox();
  const eng::Node* parent = node->getParent();
  if (!parent || parent == this) return box;
  // The box's corners through every container up to the world, then into
  // the layer: the hull of the four.
  eng::Vec2 corners[4] = {{box.minX(), box.minY()},
                          {box.maxX(), box.minY()},
                          {box.minX(), box.maxY()},
                          {box.maxX(), box.maxY()}};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto c : corners) {
    eng::Vec2 p = convertToNodeSpace(parent->convertToWorldSpace(c));
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool LevelBase::hits(const eng::Node* node, eng::Vec2 point) const {
  return node && boxInLayer(node).containsPoint(point);
}

bool LevelBase::meets(const eng::Node* a, const eng::Node* b) const {
  return a && b && boxInLayer(a).intersectsRect(boxInLayer(b));
}

bool LevelBase::onTouchBegan(eng::Vec2 location) {
  if (!isSceneTouchEnable()) return false;
  eng::Vec2 p = convertToNodeSpace(location);
  if (busy_ || capturing_) return false;
  // A button that is hidden (while a photo is taken) cannot be pressed.
  touchedSomething_ = false;
  if (homeButton_ && homeButton_->isVisible() && hits(homeButton_, p)) {
    touchedSomething_ = true;
    goHome();
  }
  if (nextButton_ && nextButton_->isVisible() && hits(nextButton_, p)) {
    touchedSomething_ = true;
    goNext();
  }
  if (photoButton_ && photoButton_->isVisible() && photoReady_ && photoAllowed() &&
      hits(photoButton_, p)) {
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

void LevelBase::goHome() {
  disableSceneTouch();
  stopAllActions();
  stopAllEffect();
  playEffect("sounds/selection.mp3");
  // The map's hint then marks the level after this one.
  eng::Director::instance().settings().setIntegerForKey("HandPointerPosition",
                                                        layout_.number >= 10 ? 0 : layout_.number);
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
  if (!node) return {320, 480};
  eng::Rect box = node->getBoundingBox();
  eng::Vec2 mid{box.midX(), box.midY()};
  return node->getParent() ? node->getParent()->convertToWorldSpace(mid) : mid;
}

eng::Vec2 LevelBase::hintTip() const {
  if (!hand_) return {320, 480};
  // The hand's box has the fingertip on its bottom edge, a little right of
  // its left side.
  eng::Rect box = hand_->getBoundingBox();
  eng::Vec2 tip{box.minX() + 37, box.minY()};
  return hand_->getParent() ? hand_->getParent()->convertToWorldSpace(tip) : tip;
}
