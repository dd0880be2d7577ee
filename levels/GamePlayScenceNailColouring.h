// Level 5: the girl's hands on the salon table, decorated freely with
// bracelets, rings, a painted design and nail polish, with photos for the
// gallery; then she pays by dragging three notes into the cash box.
#pragma once

#include "levels/NailColouring.h"

#include <string>
#include <vector>

class GamePlayScenceNailColouring : public NailColouringLevel {
public:
  GamePlayScenceNailColouring();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

  eng::Node* paymentHint() const { return paymentHint_; }
  const eng::TimelinePtr& hintTimeline() const { return hintTimeline_; }
  static const char* const kMoney[4]; // row labels of the notes 1 … 3

protected:
  void startLevel() override;
  void paymentBegins() override;

private:
  static const std::vector<ActionRow<GamePlayScenceNailColouring>> kActions;

  void notePicked(int j);
  void noteLetGo(int j);
  void notePaid(int j);

  eng::Node* paymentHint_ = nullptr;
  eng::TimelinePtr hintTimeline_;
};
