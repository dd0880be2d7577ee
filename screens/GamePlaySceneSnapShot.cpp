// Placeholder until the photo screen is built.
#include "screens/Placeholder.h"
#include "screens/Screens.h"

namespace screens {
std::shared_ptr<eng::Scene> snapShot() {
  return placeholderScene("GamePlaySceneSnapShot", "The photo screen is on its way");
}
} // namespace screens
