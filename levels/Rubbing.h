// Rubbing: an item held over its targets changes them a little on every move
// that overlaps (moves are counted, not distance or time). Cream fills a
// mask in, a towel clears it away, a gel grows its mask to full size. The
// rule is the row's `RubRule` (levels/ActionTable.h).
#pragma once

#include "levels/ActionTable.h"

class Music;
namespace eng {
class Node;
}

namespace rubbing {

// One move of the held item `a` (positioned already) over its targets, in
// the layer's space; its sounds through `music`. Once every target is done
// the rub is finished (see finish).
void rubOver(PlayerAction& a, const eng::Node* layer, Music& music);
// The rub is over: the row is no longer offered, the item glides home and
// the story goes on.
void finish(PlayerAction& a);

} // namespace rubbing
