// Touch dispatch: who is asked first, who gets the rest of a touch, what a
// swallowing claimant hides, removing listeners from inside handlers; menus
// and editor buttons on top of it.
#include "harness.h"

#include "engine/events.h"
#include "engine/node.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using eng::Node;
using eng::TouchListener;
using Log = std::vector<std::string>;

// Used by the menu and button tests, which load "pics/chip.png" and so need the fixture folder as
// content root. The other tests build their Stage with default options, since they work on plain
// nodes.
harness::Options fixtureContent() {
  harness::Options o;
  o.content = harness::sourceDir() + "/tests/unit/fixtures";
  o.searchPaths = false;
  return o;
}

// Looks the dispatcher up through the Director on each call, so no test carries a reference over
// from another test's Stage.
eng::EventDispatcher& dispatcher() {
  return eng::Director::instance().getEventDispatcher();
}

// A listener that writes "<name>:<phase>" for every call it gets.
std::shared_ptr<TouchListener> probe(const std::string& name, Log& log, bool claims = true,
                                     bool swallows = false) {
  // The handlers hold the log by reference and the name by value, so the log has to live as long
  // as touches are dispatched. By default a probe claims without swallowing, which lets every
  // later listener be asked too. With claims false it should log only its "began".
  auto l = TouchListener::create();
  l->setSwallowTouches(swallows);
  l->onTouchBegan = [&log, name, claims](eng::Touch&) {
    log.push_back(name + ":began");
    return claims;
  };
  l->onTouchMoved = [&log, name](eng::Touch&) { log.push_back(name + ":moved"); };
  l->onTouchEnded = [&log, name](eng::Touch&) { log.push_back(name + ":ended"); };
  return l;
}

// The harness is the first member, so it is built before the scene and the layer and destroyed
// after them. The nodes map holds raw pointers that own nothing: the tree owns the nodes, and one
// that must survive leaving the tree has to be put in kept or held by the test.
struct Stage {
  harness::Harness h;
  std::shared_ptr<eng::Scene> scene = eng::Scene::create();
  std::shared_ptr<eng::Layer> layer = eng::Layer::create();
  std::map<std::string, Node*> nodes;
  std::vector<std::shared_ptr<Node>> kept; // nodes off the stage
  explicit Stage(harness::Options o = {}) : h(std::move(o)) {
    scene->addChild(layer, 0, "TestLayer");
    nodes["Layer"] = layer.get();
    h.run(scene);
  }
  // The parent must have been added before, as at() throws for an unknown name. Adding a name
  // twice makes the map point at the newer node, while the older one stays in the tree.
  Node* add(const std::string& parent, const std::string& name, int z = 0) {
    auto n = Node::create();
    nodes.at(parent)->addChild(n, z, name);
    return nodes[name] = n.get();
  }
};

// ------------------------------------------------------------------- order

struct OrderCase {
  // The name also becomes part of the test's name. The began log is the whole expected log, in
  // order, so a listener that is wrongly asked fails a case just as a missing one does.
  const char* name;
  // Builds nodes and listeners (each named after what it hangs on).
  std::function<void(Stage&, Log&)> build;
  Log began;
};
// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failing case
// would be shown as raw bytes, because the struct has no stream operator.
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class TouchOrder : public ::testing::TestWithParam<OrderCase> {};

// The touch is only queued by touchBegin and is delivered by the step. It is never ended here, so
// the log holds nothing but "began" lines, and since no probe swallows, it shows the full order of
// asking.
TEST_P(TouchOrder, ListenersAreAskedInDispatchOrder) {
  Stage s;
  Log log;
  GetParam().build(s, log);
  s.h.touchBegin({10, 10});
  s.h.step();
  EXPECT_EQ(log, GetParam().began);
}

// The node must already be known to the Stage, so the cases add nodes before they hang listeners
// on them. The probe bears the node's name, which is what the expected logs are written in.
void onNode(Stage& s, Log& log, const std::string& node) {
  dispatcher().addEventListenerWithSceneGraphPriority(probe(node, log), s.nodes.at(node));
}
// The priority is part of the probe's name, so priority -5 logs "fixed-5:began".
void fixed(Log& log, int priority) {
  dispatcher().addEventListenerWithFixedPriority(probe("fixed" + std::to_string(priority), log),
                                                 priority);
}

