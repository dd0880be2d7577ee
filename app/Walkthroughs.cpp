/*
 * Lists the two menu screens first, then the class name of each level up to levels::kCount.
 */
#include "app/Walkthroughs.h"

#include "levels/Levels.h"

namespace autoplay {

std::vector<std::string> playableScreens() {
  std::vector<std::string> list = {"MainMenu", "GamePlaySceneSelection"};
  for (int n = 1; n <= levels::kCount; ++n) list.push_back(levels::className(n));
  return list;
}

} // namespace autoplay
