#include "levels/Rubbing.h"

#include "base/Music.h"
#include "engine/action.h"
#include "engine/node.h"
#include "levels/LayerSpace.h"

#include <algorithm>

namespace rubbing {

namespace {
constexpr double kGlideSeconds = 0.3;

// A gel or scrub grows every unfinished mask it is held over. Its looped
// sound is one sound for the whole item: it starts with the first move over
// any mask after the pick, and stops when the item is over none of the
// masks still growing. (Tested mask by mask, a scrub that reaches the first
// of two masks one move before the second would start and stop its loop in
// the same frame and rub in silence.) Once stopped it waits for the next
// pick. When the last mask is full the row's chain has the last word.
void growOver(PlayerAction& a, const eng::Node* layer, Music& music) {
  const RubRule& rule = a.rub;
  bool overAny = false;
  for (RubTarget& t : a.targets) {
    if (!t.painted || t.done || !layerspace::meet(layer, a.node, t.zone)) continue;
    overAny = true;
    t.progress = std::min(1.0f, t.progress + rule.growStep);
    t.painted->setScale(t.progress);
    if (t.painted->getOpacity() > 1) t.painted->setOpacity(t.painted->getOpacity() - 1);
    // Reached 1: float steps of 0.004 never land on 1 exactly.
    if (t.progress >= 1.0f) t.done = true;
  }
  if (overAny && a.loopPending && !a.finished()) {
    music.playEffect(rule.loopSound, true);
    a.loopPending = false;
  }
  if ((!overAny || a.finished()) && rule.quiet) music.stopAllEffect();
  if (a.dragging && a.finished()) finish(a);
}
} // namespace

void rubOver(PlayerAction& a, const eng::Node* layer, Music& music) {
  const RubRule& rule = a.rub;
  if (rule.mode == RubRule::Mode::Grow) {
    growOver(a, layer, music);
    return;
  }
  // Painting changes no box: where the dragged node lies is found once for
  // every target, and the layer's transform once for all the boxes.
  const layerspace::Boxes boxes(layer);
  const eng::Rect dragged = a.node ? boxes.of(a.node) : eng::Rect{};
  for (RubTarget& t : a.targets) {
    if (!a.node || !t.painted || !t.zone || !dragged.intersectsRect(boxes.of(t.zone))) continue;
    if (rule.countsEveryMeeting) ++a.rubCount;
    if (t.done) continue;
    bool fill = rule.mode == RubRule::Mode::Fill;
    int opacity = t.painted->getOpacity();
    bool more = fill ? opacity < rule.limit : opacity > rule.limit;
    if (more) {
      if (!rule.countsEveryMeeting) ++a.rubCount;
      if (rule.soundEvery > 0 && *rule.sound && a.rubCount % rule.soundEvery == 0)
        music.playEffect(rule.sound);
      t.painted->setOpacity(std::clamp(opacity + (fill ? rule.step : -rule.step), 0, 255));
    } else {
      t.painted->setOpacity(fill ? 255 : 0);
      if (!rule.countsEveryMeeting) a.rubCount = 0;
      t.done = true;
      if (rule.quiet) music.stopAllEffect();
    }
  }
  if (a.dragging && a.finished()) finish(a);
}

void finish(PlayerAction& a) {
  a.enabled = false;
  a.dragging = false;
  a.loopPending = false;
  if (a.marker) a.marker->setVisible(false);
  if (a.node) a.node->runAction(eng::moveTo(kGlideSeconds, a.home));
  if (a.done) a.done();
}

} // namespace rubbing
