// The start sequence's screens. The menus, the map and the photo screen
// provide their own factories in their sources.
#include "screens/Policy.h"
#include "screens/Screens.h"
#include "screens/Splash.h"

namespace screens {
std::shared_ptr<eng::Scene> policy() {
  return Policy::createScene();
}
std::shared_ptr<eng::Scene> splash() {
  return Splash::createScene();
}
} // namespace screens
