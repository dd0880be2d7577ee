#include "engine/events.h"

#include "engine/director.h"
#include "engine/node.h"

#include <algorithm>
#include <vector>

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
}

void EventDispatcher::addEventListenerWithFixedPriority(std::shared_ptr<EventListener> l,
                                                        int priority) {
  if (!l || l->registered_ || priority == 0) return;
  l->node_ = nullptr;
  l->fixedPriority_ = priority;
  l->registered_ = true;
  l->order_ = ++nextOrder_;
  listeners_.push_back(std::move(l));
}

void EventDispatcher::removeEventListener(EventListener* l) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const std::shared_ptr<EventListener>& x) { return x.get() == l; });
  if (it == listeners_.end()) return;
  // Released only once the list is consistent again: a handler may hold the
  // last reference to a node, whose release removes that node's listeners.
  auto gone = std::move(*it);
  gone->registered_ = false;
  listeners_.erase(it);
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
  std::vector<std::shared_ptr<EventListener>> gone;
  for (auto it = listeners_.begin(); it != listeners_.end();) {
    if ((*it)->node_ == node) {
      (*it)->registered_ = false;
      gone.push_back(std::move(*it));
      it = listeners_.erase(it);
    } else {
      ++it;
    }
  }
}

void EventDispatcher::removeAllEventListeners() {
  auto gone = std::move(listeners_);
  listeners_.clear();
  for (auto& l : gone) l->registered_ = false;
}

namespace {
// Where a node stands among the listened nodes: its global drawing order,
// then its place in the visit (a node visited later is drawn later, in
// front).
struct Place {
  const Node* node;
  double global;
  unsigned long visit;
};

// Visits the running scene as drawing does: children with z < 0 before their
// parent, then the parent, then the rest; global drawing order outranks it.
// Only the branches that lead to a listened node are walked (`onPath`, sorted:
// those nodes and their ancestors); the rest of the tree cannot change the
// order among them. A touch is asked of every listener, so this runs for
// every touch and every physics contact.
void visitOrder(const Node* n, const std::vector<const Node*>& onPath, std::vector<Place>& out,
                unsigned long& counter, double inheritedGlobal) {
  auto listened = [&](const Node* k) {
    return std::binary_search(onPath.begin(), onPath.end(), k);
  };
  double g = n->getGlobalZOrder() != 0 ? n->getGlobalZOrder() : inheritedGlobal;
  auto kids = n->sortedChildren();
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
    if (listened(kids[i])) visitOrder(kids[i], onPath, out, counter, g);
  out.push_back({n, g, ++counter});
  for (; i < kids.size(); ++i)
    if (listened(kids[i])) visitOrder(kids[i], onPath, out, counter, g);
}
} // namespace

std::vector<std::shared_ptr<EventListener>> EventDispatcher::listenersInOrder() const {
  std::vector<const Node*> onPath;
  for (auto& l : listeners_)
    if (l->enabled_)
      for (const Node* n = l->node_; n; n = n->getParent()) onPath.push_back(n);
  std::sort(onPath.begin(), onPath.end());
  onPath.erase(std::unique(onPath.begin(), onPath.end()), onPath.end());

  std::vector<Place> order;
  unsigned long counter = 0;
  Scene* s = Director::instance().getRunningScene();
  if (s && std::binary_search(onPath.begin(), onPath.end(), s))
    visitOrder(s, onPath, order, counter, 0);
  std::sort(order.begin(), order.end(),
            [](const Place& a, const Place& b) { return a.node < b.node; });
  auto placeOf = [&](const Node* n) -> const Place* {
    auto it = std::lower_bound(order.begin(), order.end(), n,
                               [](const Place& p, const Node* k) { return p.node < k; });
    return it != order.end() && it->node == n ? &*it : nullptr;
  };

  std::vector<std::shared_ptr<EventListener>> neg, graph, pos;
  for (auto& l : listeners_) {
    if (!l->enabled_) continue;
    if (l->node_) {
      if (placeOf(l->node_) && l->node_->isRunning()) graph.push_back(l);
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
    const Place& oa = *placeOf(a->node_);
    const Place& ob = *placeOf(b->node_);
    if (oa.global != ob.global) return oa.global > ob.global; // front first
    if (oa.visit != ob.visit) return oa.visit > ob.visit;
    return a->order_ > b->order_; // the later listener of a node first
  });
  std::vector<std::shared_ptr<EventListener>> all;
  all.reserve(listeners_.size());
  all.insert(all.end(), neg.begin(), neg.end());
  all.insert(all.end(), graph.begin(), graph.end());
  all.insert(all.end(), pos.begin(), pos.end());
  return all;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch& touch) {
  if (!touchEnabled_ && phase == TouchPhase::Began) return;
  auto order = listenersInOrder();
  if (phase == TouchPhase::Began) {
    for (auto& base : order) {
      auto l = std::dynamic_pointer_cast<TouchListener>(base);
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
  // also while touches are off (a fade must not leave a drag hanging).
  for (auto& base : order) {
    auto l = std::dynamic_pointer_cast<TouchListener>(base);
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
  for (auto& base : listenersInOrder()) {
    auto l = std::dynamic_pointer_cast<KeyListener>(base);
    if (!l || !l->registered_) continue;
    if (pressed && l->onKeyPressed) l->onKeyPressed(code);
    if (!pressed && l->onKeyReleased) l->onKeyReleased(code);
  }
}

void EventDispatcher::dispatchAcceleration(double x, double y, double z) {
  for (auto& base : listenersInOrder()) {
    auto l = std::dynamic_pointer_cast<AccelerationListener>(base);
    if (l && l->registered_ && l->onAcceleration) l->onAcceleration(x, y, z);
  }
}

bool EventDispatcher::dispatchContactBegin(PhysicsContact& c) {
  bool ok = true;
  for (auto& base : listenersInOrder()) {
    auto l = std::dynamic_pointer_cast<ContactListener>(base);
    if (l && l->registered_ && l->onContactBegin) ok = l->onContactBegin(c) && ok;
  }
  return ok;
}

bool EventDispatcher::dispatchContactPreSolve(PhysicsContact& c) {
  bool ok = true;
  for (auto& base : listenersInOrder()) {
    auto l = std::dynamic_pointer_cast<ContactListener>(base);
    if (l && l->registered_ && l->onContactPreSolve) ok = l->onContactPreSolve(c) && ok;
  }
  return ok;
}

void EventDispatcher::dispatchContactPostSolve(PhysicsContact& c) {
  for (auto& base : listenersInOrder()) {
    auto l = std::dynamic_pointer_cast<ContactListener>(base);
    if (l && l->registered_ && l->onContactPostSolve) l->onContactPostSolve(c);
  }
}

} // namespace eng
