// Level 1, collect money: the whole story played by its walkthrough with the
// script's timings, and the moments a player can get wrong: tapping too
// early, letting a coin go beside the slot, the tapped last sticker, leaving
// by home during the phone call or by next, and touches while the scene's
// touches are off.
#include "harness.h"

#include "levels/Levels.h"

#include "engine/log.h"
#include "engine/particles.h"
#include "engine/ui.h"
#include "levels/GamePlaySceneCollectMoney.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr double k4by3 = 4.0 / 3.0;

struct Level1Test : ::testing::Test {
  std::unique_ptr<harness::Harness> h;

  void SetUp() override {
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    h->run(screens::level(1));
  }
  void TearDown() override { h->director().setFrameHook({}); }

  GamePlaySceneCollectMoney* level() {
    return dynamic_cast<GamePlaySceneCollectMoney*>(h->find("GamePlaySceneCollectMoney"));
  }
  double now() { return h->director().getGameTime(); }
  // Plays the walkthrough up to (not including) the step labelled so.
  // Steps already played are not played again.
  void playTo(const std::string& label) {
    if (walk.empty()) walk = level()->walkthrough();
    for (; done < walk.size() && walk[done].label != label; ++done)
      ASSERT_TRUE(h->play(walk[done], level())) << walk[done].label;
  }
  std::vector<autoplay::Step> walk;
  std::size_t done = 0;
  // The walkthrough's step of that label.
  autoplay::Step step(const std::string& label) {
    for (auto& s : level()->walkthrough())
      if (s.label == label) return s;
    ADD_FAILURE() << "no step " << label;
    return {};
  }
  const PlayerAction& row(const std::string& label) {
    const PlayerAction* a = level()->findAction(label);
    EXPECT_NE(a, nullptr) << label;
    static PlayerAction none;
    return a ? *a : none;
  }
  eng::Node* girlNode() { return row("girl wakes").node; }
  eng::Node* node(const std::string& path) { return h->find("GamePlaySceneCollectMoney/" + path); }
  // Times of a sound, in order.
  std::vector<double> soundTimes(const std::string& file) {
    std::vector<double> out;
    for (auto& r : h->events("sound"))
      if (r.str("file") == file) out.push_back(r.t);
    return out;
  }
  std::vector<std::string> soundsAfter(double t) {
    std::vector<std::string> out;
    for (auto& r : h->events("sound"))
      if (r.t > t) out.push_back(r.str("file"));
    return out;
  }
  // Where the first record of an event (and sound file) stands in the trace.
  long indexOf(const std::string& event, const std::string& file = "") {
    auto& t = h->trace();
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i].event == event && (file.empty() || t[i].str("file") == file)) return long(i);
    return -1;
  }
  double readyTime() {
    auto r = h->first("scene", [](const eng::TraceRecord& r) {
      return r.str("name") == "GamePlaySceneCollectMoney" && r.str("phase") == "ready";
    });
    return r ? r->t : -1;
  }
};

#define EXPECT_AT(actual, expected) EXPECT_NEAR((actual), (expected), kFrame + 1e-6)