// The rule behind the table is that negative fixed priorities come first in rising order, then the
// nodes' listeners from front to back, then the positive priorities in rising order. In the first
// case the order of registration is 3, A, -1, 10, -5, and the order of asking is -5, -1, A, 3, 10.
const OrderCase kOrderCases[] = {
    {"FixedAroundSceneGraph",
     [](Stage& s, Log& log) {
       s.add("Layer", "A");
       fixed(log, 3);
       onNode(s, log, "A");
       fixed(log, -1);
       fixed(log, 10);
       fixed(log, -5);
     },
     {"fixed-5:began", "fixed-1:began", "A:began", "fixed3:began", "fixed10:began"}},
    {"HigherLocalZFirst",
     [](Stage& s, Log& log) {
       s.add("Layer", "A", 0);
       s.add("Layer", "B", 2);
       s.add("Layer", "C", 1);
       for (auto* n : {"A", "B", "C"}) onNode(s, log, n);
     },
     {"B:began", "C:began", "A:began"}},
    {"SameZLaterSiblingFirst",
     [](Stage& s, Log& log) {
       // With equal z the sibling added later is drawn over the earlier one, so B is in front of
       // A.
       s.add("Layer", "A");
       s.add("Layer", "B");
       onNode(s, log, "B");
       onNode(s, log, "A");
     },
     {"B:began", "A:began"}},
    {"ChildBeforeParent",
     [](Stage& s, Log& log) {
       s.add("Layer", "P");
       s.add("P", "K");
       onNode(s, log, "P");
       onNode(s, log, "K");
       onNode(s, log, "Layer");
     },
     {"K:began", "P:began", "Layer:began"}},
    {"ChildBehindParentAfterIt",
     [](Stage& s, Log& log) {
       // A child with negative z is drawn before its parent and therefore lies behind it. Back at
       // -1 is asked after P, and Front at 1 before it, though both are children of P.
       s.add("Layer", "P");
       s.add("P", "Back", -1);
       s.add("P", "Front", 1);
       for (auto* n : {"Back", "P", "Front"}) onNode(s, log, n);
     },
     {"Front:began", "P:began", "Back:began"}},
    {"SubtreesInDrawingOrder",
     [](Stage& s, Log& log) {
       // Order is settled between the branches first. P2 at z 1 lies over all of P1's branch at z
       // 0, so even P2 itself is asked before P1's child K1.
       s.add("Layer", "P1", 0);
       s.add("P1", "K1");
       s.add("Layer", "P2", 1);
       s.add("P2", "K2");
       for (auto* n : {"P1", "K1", "P2", "K2"}) onNode(s, log, n);
     },
     {"K2:began", "P2:began", "K1:began", "P1:began"}},
    {"GlobalOrderOutranksTree",
     [](Stage& s, Log& log) {
       // Global order is compared before any local z: Lifted beats Front although its local z is 0
       // against 5, and Sunk comes last despite its 9. LiftedChild has no global order set by
       // itself, yet goes in front along with its parent.
       s.add("Layer", "Front", 5);
       s.add("Layer", "Lifted", 0)->setGlobalZOrder(1);
       s.add("Lifted", "LiftedChild");
       s.add("Layer", "Sunk", 9)->setGlobalZOrder(-1);
       for (auto* n : {"Front", "Lifted", "LiftedChild", "Sunk"}) onNode(s, log, n);
     },
     {"LiftedChild:began", "Lifted:began", "Front:began", "Sunk:began"}},
    {"LocalZChangedLater",
     [](Stage& s, Log& log) {
       s.add("Layer", "A", 1);
       s.add("Layer", "B", 0);
       s.nodes["B"]->setLocalZOrder(2);
       onNode(s, log, "A");
       onNode(s, log, "B");
     },
     {"B:began", "A:began"}},
    {"OffStageNodeIsSkipped",
     [](Stage& s, Log& log) {
       s.add("Layer", "A");
       // The node is kept alive on purpose. If it were released, its listener would be removed
       // with it, and the case would no longer show that a registered listener is passed over
       // while its node is off the stage.
       s.kept.push_back(Node::create());
       dispatcher().addEventListenerWithSceneGraphPriority(probe("Loose", log), s.kept[0].get());
       onNode(s, log, "A");
     },
     {"A:began"}},
    {"OffStageBranchIsSkipped",
     [](Stage& s, Log& log) {
       s.add("Layer", "A");
       s.kept.push_back(Node::create());
       // Only the top of this loose branch is in kept. It owns the child, so the child outlives
       // this function and its listener stays registered, which makes the missing stage above the
       // parent the reason for the skip.
       auto child = Node::create();
       s.kept[0]->addChild(child);
       dispatcher().addEventListenerWithSceneGraphPriority(probe("LooseChild", log), child.get());
       onNode(s, log, "A");
     },
     {"A:began"}},
    // Nodes without listeners between the listened ones still decide the
    // order: their z, their global order and their children behind them.
    {"UnlistenedAncestorsPlaceTheirChildren",
     [](Stage& s, Log& log) {
       // Deep comes first because Lifted's global order 1 reaches it through Middle. Front follows
       // with z 5. Then comes P's branch at z 3, with OverP before UnderP because Behind sits at
       // -1 under P, and last Back's branch at z 1.
       s.add("Layer", "Front", 5);
       s.add("Layer", "Lifted", 0)->setGlobalZOrder(1);
       s.add("Lifted", "Middle");
       s.add("Middle", "Deep");
       s.add("Layer", "P", 3);
       s.add("P", "Behind", -1);
       s.add("Behind", "UnderP");
       s.add("P", "OverP", 1);
       s.add("Layer", "Back", 1);
       s.add("Back", "BackChild");
       for (auto* n : {"BackChild", "UnderP", "Front", "OverP", "Deep"}) onNode(s, log, n);
     },
     {"Deep:began", "Front:began", "OverP:began", "UnderP:began", "BackChild:began"}},
};

