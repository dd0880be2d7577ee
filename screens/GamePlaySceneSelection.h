// The level map: a button for each level along a path, a hint hand and a star at
// the level to play next, balloons and dolphins. A level button starts its
// level; the home button goes back to the main menu.
#pragma once

#include "base/Autoplay.h"
#include "base/loadAd.h"
#include "engine/timeline.h"

#include <array>

namespace eng {
class Button;
class Menu;
class MenuItemImage;
struct Touch;
} // namespace eng

class GamePlaySceneSelection : public loadAd, public autoplay::Playable {
public:
  // The hint row for the stored "HandPointerPosition" (the last level left
  // through its home button): row v points at level v + 1, where the level
  // table's map hint puts the hand and the star (screens::mapHint). Anything
  // outside 0 … count − 1 falls back to 0.
  static int hintRowFor(int stored);

  // A plain scene holding one new layer.
  static std::shared_ptr<eng::Scene> createScene();
  // The player taps the level the hint points at.
  std::vector<autoplay::Step> walkthrough() override;

  bool init();
  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void eventHandler(eng::MenuItemImage* sender);
  void levelButtonTouched(int index);

  eng::Node* map() const { return map_; }
  int hintRow() const { return hintRow_; }
  bool isStarted() const { return started_; }

private:
  eng::Node* mapChild(const std::string& name);
  void placeHint();
  // Shows the glow, rings and arrow ("next" + n) of the hinted level only.
  void markNextLevel();
  void hookLevelButtons();

  eng::Menu* homeMenu_ = nullptr;
  eng::MenuItemImage* homeItem_ = nullptr;
  eng::Node* map_ = nullptr;
  eng::Node* balloons_ = nullptr;
  std::array<eng::Node*, 4> dolphins_{};
  eng::Node* hand_ = nullptr;
  eng::Node* star_ = nullptr;
  eng::Rect hintBox_; // the button the hint points at, in the layer
  eng::TimelinePtr mapTimeline_, balloonTimeline_, handTimeline_;
  int selected_ = 0;
  int hintRow_ = 0;
  bool started_ = false;
};
