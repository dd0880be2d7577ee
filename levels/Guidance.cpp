// What guides the child through a level, and the records that let guidance
// be measured: every touch-down (and the row it reached), every hint that
// starts or stops pointing at something, and the idle nudge — a hand that
// comes back to the first thing to do when the child has waited a while
// without touching anything.
#include "levels/LevelBase.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "levels/LayerSpace.h"
#include "promo/exitMenu.h"
#include "screens/HintTrace.h"
#include "screens/LevelUp.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kNudgeHand = "HandPointer.png";
constexpr const char* kNudgeRing = "selection/nextRing.png";
// The hand's fingertip across its picture, from the left edge.
constexpr double kTipAcross = 0.36;
constexpr double kLift = 20; // the nudge's hand hovers this far above the spot
constexpr double kDesignW = 640, kDesignH = 960;
// A hint with nothing under its fingertip marks a box this big round it.
constexpr double kSpot = 44;

// The idle hand's fingertip taps this far above a number on the item.
constexpr double kOverNumber = 4;

bool sameBox(const eng::Rect& a, const eng::Rect& b) {
  return std::abs(a.origin.x - b.origin.x) < 0.5 && std::abs(a.origin.y - b.origin.y) < 0.5 &&
         std::abs(a.size.width - b.size.width) < 0.5 &&
         std::abs(a.size.height - b.size.height) < 0.5;
}

} // namespace

bool LevelBase::onTouchBegan(eng::Vec2 location) {
  // The nudge goes at the touch-down, before anything looks at the touch.
  hideNudge();
  idleFor_ = 0;
  touchedRow_ = nullptr;
  bool claimed = touchBegan(location);
  if (touchedRow_)
    for (Finisher& f : finishers_)
      if (f.label != touchedRow_->label && findAction(f.label) && findAction(f.label)->enabled)
        f.applied = true;
  if (touchedRow_) {
    // The story has reached this row (a row done again keeps its place).
    const std::vector<std::string>& order = storyOrder();
    for (int i = std::max(storyAt_, 0); i < int(order.size()); ++i)
      if (order[std::size_t(i)] == touchedRow_->label) {
        storyAt_ = i;
        break;
      }
  }
  eng::Vec2 p = convertToNodeSpace(location);
  eng::trace("touch", {{"x", std::round(p.x * 10) / 10},
                       {"y", std::round(p.y * 10) / 10},
                       {"row", touchedRow_ ? eng::TraceValue(touchedRow_->label)
                                           : eng::TraceValue(eng::TraceJson{"null"})}});
  touchedRow_ = nullptr;
  return claimed;
}

void LevelBase::update(double dt) {
  loadAd::update(dt);
  watchStoryHint();
  watchIdle(dt);
  watchFinishers(dt);
  watchWaiting(dt);
}

namespace {
constexpr double kPulseSeconds = 1.2;
}

bool LevelBase::finisherPulses(const std::string& label) const {
  for (const Finisher& f : finishers_)
    if (f.label == label) return f.pulsing;
  return false;
}

void LevelBase::watchFinishers(double dt) {
  for (Finisher& f : finishers_) {
    const PlayerAction* row = findAction(f.label);
    eng::Node* n = row ? row->node : nullptr;
    if (!n) continue;
    bool on = row->enabled && f.applied && photoAllowed();
    if (on) {
      if (!f.pulsing) {
        f.pulsing = true;
        f.phase = 0;
        f.scale = {n->getScaleX(), n->getScaleY()};
      }
      // A soft swell to 108 % and back, once every 1.2 s (a button at the
      // edge stays on the screen).
      f.phase = std::fmod(f.phase + dt / kPulseSeconds, 1.0);
      double k = 1 + 0.04 * (1 - std::cos(f.phase * 2 * M_PI));
      n->setScale(f.scale.x * k, f.scale.y * k);
    } else if (f.pulsing) {
      f.pulsing = false;
      n->setScale(f.scale.x, f.scale.y);
    }
    if (!row->enabled) f.applied = false;
  }
}

bool LevelBase::waitPulses(const std::string& label) const {
  const PlayerAction* a = findAction(label);
  auto it = a ? waiting_.find(a) : waiting_.end();
  return it != waiting_.end() && it->second.pulsing;
}

