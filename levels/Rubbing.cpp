#include "levels/Rubbing.h"

#include "base/Music.h"
#include "engine/action.h"
#include "engine/node.h"
#include "levels/LayerSpace.h"

#include <algorithm>

namespace rubbing {

namespace {
constexpr double kGlideSeconds = 0.3;
} // namespace

void rubOver(PlayerAction& a, const eng::Node* layer, Music& music) {
  const RubRule& rule = a.rub;
  for (RubTarget& t : a.targets) {
    if (!t.painted) continue;
    bool over = layerspace::meet(layer, a.node, t.zone);
    switch (rule.mode) {
    case RubRule::Mode::Fill:
    case RubRule::Mode::Clear: {
      if (!over || t.done) break;
      bool fill = rule.mode == RubRule::Mode::Fill;
      int opacity = t.painted->getOpacity();
      bool more = fill ? opacity < rule.limit : opacity > rule.limit;
      if (more) {
        ++a.rubCount;
        if (rule.soundEvery > 0 && *rule.sound && a.rubCount % rule.soundEvery == 0)
          music.playEffect(rule.sound);
        t.painted->setOpacity(std::clamp(opacity + (fill ? rule.step : -rule.step), 0, 255));
      } else {
        t.painted->setOpacity(fill ? 255 : 0);
        a.rubCount = 0;
        t.done = true;
        if (rule.quiet) music.stopAllEffect();
      }
      break;
    }
    case RubRule::Mode::Grow: {
      // Off the target, or the target already full size: silence.
      if (!over || t.done) {
        if (rule.quiet) music.stopAllEffect();
        break;
      }
      t.progress = std::min(1.0f, t.progress + rule.growStep);
      t.painted->setScale(t.progress);
      if (t.painted->getOpacity() > 1) t.painted->setOpacity(t.painted->getOpacity() - 1);
      if (a.loopPending) {
        music.playEffect(rule.loopSound, true);
        a.loopPending = false;
      }
      // Reached 1: float steps of 0.004 never land on 1 exactly.
      if (t.progress >= 1.0f) {
        t.done = true;
        if (rule.quiet) music.stopAllEffect();
      }
      break;
    }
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
