#include "levels/LevelBase.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "promo/NDKHelper.h"
#include "promo/exitMenu.h"
#include "screens/LevelUp.h"
#include "screens/Screens.h"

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
  return holdTimeline(node, file);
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
  startLevel();
}

// ------------------------------------------------------------- chain steps

LevelBase::Step LevelBase::sound(const std::string& file) {
  return eng::call([this, file] { playEffect(file); });
}

LevelBase::Step LevelBase::playOnce(const eng::TimelinePtr& tl, const std::string& animation) {
  eng::Timeline* t = tl.get();
  return eng::call([t, animation] {
    if (t) t->play(animation, false);
  });
}

LevelBase::Step LevelBase::playLooped(const eng::TimelinePtr& tl, const std::string& animation) {
  eng::Timeline* t = tl.get();
  return eng::call([t, animation] {
    if (t) t->play(animation, true);
  });
}

LevelBase::Step LevelBase::holdFrame(const eng::TimelinePtr& tl, int frame) {
  eng::Timeline* t = tl.get();
  return eng::call([t, frame] {
    if (!t) return;
    t->pause();
    t->gotoFrameAndPause(frame);
  });
}

LevelBase::Step LevelBase::showHint() {
  return eng::call([this] {
    if (hand_) hand_->setVisible(true);
  });
}

LevelBase::Step LevelBase::hideHint() {
  return eng::call([this] {
    if (hand_) hand_->setVisible(false);
  });
}

LevelBase::Step LevelBase::moveHint(eng::Vec2 position) {
  return eng::call([this, position] {
    if (hand_) hand_->setPosition(position);
  });
}

LevelBase::Step LevelBase::starBursts() {
  return eng::call([this] { ExplosionParticalPlay(); });
}

LevelBase::Step LevelBase::popupCome(int n) {
  return eng::call([this, n] {
    playEffect("sounds/popup-come.mp3");
    if (popupBgTimeline_) popupBgTimeline_->play("popcome" + std::to_string(n), false);
  });
}

LevelBase::Step LevelBase::popupSpeak(int n, const std::string& voice,
                                      const std::string& lipAnimation) {
  return eng::call([this, n, voice, lipAnimation] {
    playEffect(voice);
    if (n >= 1 && n <= int(popupTimelines_.size()))
      popupTimelines_[std::size_t(n - 1)]->play(lipAnimation, true);
  });
}

LevelBase::Step LevelBase::popupOut(int n, int frame) {
  return eng::call([this, n, frame] {
    if (n >= 1 && n <= int(popupTimelines_.size())) {
      auto& tl = popupTimelines_[std::size_t(n - 1)];
      tl->pause();
      tl->gotoFrameAndPause(frame);
    }
    if (popupBgTimeline_) popupBgTimeline_->play("PopUpOut" + std::to_string(n), false);
  });
}

LevelBase::Step LevelBase::popupText(int n, const std::string& animation) {
  return eng::call([this, n, animation] {
    if (n >= 1 && n <= int(popupTimelines_.size()))
      popupTimelines_[std::size_t(n - 1)]->play(animation, false);
  });
}

LevelBase::Step LevelBase::showLevelUp() {
  return eng::call([this] {
    auto popup = LevelUp::createLevelUp(nullptr, this, layout_.number);
    if (!popup) return;
    LevelUp* p = popup.get();
    addChild(popup, 20);
    p->showLevel();
  });
}

void LevelBase::runChain(std::vector<Step> steps) {
  runAction(eng::sequence(std::move(steps)));
}

void LevelBase::runForever(std::vector<Step> steps) {
  runAction(eng::repeatForever(eng::sequence(std::move(steps))));
}

void LevelBase::startExpressionLoop() {
  runForever({wait(6), then([this] {
                unsigned n = eng::Director::instance().random() % 3;
                playEffect("sounds/expressions/" + std::to_string(n) + ".mp3");
              })});
}

void LevelBase::ExplosionParticalPlay() {
  auto restart = [this](int i) {
    return eng::call([this, i] {
      if (stars_[i]) stars_[i]->resetSystem();
    });
  };
  runChain({restart(0), wait(1), restart(1), wait(1), restart(2), wait(1), restart(3), wait(1),
            restart(4)});
}

// ------------------------------------------------------------- dragging

int LevelBase::hitItem(const std::vector<DragItem>& items, eng::Vec2 point) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].enabled && hits(items[i].node, point)) return int(i);
  return -1;
}

void LevelBase::pickItem(DragItem& item, const eng::TimelinePtr& container,
                         const std::string& pickSound) {
  if (!pickSound.empty()) playEffect(pickSound);
  if (container) {
    container->pause();
    container->gotoFrameAndPause(item.restFrame);
  }
  if (item.marker) item.marker->setVisible(true);
  item.dragging = true;
}

int LevelBase::dragItems(std::vector<DragItem>& items, eng::Vec2 point) {
  int dropped = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    DragItem& it = items[i];
    if (!it.dragging || !it.node) continue;
    it.node->setPosition(point);
    if (dropped < 0 && it.target &&
        it.node->getBoundingBox().intersectsRect(it.target->getBoundingBox())) {
      if (it.marker) it.marker->setVisible(false);
      it.node->setVisible(false);
      it.enabled = false;
      it.dragging = false;
      dropped = int(i);
    }
  }
  return dropped;
}