void LevelBase::watchWaiting(double dt) {
  constexpr int kStillFrames = 15;
  for (const PlayerAction& a : actions_) {
    bool finisher = std::any_of(finishers_.begin(), finishers_.end(),
                                [&a](const Finisher& f) { return f.label == a.label; });
    bool live = a.enabled && !a.dragging && a.node && eng::isVisibleOnStage(a.node) && !finisher;
    auto it = waiting_.find(&a);
    if (!live) {
      if (it == waiting_.end()) continue;
      // Given back its own size, unless something else has sized it since.
      Waiting& w = it->second;
      if (w.pulsing && std::abs(a.node->getScaleX() - w.lastSet) < 1e-9)
        a.node->setScale(w.scale.x, w.scale.y);
      waiting_.erase(it);
      continue;
    }
    if (it == waiting_.end()) {
      waiting_[&a].box = boxInLayer(a.node);
      continue;
    }
    Waiting& w = it->second;
    if (w.moves) continue;
    if (!w.pulsing) {
      eng::Rect b = boxInLayer(a.node);
      if (!sameBox(b, w.box)) w.moves = true;
      if (w.moves || ++w.frames < kStillFrames) continue;
      w.pulsing = true;
      w.scale = {a.node->getScaleX(), a.node->getScaleY()};
      w.lastSet = w.scale.x;
    }
    if (std::abs(a.node->getScaleX() - w.lastSet) > 1e-9) {
      // Its own animation has taken over.
      w.pulsing = false;
      w.moves = true;
      continue;
    }
    w.phase = std::fmod(w.phase + dt / kPulseSeconds, 1.0);
    double k = 1 + 0.03 * (1 - std::cos(w.phase * 2 * M_PI));
    a.node->setScale(w.scale.x * k, w.scale.y * k);
    w.lastSet = a.node->getScaleX();
  }
}

eng::Rect LevelBase::pointedBox(eng::Vec2 p) const {
  for (const PlayerAction& a : actions_) {
    if (!a.enabled || !a.node) continue;
    if (hits(a.node, p)) return boxInLayer(a.node);
    if (a.kind == ActionKind::Drag && !a.targets.empty() && a.targets.front().zone &&
        hits(a.targets.front().zone, p))
      return boxInLayer(a.targets.front().zone);
  }
  return {p.x - kSpot / 2, p.y - kSpot / 2, kSpot, kSpot};
}

void LevelBase::traceHint(PointedAt& last, bool shown, eng::Rect box, const char* source,
                          const eng::Node* hand) {
  if (shown == last.shown && (!shown || sameBox(box, last.box))) return;
  // A hint that moves to something else has stopped pointing at the first.
  if (shown && last.shown) hinttrace::traceHidden(last.box, source);
  if (shown && hand)
    hinttrace::traceShownHand(this, box, source, hand);
  else if (shown)
    eng::trace("hint",
               {{"box", eng::rectJson(box)}, {"source", std::string(source)}, {"shown", true}});
  else
    hinttrace::traceHidden(last.box, source);
  last.shown = shown;
  last.box = box;
}

void LevelBase::watchStoryHint() {
  storyHint_.hand = hand_;
  watchHintHand(storyHint_);
  for (WatchedHint& w : otherHints_) watchHintHand(w);
}

void LevelBase::watchHintHand(WatchedHint& w) {
  // Shown: on stage and not faded out (a hand that walks in by its opacity).
  bool shown = w.hand && eng::isVisibleOnStage(w.hand);
  for (const eng::Node* n = w.hand; shown && n; n = n->getParent())
    if (n->getOpacity() == 0) shown = false;
  eng::Rect box = w.at.box;
  if (shown) {
    eng::Rect b = w.hand->getBoundingBox();
    eng::Vec2 tipInParent{b.minX() + 37, b.minY()};
    eng::Vec2 tip = w.hand->getParent()
                        ? convertToNodeSpace(w.hand->getParent()->convertToWorldSpace(tipInParent))
                        : tipInParent;
    box = pointedBox(tip);
    bool moving = std::abs(tip.x - w.tip.x) > 1 || std::abs(tip.y - w.tip.y) > 1;
    w.tip = tip;
    // A tip over nothing is traced where it rests, not on its way.
    bool nothing = box.size.width == kSpot && box.size.height == kSpot;
    if (nothing && w.at.shown && (moving || w.at.box.containsPoint(tip))) box = w.at.box;
  }
  traceHint(w.at, shown, box, "story", w.hand);
}

