// What guides the child through a level, on level 1: the records of what is
// offered, what a hint points at and what a touch reached, and the idle
// nudge that comes back to a child who waits without touching.
#include "harness.h"
#include "level_fixture.h"

#include "engine/ui.h"
#include "levels/GamePlaySceneCollectMoney.h"
#include "levels/LevelBase.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct GuidanceTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;

  void start(bool idleHints = true) {
    if (h) h->director().setFrameHook({});
    h.reset();
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    if (!idleHints) h->settings().setBoolForKey(LevelBase::kIdleHintsKey, false);
    h->run(screens::level(1));
  }
  void TearDown() override {
    if (h) h->director().setFrameHook({});
  }
  LevelBase* level() { return dynamic_cast<LevelBase*>(h->find("GamePlaySceneCollectMoney")); }
  const PlayerAction& row(const std::string& label) { return *level()->findAction(label); }
  // Plays the walkthrough until the row is offered (coin 1 waits with no
  // hint: the story shows the hand only while a coin is dragged).
  void playUntilOffered(const std::string& label) {
    ASSERT_TRUE(h->playUntil(level(), label));
    ASSERT_TRUE(h->advanceUntil([&] { return row(label).enabled && level()->takesTouches(); }, 30));
  }
  static eng::Rect box(const eng::TraceRecord& r) {
    auto boxes = harness::boxesOf(r, "box");
    return boxes.empty() ? eng::Rect{} : boxes.front();
  }
  std::vector<eng::TraceRecord> hints(const std::string& source) {
    std::vector<eng::TraceRecord> out;
    for (auto& r : h->events("hint"))
      if (r.str("source") == source) out.push_back(r);
    return out;
  }
};

TEST_F(GuidanceTest, OffersHintsAndTouchesAreTraced) {
  start();
  ASSERT_TRUE(h->advanceUntil([&] { return row("girl wakes").enabled; }, 20));
  eng::Rect girl = level()->boxInLayer(row("girl wakes").node);
  auto offer = h->first("offer");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->str("label"), "girl wakes");
  EXPECT_EQ(offer->num("level"), 1);
  EXPECT_NEAR(box(*offer).origin.x, girl.origin.x, 0.1);
  EXPECT_NEAR(box(*offer).size.height, girl.size.height, 0.1);
  h->step();
  // The story's hand points at the girl.
  auto story = hints("story");
  ASSERT_FALSE(story.empty());
  EXPECT_TRUE(story.back().flag("shown"));
  EXPECT_TRUE(box(story.back()).intersectsRect(girl));

  // A tap beside everything reached no row; a tap on the girl reached hers,
  // and her hand goes.
  h->clearTrace();
  h->tap({600, 420});
  h->tap({girl.midX(), girl.midY()});
  h->step();
  auto touches = h->events("touch");
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0].num("x"), 600);
  EXPECT_EQ(touches[0].num("y"), 420);
  ASSERT_NE(touches[0].find("row"), nullptr);
  EXPECT_EQ(std::get<eng::TraceJson>(*touches[0].find("row")).text, "null");
  EXPECT_EQ(touches[1].str("row"), "girl wakes");
  story = hints("story");
  ASSERT_FALSE(story.empty());
  EXPECT_FALSE(story.back().flag("shown"));
}

TEST_F(GuidanceTest, TheCommonButtonsAreTracedWithTheBoxesTheyAreDrawnIn) {
  start();
  const LevelLayout& l = level()->layout();
  struct Want {
    const char* name;
    eng::Vec2 at;
    const eng::Node* node;
  };
  const Want wants[] = {{"home", l.homePosition, level()->homeButton()},
                        {"next", l.nextPosition, level()->nextButton()},
                        {"sound", l.soundPosition, level()->soundButton()}};
  auto buttons = h->events("button");
  ASSERT_EQ(buttons.size(), 3u); // level 1 has no photo button
  for (const Want& w : wants) {
    SCOPED_TRACE(w.name);
    auto it = std::find_if(buttons.begin(), buttons.end(),
                           [&](const eng::TraceRecord& r) { return r.str("name") == w.name; });
    ASSERT_NE(it, buttons.end());
    EXPECT_EQ(it->num("level"), 1);
    eng::Rect b = box(*it);
    EXPECT_NEAR(b.midX(), w.at.x, 0.1);
    EXPECT_NEAR(b.midY(), w.at.y, 0.1);
    ASSERT_NE(w.node, nullptr);
    EXPECT_NEAR(b.size.width, w.node->getContentSize().width, 0.1);
    EXPECT_GT(b.size.width, 0);
  }
}

