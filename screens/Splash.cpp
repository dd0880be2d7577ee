#include "screens/Splash.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/particles.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "promo/Promotion.h"
#include "screens/Screens.h"

std::shared_ptr<eng::Scene> Splash::createScene() {
  auto scene = eng::Scene::create();
  auto layer = std::make_shared<Splash>();
  layer->init();
  scene->addChild(layer);
  return scene;
}

void Splash::resetPromotionSettings() {
  auto& s = eng::Director::instance().settings();
  for (const char* key : {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath",
                          "adImagePath", "newImagePath"})
    s.setStringForKey(key, "NULL");
  s.setBoolForKey("laodingImages", true);
  s.setBoolForKey("downloadAdImageComplete", false);
  s.setBoolForKey("downloadExitImageComplete", false);
  s.setBoolForKey("downloadThumbImageComplete", false);
}

bool Splash::init() {
  setName("Splash");
  auto& d = eng::Director::instance();
  d.textures().removeAllTextures();

  resetPromotionSettings();

  auto podium = eng::ParticleSystem::create("particles/onPodium.plist");
  podium->setPosition(320, 430);
  addChild(podium, 6);
  podium->stop();
  podium_ = podium.get();

  auto logo = eng::loadSceneFile("splashPortKestrel.csb");
  logo->setPosition(320, 480);
  logo->setAnchorPoint({0.5, 0.5});
  addChild(logo, 0);
  logo_ = logo.get();
  logoTimeline_ = holdTimeline(logo_, "splashPortKestrel.csb");

  Promotion::instance()->callForLinks();

  logo_->runAction(eng::seq(eng::delay(5), eng::call([this] {
                              if (nextScene_) return;
                              // The promotion server had its chance; whatever is
                              // still under way is dropped.
                              eng::Director::instance().http().cancelAll();
                              loadNextScene();
                            })));
  return true;
}

void Splash::onEnterTransitionDidFinish() {
  loadAd::onEnterTransitionDidFinish();
  runAction(eng::seq(eng::call([this] { logoTimeline_->play("timeLineSN", false); }), eng::delay(1),
                     eng::call([this] {
                       podium_->resetSystem();
                       playEffect("allPubSounds/kestrel.mp3");
                     }),
                     eng::delay(1.66)));
}

void Splash::loadNextScene() {
  if (nextScene_) return;
  nextScene_ = true;
  runAction(eng::seq(eng::delay(1), eng::call([this] {
                       eng::Director::instance().getEventDispatcher().removeAllEventListeners();
                       runScene(screens::mainMenu());
                     })));
}
