// The monkey aims at what can react, keeps away from the quit button, and
// plays all of its events; the deep monkey keeps a walkthrough's taps off the
// exit dialog it opened.
#include "harness.h"

#include "app/Monkey.h"
#include "base/Autoplay.h"
#include "engine/action.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Stage {
  harness::Harness h;
  std::shared_ptr<eng::Scene> scene = eng::Scene::create();
  std::shared_ptr<eng::Layer> layer = eng::Layer::create();
  std::map<std::string, int> pressed;

  Stage() {
    layer->setName("MonkeyStage");
    scene->addChild(layer);
  }
  eng::MenuItemImage* item(eng::Menu* menu, const std::string& name, eng::Vec2 at) {
    auto it = eng::MenuItemImage::create("soundOn.png", "soundOn.png",
                                         [this, name](eng::MenuItemImage*) { ++pressed[name]; });
    it->setName(name);
    it->setPosition(at);
    menu->addChild(it);
    return it.get();
  }
  eng::Menu* menu() {
    auto m = eng::Menu::create();
    layer->addChild(m);
    return m.get();
  }
  eng::Sprite* sprite(const std::string& name, eng::Vec2 at) {
    auto s = eng::Sprite::create("soundOn.png");
    s->setName(name);
    s->setPosition(at);
    layer->addChild(s);
    return s.get();
  }
};

const monkey::Target* targetFor(const std::vector<monkey::Target>& all, const eng::Node* n) {
  for (auto& t : all)
    if (t.node == n) return &t;
  return nullptr;
}

TEST(Monkey, AimsAtControlsThatCanReactAndAtVisiblePictures) {
  Stage s;
  eng::Menu* on = s.menu();
  eng::Menu* off = s.menu();
  off->setEnabled(false);
  auto* enabled = s.item(on, "enabled", {100, 100});
  auto* disabled = s.item(on, "disabled", {200, 100});
  disabled->setEnabled(false);
  auto* hidden = s.item(on, "hidden", {300, 100});
  hidden->setVisible(false);
  auto* inOffMenu = s.item(off, "inOffMenu", {400, 100});
  auto* picture = s.sprite("picture", {320, 480});
  auto* offScreen = s.sprite("offScreen", {2000, 480});
  auto* flat = s.sprite("flat", {320, 600});
  flat->setContentSize({0, 0});
  auto* underHidden = s.sprite("underHidden", {320, 700});
  underHidden->setVisible(false);
  auto child = eng::Sprite::create("soundOn.png");
  underHidden->addChild(child);
  s.h.run(s.scene);
  s.h.step(1);

  auto targets = monkey::currentTargets();
  struct Case {
    const char* what;
    const eng::Node* node;
    bool target;
    bool control;
  };
  const Case cases[] = {
      {"enabled item of an enabled menu", enabled, true, true},
      {"disabled item", disabled, true, false},
      {"hidden item", hidden, false, false},
      {"item of a disabled menu", inOffMenu, true, false},
      {"visible picture", picture, true, false},
      {"picture off the screen", offScreen, false, false},
      {"picture without a size", flat, false, false},
      {"picture under a hidden parent", child.get(), false, false},
  };
  for (const Case& c : cases) {
    const monkey::Target* t = targetFor(targets, c.node);
    EXPECT_EQ(t != nullptr, c.target) << c.what;
    // Controls that can react weigh more; the others are plain pictures.
    if (t) {
      EXPECT_EQ(t->weight > 1, c.control) << c.what;
    }
  }
  for (auto& t : targets) {
    EXPECT_GE(t.box.minX(), 0);
    EXPECT_LE(t.box.maxX(), 640);
  }
}

