// Level 1: the girl wakes her piggy bank, fills it with five coins and notes,
// decorates it with four stickers and takes a phone call from her first
// customer.
#pragma once

#include "levels/LevelBase.h"

#include <string>
#include <vector>

class GamePlaySceneCollectMoney : public LevelBase {
public:
  GamePlaySceneCollectMoney();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

protected:
  void startLevel() override;

private:
  static const std::vector<ActionRow<GamePlaySceneCollectMoney>> kActions;

  void girlJumps();
  void girlFetchesPiggyBank();
  void moneyComes();
  void moneyDropped(int n);
  void stickerApplied(int n);
  void lastStickerApplied();

  eng::TimelinePtr girlTimeline_;
  eng::TimelinePtr friendTimeline_;
  eng::TimelinePtr moneyTimeline_;
  eng::Node* piggyInHand_ = nullptr;
  eng::Node* moneyInHand_ = nullptr;
};