void LevelBase::releaseItems(std::vector<DragItem>& items,
                             const std::function<void(int)>& afterGlide) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    DragItem& it = items[i];
    if (!it.dragging) continue;
    it.dragging = false;
    if (it.marker) it.marker->setVisible(false);
    if (it.node) it.node->runAction(eng::moveTo(0.3, it.home));
    int index = int(i);
    runChain({wait(0.3), then([afterGlide, index] {
                if (afterGlide) afterGlide(index);
              })});
  }
}

// ------------------------------------------------------------- touches

bool LevelBase::hits(const eng::Node* node, eng::Vec2 point) {
  return node && node->getBoundingBox().containsPoint(point);
}

bool LevelBase::onTouchBegan(eng::Vec2 location) {
  if (!isSceneTouchEnable()) return false;
  eng::Vec2 p = convertToNodeSpace(location);
  if (busy_) return false;
  // A button that is hidden (while a photo is taken) cannot be pressed.
  if (homeButton_ && homeButton_->isVisible() && hits(homeButton_, p)) goHome();
  if (nextButton_ && nextButton_->isVisible() && hits(nextButton_, p)) goNext();
  if (photoButton_ && photoButton_->isVisible() && photoReady_ && photoAllowed() &&
      hits(photoButton_, p)) {
    forwardButtonTapped();
    photoReady_ = false;
  }
  if (layout_.touchSparkle && sparkle_) {
    sparkle_->setPosition(p);
    sparkle_->resetSystem();
  }
  return levelTouchBegan(p);
}

void LevelBase::onTouchMoved(eng::Vec2 location) {
  eng::Vec2 p = convertToNodeSpace(location);
  if (layout_.touchSparkle && sparkle_) sparkle_->setPosition(p);
  levelTouchMoved(p);
}

void LevelBase::onTouchEnded(eng::Vec2 location) {
  eng::Vec2 p = convertToNodeSpace(location);
  if (layout_.touchSparkle && sparkle_) sparkle_->stop();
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

// ------------------------------------------------------------- photo

void LevelBase::forwardButtonTapped() {
  playEffect("sounds/camera.mp3");
  for (eng::Node* n : {nextButton_, homeButton_, photoButton_})
    if (n) n->setVisible(false);
  for (eng::Node* n : photoHidden_)
    if (n) n->setVisible(false);
  if (grid_.panel) grid_.panel->setVisible(false);
  if (photoFrame_) photoFrame_->setVisible(true);
  // The capture answers in a later frame; the layer may be gone by then.
  std::weak_ptr<eng::Node> self = handle();
  eng::Director::instance().captureScreen("GalleryImageName.png",
                                          [self](bool ok, std::string path) {
                                            auto alive = self.lock();
                                            if (auto* level = dynamic_cast<LevelBase*>(alive.get()))
                                              level->onScreenShot(ok, path);
                                          });
}

void LevelBase::onScreenShot(bool succeeded, const std::string& /*path*/) {
  if (!succeeded) return; // the frame stays and the buttons stay hidden
  for (eng::Node* n : {nextButton_, homeButton_, photoButton_})
    if (n) n->setVisible(true);
  for (eng::Node* n : photoHidden_)
    if (n) n->setVisible(true);
  if (photoFrame_) photoFrame_->setVisible(false);
  photoReady_ = true;
  if (grid_.panel) grid_.panel->setVisible(false);
  SendMessageWithParams("savePhoto");
}

// ------------------------------------------------------------- choice grid

void LevelBase::gridFun() {
  for (auto& category : grid_.cells)
    for (auto& page : category)
      for (eng::Node* cell : page)
        if (cell) cell->setVisible(false);
  if (grid_.category < 0 || grid_.category >= int(grid_.cells.size())) return;
  auto& pages = grid_.cells[std::size_t(grid_.category)];
  if (grid_.page < 0 || grid_.page >= int(pages.size())) return;
  for (eng::Node* cell : pages[std::size_t(grid_.page)]) {
    stopAllEffect();
    if (cell) cell->setVisible(true);
  }
}

void LevelBase::gridFunOut() {
  for (auto& category : grid_.cells)
    for (auto& page : category)
      for (eng::Node* cell : page)
        if (cell) cell->setVisible(false);
  if (grid_.panel) grid_.panel->setVisible(false);
}

void LevelBase::turnGridPage(int delta) {
  int count = grid_.pages(grid_.category);
  if (count <= 0) return;
  grid_.page = ((grid_.page + delta) % count + count) % count;
  gridFun();
}

void LevelBase::updateTexture(int category, const std::string& path, eng::Node* cell,
                              eng::Node* target) {
  if (!cell || !target) return;
  auto toLayer = [this](const eng::Node* n) {
    eng::Vec2 world =
        n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
    return convertToNodeSpace(world);
  };
  auto flying = eng::Sprite::create(path);
  flying->setPosition(toLayer(cell));
  flying->setScale(1.0);
  addChild(flying, 5);
  if (category != 0 && category != 1) return;
  eng::Node* fly = flying.get();
  auto* picture = dynamic_cast<eng::Sprite*>(target);
  fly->runAction(eng::seq(
      eng::easeCubicInOut(eng::together(eng::moveTo(0.7, toLayer(target)), eng::scaleTo(0.7, 1.0))),
      eng::call([this, fly, picture, target, path] {
        if (picture) picture->setTexture(path);
        target->setVisible(true);
        playEffect("Dressselection.mp3");
        fly->removeFromParent();
      })));
}
