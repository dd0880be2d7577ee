// The scene graph. A node has a position in its parent's space, an anchor in
// its content rectangle, scale, rotation (degrees, clockwise), opacity, tint,
// visibility, a local z-order among its siblings and a global drawing order.
//
// Ownership: a parent owns its children (shared pointers); game code keeps
// plain pointers to the nodes it looked up and never frees them. Actions run
// on a node are owned by it and are released with it, so no callback outlives
// its node. Use `handle()` (a weak pointer) for anything that may answer after
// the node is gone.
#pragma once

#include "engine/geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Action;
class Scene;
class PhysicsBody;
struct DrawList;

// A picture loaded by the texture cache. Sprites share it; it stays alive as
// long as any sprite uses it, even after the cache dropped it.
struct Texture {
  int id = 0; // the renderer's handle; 0 = none
  int width = 0, height = 0;
  std::string path;
  ~Texture();
};
using TexturePtr = std::shared_ptr<Texture>;

class Node : public std::enable_shared_from_this<Node> {
public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  static std::shared_ptr<Node> create();

  // ---- tree
  void addChild(std::shared_ptr<Node> child, int localZ = 0);
  void addChild(std::shared_ptr<Node> child, int localZ, const std::string& name);
  void removeFromParent();
  void removeChild(Node* child);
  void removeAllChildren();
  Node* getParent() const { return parent_; }
  const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
  // A direct child by name; nullptr when there is none.
  Node* getChildByName(const std::string& name) const;
  // A path of names below this node: "Main/BodyBone/RightArmBone1".
  Node* getChildByPath(const std::string& path) const;
  // Depth-first search of the whole subtree (this node excluded).
  Node* findByName(const std::string& name) const;
  const std::string& getName() const { return name_; }
  // A new name is a change of the stage: lookups by path may find another
  // node.
  void setName(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    ++stageChanges_;
  }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  std::weak_ptr<Node> handle() { return weak_from_this(); }
  template <class T> std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }

  // ---- geometry
  void setPosition(Vec2 p) { position_ = p; }
  void setPosition(double x, double y) { position_ = {x, y}; }
  Vec2 getPosition() const { return position_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  Vec2 getAnchorPoint() const { return anchor_; }
  virtual void setContentSize(Size s) { contentSize_ = s; }
  Size getContentSize() const { return contentSize_; }
  void setScale(double s) { scaleX_ = scaleY_ = s; }
  void setScale(double sx, double sy) { scaleX_ = sx, scaleY_ = sy; }
  void setScaleX(double s) { scaleX_ = s; }
  void setScaleY(double s) { scaleY_ = s; }
  double getScaleX() const { return scaleX_; }
  double getScaleY() const { return scaleY_; }
  double getScale() const { return scaleX_; }
  void setRotation(double degrees) { rotation_ = degrees; }
  double getRotation() const { return rotation_; }

  // ---- look
  void setOpacity(int opacity);
  int getOpacity() const { return opacity_; }
  void setColor(Color3 c) { color_ = c; }
  Color3 getColor() const { return color_; }
  void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZ_; }
  void setGlobalZOrder(double z) {
    if (z != globalZ_) ++orderChanges_;
    globalZ_ = z;
  }
  double getGlobalZOrder() const { return globalZ_; }

  // ---- transforms
  Affine nodeToParentTransform() const;
  Affine nodeToWorldTransform() const;
  Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
  Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
  Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
  // The axis-aligned box of the content rectangle in the parent's space.
  Rect getBoundingBox() const;

  // ---- actions
  // Starts the action on this node. An action added to a node that is not on
  // the stage waits, and starts when the node enters.
  Action* runAction(std::shared_ptr<Action> action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  std::size_t getNumberOfRunningActions() const { return actions_.size(); }
  // The engine steps the actions of every running node once per frame.
  void stepActions(double dt);
  // Nodes that simulate something each frame (particles, physics) override
  // `update` and call `scheduleUpdate`.
  void scheduleUpdate() {
    if (!updateScheduled_) ++stageChanges_;
    updateScheduled_ = true;
  }
  void unscheduleUpdate() { updateScheduled_ = false; }
  bool isUpdateScheduled() const { return updateScheduled_; }
  virtual void update(double /*dt*/) {}

  // ---- stage lifecycle
  bool isRunning() const { return running_; }
  // Counts the changes that matter to what the engine steps each frame: a
  // node added, removed, renamed, entering or leaving the stage, given its
  // first action, an update or a physics body. Lists built from the stage stay
  // good while it stands still.
  static unsigned long stageChanges() { return stageChanges_; }
  // Counts the changes that matter to the order in which the stage is drawn
  // and touched: a child added or removed, a z changed, a node entering or
  // leaving the stage. An order worked out from the stage stays good while
  // this stands still.
  static unsigned long orderChanges() { return orderChanges_; }
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();

  // ---- physics
  void setPhysicsBody(std::shared_ptr<PhysicsBody> body);
  PhysicsBody* getPhysicsBody() const { return physicsBody_.get(); }

  // ---- drawing (engine use)
  // Appends this node's own quads. Children are visited by the engine.
  virtual void draw(DrawList& list, const Affine& world, double opacity) const;
  // Children sorted for drawing: by local z, then by order of arrival. Kept
  // until a child comes, goes or changes its z: hold a copy across anything
  // that may change them.
  const std::vector<Node*>& sortedChildren() const;
  Scene* getScene() const;

protected:
  std::string name_;
  int tag_ = -1;
  Vec2 position_;
  Vec2 anchor_;
  Size contentSize_;
  double scaleX_ = 1, scaleY_ = 1;
  double rotation_ = 0;
  int opacity_ = 255;
  Color3 color_ = kWhite;
  bool visible_ = true;
  int localZ_ = 0;
  double globalZ_ = 0;
  unsigned long arrival_ = 0;

private:
  Node* parent_ = nullptr;
  std::vector<std::shared_ptr<Node>> children_;
  mutable std::vector<Node*> sorted_; // sortedChildren(), while sortedFresh_
  mutable bool sortedFresh_ = false;
  std::vector<std::shared_ptr<Action>> actions_;
  std::shared_ptr<PhysicsBody> physicsBody_;
  bool running_ = false;
  bool transitionDone_ = false;
  bool updateScheduled_ = false;
  long freshFrame_ = -1; // the frame in which actions were last added while stepping
  static inline unsigned long stageChanges_ = 0;
  static inline unsigned long orderChanges_ = 0;
};

