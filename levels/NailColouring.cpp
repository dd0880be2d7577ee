#include "levels/NailColouring.h"

#include "engine/node.h"
#include "engine/particles.h"

#include <algorithm>

namespace {

// The nail brush's pulse while it waits, so that a new pulse can stop the
// one before it (two would fight over the scale).
constexpr int kPulseTag = 0x7a11;
constexpr double kGlideSeconds = 0.3;
constexpr double k4by3 = 4.0 / 3.0;
// The thank-you popup is popup 2; it stops at this frame.
constexpr int kThanksPopupRest = 60;

// A design fills in by one a counted move up to 240, a nail by two up to
// 230; the next move over it makes it full. Every 20th counted move swishes.
// The nail brush counts every nail it meets, painted or not, on one count
// for all ten, so a brush over several nails swishes sooner.
RubRule paint(int limit, int step, bool quiet, bool countsEveryMeeting) {
  RubRule r;
  r.countsEveryMeeting = countsEveryMeeting;
  r.mode = RubRule::Mode::Fill;
  r.limit = limit;
  r.step = step;
  r.soundEvery = 20;
  r.sound = "sounds/nail-polish-brush.mp3";
  r.quiet = quiet;
  return r;
}

} // namespace

const char* const NailColouringLevel::kDesignBrush = "design brush";
const char* const NailColouringLevel::kNailBrush = "nail brush";
const char* const NailColouringLevel::kDone = "done";
const std::array<const char*, 4> NailColouringLevel::kCategory = {"category 1", "category 2",
                                                                  "category 3", "category 4"};

// ---------------------------------------------------------------- building

void NailColouringLevel::buildSalon() {
  designBrush_ = lookup(sceneRoot_, salon_.designBrush);
  nailBrush_ = lookup(sceneRoot_, salon_.nailBrush);
  doneButton_ = lookup(sceneRoot_, salon_.doneButton);
  for (std::size_t i = 0; i < targets_.size(); ++i)
    targets_[i] = lookup(sceneRoot_, salon_.targets[i]);
  for (std::size_t i = 0; i < nails_.size(); ++i) nails_[i] = lookup(sceneRoot_, salon_.nails[i]);

  // Four categories of two pages of three cells; the first two fly.
  std::vector<std::string> folders(salon_.folders.begin(), salon_.folders.end());
  grid_.build(lookup(sceneRoot_, salon_.grid), folders, 2, salon_.places);
  grid_.flyingCategories = 2;
  for (const char* b : salon_.categoryButtons) photoHidden_.push_back(lookup(sceneRoot_, b));

  // The shared rows, in the order the touches are tested: the brushes (a
  // touch on one takes it up and ends the tests), the done button (the
  // tests go on), the category buttons (they stay: choose again).
  using Level = NailColouringLevel;
  using enum ActionKind;
  std::vector<ActionRow<Level>> rows = {
      {.label = kDesignBrush,
       .kind = Rub,
       .node = salon_.designBrush,
       .targets = {salon_.targets[2]},
       .home = salon_.designBrushHome,
       .sound = "",
       .rub = paint(240, 1, salon_.quietWhenPainted, false),
       .number = 1,
       .then = &Level::designPainted,
       .picked = &Level::brushPicked,
       .released = &Level::brushReleased,
       .walkAfter = kCategory[2]},
      {.label = kNailBrush,
       .kind = Rub,
       .node = salon_.nailBrush,
       .targets = {salon_.nails[0], salon_.nails[1], salon_.nails[2], salon_.nails[3],
                   salon_.nails[4], salon_.nails[5], salon_.nails[6], salon_.nails[7],
                   salon_.nails[8], salon_.nails[9]},
       .home = salon_.nailBrushHome,
       .sound = "",
       .rub = paint(230, 2, salon_.quietWhenPainted, true),
       .number = 2,
       .then = &Level::nailsPainted,
       .picked = &Level::brushPicked,
       .released = &Level::brushReleased,
       .walkAfter = kCategory[3]},
      {.label = kDone,
       .node = salon_.doneButton,
       .plays = salon_.doneAnimation,
       .sound = "",
       .endsTests = false,
       .then = &Level::doneTapped,
       .walkAfter = kNailBrush},
  };
  // The walkthrough decorates category by category, the design brush before
  // the last (its colour is for the nail brush).
  const char* const walkAfter[4] = {salon_.walkFrom, kCategory[0], kCategory[1], kDesignBrush};
  for (std::size_t i = 0; i < kCategory.size(); ++i)
    rows.push_back({.label = kCategory[i],
                    .node = salon_.categoryButtons[i],
                    .sound = "", // after the grid has stopped the effects
                    .stays = true,
                    .number = int(i) + 1,
                    .then = &Level::chooseCategory,
                    .walkAfter = walkAfter[i]});
  addActions(this, rows);
  pulseOnceApplied(kDone);
}

