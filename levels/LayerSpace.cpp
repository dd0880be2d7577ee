#include "levels/LayerSpace.h"

#include "engine/node.h"
#include "engine/trace.h"

#include <algorithm>

namespace layerspace {

eng::Rect boxIn(const eng::Node* layer, const eng::Node* node) {
  if (!node) return {};
  eng::Rect box = node->getBoundingBox();
  const eng::Node* parent = node->getParent();
  if (!parent || parent == layer || !layer) return box;
  return rectIn(layer, parent, box);
}

eng::Rect rectIn(const eng::Node* layer, const eng::Node* from, const eng::Rect& rect) {
  // The corners through every container up to the world, then into the
  // layer: the hull of the four.
  eng::Vec2 corners[4] = {{rect.minX(), rect.minY()},
                          {rect.maxX(), rect.minY()},
                          {rect.minX(), rect.maxY()},
                          {rect.maxX(), rect.maxY()}};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (auto c : corners) {
    eng::Vec2 p = layer->convertToNodeSpace(from->convertToWorldSpace(c));
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool hits(const eng::Node* layer, const eng::Node* node, eng::Vec2 point) {
  return node && boxIn(layer, node).containsPoint(point);
}

bool meet(const eng::Node* layer, const eng::Node* a, const eng::Node* b) {
  return a && b && boxIn(layer, a).intersectsRect(boxIn(layer, b));
}

eng::Vec2 centreInWorld(const eng::Node* node) {
  if (!node) return {320, 480};
  eng::Rect box = node->getBoundingBox();
  eng::Vec2 mid{box.midX(), box.midY()};
  return node->getParent() ? node->getParent()->convertToWorldSpace(mid) : mid;
}

eng::Vec2 positionIn(const eng::Node* layer, const eng::Node* node) {
  eng::Vec2 world = node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition())
                                      : node->getPosition();
  return layer->convertToNodeSpace(world);
}

eng::Node* lookup(eng::Node* parent, const std::string& path) {
  if (!parent) return nullptr;
  eng::Node* n = parent->getChildByPath(path);
  if (!n) eng::reportMissing("node", parent->getName() + "/" + path);
  return n;
}

} // namespace layerspace
