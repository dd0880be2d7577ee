#include "engine/events.h"

#include "engine/director.h"
#include "engine/node.h"

#include <algorithm>

namespace eng {

bool isVisibleOnStage(const Node* node) {
  for (const Node* n = node; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(std::shared_ptr<EventListener> l,
                                                             Node* node) {
  if (!l || !node || l->registered_) return;
  l->node_ = node;
  l->fixedPriority_ = 0;
  l->registered_ = true;
  l->order_ = ++nextOrder_;
  listeners_.push_back(std::move(l));
  dropOrder();
}

void EventDispatcher::addEventListenerWithFixedPriority(std::shared_ptr<EventListener> l,
                                                        int priority) {
  if (!l || l->registered_ || priority == 0) return;
  l->node_ = nullptr;
  l->fixedPriority_ = priority;
  l->registered_ = true;
  l->order_ = ++nextOrder_;
  listeners_.push_back(std::move(l));
  dropOrder();
}

void EventDispatcher::removeEventListener(EventListener* l) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const std::shared_ptr<EventListener>& x) { return x.get() == l; });
  if (it == listeners_.end()) return;
  // Released only once the list is consistent again: a handler may hold the
  // last reference to a node, whose release removes that node's listeners.
  auto order = std::move(order_);
  auto gone = std::move(*it);
  gone->registered_ = false;
  listeners_.erase(it);
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
  std::shared_ptr<const Order> order;
  std::vector<std::shared_ptr<EventListener>> gone;
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    if ((*it)->node_ == node) {
      if (!order) order = std::move(order_);
      (*it)->registered_ = false;
      gone.push_back(std::move(*it));
      it = listeners_.erase(it);
    } else {
      ++it;
    }
  }
}

void EventDispatcher::removeAllEventListeners() {
  auto order = std::move(order_);
  auto gone = std::move(listeners_);
  listeners_.clear();
  for (auto& l : gone) l->registered_ = false;
}

namespace {
// Visit order of the running scene as drawing sees it: children with z < 0
// before their parent, then the parent, then the rest. A node drawn later
// is in front. Global drawing order outranks it. Only the nodes that have
// listeners (`nodes`, sorted) are noted, in `out` at the same index; a place
// of 0 is a node not on the stage.
struct Place {
  double global = 0;
  unsigned long visit = 0;
};

void visitOrder(Node* n, const std::vector<const Node*>& nodes, std::vector<Place>& out,
                unsigned long& counter, double inheritedGlobal) {
  double g = n->getGlobalZOrder() != 0 ? n->getGlobalZOrder() : inheritedGlobal;
  auto note = [&] {
    ++counter;
    auto it = std::lower_bound(nodes.begin(), nodes.end(), n);
    if (it != nodes.end() && *it == n) out[std::size_t(it - nodes.begin())] = {g, counter};
  };
  if (n->getChildren().empty()) {
    note();
    return;
  }
  const auto& kids = n->sortedChildren(); // nothing changes the stage here
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
    visitOrder(kids[i], nodes, out, counter, g);
  note();
  for (; i < kids.size(); ++i) visitOrder(kids[i], nodes, out, counter, g);
}
} // namespace

std::shared_ptr<const EventDispatcher::Order> EventDispatcher::listenersInOrder() const {
  const Node* scene = Director::instance().getRunningScene();
  if (!order_ || orderScene_ != scene || orderStage_ != Node::orderChanges() ||
      orderSwitches_ != EventListener::switches_) {
    order_ = std::make_shared<const Order>(sortListeners());
    orderScene_ = scene;
    orderStage_ = Node::orderChanges();
    orderSwitches_ = EventListener::switches_;
  }
  return order_;
}