// The case name becomes the suffix of the test's name, so it must be unique within its table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TouchOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The order worked out for one touch serves the next ones only while nothing
// that decides it has changed in between.
using Probes = std::map<std::string, std::shared_ptr<TouchListener>>;
// The change runs between two touches, after the first one has made the dispatcher work out an
// order. It gets the probes as well, so that a case can alter a listener itself and not just its
// node.
struct ReorderCase {
  const char* name;
  std::function<void(Stage&, Log&, Probes&)> change; // A (z 1) is in front of B (z 0)
  Log began;
};
void PrintTo(const ReorderCase& c, std::ostream* os) {
  *os << c.name;
}

class TouchReorder : public ::testing::TestWithParam<ReorderCase> {};

// The first touch is needed for its effect as well as its check: without it no order would have
// been worked out before the change, and an order kept too long would go unnoticed.
TEST_P(TouchReorder, TheNextTouchSeesTheChange) {
  Stage s;
  Log log;
  s.add("Layer", "A", 1);
  s.add("Layer", "B", 0);
  s.add("Layer", "Holder", -1);
  Probes probes;
  for (auto* n : {"A", "B"}) {
    // The probes decline, so the first touch has no claimant. Its end, sent after the change, then
    // logs nothing, and the second log holds only the "began" lines of the new touch.
    probes[n] = probe(n, log, false);
    dispatcher().addEventListenerWithSceneGraphPriority(probes[n], s.nodes.at(n));
  }
  s.h.touchBegin({10, 10});
  s.h.step();
  ASSERT_EQ(log, (Log{"A:began", "B:began"}));
  GetParam().change(s, log, probes);
  log.clear();
  s.h.touchEnd({10, 10});
  s.h.touchBegin({10, 10});
  s.h.step();
  EXPECT_EQ(log, GetParam().began);
}

const ReorderCase kReorderCases[] = {
    {"NothingChanged", [](Stage&, Log&, Probes&) {}, {"A:began", "B:began"}},
    {"LocalZ",
     [](Stage& s, Log&, Probes&) { s.nodes["B"]->setLocalZOrder(2); },
     {"B:began", "A:began"}},
    {"GlobalZ",
     [](Stage& s, Log&, Probes&) { s.nodes["B"]->setGlobalZOrder(1); },
     {"B:began", "A:began"}},
    {"ListenerSwitchedOff",
     [](Stage&, Log&, Probes& p) { p["A"]->setEnabled(false); },
     {"B:began"}},
    {"NodeLeftTheStage",
     [](Stage& s, Log&, Probes&) {
       // The node is kept so that its listener stays registered while it is off the stage.
       // Otherwise releasing the node would remove the listener, and this would be the same as the
       // listener being removed.
       s.kept.push_back(s.nodes["A"]->shared_from_this());
       s.nodes["A"]->removeFromParent();
     },
     {"B:began"}},
    {"NodeMovedUnderAParentBehind",
     [](Stage& s, Log&, Probes&) {
       // The local pointer keeps A alive between the two parents. Holder is at z -1, behind B at
       // 0, so A falls behind B whatever z it has within Holder.
       auto a = s.nodes["A"]->shared_from_this();
       a->removeFromParent();
       s.nodes["Holder"]->addChild(a);
     },
     {"B:began", "A:began"}},
    {"ListenerAdded",
     [](Stage& s, Log& log, Probes&) {
       s.add("Layer", "C", 5);
       onNode(s, log, "C");
     },
     {"C:began", "A:began", "B:began"}},
    {"ListenerRemoved",
     [](Stage& s, Log&, Probes&) { dispatcher().removeEventListenersForTarget(s.nodes["A"]); },
     {"B:began"}},
};

