// Spoken popups, the hint hand, the star bursts and the level-up popup at
// the end of a level.
#include "levels/Popups.h"

#include "base/Music.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/scene_file.h"
#include "levels/LayerSpace.h"
#include "screens/LevelUp.h"

// ------------------------------------------------------------- the hint hand

void HintHand::placeHintHand(eng::Node* hand, eng::TimelinePtr timeline) {
  hand_ = hand;
  handTimeline_ = std::move(timeline);
  if (hand_) hand_->setVisible(false);
  // The tapping loops even while the hand is hidden, so showing it later is a matter of visibility
  // alone. The timeline must not be null, though the hand may be.
  handTimeline_->play("HandAni", true);
}

eng::Vec2 HintHand::hintTip() const {
  if (!hand_) return {320, 480};
  // The hand's box has the fingertip on its bottom edge, a little right of
  // its left side.
  eng::Rect box = hand_->getBoundingBox();
  // The box is in the parent's space, so a box starting at (100, 200) gives the tip (137, 200)
  // there, which the parent then turns into world points.
  eng::Vec2 tip{box.minX() + 37, box.minY()};
  return hand_->getParent() ? hand_->getParent()->convertToWorldSpace(tip) : tip;
}

void HintHand::setHintShown(bool shown) {
  if (hand_) hand_->setVisible(shown);
}

void HintHand::setHintAt(eng::Vec2 position) {
  if (hand_) hand_->setPosition(position);
}

void HintHand::setHintTurn(double degrees) {
  // Only the child picture turns; the outer node, whose box hintTip() measures, keeps its
  // rotation.
  if (eng::Node* picture = hand_ ? hand_->getChildByName("hand") : nullptr)
    picture->setRotation(degrees);
}

StoryChains::Step HintHand::showHint() {
  return eng::call([this] { setHintShown(true); });
}

StoryChains::Step HintHand::hideHint() {
  return eng::call([this] { setHintShown(false); });
}

StoryChains::Step HintHand::moveHint(eng::Vec2 position) {
  return eng::call([this, position] { setHintAt(position); });
}

StoryChains::Step HintHand::moveHint(eng::Vec2 position, double turn) {
  // Position and turn are captured by value because the step runs later, when its chain reaches
  // it.
  return eng::call([this, position, turn] {
    setHintAt(position);
    setHintTurn(turn);
  });
}

// ------------------------------------------------------------- the popups

void Popups::buildPopups(const std::string& file, int z, const std::string& prefix, int count,
                         const AttachTimeline& attach) {
  auto bg = eng::loadSceneFile(file);
  bg->setPosition(320, 480);
  bg->setAnchorPoint({0.5, 0.5});
  popupHost_.addChild(bg, z);
  // A plain pointer, good only as long as the host keeps the background as its child.
  popupBg_ = bg.get();
  popupBgTimeline_ = attach(popupBg_, file);
  // Popups count from 1 and the vectors from 0, so "Pop2" lands at index 1. Both vectors grow
  // together, even when a lookup finds nothing, to keep that match.
  for (int n = 1; n <= count; ++n) {
    eng::Node* pop = layerspace::lookup(popupBg_, "Pop" + std::to_string(n));
    popups_.push_back(pop);
    popupTimelines_.push_back(attach(pop, prefix + std::to_string(n) + ".csb"));
  }
}

void Popups::buildCompletionEffect() {
  auto effect = eng::loadSceneFile("CompletionEffect.csb");
  effect->setPosition(320, 480);
  effect->setAnchorPoint({0.5, 0.5});
  popupHost_.addChild(effect, 5);
  completion_ = effect.get();
  // "Star1" to "Star5" fill indices 0 to 4; a node that is no particle system leaves its slot
  // null.
  for (int i = 0; i < 5; ++i) {
    stars_[i] = dynamic_cast<eng::ParticleSystem*>(
        layerspace::lookup(completion_, "Star" + std::to_string(i + 1)));
    if (stars_[i]) stars_[i]->stop();
  }
}

StoryChains::Step Popups::starBursts() {
  // This step only starts the bursts on a chain of their own, so the calling chain moves on
  // without waiting for them.
  return eng::call([this] { ExplosionParticalPlay(); });
}

void Popups::ExplosionParticalPlay() {
  std::vector<StoryChains::Step> steps;
  for (int i = 0; i < 5; ++i) {
    // No wait comes before the first star, so the five start at 0, 1, 2, 3 and 4 seconds.
    if (i > 0) steps.push_back(StoryChains::wait(1));
    steps.push_back(StoryChains::restart(stars_[i]));
  }
  popupChains_.runChain(std::move(steps));
}

StoryChains::Step Popups::popupCome(int n) {
  return eng::call([this, n] {
    popupMusic_.playEffect("sounds/popup-come.mp3");
    // The background's timeline brings the bubble in and out, while each popup's own timeline
    // moves its lips or text.
    if (popupBgTimeline_) popupBgTimeline_->play("popcome" + std::to_string(n), false);
  });
}

StoryChains::Step Popups::popupSpeak(int n, const std::string& voice,
                                     const std::string& lipAnimation) {
  return eng::call([this, n, voice, lipAnimation] {
    popupMusic_.playEffect(voice);
    // The lips loop until popupOut() stops them, as nothing here follows the length of the voice.
    // A number out of range still plays the voice.
    if (n >= 1 && n <= int(popupTimelines_.size()))
      popupTimelines_[std::size_t(n - 1)]->play(lipAnimation, true);
  });
}

StoryChains::Step Popups::popupOut(int n, int frame) {
  return eng::call([this, n, frame] {
    if (n >= 1 && n <= int(popupTimelines_.size())) {
      auto& tl = popupTimelines_[std::size_t(n - 1)];
      // The lips are halted on the given frame before the bubble leaves: popupOut(2, 60) holds the
      // timeline at index 1 on frame 60, then plays "PopUpOut2".
      tl->pause();
      tl->gotoFrameAndPause(frame);
    }
    if (popupBgTimeline_) popupBgTimeline_->play("PopUpOut" + std::to_string(n), false);
  });
}

StoryChains::Step Popups::popupText(int n, const std::string& animation) {
  return eng::call([this, n, animation] {
    if (n >= 1 && n <= int(popupTimelines_.size()))
      popupTimelines_[std::size_t(n - 1)]->play(animation, false);
  });
}

StoryChains::Step Popups::showLevelUp() {
  return eng::call([this] {
    auto popup = LevelUp::createLevelUp(nullptr, &popupHost_, popupLevel_);
    // If no popup could be made, the step ends quietly and nothing is added to the host.
    if (!popup) return;
    LevelUp* p = popup.get();
    popupHost_.addChild(popup, 20);
    p->showLevel();
  });
}