// The --autoplay run: the walkthrough reaches the level-up popup, and the
// trace shows the script's chains with their waits.
TEST_F(Level1Test, WalkthroughPlaysTheStoryToTheLevelUpPopup) {
  auto player = std::make_shared<autoplay::Player>();
  h->director().setFrameHook([player] { player->frame(); });
  ASSERT_TRUE(h->advanceUntilEvent("popup", {}, 120));
  h->director().setFrameHook({});
  EXPECT_FALSE(h->first("missing")) << h->first("missing")->str("name");

  auto popup = h->events("popup");
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0].num("level"), 1);
  EXPECT_TRUE(popup[0].num("rating") == 1 || popup[0].num("rating") == 2);
  // About a minute of story with the player acting at once.
  EXPECT_GT(popup[0].t - readyTime(), 55);
  EXPECT_LT(popup[0].t - readyTime(), 75);

  // The opening: the start sound, popup 1 at 3 + 4/3 s, its voice 4/3 s on.
  double t0 = readyTime();
  ASSERT_FALSE(soundTimes("sounds/collectstart.mp3").empty());
  EXPECT_AT(soundTimes("sounds/collectstart.mp3")[0], t0);
  auto come = soundTimes("sounds/popup-come.mp3");
  ASSERT_EQ(come.size(), 4u); // waking, collecting, the call, the caller
  EXPECT_AT(come[0], t0 + 3 + k4by3);
  auto v1 = soundTimes("sounds/collect-money/1.mp3");
  ASSERT_EQ(v1.size(), 1u);
  EXPECT_AT(v1[0], come[0] + k4by3);
  // The jump can come only once the hint shows, 5 + 4/3 + 1 s after the voice.
  auto jump = soundTimes("sounds/girl-jump-on-table.mp3");
  ASSERT_EQ(jump.size(), 1u);
  EXPECT_GE(jump[0], v1[0] + 5 + k4by3 + 1 - 1e-6);
  EXPECT_AT(soundTimes("sounds/piggy-bag-find.mp3")[0], jump[0] + 2);

  // Each coin: the insert sound at the drop, the cheer 2 s later.
  const char* cheers[5] = {"sounds/inserting-money1.mp3", "sounds/inserting-money2.mp3",
                           "sounds/inserting-money1.mp3", "sounds/inserting-money3.mp3",
                           "sounds/inserting-money2.mp3"};
  auto inserts = soundTimes("sounds/money-insert.mp3");
  ASSERT_EQ(inserts.size(), 5u);
  for (int n = 0; n < 5; ++n) {
    double due = inserts[std::size_t(n)] + 2;
    auto cheer = h->first("sound", [&](const eng::TraceRecord& r) {
      return r.str("file") == cheers[n] && std::abs(r.t - due) <= kFrame + 1e-6;
    });
    EXPECT_TRUE(cheer) << "coin " << n + 1;
  }
  // Each of the three dragged stickers: applied, then its cheer 4/3 s later.
  auto applied = soundTimes("sounds/decoration-apply.mp3");
  ASSERT_EQ(applied.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    auto cheer = soundTimes("sounds/decorating" + std::to_string(n + 1) + ".mp3");
    ASSERT_EQ(cheer.size(), 1u);
    EXPECT_AT(cheer[0], applied[std::size_t(n)] + k4by3);
  }

  // The phone call after the last sticker: voice 3 with popup 1, then the
  // caller's voice 4 with popup 2, then the level-up popup.
  auto v3 = soundTimes("sounds/collect-money/3.mp3");
  auto v4 = soundTimes("sounds/collect-money/4.mp3");
  ASSERT_EQ(v3.size(), 1u);
  ASSERT_EQ(v4.size(), 1u);
  EXPECT_AT(v3[0], come[2] + k4by3);
  EXPECT_AT(come[3], v3[0] + 2 + k4by3);
  EXPECT_AT(v4[0], come[3] + k4by3);
  EXPECT_AT(popup[0].t, v4[0] + 3 + 1 + k4by3);
  EXPECT_TRUE(h->played("congratulation.mp3"));
}