INSTANTIATE_TEST_SUITE_P(Table, TouchReorder, ::testing::ValuesIn(kReorderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------ claiming, swallowing

TEST(TouchClaim, OnlyClaimantsGetMovesAndEnds) {
  // Neither probe swallows, so both are asked. The drag makes two moves, and the one that declined
  // gets neither these nor the end.
  Stage s;
  Log log;
  dispatcher().addEventListenerWithFixedPriority(probe("claims", log, true), 1);
  dispatcher().addEventListenerWithFixedPriority(probe("declines", log, false), 2);
  s.h.drag({10, 10}, {20, 20}, 2);
  EXPECT_EQ(
      log, (Log{"claims:began", "declines:began", "claims:moved", "claims:moved", "claims:ended"}));
}

// The rest of a touch goes only to claimants still able to take it: enabled
// and, for a node's listener, on the running scene's stage. One claimant or
// two, the same holds.
TEST(TouchClaim, AClaimantTurnedOffOrTakenOffTheStageGetsNoMore) {
  struct Case {
    const char* name;
    bool second; // a second claimant on the stage beside it
    std::function<void(Node&, TouchListener&)> afterBegan; // done to the first
    Log expected;
  };
  // In the paired cases the second claimant has to get its moves and its end unchanged, which
  // shows that dropping the first from a touch doesn't drop the touch for the others.
  const Case cases[] = {
      {"left alone",
       false,
       [](Node&, TouchListener&) {},
       {"first:began", "first:moved", "first:ended"}},
      {"disabled", false, [](Node&, TouchListener& l) { l.setEnabled(false); }, {"first:began"}},
      {"its node off the stage",
       false,
       [](Node& n, TouchListener&) { n.removeFromParent(); },
       {"first:began"}},
      {"disabled, beside another",
       true,
       [](Node&, TouchListener& l) { l.setEnabled(false); },
       {"first:began", "second:began", "second:moved", "second:ended"}},
      {"its node off the stage, beside another",
       true,
       [](Node& n, TouchListener&) { n.removeFromParent(); },
       {"first:began", "second:began", "second:moved", "second:ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    Log log;
    Node* first = s.add("Layer", "First", 2);
    // Without this pointer, taking the node off the stage would release it, and its listener with
    // it. The case is about a listener that is still registered but whose node has left.
    auto keep = first->shared_from_this(); // alive off the stage
    auto l = probe("first", log);
    auto began = l->onTouchBegan;
    // The original handler is copied first because this assignment replaces it. The change is made
    // inside the handler and the claim is still returned as true, so what stops the later phases
    // is the listener's state and not a refused claim. The references captured here last until the
    // drag of the same round is over.
    l->onTouchBegan = [&, began](eng::Touch& t) {
      bool claimed = began(t);
      c.afterBegan(*first, *l);
      return claimed;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, first);
    if (c.second)
      dispatcher().addEventListenerWithSceneGraphPriority(probe("second", log),
                                                          s.add("Layer", "Second", 1));
    s.h.drag({10, 10}, {20, 20}, 1);
    EXPECT_EQ(log, c.expected);
  }
}

struct SwallowCase {
  const char* name;
  bool firstClaims, firstSwallows;
  Log expected;
};
void PrintTo(const SwallowCase& c, std::ostream* os) {
  *os << c.name;
}

class TouchSwallow : public ::testing::TestWithParam<SwallowCase> {};

// A tap is a begin and an end without a move, so no "moved" lines are expected. Front has the
// higher z and is asked first. Back always claims, so it gets its end in the cases where it is
// asked at all.
TEST_P(TouchSwallow, SwallowingClaimantHidesTheTouch) {
  const auto& c = GetParam();
  Stage s;
  Log log;
  s.add("Layer", "Front", 1);
  s.add("Layer", "Back", 0);
  dispatcher().addEventListenerWithSceneGraphPriority(
      probe("front", log, c.firstClaims, c.firstSwallows), s.nodes["Front"]);
  dispatcher().addEventListenerWithSceneGraphPriority(probe("back", log), s.nodes["Back"]);
  s.h.tap({10, 10});
  EXPECT_EQ(log, c.expected);
}

// Swallowing takes effect only together with a claim: the listener in the last case is set to
// swallow but declines, so the touch goes on to the one behind it as if it weren't there.
const SwallowCase kSwallowCases[] = {
    {"SwallowingClaimant", true, true, {"front:began", "front:ended"}},
    {"NonSwallowingClaimant",
     true,
     false,
     {"front:began", "back:began", "front:ended", "back:ended"}},
    {"SwallowerThatDeclines", false, true, {"front:began", "back:began", "back:ended"}},
};

INSTANTIATE_TEST_SUITE_P(Table, TouchSwallow, ::testing::ValuesIn(kSwallowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- keys

// A swallowing key listener in front (a board over the screen) is the last
// to get a key, also when the others were registered after it; once it is
// gone they get keys again. One that closes itself on a key has still taken
// that key.
TEST(KeySwallow, FrontSwallowerHoldsKeysFromListenersAfterIt) {
  // Both runs end with the same second log, so the swallowing shows only while the board is
  // registered.
  for (bool swallows : {true, false}) {
    SCOPED_TRACE(swallows ? "swallowing" : "not swallowing");
    Stage s;
    Log log;
    auto keyProbe = [&log](const std::string& name) {
      auto l = eng::KeyListener::create();
      l->onKeyPressed = [&log, name](eng::KeyCode) { log.push_back(name + ":pressed"); };
      l->onKeyReleased = [&log, name](eng::KeyCode) { log.push_back(name + ":released"); };
      return l;
    };
    s.add("Layer", "Board", 1);
    s.add("Layer", "Screen", 0);
    auto board = keyProbe("board");
    board->setSwallowKeys(swallows);
    // The board goes on its first key, from inside its own handler.
    board->onKeyReleased = [&log, self = board.get()](eng::KeyCode) {
      log.push_back("board:released");
      dispatcher().removeEventListener(self);
    };
    dispatcher().addEventListenerWithSceneGraphPriority(board, s.nodes["Board"]);
    dispatcher().addEventListenerWithFixedPriority(keyProbe("fixed"), 3);
    dispatcher().addEventListenerWithSceneGraphPriority(keyProbe("screen"), s.nodes["Screen"]);
    // One call sends both a press and a release. The board is still there for the press and goes
    // during the release, which is why a swallowing board hides both from the others.
    s.h.back();
    Log first = swallows ? Log{"board:pressed", "board:released"}
                         : Log{"board:pressed",  "screen:pressed",  "fixed:pressed",
                               "board:released", "screen:released", "fixed:released"};
    EXPECT_EQ(log, first);
    log.clear();
    s.h.back();
    // The nodes' listener comes before the fixed one although it was registered later, since a
    // fixed priority of 3 ranks after the scene graph, just as with touches.
    EXPECT_EQ(log, (Log{"screen:pressed", "fixed:pressed", "screen:released", "fixed:released"}));
  }
}

// Only the finger at x 10 is claimed, the one at 300 being refused. The refused finger is lifted
// first, so a dispatcher that mixed up the two would log an end for 2 or lose the one for 1.
TEST(TouchClaim, TwoFingersAreTrackedApart) {
  Stage s;
  Log log;
  auto l = TouchListener::create();
  l->onTouchBegan = [&](eng::Touch& t) { return t.location.x < 100; };
  l->onTouchEnded = [&](eng::Touch& t) { log.push_back("ended" + std::to_string(t.id)); };
  dispatcher().addEventListenerWithFixedPriority(l, 1);
  s.h.touchBegin({10, 10}, 1);
  s.h.touchBegin({300, 10}, 2);
  s.h.step();
  s.h.touchEnd({300, 10}, 2);
  s.h.touchEnd({10, 10}, 1);
  s.h.step();
  EXPECT_EQ(log, (Log{"ended1"}));
}

// Recording and replaying input: the observer sees each input as its frame
// delivers it, at the game time before that frame steps (the time its trace
// records carry); a source replaces whatever the backends queued.
TEST(TouchReplay, ObserverSeesInputAtItsFrameAndASourceReplacesTheBackends) {
  Stage s;
  Log log;
  dispatcher().addEventListenerWithFixedPriority(probe("l", log), 1);
  auto& d = s.h.director();
  std::vector<std::pair<double, eng::TouchPhase>> seen;
  d.setInputObserver([&](const eng::Director::Input& in) {
    seen.push_back({d.getGameTime(), in.phase});
  });
  s.h.step(3);
  // Read after the three steps and before the next, this is the game time at which the queued
  // touch is delivered. The observer must report exactly this value, not the time after the step.
  const double queuedAt = d.getGameTime();
  s.h.touchBegin({10, 10}, 1);
  s.h.step();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, queuedAt);

  // The source is asked once a frame. It gives nothing in the first frame, a move and an end in
  // the second, and nothing again in the third.
  int frames = 0;
  d.setInputSource([&](std::vector<eng::Director::Input>& out) {
    if (frames++ != 1) return;
    eng::Director::Input in;
    in.id = 1;
    in.point = {12, 10};
    in.phase = eng::TouchPhase::Moved;
    out.push_back(in);
    in.phase = eng::TouchPhase::Ended;
    out.push_back(in);
  });
  s.h.touchEnd({10, 10}, 1); // dropped: the source speaks for the backends now
  s.h.step(3);
  // Had the queued end got through, it would have come in the first of these frames, before the
  // source's move.
  EXPECT_EQ(log, (Log{"l:began", "l:moved", "l:ended"}));
  ASSERT_EQ(seen.size(), 3u);
  // One interval has passed with the step that delivered the beginning and one with the frame in
  // which the source was silent, hence two.
  EXPECT_NEAR(seen[1].first, queuedAt + 2 * eng::Director::kFrameInterval, 1e-9);
  EXPECT_EQ(seen[2].second, eng::TouchPhase::Ended);
}

// --------------------------------------------- removal inside the handlers

TEST(TouchRemoval, ListenerRemovedByAnEarlierOneGetsNothing) {
  // Both listeners are registered when the touch begins, so the dispatch must check that a
  // listener is still there before it asks it. The one doing the removing stays a normal claimant
  // and gets its end.
  Stage s;
  Log log;
  auto second = probe("second", log);
  auto first = probe("first", log);
  first->onTouchBegan = [&](eng::Touch&) {
    log.push_back("first:began");
    dispatcher().removeEventListener(second.get());
    return true;
  };
  dispatcher().addEventListenerWithFixedPriority(first, 1);
  dispatcher().addEventListenerWithFixedPriority(second, 2);
  s.h.tap({10, 10});
  EXPECT_EQ(log, (Log{"first:began", "first:ended"}));
  EXPECT_FALSE(second->isRegistered());
}

// Three positions are covered at once: a listener that has already claimed, the one now running
// and one not yet asked. None gets anything more, even though the running one returns true after
// its own removal.
TEST(TouchRemoval, RemovingAllFromBeganStopsTheTouch) {
  Stage s;
  Log log;
  auto claimant = probe("claimant", log);
  auto remover = probe("remover", log);
  auto later = probe("later", log);
  remover->onTouchBegan = [&](eng::Touch&) {
    log.push_back("remover:began");
    dispatcher().removeAllEventListeners();
    return true;
  };
  dispatcher().addEventListenerWithFixedPriority(claimant, -2);
  dispatcher().addEventListenerWithFixedPriority(remover, 1);
  dispatcher().addEventListenerWithFixedPriority(later, 2);
  s.h.drag({10, 10}, {30, 30}, 2);
  EXPECT_EQ(log, (Log{"claimant:began", "remover:began"}));
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

// Both have claimed when the end arrives. Front, served first, removes Back before its turn and
// then itself, so Back's end is missing and the second tap finds no listener and adds nothing.
TEST(TouchRemoval, RemovingAllFromEndedSparesNothingAfter) {
  Stage s;
  Log log;
  s.add("Layer", "Front", 1);
  s.add("Layer", "Back", 0);
  auto front = probe("front", log);
  front->onTouchEnded = [&](eng::Touch&) {
    log.push_back("front:ended");
    dispatcher().removeEventListenersForTarget(s.nodes["Back"]);
    dispatcher().removeEventListener(front.get());
  };
  dispatcher().addEventListenerWithSceneGraphPriority(front, s.nodes["Front"]);
  dispatcher().addEventListenerWithSceneGraphPriority(probe("back", log), s.nodes["Back"]);
  s.h.tap({10, 10});
  s.h.tap({10, 10});
  EXPECT_EQ(log, (Log{"front:began", "back:began", "front:ended"}));
}

// The drag would make three moves, but the listener goes in the first, so neither the other two
// nor the end reaches it.
TEST(TouchRemoval, ListenerRemovingItselfWhileMovedGetsNoEnd) {
  Stage s;
  Log log;
  auto l = probe("self", log);
  l->onTouchMoved = [&](eng::Touch&) {
    log.push_back("self:moved");
    dispatcher().removeEventListener(l.get());
  };
  dispatcher().addEventListenerWithFixedPriority(l, 1);
  s.h.drag({10, 10}, {30, 30}, 3);
  EXPECT_EQ(log, (Log{"self:began", "self:moved"}));
}

// A handler that removes its own node (the layer is left holding nothing)
// must not crash the dispatch of the same touch.
TEST(TouchRemoval, HandlerThatReleasesItsNode) {
  // The layer holds the only owning pointer to the node, so removing it destroys it while its
  // handler is still running. After that the entry in the nodes map dangles and must not be used.
  // The claim returned afterwards counts for nothing, and the touch goes on to Back.
  Stage s;
  Log log;
  s.add("Layer", "Doomed", 1);
  s.add("Layer", "Back", 0);
  auto l = probe("doomed", log);
  l->onTouchBegan = [&](eng::Touch&) {
    log.push_back("doomed:began");
    Node* n = s.nodes["Doomed"];
    dispatcher().removeEventListenersForTarget(n);
    n->removeFromParent();
    return true;
  };
  dispatcher().addEventListenerWithSceneGraphPriority(l, s.nodes["Doomed"]);
  dispatcher().addEventListenerWithSceneGraphPriority(probe("back", log), s.nodes["Back"]);
  s.h.tap({10, 10});
  EXPECT_EQ(log, (Log{"doomed:began", "back:began", "back:ended"}));
}

// A listener whose node is released without anyone removing it must not
// outlive the node: its handlers often hold the node's `this`.
TEST(TouchRemoval, ListenerGoesWithItsNode) {
  // The test keeps its own pointer to the listener so that it can still be questioned after the
  // node is gone. The inner block ends the node's last reference, and both checks come before any
  // touch, so the removal can't depend on a dispatch.
  Stage s;
  Log log;
  auto listener = probe("gone", log);
  {
    auto n = Node::create();
    s.layer->addChild(n);
    dispatcher().addEventListenerWithSceneGraphPriority(listener, n.get());
    n->removeFromParent();
  }
  EXPECT_FALSE(listener->isRegistered());
  EXPECT_EQ(dispatcher().listenerCount(), 0u);
  s.h.tap({10, 10});
  EXPECT_TRUE(log.empty());
}

// ------------------------------------------------------------------- menus

struct MenuCase {
  // The setup may be null and then is left out. It runs once the menu is on the layer and before
  // the touches, and the activations are counted over all touches of a case.
  const char* name;
  std::function<void(eng::Menu&, eng::MenuItemImage&)> setup;
  std::function<void(harness::Harness&)> touch;
  int activations;
};
void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuTouch : public ::testing::TestWithParam<MenuCase> {};

// The item's picture is 40 x 20; placed at (100, 100) it covers 80..120 by
// 90..110.
TEST_P(MenuTouch, ItemActivatesOnReleaseOverIt) {
  // The size is asserted before anything else because the points of all cases are worked out from
  // the picture's box.
  const auto& c = GetParam();
  Stage s(fixtureContent());
  int activations = 0;
  auto item =
      eng::MenuItemImage::create("pics/chip.png", "", [&](eng::MenuItemImage*) { ++activations; });
  ASSERT_EQ(item->getContentSize(), (eng::Size{40, 20}));
  item->setPosition(100, 100);
  auto menu = eng::Menu::createWithItems({item});
  s.layer->addChild(menu);
  if (c.setup) c.setup(*menu, *item);
  c.touch(s.h);
  EXPECT_EQ(activations, c.activations);
}

const MenuCase kMenuCases[] = {
    {"Tap", nullptr,
     [](harness::Harness& h) {
       h.tap({100, 100});
     },
     1},
    {"TapOnTheEdge", nullptr,
     [](harness::Harness& h) {
       // This is the corner of the drawn box, with x at its right end and y at its lower end, so
       // the edges count as part of it.
       h.tap({120, 90});
     },
     1},
    {"TapBesideWithinAFinger", nullptr,
     [](harness::Harness& h) {
       // The first tap is 1 to the right of the box, the second 33 above it, which is 43 from the
       // item's middle. Both activate the item.
       h.tap({121, 100});
       h.tap({100, 143});
     },
     2},
    {"TapBeyondAFinger", nullptr,
     [](harness::Harness& h) {
       // Each of these is 45 from the item's middle, one to the right and one below. Together with
       // the hit at 43 above, this pins the reach of a finger closely.
       h.tap({145, 100});
       h.tap({100, 55});
     },
     0},
    {"ReleasedElsewhere", nullptr,
     [](harness::Harness& h) {
       h.drag({100, 100}, {200, 300});
     },
     0},
    {"WanderedBack", nullptr,
     [](harness::Harness& h) {
       // Only the beginning and the release have to be over the item. Leaving it in between
       // doesn't cancel the activation.
       h.touchBegin({100, 100});
       h.touchMove({300, 300});
       h.touchMove({105, 95});
       h.touchEnd({105, 95});
       h.step();
     },
     1},
    {"BeganElsewhere", nullptr,
     [](harness::Harness& h) {
       h.drag({300, 300}, {100, 100});
     },
     0},
    {"Disabled", [](eng::Menu&, eng::MenuItemImage& i) { i.setEnabled(false); },
     [](harness::Harness& h) {
       h.tap({100, 100});
     },
     0},
    {"Hidden", [](eng::Menu&, eng::MenuItemImage& i) { i.setVisible(false); },
     [](harness::Harness& h) {
       h.tap({100, 100});
     },
     0},
    {"MenuHidden", [](eng::Menu& m, eng::MenuItemImage&) { m.setVisible(false); },
     [](harness::Harness& h) {
       h.tap({100, 100});
     },
     0},
    {"MenuDisabled", [](eng::Menu& m, eng::MenuItemImage&) { m.setEnabled(false); },
     [](harness::Harness& h) {
       h.tap({100, 100});
     },
     0},
    {"MovedMenu", [](eng::Menu& m, eng::MenuItemImage&) { m.setPosition(200, 0); },
     [](harness::Harness& h) {
       // The menu's offset of 200 moves the item's middle to x 300. The tap at the old place must
       // miss and the one at the new place hit, giving one activation.
       h.tap({100, 100});
       h.tap({300, 100});
     },
     1},
};

INSTANTIATE_TEST_SUITE_P(Table, MenuTouch, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Buttons 40 across whose middles stand 60 apart, in two menus sharing one
// FingerButtons: a tap on what is drawn reaches that button, one in the
// margin they share reaches the nearer middle, one in a margin where
// something else is drawn reaches neither, and a button that takes no tap
// now leaves its margin to the other but keeps its drawn box to itself.
TEST(FingerButtons, ATapReachesTheDrawnButtonElseTheNearestMiddle) {
  struct Case {
    const char* name;
    eng::Vec2 at;
    const char* reached; // "left", "right" or "" (none)
    bool rightLive = true;
  };
  // The drawn boxes are 80..120 and 140..180, so the line of equal distance is at x 130: 129 goes
  // left and 131 right. With the right one not live, 131 falls to the left one, while 141 lies in
  // the right one's drawn box and reaches nobody.
  const Case cases[] = {
      {"on the left one", {115, 100}, "left"},
      {"on the right one's edge", {140, 109}, "right"},
      {"the shared margin, nearer the left", {129, 100}, "left"},
      {"the shared margin, nearer the right", {131, 120}, "right"},
      {"below, within a finger of the left", {100, 57}, "left"},
      {"beyond every finger box", {100, 50}, ""},
      {"where something else is drawn", {60, 100}, ""},
      {"the right one's margin while it takes no tap", {131, 100}, "left", false},
      {"on the right one while it takes no tap", {141, 100}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s(fixtureContent());
    std::vector<std::string> log;
    auto buttons = std::make_shared<eng::FingerButtons>(s.layer.get());
    buttons->setTakenElsewhere([](eng::Vec2 world) { return world.x < 62; });
    bool rightLive = c.rightLive;
    for (auto [name, x] : {std::pair{"left", 100.0}, std::pair{"right", 160.0}}) {
      // The copy is a std::string so that the comparison below is by content and not by pointer,
      // and so that the callback can capture it, which C++17 doesn't allow for a structured
      // binding.
      std::string n = name;
      auto item = eng::MenuItemImage::create("pics/chip.png", "",
                                             [&log, n](eng::MenuItemImage*) { log.push_back(n); });
      item->setPosition(x, 100);
      auto menu = eng::Menu::createWithItems({item});
      if (n == "right")
        buttons->add(item.get(), [&rightLive] { return rightLive; });
      else
        buttons->add(item.get());
      menu->setFingerButtons(buttons);
      s.layer->addChild(menu);
    }
    s.h.tap(c.at);
    EXPECT_EQ(log, *c.reached ? Log{c.reached} : Log{});
  }
}

// The callback may remove the menu it is in.
TEST(MenuTouchTeardown, CallbackRemovesItsMenu) {
  // The callback uses a raw pointer because the item holds the callback and the menu holds the
  // item; an owning pointer in it would keep the menu alive through its own child.
  Stage s(fixtureContent());
  eng::Menu* menuPtr = nullptr;
  auto item = eng::MenuItemImage::create("pics/chip.png", "",
                                         [&](eng::MenuItemImage*) { menuPtr->removeFromParent(); });
  item->setPosition(100, 100);
  auto menu = eng::Menu::createWithItems({item});
  menuPtr = menu.get();
  s.layer->addChild(menu);
  std::weak_ptr<eng::Menu> weak = menu;
  // The test gives up both of its pointers, leaving the layer as the menu's owner. The removal in
  // the callback can then destroy the menu and the item in the middle of the tap, which the
  // expired weak pointer confirms.
  menu.reset();
  item.reset();
  s.h.tap({100, 100});
  EXPECT_TRUE(weak.expired());
  s.h.tap({100, 100});
}

// ----------------------------------------------------------------- buttons

TEST(ButtonTouch, ReportsBeganMovedEndedOfTouchesStartingOnIt) {
  Stage s(fixtureContent());
  auto button = eng::Button::create("pics/chip.png", "");
  button->setPosition(100, 100);
  std::vector<eng::TouchPhase> phases;
  button->setTouchCallback([&](eng::Button*, eng::TouchPhase p) { phases.push_back(p); });
  s.layer->addChild(button);

  s.h.drag({300, 300}, {100, 100}, 2); // begins beside it: not its touch
  EXPECT_TRUE(phases.empty());
  // Unlike a menu item, the button reports its end even when the finger is released far away from
  // it, so a callback can't take Ended to mean a release over the button.
  s.h.drag({100, 100}, {300, 300}, 2); // leaves it: still its touch
  using P = eng::TouchPhase;
  EXPECT_EQ(phases, (std::vector<P>{P::Began, P::Moved, P::Moved, P::Ended}));

  phases.clear();
  // The button is enabled again before it is hidden, so each of the two taps is refused for one
  // reason alone.
  button->setEnabled(false);
  s.h.tap({100, 100});
  button->setEnabled(true);
  button->setVisible(false);
  s.h.tap({100, 100});
  EXPECT_TRUE(phases.empty());
}

} // namespace
