// Level 1: the girl wakes her piggy bank, fills it with five coins and notes,
// decorates it with four stickers and takes a phone call from her first
// customer.
#pragma once

#include "app/Autoplay.h"
#include "levels/LevelBase.h"

#include <vector>

class GamePlaySceneCollectMoney : public LevelBase {
public:
  GamePlaySceneCollectMoney();
  static std::shared_ptr<eng::Scene> createScene();
  bool init(eng::PhysicsWorld* world);
  static autoplay::Walkthrough walkthrough();

  // The step flags and items, for tests and the walkthrough.
  bool canJump() const { return jumpFlag_; }
  bool canFetch() const { return fetchFlag_; }
  bool canTakeMoney() const { return dummyFlag_; }
  const std::vector<DragItem>& moneyItems() const { return money_; }
  const std::vector<DragItem>& decorations() const { return decorations_; }
  int lastReleasedMoney() const { return lastReleasedMoney_; }
  eng::Node* girl() const { return girl_; }
  eng::Node* dummyItem() const { return dummy_; }
  eng::Node* moneyStage() const { return stage_; }
  eng::Node* piggyInHand() const { return piggyInHand_; }
  eng::Node* moneyInHand() const { return moneyInHand_; }
  eng::Timeline* moneyTimeline() const { return moneyTimeline_.get(); }

protected:
  void startLevel() override;
  bool levelTouchBegan(eng::Vec2 point) override;
  void levelTouchMoved(eng::Vec2 point) override;
  void levelTouchEnded(eng::Vec2 point) override;

private:
  void girlJumps();
  void girlFetchesPiggyBank();
  void moneyComes();
  void moneyDropped(int n);
  void decorationDropped(int n);
  void lastDecorationTapped();

  bool jumpFlag_ = false;
  bool fetchFlag_ = false;
  bool dummyFlag_ = false;
  int lastReleasedMoney_ = 0;

  eng::Node* dummy_ = nullptr;
  eng::Node* girl_ = nullptr;
  eng::TimelinePtr girlTimeline_;
  eng::Node* piggyInHand_ = nullptr;
  eng::Node* friend_ = nullptr;
  eng::TimelinePtr friendTimeline_;
  eng::Node* moneyInHand_ = nullptr;
  eng::Node* sleeping_ = nullptr;
  eng::TimelinePtr sleepingTimeline_;
  eng::Node* stage_ = nullptr;
  eng::TimelinePtr moneyTimeline_;
  std::vector<DragItem> money_;
  std::vector<DragItem> decorations_;
};
