/*
 * Measures nodes in a layer's space through the engine's transforms, and rests the touch and
 * overlap tests on those boxes.
 */
#include "levels/LayerSpace.h"

#include "engine/node.h"
#include "engine/trace.h"
#include "engine/ui.h"

#include <algorithm>

namespace layerspace {

// Without a layer the box stays in the space of the node's parent.
eng::Rect boxIn(const eng::Node* layer, const eng::Node* node) {
  if (!layer) return node ? node->getBoundingBox() : eng::Rect{};
  return eng::boxIn(layer, node);
}

eng::Rect Boxes::of(const eng::Node* node) const {
  if (!layer_) return node ? node->getBoundingBox() : eng::Rect{};
  return in_.of(node);
}

eng::Rect rectIn(const eng::Node* layer, const eng::Node* from, const eng::Rect& rect) {
  return eng::rectIn(layer, from, rect);
}

// The qualified call matters: argument-dependent lookup would also find eng::boxIn for these eng
// types.
bool hits(const eng::Node* layer, const eng::Node* node, eng::Vec2 point) {
  return node && layerspace::boxIn(layer, node).containsPoint(point);
}

bool meet(const eng::Node* layer, const eng::Node* a, const eng::Node* b) {
  return a && b && layerspace::boxIn(layer, a).intersectsRect(layerspace::boxIn(layer, b));
}

// The bounding box is in the parent's space, so the parent converts its middle.
eng::Vec2 centreInWorld(const eng::Node* node) {
  if (!node) return {320, 480};
  eng::Rect box = node->getBoundingBox();
  eng::Vec2 mid{box.midX(), box.midY()};
  return node->getParent() ? node->getParent()->convertToWorldSpace(mid) : mid;
}

// Both pointers must be non-null; going through world space lets the two sit under different
// parents.
eng::Vec2 positionIn(const eng::Node* layer, const eng::Node* node) {
  eng::Vec2 world = node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                      : node->getPosition();
  return layer->convertToNodeSpace(world);
}

// A miss is traced and still returns null, so callers must check.
eng::Node* lookup(eng::Node* parent, const std::string& path) {
  if (!parent) return nullptr;
  eng::Node* n = parent->getChildByPath(path);
  if (!n) eng::reportMissing("node", parent->getName() + "/" + path);
  return n;
}

} // namespace layerspace