// Something over the level (an advertisement, say) takes the walkthrough's
// touches for a while: the walkthrough touches again once it has waited, and
// goes on; covered for good, it ends the run and says which step failed.
TEST_F(Level1Test, WalkthroughTouchesAgainWhenSomethingOverTheLevelTookItsTouch) {
  struct Case {
    double coverSeconds; // from the first step offered; < 0: for good
    bool reachesPopup;
  };
  for (Case c : {Case{4, true}, Case{-1, false}}) {
    SCOPED_TRACE(c.coverSeconds);
    TearDown();
    h.reset(); // the old harness goes before the new one starts
    SetUp();
    std::vector<std::string> lines;
    eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
    auto cover = eng::TouchListener::create();
    cover->setSwallowTouches(true);
    cover->onTouchBegan = [](eng::Touch&) { return true; };
    auto& dispatcher = h->director().getEventDispatcher();
    auto player = std::make_shared<autoplay::Player>();
    double coveredAt = -1;
    h->director().setFrameHook([&, player] {
      if (coveredAt < 0 && row("girl wakes").enabled) {
        coveredAt = now();
        dispatcher.addEventListenerWithFixedPriority(cover, -50);
      }
      if (coveredAt >= 0 && c.coverSeconds >= 0 && now() > coveredAt + c.coverSeconds &&
          cover->isRegistered())
        dispatcher.removeEventListener(cover.get());
      player->frame();
    });
    const bool popup = h->advanceUntilEvent("popup", {}, 200);
    h->director().setFrameHook({});
    eng::setLogSink(nullptr);
    if (cover->isRegistered()) dispatcher.removeEventListener(cover.get());

    auto said = [&](const std::string& part) {
      int n = 0;
      for (auto& l : lines) n += l.find(part) != std::string::npos;
      return n;
    };
    EXPECT_EQ(popup, c.reachesPopup);
    EXPECT_GT(said("\"girl wakes\": the touch did not reach the screen"), 0);
    if (c.reachesPopup) {
      EXPECT_FALSE(h->director().hasEnded());
      EXPECT_EQ(said("ends the run"), 0);
    } else {
      EXPECT_EQ(said("trying again"), autoplay::Player::kMaxRetries);
      EXPECT_EQ(said("\"girl wakes\" changed nothing"), 1);
      EXPECT_TRUE(h->director().hasEnded());
      EXPECT_EQ(h->director().exitStatus(), 1);
    }
  }
}

// Touches before the opening has shown the hint do nothing; the loading
// screen covers the level for its first 6.2 s.
TEST_F(Level1Test, OpeningGatesTheFirstTapAndTheLoadingScreenCoversTheStart) {
  auto* l = level();
  ASSERT_NE(l, nullptr);
  double t0 = readyTime();
  h->advance(6.1);
  EXPECT_TRUE(l->isLoadingScreenShown());
  h->advance(0.2);
  EXPECT_FALSE(l->isLoadingScreenShown());

  const double hintAt = 3 + k4by3 + k4by3 + 5 + k4by3 + 1;
  ASSERT_TRUE(h->advanceUntil([&] { return now() >= t0 + hintAt - 0.3; }, 20));
  eng::Vec2 girl = step("girl wakes").from(l);
  h->tap(girl);
  EXPECT_FALSE(h->played("sounds/girl-jump-on-table.mp3"));
  EXPECT_FALSE(l->hintHand()->isVisible());
  EXPECT_FALSE(row("girl wakes").enabled);

  ASSERT_TRUE(h->advanceUntil([&] { return row("girl wakes").enabled; }, 2));
  EXPECT_AT(now(), t0 + hintAt);
  EXPECT_TRUE(l->hintHand()->isVisible());
  // The hand points at the girl.
  EXPECT_TRUE(girlNode()->getBoundingBox().containsPoint(l->hintTip()));
  h->tap(girl);
  EXPECT_TRUE(h->played("sounds/girl-jump-on-table.mp3"));
  EXPECT_FALSE(row("girl wakes").enabled);
  EXPECT_FALSE(l->hintHand()->isVisible());
  EXPECT_EQ(l->hintHand()->getPosition(), eng::Vec2(500, 860));
}

