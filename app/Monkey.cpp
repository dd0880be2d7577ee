/*
 * Generates seeded random input and feeds it to the director frame by frame. An event is planned
 * whole, as a queue with one entry per frame, and a new one is planned only when that queue is
 * empty and events are still granted. Points are checked against the "yes" boxes twice: while
 * planning, and again when the input is handed over, because the screen can move in between. The
 * deep variant alternates a walkthrough player with short bursts of this input, and closes the
 * exit dialog itself when a burst has opened it.
 */
#include "app/Monkey.h"

#include "engine/director.h"
#include "engine/node.h"
#include "engine/trace.h"
#include "engine/ui.h"

#include <cmath>
#include <functional>
#include <set>

namespace monkey {

namespace {

constexpr double kScreenW = 640, kScreenH = 960;
constexpr double kYesMargin = 6; // points around a "yes" box a touch also avoids

// How the next event is drawn (cumulative shares of 1).
constexpr double kTapShare = 0.50;
// Each share is the difference from the one before: 50% taps, 25% drags, 6% back keys, 3% sound
// button, 3% long waits, and the remaining 13% short waits.
constexpr double kDragShare = 0.75;
constexpr double kBackShare = 0.81;
constexpr double kSoundShare = 0.84;
constexpr double kLongWaitShare = 0.87; // the rest: short waits
// Long waits are a few seconds of game time, short ones under a second.
constexpr int kLongWaitMin = 45, kLongWaitMax = 150;
constexpr int kShortWaitMin = 1, kShortWaitMax = 20;
// Where an aimed touch goes: controls, pictures, anywhere (shares of 1).
constexpr double kControlShare = 0.55, kPictureShare = 0.85;

eng::Rect worldBox(const eng::Node* n) {
  auto s = n->getContentSize();
  return n->nodeToWorldTransform().applyToRect(eng::Rect(0, 0, s.width, s.height));
}

// The part of a box on the screen; false when none of it is.
bool clipToScreen(eng::Rect& r) {
  double x0 = std::max(0.0, r.minX()), y0 = std::max(0.0, r.minY());
  double x1 = std::min(kScreenW, r.maxX()), y1 = std::min(kScreenH, r.maxY());
  // A box from x 600 to 700 is cut to 600 to 640. One from 650 to 700 would start at 650 and end
  // at 640, so it fails. A box that just meets the edge passes with zero width or height.
  if (!(x1 >= x0 && y1 >= y0)) return false;
  r = eng::Rect(x0, y0, x1 - x0, y1 - y0);
  return true;
}

void visit(const eng::Node* n, const std::function<void(const eng::Node*)>& fn) {
  fn(n);
  for (auto& c : n->getChildren()) visit(c.get(), fn);
}

// Quarter points are exact in binary, so traces print them the same way.
double quarter(double v) {
  // For example, 10.3 becomes 41.2, rounds to 41 and comes back as 10.25.
  return std::round(v * 4) / 4;
}

} // namespace

std::vector<Target> currentTargets() {
  std::vector<Target> out;
  auto& d = eng::Director::instance();
  const eng::Scene* scene = d.getRunningScene();
  if (!scene) return out;

  // Remembers the nodes already added as controls, even those clipped away entirely, so that the
  // picture pass does not add them again with the lower weight.
  std::set<const eng::Node*> controls;
  auto add = [&](const eng::Node* n, double weight) {
    eng::Rect box = worldBox(n);
    if (clipToScreen(box)) out.push_back({box, weight, n});
    if (weight > 1) controls.insert(n);
  };
  // Controls, in the order touches reach them.
  for (auto& l : d.getEventDispatcher().ordered<eng::TouchListener>()) {
    const eng::Node* n = l->getNode();
    if (!l->isEnabled() || !n || !n->isRunning() || !eng::isVisibleOnStage(n)) continue;
    // Listeners can belong to nodes outside the running scene; those are no targets.
    if (n->getScene() != scene) continue;
    // A menu listens on behalf of its items, so the items are the targets and the menu itself is
    // not.
    if (auto* menu = dynamic_cast<const eng::Menu*>(n)) {
      if (!menu->isEnabled()) continue;
      for (auto& c : menu->getChildren()) {
        auto* item = dynamic_cast<const eng::MenuItemImage*>(c.get());
        if (item && item->isVisible() && item->isEnabled()) add(item, 4);
      }
    } else if (auto* button = dynamic_cast<const eng::Button*>(n)) {
      if (button->isEnabled()) add(button, 4);
    }
  }
  // Every visible picture with a size: what a level tests by bounding box.
  std::function<void(const eng::Node*)> pictures = [&](const eng::Node* n) {
    // Returning before the children drops the whole subtree of a hidden node.
    if (!n->isVisible()) return;
    auto* sprite = dynamic_cast<const eng::Sprite*>(n);
    auto s = n->getContentSize();
    if (sprite && !controls.count(n) && s.width > 0 && s.height > 0) add(n, 1);
    for (auto& c : n->getChildren()) pictures(c.get());
  };
  pictures(scene);
  return out;
}

// Goes by name alone and ignores visibility. With the margin of 6, a box from x 200 to 300 is
// widened to 194 to 306.
std::vector<eng::Rect> forbiddenBoxes() {
  std::vector<eng::Rect> out;
  const eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return out;
  visit(scene, [&](const eng::Node* n) {
    if (n->getName() != "yes") return;
    eng::Rect b = worldBox(n);
    out.push_back(eng::Rect(b.minX() - kYesMargin, b.minY() - kYesMargin,
                            b.size.width + 2 * kYesMargin, b.size.height + 2 * kYesMargin));
  });
  return out;
}

// Unlike forbiddenBoxes, this needs the node to be visible and at least partly on the screen. The
// walk cannot stop early, so `shown` makes the remaining calls return at once.
bool quitButtonShown() {
  const eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) return false;
  bool shown = false;
  visit(scene, [&](const eng::Node* n) {
    if (shown || n->getName() != "yes" || !eng::isVisibleOnStage(n)) return;
    eng::Rect b = worldBox(n);
    shown = clipToScreen(b);
  });
  return shown;
}

