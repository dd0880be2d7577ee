// Where a pointing hand and the things it must leave seen are on a layer,
// and the "hint" record that reports them: the box round the hand's palm and
// cuff, the characters' unseen "face" marks and the unseen "number" marks of
// the numbers and words that buttons and keys show. The content check keeps
// hands off both.
#pragma once

#include "engine/geometry.h"

#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace hinttrace {

// The box in the layer of a hand's palm and cuff (its picture, the child
// "hand" the tap moves where it has one, but the pointing finger), as it
// hovers and as it taps.
eng::Rect palmBox(const eng::Node* layer, const eng::Node* hand);
// The box in the layer of its pointing finger but the very tip, as it
// hovers and as it taps.
eng::Rect fingerBox(const eng::Node* layer, const eng::Node* hand);
// The boxes in the layer of the unseen marks called `name` below the layer
// whose holders are on stage.
std::vector<eng::Rect> marksOnStage(const eng::Node* layer, const std::string& name);
// The "hint" record of a hand that shows or moves, pointing at `box`: with
// its palm's and finger's boxes and the face and number marks on stage.
void traceShownHand(const eng::Node* layer, const eng::Rect& box, const std::string& source,
                    const eng::Node* hand);
// The "hint" record of a hint that stops pointing at `box`.
void traceHidden(const eng::Rect& box, const std::string& source);

} // namespace hinttrace
