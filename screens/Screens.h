// Where each screen's scene comes from. Screens start one another through
// these factories, so a screen's source needs only this header. The levels
// come from the level table, handed over at start-up (`useLevels`), so the
// screens never include the levels.
#pragma once

#include "engine/geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {
class Scene;
}

namespace screens {

std::shared_ptr<eng::Scene> policy();
std::shared_ptr<eng::Scene> splash();
std::shared_ptr<eng::Scene> mainMenu();
std::shared_ptr<eng::Scene> selection();
std::shared_ptr<eng::Scene> snapShot();

// Where the level map's hint hand and star stand to point at a level's
// button.
struct MapHint {
  eng::Vec2 hand, star;
};

// The level table as the screens see it: how to make level n, its layer
// class, the scene files it loads first, how many levels there are (the last
// is number `count`) and the map's hint spots, level 1's first.
struct LevelTable {
  std::shared_ptr<eng::Scene> (*create)(int n) = nullptr;
  std::string (*className)(int n) = nullptr;
  std::vector<std::string> (*sceneFiles)(int n) = nullptr;
  int count = 0;
  std::vector<MapHint> mapHints;
};
void useLevels(LevelTable table);

// How many levels there are; the last level's number.
int levelCount();
// The map's hint spot for level n (1 … count); nullptr for another number.
const MapHint* mapHint(int n);

// Level n (1 … count). A level that cannot be set up (or a number outside the
// story) is logged and gives the level map instead, so the game never
// freezes on a missing scene.
std::shared_ptr<eng::Scene> level(int n);
// The layer class of level n ("" for any other number).
std::string levelClassName(int n);
// Starts decoding level n's pictures in the background, so that the level
// finds them ready when it is built (from the level-up popup before it, or
// the map). Only the one level next: the picture store stays within its
// bound. Nothing for a number outside the story.
void prefetchLevel(int n);
// Starts parsing every level's scene files in the background (not decoding
// their pictures), so that a level picked without a hint is built from
// parsed files too. The parsed files are kept for the run.
void readLevelsAhead();

} // namespace screens
