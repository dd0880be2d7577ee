// Level 6, the foot spa: fishes nibble the girl's feet in a tub, the foot
// steamer is switched on and off, a spray kills the germs, a scrub and a
// cream are rubbed in, the shower and the towel follow, the toe nails are
// cut and filed, and the child picks a skin tone, as often as she likes,
// and rubs it onto the feet.
#pragma once

#include "levels/SpaTools.h"

#include <string>
#include <vector>

class GamePlaySceneFootSpa : public SpaLevel {
public:
  GamePlaySceneFootSpa();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

protected:
  void startLevel() override;
  std::vector<Step> afterNails() override;

private:
  static const std::vector<ActionRow<GamePlaySceneFootSpa>> kActions;

  void fishesAdded();
  void steamerOn();
  void steamerOff();
  void germsSprayed();
  void scrubLetGo();
  void scrubIsIn();
  void creamIsOn();
  void showerRinses();
  void feetAreDry();
  void toneBoxOpens();
  void toneChosen(int tone);
  void toneRubbedIn();
  void allDone();

  eng::TimelinePtr girlTimeline_;
  eng::TimelinePtr fishTimeline_;
  eng::TimelinePtr steamTimeline_;
  eng::TimelinePtr itemTray_;
  eng::Node* mask_[5] = {};
  eng::Node* foot1_ = nullptr;
  eng::Node* foot2_ = nullptr;
  eng::Node* grid_ = nullptr;
};
