#include "base/loadAd.h"

#include "base/NDKHelper.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "engine/ui.h"

#include <algorithm>

namespace {
eng::UserDefault& settings() {
  return eng::Director::instance().settings();
}

// The longest wait the loading screen takes from the server, in seconds.
constexpr int kLongestLoadingWait = 30;

// The loading screen's pictures, its sparkles' included.
constexpr const char* kBackground = "Adloading/bg.png";
constexpr const char* kTextBackground = "Adloading/textBg.png";
constexpr const char* kPublisher = "Adloading/pub.png";
constexpr const char* kTitle = "Adloading/title.png";
constexpr const char* kStrip = "Adloading/strip.png";
constexpr const char* kBar = "Adloading/bar.png";
constexpr const char* kSparkles = "Adloading/title.plist";
constexpr const char* kSparkle = "particles/star.png";
// The largest first: a frame over the loading screen waits for it most.
constexpr const char* kPictures[] = {kBackground, kTextBackground, kPublisher, kTitle, kStrip,
                                     kBar,        kSparkle};

bool readsAhead() {
  // Headless frames are drawn only for captures: nothing is read ahead.
  eng::Renderer* r = eng::Director::instance().renderer();
  return r && r->decodesAhead();
}

int boundedSeconds(const char* key, int value) {
  int bounded = std::clamp(value, 0, kLongestLoadingWait);
  if (bounded != value)
    eng::log("loading screen: \"%s\" of %d s is outside 0 … %d s; using %d s", key, value,
             kLongestLoadingWait, bounded);
  return bounded;
}
} // namespace

void loadAd::loadInterAd(eng::Node* host, eng::Menu* menu) {
  adHost_ = host;
  adMenu_ = menu;
  showImage();
}

void loadAd::showImage() {
  if (!adHost_) return;
  auto& d = eng::Director::instance();
  const double W = d.getVisibleSize().width, H = d.getVisibleSize().height;

  // The background over the host; the host's menu sleeps under it.
  auto bg = eng::Sprite::create(kBackground);
  bg->setName("AdloadingScreen");
  bg->setPosition(0, 0);
  bg->setAnchorPoint({0, 0});
  adHost_->addChild(bg, 9);
  loadingBackground_ = bg->handle();
  if (adMenu_) adMenu_->setEnabled(false);

  // The strip and the text panel sit a third below and an eighth above the
  // middle, on any screen.
  stripPosition_ = {W * 0.5, H * 0.5 - H * 34 / 100};
  textBackgroundPosition_ = {W * 0.5, H * 0.5 + H * 13 / 100};

  // While it loads no banner squeezes the host: the screen covers it at full
  // height.
  settings().setBoolForKey("isOnLoading", true);
  SendMessageWithParams("hideAd");
  adHost_->setScaleY(1.0);

  // A second background, turned across the first, so that a portrait
  // picture also fills a landscape screen.
  auto bg2 = eng::Sprite::create(kBackground);
  bg2->setPosition(W * 0.5, H * 0.5);
  if (W < H) bg2->setRotation(90);
  bg->addChild(bg2, 1);

  // The text panel with the publisher and the title.
  auto textBg = eng::Sprite::create(kTextBackground);
  textBg->setPosition(textBackgroundPosition_);
  bg->addChild(textBg, 2);
  double w = textBg->getContentSize().width, h = textBg->getContentSize().height;
  publisherPosition_ = {w * 0.5, h * 0.5 + h * 25.7 / 100};
  titlePosition_ = {w * 0.5, h * 0.5 - h * 3.7 / 100};
  auto pub = eng::Sprite::create(kPublisher);
  pub->setPosition(publisherPosition_);
  textBg->addChild(pub, 2);
  auto title = eng::Sprite::create(kTitle);
  title->setPosition(titlePosition_);
  textBg->addChild(title, 2);

  // The strip and the bar that fills from the left while the advertisement
  // loads.
  auto strip = eng::Sprite::create(kStrip);
  strip->setPosition(stripPosition_);
  bg->addChild(strip, 3);
  auto bar = eng::ProgressBar::create(kBar);
  bar->setMidpoint({0, 0.5});
  bar->setBarChangeRate({1, 0});
  bar->setPosition(stripPosition_);
  bar->setPercentage(0);
  bg->addChild(bar, 2);
  progressBar_ = bar->handle();

  // Sparkles around the title, and the title floating, so that the wait
  // looks alive.
  auto sparkles = eng::ParticleSystem::create(kSparkles);
  sparkles->setPosition(textBackgroundPosition_);
  bg->addChild(sparkles, 2);
  sparkles->resetSystem();

  title->runAction(eng::repeatForever(eng::seq(eng::moveBy(1, {0, 10}), eng::moveBy(1, {0, -10}))));
  title->runAction(
      eng::repeatForever(eng::seq(eng::moveBy(2.1, {5, 0}), eng::moveBy(2.1, {-5, 0}))));

  // The Java part starts loading a full-screen advertisement now, so that it
  // is ready when the bar is full.
  NDKHelper::RemoveSelectorsInGroup("AdSelectors");
  NDKHelper::AddSelector(
      "AdSelectors", "returnFromAD",
      [this](eng::Node* n, const bridge::Value& p) { returnFromAD(n, p); }, adHost_);
  SendMessageWithParams("requestAdMobInterstitial",
                        bridge::Value::dictionary({{"bundleid", "loadADMob"}}));

  // How the loading screen ends is the server's to say: "useCase" picks the
  // way, "load" and "show" are its timings in seconds.
  int useCase = settings().getIntegerForKey("useCase", 2);
  int load = settings().getIntegerForKey("load", 5);
  int show = settings().getIntegerForKey("show", 1);

  auto requestShow = [this] {
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector(
        "AdSelectors", "onCloseReturn",
        [this](eng::Node* n, const bridge::Value& p) { onCloseReturn(n, p); }, adHost_);
    SendMessageWithParams("loadAdMobInterstitial",
                          bridge::Value::dictionary({{"bundleid", "loadADMob"}}));
  };

  if (useCase != 1 && useCase != 2 && useCase != 3) {
    // The server may send any number; a loading screen that waits for a close
    // report nobody asked for would cover the level for ever. End it as the
    // progress bar does.
    eng::log("loading screen: use case %d is unknown, ending it like use case 2", useCase);
    useCase = 2;
  }
  if (useCase == 3) {
    runAction(eng::seq(eng::delay(0.2), eng::call(requestShow), eng::delay(0.2), eng::call([this] {
                         settings().setBoolForKey("isOnLoading", false);
                         SendMessageWithParams("showAd");
                         setSceneScale(adHost_);
                         eng::logDebug("i am back form another hell");
                         removeLoadingScreen();
                         enableHostMenu();
                       })));
    return;
  }
  // Use cases 1 and 2: the bar fills, then the screen goes; meanwhile the
  // owner asks for the advertisement to be shown. The server's timings are
  // kept to a range a child can wait through: a huge "load" would cover the
  // whole level, a huge "show" would overflow the wait.
  load = boundedSeconds("load", load);
  show = boundedSeconds("show", show);
  bar->runAction(eng::seq(eng::delay(1), eng::progressTo(load, 100), eng::call([this] {
                            settings().setBoolForKey("isOnLoading", false);
                            SendMessageWithParams("showAd");
                            setSceneScale(adHost_);
                            eng::logDebug("i am back form hell");
                          }),
                          eng::delay(0.2), eng::call([this] {
                            removeLoadingScreen();
                            enableHostMenu();
                          })));
  runAction(eng::seq(eng::delay(show + 1), eng::call(requestShow)));
}

