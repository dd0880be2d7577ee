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

#include <array>

namespace levels {
namespace {

struct LevelEntry {
  const char* className;
  // A new scene of the level; nullptr when the level cannot be set up.
  std::shared_ptr<eng::Scene> (&factory)();
};

const std::array<LevelEntry, kCount> kLevels = {{
    {"GamePlaySceneCollectMoney", GamePlaySceneCollectMoney::createScene},
    {"GamePlaySceneDecorShop", GamePlaySceneDecorShop::createScene},
    {"GamePlaySceneReceptionScene", GamePlaySceneReceptionScene::createScene},
    {"GamePlaySceneSpa", GamePlaySceneSpa::createScene},
    {"GamePlayScenceNailColouring", GamePlayScenceNailColouring::createScene},
    {"GamePlaySceneFootSpa", GamePlaySceneFootSpa::createScene},
    {"GamePlayScenceFootNailColouring", GamePlayScenceFootNailColouring::createScene},
    {"GamePlaySceneSandleMaking", GamePlaySceneSandleMaking::createScene},
    {"GamePlaySceneMagzine", GamePlaySceneMagzine::createScene},
    {"GamePlaySceneSuccessParty", GamePlaySceneSuccessParty::createScene},
}};

} // namespace

std::shared_ptr<eng::Scene> create(int n) {
  if (n < 1 || n > kCount) return nullptr;
  return kLevels[std::size_t(n - 1)].factory();
}

std::string className(int n) {
  if (n < 1 || n > kCount) return "";
  return kLevels[std::size_t(n - 1)].className;
}

void install() {
  screens::useLevels({&create, &className});
}

} // namespace levels
