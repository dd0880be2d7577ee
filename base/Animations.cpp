/*
 * Makes room for an advertisement banner, keeps the stored flag that says whether the scene takes
 * touches, and wraps scene fades and small node actions. Banner and touch state both live in the
 * director's settings, so they outlast a single screen. A layer handed to setSceneScale either
 * gets a banner requested through the bridge or is squeezed to fit the stored banner height. Touch
 * changes pass touchFlagIsMine first, which drops those from a screen on its way out.
 */
#include "base/Animations.h"

#include "base/NDKHelper.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"

namespace {
eng::UserDefault& settings() {
  return eng::Director::instance().settings();
}
} // namespace

// ------------------------------------------------------------- loadBanner

void loadBanner::setSceneScale(eng::Node* layer) {
  if (!layer) return;
  bool scaleY = settings().getBoolForKey("scaleY", false);
  bool bannerAllowed = settings().getBoolForKey("bannerAllowed", false);
  // With scaleY off, bannerAllowed decides between requesting a banner and doing nothing; with
  // scaleY on, the layer is fitted whatever bannerAllowed says.
  if (!scaleY) {
    if (bannerAllowed) {
      bannerHost_ = layer;
      setScale();
    }
    return;
  }
  auto& d = eng::Director::instance();
  double adData = settings().getIntegerForKey("adData", 0);
  // The view's vertical scale times the visible height: the device's pixels.
  int deviceHeight = int(d.getScaleY() * d.getVisibleSize().height);
  // For example, adData 192 on 1920 device pixels gives 1 - 192/1920 = 0.9. A height of 0 or below
  // is replaced by 1, which avoids dividing by zero.
  float scale = 1.0f - float(adData) / float(deviceHeight > 0 ? deviceHeight : 1);
  // A banner that would leave the game less than half the screen (or none at
  // all: a scale of 0 or below) is a wrong report, not a banner to make room
  // for; the scene keeps its full height.
  if (!(scale >= kLeastGameShare)) {
    eng::logOnce("banner:too-high:" + std::to_string(int(adData)),
                 "banner height " + std::to_string(int(adData)) +
                     " leaves no room for the game on a screen " + std::to_string(deviceHeight) +
                     " pixels high; ignored");
    return;
  }
  // Sent only past the check above, so a rejected height neither shows the ad nor scales the
  // layer.
  SendMessageWithParams("showAd");
  eng::logDebug("ad size form java %f", adData);
  eng::logDebug("device scene height %d", deviceHeight);
  eng::logDebug("scale of scene %f", scale);
  // The corner at the anchor stays put while the height shrinks, so the freed strip gathers on the
  // opposite side.
  layer->setAnchorPoint({0, 0});
  layer->setScaleY(scale);
}

void loadBanner::setScale() {
  SendMessageWithParams("loadAdMobBanner", bridge::Value::dictionary({{"bundleid", "loadADMob"}}));
  // Clearing the group first keeps repeated calls from piling up handlers.
  NDKHelper::RemoveSelectorsInGroup("bannerSel");
  auto* host = bannerHost_;
  NDKHelper::AddSelector(
      "bannerSel", "returnFromBanner",
      [host](eng::Node* node, const bridge::Value& params) {
        // The host is held as a plain node, so a layer that is not a loadBanner simply ignores the
        // reply.
        if (auto* b = dynamic_cast<loadBanner*>(host)) b->returnFromBanner(node, params);
      },
      bannerHost_);
}

void loadBanner::returnFromBanner(eng::Node*, const bridge::Value&) {}

// ------------------------------------------------------------- Animations

Animations::Animations() {
  // Set without the touchFlagIsMine check, so building a screen overrides whatever the previous
  // one stored.
  settings().setBoolForKey("touchState", true);
}

// The flag belongs to the scene on stage. A screen that is leaving (its timers
// still run during the fade) must not switch the touches of the one coming.
bool Animations::touchFlagIsMine(const char* change) {
  if (!eng::Director::instance().isLeaving(getScene())) return true;
  eng::log("%s: a leaving screen does not %s the touches of the next one", getName().c_str(),
           change);
  return false;
}

void Animations::enableSceneTouch() {
  if (touchFlagIsMine("enable")) settings().setBoolForKey("touchState", true);
}
void Animations::disableSceneTouch() {
  if (touchFlagIsMine("disable")) settings().setBoolForKey("touchState", false);
}
bool Animations::isSceneTouchEnable() {
  // Reading is not guarded: a leaving screen sees the incoming one's flag. Before anything is
  // stored, touches count as on.
  return settings().getBoolForKey("touchState", true);
}

void Animations::runScene(std::shared_ptr<eng::Scene> scene, double fadeSeconds) {
  eng::Director::instance().replaceScene(std::move(scene), fadeSeconds);
}

void Animations::runWithInterScene(std::shared_ptr<eng::Scene> scene, double fadeSeconds) {
  runScene(std::move(scene), fadeSeconds);
}

eng::Rect Animations::getChildRect(eng::Node* container, eng::Node* child) {
  if (!container || !child) return {};
  eng::Rect box = child->getBoundingBox();
  box.origin = container->nodeToParentTransform().apply(box.origin);
  return box;
}

eng::Action* Animations::scaleUpDown(eng::Node* node, double duration, double scale1,
                                     double scale2) {
  if (!node) return nullptr;
  return node->runAction(eng::repeatForever(
      eng::easeBounceInOut(eng::seq(eng::delay(duration), eng::scaleTo(duration, scale1),
                                    eng::delay(duration), eng::scaleTo(duration, scale2)))));
}

void Animations::reSetNode(eng::Node* node) {
  if (!node) return;
  // Actions stop first, or a running pulse would change the scale again after the reset.
  node->stopAllActions();
  node->setColor(eng::kWhite);
  node->setScale(1.0);
}

void Animations::playAnimation(eng::Node* node, int frameCount, const std::string& prefix,
                               double delay, int repeats, bool /*reverse*/) {
  // Frames run from 1 to frameCount - 1, so 4 yields three files and anything below 2 would yield
  // none.
  if (!node || frameCount < 2) return;
  std::vector<std::string> files;
  for (int i = 1; i < frameCount; ++i) files.push_back(prefix + std::to_string(i) + ".png");
  auto frames = eng::animateFrames(files, delay);
  // Any negative count becomes the largest 32-bit unsigned number, which is endless in practice.
  unsigned times = repeats < 0 ? 4294967295u : unsigned(repeats);
  node->runAction(eng::repeat(frames, times));
}

eng::TimelinePtr holdTimeline(eng::Node* node, const std::string& file) {
  auto timeline = eng::loadTimeline(file);
  if (node) {
    node->runAction(timeline);
    timeline->gotoFrameAndPause(0);
  }
  return timeline;
}

void ignoreAccelerometer(eng::Node* layer) {
  auto tilt = eng::AccelerationListener::create();
  tilt->onAcceleration = [](double, double, double) {};
  eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(tilt,
                                                                                        layer);
}
