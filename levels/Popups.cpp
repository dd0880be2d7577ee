// Spoken popups, the hint hand, the star bursts and the level-up popup at
// the end of a level.
#include "levels/LevelBase.h"

#include "engine/node.h"
#include "engine/particles.h"
#include "screens/LevelUp.h"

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

void LevelBase::ExplosionParticalPlay() {
  std::vector<Step> steps;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) steps.push_back(wait(1));
    steps.push_back(restart(stars_[i]));
  }
  runChain(std::move(steps));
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
