// Where each screen's scene comes from. Screens start one another through
// these factories, so a screen's source needs only this header. The levels
// come from the level table, handed over at start-up (`useLevels`), so the
// screens never include the levels.
#pragma once

#include <memory>
#include <string>

namespace eng {
class Scene;
}

namespace screens {

std::shared_ptr<eng::Scene> policy();
std::shared_ptr<eng::Scene> splash();
std::shared_ptr<eng::Scene> mainMenu();
std::shared_ptr<eng::Scene> selection();
std::shared_ptr<eng::Scene> snapShot();

struct LevelTable {
  std::shared_ptr<eng::Scene> (*create)(int n) = nullptr;
  std::string (*className)(int n) = nullptr;
};
void useLevels(LevelTable table);

// Level n (1 … 10). A level that cannot be set up (or a number outside the
// story) is logged and gives the level map instead, so the game never
// freezes on a missing scene.
std::shared_ptr<eng::Scene> level(int n);
// The layer class of level n ("" for any other number).
std::string levelClassName(int n);

} // namespace screens
