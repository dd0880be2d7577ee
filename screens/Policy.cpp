/*
 * Empties the texture store and overwrites a set of stored settings while the scene is built, then
 * waits for the entry transition to finish before handing over to the splash.
 */
#include "screens/Policy.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/settings.h"
#include "screens/Screens.h"

std::shared_ptr<eng::Scene> Policy::createScene() {
  auto scene = eng::Scene::create();
  auto layer = std::make_shared<Policy>();
  layer->init();
  scene->addChild(layer);
  return scene;
}

bool Policy::init() {
  setName("Policy");
  auto& d = eng::Director::instance();
  d.textures().removeAllTextures();
  writeStartValues();
  busy_ = false;
  return true;
}

void Policy::writeStartValues() {
  auto& s = eng::Director::instance().settings();
  s.setBoolForKey("scaleY", false);
  s.setIntegerForKey("adData", 0);
  s.setBoolForKey("soundState", true);
  s.setBoolForKey("effectState", true);
  s.setBoolForKey("touchState", true);
  s.setBoolForKey("bannerAllowed", false);
  s.setIntegerForKey("useCase", 2);
  s.setIntegerForKey("load", 5);
  s.setIntegerForKey("show", 1);
}

void Policy::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  // The 0.4 s count from the end of the entry transition, not from init(), so the settings are
  // already written when the splash is built.
  runAction(eng::seq(eng::delay(0.4), eng::call([this] { runScene(screens::splash()); })));
}