bool LevelBase::nudgeMayShow() {
  if (!idleHints_ || !waitsForTheChild() || !takesTouches()) return false;
  // The story's own hint is showing: it needs no help.
  if (storyHint_.at.shown) return false;
  for (const WatchedHint& w : otherHints_)
    if (w.at.shown) return false;
  // Never under the exit dialog, a spoken popup or the level-up popup.
  if (exitMenu::isOpenOn(this) || getChildByName("LevelUp")) return false;
  for (const eng::Node* pop : popups_) {
    if (!pop || !eng::isVisibleOnStage(pop)) continue;
    eng::Rect b = boxInLayer(pop);
    if (b.intersectsRect({0, 0, kDesignW, kDesignH})) return false;
  }
  return true;
}

void LevelBase::watchIdle(double dt) {
  if (!nudgeMayShow()) {
    hideNudge();
    idleFor_ = 0;
    return;
  }
  if (nudgeShown_) return;
  idleFor_ += dt;
  if (idleFor_ >= kIdleSeconds - 1e-9) showNudge();
}

const std::vector<std::string>& LevelBase::storyOrder() {
  if (storyOrder_.empty())
    for (const autoplay::Step& s : walkthrough()) storyOrder_.push_back(s.label);
  return storyOrder_;
}

const PlayerAction* LevelBase::nextForTheChild() {
  auto waiting = [](const PlayerAction* a) {
    return a && a->enabled && a->node && eng::isVisibleOnStage(a->node);
  };
  // The first enabled row in the story's order after the last one reached
  // (of several choices, the one the story takes next) …
  const std::vector<std::string>& order = storyOrder();
  for (int i = storyAt_ + 1; i < int(order.size()); ++i)
    if (const PlayerAction* a = findAction(order[std::size_t(i)]); waiting(a)) return a;
  // … else the first enabled row.
  for (const PlayerAction& a : actions_)
    if (waiting(&a)) return &a;
  return nullptr;
}

void LevelBase::showNudge() {
  const PlayerAction* row = nextForTheChild();
  if (!row) return;
  eng::Rect box = boxInLayer(row->node);
  eng::Vec2 spot{box.midX(), box.midY()};
  // A number or word on the item is what it says: the finger taps just
  // above it (the hand comes from above), or the hand stands aside.
  std::vector<eng::Rect> numbers;
  for (const eng::Rect& n : hinttrace::marksOnStage(this, "number"))
    if (n.intersectsRect(box)) numbers.push_back(n);
  if (!numbers.empty())
    spot = {numbers.front().midX(),
            std::min(numbers.front().maxY() + kOverNumber, box.maxY() - kOverNumber)};
  if (!nudge_) {
    auto hand = eng::Sprite::create(kNudgeHand);
    hand->setName("IdleHand");
    hand->setAnchorPoint({kTipAcross, 0});
    hand->setVisible(false);
    addChild(hand, 15);
    nudge_ = hand.get();
  }
  // The hand hangs above the spot, or comes from below and to a side where
  // a face stands over it; where it would leave the screen, cover a face with
  // its palm or the item's number with its palm or finger whichever way it
  // comes, a ring pulses round the item instead.
  std::vector<eng::Rect> faces = hinttrace::marksOnStage(this, "face");
  nudge_->stopAllActions();
  nudge_->setPosition(spot.x, spot.y + kLift);
  bool fits = false;
  for (double turn : {kHintFromAbove, kHintFromBelowRight, kHintFromBelowLeft}) {
    nudge_->setRotation(turn);
    // Where it hovers and where it taps.
    eng::Rect drawn = boxInLayer(nudge_), palm = hinttrace::palmBox(this, nudge_),
              finger = hinttrace::fingerBox(this, nudge_);
    for (eng::Rect* r : {&drawn, &palm, &finger}) {
      r->origin.y -= kLift;
      r->size.height += kLift;
    }
    auto covers = [](const eng::Rect& hand, const std::vector<eng::Rect>& marks) {
      return std::any_of(marks.begin(), marks.end(),
                         [&](const eng::Rect& m) { return m.intersectsRect(hand); });
    };
    fits = drawn.minX() >= 0 && drawn.maxX() <= kDesignW && drawn.minY() >= 0 &&
           drawn.maxY() <= kDesignH && !covers(palm, faces) && !covers(palm, numbers) &&
           !covers(finger, numbers);
    if (fits) break;
  }
  if (fits) {
    nudge_->setVisible(true);
    nudge_->runAction(eng::repeatForever(
        eng::seq(eng::easeCubicInOut(eng::moveBy(0.35, {0, -kLift})), eng::delay(0.2),
                 eng::easeCubicInOut(eng::moveBy(0.45, {0, kLift})))));
  } else {
    if (!nudgeRing_) {
      auto ring = eng::Sprite::create(kNudgeRing);
      ring->setName("IdleRing");
      ring->setVisible(false);
      addChild(ring, 15);
      nudgeRing_ = ring.get();
    }
    eng::Size rs = nudgeRing_->getContentSize();
    double s = rs.width > 0 ? std::max(box.size.width, box.size.height) * 1.15 / rs.width : 1;
    nudgeRing_->stopAllActions();
    nudgeRing_->setPosition(spot);
    nudgeRing_->setScale(s);
    nudgeRing_->setVisible(true);
    nudgeRing_->runAction(
        eng::repeatForever(eng::seq(eng::easeCubicInOut(eng::scaleTo(0.5, s * 1.2)),
                                    eng::easeCubicInOut(eng::scaleTo(0.5, s)))));
  }
  nudgeShown_ = true;
  traceHint(idleHint_, true, box, "idle", fits ? nudge_ : nullptr);
}

