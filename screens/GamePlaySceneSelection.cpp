// Placeholder until the level map is built.
#include "screens/Placeholder.h"
#include "screens/Screens.h"

namespace screens {
std::shared_ptr<eng::Scene> selection() {
  return placeholderScene("GamePlaySceneSelection", "The level map is on its way");
}
} // namespace screens
