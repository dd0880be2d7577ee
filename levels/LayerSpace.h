// Where things are on a level's layer: boxes through nested containers, the
// touch and overlap tests the rows and the grids make, and the points a
// walkthrough taps. The level's components share them.
#pragma once

#include "engine/geometry.h"
#include "engine/ui.h"

#include <string>

namespace eng {
class Node;
}

namespace layerspace {

// A node's bounding box in the layer's space, through every container
// between them (nodes inside nested containers are hit-tested so).
eng::Rect boxIn(const eng::Node* layer, const eng::Node* node);
// boxIn for many nodes while nothing moves: the layer's own transform is
// worked out once, the same boxes come out.
class Boxes {
public:
  explicit Boxes(const eng::Node* layer) : layer_(layer), in_(layer) {}
  eng::Rect of(const eng::Node* node) const;

private:
  const eng::Node* layer_;
  eng::BoxesIn in_;
};
// A rectangle of `from`'s own space as the layer sees it: the box round its
// four corners, through every container between them.
eng::Rect rectIn(const eng::Node* layer, const eng::Node* from, const eng::Rect& rect);
// Whether the point (layer space) lies in the node's box in layer space.
bool hits(const eng::Node* layer, const eng::Node* node, eng::Vec2 point);
// Whether two nodes' boxes in layer space overlap.
bool meet(const eng::Node* layer, const eng::Node* a, const eng::Node* b);
// Where a node's box centre lies in world points (a tap on it); the screen's
// middle without a node.
eng::Vec2 centreInWorld(const eng::Node* node);
// A node's position (in its parent) as a point of the layer's space.
eng::Vec2 positionIn(const eng::Node* layer, const eng::Node* node);
// A node below `parent` by path ("Main/BodyBone"), each name looked up under
// its own parent, traced when missing.
eng::Node* lookup(eng::Node* parent, const std::string& path);

} // namespace layerspace
