// Timelines of scene files: playing once, looped, holding a frame, the span
// rule of tracks, missing animations, and 60 timeline frames per second.
// The fixture scenes/Dancer.csb animates Body (position: "Walk" 0..60 and
// "Wave" 70..90; opacity and scale: "Blink" 100..110) and Body/Arm
// (rotation and visibility in "Wave", colour in "Walk").
#include "harness.h"

#include "engine/scene_file.h"
#include "engine/timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

harness::Options fixtureContent() {
  harness::Options o;
  o.content = harness::sourceDir() + "/tests/unit/fixtures";
  o.searchPaths = false;
  return o;
}

struct Dancer {
  harness::Harness h{fixtureContent()};
  std::shared_ptr<eng::Node> root;
  eng::TimelinePtr timeline;
  eng::Node* body = nullptr;
  eng::Node* arm = nullptr;

  Dancer() {
    auto scene = eng::Scene::create();
    root = eng::loadSceneFile("scenes/Dancer.csb");
    scene->addChild(root);
    h.run(scene);
    body = root->getChildByPath("Body");
    arm = root->getChildByPath("Body/Arm");
    timeline = eng::loadTimeline("scenes/Dancer.csb");
    root->runAction(timeline);
  }
  eng::Vec2 bodyAt() const { return body->getPosition(); }
};

TEST(Timeline, FixtureLoads) {
  Dancer d;
  ASSERT_NE(d.body, nullptr);
  ASSERT_NE(d.arm, nullptr);
  EXPECT_EQ(d.timeline->data().duration, 120);
  EXPECT_TRUE(d.timeline->hasAnimation("Walk"));
  EXPECT_EQ(d.bodyAt(), (eng::Vec2{7, 7}));
}

// Two timeline frames per engine frame: "Walk" (60 frames) takes 1 s.
TEST(Timeline, PlaysAtSixtyFramesPerSecondAndStaysAtItsEnd) {
  Dancer d;
  d.timeline->play("Walk", false);
  EXPECT_EQ(d.bodyAt(), (eng::Vec2{0, 0}));
  d.h.step(15);
  EXPECT_NEAR(d.bodyAt().x, 60, 1e-9);
  EXPECT_NEAR(d.bodyAt().y, 30, 1e-9);
  EXPECT_EQ(d.arm->getColor(), (eng::Color3{128, 192, 255}));
  d.h.step(14);
  EXPECT_NEAR(d.bodyAt().x, 116, 1e-9);
  d.h.step(1);
  EXPECT_NEAR(d.bodyAt().x, 120, 1e-9);
  EXPECT_NEAR(d.bodyAt().y, 60, 1e-9);
  EXPECT_EQ(d.arm->getColor(), (eng::Color3{0, 128, 255}));

  d.h.step(60);
  EXPECT_FALSE(d.timeline->isPlaying());
  EXPECT_EQ(d.timeline->getCurrentFrame(), 60);
  EXPECT_EQ(d.bodyAt(), (eng::Vec2{120, 60})) << "ran on into the next animation";
  EXPECT_TRUE(d.arm->isVisible());
}

// The tracks follow the tree as it stands: a node renamed away from a track's
// path is left where it is, one added or put in place under the path is the
// one the next frame moves.
TEST(Timeline, TracksFindTheirNodesAsTheTreeChanges) {
  Dancer d;
  d.timeline->play("Walk", false);
  d.h.step(5);
  const eng::Color3 armColour = d.arm->getColor();
  d.arm->setName("Leg");
  d.h.step(5);
  EXPECT_EQ(d.arm->getColor(), armColour) << "renamed, yet still the track's";
  auto arm = eng::Node::create();
  d.body->addChild(arm, 0, "Arm");
  d.h.step(5);
  EXPECT_NE(arm->getColor(), (eng::Color3{255, 255, 255})) << "added, yet not the track's";

  auto oldBody = d.body->shared_from_this();
  const eng::Vec2 left = oldBody->getPosition();
  oldBody->removeFromParent();
  auto body = eng::Node::create();
  d.root->addChild(body, 0, "Body");
  d.h.step(5);
  EXPECT_EQ(oldBody->getPosition(), left);
  EXPECT_NEAR(body->getPosition().x, 80, 1e-9);
}

TEST(Timeline, LoopedAnimationWraps) {
  Dancer d;
  d.timeline->play("Blink", true);
  d.h.step(5);
  EXPECT_EQ(d.timeline->getCurrentFrame(), 110);
  EXPECT_EQ(d.body->getOpacity(), 0);
  EXPECT_NEAR(d.body->getScaleY(), 3, 1e-9);
  d.h.step(1);
  EXPECT_LE(d.timeline->getCurrentFrame(), 102) << "did not wrap to the start";
  EXPECT_GE(d.body->getOpacity(), 204);
  for (int i = 0; i < 100; ++i) {
    d.h.step(1);
    ASSERT_GE(d.timeline->getCurrentFrame(), 100);
    ASSERT_LE(d.timeline->getCurrentFrame(), 110);
  }
  EXPECT_TRUE(d.timeline->isPlaying());
  EXPECT_EQ(d.timeline->currentAnimation(), "Blink");
}