// At each tap the hint hand's finger is on the thing to tap, and the
// coins' hand stands over the piggy bank's slot.
TEST_F(Level1Test, HintHandPointsAtEachTapTarget) {
  auto* l = level();
  auto pointsAt = [&](eng::Node* target) {
    return target && target->getBoundingBox().containsPoint(l->hintTip());
  };
  ASSERT_TRUE(h->advanceUntil([&] { return row("girl wakes").enabled; }, 20));
  EXPECT_TRUE(pointsAt(girlNode()));
  playTo("girl fetches the piggy bank");
  ASSERT_TRUE(h->advanceUntil([&] { return row("girl fetches the piggy bank").enabled; }, 20));
  EXPECT_TRUE(l->hintHand()->isVisible());
  EXPECT_TRUE(pointsAt(girlNode()));
  playTo("money comes");
  ASSERT_TRUE(h->advanceUntil([&] { return row("money comes").enabled; }, 20));
  EXPECT_TRUE(l->hintHand()->isVisible());
  EXPECT_TRUE(pointsAt(row("money comes").node));
  EXPECT_TRUE(node("CollectMoneyScene1/Sk1/Main/leftArmBone1/leftArmBone2/leftArmBone3/Money")
                  ->isVisible());
  EXPECT_TRUE(
      node(
          "CollectMoneyScene1/Sk2/Main/BodyBone/RightArmBone1/RightArmBone2/RightArmBone3/PiggBone")
          ->isVisible());
  playTo("coin 1");
  ASSERT_TRUE(h->advanceUntil([&] { return row("coin 1").enabled; }, 10));
  EXPECT_FALSE(l->hintHand()->isVisible()); // shown only while a coin is dragged
  EXPECT_FALSE(node("CollectMoneyScene1/Sk1/Main/leftArmBone1/leftArmBone2/leftArmBone3/Money")
                   ->isVisible());
  EXPECT_FALSE(
      node(
          "CollectMoneyScene1/Sk2/Main/BodyBone/RightArmBone1/RightArmBone2/RightArmBone3/PiggBone")
          ->isVisible());
  eng::Rect stage = node("CollectMoneyScene1/MoneyDropBg")->getBoundingBox();
  EXPECT_EQ(stage.origin, eng::Vec2(0, 0)); // item positions are screen positions
  EXPECT_TRUE(l->hintHand()->getBoundingBox().containsPoint({470, 640}));
}

// A coin let go beside the slot glides home within 0.3 s and bobs again;
// picked again it shows the hand again and drops.
TEST_F(Level1Test, CoinLetGoBesideTheSlotGlidesBackAndCanBePickedAgain) {
  playTo("coin 1");
  auto* l = level();
  ASSERT_TRUE(h->advanceUntil([&] { return row("coin 1").enabled; }, 10));
  const PlayerAction& coin = row("coin 1");
  eng::Vec2 home = coin.home;
  EXPECT_TRUE(l->hintHand()->getBoundingBox().containsPoint({470, 640})); // over the slot

  // Picked: the hand shows and the money timeline holds the coin's rest frame.
  eng::Vec2 beside{300, 420};
  h->touchBegin(step("coin 1").from(l));
  h->step();
  EXPECT_TRUE(coin.dragging);
  EXPECT_TRUE(l->hintHand()->isVisible());
  EXPECT_FALSE(row("coin 1").container->isPlaying());
  EXPECT_EQ(row("coin 1").container->getCurrentFrame(), 40);
  h->touchMove(beside);
  h->step();
  EXPECT_EQ(coin.node->getPosition(), beside);
  h->touchEnd(beside);
  h->step();
  EXPECT_FALSE(coin.dragging);
  EXPECT_FALSE(l->hintHand()->isVisible());
  h->step(7);
  EXPECT_NE(coin.node->getPosition(), home); // still gliding
  EXPECT_FALSE(row("coin 1").container->isPlaying());
  h->step(1); // 0.3 s after the release
  EXPECT_NEAR(coin.node->getPosition().x, home.x, 1e-6);
  EXPECT_NEAR(coin.node->getPosition().y, home.y, 1e-6);
  EXPECT_TRUE(row("coin 1").container->isPlaying());
  EXPECT_EQ(row("coin 1").container->currentAnimation(), "moneyAni1");
  EXPECT_FALSE(h->played("sounds/money-insert.mp3"));

  // Again, now onto the slot.
  h->drag(step("coin 1").from(l), step("coin 1").to(l));
  EXPECT_TRUE(h->played("sounds/money-insert.mp3"));
  EXPECT_FALSE(coin.enabled);
  EXPECT_FALSE(coin.node->isVisible());
  EXPECT_FALSE(l->hintHand()->isVisible());
  EXPECT_EQ(row("coin 1").container->currentAnimation(), "MoneyDrop1");
  // A dropped coin cannot be picked again.
  std::size_t picks = soundTimes("sounds/selection.mp3").size();
  h->tap(home);
  EXPECT_EQ(soundTimes("sounds/selection.mp3").size(), picks);
}