void LevelBase::hideNudge() {
  if (!nudgeShown_) return;
  for (eng::Node* n : {nudge_, nudgeRing_})
    if (n) {
      n->stopAllActions();
      n->setVisible(false);
    }
  nudgeShown_ = false;
  traceHint(idleHint_, false, idleHint_.box, "idle");
}

// ------------------------------------------------------------- tap targets

eng::Rect LevelBase::hitBox(const PlayerAction& a) const {
  return eng::grownRound(boxInLayer(a.node), kFingerBox);
}

PlayerAction* LevelBase::nearbyRow(eng::Vec2 p) {
  std::vector<PlayerAction*> rows;
  std::vector<eng::Rect> drawn;
  for (PlayerAction& a : actions_) {
    if (!a.enabled || a.dragging || !a.node || !eng::isVisibleOnStage(a.node)) continue;
    rows.push_back(&a);
    drawn.push_back(boxInLayer(a.node));
  }
  int i = eng::nearestFingerBox(drawn, p, kFingerBox);
  return i < 0 ? nullptr : rows[std::size_t(i)];
}

bool LevelBase::drawnTargetAt(eng::Vec2 world) const {
  eng::Vec2 p = convertToNodeSpace(world);
  for (const PlayerAction& a : actions_)
    if (a.enabled && a.node && eng::isVisibleOnStage(a.node) && hits(a.node, p)) return true;
  if (!grid_.isOpen()) return false;
  for (eng::Node* arrow : grid_.arrows)
    if (arrow && arrow->isVisible() && hits(arrow, p)) return true;
  int category = 0, page = 0, place = 0;
  return grid_.cellAt(p, category, page, place);
}