LevelBase::Step NailColouringLevel::decorationBegins(const eng::TimelinePtr& buttons) {
  return then([this, buttons] {
    if (buttons) buttons->play("ButtonAni", true);
    for (const char* c : kCategory) offer(action(c));
    offer(action(kDone));
    if (doneButton_) doneButton_->setVisible(true);
  });
}

// ---------------------------------------------------------------- touches

bool NailColouringLevel::levelTouchBegan(eng::Vec2 p) {
  touchClaimed_ = true;
  // The rows first; the grid is never open together with a payment row, so
  // testing it after them keeps the order of the story.
  if (touchActions(p)) return touchClaimed_;
  ChoiceGrid::Pick pick;
  switch (grid_.touch(p, pick)) {
  case ChoiceGrid::Touch::Arrow:
    return false;
  case ChoiceGrid::Touch::Cell:
    cellPicked(pick);
    return true;
  case ChoiceGrid::Touch::None:
    break;
  }
  return true;
}

// ---------------------------------------------------------------- the decoration

void NailColouringLevel::chooseCategory(int n) {
  grid_.open(n - 1);
  playEffect(salon_.categorySound);
  // A brush that is out goes away, its drag cancelled.
  for (const char* label : {kDesignBrush, kNailBrush}) {
    PlayerAction& a = action(label);
    offer(a, false);
    a.dragging = false;
    if (a.node) a.node->setVisible(false);
  }
  if (nailBrush_) nailBrush_->stopActionByTag(kPulseTag);
  touchClaimed_ = false;
}

void NailColouringLevel::cellPicked(const ChoiceGrid::Pick& pick) {
  int c = pick.category + 1; // the category as the files number it
  std::string n = std::to_string(pick.number);
  grid_.close();
  somethingApplied_ = true;
  if (explosion_) explosion_->resetSystem();
  playEffect(salon_.voice + std::to_string(c) + ".mp3");
  std::string folder = salon_.folders[std::size_t(pick.category)];
  switch (c) {
  case 1:
  case 2:
    grid_.place(pick.category, folder + n + ".png", pick.cell, targets_[std::size_t(c - 1)]);
    break;
  case 3: {
    // A new design starts see-through; the brush paints it in.
    if (auto* design = dynamic_cast<eng::Sprite*>(targets_[2])) {
      design->setTexture(folder + n + ".png");
      design->setOpacity(0);
    }
    PlayerAction& brush = action(kDesignBrush);
    for (RubTarget& t : brush.targets) t.done = false;
    offer(brush);
    if (designBrush_) {
      // A glide still under way would take it from its place.
      designBrush_->stopAllActions();
      designBrush_->setPosition(salon_.designBrushAt);
      designBrush_->setVisible(true);
    }
    break;
  }
  case 4: {
    // Nails brushed to 200 or more keep their colour.
    for (std::size_t i = 0; i < nails_.size(); ++i) {
      auto* nail = dynamic_cast<eng::Sprite*>(nails_[i]);
      if (!nail || nail->getOpacity() >= 200) continue;
      nail->setTexture(std::string(salon_.polishFolders[i < 5 ? 0 : 1]) + n + "/" +
                       std::to_string(i % 5) + ".png");
      nail->setOpacity(0);
    }
    offer(action(kNailBrush));
    if (nailBrush_) {
      nailBrush_->stopAllActions(); // a glide, a pulse: it starts afresh here
      nailBrush_->setScale(1.0);
      nailBrush_->setPosition(salon_.nailBrushAt);
      nailBrush_->setVisible(true);
    }
    if (salon_.nailBrushPulses) pulseNailBrush();
    break;
  }
  default:
    break;
  }
}