TEST(Monkey, PlaysEveryEventAndNeverTouchesYesEvenWhileItMoves) {
  Stage s;
  eng::Menu* m = s.menu();
  // A big quit button sweeping across the screen, as a dialog sliding in.
  auto* yes = s.item(m, "yes", {320, 480});
  yes->setScale(4);
  yes->runAction(
      eng::repeatForever(eng::seq(eng::moveTo(0.7, {100, 200}), eng::moveTo(0.5, {540, 800}))));
  yes->setCallback([](eng::MenuItemImage*) { eng::Director::instance().end(9); });
  s.item(m, "go", {560, 100});
  // The hidden "yes" of a closed dialog is kept clear as well.
  auto* closed = s.sprite("yes", {100, 850});
  closed->setScale(3);
  closed->setVisible(false);
  int closedTouched = 0;
  auto listener = eng::TouchListener::create();
  listener->onTouchBegan = [&](eng::Touch& t) {
    auto box = closed->getBoundingBox();
    if (box.containsPoint(t.location)) ++closedTouched;
    return false;
  };
  s.h.director().getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
  s.h.run(s.scene);

  monkey::Monkey monkey(4000, 3);
  s.h.director().setFrameHook([&] { monkey.frame(); });
  for (int i = 0; i < 200000 && !monkey.finished() && !s.h.director().hasEnded(); ++i) s.h.step(1);
  s.h.director().setFrameHook({});

  EXPECT_FALSE(s.h.director().hasEnded());
  EXPECT_TRUE(monkey.finished());
  EXPECT_EQ(monkey.performed(), 4000);
  EXPECT_EQ(monkey.summary(), "monkey: seed 3, 4000 events");
  EXPECT_EQ(closedTouched, 0);
  EXPECT_GT(s.pressed["go"], 0); // aimed taps find the small button
  EXPECT_EQ(s.pressed["yes"], 0);
}

TEST(Monkey, SameSeedSameInput) {
  auto kinds = [](std::uint64_t seed) {
    Stage s;
    s.item(s.menu(), "go", {560, 100});
    s.sprite("picture", {320, 480});
    s.h.run(s.scene);
    s.h.clearTrace();
    monkey::Monkey monkey(500, seed);
    s.h.director().setFrameHook([&] { monkey.frame(); });
    while (!monkey.finished()) s.h.step(1);
    s.h.director().setFrameHook({});
    std::string all;
    for (auto& r : s.h.events("monkey")) all += r.json() + "\n";
    return all;
  };
  std::string a = kinds(5);
  EXPECT_EQ(a, kinds(5));
  EXPECT_NE(a, kinds(6));
}

// A screen whose walkthrough taps its middle again and again, where the exit
// dialog's "yes" shows while the dialog is open. The back key opens and
// closes the dialog; it starts open.
class TappedScreen : public eng::Layer, public autoplay::Playable {
public:
  std::vector<autoplay::Step> walkthrough() override {
    std::vector<autoplay::Step> steps(400);
    for (auto& st : steps) {
      st.label = "middle";
      st.from = [](eng::Node*) { return eng::Vec2{320, 480}; };
    }
    return steps;
  }
};

TEST(DeepMonkey, ClosesTheExitDialogItFindsAndNoWalkthroughTapLandsOnYes) {
  harness::Harness h;
  auto scene = eng::Scene::create();
  auto screen = std::make_shared<TappedScreen>();
  screen->setName("TappedScreen");
  scene->addChild(screen);
  auto menu = eng::Menu::create();
  screen->addChild(menu);
  int quits = 0;
  auto yes = eng::MenuItemImage::create("soundOn.png", "soundOn.png",
                                        [&](eng::MenuItemImage*) { ++quits; });
  yes->setName("yes");
  yes->setPosition({320, 480});
  yes->setScale(3);
  menu->addChild(yes);
  auto keys = eng::KeyListener::create();
  keys->onKeyReleased = [&](eng::KeyCode k) {
    if (k == eng::KeyCode::Back) yes->setVisible(!yes->isVisible());
  };
  // Touches on the middle while the dialog is closed: the walkthrough's (the
  // monkey keeps clear of "yes" boxes, hidden or not).
  int walked = 0;
  auto touches = eng::TouchListener::create();
  touches->onTouchBegan = [&](eng::Touch& t) {
    if (!yes->isVisible() && (t.location - eng::Vec2{320, 480}).length() < 1) ++walked;
    return false;
  };
  h.director().getEventDispatcher().addEventListenerWithFixedPriority(keys, 1);
  h.director().getEventDispatcher().addEventListenerWithFixedPriority(touches, -1);
  h.run(scene);
  h.clearTrace();

  monkey::DeepMonkey deep(300, 3);
  h.director().setFrameHook([&] { deep.frame(); });
  for (int i = 0; i < 200000 && !deep.finished(); ++i) h.step(1);
  h.director().setFrameHook({});

  EXPECT_TRUE(deep.finished());
  EXPECT_EQ(deep.summary(), "monkey: seed 3, 300 events");
  EXPECT_EQ(quits, 0);
  EXPECT_GT(walked, 0); // the walkthrough went on once the dialog was closed
  int closings = 0;
  for (auto& r : h.events("monkey"))
    if (r.str("kind") == "back" && r.str("why") == "dialog") ++closings;
  EXPECT_GT(closings, 0);
}

} // namespace
