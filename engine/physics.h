// The physics world of a level scene (on Box2D). The game only puts a static
// edge box around the visible area and answers contacts; nothing moves by
// physics. 32 design points are one metre.
#pragma once

#include "engine/geometry.h"

#include <memory>
#include <vector>

namespace eng {

class Node;
class Scene;

struct PhysicsMaterial {
  double density = 0, restitution = 0.5, friction = 0.5;
};

class PhysicsBody {
public:
  // A static box outline of the given size centred on its node.
  static std::shared_ptr<PhysicsBody> createEdgeBox(Size size, PhysicsMaterial material = {},
                                                    double border = 1);
  ~PhysicsBody();
  void attach(Node* node) { node_ = node; }
  Node* getNode() const { return node_; }
  Size boxSize() const { return size_; }
  double border() const { return border_; }

private:
  friend class PhysicsWorld;
  Node* node_ = nullptr;
  Size size_;
  PhysicsMaterial material_;
  double border_ = 1;
  void* body_ = nullptr; // the world's body once added
  class PhysicsWorld* world_ = nullptr;
};

class PhysicsWorld {
public:
  explicit PhysicsWorld(Scene* scene);
  ~PhysicsWorld();
  void step(double dt);
  // Bodies of nodes in the scene join the world at the next step.
  std::size_t bodyCount() const;

private:
  friend class PhysicsBody;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Scene* scene_;
  unsigned long collectedAt_ = ~0ul; // Node::stageChanges() at the last walk
  void collect(Node* node, std::vector<PhysicsBody*>& out);
  void joinNewBodies();
};

} // namespace eng
