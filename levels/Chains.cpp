// The small steps a level's story is written in, and the chains that run
// them on the layer.
#include "levels/LevelBase.h"

#include "engine/director.h"
#include "engine/node.h"
#include "engine/particles.h"

void ChainHandle::stop() {
  auto host = host_.lock();
  auto action = action_.lock();
  if (host && action) host->stopAction(action.get());
}

bool ChainHandle::running() const {
  auto action = action_.lock();
  return action && action->getTarget() && !action->isDone();
}

LevelBase::Step LevelBase::sound(const std::string& file) {
  return eng::call([this, file] { playEffect(file); });
}

LevelBase::Step LevelBase::loopedSound(const std::string& file) {
  return eng::call([this, file] { playEffect(file, true); });
}

LevelBase::Step LevelBase::stopEffects() {
  return eng::call([this] { stopAllEffect(); });
}

LevelBase::Step LevelBase::show(eng::Node* node) {
  return eng::call([node] {
    if (node) node->setVisible(true);
  });
}

LevelBase::Step LevelBase::hide(eng::Node* node) {
  return eng::call([node] {
    if (node) node->setVisible(false);
  });
}

LevelBase::Step LevelBase::fade(eng::Node* node, double seconds, int opacity) {
  return eng::call([node, seconds, opacity] {
    if (node) node->runAction(eng::fadeTo(seconds, opacity));
  });
}

LevelBase::Step LevelBase::restart(eng::ParticleSystem* particles) {
  return eng::call([particles] {
    if (particles) particles->resetSystem();
  });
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

ChainHandle LevelBase::runChain(std::vector<Step> steps) {
  ChainHandle h;
  auto chain = eng::sequence(std::move(steps));
  h.action_ = chain;
  h.host_ = handle();
  runAction(chain);
  return h;
}

ChainHandle LevelBase::runForever(std::vector<Step> steps) {
  ChainHandle h;
  auto loop = eng::repeatForever(eng::sequence(std::move(steps)));
  h.action_ = loop;
  h.host_ = handle();
  runAction(loop);
  return h;
}

void LevelBase::startExpressionLoop() {
  runForever({wait(6), then([this] {
                unsigned n = eng::Director::instance().random() % 3;
                playEffect("sounds/expressions/" + std::to_string(n) + ".mp3");
              })});
}
