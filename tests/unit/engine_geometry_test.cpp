// Bounding boxes under anchor, scale and rotation; points converted through a
// chain of nodes; nodes found by path.
#include "harness.h"

#include "engine/node.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using eng::Node;

struct BoxCase {
  const char* name;
  eng::Size size;
  eng::Vec2 anchor, position;
  double sx, sy, rotation;
  eng::Rect box; // worked out by hand
};
void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.name;
}

class BoundingBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoundingBox, IsTheAxisAlignedBoxInTheParent) {
  const auto& c = GetParam();
  harness::Harness h;
  auto n = Node::create();
  n->setContentSize(c.size);
  n->setAnchorPoint(c.anchor);
  n->setPosition(c.position);
  n->setScale(c.sx, c.sy);
  n->setRotation(c.rotation);
  auto parent = Node::create(); // the parent's own transform does not count
  parent->setPosition(1000, 1000);
  parent->setScale(3);
  parent->addChild(n);
  eng::Rect b = n->getBoundingBox();
  EXPECT_NEAR(b.minX(), c.box.minX(), 1e-3);
  EXPECT_NEAR(b.minY(), c.box.minY(), 1e-3);
  EXPECT_NEAR(b.size.width, c.box.size.width, 1e-3);
  EXPECT_NEAR(b.size.height, c.box.size.height, 1e-3);
}

