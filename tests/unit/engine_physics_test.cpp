// The physics world takes in the bodies of the nodes on its scene at its next
// step, however they got there, and each only once.
#include "engine/node.h"
#include "engine/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using eng::Node;
using eng::PhysicsBody;

TEST(PhysicsWorld, BodiesOnTheSceneJoinAtTheNextStepOnce) {
  struct Case {
    const char* name;
    // Puts one body on the scene, after the world's first steps.
    std::function<void(eng::Scene&, std::shared_ptr<Node>&)> addBody;
  };
  const Case cases[] = {
      {"a node with a body added",
       [](eng::Scene& s, std::shared_ptr<Node>& n) {
         n->setPhysicsBody(PhysicsBody::createEdgeBox({10, 10}));
         s.addChild(n);
       }},
      {"a body given to a node on the stage",
       [](eng::Scene& s, std::shared_ptr<Node>& n) {
         s.addChild(n);
         s.getPhysicsWorld()->step(1.0 / 60);
         n->setPhysicsBody(PhysicsBody::createEdgeBox({10, 10}));
       }},
      {"a subtree built off the stage, added whole",
       [](eng::Scene& s, std::shared_ptr<Node>& n) {
         auto child = Node::create();
         child->setPhysicsBody(PhysicsBody::createEdgeBox({10, 10}));
         n->addChild(child);
         s.addChild(n);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = eng::Scene::createWithPhysics();
    eng::PhysicsWorld* world = scene->getPhysicsWorld();
    ASSERT_NE(world, nullptr);
    world->step(1.0 / 60);
    world->step(1.0 / 60);
    EXPECT_EQ(world->bodyCount(), 0u);
    auto node = Node::create();
    c.addBody(*scene, node);
    world->step(1.0 / 60);
    EXPECT_EQ(world->bodyCount(), 1u);
    world->step(1.0 / 60);
    EXPECT_EQ(world->bodyCount(), 1u);
    node->removeFromParent();
    node.reset(); // the body goes with its node, and leaves the world
    world->step(1.0 / 60);
    EXPECT_EQ(world->bodyCount(), 0u);
  }
}

} // namespace
