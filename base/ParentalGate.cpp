#include "base/ParentalGate.h"

#include "base/Animations.h"
#include "base/Music.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/log.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"

#include <algorithm>

namespace {

constexpr const char* kName = "ParentalGate";
constexpr double kOnTop = 100; // over every dialog and panel of the screens

// Whether the world point lies in the node's box (in its parent's space).
bool hit(const eng::Node* node, eng::Vec2 world) {
  if (!node || !node->getParent() || !eng::isVisibleOnStage(node)) return false;
  return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(world));
}

void playEffect(const char* file) {
  Music sound;
  sound.playEffect(file);
}

} // namespace

bool ParentalGate::isOn() {
  return eng::Director::instance().settings().getBoolForKey(kSettingKey, false);
}

void ParentalGate::beforeLeaving(std::function<void()> open) {
  if (!open) return;
  if (!isOn()) {
    open();
    return;
  }
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  if (!scene) {
    eng::log("parental gate: no screen to ask on; nothing opened");
    return;
  }
  // One question at a time: a second link tapped under it cannot be.
  if (shown()) return;
  auto gate = std::make_shared<ParentalGate>();
  if (!gate->init(std::move(open))) {
    eng::log("parental gate: the question cannot be shown; nothing opened");
    return;
  }
  scene->addChild(gate, 1000);
}

ParentalGate* ParentalGate::shown() {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* gate = scene ? dynamic_cast<ParentalGate*>(scene->getChildByName(kName)) : nullptr;
  return gate && !gate->closed_ ? gate : nullptr;
}

ParentalGate::~ParentalGate() = default;

bool ParentalGate::init(std::function<void()> open) {
  setName(kName);
  setGlobalZOrder(kOnTop);
  open_ = std::move(open);

  auto question = eng::loadSceneFile("ParentalGate.csb");
  board_ = question ? question->getChildByName("board") : nullptr;
  auto find = [this](const std::string& name) {
    eng::Node* n = board_ ? board_->getChildByName(name) : nullptr;
    if (!n) eng::reportMissing("node", "ParentalGate.csb:board/" + name);
    return n;
  };
  bool complete = (back_ = find("back")) != nullptr;
  for (int d = 0; d < 10; ++d)
    complete = (keys_[std::size_t(d)] = find("key" + std::to_string(d))) != nullptr && complete;
  // Without its keys or its way back the question could not be answered
  // or left: better no link than a screen the child is stuck behind.
  if (!complete) return false;
  question->setPosition(320, 480);
  question->setAnchorPoint({0.5, 0.5});
  addChild(question);
  timeline_ = holdTimeline(question.get(), "ParentalGate.csb");
  timeline_->play("gateIn", false);

  auto& d = eng::Director::instance();
  for (int i = 0; i < kDigits; ++i) {
    int digit = int(d.random() % 10);
    // Three different digits read more plainly than "two, two, five".
    while (std::find(answer_.begin(), answer_.begin() + i, digit) != answer_.begin() + i)
      digit = (digit + 1) % 10;
    answer_[std::size_t(i)] = digit;
    std::string n = std::to_string(i + 1);
    if (auto* word = dynamic_cast<eng::Sprite*>(board_->getChildByName("word" + n)))
      word->setTexture("gate/word" + std::to_string(digit) + ".png");
    dots_[std::size_t(i)] = board_->getChildByName("dot" + n);
  }

  // Every touch is the question's while it is up.
  std::weak_ptr<eng::Node> self = handle();
  auto touch = eng::TouchListener::create();
  touch->setSwallowTouches(true);
  touch->onTouchBegan = [this, self](eng::Touch& t) {
    return !self.expired() && onTouchBegan(t.getLocation());
  };
  d.getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, this);
  // The back key is the question's alone while it is up: its listener is
  // in front of every screen's (the question is drawn over them all) and
  // keeps the key from those after it, also from a listener a late answer
  // of the promotion server adds while the question shows.
  backKey_ = eng::KeyListener::create();
  backKey_->setSwallowKeys(true);
  backKey_->onKeyPressed = [this, self](eng::KeyCode code) {
    if (self.expired() || closed_) return;
    if (code == eng::KeyCode::Back || code == eng::KeyCode::Backspace) goBack();
  };
  d.getEventDispatcher().addEventListenerWithSceneGraphPriority(backKey_, this);
  return true;
}

bool ParentalGate::onTouchBegan(eng::Vec2 world) {
  if (closed_) return false;
  if (hit(back_, world)) {
    goBack();
    return true;
  }
  for (int d = 0; d < 10; ++d)
    if (hit(keys_[std::size_t(d)], world)) {
      keyTapped(d);
      break;
    }
  return true;
}

void ParentalGate::keyTapped(int digit) {
  if (closed_ || digit < 0 || digit > 9) return;
  if (digit != answer_[std::size_t(entered_)]) {
    eng::log("parental gate: wrong answer; nothing opened");
    playEffect("sounds/wrong-tap.mp3");
    close();
    return;
  }
  playEffect("sounds/selection.mp3");
  if (eng::Node* key = keys_[std::size_t(digit)])
    key->runAction(eng::seq(eng::scaleTo(0.06, 0.9), eng::scaleTo(0.1, 1.0)));
  if (auto* on = dots_[std::size_t(entered_)] ? dots_[std::size_t(entered_)]->getChildByName("on")
                                              : nullptr)
    on->setVisible(true);
  if (++entered_ < kDigits) return;
  auto open = std::move(open_);
  close();
  if (open) open();
}

void ParentalGate::goBack() {
  if (closed_) return;
  playEffect("sounds/selection.mp3");
  close();
}

// The question goes at once and is released with the next frame (its
// listeners with it). The touch that closed it stays the question's: taking
// the listener away in the middle of that touch would hand it on to the
// screen underneath.
void ParentalGate::close() {
  closed_ = true;
  open_ = nullptr;
  // The screen's back key works again at once, not a frame later.
  eng::Director::instance().getEventDispatcher().removeEventListener(backKey_.get());
  setVisible(false);
  runAction(eng::call([this] { removeFromParent(); }));
}