void NailColouringLevel::brushPicked(int n) {
  if (n == 2 && salon_.nailBrushPulses && nailBrush_) {
    nailBrush_->stopActionByTag(kPulseTag);
    nailBrush_->setScale(1.0);
  }
}

void NailColouringLevel::brushReleased(int n) {
  if (n != 2 || !salon_.nailBrushPulses) return;
  runChain({wait(kGlideSeconds), then([this] {
              const PlayerAction& a = action(kNailBrush);
              if (a.enabled && !a.dragging) pulseNailBrush();
            })});
}

void NailColouringLevel::pulseNailBrush() {
  if (!nailBrush_) return;
  nailBrush_->stopActionByTag(kPulseTag);
  if (eng::Action* pulse = scaleUpDown(nailBrush_, 0.3, 1.1, 1.0)) pulse->setTag(kPulseTag);
}

// A finished brush glides to its rest and is put away 0.3 s later, unless
// its category was picked again meanwhile.
void NailColouringLevel::putAway(eng::Node* brush) {
  const char* label = brush == designBrush_ ? kDesignBrush : kNailBrush;
  runChain({wait(kGlideSeconds), then([this, brush, label] {
              if (brush && !action(label).enabled) brush->setVisible(false);
            })});
}

void NailColouringLevel::designPainted() {
  putAway(designBrush_);
}

void NailColouringLevel::nailsPainted() {
  // All ten nails are done: no more polish in this visit.
  offer(action(kCategory[3]), false);
  if (nailBrush_) {
    nailBrush_->stopAllActions();
    nailBrush_->runAction(eng::moveTo(kGlideSeconds, salon_.nailBrushRest));
  }
  putAway(nailBrush_);
}

void NailColouringLevel::doneTapped() {
  if (doneButton_) {
    reSetNode(doneButton_);
    doneButton_->setVisible(false);
  }
  // Hidden is closed: no cell of it can be picked during the payment.
  grid_.close();
  for (const char* label : {kDesignBrush, kNailBrush}) {
    PlayerAction& a = action(label);
    offer(a, false);
    a.dragging = false;
    if (a.node) a.node->setVisible(false);
  }
  if (nailBrush_) nailBrush_->stopActionByTag(kPulseTag);
  for (const char* c : kCategory) offer(action(c), false);
  runChain({wait(k4by3), restart(explosion_), wait(1), playOnce(sceneTimeline_, "MoneyBgComing"),
            wait(k4by3), then([this] { paymentBegins(); })});
}

// ---------------------------------------------------------------- the ending

std::vector<LevelBase::Step> NailColouringLevel::thankYou() {
  return {wait(1.5),   restart(explosion_),
          wait(1),     playOnce(sceneTimeline_, "RemoveMoneyBag"),
          wait(2),     popupCome(2),
          wait(k4by3), popupSpeak(2, "sounds/ThanksPop/1.mp3", "lipAni1"),
          wait(2),     popupOut(2, kThanksPopupRest),
          wait(2),     showLevelUp()};
}

// ---------------------------------------------------------------- the walkthrough

std::string NailColouringLevel::walkPick(int category, int number) {
  const std::string button = kCategory[std::size_t(category - 1)];
  // The grid keeps its page from one category to the next.
  int perPage = std::max(1, int(salon_.places.size()));
  for (int page = (number - 1) / perPage; walkPage_ != page; walkPage_ = (walkPage_ + 1) % 2)
    walkStep(ChoiceGrid::arrowStep("grid: next page", +1, gridOf, offered), button);
  std::string cell = "category " + std::to_string(category) + ": picture " + std::to_string(number);
  walkStep(ChoiceGrid::cellStep(cell, category - 1, number, gridOf, offered), button);
  return cell;
}

void NailColouringLevel::walkPhoto(int category, const std::string& after) {
  std::string label = "photo";
  autoplay::Step s = photoStep(label);
  s.ready = [ready = s.ready, category](eng::Node* layer) {
    auto* level = dynamic_cast<NailColouringLevel*>(layer);
    eng::Node* landed = level ? level->target(category) : nullptr;
    return ready(layer) && landed && landed->isVisible();
  };
  walkStep(s, after);
}