void LevelBase::checkTargets(const PlayerAction& offered) {
  auto live = [](const PlayerAction& a) {
    return a.enabled && a.node && eng::isVisibleOnStage(a.node);
  };
  if (!live(offered)) return;
  // All of it on the screen: a child cannot find, or reach, what is cut off.
  eng::Rect drawn = boxInLayer(offered.node);
  if (drawn.minX() < -0.5 || drawn.minY() < -0.5 || drawn.maxX() > kDesignW + 0.5 ||
      drawn.maxY() > kDesignH + 0.5)
    eng::trace("content-rule", {{"rule", std::string("a live target partly off the screen")},
                                {"name", getName() + ": \"" + offered.label + "\""}});
  // The row a tap at a point reaches first, by the drawn boxes in table order.
  auto firstDrawn = [this, &live](eng::Vec2 p) -> const PlayerAction* {
    for (const PlayerAction& a : actions_)
      if (live(a) && a.endsTests && boxInLayer(a.node).containsPoint(p)) return &a;
    return nullptr;
  };
  auto fault = [this](const char* rule, const PlayerAction& a, const PlayerAction& b) {
    eng::trace("content-rule",
               {{"rule", std::string(rule)},
                {"name", getName() + ": \"" + a.label + "\" and \"" + b.label + "\""}});
  };
  checkNotCovered(offered);
  for (const PlayerAction& other : actions_) {
    if (&other == &offered || !live(other)) continue;
    // A tap on the middle of what is drawn reaches that row, not another
    // drawn over it (or tested before it).
    for (const PlayerAction* a : {&offered, &other}) {
      eng::Rect b = boxInLayer(a->node);
      const PlayerAction* reached = firstDrawn({b.midX(), b.midY()});
      if (a->endsTests && reached && reached != a)
        fault("a live target covers another's middle", *reached, *a);
    }
    // A small item's grown box reaching into another item's drawn box would
    // leave it less than a finger's size.
    for (auto [a, b] : {std::pair{&offered, &other}, std::pair{&other, &offered}}) {
      eng::Rect drawn = boxInLayer(a->node);
      if (drawn.size.width >= kFingerBox && drawn.size.height >= kFingerBox) continue;
      eng::Rect grown = hitBox(*a), theirs = boxInLayer(b->node);
      bool inside = grown.minX() < theirs.maxX() && theirs.minX() < grown.maxX() &&
                    grown.minY() < theirs.maxY() && theirs.minY() < grown.maxY();
      if (inside) fault("a small target crowded by another", *b, *a);
    }
  }
}

namespace {
// The nodes of a tree in the order they are drawn (below-zero children
// first, then the node, then the rest), with their opacity on the screen.
void drawOrder(eng::Node* n, double opacity, std::vector<std::pair<eng::Node*, double>>& out) {
  if (!n->isVisible()) return;
  double o = opacity * n->getOpacity() / 255.0;
  const auto& kids = n->sortedChildren(); // only read
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) drawOrder(kids[i], o, out);
  out.push_back({n, o});
  for (; i < kids.size(); ++i) drawOrder(kids[i], o, out);
}

bool inside(const eng::Node* n, const eng::Node* ancestor) {
  for (; n; n = n->getParent())
    if (n == ancestor) return true;
  return false;
}
} // namespace

void LevelBase::checkNotCovered(const PlayerAction& offered) {
  // A picture drawn over the middle of what the child must touch hides it
  // (the common buttons, hint hands and the nudge excepted: they are
  // meant to be over things).
  std::vector<std::pair<eng::Node*, double>> order;
  drawOrder(this, 1.0, order);
  eng::Rect b = boxInLayer(offered.node);
  eng::Vec2 middle{b.midX(), b.midY()};
  bool after = false;
  for (auto& [n, opacity] : order) {
    if (n == offered.node) {
      after = true;
      continue;
    }
    if (!after || inside(n, offered.node) || opacity < 0.99) continue;
    if (!dynamic_cast<eng::Sprite*>(n) || inside(n, hand_) || n == nudge_ || n == nudgeRing_)
      continue;
    eng::Rect c = boxInLayer(n);
    if (c.size.width >= kDesignW * 0.9 && c.size.height >= kDesignH * 0.9) continue; // a backdrop
    if (!c.containsPoint(middle)) continue;
    // Whether the picture is see-through there is the content's to say: the
    // content check reads the pixel.
    auto* sprite = static_cast<eng::Sprite*>(n);
    eng::TexturePtr tex = sprite->getTexture();
    eng::Size size = sprite->getContentSize();
    if (!tex || size.width <= 0 || size.height <= 0) continue;
    eng::Vec2 local = sprite->convertToNodeSpace(convertToWorldSpace(middle));
    eng::Rect r = sprite->getTextureRect();
    if (r.size.width <= 0 || r.size.height <= 0)
      r = {0, 0, double(tex->width), double(tex->height)};
    double px = r.origin.x + local.x * r.size.width / size.width;
    double py = r.origin.y + (size.height - local.y) * r.size.height / size.height;
    eng::trace("cover", {{"label", offered.label},
                         {"level", std::int64_t(layout_.number)},
                         {"picture", tex->path},
                         {"x", std::floor(px)},
                         {"y", std::floor(py)}});
  }
}
