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
#include "screens/Placeholder.h"
#include "screens/Screens.h"

#include <array>

namespace levels {
namespace {

struct LevelEntry {
  const char* className;
  std::shared_ptr<eng::Scene> (*factory)(); // nullptr until the level is written
};

const std::array<LevelEntry, kCount> kLevels = {{
    {"GamePlaySceneCollectMoney", &GamePlaySceneCollectMoney::createScene},
    {"GamePlaySceneDecorShop", &GamePlaySceneDecorShop::createScene},
    {"GamePlaySceneReceptionScene", &GamePlaySceneReceptionScene::createScene},
    {"GamePlaySceneSpa", &GamePlaySceneSpa::createScene},
    {"GamePlayScenceNailColouring", &GamePlayScenceNailColouring::createScene},
    {"GamePlaySceneFootSpa", &GamePlaySceneFootSpa::createScene},
    {"GamePlayScenceFootNailColouring", &GamePlayScenceFootNailColouring::createScene},
    {"GamePlaySceneSandleMaking", &GamePlaySceneSandleMaking::createScene},
    {"GamePlaySceneMagzine", &GamePlaySceneMagzine::createScene},
    {"GamePlaySceneSuccessParty", &GamePlaySceneSuccessParty::createScene},
}};

} // namespace

std::shared_ptr<eng::Scene> create(int n) {
  if (n < 1 || n > kCount) return nullptr;
  const auto& e = kLevels[std::size_t(n - 1)];
  if (e.factory) return e.factory();
  return placeholderScene(e.className, "Level " + std::to_string(n) + " is still being built");
}

std::string className(int n) {
  if (n < 1 || n > kCount) return "";
  return kLevels[std::size_t(n - 1)].className;
}

bool isBuilt(int n) {
  return n >= 1 && n <= kCount && kLevels[std::size_t(n - 1)].factory;
}

void install() {
  screens::useLevels({&create, &className});
}

} // namespace levels
