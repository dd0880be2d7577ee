// Level 3: the salon opens its reception. The board on the door is turned,
// five things go from the trolley onto the desk, and two customers are
// registered one after the other: a camera comes, a photo is taken, and a
// form is filled in (the photo put on, the name written, three print fields,
// print, the stamp and its buttons).
#pragma once

#include "levels/LevelBase.h"

#include <string>
#include <vector>

class GamePlaySceneReceptionScene : public LevelBase {
public:
  GamePlaySceneReceptionScene();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

  // The hand that walks over the stamp buttons ("ReceptionHandMove.csb").
  eng::Node* handMoveOverlay() const { return handMove_; }

protected:
  void startLevel() override;

private:
  static const std::vector<ActionRow<GamePlaySceneReceptionScene>> kActions;
  static std::vector<ActionRow<GamePlaySceneReceptionScene>> formRows(int form);

  // The story, one chain per thing the child does.
  void boardTurned();
  void itemOnDesk(int n);
  void cameraComes(int customer);
  void photoTaken(int customer);
  void secondCustomerComes();
  // A customer's form (1 or 2), written once for both.
  void photoOnForm(int form);
  void penWrites(int form);
  void firstFieldTapped(int form);
  void secondFieldTapped(int form);
  void thirdFieldTapped(int form);
  void printing(int form);
  void stampShown(int form);
  void formStamped(int form);

  eng::TimelinePtr pickingTimeline_;    // "PickingBg", the trolley
  eng::TimelinePtr cameraTimelines_[2]; // "CamerBg", "CamerBg1"
  eng::TimelinePtr formTimelines_[2];   // "PrintingBg", "PrintingBg1"
  eng::Node* handMove_ = nullptr;
  eng::TimelinePtr handMoveTimeline_;
};
