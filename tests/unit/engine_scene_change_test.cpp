// Scene changes: the fade through black, when the new scene is entered and
// ready, touches off meanwhile, the old scene released at the end.
#include "harness.h"

#include "engine/action.h"
#include "engine/events.h"
#include "engine/node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A layer that notes the game time of its stage events and of the touches it
// receives.
class ProbeLayer : public eng::Layer {
public:
  // Negative means not yet. Zero would not do, because the first scene enters at game time 0.
  double enteredAt = -1, readyAt = -1, exitedAt = -1;
  std::vector<double> touchedAt;
  std::shared_ptr<eng::TouchListener> listener;

  void onEnter() override {
    Layer::onEnter();
    enteredAt = now();
    listener = eng::TouchListener::create();
    listener->onTouchBegan = [this](eng::Touch&) {
      touchedAt.push_back(now());
      return true;
    };
    eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                          this);
  }
  void onEnterTransitionDidFinish() override {
    Layer::onEnterTransitionDidFinish();
    readyAt = now();
  }
  void onExit() override {
    // The touch callback holds a bare pointer to this layer, so the listener has to leave the
    // dispatcher when the layer leaves the stage.
    eng::Director::instance().getEventDispatcher().removeEventListener(listener.get());
    exitedAt = now();
    Layer::onExit();
  }
  static double now() { return eng::Director::instance().getGameTime(); }
};

// The name goes to the layer, not the scene, and it is the one that the "scene" trace records are
// expected to carry.
std::shared_ptr<eng::Scene> sceneWith(const std::shared_ptr<ProbeLayer>& layer,
                                      const std::string& name) {
  auto scene = eng::Scene::create();
  scene->addChild(layer, 0, name);
  return scene;
}

constexpr double kFrame = 1.0 / 30;

TEST(SceneChange, NewSceneEntersAtTheFadeStartAndIsReadyHalfASecondLater) {
  harness::Harness h;
  auto first = std::make_shared<ProbeLayer>();
  h.run(sceneWith(first, "FirstLayer"));
  h.step(10);
  const double t0 = h.director().getGameTime();

  auto second = std::make_shared<ProbeLayer>();
  h.director().replaceScene(sceneWith(second, "SecondLayer"));
  // replaceScene only asks for the change; the new layer is entered in the next frame.
  EXPECT_LT(second->enteredAt, 0) << "entered before the next frame";

  h.step(1);
  // The entry is stamped with the time before the frame, t0, not t0 plus a frame.
  EXPECT_NEAR(second->enteredAt, t0, 1e-9);
  EXPECT_LT(second->readyAt, 0);
  EXPECT_TRUE(h.director().isInTransition());
  EXPECT_EQ(h.scene()->getChildByName("SecondLayer"), second.get());

  // These make 14 frames since the request, about 0.467 s, one short of the fade's 0.5 s. The
  // single step after them completes it, and both the ready and the exit event fall in that frame.
  h.step(13);
  EXPECT_LT(second->readyAt, 0) << "ready before the fade ended";
  EXPECT_LT(first->exitedAt, 0) << "the old scene left before the fade ended";
  h.step(1);
  EXPECT_NEAR(second->readyAt, t0 + 0.5, 1e-9);
  EXPECT_NEAR(first->exitedAt, t0 + 0.5, 1e-9);
  EXPECT_FALSE(h.director().isInTransition());

  auto scenes = h.events("scene");
  ASSERT_EQ(scenes.size(), 4u);
  struct Expect {
    const char* name;
    const char* phase;
    double t;
  };
  const Expect expected[] = {{"FirstLayer", "enter", 0},
                             {"FirstLayer", "ready", 0},
                             {"SecondLayer", "enter", t0},
                             {"SecondLayer", "ready", t0 + 0.5}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scenes[i].str("name"), expected[i].name) << i;
    EXPECT_EQ(scenes[i].str("phase"), expected[i].phase) << i;
    EXPECT_NEAR(scenes[i].t, expected[i].t, 1e-9) << i;
  }
}

