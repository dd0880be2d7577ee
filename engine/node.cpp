/*
 * Keeps the tree of nodes, steps their actions and turns the drawable ones into quads on a
 * DrawList. A parent holds its children by shared pointer and each child points back through a
 * plain parent_, so list and pointer must change together. Entering and leaving the stage run down
 * the tree, parent first, over copies of the child lists because handlers may edit them. Edits
 * raise stageChanges_ or orderChanges_, which tell holders of derived lists to rebuild.
 */
#include "engine/node.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/trace.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace eng {

namespace {
// One counter for the whole process: a node takes a new number when built, added or given a z, and
// the higher number sorts later among siblings of equal z.
unsigned long gArrival = 0;
constexpr double kPi = 3.14159265358979323846;
} // namespace

Texture::~Texture() {
  if (id != 0 && Director::instance().renderer())
    Director::instance().renderer()->releaseTexture(id);
}

Node::Node() : arrival_(++gArrival) {}

Node::~Node() {
  // A listener hung on this node must not outlive it: its handlers usually
  // hold the node's `this`, and a later node at the same address would
  // otherwise inherit it.
  Director::instance().getEventDispatcher().removeEventListenersForTarget(this);
  // A child may live on through someone else's shared pointer, so its way back to this node is
  // cut.
  for (auto& c : children_) c->parent_ = nullptr;
}

std::shared_ptr<Node> Node::create() {
  return std::make_shared<Node>();
}

// A child that still has a parent is refused, not moved: remove it from there first.
void Node::addChild(std::shared_ptr<Node> child, int localZ) {
  if (!child) return;
  if (child->parent_) {
    log("addChild: node \"%s\" already has a parent", child->name_.c_str());
    return;
  }
  child->localZ_ = localZ;
  child->arrival_ = ++gArrival;
  child->parent_ = this;
  children_.push_back(child);
  sortedFresh_ = false;
  ++stageChanges_;
  ++orderChanges_;
  // The child is fully linked before its handlers run, so they can reach the parent. One that
  // joins after the transition has finished is told so at once, as that call has already gone down
  // the tree.
  if (running_) {
    child->onEnter();
    if (transitionDone_) child->onEnterTransitionDidFinish();
  }
}

void Node::addChild(std::shared_ptr<Node> child, int localZ, const std::string& name) {
  // Named before it is added, so that onEnter already sees the name.
  if (child) child->setName(name);
  addChild(std::move(child), localZ);
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const std::shared_ptr<Node>& c) { return c.get() == child; });
  if (it == children_.end()) return;
  std::shared_ptr<Node> keep = *it; // alive until the end of this call
  children_.erase(it);
  sortedFresh_ = false;
  ++stageChanges_;
  ++orderChanges_;
  // The child is out of the list by now, but parent_ stays set until its exit handlers have run,
  // so they can still look up the tree.
  if (keep->running_) {
    keep->onExitTransitionDidStart();
    keep->onExit();
  }
  keep->parent_ = nullptr;
}

void Node::removeAllChildren() {
  // The list is taken away first: a handler that adds or removes children then works on the new,
  // empty list and not on the one being walked.
  auto old = std::move(children_);
  children_.clear();
  sortedFresh_ = false;
  ++stageChanges_;
  ++orderChanges_;
  for (auto& c : old) {
    if (c->running_) {
      c->onExitTransitionDidStart();
      c->onExit();
    }
    c->parent_ = nullptr;
  }
}