// A picture, or a part of one (a texture rectangle in picture pixels, top-left
// origin). Anchor (0.5, 0.5) by default.
class Sprite : public Node {
public:
  // A missing picture gives an empty sprite (logged once) instead of none.
  static std::shared_ptr<Sprite> create(const std::string& file);
  static std::shared_ptr<Sprite> create();
  // Replaces the picture; the texture rectangle becomes the whole picture.
  void setTexture(const std::string& file);
  void setTexture(TexturePtr texture);
  TexturePtr getTexture() const { return texture_; }
  // Shows the given part of the picture; the content size follows it.
  void setTextureRect(const Rect& pixels);
  Rect getTextureRect() const { return textureRect_; }
  void setFlippedX(bool f) { flippedX_ = f; }
  void setAdditive(bool a) { additive_ = a; }
  void draw(DrawList& list, const Affine& world, double opacity) const override;

protected:
  Sprite();
  TexturePtr texture_;
  Rect textureRect_;
  bool flippedX_ = false;
  bool additive_ = false;
};

// A plain container that fills the visible area. Scene layers derive from it.
class Layer : public Node {
public:
  Layer();
  static std::shared_ptr<Layer> create();
};

// A solid colour rectangle.
class ColorLayer : public Node {
public:
  static std::shared_ptr<ColorLayer> create(Color3 color, int opacity, Size size);
  void draw(DrawList& list, const Affine& world, double opacity) const override;
};

class PhysicsWorld;

// The root of a screen. A scene may own a physics world.
class Scene : public Node {
public:
  Scene();
  ~Scene() override;
  static std::shared_ptr<Scene> create();
  static std::shared_ptr<Scene> createWithPhysics();
  PhysicsWorld* getPhysicsWorld() const { return physicsWorld_.get(); }
  void update(double dt) override;

private:
  std::unique_ptr<PhysicsWorld> physicsWorld_;
};

// Text in the built-in bitmap font ("fonts/ascii.png"), centred on the anchor.
class Label : public Node {
public:
  static std::shared_ptr<Label> create(const std::string& text, double fontSize);
  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void draw(DrawList& list, const Affine& world, double opacity) const override;

private:
  std::string text_;
  double fontSize_ = 24;
  TexturePtr font_;
};

// A horizontal bar that fills from the left as its percentage grows.
class ProgressBar : public Node {
public:
  static std::shared_ptr<ProgressBar> create(const std::string& file);
  void setPercentage(double p);
  double getPercentage() const { return percentage_; }
  void setMidpoint(Vec2 m) { midpoint_ = m; }
  void setBarChangeRate(Vec2 r) { changeRate_ = r; }
  void draw(DrawList& list, const Affine& world, double opacity) const override;

private:
  TexturePtr texture_;
  double percentage_ = 0;
  Vec2 midpoint_{0, 0.5};
  Vec2 changeRate_{1, 0};
};

} // namespace eng
