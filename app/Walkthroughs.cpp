#include "app/Walkthroughs.h"
#include "levels/GamePlaySceneCollectMoney.h"

#include "screens/GamePlaySceneSelection.h"
#include "screens/MainMenu.h"

namespace autoplay {

std::vector<Walkthrough> collectWalkthroughs() {
  std::vector<Walkthrough> list;
  list.push_back(GamePlaySceneCollectMoney::walkthrough());
  list.push_back(MainMenu::walkthrough());
  list.push_back(GamePlaySceneSelection::walkthrough());
  return list;
}

} // namespace autoplay
