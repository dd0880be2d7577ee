// Level 9: the girl makes a magazine page about her salon: the paper is cut,
// a title placed and a frame design chosen, the title coloured in with a
// pencil, a photo taken and stuck on, loose threads picked off, the paper
// coloured, and two ink spots rubbed away.
#pragma once

#include "levels/LevelBase.h"

#include <string>
#include <vector>

class GamePlaySceneMagzine : public LevelBase {
public:
  GamePlaySceneMagzine();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

  // The last design and paper colour chosen (0 before one is).
  int designChoice() const { return designChoice_; }
  int paperChoice() const { return paperChoice_; }

  // The walkthrough lets each design and paper colour it picks land on the
  // page before its next tap.
  std::vector<autoplay::Step> walkthrough() override;

protected:
  void startLevel() override;
  void levelTouchMoved(eng::Vec2 point) override;

private:
  static const std::vector<ActionRow<GamePlaySceneMagzine>> kActions;

  void hideButton(const char* label);
  void paperShown();
  void paperCut();
  void titlePlaced();
  void designChosen(int n);
  void designsDone();
  void coloursShown();
  void titleColourChosen(int n);
  void titleColoursDone();
  void titleColoured();
  void photoTaken();
  void photoLetGo();
  void photoPlaced();
  void threadsPicked();
  void papersShown();
  void paperColourChosen(int n);
  void paperColoursDone();
  void eraserLetGo();
  void spotsErased();

  eng::TimelinePtr girlTimeline_;
  eng::TimelinePtr cameraTimeline_;
  eng::TimelinePtr rubHintTimeline_;
  eng::Node* page_ = nullptr;
  eng::Node* pageFrame_ = nullptr;
  eng::Node* pageTitle_ = nullptr;
  eng::Node* titleZone_ = nullptr;
  eng::Node* spotZones_[2] = {nullptr, nullptr};
  eng::Node* designMove_ = nullptr;
  eng::Node* pencil_ = nullptr;
  eng::Node* pageMove_ = nullptr;
  eng::Node* rubHint_ = nullptr;
  int designChoice_ = 0;
  int paperChoice_ = 0;
};