Monkey::Monkey(long events, std::uint64_t seed, bool allAtOnce)
    : total_(events), granted_(allAtOnce ? events : 0), seed_(seed), rng_(seed) {}

std::string Monkey::summary() const {
  return "monkey: seed " + std::to_string(seed_) + ", " + std::to_string(performed_) + " events";
}

// This and `between` are the only places where Monkey draws from rng_. Adding, dropping or
// reordering a draw changes the rest of the run for the same seed.
double Monkey::uniform(double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

int Monkey::between(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

// Tests against the boxes last stored in forbidden_, so callers must refresh them first; planNext
// and feed do.
bool Monkey::allowed(eng::Vec2 p) const {
  for (auto& r : forbidden_)
    if (r.containsPoint(p)) return false;
  return true;
}

// A point on a control, on a picture or anywhere, never near a "yes".
bool Monkey::pickPoint(eng::Vec2& out, bool aimed) {
  std::vector<const Target*> controls, pictures;
  for (auto& t : targets_) (t.weight > 1 ? controls : pictures).push_back(&t);
  for (int attempt = 0; attempt < 8; ++attempt) {
    // An unaimed pick gets 1, which is past both shares and so means anywhere on the screen. An
    // aimed 0.3 wants a control, falls to a picture when there are no controls, and to anywhere
    // when there are no pictures either.
    double r = aimed ? uniform(0, 1) : 1;
    const Target* t = nullptr;
    if (r < kControlShare && !controls.empty())
      t = controls[std::size_t(between(0, int(controls.size()) - 1))];
    else if (r < kPictureShare && !pictures.empty())
      t = pictures[std::size_t(between(0, int(pictures.size()) - 1))];
    eng::Vec2 p;
    if (t)
      p = {uniform(t->box.minX(), t->box.maxX()), uniform(t->box.minY(), t->box.maxY())};
    else
      p = {uniform(0, kScreenW), uniform(0, kScreenH)};
    // Rounded before the test, because rounding can shift a point by up to 0.125 and so into a
    // forbidden box.
    p = {quarter(p.x), quarter(p.y)};
    if (allowed(p)) {
      out = p;
      return true;
    }
  }
  return false;
}

void Monkey::planWait(int frames, const char* kind) {
  // An empty entry is a frame without input.
  for (int i = 0; i < frames; ++i) plan_.emplace_back();
  eng::trace("monkey", {{"n", std::int64_t(performed_)},
                        {"kind", std::string(kind)},
                        {"frames", std::int64_t(frames)}});
}

void Monkey::planBack() {
  // For a key, the phase only tells press from release: feed reads Began as pressed and anything
  // else as released. The two fall on successive frames.
  plan_.push_back({Input{true, eng::TouchPhase::Began, {}}});
  plan_.push_back({Input{true, eng::TouchPhase::Ended, {}}});
  eng::trace("monkey", {{"n", std::int64_t(performed_)}, {"kind", std::string("back")}});
}

void Monkey::planTap(bool soundButton) {
  eng::Vec2 p;
  bool found = false;
  if (soundButton) {
    const eng::Scene* scene = eng::Director::instance().getRunningScene();
    const eng::Node* button = scene ? scene->findByName("soundButton") : nullptr;
    if (button && eng::isVisibleOnStage(button)) {
      eng::Rect box = worldBox(button);
      p = {quarter(box.midX()), quarter(box.midY())};
      found = allowed(p);
    }
  }
  // A sound button that is missing, hidden or too near a "yes" turns into an ordinary aimed tap.
  // If no allowed point turns up in eight tries, the event becomes a one-frame wait, so it still
  // counts towards the total.
  if (!found && !pickPoint(p, true)) return planWait(1, "wait");
  // With 0 the touch ends on the frame after it began, with 3 on the fourth frame after.
  int hold = between(0, 3);
  bool cancel = uniform(0, 1) < 0.05;
  plan_.push_back({Input{false, eng::TouchPhase::Began, p}});
  for (int i = 0; i < hold; ++i) plan_.emplace_back();
  plan_.push_back({Input{false, cancel ? eng::TouchPhase::Cancelled : eng::TouchPhase::Ended, p}});
  eng::trace("monkey", {{"n", std::int64_t(performed_)},
                        {"kind", std::string(found    ? "sound"
                                             : cancel ? "tap-cancel"
                                                      : "tap")},
                        {"x", p.x},
                        {"y", p.y}});
}

void Monkey::planDrag() {
  eng::Vec2 from, to;
  if (!pickPoint(from, uniform(0, 1) < 0.75) || !pickPoint(to, uniform(0, 1) < 0.6))
    return planWait(1, "wait");
  int moves = between(2, 20);
  bool cancel = uniform(0, 1) < 0.03;
  plan_.push_back({Input{false, eng::TouchPhase::Began, from}});
  // Four moves from x 100 to x 200 go to 125, 150, 175 and 200, so the last move already reaches
  // the end point.
  for (int i = 1; i <= moves; ++i) {
    eng::Vec2 p = from + (to - from) * (double(i) / moves);
    p = {quarter(p.x), quarter(p.y)};
    // A straight line can cross a "yes" box even when its ends do not.
    if (!allowed(p)) {
      // The last planned entry is the touch's start or its previous move, both of which passed the
      // check, so the cancel falls on an allowed point.
      plan_.push_back({Input{false, eng::TouchPhase::Cancelled, plan_.back().back().point}});
      eng::trace("monkey", {{"n", std::int64_t(performed_)},
                            {"kind", std::string("drag-cut")},
                            {"x", from.x},
                            {"y", from.y}});
      return;
    }
    plan_.push_back({Input{false, eng::TouchPhase::Moved, p}});
  }
  plan_.push_back({Input{false, cancel ? eng::TouchPhase::Cancelled : eng::TouchPhase::Ended, to}});
  eng::trace("monkey", {{"n", std::int64_t(performed_)},
                        {"kind", std::string(cancel ? "drag-cancel" : "drag")},
                        {"x", from.x},
                        {"y", from.y},
                        {"x2", to.x},
                        {"y2", to.y},
                        {"frames", std::int64_t(moves)}});
}

void Monkey::planNext() {
  // Both lists must be fresh before anything is drawn, since pickPoint and allowed read them.
  targets_ = currentTargets();
  forbidden_ = forbiddenBoxes();
  double r = uniform(0, 1);
  if (r < kTapShare)
    planTap(false);
  else if (r < kDragShare)
    planDrag();
  else if (r < kBackShare)
    planBack();
  else if (r < kSoundShare)
    planTap(true);
  else if (r < kLongWaitShare)
    planWait(between(kLongWaitMin, kLongWaitMax), "long-wait");
  else
    planWait(between(kShortWaitMin, kShortWaitMax), "wait");
}

// Hands one frame's input to the director. The screen may have changed since
// the event was planned (a dialog sliding in): a touch that would now land
// near a "yes" is cancelled where it is instead.
void Monkey::feed(const FrameInputs& inputs) {
  auto& d = eng::Director::instance();
  bool touches = false;
  // Frames with only keys or no input skip the scene walk that collects the boxes.
  for (auto& in : inputs) touches |= !in.key;
  if (touches) forbidden_ = forbiddenBoxes();
  for (auto& in : inputs) {
    if (in.key) {
      d.queueKey(eng::KeyCode::Back, in.phase == eng::TouchPhase::Began);
      continue;
    }
    bool ending = in.phase == eng::TouchPhase::Ended || in.phase == eng::TouchPhase::Cancelled;
    if (!allowed(in.point)) {
      // The cancel goes to the last point actually sent, not the refused one. The rest of the plan
      // is dropped with it, as it belongs to a touch that is now over.
      if (touching_) d.queueTouch(eng::TouchPhase::Cancelled, 1, lastPoint_);
      touching_ = false;
      plan_.clear();
      // frame() has already counted this event, so one is taken off to match the number its
      // planning was traced under.
      eng::trace("monkey", {{"n", std::int64_t(performed_ - 1)}, {"kind", std::string("cut")}});
      return;
    }
    if (in.phase != eng::TouchPhase::Began && !touching_) continue;
    d.queueTouch(in.phase, 1, in.point);
    touching_ = !ending;
    lastPoint_ = in.point;
  }
}

void Monkey::frame() {
  if (finished_) return;
  if (plan_.empty()) {
    // Reached only once the last event's input has all been handed over, so `finished` never cuts
    // an event short.
    if (performed_ >= total_) {
      finished_ = true;
      return;
    }
    if (granted_ <= 0) return;
    planNext();
    ++performed_;
    --granted_;
  }
  if (plan_.empty()) return;
  // Taken out of the queue before feeding, because feed may clear plan_ and would otherwise
  // destroy the entry it is reading.
  FrameInputs inputs = std::move(plan_.front());
  plan_.pop_front();
  feed(inputs);
}

// ---------------------------------------------------------- the deep monkey

DeepMonkey::DeepMonkey(long events, std::uint64_t seed, autoplay::Player::StepHook onStep,
                       autoplay::Player::StepHook onReady)
    : monkey_(events, seed, false), rng_(seed ^ 0x9e3779b97f4a7c15ull) {
  // Both hooks record that the walkthrough is active before passing the call on. They hold `this`,
  // so the object must stay at the same address while player_ lives.
  player_ = std::make_unique<autoplay::Player>(
      [this, onStep](const std::string& screen, int index, const std::string& label) {
        stirred_ = true;
        if (onStep) onStep(screen, index, label);
      },
      [this, onReady](const std::string& screen, int index, const std::string& label) {
        stirred_ = offered_ = true;
        if (onReady) onReady(screen, index, label);
      });
}

void DeepMonkey::startBurst(const char* why) {
  const long events = std::uniform_int_distribution<long>(1, kMaxBurst)(rng_);
  eng::trace("monkey", {{"n", std::int64_t(monkey_.performed())},
                        {"kind", std::string("burst")},
                        {"why", std::string(why)},
                        {"events", std::int64_t(events)}});
  // Granting more than is left does no harm: Monkey::frame checks the total before it looks at the
  // grant.
  monkey_.grant(events);
  bursting_ = true;
}

// The exit dialog the monkey opened: a burst over it, then the back key, then
// a wait for it to slide away (another burst if it is still there).
void DeepMonkey::shakeDialog() {
  auto& d = eng::Director::instance();
  // closing_ is the state: 0 is before the back key, 1 means it is down and must be released on
  // the next frame, and from 2 on it counts the wait. The dialog gets its burst first, and the key
  // only on a later frame.
  if (closing_ == 0 && !dialogShaken_) {
    dialogShaken_ = true;
    startBurst("dialog");
  } else if (closing_ == 0) {
    eng::trace("monkey", {{"n", std::int64_t(monkey_.performed())},
                          {"kind", std::string("back")},
                          {"why", std::string("dialog")}});
    d.queueKey(eng::KeyCode::Back, true);
    closing_ = 1;
  } else if (closing_ == 1) {
    d.queueKey(eng::KeyCode::Back, false);
    closing_ = 2;
  } else if (!quitButtonShown() || ++closing_ >= kDialogFrames) {
    // Starting over after the wait ran out means a dialog that is still open gets a new burst and
    // another back key.
    closing_ = 0;
    dialogShaken_ = false;
  }
}

void DeepMonkey::frame() {
  if (monkey_.finished()) return;
  if (bursting_) {
    monkey_.frame();
    // Idle means that the last planned input is out too, so the walkthrough never resumes while a
    // monkey touch is down.
    if (monkey_.idle()) bursting_ = false;
    return;
  }
  // Cleared before player_->frame(), whose hooks set them again for this frame.
  stirred_ = offered_ = false;
  // closing_ keeps this branch going even if the dialog vanishes early, so a pressed back key
  // still gets its release.
  if (!player_->touching() && (closing_ > 0 || quitButtonShown())) {
    quiet_ = 0;
    shakeDialog();
    return;
  }
  // A burst may have closed the dialog by itself; the next one must get its own burst.
  dialogShaken_ = false;
  player_->frame();
  quiet_ = stirred_ ? 0 : quiet_ + 1;
  // Only while the walkthrough holds no touch: its steps stay whole.
  if (player_->touching()) return;
  if (offered_ && std::uniform_real_distribution<double>(0, 1)(rng_) < kBurstShare) {
    startBurst("step");
  } else if (quiet_ >= kQuietFrames) {
    quiet_ = 0;
    startBurst("quiet");
  }
  // The monkey's last event may be the one that ends the run.
  if (!bursting_ && monkey_.performed() >= monkey_.total()) monkey_.frame();
}

} // namespace monkey
