// The rows of a level's table at work: the touch tests in table order, a tap,
// a pick-up, a drop on the target, letting go, and the walkthrough made from
// the same rows.
#include "levels/LevelBase.h"

#include "levels/Rubbing.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/trace.h"
#include "screens/LevelUp.h"

#include <cmath>
#include <functional>
#include <map>

namespace {
// The glide home of a let-go item, stopped when the item is picked again.
constexpr int kGlideTag = 0x61d3;
constexpr double kGlideSeconds = 0.3;
} // namespace

bool PlayerAction::finished() const {
  if (kind != ActionKind::Rub) return !enabled;
  for (const RubTarget& t : targets)
    if (!t.done) return false;
  return true;
}

eng::Timeline* LevelBase::timelineOf(const std::string& nodePath) {
  if (nodePath.empty()) return sceneTimeline_.get();
  eng::Node* host = lookup(sceneRoot_, nodePath);
  auto it = timelines_.find(host);
  if (it != timelines_.end()) return it->second.get();
  eng::log("%s: no timeline runs on %s", getName().c_str(), nodePath.c_str());
  return nullptr;
}

PlayerAction& LevelBase::addAction(PlayerAction a, const char* nodePath, const char* const* targets,
                                   const char* const* painted, int count, const char* marker,
                                   const char* timeline) {
  if (nodePath && *nodePath) a.node = lookup(sceneRoot_, nodePath);
  for (int i = 0; i < count && targets[i]; ++i) {
    RubTarget t;
    t.zone = lookup(sceneRoot_, targets[i]);
    t.painted = painted[i] && *painted[i] ? lookup(sceneRoot_, painted[i]) : t.zone;
    a.targets.push_back(t);
  }
  if (marker && *marker) a.marker = lookup(sceneRoot_, marker);
  a.container = timelineOf(timeline ? timeline : "");
  actions_.push_back(std::move(a));
  return actions_.back();
}

PlayerAction& LevelBase::action(const std::string& label) {
  for (auto& a : actions_)
    if (a.label == label) return a;
  // A label no row has is a slip in the level's story: the content check
  // fails on the record and names it.
  eng::log("%s: no player action \"%s\"", getName().c_str(), label.c_str());
  eng::trace("missing", {{"kind", std::string("row")}, {"name", label}});
  spare_ = PlayerAction{};
  return spare_;
}

const PlayerAction* LevelBase::findAction(const std::string& label) const {
  for (auto& a : actions_)
    if (a.label == label) return &a;
  return nullptr;
}

void LevelBase::offer(PlayerAction& a, bool on) {
  bool offered = on && !a.enabled;
  a.enabled = on;
  // What the child is asked to do now, and where: guidance is measured
  // against these records.
  if (offered) {
    eng::Rect b = boxInLayer(a.node);
    char box[96];
    std::snprintf(box, sizeof box, "[%.1f,%.1f,%.1f,%.1f]", b.origin.x, b.origin.y, b.size.width,
                  b.size.height);
    eng::trace("offer", {{"label", a.label},
                         {"level", std::int64_t(layout_.number)},
                         {"box", eng::TraceJson{box}}});
    checkTargets(a);
  }
}

LevelBase::Step LevelBase::enable(const std::string& label) {
  // Checked as the chain is written too, not only when its step comes.
  if (!actions_.empty() && !findAction(label)) action(label);
  return eng::call([this, label] { offer(action(label)); });
}

// ------------------------------------------------------------- touches

bool LevelBase::touchActions(eng::Vec2 p) {
  bool hit = false;
  for (auto& a : actions_) {
    if (!a.enabled || a.dragging || !hits(a.node, p)) continue;
    hit = true;
    touchedSomething_ = true;
    if (!touchedRow_) touchedRow_ = &a;
    takeAction(a);
    if (a.endsTests) break;
  }
  // Nothing drawn under the finger: a small item still takes a tap beside it,
  // within a finger's size of its middle.
  if (!hit && !touchedSomething_ && !grid_.isOpen())
    if (PlayerAction* a = nearbyRow(p)) {
      hit = true;
      touchedSomething_ = true;
      if (!touchedRow_) touchedRow_ = a;
      takeAction(*a);
    }
  return hit;
}

void LevelBase::holdRest(PlayerAction& a) {
  if (!a.container || a.restFrame < 0) return;
  a.container->pause();
  a.container->gotoFrameAndPause(a.restFrame);
}

