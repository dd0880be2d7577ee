/*
 * Prepares the engine's director for the game and picks the first scene. The single application
 * object is made on first request and never deleted, and each request also installs the levels.
 * Launch sets the frame rate, design size and search paths before a scene runs; a caller that asks
 * for no first scene can go on to startAtLevel instead.
 */
#include "app/AppDelegate.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "base/NDKHelper.h"
#include "levels/Levels.h"
#include "screens/Policy.h"
#include "screens/Screens.h"
#include "screens/Splash.h"

namespace {
AppDelegate* gApp = nullptr;
} // namespace

AppDelegate* AppDelegate::nativeStart() {
  eng::logDebug("main: native start");
  if (!gApp) gApp = new AppDelegate(); // lives as long as the process
  levels::install();
  return gApp;
}

AppDelegate* AppDelegate::get() {
  return nativeStart();
}

bool AppDelegate::applicationDidFinishLaunching(bool runFirstScene) {
  auto& d = eng::Director::instance();
  // The view is the platform's; the design area is stretched to fill it.
  d.setDisplayStats(false);
  // Thirty frames a second: frame counts elsewhere lean on this, so 240 frames last 8 s.
  d.setAnimationInterval(1.0 / 30.0);
  d.setDesignResolution({640, 960});
  for (const char* folder : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
    d.files().addSearchPath(folder);
  NDKHelper::attachTransport();
  if (runFirstScene) d.runWithScene(screens::policy());
  return true;
}

void AppDelegate::startAtLevel(int level) {
  Policy::writeStartValues();
  Splash::resetPromotionSettings();
  eng::Director::instance().runWithScene(screens::level(level));
}

void AppDelegate::applicationDidEnterBackground() {
  eng::Director::instance().stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
  eng::Director::instance().startAnimation();
}