EventDispatcher::Order EventDispatcher::sortListeners() const {
  std::vector<const Node*> nodes;
  for (auto& l : listeners_)
    if (l->enabled_ && l->node_) nodes.push_back(l->node_);
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  std::vector<Place> places(nodes.size());
  unsigned long counter = 0;
  if (Scene* s = Director::instance().getRunningScene(); s && !nodes.empty())
    visitOrder(s, nodes, places, counter, 0);
  auto placeOf = [&](const Node* n) -> const Place& {
    return places[std::size_t(std::lower_bound(nodes.begin(), nodes.end(), n) - nodes.begin())];
  };

  std::vector<std::shared_ptr<EventListener>> neg, graph, pos;
  for (auto& l : listeners_) {
    if (!l->enabled_) continue;
    if (l->node_) {
      if (placeOf(l->node_).visit != 0 && l->node_->isRunning()) graph.push_back(l);
    } else if (l->fixedPriority_ < 0) {
      neg.push_back(l);
    } else {
      pos.push_back(l);
    }
  }
  auto byPriority = [](auto& a, auto& b) {
    if (a->fixedPriority_ != b->fixedPriority_) return a->fixedPriority_ < b->fixedPriority_;
    return a->order_ < b->order_;
  };
  std::stable_sort(neg.begin(), neg.end(), byPriority);
  std::stable_sort(pos.begin(), pos.end(), byPriority);
  std::stable_sort(graph.begin(), graph.end(), [&](auto& a, auto& b) {
    const Place &oa = placeOf(a->node_), &ob = placeOf(b->node_);
    if (oa.global != ob.global) return oa.global > ob.global; // front first
    if (oa.visit != ob.visit) return oa.visit > ob.visit;
    return a->order_ > b->order_; // the later listener of a node first
  });
  Order all;
  all.reserve(listeners_.size());
  all.insert(all.end(), neg.begin(), neg.end());
  all.insert(all.end(), graph.begin(), graph.end());
  all.insert(all.end(), pos.begin(), pos.end());
  return all;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch& touch) {
  if (!touchEnabled_ && phase == TouchPhase::Began) return;
  if (phase == TouchPhase::Began) {
    // The order holds every listener in it alive while their handlers run.
    const auto order = listenersInOrder();
    for (auto& base : *order) {
      TouchListener* l = base->asTouchListener();
      if (!l || !l->registered_ || !l->onTouchBegan) continue;
      bool claimed = l->onTouchBegan(touch);
      if (claimed && l->registered_) {
        l->claimed.insert(touch.id);
        if (l->swallow) break;
      }
    }
    return;
  }
  // Moves, ends and cancels go to the listeners that claimed this touch,
  // also while touches are off (a fade must not leave a drag hanging); most
  // taps end unclaimed, and need no order.
  auto claimant = [&](const std::shared_ptr<EventListener>& base) {
    TouchListener* l = base->asTouchListener();
    return l && l->claimed.count(touch.id);
  };
  if (std::none_of(listeners_.begin(), listeners_.end(), claimant)) return;
  const auto order = listenersInOrder();
  for (auto& base : *order) {
    TouchListener* l = base->asTouchListener();
    if (!l || !l->registered_ || !l->claimed.count(touch.id)) continue;
    if (phase != TouchPhase::Moved) l->claimed.erase(touch.id);
    switch (phase) {
    case TouchPhase::Moved:
      if (l->onTouchMoved) l->onTouchMoved(touch);
      break;
    case TouchPhase::Ended:
      if (l->onTouchEnded) l->onTouchEnded(touch);
      break;
    case TouchPhase::Cancelled:
      if (l->onTouchCancelled)
        l->onTouchCancelled(touch);
      else if (l->onTouchEnded)
        l->onTouchEnded(touch);
      break;
    default:
      break;
    }
  }
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
  const auto order = listenersInOrder();
  for (auto& base : *order) {
    auto l = std::dynamic_pointer_cast<KeyListener>(base);
    if (!l || !l->registered_) continue;
    // Decided as the key comes: a handler that closes its own board (and
    // lets go of the keys) has still taken this key.
    bool swallows = l->swallow;
    if (pressed && l->onKeyPressed) l->onKeyPressed(code);
    if (!pressed && l->onKeyReleased) l->onKeyReleased(code);
    if (swallows) break;
  }
}

void EventDispatcher::dispatchAcceleration(double x, double y, double z) {
  const auto order = listenersInOrder();
  for (auto& base : *order) {
    auto l = std::dynamic_pointer_cast<AccelerationListener>(base);
    if (l && l->registered_ && l->onAcceleration) l->onAcceleration(x, y, z);
  }
}

bool EventDispatcher::dispatchContactBegin(PhysicsContact& c) {
  bool ok = true;
  const auto order = listenersInOrder();
  for (auto& base : *order) {
    auto l = std::dynamic_pointer_cast<ContactListener>(base);
    if (l && l->registered_ && l->onContactBegin) ok = l->onContactBegin(c) && ok;
  }
  return ok;
}

bool EventDispatcher::dispatchContactPreSolve(PhysicsContact& c) {
  bool ok = true;
  const auto order = listenersInOrder();
  for (auto& base : *order) {
    auto l = std::dynamic_pointer_cast<ContactListener>(base);
    if (l && l->registered_ && l->onContactPreSolve) ok = l->onContactPreSolve(c) && ok;
  }
  return ok;
}

void EventDispatcher::dispatchContactPostSolve(PhysicsContact& c) {
  const auto order = listenersInOrder();
  for (auto& base : *order) {
    auto l = std::dynamic_pointer_cast<ContactListener>(base);
    if (l && l->registered_ && l->onContactPostSolve) l->onContactPostSolve(c);
  }
}

} // namespace eng
