// Actions on virtual time: exact frames of waits and calls, when actions start
// and stop, what happens to them when their node goes, composites, end values
// and the easing curves.
#include "harness.h"

#include "engine/action.h"
#include "engine/node.h"
#include "engine/timeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using eng::FinitePtr;
using eng::Node;
using Marks = std::vector<std::pair<std::string, long>>;

// A running scene with one layer to put nodes on.
struct Stage {
  // Declared first, so it is built before the scene and layer and destroyed after this struct lets
  // go of them.
  harness::Harness h;
  std::shared_ptr<eng::Scene> scene = eng::Scene::create();
  std::shared_ptr<eng::Layer> layer = eng::Layer::create();
  Stage() {
    scene->addChild(layer, 0, "TestLayer");
    h.run(scene);
  }
  // Read inside a callback, this is the number of the frame being stepped; the first step after
  // the scene starts is frame 1.
  long frame() { return h.director().getFrameCount(); }
  // The layer keeps its own share of the node, so a test may drop the returned pointer and the
  // node stays on the stage until it is removed.
  std::shared_ptr<Node> addNode(const std::string& name) {
    auto n = Node::create();
    layer->addChild(n, 0, name);
    return n;
  }
};

// ------------------------------------------------------------ exact frames

struct FrameCase {
  // Also becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  // Builds the action; `mark(label)` is a call that records the frame.
  std::function<FinitePtr(const std::function<FinitePtr(std::string)>& mark)> build;
  // In firing order: calls that share a frame must be listed in the order they run, since the
  // whole list is compared.
  Marks expected;
};
// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct; without it a failure would print the case as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

class ActionFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ActionFrames, CallsFireOnExactFrames) {
  Stage s;
  auto node = s.addNode("N");
  Marks got;
  // The label is copied into the callback, which runs long after this lambda has returned; the
  // list and the stage are held by reference and outlive the stepping below.
  auto mark = [&](std::string label) {
    return eng::call([&got, &s, label] { got.push_back({label, s.frame()}); });
  };
  node->runAction(GetParam().build(mark));
  // The longest case ends on frame 70, so the extra frames would also show a call that came late
  // or fired twice.
  s.h.step(200);
  EXPECT_EQ(got, GetParam().expected);
}

// The stage runs at 30 frames a second, and frame 1 already counts towards a wait: 4/3 s ends on
// frame 40, 1 s on frame 30. Calls and zero waits use up no time, so they land on the frame where
// the step before them ended, or on frame 1 at the very start.
const FrameCase kFrameCases[] = {
    {"FourThirds", [](auto& m) { return eng::seq(eng::delay(4.0 / 3), m("a")); }, {{"a", 40}}},
    {"CallFirst",
     [](auto& m) { return eng::seq(m("a"), eng::delay(1), m("b")); },
     {{"a", 1}, {"b", 30}}},
    {"ZeroWait", [](auto& m) { return eng::seq(eng::delay(0), m("a")); }, {{"a", 1}}},
    {"ShortWaits",
     [](auto& m) {
       // 0.1 s is 3 frames, so the calls fall on 3 and 6; the single frame of 1/30 s leads to 7,
       // which "c" and "d" share.
       return eng::seq(eng::delay(0.1), m("a"), eng::delay(0.1), m("b"), eng::delay(1.0 / 30),
                       m("c"), m("d"));
     },
     {{"a", 3}, {"b", 6}, {"c", 7}, {"d", 7}}},
    {"ThirdsAddUp",
     [](auto& m) {
       // Thirds have no exact binary form, so small rounding errors could add up and push a call
       // one frame on. The sums must still come to 40, 60 and 70 frames.
       return eng::seq(eng::delay(4.0 / 3), m("a"), eng::delay(2.0 / 3), m("b"),
                       eng::delay(1.0 / 3), m("c"));
     },
     {{"a", 40}, {"b", 60}, {"c", 70}}},
    {"Nested",
     [](auto& m) {
       // Entering or leaving an inner sequence costs no frame: the waits of 15 frames end on 15,
       // 30 and 45 just as in a flat sequence.
       return eng::seq(eng::seq(eng::delay(0.5), m("a")), eng::delay(0.5),
                       eng::seq(m("b"), eng::delay(0.5)), m("c"));
     },
     {{"a", 15}, {"b", 30}, {"c", 45}}},
    {"SpawnedBranches",
     [](auto& m) {
       // Both branches count from the same start, and the sequence goes on only when the longer
       // one is done, in that same frame: "after" follows "long" on 30.
       return eng::seq(
           eng::together(eng::seq(eng::delay(1), m("long")), eng::seq(eng::delay(0.5), m("short"))),
           m("after"));
     },
     {{"short", 15}, {"long", 30}, {"after", 30}}},
    {"RepeatedWaits",
     [](auto& m) { return eng::repeat(eng::seq(eng::delay(0.2), m("r")), 3); },
     {{"r", 6}, {"r", 12}, {"r", 18}}},
    {"RepeatedInstant",
     [](auto& m) { return eng::seq(eng::delay(0.5), eng::repeat(m("r"), 3), m("end")); },
     {{"r", 15}, {"r", 15}, {"r", 15}, {"end", 15}}},
    {"RepeatZeroTimes",
     [](auto& m) { return eng::seq(eng::repeat(m("never"), 0), m("end")); },
     {{"end", 1}}},
};

