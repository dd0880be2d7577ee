#include "levels/Levels.h"

#include "levels/GamePlayScenceFootNailColouring.h"
#include "levels/GamePlayScenceNailColouring.h"
#include "levels/GamePlaySceneCollectMoney.h"
#include "levels/GamePlaySceneDecorShop.h"
#include "levels/GamePlaySceneFootSpa.h"
#include "levels/GamePlaySceneMagzine.h"
#include "levels/GamePlaySceneReceptionScene.h"
#include "levels/GamePlaySceneSandleMaking.h"
#include "levels/GamePlaySceneSpa.h"
#include "levels/GamePlaySceneSuccessParty.h"
#include "screens/Screens.h"

#include <iterator>
#include <vector>

namespace levels {
namespace {

struct LevelEntry {
  const char* className;
  // A new scene of the level; nullptr when the level cannot be set up.
  std::shared_ptr<eng::Scene> (&factory)();
  // The scene files it loads first.
  std::vector<std::string> (&sceneFiles)();
  // Where the level map's hint hand and star stand when this level is the
  // one to play next.
  screens::MapHint hint;
};

// One row per level, in story order: the layer class (its header included
// above), then the map's hint hand and star (x, y each). The content tools
// read these rows as they stand (tools/content/levels.py): keep one row to a
// line.
// clang-format off
#define LEVEL(Class, handX, handY, starX, starY) \
  LevelEntry{#Class, Class::createScene, Class::sceneFiles, {{handX, handY}, {starX, starY}}}
// clang-format on
const LevelEntry kLevels[] = {
    LEVEL(GamePlaySceneCollectMoney, 342.03, 241.30, 379.47, 78.35),
    LEVEL(GamePlaySceneDecorShop, 165.58, 311.64, 201.99, 162.05),
    LEVEL(GamePlaySceneReceptionScene, 89.79, 423.81, 134.27, 269.09),
    LEVEL(GamePlaySceneSpa, 48.86, 660.28, 80.75, 506.11),
    LEVEL(GamePlayScenceNailColouring, 248.95, 760.33, 286.09, 595.67),
    LEVEL(GamePlaySceneFootSpa, 112.52, 924.04, 148.47, 769.34),
    LEVEL(GamePlayScenceFootNailColouring, 347.48, 974.06, 323.23, 887.30),
    LEVEL(GamePlaySceneSandleMaking, 477.84, 934.65, 514.37, 772.61),
    LEVEL(GamePlaySceneMagzine, 442.11, 555.90, 476.14, 391.42),
    LEVEL(GamePlaySceneSuccessParty, 419.24, 348.66, 460.85, 187.17),
};
#undef LEVEL

} // namespace

const int kCount = int(std::size(kLevels));

std::shared_ptr<eng::Scene> create(int n) {
  if (n < 1 || n > kCount) return nullptr;
  return kLevels[std::size_t(n - 1)].factory();
}

std::string className(int n) {
  if (n < 1 || n > kCount) return "";
  return kLevels[std::size_t(n - 1)].className;
}

std::vector<std::string> sceneFiles(int n) {
  if (n < 1 || n > kCount) return {};
  return kLevels[std::size_t(n - 1)].sceneFiles();
}

void install() {
  std::vector<screens::MapHint> hints;
  for (const LevelEntry& e : kLevels) hints.push_back(e.hint);
  screens::useLevels({&create, &className, &sceneFiles, kCount, std::move(hints)});
}

} // namespace levels