TEST(SceneChange, TouchesAreOffDuringTheFade) {
  harness::Harness h;
  auto first = std::make_shared<ProbeLayer>();
  h.run(sceneWith(first, "FirstLayer"));
  auto fixedCalls = std::make_shared<int>(0);
  auto fixed = eng::TouchListener::create();
  fixed->onTouchBegan = [fixedCalls](eng::Touch&) {
    ++*fixedCalls;
    // Returning false leaves the touch unclaimed, so the layer below still gets the tap made after
    // the fade.
    return false;
  };
  // This listener is tied to no node, so its silence shows that touches are held back for everyone
  // and not just for the layers of the two scenes.
  h.director().getEventDispatcher().addEventListenerWithFixedPriority(fixed, -1);

  auto second = std::make_shared<ProbeLayer>();
  h.director().replaceScene(sceneWith(second, "SecondLayer"));
  // A tap queued in every frame of the fade, the last one included.
  for (int i = 0; i < 15; ++i) {
    h.touchBegin({100, 100});
    h.touchEnd({100, 100});
    h.step(1);
  }
  // Were the fade still running here, the empty lists would prove nothing about its last frame.
  ASSERT_FALSE(h.director().isInTransition());
  EXPECT_TRUE(first->touchedAt.empty());
  EXPECT_TRUE(second->touchedAt.empty());
  EXPECT_EQ(*fixedCalls, 0);

  h.tap({100, 100});
  EXPECT_EQ(second->touchedAt.size(), 1u);
  EXPECT_EQ(*fixedCalls, 1);
  EXPECT_TRUE(first->touchedAt.empty());
}

TEST(SceneChange, OldSceneIsReleasedAtTheEndOfTheFade) {
  harness::Harness h;
  std::weak_ptr<eng::Scene> oldScene;
  std::weak_ptr<eng::Node> oldChild;
  // The action's callback holds a second reference to this flag, so a use count of 1 later proves
  // that the action itself was destroyed, not just left unrun.
  auto lateCall = std::make_shared<bool>(false);
  {
    auto layer = std::make_shared<ProbeLayer>();
    auto scene = sceneWith(layer, "OldLayer");
    auto child = eng::Node::create();
    layer->addChild(child);
    child->runAction(eng::seq(eng::delay(2), eng::call([lateCall] { *lateCall = true; })));
    // Only weak pointers survive the block, so that the test itself does not keep the old scene
    // alive.
    oldScene = scene;
    oldChild = child;
    h.run(scene);
  }
  h.step(3);
  h.director().replaceScene(sceneWith(std::make_shared<ProbeLayer>(), "NewLayer"));
  h.step(14);
  EXPECT_FALSE(oldScene.expired()) << "the old scene still shows in the first half of the fade";
  h.step(1);
  EXPECT_TRUE(oldScene.expired());
  EXPECT_TRUE(oldChild.expired());
  EXPECT_EQ(lateCall.use_count(), 1);
  // 3 + 15 + 90 frames are 3.6 s, well past the 2 s delay, so the call would have come by now if
  // the action still ran.
  h.step(90);
  EXPECT_FALSE(*lateCall);
}

// The old scene keeps running its actions during the fade.
TEST(SceneChange, OldSceneAnimatesUntilReleased) {
  harness::Harness h;
  auto layer = std::make_shared<ProbeLayer>();
  h.run(sceneWith(layer, "OldLayer"));
  auto child = eng::Node::create();
  layer->addChild(child);
  child->runAction(eng::moveBy(1, {30, 0}));
  h.director().replaceScene(sceneWith(std::make_shared<ProbeLayer>(), "NewLayer"));
  // Ten of the 30 frames of a one-second move by 30 give 10 units, all of them within the 15
  // frames of the fade.
  h.step(10);
  EXPECT_NEAR(child->getPosition().x, 10, 1e-9);
}

TEST(SceneChange, FadeOverlayOpacity) {
  struct Case {
    double elapsed, duration;
    int opacity;
  };
  // The opacity climbs to 255 at half the duration and falls back the same way. At 0.125 of 0.5 s
  // it is half of 255, 127.5, rounded to 128; one frame in, 0.0333 / 0.25 * 255 gives 34. Times
  // outside the fade and a duration of zero give 0.
  const Case cases[] = {
      {0, 0.5, 0},   {0.125, 0.5, 128}, {0.25, 0.5, 255}, {0.375, 0.5, 128},
      {0.5, 0.5, 0}, {kFrame, 0.5, 34}, {-1, 0.5, 0},     {0.75, 0.5, 0},
      {0.1, 0, 0},   {0.2, 0.4, 255},   {0.1, 0.4, 128},  {0.5 - kFrame, 0.5, 34},
  };
  for (const auto& c : cases)
    EXPECT_EQ(eng::fadeOverlayOpacity(c.elapsed, c.duration), c.opacity)
        << "elapsed " << c.elapsed << " of " << c.duration;
}

} // namespace
