// Level 10, the success party: the child styles the party (a garland, the
// balloons, the tablecloth) from a paged grid, serves nine party things one
// after another, and the girls dance to the music; the end panel leads home,
// to the party again, or to a photo of it on the photo screen.
#pragma once

#include "levels/LevelBase.h"

#include <string>
#include <vector>

class GamePlaySceneSuccessParty : public LevelBase {
public:
  GamePlaySceneSuccessParty();
  static std::shared_ptr<eng::Scene> createScene();
  // The scene files it loads first, its own and its popup's: the screen
  // before it decodes their pictures ahead.
  static std::vector<std::string> sceneFiles();
  bool init(eng::PhysicsWorld* world);

  // The three style categories of the grid, two pages of three each.
  static constexpr int kCategories = 3;
  static constexpr int kPages = 2;
  static constexpr int kPerPage = 3;

  // What tests and the walkthrough look at.
  eng::Node* endPanel() const { return endPanel_; }
  eng::Node* endPanelButton(const std::string& name) const;
  bool isEndPanelShown() const { return endPanelShown_; }
  bool isEndPanelSettled() const { return endPanelSettled_; }
  bool isGridActive() const { return grid_.picking; }
  bool isStyleChosen() const { return styleChosen_; }
  bool isPartyTunePlaying() const { return partyTune_; }
  eng::Node* styleTarget(int category) const; // 1 … 3
  eng::Node* gridArrow(int n) const;          // "gridbtn1", "gridbtn2"
  eng::Node* musicNotes() const { return notes_; }

  void onScreenShot(bool succeeded, const std::string& path) override;
  std::vector<autoplay::Step> walkthrough() override;
  void onExitTransitionDidStart() override;

protected:
  void startLevel() override;
  bool levelTouchBegan(eng::Vec2 point) override;
  bool photoAllowed() const override { return styleChosen_; }
  std::vector<autoplay::Step> closingSteps() override;

private:
  static const std::vector<ActionRow<GamePlaySceneSuccessParty>> kActions;

  void buildEndPanel();
  void walkTheStyles();

  // The story.
  void categoryChosen(int category);
  void styleChosen(const ChoiceGrid::Pick& pick);
  void partyStarts();
  void drinkDrunk();
  void dishEaten(int n);
  void lastDishEaten();
  void cakeCut();
  void cakeEaten();
  void musicStarts();
  void completionendShow();
  void startGirlLoop(int girl);
  void endPanelTouched(eng::Vec2 point);

  eng::TimelinePtr girlTimelines_[3];
  ChainHandle girlLoops_[3];
  eng::Node* targets_[3] = {nullptr, nullptr, nullptr};
  eng::Node* notes_ = nullptr;
  eng::Node* endPanel_ = nullptr;
  eng::TimelinePtr endPanelTimeline_;
  eng::Node* endPanelPopup_ = nullptr;
  eng::ParticleSystem* hearts_[2] = {nullptr, nullptr};
  bool styleChosen_ = false;
  bool endPanelShown_ = false;
  bool endPanelSettled_ = false;
  bool partyTune_ = false;
  bool claimTouch_ = true; // cleared by a category button for the touch under way
};
