// Event dispatch: one-by-one touch listeners, key listeners, accelerometer
// and physics-contact listeners.
//
// Touch order: fixed priorities below zero (lowest first), then listeners
// attached to nodes, front to back in drawing order, then fixed priorities
// above zero. "began" returns whether the listener claims the touch; only a
// listener that claimed a touch gets its moves, end and cancel. A swallowing
// listener that claims hides the touch from the listeners after it.
// Listeners may be removed at any time, also from inside a handler (even all
// of them): a removed listener gets nothing more.
//
// Keys go to every key listener in the same order, unless one swallows keys:
// then that one is the last to get them, whatever was registered after it (a
// board over the screen holds the back key this way while it shows).
#pragma once

#include "engine/geometry.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace eng {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Key codes of the back key and backspace as the game knows them.
enum class KeyCode { None = 0, Back = 6, Backspace = 7, Other = 1000 };

struct Touch {
  int id = 0;
  Vec2 location; // design points, bottom-left origin
  Vec2 startLocation;
  Vec2 previousLocation;
  Vec2 getLocation() const { return location; }
};

class TouchListener;

class EventListener {
public:
  virtual ~EventListener() = default;
  // This listener as a touch listener, or nullptr (touches are dispatched
  // every frame of a drag, to every listener in turn).
  virtual TouchListener* asTouchListener() { return nullptr; }
  bool isRegistered() const { return registered_; }
  Node* getNode() const { return node_; }
  int getFixedPriority() const { return fixedPriority_; }
  void setEnabled(bool e) {
    if (e != enabled_) ++switches_;
    enabled_ = e;
  }
  bool isEnabled() const { return enabled_; }

private:
  friend class EventDispatcher;
  bool registered_ = false;
  bool enabled_ = true;
  Node* node_ = nullptr; // scene-graph priority when set
  int fixedPriority_ = 0;
  unsigned long order_ = 0;
  static inline unsigned long switches_ = 0; // listeners switched on or off, all told
};

class TouchListener : public EventListener {
public:
  static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
  TouchListener* asTouchListener() override { return this; }
  std::function<bool(Touch&)> onTouchBegan;
  std::function<void(Touch&)> onTouchMoved;
  std::function<void(Touch&)> onTouchEnded;
  std::function<void(Touch&)> onTouchCancelled;
  void setSwallowTouches(bool s) { swallow = s; }
  bool swallow = false;
  std::set<int> claimed; // touch ids this listener claimed
};

class KeyListener : public EventListener {
public:
  static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
  std::function<void(KeyCode)> onKeyPressed;
  std::function<void(KeyCode)> onKeyReleased;
  void setSwallowKeys(bool s) { swallow = s; }
  bool swallow = false;
};

class AccelerationListener : public EventListener {
public:
  static std::shared_ptr<AccelerationListener> create() {
    return std::make_shared<AccelerationListener>();
  }
  std::function<void(double x, double y, double z)> onAcceleration;
};

struct PhysicsContact {
  Node* nodeA = nullptr;
  Node* nodeB = nullptr;
};

class ContactListener : public EventListener {
public:
  static std::shared_ptr<ContactListener> create() { return std::make_shared<ContactListener>(); }
  std::function<bool(PhysicsContact&)> onContactBegin;
  std::function<bool(PhysicsContact&)> onContactPreSolve;
  std::function<void(PhysicsContact&)> onContactPostSolve;
  std::function<void(PhysicsContact&)> onContactSeparate;
};

class EventDispatcher {
public:
  void addEventListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener, Node* node);
  // priority must not be 0.
  void addEventListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority);
  void removeEventListener(EventListener* listener);
  void removeEventListenersForTarget(Node* node);
  void removeAllEventListeners();
  std::size_t listenerCount() const { return listeners_.size(); }

  // Touch dispatch can be switched off (during scene fades).
  void setTouchEnabled(bool on) { touchEnabled_ = on; }
  bool isTouchEnabled() const { return touchEnabled_; }

  void dispatchTouch(TouchPhase phase, Touch& touch);
  void dispatchKey(KeyCode code, bool pressed);
  void dispatchAcceleration(double x, double y, double z);
  // Returns false when any begin handler refuses the contact.
  bool dispatchContactBegin(PhysicsContact& contact);
  bool dispatchContactPreSolve(PhysicsContact& contact);
  void dispatchContactPostSolve(PhysicsContact& contact);

  // The listeners of one kind in dispatch order (also used by the monkey to
  // find what can be touched).
  template <class T> std::vector<std::shared_ptr<T>> ordered() const;

private:
  using Order = std::vector<std::shared_ptr<EventListener>>;
  // The dispatch order, worked out again only once a listener, the running
  // scene or the stage's order has changed since. Held by each dispatch, so
  // a handler that changes the listeners leaves the order it walks whole.
  std::shared_ptr<const Order> listenersInOrder() const;
  Order sortListeners() const;
  // Forgets the order (a listener came or went): it holds its listeners.
  void dropOrder() { order_.reset(); }
  std::vector<std::shared_ptr<EventListener>> listeners_;
  mutable std::shared_ptr<const Order> order_;
  mutable const Node* orderScene_ = nullptr;
  mutable unsigned long orderStage_ = 0, orderSwitches_ = 0;
  unsigned long nextOrder_ = 0;
  bool touchEnabled_ = true;
};

template <class T> std::vector<std::shared_ptr<T>> EventDispatcher::ordered() const {
  std::vector<std::shared_ptr<T>> out;
  const auto order = listenersInOrder();
  for (auto& l : *order)
    if (auto t = std::dynamic_pointer_cast<T>(l)) out.push_back(t);
  return out;
}

// Whether a node and all its ancestors are visible (touch targets that are
// hidden do not react).
bool isVisibleOnStage(const Node* node);

} // namespace eng