// Holding a frame applies exactly the tracks whose key span holds it; the
// others leave their property as it was.
struct HoldCase {
  int frame;
  eng::Vec2 body;
  double armRotation;
  bool armVisible;
  int bodyOpacity;
  eng::Color3 armColor;
};
void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << "frame " << c.frame;
}

class TimelineHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(TimelineHold, AppliesThatFramesValues) {
  const auto& c = GetParam();
  Dancer d;
  d.arm->setRotation(33);
  d.body->setOpacity(77);
  d.arm->setColor({1, 2, 3});
  d.timeline->gotoFrameAndPause(c.frame);
  d.h.step(30); // held: time changes nothing
  EXPECT_EQ(d.timeline->getCurrentFrame(), c.frame);
  EXPECT_FALSE(d.timeline->isPlaying());
  EXPECT_NEAR(d.bodyAt().x, c.body.x, 1e-9);
  EXPECT_NEAR(d.bodyAt().y, c.body.y, 1e-9);
  EXPECT_NEAR(d.arm->getRotation(), c.armRotation, 1e-9);
  EXPECT_EQ(d.arm->isVisible(), c.armVisible);
  EXPECT_EQ(d.body->getOpacity(), c.bodyOpacity);
  EXPECT_EQ(d.arm->getColor(), c.armColor);
}

constexpr eng::Color3 kUntouched{1, 2, 3};

const HoldCase kHoldCases[] = {
    {0, {0, 0}, 33, true, 77, {255, 255, 255}},
    {30, {60, 30}, 33, true, 77, {128, 192, 255}},
    {60, {120, 60}, 33, true, 77, {0, 128, 255}},
    {65, {7, 7}, 33, true, 77, kUntouched}, // between the spans
    {70, {500, 500}, 0, false, 77, kUntouched},
    {75, {525, 500}, 2.5, false, 77, kUntouched}, // eased in: 40 * 0.25^2
    {80, {550, 500}, 10, true, 77, kUntouched},
    {90, {600, 500}, 40, true, 77, kUntouched},
    {105, {7, 7}, 33, true, 128, kUntouched},
    {500, {7, 7}, 33, true, 77, kUntouched}, // past the end of everything
};

INSTANTIATE_TEST_SUITE_P(Table, TimelineHold, ::testing::ValuesIn(kHoldCases),
                         [](const auto& info) {
                           return "Frame" + std::to_string(info.param.frame);
                         });

TEST(Timeline, MissingAnimationDoesNothingAndIsTraced) {
  Dancer d;
  d.timeline->play("Walk", false);
  d.h.step(5);
  d.h.clearTrace();
  d.timeline->play("Moonwalk", true);
  auto missing = d.h.first("missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->str("kind"), "animation");
  EXPECT_NE(missing->str("name").find("Moonwalk"), std::string::npos);
  EXPECT_EQ(d.timeline->currentAnimation(), "Walk");
  EXPECT_TRUE(d.timeline->isPlaying());
  EXPECT_EQ(d.timeline->getCurrentFrame(), 10);
  d.h.step(26);
  EXPECT_EQ(d.bodyAt(), (eng::Vec2{120, 60}));
  EXPECT_FALSE(d.timeline->isPlaying());
}

// "Stop and hold": a playing animation stopped at a frame stays there.
TEST(Timeline, HoldingStopsThePlayingAnimation) {
  Dancer d;
  d.timeline->play("Walk", true);
  d.h.step(5);
  d.timeline->gotoFrameAndPause(20);
  d.h.step(20);
  EXPECT_EQ(d.timeline->getCurrentFrame(), 20);
  EXPECT_EQ(d.bodyAt(), (eng::Vec2{40, 20}));
}

// Track paths are relative to the node the timeline runs on, so a file's
// timeline drives its tree wherever that tree was placed.
TEST(Timeline, RunsOnANestedCopyOfItsTree) {
  harness::Harness h(fixtureContent());
  auto scene = eng::Scene::create();
  auto salon = eng::loadSceneFile("scenes/Salon.csb");
  scene->addChild(salon);
  h.run(scene);
  eng::Node* guest = salon->getChildByName("Guest");
  ASSERT_NE(guest, nullptr);
  auto timeline = eng::loadTimeline("scenes/Dancer.csb");
  guest->runAction(timeline);
  timeline->play("Wave", false);
  h.step(5);
  EXPECT_EQ(guest->getChildByPath("Body")->getPosition(), (eng::Vec2{550, 500}));
  EXPECT_EQ(guest->getPosition(), (eng::Vec2{50, 60}));
}

TEST(Timeline, MissingFileGivesAnEmptyTimeline) {
  harness::Harness h(fixtureContent());
  auto timeline = eng::loadTimeline("scenes/Nowhere.csb");
  ASSERT_NE(timeline, nullptr);
  EXPECT_FALSE(timeline->hasAnimation("Walk"));
  auto missing = h.first("missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->str("kind"), "scene-file");
  auto n = eng::Node::create();
  auto scene = eng::Scene::create();
  scene->addChild(n);
  h.run(scene);
  n->runAction(timeline);
  timeline->play("Walk", false);
  timeline->gotoFrameAndPause(10);
  h.step(3);
}

} // namespace
