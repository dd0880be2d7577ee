// Level 7: the girl's feet get the hands' free decoration (anklets, toe
// rings, a painted design, toe nail polish, photos for the gallery) after a
// spoken welcome and a start button; she pays by tapping the card and five
// more items of the payment counter in turn, after the hint hand.
#pragma once

#include "levels/NailColouring.h"

#include <string>
#include <vector>

class GamePlayScenceFootNailColouring : public NailColouringLevel {
public:
  GamePlayScenceFootNailColouring();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

  static const char* const kStart;
  static const char* const kPay[7]; // row labels of the payment items 1 … 6

protected:
  void startLevel() override;
  void paymentBegins() override;

private:
  static const std::vector<ActionRow<GamePlayScenceFootNailColouring>> kActions;

  void startTapped();
  void cardTaken();
  void itemPaid(int j);

  eng::TimelinePtr footTimeline_;
  eng::TimelinePtr moneyTimeline_;
};