// The last argument names each test after its case instead of its index, as in
// Table/ActionFrames.CallsFireOnExactFrames/FourThirds.
INSTANTIATE_TEST_SUITE_P(Table, ActionFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActionRepeat, ForeverFiresOncePerPeriodAndNeverEnds) {
  Stage s;
  auto node = s.addNode("N");
  std::vector<long> frames;
  node->runAction(eng::repeatForever(
      eng::seq(eng::delay(0.5), eng::call([&] { frames.push_back(s.frame()); }))));
  s.h.step(90);
  // 90 frames hold six periods of 15, and the last one is due on the very last frame stepped.
  EXPECT_EQ(frames, (std::vector<long>{15, 30, 45, 60, 75, 90}));
  // The endless repeat counts as one action, however many rounds it has made.
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST(ActionRepeat, RepeatedMoveAccumulatesAndEnds) {
  Stage s;
  auto node = s.addNode("N");
  // Each round starts from where the one before ended: x goes 10, 20, 30 and y ends at 3 * -4 =
  // -12. Three rounds of 15 frames end on frame 45.
  node->runAction(eng::repeat(eng::moveBy(0.5, {10, -4}), 3));
  s.h.step(44);
  EXPECT_NE(node->getPosition().x, 30);
  s.h.step(1);
  EXPECT_DOUBLE_EQ(node->getPosition().x, 30);
  EXPECT_DOUBLE_EQ(node->getPosition().y, -12);
  // A finished action leaves the node's count in the frame it ends, with no further step needed.
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST(ActionSpawn, LastsAsLongAsItsLongestPart) {
  Stage s;
  auto node = s.addNode("N");
  // The parts end after 30, 60 and 15 frames. The longest is a plain wait, so the group's length
  // cannot come from the parts that change the node.
  auto both = eng::together(eng::moveTo(1, {90, 0}), eng::delay(2), eng::fadeTo(0.5, 0));
  EXPECT_DOUBLE_EQ(both->getDuration(), 2);
  long ended = -1;
  node->runAction(eng::seq(both, eng::call([&] { ended = s.frame(); })));
  // On frame 30 the move has just ended and the fade ended 15 frames ago; both values must hold
  // while the wait goes on.
  s.h.step(30);
  EXPECT_DOUBLE_EQ(node->getPosition().x, 90);
  EXPECT_EQ(node->getOpacity(), 0);
  s.h.step(60);
  EXPECT_EQ(ended, 60);
}

// --------------------------------------------- actions added while stepping

// An action started from a callback takes its first step in the next frame,
// whether its node comes before or after the caller in the tree.
TEST(ActionTiming, ActionStartedFromCallbackStepsFirstInNextFrame) {
  // A walk through the tree in child order would reach a later target in the same frame but an
  // earlier one only in the next, so both orders are tried.
  for (bool targetFirst : {true, false}) {
    SCOPED_TRACE(targetFirst ? "target before caller" : "target after caller");
    Stage s;
    std::shared_ptr<Node> target, caller;
    if (targetFirst) {
      target = s.addNode("Target");
      caller = s.addNode("Caller");
    } else {
      caller = s.addNode("Caller");
      target = s.addNode("Target");
    }
    long fired = -1;
    // The outer call comes on frame 5. The one-frame wait started there ends on 6; if the new
    // action were already stepped in frame 5, it would fire on 5.
    caller->runAction(eng::seq(eng::delay(5.0 / 30), eng::call([&] {
                                 target->runAction(eng::seq(eng::delay(1.0 / 30),
                                                            eng::call([&] { fired = s.frame(); })));
                               })));
    s.h.step(10);
    EXPECT_EQ(fired, 6);
  }
}

// A node built and put on the stage from a callback starts its actions in
// the next frame too.
TEST(ActionTiming, NodeAddedFromCallbackStartsInNextFrame) {
  Stage s;
  auto caller = s.addNode("Caller");
  long fired = -1;
  caller->runAction(eng::seq(eng::delay(5.0 / 30), eng::call([&] {
                               auto fresh = Node::create();
                               // The action is given while the node has no parent yet, so its time
                               // must begin with the node's entry.
                               fresh->runAction(eng::seq(eng::delay(1.0 / 30),
                                                         eng::call([&] { fired = s.frame(); })));
                               // From here the layer keeps the node alive, as the local pointer
                               // ends with the callback.
                               s.layer->addChild(fresh);
                             })));
  s.h.step(10);
  EXPECT_EQ(fired, 6);
}

// Between frames (a touch, the walkthrough's hook) the stage changes: a node
// given its first action steps it in the next frame, one taken off the stage
// is released at once and steps no more, and a stage standing still steps
// on as before.
TEST(ActionTiming, ChangesBetweenFramesShowInTheNextFrame) {
  Stage s;
  auto ticker = s.addNode("Ticker");
  auto idle = s.addNode("Idle");
  std::vector<long> ticks;
  long idleFired = -1;
  ticker->runAction(eng::repeatForever(
      eng::seq(eng::delay(1.0 / 30), eng::call([&] { ticks.push_back(s.frame()); }))));
  // A weak pointer shows whether the node is released without keeping it alive itself.
  std::weak_ptr<Node> gone = ticker;
  // The hook runs once the frame's actions are done: the ticker removed at frame 8 has still
  // ticked on 8, and the action given at frame 5 takes its first step in 6.
  s.h.director().setFrameHook([&] {
    if (s.frame() == 5)
      idle->runAction(eng::seq(eng::delay(1.0 / 30), eng::call([&] { idleFired = s.frame(); })));
    if (s.frame() == 8) {
      ticker->removeFromParent();
      // The layer's share went with the removal and this is the test's own, so the node must be
      // gone right here unless something else still holds it.
      ticker.reset();
      EXPECT_TRUE(gone.expired()) << "held past its removal";
    }
  });
  s.h.step(12);
  // The hook refers to locals of this test, so it is taken off before they go out of scope.
  s.h.director().setFrameHook(nullptr);
  EXPECT_EQ(idleFired, 6);
  EXPECT_EQ(ticks, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// -------------------------------------------------- lifecycle of actions

TEST(ActionLifecycle, ActionOnNodeOffStageStartsWhenItEnters) {
  Stage s;
  auto node = Node::create();
  long fired = -1;
  node->runAction(eng::seq(eng::delay(0.1), eng::call([&] { fired = s.frame(); })));
  s.h.step(20);
  EXPECT_EQ(fired, -1);
  // The 20 frames spent off the stage do not count: the wait of 3 frames covers 21, 22 and 23.
  s.layer->addChild(node); // after frame 20, before frame 21
  s.h.step(2);
  EXPECT_EQ(fired, -1);
  s.h.step(1);
  EXPECT_EQ(fired, 23);
}

TEST(ActionLifecycle, StoppingANodesActionsLeavesItsChildrenRunning) {
  Stage s;
  auto parent = s.addNode("Parent");
  auto child = Node::create();
  parent->addChild(child, 0, "Child");
  auto data = std::make_shared<eng::TimelineData>();
  data->duration = 60;
  data->animations["Slide"] = {0, 60};
  eng::Track track;
  track.nodePath = "";
  track.property = eng::TrackProperty::Position;
  // The keyed x equals the frame number, so the parent's x tells how far the timeline has played.
  for (int f : {0, 60}) {
    eng::Keyframe k;
    k.frame = f;
    k.v[0] = f;
    track.keys.push_back(k);
  }
  data->tracks.push_back(track);
  auto timeline = std::make_shared<eng::Timeline>(data);
  // The timeline runs as one of the parent's actions, which is why stopping those must halt it
  // too.
  parent->runAction(timeline);
  timeline->play("Slide", false);

  int parentCalls = 0, childCalls = 0;
  parent->runAction(
      eng::repeatForever(eng::seq(eng::delay(0.1), eng::call([&] { ++parentCalls; }))));
  child->runAction(eng::repeatForever(eng::seq(eng::delay(0.1), eng::call([&] { ++childCalls; }))));
  child->runAction(eng::moveBy(1, {30, 0}));
  // 6 frames are 0.2 s: two calls at 3 frames each, and x = 12 because the timeline plays 60 of
  // its frames a second, two for each frame of the stage.
  s.h.step(6);
  ASSERT_EQ(parentCalls, 2);
  ASSERT_DOUBLE_EQ(parent->getPosition().x, 12);

  parent->stopAllActions();
  // This brings the total to 30 frames, which gives the child 10 calls and the whole of its 1 s
  // move. Its x is relative to the parent, so the parent's 12 is not in it.
  s.h.step(24);
  EXPECT_EQ(parentCalls, 2);
  EXPECT_DOUBLE_EQ(parent->getPosition().x, 12); // the timeline stopped too
  EXPECT_EQ(parent->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(childCalls, 10);
  EXPECT_DOUBLE_EQ(child->getPosition().x, 30);
}

TEST(ActionLifecycle, StopActionByTagStopsOnlyThatOne) {
  Stage s;
  auto node = s.addNode("N");
  auto move = eng::moveBy(1, {30, 0});
  move->setTag(7);
  node->runAction(move);
  node->runAction(eng::rotateBy(1, 90));
  s.h.step(10);
  // The move stops a third of the way, at 10 of 30, without jumping to its end, while the rotation
  // goes on to its full 90.
  node->stopActionByTag(7);
  s.h.step(20);
  EXPECT_DOUBLE_EQ(node->getPosition().x, 10);
  EXPECT_DOUBLE_EQ(node->getRotation(), 90);
}

TEST(ActionLifecycle, ReleasingANodeReleasesItsActions) {
  Stage s;
  // Shared so that its use count tells how many callbacks are still alive: each holds a copy, and
  // 1 means only this pointer is left.
  auto fired = std::make_shared<bool>(false);
  {
    // The inner block drops the test's own pointers, which leaves the node to the layer; otherwise
    // removing it would not release it.
    auto node = s.addNode("Doomed");
    auto child = Node::create();
    node->addChild(child);
    node->runAction(eng::seq(eng::delay(1), eng::call([fired] { *fired = true; })));
    child->runAction(eng::seq(eng::delay(1), eng::call([fired] { *fired = true; })));
  }
  s.h.step(5);
  s.layer->getChildByName("Doomed")->removeFromParent();
  EXPECT_EQ(fired.use_count(), 1) << "the callbacks went with the node";
  // Goes well past frame 30, when both calls would have been due.
  s.h.step(60);
  EXPECT_FALSE(*fired);
}

// Callbacks that tear down their own node or its actions in the middle of a
// sequence: nothing after them runs, and nothing crashes.
struct TeardownCase {
  const char* name;
  std::function<void(Node* self, Node* layer)> teardown;
};
void PrintTo(const TeardownCase& c, std::ostream* os) {
  *os << c.name;
}

class ActionTeardown : public ::testing::TestWithParam<TeardownCase> {};

TEST_P(ActionTeardown, LaterStepsNeverRun) {
  Stage s;
  auto later = std::make_shared<bool>(false);
  {
    auto node = s.addNode("Self");
    auto child = Node::create();
    node->addChild(child);
    child->runAction(eng::seq(eng::delay(0.5), eng::call([later] { *later = true; })));
    // Raw pointers, because a shared pointer to the node inside its own action would form a cycle
    // and keep the node alive.
    Node* self = node.get();
    Node* layer = s.layer.get();
    auto teardown = GetParam().teardown;
    // The teardown comes on frame 3. The calls that must not happen are due later: the rest of
    // this sequence on 6, the node's second action on 12 and the child's on 15.
    node->runAction(eng::seq(eng::delay(0.1),
                             eng::call([self, layer, teardown] { teardown(self, layer); }),
                             eng::delay(0.1), eng::call([later] { *later = true; })));
    node->runAction(eng::seq(eng::delay(0.4), eng::call([later] { *later = true; })));
  }
  s.h.step(60);
  EXPECT_FALSE(*later);
}

const TeardownCase kTeardownCases[] = {
    {"RemovesItsNode", [](Node* self, Node*) { self->removeFromParent(); }},
    {"ParentRemovesAll", [](Node*, Node* layer) { layer->removeAllChildren(); }},
    {"StopsAllAndRemoves",
     [](Node* self, Node*) {
       self->stopAllActions();
       self->removeFromParent();
     }},
    {"RemovesThenStops",
     [](Node* self, Node*) {
       // Removal may drop the last other share of the node, and the lines after it still use it,
       // so one is held until the callback ends.
       auto keep = self->shared_from_this();
       self->removeFromParent();
       self->stopAllActions();
       // Stopping a node's actions does not reach its children, so they are stopped one by one.
       for (auto& c : self->getChildren()) c->stopAllActions();
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, ActionTeardown, ::testing::ValuesIn(kTeardownCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ActionLifecycle, StoppingAllActionsMidSequenceSkipsTheRest) {
  Stage s;
  auto node = s.addNode("N");
  bool after = false, sameFrame = false;
  Node* self = node.get();
  // The call right after the stop would fall on the same frame, 3, so the stop has to take effect
  // within the step under way and not just from the next frame.
  node->runAction(eng::seq(eng::delay(0.1), eng::call([self] { self->stopAllActions(); }),
                           eng::call([&] { sameFrame = true; }), eng::delay(0.1),
                           eng::call([&] { after = true; })));
  s.h.step(30);
  EXPECT_FALSE(sameFrame);
  EXPECT_FALSE(after);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// ---------------------------------------------------------------- end values

struct EndCase {
  const char* name;
  // Null stands for a plain node; only a case whose action needs a special kind of node fills it
  // in.
  std::function<std::shared_ptr<Node>()> make;
  // Sets the starting state once the node is on the stage and before the action runs; null leaves
  // the node as created.
  std::function<void(Node*)> before;
  std::function<FinitePtr()> action;
  std::function<double(Node*)> read;
  // Compared exactly, with no tolerance, so the last step has to land on the end value itself and
  // not on a rounded neighbour.
  double expected;
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class ActionEndValues : public ::testing::TestWithParam<EndCase> {};

// Each action lasts 0.7 s: it reaches its end value exactly on frame 21, not
// earlier, and stays there.
TEST_P(ActionEndValues, ReachExactEndOnTheLastFrame) {
  const auto& c = GetParam();
  Stage s;
  auto node = c.make ? c.make() : Node::create();
  s.layer->addChild(node);
  if (c.before) c.before(node.get());
  node->runAction(c.action());
  // 0.7 s is 21 frames, so this stops one short. Whole-number values must still differ there: a
  // fade from 0 to 255 is at about 243.
  s.h.step(20);
  EXPECT_NE(c.read(node.get()), c.expected) << "reached the end early";
  s.h.step(1);
  EXPECT_EQ(c.read(node.get()), c.expected);
  s.h.step(10);
  EXPECT_EQ(c.read(node.get()), c.expected);
}

const EndCase kEndCases[] = {
    {"MoveToX", nullptr, [](Node* n) { n->setPosition(3, 4); },
     [] {
       return eng::moveTo(0.7, {101.5, -7});
     },
     [](Node* n) { return n->getPosition().x; }, 101.5},
    {"MoveToY", nullptr, [](Node* n) { n->setPosition(3, 4); },
     [] {
       return eng::moveTo(0.7, {101.5, -7});
     },
     [](Node* n) { return n->getPosition().y; }, -7},
    {"MoveBy", nullptr, [](Node* n) { n->setPosition(0.1, 0); },
     [] {
       // The expected value is written as 0.1 + 0.2 because that sum is not the same double as
       // 0.3, and the comparison is exact.
       return eng::moveBy(0.7, {0.2, 0});
     },
     [](Node* n) { return n->getPosition().x; }, 0.1 + 0.2},
    {"ScaleToX", nullptr, nullptr, [] { return eng::scaleTo(0.7, 1.3, 0.4); },
     [](Node* n) { return n->getScaleX(); }, 1.3},
    {"ScaleToY", nullptr, nullptr, [] { return eng::scaleTo(0.7, 1.3, 0.4); },
     [](Node* n) { return n->getScaleY(); }, 0.4},
    {"FadeTo", nullptr, nullptr, [] { return eng::fadeTo(0.7, 77); },
     [](Node* n) { return double(n->getOpacity()); }, 77},
    {"FadeOut", nullptr, nullptr, [] { return eng::fadeOut(0.7); },
     [](Node* n) { return double(n->getOpacity()); }, 0},
    {"FadeIn", nullptr, [](Node* n) { n->setOpacity(0); }, [] { return eng::fadeIn(0.7); },
     [](Node* n) { return double(n->getOpacity()); }, 255},
    {"TintToRed", nullptr, nullptr,
     [] {
       return eng::tintTo(0.7, {10, 200, 3});
     },
     [](Node* n) { return double(n->getColor().r); }, 10},
    {"TintToBlue", nullptr, nullptr,
     [] {
       return eng::tintTo(0.7, {10, 200, 3});
     },
     [](Node* n) { return double(n->getColor().b); }, 3},
    {"RotateBy", nullptr, [](Node* n) { n->setRotation(30); },
     [] { return eng::rotateBy(0.7, -405); }, [](Node* n) { return n->getRotation(); }, -375},
    {"RotateTo", nullptr, [](Node* n) { n->setRotation(30); },
     [] { return eng::rotateTo(0.7, 12); }, [](Node* n) { return n->getRotation(); }, 12},
    {"ProgressTo", [] { return std::shared_ptr<Node>(eng::ProgressBar::create("none.png")); },
     nullptr, [] { return eng::progressTo(0.7, 62.5); },
     [](Node* n) { return static_cast<eng::ProgressBar*>(n)->getPercentage(); }, 62.5},
    {"BounceEasedMove", nullptr, nullptr,
     [] {
       // The curve ends at 1, so an eased action must reach the same exact end as a plain one.
       return eng::easeBounceInOut(eng::moveTo(0.7, {33.3, 0}));
     },
     [](Node* n) { return n->getPosition().x; }, 33.3},
    {"ExpoEasedFade", nullptr, nullptr, [] { return eng::easeExponentialIn(eng::fadeTo(0.7, 1)); },
     [](Node* n) { return double(n->getOpacity()); }, 1},
    {"CubicEasedScale", nullptr, nullptr,
     [] { return eng::easeCubicInOut(eng::scaleTo(0.7, 0.35)); },
     [](Node* n) { return n->getScaleX(); }, 0.35},
    {"MoveInSequence", nullptr, nullptr,
     [] {
       // The wait and the move take 6 and 15 frames, which keeps the end on frame 21 like the
       // other cases.
       return eng::seq(eng::delay(0.2), eng::moveTo(0.5, {-8.25, 0}));
     },
     [](Node* n) { return n->getPosition().x; }, -8.25},
};

INSTANTIATE_TEST_SUITE_P(Table, ActionEndValues, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain test can share this name with the table's tests, as those are registered under the
// Table/ prefix.
TEST(ActionEndValues, HalfwayMoveIsHalfway) {
  Stage s;
  auto node = s.addNode("N");
  node->runAction(eng::moveTo(1, {60, -30}));
  s.h.step(15);
  EXPECT_NEAR(node->getPosition().x, 30, 1e-9);
  EXPECT_NEAR(node->getPosition().y, -15, 1e-9);
}

// ------------------------------------------------------------------ easings

struct EaseCase {
  const char* name;
  double (*curve)(double);
  double at[5]; // t = 0, 0.25, 0.5, 0.75, 1
};
void PrintTo(const EaseCase& c, std::ostream* os) {
  *os << c.name;
}

class Easing : public ::testing::TestWithParam<EaseCase> {};

// Values worked out by hand from the standard curves (easings.net).
TEST_P(Easing, MatchesTheStandardCurve) {
  // Must stay in step with the order of the expected values in each case.
  const double ts[5] = {0, 0.25, 0.5, 0.75, 1};
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(GetParam().curve(ts[i]), GetParam().at[i], 1e-6) << "t = " << ts[i];
}

// For example, cubicInOut at 0.25 is 4 * 0.25^3 = 0.0625 and exponentialIn at 0.5 is 2^-5 =
// 0.03125. The exponential formula alone would give 2^-10, about 0.00098, at t = 0, so the exact 0
// and 1 at the ends need handling of their own.
const EaseCase kEaseCases[] = {
    {"BounceInOut", eng::easing::bounceInOut, {0, 0.1171875, 0.5, 0.8828125, 1}},
    {"CubicInOut", eng::easing::cubicInOut, {0, 0.0625, 0.5, 0.9375, 1}},
    {"ExponentialIn", eng::easing::exponentialIn, {0, 0.0055243, 0.03125, 0.1767767, 1}},
    {"ExponentialOut", eng::easing::exponentialOut, {0, 0.8232233, 0.96875, 0.9944757, 1}},
    {"ExponentialInOut", eng::easing::exponentialInOut, {0, 0.015625, 0.5, 0.984375, 1}},
};

INSTANTIATE_TEST_SUITE_P(Table, Easing, ::testing::ValuesIn(kEaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An eased action follows its curve between the ends.
TEST(Easing, EasedActionFollowsTheCurve) {
  Stage s;
  auto node = s.addNode("N");
  node->runAction(eng::easeCubicInOut(eng::moveTo(1, {160, 0})));
  // Halfway the curve is at 0.5, the same as a straight move, so this check alone could not tell
  // the two apart.
  s.h.step(15);
  EXPECT_NEAR(node->getPosition().x, 80, 1e-6);
  s.h.step(8); // t = 23/30
  // The second half of the curve is 1 - u^3 / 2. Here u = 14/30 gives x of about 151.9, where a
  // straight move would be at about 122.7.
  double t = 23.0 / 30, u = -2 * t + 2;
  EXPECT_NEAR(node->getPosition().x, 160 * (1 - u * u * u / 2), 1e-6);
}

} // namespace
