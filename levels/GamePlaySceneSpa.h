// Level 4, the hand spa: the girl's hand gets the steamer, flower petals in
// a bowl of water, a mask cream rubbed on, the shower, the towel, a few
// drops from a bottle, a hand gel rubbed in, the nail cutter and the nail
// filler, cotton over the rashes and at last the plucker.
#pragma once

#include "levels/SpaTools.h"

#include <string>
#include <vector>

class GamePlaySceneSpa : public SpaLevel {
public:
  GamePlaySceneSpa();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

protected:
  void startLevel() override;
  std::vector<Step> afterNails() override;

private:
  static const std::vector<ActionRow<GamePlaySceneSpa>> kActions;

  void steamerWorks();
  void petalsDropIn();
  void creamIsOn();
  void showerRinses();
  void towelPicked();
  void handIsDry();
  void dropsFall();
  void gelLetGo();
  void gelIsIn();
  void rashesAreClean();
  void plucked();

  eng::TimelinePtr girlTimeline_;
  eng::Node* mask_[5] = {};
};
