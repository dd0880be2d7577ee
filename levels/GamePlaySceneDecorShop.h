// Level 2: the shop is made ready. Dad writes a note and hands it to the
// girl, six bits of rubbish go into the dustbin, eight things go onto the
// shelves, a flower is put together from four pieces, a friend comes, the
// flower is given to her and a cake is eaten.
#pragma once

#include "levels/LevelBase.h"

#include <string>
#include <vector>

class GamePlaySceneDecorShop : public LevelBase {
public:
  GamePlaySceneDecorShop();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

protected:
  void startLevel() override;

private:
  static const std::vector<ActionRow<GamePlaySceneDecorShop>> kActions;

  void penWrites();
  void paperHandedOver();
  void rubbishPicked();
  void rubbishInBin(int n);
  void shelfItemPlaced(int n);
  void flowerPieceTapped(int k);
  void flowerGiven();
  void cakeEaten();

  eng::TimelinePtr writerTimeline_; // "Sk1", dad at his desk
  eng::TimelinePtr girlTimeline_;   // "Sk2"
  eng::TimelinePtr friendTimeline_; // "Sk3"
  eng::TimelinePtr dustTimeline_;   // "DustItemBg"
  eng::TimelinePtr binTimeline_;    // "DustBin"
  eng::TimelinePtr shelfTimeline_;  // "ShelveItemBg"
  eng::TimelinePtr flowerTimeline_; // "FlowerBg"
  eng::Node* paperInHand_ = nullptr;
  eng::Node* flowerInHand_ = nullptr;
};
