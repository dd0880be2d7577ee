#include "engine/physics.h"

#include "engine/director.h"
#include "engine/node.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace eng {

namespace {
constexpr double kPointsPerMetre = 32.0;

class ContactBridge : public b2ContactListener {
public:
  static PhysicsContact contactOf(b2Contact* c) {
    PhysicsContact pc;
    auto* a = reinterpret_cast<PhysicsBody*>(c->GetFixtureA()->GetBody()->GetUserData().pointer);
    auto* b = reinterpret_cast<PhysicsBody*>(c->GetFixtureB()->GetBody()->GetUserData().pointer);
    pc.nodeA = a ? a->getNode() : nullptr;
    pc.nodeB = b ? b->getNode() : nullptr;
    return pc;
  }
  void BeginContact(b2Contact* c) override {
    auto pc = contactOf(c);
    if (!Director::instance().getEventDispatcher().dispatchContactBegin(pc)) c->SetEnabled(false);
  }
  void PreSolve(b2Contact* c, const b2Manifold*) override {
    auto pc = contactOf(c);
    if (!Director::instance().getEventDispatcher().dispatchContactPreSolve(pc))
      c->SetEnabled(false);
  }
  void PostSolve(b2Contact* c, const b2ContactImpulse*) override {
    auto pc = contactOf(c);
    Director::instance().getEventDispatcher().dispatchContactPostSolve(pc);
  }
};
} // namespace

struct PhysicsWorld::Impl {
  b2World world{b2Vec2(0.0f, -9.8f)};
  ContactBridge contacts;
  std::vector<PhysicsBody*> bodies;
};

std::shared_ptr<PhysicsBody> PhysicsBody::createEdgeBox(Size size, PhysicsMaterial material,
                                                        double border) {
  auto b = std::make_shared<PhysicsBody>();
  b->size_ = size;
  b->material_ = material;
  b->border_ = border;
  return b;
}

PhysicsBody::~PhysicsBody() {
  if (world_ && body_) world_->impl_->world.DestroyBody(static_cast<b2Body*>(body_));
  if (world_) {
    auto& v = world_->impl_->bodies;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// Made with plain `new Impl`: the world's constructors set what it reads, and
// value-initialising it (make_unique) would first clear its whole stack
// allocator, some hundred kilobytes, every time a level is entered.
PhysicsWorld::PhysicsWorld(Scene* scene) : impl_(new Impl), scene_(scene) {
  impl_->world.SetContactListener(&impl_->contacts);
}

PhysicsWorld::~PhysicsWorld() {
  for (auto* b : impl_->bodies) {
    b->world_ = nullptr;
    b->body_ = nullptr;
  }
}

std::size_t PhysicsWorld::bodyCount() const {
  return impl_->bodies.size();
}

void PhysicsWorld::collect(Node* node, std::vector<PhysicsBody*>& out) {
  if (auto* b = node->getPhysicsBody()) out.push_back(b);
  for (auto& c : node->getChildren()) collect(c.get(), out);
}

void PhysicsWorld::step(double dt) {
  // New bodies come only with a change to the stage (a node or a body
  // added): while it stands still, the walk over it finds none.
  if (Node::stageChanges() != collectedAt_) {
    collectedAt_ = Node::stageChanges();
    joinNewBodies();
  }
  // Bodies that never move meet nothing: with only those (the levels' edge
  // boxes) a step would change nothing and call no listener.
  bool moving = false;
  for (const b2Body* b = impl_->world.GetBodyList(); b && !moving; b = b->GetNext())
    moving = b->GetType() != b2_staticBody;
  if (moving) impl_->world.Step(float(dt), 8, 3);
}

void PhysicsWorld::joinNewBodies() {
  std::vector<PhysicsBody*> found;
  collect(scene_, found);
  for (auto* b : found) {
    if (b->world_) continue;
    b2BodyDef def;
    def.type = b2_staticBody;
    Vec2 p = b->node_ ? b->node_->convertToWorldSpace({0, 0}) : Vec2{};
    def.position.Set(float(p.x / kPointsPerMetre), float(p.y / kPointsPerMetre));
    def.userData.pointer = reinterpret_cast<uintptr_t>(b);
    b2Body* body = impl_->world.CreateBody(&def);
    float hw = float(b->size_.width / 2 / kPointsPerMetre),
          hh = float(b->size_.height / 2 / kPointsPerMetre);
    b2Vec2 c[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
      b2EdgeShape edge;
      edge.SetTwoSided(c[i], c[(i + 1) % 4]);
      b2FixtureDef fd;
      fd.shape = &edge;
      fd.density = float(b->material_.density);
      fd.friction = float(b->material_.friction);
      fd.restitution = float(b->material_.restitution);
      body->CreateFixture(&fd);
    }
    b->body_ = body;
    b->world_ = this;
    impl_->bodies.push_back(b);
  }
}

} // namespace eng
