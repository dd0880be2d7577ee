// The ten levels in story order. A level that is not built yet starts a
// placeholder scene of its class name that says so.
#include "levels/GamePlaySceneCollectMoney.h"
#include "screens/Placeholder.h"
#include "screens/Screens.h"

#include <array>

namespace {
struct LevelEntry {
  const char* className;
  std::shared_ptr<eng::Scene> (*factory)(); // nullptr until the level is built
};

const std::array<LevelEntry, 10> kLevels = {{
    {"GamePlaySceneCollectMoney", &GamePlaySceneCollectMoney::createScene},
    {"GamePlaySceneDecorShop", nullptr},
    {"GamePlaySceneReceptionScene", nullptr},
    {"GamePlaySceneSpa", nullptr},
    {"GamePlayScenceNailColouring", nullptr},
    {"GamePlaySceneFootSpa", nullptr},
    {"GamePlayScenceFootNailColouring", nullptr},
    {"GamePlaySceneSandleMaking", nullptr},
    {"GamePlaySceneMagzine", nullptr},
    {"GamePlaySceneSuccessParty", nullptr},
}};
} // namespace

namespace screens {

std::string levelClassName(int n) {
  if (n < 1 || n > 10) return "";
  return kLevels[n - 1].className;
}

std::shared_ptr<eng::Scene> level(int n) {
  if (n < 1 || n > 10) return nullptr;
  const auto& e = kLevels[n - 1];
  if (e.factory) return e.factory();
  return placeholderScene(e.className, "Level " + std::to_string(n) + " is still being built");
}

} // namespace screens