TEST_F(GuidanceTest, TheNudgeComesAfterEightIdleSecondsAndGoesAtTheNextTouch) {
  start();
  playUntilOffered("coin 1");
  eng::Rect coin = level()->boxInLayer(row("coin 1").node);
  h->clearTrace();
  h->advance(LevelBase::kIdleSeconds - 0.2);
  EXPECT_FALSE(level()->idleNudgeShown());
  h->advance(0.3);
  ASSERT_TRUE(level()->idleNudgeShown());
  auto idle = hints("idle");
  ASSERT_EQ(idle.size(), 1u);
  EXPECT_TRUE(idle[0].flag("shown"));
  EXPECT_TRUE(box(idle[0]).intersectsRect(coin)); // the coin bobs as it waits
  // The hand's fingertip is on the coin, the hand above it on the screen.
  eng::Node* hand = level()->idleNudge();
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(hand->isVisible());
  eng::Rect drawn = level()->boxInLayer(hand);
  EXPECT_TRUE(coin.containsPoint({drawn.minX() + 0.36 * drawn.size.width, drawn.minY()}) ||
              drawn.minY() > coin.midY()); // on its way up and down over the coin
  // It taps: up and down over the coin.
  double y0 = hand->getPosition().y, lowest = y0, highest = y0;
  for (int f = 0; f < 30; ++f) {
    h->step();
    lowest = std::min(lowest, hand->getPosition().y);
    highest = std::max(highest, hand->getPosition().y);
  }
  EXPECT_GT(highest - lowest, 10);
  EXPECT_GE(drawn.minX(), 0);
  EXPECT_LE(drawn.maxY(), 960);
  // Not a sound, not a setting; the story waits as before.
  h->advance(5);
  for (auto& r : h->events("sound")) EXPECT_GT(std::abs(r.t - idle[0].t), 0.01) << r.str("file");
  EXPECT_TRUE(h->events("setting").empty());
  EXPECT_TRUE(row("coin 1").enabled);
  EXPECT_EQ(hints("idle").size(), 1u); // shown once, not again every frame

  // Any touch-down sends it away; it comes back after another idle while.
  h->touchBegin({600, 420});
  h->step();
  EXPECT_FALSE(level()->idleNudgeShown());
  EXPECT_FALSE(hand->isVisible());
  idle = hints("idle");
  ASSERT_EQ(idle.size(), 2u);
  EXPECT_FALSE(idle[1].flag("shown"));
  h->touchEnd({600, 420});
  h->advance(LevelBase::kIdleSeconds + 0.1);
  EXPECT_TRUE(level()->idleNudgeShown());

  // The child then plays the rest as ever.
  auto walk = level()->walkthrough();
  std::size_t i = 0;
  while (i < walk.size() && walk[i].label != "coin 1") ++i;
  for (; i + 1 < walk.size(); ++i) ASSERT_TRUE(h->play(walk[i], level())) << walk[i].label;
  EXPECT_TRUE(h->advanceUntil([&] { return h->find("GamePlaySceneCollectMoney/LevelUp"); }, 30));
  EXPECT_FALSE(level()->idleNudgeShown());
}

TEST_F(GuidanceTest, NoNudgeWhenTheSettingIsOffOrTheExitDialogIsOpen) {
  start(false);
  playUntilOffered("coin 1");
  h->advance(3 * LevelBase::kIdleSeconds);
  EXPECT_FALSE(level()->idleNudgeShown());
  EXPECT_TRUE(hints("idle").empty());
  // Read, not written.
  EXPECT_FALSE(h->settings().getBoolForKey(LevelBase::kIdleHintsKey, true));

  start();
  playUntilOffered("coin 1");
  h->back(); // the exit dialog
  h->advance(3 * LevelBase::kIdleSeconds);
  EXPECT_FALSE(level()->idleNudgeShown());
}