const BoxCase kBoxCases[] = {
    {"Plain", {100, 50}, {0, 0}, {10, 20}, 1, 1, 0, {10, 20, 100, 50}},
    {"CentredAnchor", {100, 50}, {0.5, 0.5}, {100, 100}, 1, 1, 0, {50, 75, 100, 50}},
    {"TopRightAnchor", {100, 50}, {1, 1}, {100, 100}, 1, 1, 0, {0, 50, 100, 50}},
    {"Scaled", {100, 50}, {0.5, 0.5}, {100, 100}, 2, 2, 0, {0, 50, 200, 100}},
    {"ScaledApart", {100, 50}, {0, 0}, {0, 0}, 0.5, 3, 0, {0, 0, 50, 150}},
    {"Mirrored", {100, 50}, {0, 0}, {0, 0}, -1, 1, 0, {-100, 0, 100, 50}},
    // Clockwise: (x, y) turns to (y, -x) at 90 degrees.
    {"QuarterTurn", {100, 50}, {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
    {"QuarterTurnCentred", {100, 50}, {0.5, 0.5}, {100, 100}, 1, 1, 90, {75, 50, 50, 100}},
    {"AntiClockwise", {100, 50}, {0, 0}, {0, 0}, 1, 1, -90, {-50, 0, 50, 100}},
    {"Diamond", {100, 100}, {0.5, 0.5}, {0, 0}, 1, 1, 45, {-70.7107, -70.7107, 141.4214, 141.4214}},
    // Corners (0,0), (86.603,-50), (25,43.301), (111.603,-6.699).
    {"ThirtyDegrees", {100, 50}, {0, 0}, {0, 0}, 1, 1, 30, {0, -50, 111.6025, 93.3013}},
    {"ThirtyDegreesScaled", {50, 25}, {0, 0}, {0, 0}, 2, 2, 30, {0, -50, 111.6025, 93.3013}},
    {"HalfTurnAnchored", {100, 50}, {0.25, 0}, {0, 0}, 1, 1, 180, {-75, -50, 100, 50}},
    {"Empty", {0, 0}, {0.5, 0.5}, {7, 9}, 2, 2, 33, {7, 9, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, BoundingBox, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A: at (100, 200), scale 2. B in A: at (10, 0), 20 x 10 anchored in its
// middle, a quarter turn clockwise. C in B: at (5, 5), scale 0.5.
struct Chain {
  harness::Harness h;
  std::shared_ptr<Node> a = Node::create(), b = Node::create(), c = Node::create();
  Chain() {
    a->setPosition(100, 200);
    a->setScale(2);
    b->setPosition(10, 0);
    b->setContentSize({20, 10});
    b->setAnchorPoint({0.5, 0.5});
    b->setRotation(90);
    c->setPosition(5, 5);
    c->setScale(0.5);
    a->addChild(b, 0, "B");
    b->addChild(c, 0, "C");
  }
  // Turned at the top, and the last node off-centre, sized and mirrored.
  Chain& twisted() {
    a->setRotation(17);
    c->setAnchorPoint({0.3, 0.7});
    c->setContentSize({8, 6});
    c->setScale(0.5, -1.5);
    return *this;
  }
};

TEST(Conversion, ThroughAChainOfThreeNodes) {
  Chain k;
  struct Case {
    eng::Vec2 local, world;
  };
  // By hand: C's (2, 0) is B's (6, 5), 4 left of B's anchor (10, 5); turned
  // it is 4 below, at A's (10, 4), which A doubles and moves.
  const Case cases[] = {{{0, 0}, {120, 210}}, {{2, 0}, {120, 208}}, {{0, 4}, {124, 210}}};
  for (const auto& c : cases) {
    eng::Vec2 w = k.c->convertToWorldSpace(c.local);
    EXPECT_NEAR(w.x, c.world.x, 1e-9);
    EXPECT_NEAR(w.y, c.world.y, 1e-9);
    eng::Vec2 back = k.c->convertToNodeSpace(c.world);
    EXPECT_NEAR(back.x, c.local.x, 1e-9);
    EXPECT_NEAR(back.y, c.local.y, 1e-9);
  }
}

TEST(Conversion, RoundTripsAtEveryLevel) {
  Chain k;
  k.twisted();
  for (Node* n : {k.a.get(), k.b.get(), k.c.get()})
    for (eng::Vec2 p : {eng::Vec2{0, 0}, eng::Vec2{-13.5, 7}, eng::Vec2{640, 960}}) {
      eng::Vec2 w = n->convertToWorldSpace(p);
      eng::Vec2 back = n->convertToNodeSpace(w);
      EXPECT_NEAR(back.x, p.x, 1e-9);
      EXPECT_NEAR(back.y, p.y, 1e-9);
    }
}

TEST(Conversion, FollowsAParentMovedLater) {
  Chain k;
  eng::Vec2 before = k.c->convertToWorldSpace({0, 0});
  k.a->setPosition(0, 0);
  eng::Vec2 after = k.c->convertToWorldSpace({0, 0});
  EXPECT_NEAR(before.x - after.x, 100, 1e-9);
  EXPECT_NEAR(before.y - after.y, 200, 1e-9);
}

// Boxes of many nodes seen from one space at a time come out exactly as
// each seen on its own: from every node of a turned, scaled chain (and the
// world), of every node, a loose one and none included.
TEST(Conversion, BoxesSeenTogetherAreTheBoxesSeenOneByOne) {
  Chain k;
  k.twisted();
  auto d = Node::create();
  d->setContentSize({5, 9});
  d->setPosition(3, -2);
  d->setRotation(-40);
  k.c->addChild(d);
  auto loose = Node::create();
  loose->setContentSize({4, 4});
  const Node* spaces[] = {nullptr, k.a.get(), k.b.get(), k.c.get(), d.get()};
  const Node* nodes[] = {k.a.get(), k.b.get(), k.c.get(), d.get(), loose.get(), nullptr};
  for (const Node* space : spaces) {
    eng::BoxesIn together(space);
    for (const Node* n : nodes) {
      eng::Rect one = eng::boxIn(space, n), both = together.of(n);
      EXPECT_EQ(one.origin.x, both.origin.x);
      EXPECT_EQ(one.origin.y, both.origin.y);
      EXPECT_EQ(one.size.width, both.size.width);
      EXPECT_EQ(one.size.height, both.size.height);
    }
  }
}

TEST(ChildByPath, FindsNodesByTheirNames) {
  harness::Harness h;
  auto root = Node::create();
  auto a = Node::create(), b = Node::create(), c = Node::create(), other = Node::create();
  root->addChild(a, 0, "A");
  a->addChild(b, 0, "B");
  b->addChild(c, 0, "C");
  root->addChild(other, 0, "B"); // a direct child named like the grandchild
  struct Case {
    const char* path;
    Node* expected;
  };
  const Case cases[] = {{"A/B/C", c.get()}, {"A/B", b.get()},     {"A", a.get()},
                        {"B", other.get()}, {"B/C", nullptr},     {"A/Z", nullptr},
                        {"Z/B/C", nullptr}, {"A/B/C/D", nullptr}, {"C", nullptr}};
  for (const auto& k : cases) EXPECT_EQ(root->getChildByPath(k.path), k.expected) << k.path;
  EXPECT_EQ(root->findByName("C"), c.get());
}

} // namespace

namespace {

std::string orderOf(const Node& parent) {
  std::string out;
  for (const Node* n : parent.sortedChildren()) out += n->getName();
  return out;
}

// The drawing order is kept between changes: every child that comes or
// goes, and every change of z, shows in the next look at it.
TEST(DrawingOrder, FollowsEveryChangeOfTheChildren) {
  harness::Harness h;
  auto parent = Node::create();
  std::map<std::string, std::shared_ptr<Node>> kids;
  for (const char* name : {"A", "B", "C", "D"}) {
    kids[name] = Node::create();
    kids[name]->setName(name);
  }
  parent->addChild(kids["A"]);
  parent->addChild(kids["B"]);
  parent->addChild(kids["C"], -1);
  EXPECT_EQ(orderOf(*parent), "CAB");
  kids["B"]->setLocalZOrder(-2);
  EXPECT_EQ(orderOf(*parent), "BCA");
  kids["C"]->setLocalZOrder(-2); // the same z as B, later: after it
  EXPECT_EQ(orderOf(*parent), "BCA");
  kids["B"]->setLocalZOrder(-2);
  EXPECT_EQ(orderOf(*parent), "CBA");
  parent->addChild(kids["D"], -5);
  EXPECT_EQ(orderOf(*parent), "DCBA");
  kids["C"]->removeFromParent();
  EXPECT_EQ(orderOf(*parent), "DBA");
  parent->removeAllChildren();
  EXPECT_EQ(orderOf(*parent), "");
  parent->addChild(kids["C"], 3);
  parent->addChild(kids["A"], 1);
  EXPECT_EQ(orderOf(*parent), "AC");
}

} // namespace