void LevelBase::checkContentRules() {
  // Holding a rest frame applies every track whose key span holds it: such a
  // track on a rubbed property or on a dragged item's position would undo the
  // child's work at each pick-up.
  std::map<eng::Timeline*, std::vector<int>> rests;
  for (auto& a : actions_)
    if (a.container && a.restFrame >= 0) rests[a.container].push_back(a.restFrame);
  auto guarded = [this](const eng::Node* n, eng::TrackProperty p) {
    for (auto& a : actions_) {
      bool moved = a.kind == ActionKind::Drag || a.kind == ActionKind::Rub;
      if (moved && p == eng::TrackProperty::Position && a.node == n) return true;
      if (a.kind != ActionKind::Rub) continue;
      for (auto& t : a.targets)
        if (t.painted == n && (p == eng::TrackProperty::Opacity || p == eng::TrackProperty::Scale))
          return true;
    }
    return false;
  };
  for (auto& [timeline, frames] : rests) {

    eng::Node* host = timeline->getTarget();
    if (!host) continue;
    for (const eng::Track& track : timeline->data().tracks) {
      if (track.keys.empty()) continue;
      eng::Node* n = track.nodePath.empty() ? host : host->getChildByPath(track.nodePath);
      if (!n || !guarded(n, track.property)) continue;
      for (int f : frames)
        if (track.keys.front().frame <= f && f <= track.keys.back().frame) {
          eng::trace(
              "content-rule",
              {{"rule", std::string("rest frame holds a track of a rubbed or dragged node")},
               {"name", timeline->data().source + ":" + track.nodePath + "@" + std::to_string(f)}});
          break;
        }
    }
  }
}

void LevelBase::checkDragContainer(const PlayerAction& a) {
  // Dragged positions are set without conversion: the item's parent must sit
  // unscaled at the layer's origin.
  const eng::Node* parent = a.node ? a.node->getParent() : nullptr;
  if (!parent || parent == this) return;
  eng::Vec2 o = convertToNodeSpace(parent->convertToWorldSpace({0, 0}));
  eng::Vec2 x = convertToNodeSpace(parent->convertToWorldSpace({100, 100}));
  if (std::abs(o.x) > 0.5 || std::abs(o.y) > 0.5 || std::abs(x.x - 100) > 0.5 ||
      std::abs(x.y - 100) > 0.5)
    eng::trace("content-rule", {{"rule", std::string("drag container not unscaled at the origin")},
                                {"name", parent->getName() + "/" + a.node->getName()}});
}

void LevelBase::takeAction(PlayerAction& a) {
  if (!a.touchSound.empty()) playEffect(a.touchSound);
  holdRest(a);
  if (a.container && !a.touchAnimation.empty()) a.container->play(a.touchAnimation, false);
  if (a.kind == ActionKind::Drag || a.kind == ActionKind::Rub) {
    // Picked up, perhaps during its glide home: the glide stops here.
    if (a.node) a.node->stopActionByTag(kGlideTag);
    checkDragContainer(a);
    if (a.marker) a.marker->setVisible(true);
    a.dragging = true;
    a.loopPending = a.kind == ActionKind::Rub && *a.rub.loopSound;
    if (a.picked) a.picked();
    return;
  }
  // A tap is taken once, unless the row lets the child choose again.
  if (!a.stays) a.enabled = false;
  if (a.done) a.done();
}

void LevelBase::moveActions(eng::Vec2 p) {
  for (auto& a : actions_) {
    if (!a.dragging || !a.node) continue;
    // Containers sit unscaled at the layer's origin: the point is the
    // item's position.
    a.node->setPosition(p);
    if (a.kind == ActionKind::Drag)
      dropIfOnTarget(a);
    else
      rubbing::rubOver(a, this, *this);
  }
}

void LevelBase::dropIfOnTarget(PlayerAction& a) {
  if (a.targets.empty() || !meets(a.node, a.targets.front().zone)) return;
  if (a.marker) a.marker->setVisible(false);
  a.node->setVisible(false);
  a.enabled = false;
  a.dragging = false;
  if (a.container && !a.dropAnimation.empty()) a.container->play(a.dropAnimation, false);
  if (!a.dropSound.empty()) playEffect(a.dropSound);
  if (a.done) a.done();
}