// The magazine's tick pulses once a design has been chosen, and stops,
// at its own size again, when it is tapped.
TEST_F(GuidanceTest, ATickPulsesOnceSomethingIsApplied) {
  h = std::make_unique<harness::Harness>();
  Policy::writeStartValues();
  h->run(screens::level(9));
  auto* l = dynamic_cast<LevelBase*>(h->find("GamePlaySceneMagzine"));
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(h->playUntil(l, "design 3"));
  ASSERT_TRUE(h->advanceUntil([&] { return l->findAction("design done")->enabled; }, 30));
  h->advance(1);
  EXPECT_FALSE(l->finisherPulses("design done")); // nothing chosen yet
  eng::Node* tick = l->findAction("design done")->node;
  double scale = tick->getScaleX();
  auto walk = l->walkthrough();
  std::size_t i = 0;
  while (i < walk.size() && walk[i].label != "design 3") ++i;
  for (; i < walk.size() && walk[i].label != "design done"; ++i)
    ASSERT_TRUE(h->play(walk[i], l)) << walk[i].label;
  ASSERT_LT(i, walk.size());
  h->advance(0.3);
  EXPECT_TRUE(l->finisherPulses("design done"));
  EXPECT_GT(tick->getScaleX(), scale);
  ASSERT_TRUE(h->play(walk[i], l));
  h->step();
  EXPECT_FALSE(l->finisherPulses("design done"));
  EXPECT_DOUBLE_EQ(tick->getScaleX(), scale);
}

// Tap targets on a small level of its own, on level 1's money stage: a
// coin, a note beside it and the whole stage, offered as each case needs.
class TargetsLevel : public LevelBase {
public:
  TargetsLevel() : LevelBase(testLevelLayout()) {}
  bool init(eng::PhysicsWorld* world) {
    setName("TargetsLevel");
    initLevel(world);
    loadSceneRoot("CollectMoneyScene1.csb");
    eng::Node* stage = lookup(sceneRoot_, "MoneyDropBg"); // the close-up, in view
    stage->setPosition(0, 0);
    stage->setVisible(true);
    addActions(this, kRows);
    for (auto& a : actions()) a.node->setVisible(true);
    LoadButton();
    return true;
  }
  void tapped() { ++taps; }
  void offerRow(const std::string& label) { offer(action(label)); }
  int taps = 0;
  static const std::vector<ActionRow<TargetsLevel>> kRows;
};

const std::vector<ActionRow<TargetsLevel>> TargetsLevel::kRows = {
    {.label = "stage", .node = "MoneyDropBg", .then = &TargetsLevel::tapped},
    {.label = "coin", .node = "MoneyDropBg/DecoItem1", .then = &TargetsLevel::tapped},
    {.label = "note", .node = "MoneyDropBg/DecoItem2", .then = &TargetsLevel::tapped},
};

struct TargetsTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  TargetsLevel* level = nullptr;
  void SetUp() override {
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    h->run(LevelBase::makeLevelScene<TargetsLevel>());
    h->advance(8); // past the loading screen
    level = dynamic_cast<TargetsLevel*>(h->find("TargetsLevel"));
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->takesTouches());
    h->clearTrace();
  }
  eng::Rect box(const std::string& label) {
    return level->boxInLayer(level->findAction(label)->node);
  }
  std::vector<std::string> faults() {
    std::vector<std::string> out;
    for (auto& r : h->events("content-rule")) out.push_back(r.str("rule") + ": " + r.str("name"));
    return out;
  }
};

TEST_F(TargetsTest, ASmallItemTakesTapsWithinAFingersSizeOfItsMiddle) {
  level->offerRow("coin");
  eng::Rect coin = box("coin");
  ASSERT_LT(coin.size.width, LevelBase::kFingerBox);
  EXPECT_TRUE(faults().empty());
  double grow = (LevelBase::kFingerBox - coin.size.width) / 2;
  h->tap({coin.minX() - grow + 1, coin.midY()}); // beside the drawing, inside the finger's box
  EXPECT_EQ(level->taps, 1);
  EXPECT_EQ(h->events("touch").back().str("row"), "coin");
  EXPECT_FALSE(h->played("sounds/wrong-tap.mp3"));
  level->offerRow("coin");
  h->tap({coin.minX() - grow - 2, coin.midY()}); // beyond it: a wrong tap
  EXPECT_EQ(level->taps, 1);
  EXPECT_TRUE(h->played("sounds/wrong-tap.mp3"));
}

