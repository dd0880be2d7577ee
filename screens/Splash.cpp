/*
 * Runs two timed sequences side by side. init() resets the stored promotion data, builds the logo
 * and the stopped particles, asks for the promotion links and starts a five-second timer on the
 * logo. Once the entry transition has finished, a second sequence plays the logo's timeline and, a
 * second later, the particles and the jingle. The timer ends in loadNextScene(), which waits one
 * more second and then starts the main menu.
 */
#include "screens/Splash.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"
#include "screens/Screens.h"

namespace {
// Game seconds the promotion server has to answer, from the splash's start.
constexpr double kPromotionWait = 5;
} // namespace

std::shared_ptr<eng::Scene> Splash::createScene() {
  auto scene = eng::Scene::create();
  auto layer = std::make_shared<Splash>();
  layer->init();
  scene->addChild(layer);
  return scene;
}

void Splash::resetPromotionSettings() {
  auto& s = eng::Director::instance().settings();
  // NULL is stored here as four letters of text, so a reader gets a non-empty string.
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
  // Keeps the particles back until onEnterTransitionDidFinish() restarts them with resetSystem(),
  // one second after the logo's timeline starts.
  podium->stop();
  podium_ = podium.get();

  auto logo = eng::loadSceneFile("splashPortKestrel.csb");
  logo->setPosition(320, 480);
  logo->setAnchorPoint({0.5, 0.5});
  addChild(logo, 0);
  logo_ = logo.get();
  logoTimeline_ = holdTimeline(logo_, "splashPortKestrel.csb");

  // Has to follow resetPromotionSettings(), which would otherwise wipe answers already stored.
  Promotion::instance()->callForLinks();

  // Unless something calls loadNextScene() earlier, the menu starts at 5 + 1 = 6 s on this timer.
  // If it was called earlier, the timer returns at once and cancels no requests.
  logo_->runAction(eng::seq(eng::delay(kPromotionWait), eng::call([this] {
                              if (nextScene_) return;
                              // The promotion server had its chance; whatever is
                              // still under way is dropped, and the log says so:
                              // the player sees only the plain variants.
                              auto& http = eng::Director::instance().http();
                              if (std::size_t n = http.inFlight())
                                eng::log("promotion server %s did not answer within %.0f s "
                                         "(%zu requests dropped): the plain variants show",
                                         promo::serverAddress().c_str(), kPromotionWait, n);
                              http.cancelAll();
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
  // The listeners go before mainMenu() builds its scene, so those the menu registers while being
  // built are kept.
  runAction(eng::seq(eng::delay(1), eng::call([this] {
                       eng::Director::instance().getEventDispatcher().removeAllEventListeners();
                       runScene(screens::mainMenu());
                     })));
}
