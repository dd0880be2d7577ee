#include "screens/HintTrace.h"

#include "engine/events.h"
#include "engine/node.h"
#include "engine/trace.h"
#include "engine/ui.h"

#include <algorithm>
#include <cstdio>

namespace hinttrace {

namespace {

// The pointing finger reaches this far up the hand's picture from its tip;
// the palm and cuff are above. Across the picture it lies between these
// shares of its width, and its very tip (which touches what it points at)
// is the bottom share below.
constexpr double kFingerReach = 0.34;
constexpr double kFingerLeft = 0.24, kFingerRight = 0.48, kFingertip = 0.09;

const eng::Node* handPicture(const eng::Node* hand) {
  const eng::Node* picture = hand->getChildByName("hand");
  return picture ? picture : hand;
}

// A rectangle of the hand's picture in the layer, where the picture is now
// and where its tap brings it down to (the fingertip on the bottom edge of
// the hand's box): the box round both. A hand that is its own picture is
// moved by the one who shows it, and is seen where it is.
eng::Rect sweptIn(const eng::Node* layer, const eng::Node* hand, const eng::Rect& rect) {
  const eng::Node* picture = handPicture(hand);
  eng::Rect now = eng::rectIn(layer, picture, rect);
  if (picture == hand) return now;
  eng::Vec2 at = picture->getPosition();
  eng::Vec2 travel = layer->convertToNodeSpace(hand->convertToWorldSpace({at.x, 0})) -
                     layer->convertToNodeSpace(hand->convertToWorldSpace(at));
  double x0 = std::min(now.minX(), now.minX() + travel.x);
  double y0 = std::min(now.minY(), now.minY() + travel.y);
  double x1 = std::max(now.maxX(), now.maxX() + travel.x);
  double y1 = std::max(now.maxY(), now.maxY() + travel.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

void marksBelow(const eng::Node* layer, const eng::Node* n, const std::string& name,
                std::vector<eng::Rect>& out) {
  for (const auto& child : n->getChildren()) {
    if (child->getName() == name) {
      if (eng::isVisibleOnStage(n)) out.push_back(eng::boxIn(layer, child.get()));
      continue;
    }
    marksBelow(layer, child.get(), name, out);
  }
}

std::string boxesJson(const std::vector<eng::Rect>& boxes) {
  std::string out = "[";
  for (const eng::Rect& b : boxes) out += (out.size() > 1 ? "," : "") + eng::rectJson(b).text;
  return out + "]";
}

} // namespace

eng::Rect palmBox(const eng::Node* layer, const eng::Node* hand) {
  const eng::Node* picture = handPicture(hand);
  eng::Size s = picture->getContentSize();
  double y0 = s.height * kFingerReach;
  return sweptIn(layer, hand, {0, y0, s.width, s.height - y0});
}

eng::Rect fingerBox(const eng::Node* layer, const eng::Node* hand) {
  const eng::Node* picture = handPicture(hand);
  eng::Size s = picture->getContentSize();
  return sweptIn(layer, hand,
                 {s.width * kFingerLeft, s.height * kFingertip,
                  s.width * (kFingerRight - kFingerLeft), s.height * (kFingerReach - kFingertip)});
}

std::vector<eng::Rect> marksOnStage(const eng::Node* layer, const std::string& name) {
  std::vector<eng::Rect> out;
  if (layer) marksBelow(layer, layer, name, out);
  return out;
}

void traceShownHand(const eng::Node* layer, const eng::Rect& box, const std::string& source,
                    const eng::Node* hand) {
  if (!eng::Trace::instance().active()) return; // the boxes and marks cost a walk of the stage
  eng::trace("hint", {{"box", eng::rectJson(box)},
                      {"source", source},
                      {"shown", true},
                      {"hand", eng::rectJson(palmBox(layer, hand))},
                      {"finger", eng::rectJson(fingerBox(layer, hand))},
                      {"faces", eng::TraceJson{boxesJson(marksOnStage(layer, "face"))}},
                      {"numbers", eng::TraceJson{boxesJson(marksOnStage(layer, "number"))}}});
}

void traceHidden(const eng::Rect& box, const std::string& source) {
  eng::trace("hint", {{"box", eng::rectJson(box)}, {"source", source}, {"shown", false}});
}

} // namespace hinttrace