// A picture drawn over an offered item's middle is named with the pixel
// there (the content check reads whether it is see-through); one drawn
// below it, or the common buttons, are not.
TEST_F(TargetsTest, APictureOverAnItemsMiddleIsTraced) {
  eng::Rect coin = box("coin");
  auto over = eng::Sprite::create("home.png");
  over->setPosition(coin.midX() + 10, coin.midY());
  level->addChild(over, 30);
  auto under = eng::Sprite::create("next.png");
  under->setPosition(coin.midX(), coin.midY());
  level->addChild(under, -1);
  level->offerRow("coin");
  auto covers = h->events("cover");
  ASSERT_EQ(covers.size(), 1u);
  EXPECT_EQ(covers[0].str("label"), "coin");
  EXPECT_NE(covers[0].str("picture").find("home.png"), std::string::npos);
  eng::Size size = over->getContentSize();
  EXPECT_NEAR(covers[0].num("x"), std::floor(size.width / 2 - 10), 1);
  EXPECT_NEAR(covers[0].num("y"), std::floor(size.height / 2), 1);
}

// A still item shows it waits: after half a second it pulses; taken, it is
// its own size again.
TEST_F(TargetsTest, AStillItemPulsesWhileItWaits) {
  level->offerRow("coin");
  eng::Node* coin = level->findAction("coin")->node;
  double scale = coin->getScaleX();
  h->advance(0.3);
  EXPECT_FALSE(level->waitPulses("coin"));
  h->advance(0.6);
  EXPECT_TRUE(level->waitPulses("coin"));
  double lowest = coin->getScaleX(), highest = lowest;
  for (int f = 0; f < 40; ++f) {
    h->step();
    lowest = std::min(lowest, coin->getScaleX());
    highest = std::max(highest, coin->getScaleX());
  }
  EXPECT_GT(highest - lowest, 0.03);
  eng::Rect b = box("coin");
  h->tap({b.midX(), b.midY()});
  EXPECT_EQ(level->taps, 1);
  EXPECT_FALSE(level->waitPulses("coin"));
  EXPECT_DOUBLE_EQ(coin->getScaleX(), scale);
}

TEST_F(TargetsTest, TargetsThatHideOrCrowdAnotherAreContentFaults) {
  // Apart, each with room for a finger: no fault.
  level->offerRow("coin");
  level->offerRow("note");
  EXPECT_TRUE(faults().empty()) << faults().front();
  // The note drawn close beside the coin: the coin's finger box reaches it.
  level->offerRow("coin"); // still on: offering again says nothing
  EXPECT_TRUE(faults().empty());
  eng::Node* note = level->findAction("note")->node;
  eng::Rect coin = box("coin");
  note->setPosition(note->getPosition() + eng::Vec2{coin.maxX() + 1 - box("note").minX(), 0});
  h->tap({box("note").midX(), box("note").midY()}); // taken, and offered again:
  level->offerRow("note");
  auto f = faults();
  ASSERT_FALSE(f.empty());
  EXPECT_NE(f[0].find("crowded"), std::string::npos) << f[0];
  // The coin half off the left edge.
  h->tap({box("coin").midX(), box("coin").midY()}); // taken
  h->clearTrace();
  eng::Node* coinNode = level->findAction("coin")->node;
  coinNode->setPosition(coinNode->getPosition() + eng::Vec2{-box("coin").midX(), 0});
  level->offerRow("coin");
  f = faults();
  ASSERT_FALSE(f.empty());
  EXPECT_NE(f[0].find("off the screen"), std::string::npos) << f[0];
  // The whole stage, tested first, drawn over the coin's middle.
  h->clearTrace();
  level->offerRow("stage");
  f = faults();
  ASSERT_FALSE(f.empty());
  EXPECT_NE(f[0].find("covers another's middle"), std::string::npos) << f[0];
  EXPECT_NE(f[0].find("\"stage\" and \"coin\""), std::string::npos) << f[0];
}

} // namespace