// The last sticker goes on with a tap; after it only the common buttons
// react.
TEST_F(Level1Test, LastStickerIsTappedAndThenNothingElseReacts) {
  playTo("last sticker");
  auto* l = level();
  ASSERT_TRUE(h->advanceUntil([&] { return row("last sticker").enabled; }, 10));
  h->touchBegin(step("last sticker").from(l));
  h->step();
  EXPECT_FALSE(row("last sticker").enabled);
  EXPECT_FALSE(row("last sticker").dragging);
  EXPECT_EQ(row("coin 1").container->currentAnimation(), "DecoItemDrop4");
  EXPECT_TRUE(row("coin 1").container->isPlaying());
  h->touchEnd(step("last sticker").from(l));
  h->step();

  double t = now();
  for (auto& a : l->actions()) h->tap(a.home);
  h->tap(LevelBase::centreInWorld(girlNode()));
  h->tap(LevelBase::centreInWorld(row("money comes").node));
  EXPECT_TRUE(soundsAfter(t).empty());
}

// Home while the girl is on the phone: the voice stops, 1 is stored, the
// rest of the call never plays and the map's hint marks level 2.
TEST_F(Level1Test, HomeDuringThePhoneCallGoesToTheMapAtRowOne) {
  playTo("level-up popup: next level");
  ASSERT_TRUE(h->advanceUntil([&] { return h->played("sounds/collect-money/3.mp3"); }, 15));
  h->step();
  h->clearTrace();
  h->tap(LevelBase::centreInWorld(level()->homeButton()));
  long stop = indexOf("stop-effects"), click = indexOf("sound", "sounds/selection.mp3");
  ASSERT_GE(stop, 0);
  ASSERT_GE(click, 0);
  EXPECT_LT(stop, click); // the voice stops, then the click
  EXPECT_EQ(h->settings().getIntegerForKey("HandPointerPosition", -1), 1);
  EXPECT_FALSE(h->settings().getBoolForKey("touchState", true));

  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 2));
  auto* map = dynamic_cast<GamePlaySceneSelection*>(h->find("GamePlaySceneSelection"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->hintRow(), 1);
  h->advance(10);
  EXPECT_FALSE(h->played("sounds/collect-money/4.mp3"));
  EXPECT_FALSE(h->first("popup"));
}

// Next clicks, stops every effect and starts level 2; the level's own chains
// are not stopped, but the scene goes away with them.
TEST_F(Level1Test, NextClicksStopsEffectsAndStartsLevelTwo) {
  h->advance(6);
  h->clearTrace();
  h->tap(LevelBase::centreInWorld(level()->nextButton()));
  long stop = indexOf("stop-effects"), click = indexOf("sound", "sounds/selection.mp3");
  ASSERT_GE(stop, 0);
  ASSERT_GE(click, 0);
  EXPECT_LT(click, stop); // the click, then every effect stops
  EXPECT_FALSE(h->first(
      "setting", [](const eng::TraceRecord& r) { return r.str("key") == "HandPointerPosition"; }));
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(2) && r.str("phase") == "enter";
  }));
}

