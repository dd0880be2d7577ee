/*
 * Turns touches into menu item and button callbacks, and measures node boxes in the space of
 * another node. Menu and Button each register a swallowing touch listener on entering the stage
 * and drop it on leaving. A Menu asks a FingerButtons set which item a touch reaches, and
 * remembers the pressed item in active_ until the touch ends. A Button tests its own box once, at
 * the start of a touch, and hands the phases to its callback.
 */
#include "engine/ui.h"

#include "engine/director.h"

#include <algorithm>

namespace eng {

namespace {
// The bounding box is in the parent's coordinates, so the point is taken there first; a node
// without a parent is never hit.
bool hits(const Node* n, Vec2 world) {
  if (!n->getParent()) return false;
  Vec2 local = n->getParent()->convertToNodeSpace(world);
  return n->getBoundingBox().containsPoint(local);
}
} // namespace

namespace {
// `toSpace`: the space's world-to-node transform, nullptr for the world.
Rect rectThrough(const Affine* toSpace, const Node* from, const Rect& rect) {
  // All four corners are needed because a rotation can make any of them the outermost. The result
  // is the upright box around them: a 10 by 20 box turned by 90 degrees comes out 20 by 10.
  Vec2 corners[4] = {{rect.minX(), rect.minY()},
                     {rect.maxX(), rect.minY()},
                     {rect.minX(), rect.maxY()},
                     {rect.maxX(), rect.maxY()}};
  // The two transforms once for all four corners (each walks up the tree):
  // the same steps as converting each corner on its own, so the same box.
  const Affine toWorld = from->nodeToWorldTransform();
  // Inside-out limits, so the first corner replaces all four.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto c : corners) {
    Vec2 p = toWorld.apply(c);
    if (toSpace) p = toSpace->apply(p);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// A node's box already stands in its parent's space, so the conversion starts at the parent, not
// at the node. When the parent is the wanted space, or there is none, the box is returned
// unconverted.
Rect boxThrough(const Node* space, const Affine* toSpace, const Node* node) {
  if (!node) return {};
  Rect box = node->getBoundingBox();
  const Node* parent = node->getParent();
  if (!parent || parent == space) return box;
  return rectThrough(toSpace, parent, box);
}
} // namespace

Rect rectIn(const Node* space, const Node* from, const Rect& rect) {
  if (!space) return rectThrough(nullptr, from, rect);
  const Affine toSpace = space->worldToNodeTransform();
  return rectThrough(&toSpace, from, rect);
}

// The shortcut may pass no transform, because boxThrough() returns before reading it in exactly
// those cases.
Rect boxIn(const Node* space, const Node* node) {
  if (!space) return boxThrough(nullptr, nullptr, node);
  // Only a box that is not already in the space's own needs the transform.
  if (!node || !node->getParent() || node->getParent() == space)
    return boxThrough(space, nullptr, node);
  const Affine toSpace = space->worldToNodeTransform();
  return boxThrough(space, &toSpace, node);
}

// The transform is taken once and reused for each box, so an object made before the space or an
// ancestor moves keeps measuring in the old position.
BoxesIn::BoxesIn(const Node* space) : space_(space) {
  if (space_) toSpace_ = space_->worldToNodeTransform();
}

Rect BoxesIn::of(const Node* node) const {
  return boxThrough(space_, space_ ? &toSpace_ : nullptr, node);
}

// The default test captures the bare pointer, so the button must outlive its membership here. A
// null button is ignored.
void FingerButtons::add(Node* button, std::function<bool()> live) {
  if (!button) return;
  if (!live) live = [button] { return isVisibleOnStage(button); };
  members_.push_back({button, std::move(live)});
}

// An item counts as live only while its menu is enabled too; a parent of another kind, or none,
// adds no condition.
void FingerButtons::addItem(MenuItemImage* item) {
  add(item, [item] {
    auto* menu = dynamic_cast<const Menu*>(item->getParent());
    return (!menu || menu->isEnabled()) && item->isEnabled() && isVisibleOnStage(item);
  });
}

// Works in two passes. A point inside a visible member's drawn box settles the matter, in the
// order of adding: if that member is not live the answer is null, so a touch on a disabled button
// does not slip to its neighbour. Only a point outside all those boxes goes on to the nearest live
// member.
Node* FingerButtons::reached(Vec2 world) const {
  Vec2 p = space_ ? space_->convertToNodeSpace(world) : world;
  for (const Member& m : members_)
    if (isVisibleOnStage(m.node) && drawnBox(m.node).containsPoint(p))
      return m.live() ? m.node : nullptr;
  // Asked after the direct hits but before the nearest match, so a claimed point can still press a
  // button drawn under it.
  if (taken_ && taken_(world)) return nullptr;
  std::vector<const Member*> live;
  std::vector<Rect> drawn;
  for (const Member& m : members_)
    if (m.live()) {
      // The two lists grow together, so the index found in the boxes also picks the member.
      live.push_back(&m);
      drawn.push_back(drawnBox(m.node));
    }
  int i = nearestFingerBox(drawn, p);
  return i < 0 ? nullptr : live[std::size_t(i)]->node;
}

std::shared_ptr<MenuItemImage> MenuItemImage::create(const std::string& normal,
                                                     const std::string& pressed, Callback cb) {
  auto item = std::shared_ptr<MenuItemImage>(new MenuItemImage());
  item->normal_ = Director::instance().textures().get(normal);
  // Without a pressed picture the normal one serves for both states.
  item->pressed_ = pressed.empty() ? item->normal_ : Director::instance().textures().get(pressed);
  if (item->normal_) item->setTexture(item->normal_);
  item->callback_ = std::move(cb);
  return item;
}

// A picture that cannot be had leaves the old one in place. The new one shows at once, even while
// the item is pressed.
void MenuItemImage::setNormalImage(const std::string& file) {
  if (auto t = Director::instance().textures().get(file)) {
    normal_ = t;
    setTexture(t);
  }
}

void MenuItemImage::setSelectedImage(const std::string& file) {
  // Shows from the next selected() on; an item already held keeps its present picture.
  if (auto t = Director::instance().textures().get(file)) pressed_ = t;
}

void MenuItemImage::selected() {
  if (pressed_) setTexture(pressed_);
}

void MenuItemImage::unselected() {
  if (normal_) setTexture(normal_);
}

void MenuItemImage::activate() {
  if (!enabled_ || !callback_) return;
  auto keep = sharedAs<MenuItemImage>(); // the callback may remove the item
  // Called through a copy, so a callback that replaces callback_ does not destroy the function
  // while it runs.
  auto cb = callback_;
  cb(this);
}

std::shared_ptr<Menu> Menu::create() {
  auto m = std::make_shared<Menu>();
  // Items are placed in the coordinates of the menu's parent when the menu
  // stands at (0, 0).
  m->setAnchorPoint({0, 0});
  m->setContentSize(Director::instance().getVisibleSize());
  m->setPosition(0, 0);
  return m;
}

std::shared_ptr<Menu> Menu::createWithItems(std::vector<std::shared_ptr<MenuItemImage>> items) {
  auto m = create();
  for (auto& i : items) m->addChild(i);
  return m;
}

MenuItemImage* Menu::itemAt(Vec2 world) const {
  if (buttons_) {
    // The shared set may answer with an item of another menu; that counts as none here and is left
    // to its own menu.
    auto* item = dynamic_cast<MenuItemImage*>(buttons_->reached(world));
    return item && item->getParent() == this ? item : nullptr;
  }
  // Front first: a tap on what is drawn reaches the item drawn on top.
  FingerButtons own(this);
  auto kids = sortedChildren();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (auto* item = dynamic_cast<MenuItemImage*>(*it)) own.addItem(item);
  return dynamic_cast<MenuItemImage*>(own.reached(world));
}

void Menu::onEnter() {
  Node::onEnter();
  if (listener_ && listener_->isRegistered()) return; // removed listeners are made anew
  listener_ = TouchListener::create();
  listener_->setSwallowTouches(true);
  // Returning false when no item is reached leaves the touch unclaimed by this menu.
  listener_->onTouchBegan = [this](Touch& t) {
    if (!enabled_ || !isVisibleOnStage(this)) return false;
    active_ = itemAt(t.location);
    if (active_) active_->selected();
    return active_ != nullptr;
  };
  // The finger may slide from item to item, and the press follows it. Off all items, or once the
  // menu is disabled, nothing stays selected.
  listener_->onTouchMoved = [this](Touch& t) {
    MenuItemImage* now = enabled_ ? itemAt(t.location) : nullptr;
    if (now != active_) {
      if (active_) active_->unselected();
      active_ = now;
      if (active_) active_->selected();
    }
  };
  listener_->onTouchEnded = [this](Touch&) {
    MenuItemImage* item = active_;
    // Cleared before activate(), since the callback may take this menu off the stage; nothing
    // after that call touches the menu.
    active_ = nullptr;
    if (!item) return;
    item->unselected();
    if (enabled_) item->activate();
  };
  listener_->onTouchCancelled = [this](Touch&) {
    if (active_) active_->unselected();
    active_ = nullptr;
  };
  Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Menu::onExit() {
  // The listener's functions hold a bare `this`, so it is taken out before the menu leaves the
  // stage.
  if (listener_) Director::instance().getEventDispatcher().removeEventListener(listener_.get());
  listener_.reset();
  active_ = nullptr;
  Node::onExit();
}

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed) {
  auto b = std::shared_ptr<Button>(new Button());
  if (!normal.empty()) b->normal_ = Director::instance().textures().get(normal);
  // Unlike a menu item, a button without a pressed picture keeps null here and simply does not
  // change when touched.
  b->pressed_ = pressed.empty() ? nullptr : Director::instance().textures().get(pressed);
  if (b->normal_) b->setTexture(b->normal_);
  return b;
}

void Button::onEnter() {
  Sprite::onEnter();
  if (listener_ && listener_->isRegistered()) return; // removed listeners are made anew
  listener_ = TouchListener::create();
  listener_->setSwallowTouches(true);
  listener_->onTouchBegan = [this](Touch& t) {
    if (!enabled_ || !isVisibleOnStage(this) || !hits(this, t.location)) return false;
    if (pressed_) setTexture(pressed_);
    // Holds the button for the length of the call, in case the callback drops the last other
    // reference to it.
    auto keep = sharedAs<Button>();
    if (callback_) callback_(this, TouchPhase::Began);
    return true;
  };
  // Later phases are passed on wherever the finger is, so a callback that cares whether it is
  // still on the button must test that itself.
  listener_->onTouchMoved = [this](Touch&) {
    auto keep = sharedAs<Button>();
    if (callback_) callback_(this, TouchPhase::Moved);
  };
  listener_->onTouchEnded = [this](Touch&) {
    // The picture is restored before the callback, which may remove the button or set another
    // picture.
    if (normal_) setTexture(normal_);
    auto keep = sharedAs<Button>();
    if (callback_) callback_(this, TouchPhase::Ended);
  };
  listener_->onTouchCancelled = [this](Touch&) {
    if (normal_) setTexture(normal_);
    auto keep = sharedAs<Button>();
    if (callback_) callback_(this, TouchPhase::Cancelled);
  };
  Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Button::onExit() {
  if (listener_) Director::instance().getEventDispatcher().removeEventListener(listener_.get());
  listener_.reset();
  Sprite::onExit();
}

} // namespace eng