void LevelBase::releaseActions() {
  for (auto& a : actions_) {
    if (!a.dragging) continue;
    a.dragging = false;
    if (a.marker) a.marker->setVisible(false);
    if (a.node) {
      auto glide = eng::moveTo(kGlideSeconds, a.home);
      glide->setTag(kGlideTag);
      a.node->runAction(glide);
    }
    PlayerAction* row = &a; // rows never move once the level is built
    runChain({wait(kGlideSeconds), then([row] {
                // Home again and waiting; not while it is held once more.
                if (row->enabled && !row->dragging && row->container && !row->waitAnimation.empty())
                  row->container->play(row->waitAnimation, true);
              })});
    if (a.released) a.released();
  }
}

// ------------------------------------------------------------- walkthrough

void LevelBase::walkStep(autoplay::Step step, const std::string& after) {
  walkSteps_.emplace_back(std::move(step), after);
}

autoplay::Step LevelBase::stepFor(const PlayerAction& a) const {
  std::string label = a.label;
  auto row = [label](eng::Node* layer) -> const PlayerAction* {
    auto* level = dynamic_cast<LevelBase*>(layer);
    return level ? level->findAction(label) : nullptr;
  };
  autoplay::Step s;
  s.label = label;
  s.kind = a.kind == ActionKind::Drag  ? autoplay::Step::Kind::Drag
           : a.kind == ActionKind::Rub ? autoplay::Step::Kind::Rub
                                       : autoplay::Step::Kind::Tap;
  s.ready = [row](eng::Node* layer) {
    auto* level = dynamic_cast<LevelBase*>(layer);
    const PlayerAction* r = row(layer);
    return r && r->enabled && !r->dragging && level->takesTouches();
  };
  s.from = [row](eng::Node* layer) {
    const PlayerAction* r = row(layer);
    return centreInWorld(r ? r->node : nullptr);
  };
  s.to = [row](eng::Node* layer) {
    const PlayerAction* r = row(layer);
    if (!r) return eng::Vec2{320, 480};
    // The first target still to do (a drop zone has one).
    for (const RubTarget& t : r->targets)
      if (!t.done) return centreInWorld(t.zone);
    return centreInWorld(r->targets.empty() ? r->node : r->targets.back().zone);
  };
  s.done = [row](eng::Node* layer) {
    const PlayerAction* r = row(layer);
    return !r || r->finished() || !r->enabled;
  };
  return s;
}

std::vector<autoplay::Step> LevelBase::closingSteps() {
  autoplay::Step next;
  next.label = "level-up popup: next level";
  auto popup = [](eng::Node* layer) {
    return layer ? dynamic_cast<LevelUp*>(layer->getChildByName("LevelUp")) : nullptr;
  };
  next.ready = [popup](eng::Node* layer) {
    LevelUp* p = popup(layer);
    return p && p->hasComeIn();
  };
  next.from = [popup](eng::Node* layer) {
    LevelUp* p = popup(layer);
    eng::Node* bg = p ? p->panel() : nullptr;
    return centreInWorld(bg ? bg->getChildByName("next") : nullptr);
  };
  return {next};
}

std::vector<autoplay::Step> LevelBase::walkthrough() {
  // Every step the walk may take: the level's own, then the rows.
  struct Entry {
    autoplay::Step step;
    int times;
    std::string after;
  };
  std::vector<Entry> entries;
  for (auto& [step, after] : walkSteps_) entries.push_back({step, 1, after});
  for (auto& a : actions_)
    if (a.walks > 0) entries.push_back({stepFor(a), a.walks, a.walkAfter});
  // What follows each step: its followers in that order (the level's own
  // steps first, then rows in table order); the rest is the table's order.
  std::map<std::string, std::vector<std::size_t>> followers;
  std::vector<std::size_t> start;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].after.empty())
      start.push_back(i);
    else
      followers[entries[i].after].push_back(i);
  }
  std::vector<autoplay::Step> steps;
  std::vector<bool> taken(entries.size(), false);
  std::function<void(std::size_t, int)> take = [&](std::size_t i, int depth) {
    taken[i] = true;
    if (depth > int(entries.size())) return; // a ring of steps following each other
    for (int t = 0; t < entries[i].times; ++t) {
      steps.push_back(entries[i].step);
      auto f = followers.find(entries[i].step.label);
      if (f == followers.end()) continue;
      for (std::size_t next : f->second) take(next, depth + 1);
    }
  };
  for (std::size_t i : start) take(i, 0);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!taken[i]) {
      eng::log("%s: the walkthrough never takes \"%s\", which \"%s\" follows", getName().c_str(),
               entries[i].after.c_str(), entries[i].step.label.c_str());
      take(i, 0);
    }
  for (auto& s : closingSteps()) steps.push_back(std::move(s));
  return steps;
}