// The common buttons are drawn 60 points across, their middles 70 or 80
// apart (home 60, sound 140, next 210): each takes taps within a finger's
// 88 points round its middle, and a tap in the margin two of them share
// reaches the nearer middle, though the sound button listens apart.
TEST_F(Level1Test, EachCommonButtonTakesAFingerAndSharedMarginsGoToTheNearerMiddle) {
  struct Case {
    const char* name;
    const char* from; // the button whose middle the tap is measured from
    double dx, dy;
    const char* reached; // "" for none
  };
  const Case cases[] = {
      {"home's middle", "home", 0, 0, "home"},
      {"beside home, nearer it than sound", "home", 38, 0, "home"},
      {"above home, within a finger", "home", 0, 43, "home"},
      {"beside sound, nearer it than next", "sound", 33, 0, "sound"},
      {"beside next, nearer it than sound", "next", -33, 0, "next"},
      {"right of next, within a finger", "next", 43, 0, "next"},
      {"right of next, beyond a finger", "next", 46, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    h.reset();
    SetUp();
    h->advance(6); // the loading screen and the exit dialog's first seconds
    auto* l = level();
    std::map<std::string, eng::Node*> buttons = {
        {"home", l->homeButton()}, {"next", l->nextButton()}, {"sound", l->soundButton()}};
    eng::Vec2 at = LevelBase::centreInWorld(buttons.at(c.from));
    h->clearTrace();
    h->tap({at.x + c.dx, at.y + c.dy});
    auto wrote = [&](const char* key) {
      return h->first("setting", [key](const eng::TraceRecord& r) { return r.str("key") == key; });
    };
    std::string reached = wrote("HandPointerPosition") ? "home"
                          : wrote("soundState")        ? "sound"
                          : h->first("stop-effects")   ? "next"
                                                       : "";
    EXPECT_EQ(reached, c.reached);
  }
}

// A row drawn in a button's grown margin keeps its taps there: the margin
// is the button's only where nothing else the child may touch is drawn.
TEST_F(Level1Test, ARowDrawnInAButtonsMarginKeepsItsTaps) {
  ASSERT_TRUE(h->advanceUntil([&] { return row("girl wakes").enabled; }, 20));
  eng::Vec2 home = LevelBase::centreInWorld(level()->homeButton());
  eng::Vec2 at{home.x, home.y - 40}; // below home, within a finger of its middle
  // The girl moved so that she is drawn there.
  eng::Node* girl = girlNode();
  eng::Node* parent = girl->getParent();
  eng::Vec2 shift =
      parent->convertToNodeSpace(at) - parent->convertToNodeSpace(LevelBase::centreInWorld(girl));
  girl->setPosition(girl->getPosition() + shift);
  h->clearTrace();
  h->tap(at);
  EXPECT_FALSE(h->first(
      "setting", [](const eng::TraceRecord& r) { return r.str("key") == "HandPointerPosition"; }));
  ASSERT_NE(level(), nullptr); // still here: home did not take the tap
  EXPECT_FALSE(row("girl wakes").enabled);
}

// With the scene's touches off (a dialog open) a touch does nothing at all:
// no sparkle, no step, no button.
TEST_F(Level1Test, TouchesOffMeansNoSparkleNoStepNoButton) {
  auto* l = level();
  ASSERT_TRUE(h->advanceUntil([&] { return row("girl wakes").enabled; }, 20));
  h->settings().setBoolForKey("touchState", false);
  h->clearTrace();
  h->tap(step("girl wakes").from(l));
  h->tap(LevelBase::centreInWorld(l->homeButton()));
  EXPECT_TRUE(row("girl wakes").enabled);
  EXPECT_FALSE(l->touchSparkle()->isActive());
  EXPECT_TRUE(h->events("sound").empty());
  EXPECT_FALSE(h->first("stop-effects"));
  h->settings().setBoolForKey("touchState", true);
  h->touchBegin(step("girl wakes").from(l));
  h->step();
  EXPECT_TRUE(l->touchSparkle()->isActive());
  EXPECT_FALSE(row("girl wakes").enabled);
}

// A tap beside everything while the level waits gets the sparkle and a soft
// sound; the right tap, and any tap while the story plays, get no such sound.
TEST_F(Level1Test, AWrongTapAnswersSoftlyOnlyWhileTheLevelWaits) {
  auto* l = level();
  const eng::Vec2 beside{600, 420};
  const char* wrong = "sounds/wrong-tap.mp3";
  ASSERT_TRUE(h->advanceUntil([&] { return row("girl wakes").enabled; }, 20));
  h->clearTrace();
  h->touchBegin(beside);
  h->step();
  EXPECT_TRUE(l->touchSparkle()->isActive());
  h->touchEnd(beside);
  h->step();
  EXPECT_EQ(soundTimes(wrong).size(), 1u);
  EXPECT_TRUE(row("girl wakes").enabled);
  h->clearTrace();
  h->tap(step("girl wakes").from(l));
  EXPECT_FALSE(row("girl wakes").enabled);
  h->tap(beside); // the story plays on: nothing is asked of the child
  EXPECT_FALSE(h->played(wrong));
}

// The popup's next button leads on to level 2 (the walkthrough's last step).
TEST_F(Level1Test, PopupNextLeadsToLevelTwo) {
  playTo("");
  h->advance(1);
  EXPECT_TRUE(h->first("scene", [](const eng::TraceRecord& r) {
    return r.str("name") == levels::className(2) && r.str("phase") == "enter";
  }));
}

} // namespace