Node* Node::getChildByName(const std::string& name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Empty parts are skipped, so "A//B" and "A/B/" both find B below A. An empty path gives this node
// itself, while "/" alone gives nullptr.
Node* Node::getChildByPath(const std::string& path) const {
  const Node* at = this;
  std::size_t start = 0;
  while (at && start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) at = at->getChildByName(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Node*>(at == this && !path.empty() ? nullptr : at);
}

Node* Node::findByName(const std::string& name) const {
  // Direct children are tried before going deeper, so a direct child wins over a deeper namesake
  // under an earlier sibling.
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  for (auto& c : children_)
    if (Node* n = c->findByName(name)) return n;
  return nullptr;
}

void Node::setOpacity(int opacity) {
  opacity_ = std::clamp(opacity, 0, 255);
}

void Node::setLocalZOrder(int z) {
  localZ_ = z;
  // Even an unchanged z gives a new arrival, which puts the node after its siblings of equal z.
  arrival_ = ++gArrival;
  ++orderChanges_;
  if (parent_) parent_->sortedFresh_ = false;
}

// The anchor point lands on position_. With size 100 x 50, anchor (0.5, 0.5), scale 2, no rotation
// and position (10, 20), ax = 50 and ay = 25, so tx = 10 - 100 = -90 and ty = 20 - 50 = -30; the
// point (50, 25) then maps to (10, 20).
Affine Node::nodeToParentTransform() const {
  double rad = -rotation_ * kPi / 180.0; // clockwise on screen
  // Most nodes are not turned: their sine is the angle itself, signed zero
  // and all, their cosine one, as the library would give them.
  double cs = 1, sn = rad;
  if (rad != 0) cs = std::cos(rad), sn = std::sin(rad);
  double ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
  // translate(position) * rotate * scale * translate(-anchor)
  Affine m;
  m.a = cs * scaleX_;
  m.b = sn * scaleX_;
  m.c = -sn * scaleY_;
  m.d = cs * scaleY_;
  m.tx = position_.x - (m.a * ax + m.c * ay);
  m.ty = position_.y - (m.b * ax + m.d * ay);
  return m;
}

Affine Node::nodeToWorldTransform() const {
  Affine m = nodeToParentTransform();
  // Each ancestor multiplies from the left, because the right-hand transform is applied first.
  for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParentTransform() * m;
  return m;
}

Rect Node::getBoundingBox() const {
  return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

Action* Node::runAction(std::shared_ptr<Action> action) {
  if (!action) return nullptr;
  // An action added while the director is stepping is marked, so that stepActions does not advance
  // it in that same frame.
  action->fresh = Director::instance().isStepping();
  if (action->fresh) freshFrame_ = Director::instance().getFrameCount();
  action->startWithTarget(this);
  // Counted only when the node had nothing to step before; further actions do not change which
  // nodes need stepping.
  if (actions_.empty() && !updateScheduled_) ++stageChanges_;
  actions_.push_back(action);
  return action.get();
}

void Node::stopAllActions() {
  // Emptied before the stops, so a running stepActions finds these actions gone and skips them.
  auto old = std::move(actions_);
  actions_.clear();
  for (auto& a : old) a->stop();
}

void Node::stopAction(Action* action) {
  auto it = std::find_if(actions_.begin(), actions_.end(),
                         [&](const ActionPtr& a) { return a.get() == action; });
  if (it == actions_.end()) return;
  // Erasing may drop the last other reference, and stop() still has to run.
  ActionPtr keep = *it;
  actions_.erase(it);
  keep->stop();
}

void Node::stopActionByTag(int tag) {
  for (auto& a : actions_)
    if (a->getTag() == tag) {
      stopAction(a.get());
      return;
    }
}

// The node must be owned by a shared pointer, or shared_from_this throws.
void Node::stepActions(double dt) {
  if (actions_.empty()) return;
  // A handler may stop, add or release actions (or this node's whole scene)
  // while we step: work on a snapshot and keep everything alive meanwhile.
  auto self = shared_from_this();
  // The snapshots' storage is kept from frame to frame, one for each depth
  // (an action that steps another node's actions goes one deeper).
  static std::deque<std::vector<std::shared_ptr<Action>>> snapshots;
  static std::size_t depth = 0;
  if (snapshots.size() <= depth) snapshots.emplace_back();
  // This reference survives deeper calls that add a snapshot, because a deque does not move its
  // elements when it grows at the end; a vector would.
  auto& snapshot = snapshots[depth++];
  snapshot.assign(actions_.begin(), actions_.end());
  // Runs on an exception too, so the depth always comes back and no snapshot keeps finished
  // actions alive.
  struct Leave {
    std::vector<std::shared_ptr<Action>>& snapshot;
    ~Leave() {
      snapshot.clear();
      --depth;
    }
  } leave{snapshot};
  for (auto& a : snapshot) {
    // An earlier action in this pass may have stopped this one.
    if (std::find(actions_.begin(), actions_.end(), a) == actions_.end()) continue;
    // Skipped only in the frame it was added in: a node that was stepped
    // before the action arrived, or that entered later, steps it next frame.
    if (a->fresh) {
      a->fresh = false;
      if (freshFrame_ == Director::instance().getFrameCount()) continue;
    }
    a->step(dt);
    if (a->isDone()) {
      // Looked up again because the step itself may have stopped the action; without this, stop()
      // would run twice.
      auto it = std::find(actions_.begin(), actions_.end(), a);
      if (it != actions_.end()) {
        actions_.erase(it);
        a->stop();
      }
    }
  }
}

void Node::onEnter() {
  // Set before the children enter: a child that a handler adds from here on is entered by
  // addChild, and as it is not in the copy below it does not enter twice.
  running_ = true;
  ++stageChanges_;
  ++orderChanges_;
  transitionDone_ = false;
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
  // Set first for the same reason: addChild passes the call on to children that arrive during the
  // loop.
  transitionDone_ = true;
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this && c->running_) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
  auto kids = children_;
  for (auto& c : kids) c->onExitTransitionDidStart();
}

void Node::onExit() {
  // Cleared before the children leave, so a child added by an exit handler is not entered.
  running_ = false;
  ++stageChanges_;
  ++orderChanges_;
  transitionDone_ = false;
  auto kids = children_;
  for (auto& c : kids) c->onExit();
}

void Node::setPhysicsBody(std::shared_ptr<PhysicsBody> body) {
  physicsBody_ = std::move(body);
  // Counted for a null body as well, which leaves the node without one.
  ++stageChanges_;
  if (physicsBody_) physicsBody_->attach(this);
}

void Node::draw(DrawList&, const Affine&, double) const {}

// The plain pointers stay good because each change to children_ clears sortedFresh_. Children with
// z 0, 1, 0 and arrivals 5, 6, 7 come out as 5, 7, 6.
const std::vector<Node*>& Node::sortedChildren() const {
  if (sortedFresh_) return sorted_;
  sorted_.clear();
  for (auto& c : children_) sorted_.push_back(c.get());
  std::stable_sort(sorted_.begin(), sorted_.end(), [](Node* a, Node* b) {
    if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
    return a->arrival_ < b->arrival_;
  });
  sortedFresh_ = true;
  return sorted_;
}

Scene* Node::getScene() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  // Gives nullptr when the topmost node is not a Scene, as in a tree not yet put into one.
  return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ------------------------------------------------------------------ sprite

Sprite::Sprite() {
  anchor_ = {0.5, 0.5};
}

std::shared_ptr<Sprite> Sprite::create() {
  // The constructor is protected, which make_shared cannot reach.
  return std::shared_ptr<Sprite>(new Sprite());
}

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
  auto s = create();
  s->setTexture(file);
  return s;
}

void Sprite::setTexture(const std::string& file) {
  auto tex = Director::instance().textures().get(file);
  if (!tex) return; // missing: keeps what it had (reported by the cache)
  setTexture(tex);
}

void Sprite::setTexture(TexturePtr texture) {
  texture_ = std::move(texture);
  // A null texture leaves rectangle and size as they were, and draw then adds nothing. A real one
  // undoes an earlier setTextureRect.
  if (texture_) {
    textureRect_ = {0, 0, double(texture_->width), double(texture_->height)};
    contentSize_ = {double(texture_->width), double(texture_->height)};
  }
}

void Sprite::setTextureRect(const Rect& pixels) {
  textureRect_ = pixels;
  contentSize_ = pixels.size;
}

void Sprite::draw(DrawList& list, const Affine& world, double opacity) const {
  if (!texture_ || texture_->width <= 0 || texture_->height <= 0) return;
  double w = contentSize_.width, h = contentSize_.height;
  // Corners run from the bottom left counterclockwise, while v counts from the top of the picture.
  Vec2 corners[4] = {world.apply({0, 0}), world.apply({w, 0}), world.apply({w, h}),
                     world.apply({0, h})};
  // Picture pixels become fractions: x 64 and width 32 in a picture 256 wide give u0 = 0.25 and u1
  // = 0.375.
  float u0 = float(textureRect_.origin.x / texture_->width);
  float u1 = float((textureRect_.origin.x + textureRect_.size.width) / texture_->width);
  float v0 = float(textureRect_.origin.y / texture_->height);
  float v1 = float((textureRect_.origin.y + textureRect_.size.height) / texture_->height);
  if (flippedX_) std::swap(u0, u1);
  list.addQuad(texture_->id, additive_ ? Blend::Additive : Blend::Normal, corners, u0, v0, u1, v1,
               color_, opacity);
}

// ------------------------------------------------------------------- layer

Layer::Layer() {
  anchor_ = {0, 0};
  // Read once, here: a later change of the visible size does not reach this layer.
  contentSize_ = Director::instance().getVisibleSize();
}

std::shared_ptr<Layer> Layer::create() {
  return std::make_shared<Layer>();
}

std::shared_ptr<ColorLayer> ColorLayer::create(Color3 color, int opacity, Size size) {
  auto l = std::make_shared<ColorLayer>();
  l->setColor(color);
  l->setOpacity(opacity);
  l->setContentSize(size);
  return l;
}

void ColorLayer::draw(DrawList& list, const Affine& world, double opacity) const {
  double w = contentSize_.width, h = contentSize_.height;
  Vec2 corners[4] = {world.apply({0, 0}), world.apply({w, 0}), world.apply({w, h}),
                     world.apply({0, h})};
  // Texture id 0 stands for no picture, leaving just the colour.
  list.addQuad(0, Blend::Normal, corners, 0, 0, 1, 1, color_, opacity);
}

// ------------------------------------------------------------------- scene

Scene::Scene() {
  anchor_ = {0, 0};
  contentSize_ = Director::instance().getVisibleSize();
}

// Defined here, where PhysicsWorld is a complete type, as destroying the unique_ptr requires.
Scene::~Scene() = default;

std::shared_ptr<Scene> Scene::create() {
  return std::make_shared<Scene>();
}

std::shared_ptr<Scene> Scene::createWithPhysics() {
  auto s = std::make_shared<Scene>();
  s->physicsWorld_ = std::make_unique<PhysicsWorld>(s.get());
  // Without this the scene would not be listed for updates, and update() is what steps the world.
  s->scheduleUpdate();
  return s;
}

void Scene::update(double dt) {
  if (physicsWorld_) physicsWorld_->step(dt);
}

// ------------------------------------------------------------------- label

std::shared_ptr<Label> Label::create(const std::string& text, double fontSize) {
  auto l = std::make_shared<Label>();
  l->anchor_ = {0.5, 0.5};
  l->fontSize_ = fontSize;
  l->font_ = Director::instance().textures().get("fonts/ascii.png");
  // Comes after fontSize_ is set, since the width is measured with it.
  l->setString(text);
  return l;
}

void Label::setString(const std::string& text) {
  text_ = text;
  // At size 24 a glyph advances 24 * 32 / 48 * 0.62 = 9.92, so five characters are 49.6 wide.
  // Bytes are counted, just as draw places one glyph per byte.
  double cellW = fontSize_ * 32.0 / 48.0 * 0.62; // glyph advance of the font
  contentSize_ = {cellW * double(text.size()), fontSize_};
}

void Label::draw(DrawList& list, const Affine& world, double opacity) const {
  if (!font_ || font_->width <= 0) return;
  double adv = contentSize_.height * 32.0 / 48.0 * 0.62;
  double cellW = contentSize_.height * 32.0 / 48.0;
  // Cells are wider than the advance and overlap; starting half the difference to the left centres
  // each glyph in its advance. At height 48 the cell is 32, the advance 19.84 and x starts at
  // -6.08.
  double x = -(cellW - adv) / 2;
  for (unsigned char ch : text_) {
    int code = (ch < 32 || ch > 127) ? '?' : ch;
    // The font picture has 16 cells of 32 x 48 pixels in a row, starting at code 32. 'A' is 65, so
    // idx 33, column 1, row 2: its cell begins at pixel (32, 96).
    int idx = code - 32, col = idx % 16, row = idx / 16;
    float u0 = float(col * 32) / font_->width, u1 = float(col * 32 + 32) / font_->width;
    float v0 = float(row * 48) / font_->height, v1 = float(row * 48 + 48) / font_->height;
    double h = contentSize_.height;
    Vec2 corners[4] = {world.apply({x, 0}), world.apply({x + cellW, 0}),
                       world.apply({x + cellW, h}), world.apply({x, h})};
    list.addQuad(font_->id, Blend::Normal, corners, u0, v0, u1, v1, color_, opacity);
    x += adv;
  }
}

// ------------------------------------------------------------ progress bar

std::shared_ptr<ProgressBar> ProgressBar::create(const std::string& file) {
  auto p = std::make_shared<ProgressBar>();
  p->anchor_ = {0.5, 0.5};
  p->texture_ = Director::instance().textures().get(file);
  // With a missing picture the size stays zero and draw returns early.
  if (p->texture_) p->contentSize_ = {double(p->texture_->width), double(p->texture_->height)};
  return p;
}

void ProgressBar::setPercentage(double p) {
  percentage_ = std::clamp(p, 0.0, 100.0);
}

void ProgressBar::draw(DrawList& list, const Affine& world, double opacity) const {
  if (!texture_ || percentage_ <= 0) return;
  // A bar growing from the midpoint along the change rate; with midpoint
  // (0, 0.5) and rate (1, 0) it fills from the left edge.
  double f = percentage_ / 100.0;
  double w = contentSize_.width, h = contentSize_.height;
  // Only the sign of the rate counts: a direction with a rate of zero or less is shown in full.
  double fx = changeRate_.x > 0 ? f : 1.0, fy = changeRate_.y > 0 ? f : 1.0;
  // At 25 percent and width 200, midpoint x 0 gives 0 to 50, and midpoint x 0.5 gives 75 to 125.
  double x0 = midpoint_.x * (1 - fx) * w, x1 = x0 + fx * w;
  double y0 = midpoint_.y * (1 - fy) * h, y1 = y0 + fy * h;
  Vec2 corners[4] = {world.apply({x0, y0}), world.apply({x1, y0}), world.apply({x1, y1}),
                     world.apply({x0, y1})};
  // The picture is cut to the same part, not squeezed into it; v is turned over because y goes up
  // and picture rows go down.
  float u0 = float(x0 / w), u1 = float(x1 / w);
  float v0 = float(1 - y1 / h), v1 = float(1 - y0 / h);
  list.addQuad(texture_->id, Blend::Normal, corners, u0, v0, u1, v1, color_, opacity);
}

} // namespace eng
