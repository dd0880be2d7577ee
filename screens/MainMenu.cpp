// Placeholder until the main menu is built.
#include "screens/Placeholder.h"
#include "screens/Screens.h"

namespace screens {
std::shared_ptr<eng::Scene> mainMenu() {
  return placeholderScene("MainMenu", "The main menu is on its way");
}
} // namespace screens