void loadAd::prefetchLoadingScreen() {
  if (!readsAhead()) return;
  eng::Director::instance().textures().prefetch({std::begin(kPictures), std::end(kPictures)});
}

std::vector<std::shared_ptr<eng::Texture>> loadAd::holdLoadingScreen() {
  std::vector<std::shared_ptr<eng::Texture>> held;
  if (!readsAhead()) return held;
  auto& d = eng::Director::instance();
  for (const char* name : kPictures)
    if (d.files().isFileExist(name))
      if (auto t = d.textures().get(name)) held.push_back(std::move(t));
  return held;
}

void loadAd::removeLoadingScreen() {
  if (auto bg = loadingBackground_.lock()) bg->removeFromParent();
  loadingBackground_.reset();
  progressBar_.reset();
}

void loadAd::enableHostMenu() {
  if (adMenu_) adMenu_->setEnabled(true);
}

void loadAd::onCloseReturn(eng::Node*, const bridge::Value&) {
  eng::logDebug("i am called onCloseReturn");
  if (auto bar = progressBar_.lock()) bar->stopAllActions();
  setSceneScale(adHost_);
  settings().setBoolForKey("isOnLoading", false);
  removeLoadingScreen();
  enableHostMenu();
}

void loadAd::returnFromAD(eng::Node*, const bridge::Value&) {
  eng::logDebug("i am called returnFromAD");
}

bool loadAd::maySound() const {
  return !eng::Director::instance().isLeaving(getScene());
}

void traceButtons(const std::pair<std::string, eng::TraceValue>& where,
                  const eng::FingerButtons& buttons,
                  std::initializer_list<std::pair<const char*, const eng::Node*>> named) {
  for (auto [name, node] : named) {
    if (!node) continue;
    eng::trace("button", {where,
                          {"name", std::string(name)},
                          {"box", eng::rectJson(buttons.drawnBox(node))},
                          {"hit", eng::rectJson(buttons.hitBox(node))}});
  }
}
