// Where each screen's scene comes from. Screens start one another through
// these factories, so a screen's source needs only this header.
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
// Level n (1 … 10); nullptr for any other number.
std::shared_ptr<eng::Scene> level(int n);
// The layer class of level n ("" for any other number).
std::string levelClassName(int n);

} // namespace screens
