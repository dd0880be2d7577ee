// The small steps a level's story is written in, and the chains that run
// them on the layer.
#include "levels/Chains.h"

#include "base/Music.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/particles.h"

// Both ends are held weakly, so a default handle, or one whose host or chain is gone, makes this
// do nothing.
void ChainHandle::stop() {
  auto host = host_.lock();
  auto action = action_.lock();
  if (host && action) host->stopAction(action.get());
}

bool ChainHandle::running() const {
  auto action = action_.lock();
  return action && action->getTarget() && !action->isDone();
}

// The file name is copied into the step but `this` is not kept alive, so this object must outlive
// any chain holding the step.
StoryChains::Step StoryChains::sound(const std::string& file) {
  return eng::call([this, file] { chainMusic_.playEffect(file); });
}

StoryChains::Step StoryChains::loopedSound(const std::string& file) {
  return eng::call([this, file] { chainMusic_.playEffect(file, true); });
}

StoryChains::Step StoryChains::stopEffects() {
  return eng::call([this] { chainMusic_.stopAllEffect(); });
}

// The pointer is taken when the chain is written and tested when the step runs: null is skipped,
// but the node must still exist by then.
StoryChains::Step StoryChains::show(eng::Node* node) {
  return eng::call([node] {
    if (node) node->setVisible(true);
  });
}

StoryChains::Step StoryChains::hide(eng::Node* node) {
  return eng::call([node] {
    if (node) node->setVisible(false);
  });
}

// The fade runs on the node, not in the chain, so stopping the chain leaves a started fade going.
// To hold the story until it ends, follow it with a wait of the same seconds.
StoryChains::Step StoryChains::fade(eng::Node* node, double seconds, int opacity) {
  return eng::call([node, seconds, opacity] {
    if (node) node->runAction(eng::fadeTo(seconds, opacity));
  });
}

StoryChains::Step StoryChains::restart(eng::ParticleSystem* particles) {
  return eng::call([particles] {
    if (particles) particles->resetSystem();
  });
}

// Only the raw pointer is kept: the step does not keep the timeline alive, so its owner must hold
// it until the chain is over.
StoryChains::Step StoryChains::playOnce(const eng::TimelinePtr& tl, const std::string& animation) {
  eng::Timeline* t = tl.get();
  return eng::call([t, animation] {
    if (t) t->play(animation, false);
  });
}

StoryChains::Step StoryChains::playLooped(const eng::TimelinePtr& tl,
                                          const std::string& animation) {
  eng::Timeline* t = tl.get();
  return eng::call([t, animation] {
    if (t) t->play(animation, true);
  });
}

StoryChains::Step StoryChains::holdFrame(const eng::TimelinePtr& tl, int frame) {
  eng::Timeline* t = tl.get();
  return eng::call([t, frame] {
    if (!t) return;
    t->pause();
    t->gotoFrameAndPause(frame);
  });
}

// The local `chain` keeps the action alive until the host runs it, since the handle's own
// reference is weak.
ChainHandle StoryChains::runChain(std::vector<Step> steps) {
  ChainHandle h;
  auto chain = eng::sequence(std::move(steps));
  h.action_ = chain;
  h.host_ = chainHost_.handle();
  chainHost_.runAction(chain);
  return h;
}

ChainHandle StoryChains::runForever(std::vector<Step> steps) {
  ChainHandle h;
  auto loop = eng::repeatForever(eng::sequence(std::move(steps)));
  h.action_ = loop;
  h.host_ = chainHost_.handle();
  chainHost_.runAction(loop);
  return h;
}

// The wait comes first, so the opening six seconds are silent. The remainder is 0, 1 or 2: a draw
// of 7 plays 1.mp3. The handle is dropped, so a second call adds a second loop.
void StoryChains::startExpressionLoop() {
  runForever({wait(6), then([this] {
                unsigned n = eng::Director::instance().random() % 3;
                chainMusic_.playEffect("sounds/expressions/" + std::to_string(n) + ".mp3");
              })});
}
