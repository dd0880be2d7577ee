// Level 8: a mother and her baby wait while the child makes a sandal: she
// polishes it, picks a heel, sews it, punches its holes, pulls its laces
// straight, joins a ribbon from four pieces and picks the ribbon's style.
#pragma once

#include "levels/LevelBase.h"

#include <string>
#include <vector>

class GamePlaySceneSandleMaking : public LevelBase {
public:
  GamePlaySceneSandleMaking();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

  // What the story remembers: the last heel and ribbon chosen (0 before one
  // is), the lace pulled last and the ribbon piece let go last (0-based).
  int heelChoice() const { return heelChoice_; }
  int ribbonChoice() const { return ribbonChoice_; }

  // The walkthrough lets each heel and ribbon it picks land on the sandal
  // before its next tap.
  std::vector<autoplay::Step> walkthrough() override;

protected:
  void startLevel() override;
  void levelTouchMoved(eng::Vec2 point) override;

private:
  static const std::vector<ActionRow<GamePlaySceneSandleMaking>> kActions;

  void polishPicked();
  void polishLetGo();
  void polished();
  void heelsOpened();
  void heelChosen(int n);
  void heelsDone();
  void needleTaken();
  void needlePass(int k);
  void holeCutterTaken();
  void holePass(int k);
  void lacesTaken();
  void lacePulled(int k);
  void ribbonTaken();
  void pieceLetGo(int i);
  void piecePlaced(int i);
  void ribbonChosen(int n);
  void ribbonDone();
  // A pass of the needle or the hole cutter: its sound twice over, then stars.
  std::vector<Step> passWork(const char* sound);

  eng::Node* polish_ = nullptr;
  eng::Node* plainSandal_ = nullptr;
  eng::Node* polishedSandal_ = nullptr;
  eng::Node* heelOnSandal_ = nullptr;
  eng::Node* heelMove_ = nullptr;
  eng::Node* heelGrid_ = nullptr;
  eng::Node* ribbonOnSandal_ = nullptr;
  eng::Node* ribbonMove_ = nullptr;
  eng::Node* ribbonGrid_ = nullptr;
  eng::TimelinePtr motherTimeline_;
  eng::TimelinePtr babyTimeline_;
  eng::TimelinePtr needleTimeline_;
  eng::TimelinePtr holeTimeline_;
  eng::TimelinePtr laceTimeline_;
  eng::TimelinePtr ribbonTimeline_;
  int heelChoice_ = 0;
  int ribbonChoice_ = 0;
  int laceIndex_ = 0;
  int pieceReleased_ = 0;
};
