// The start sequence's screens and the way to the levels. The menus, the map
// and the photo screen provide their own factories in their sources.
#include "base/loadAd.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "screens/Policy.h"
#include "screens/Screens.h"
#include "screens/Splash.h"

namespace screens {

namespace {
LevelTable gLevels;
}

std::shared_ptr<eng::Scene> policy() {
  return Policy::createScene();
}
std::shared_ptr<eng::Scene> splash() {
  return Splash::createScene();
}

void useLevels(LevelTable table) {
  gLevels = std::move(table);
}

int levelCount() {
  return gLevels.count;
}

const MapHint* mapHint(int n) {
  if (n < 1 || n > int(gLevels.mapHints.size())) return nullptr;
  return &gLevels.mapHints[std::size_t(n - 1)];
}

std::shared_ptr<eng::Scene> level(int n) {
  // The level's first frames show only its loading screen: those pictures
  // decode while the level is built, and stay in the store however many
  // pictures the level brings in.
  std::vector<std::shared_ptr<eng::Texture>> loadingScreen;
  if (n >= 1 && n <= gLevels.count) {
    loadingScreen = loadAd::holdLoadingScreen();
    // Its scene files (and those they include) parse side by side while the
    // level asks for them one by one.
    if (gLevels.sceneFiles) eng::readSceneFilesAhead(gLevels.sceneFiles(n));
  }
  std::shared_ptr<eng::Scene> scene = gLevels.create ? gLevels.create(n) : nullptr;
  if (scene) return scene;
  eng::log("level %d could not be set up: back to the level map", n);
  return selection();
}

std::string levelClassName(int n) {
  return gLevels.className ? gLevels.className(n) : "";
}

void readLevelsAhead() {
  if (!gLevels.sceneFiles) return;
  std::vector<std::string> files;
  for (int n = 1; n <= gLevels.count; ++n)
    for (std::string& file : gLevels.sceneFiles(n))
      if (!file.empty()) files.push_back(std::move(file));
  eng::readSceneFilesAhead(files);
}

void prefetchLevel(int n) {
  if (!gLevels.sceneFiles || n < 1 || n > gLevels.count) return;
  loadAd::prefetchLoadingScreen();
  for (const std::string& file : gLevels.sceneFiles(n))
    if (!file.empty()) eng::prefetchSceneFile(file);
}

} // namespace screens
