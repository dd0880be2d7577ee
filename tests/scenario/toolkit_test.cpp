// The level toolkit on a small level of its own, built on level 1's room:
// rubs that end on the move that crosses their threshold, a gel that grows
// to full size, an item grabbed again during its glide home, overlapping taps
// that end the touch tests or let the touch on, a mistyped label, a hidden grid
// that no tap reaches, the level-up popup built under an open exit dialog,
// and a level that cannot be set up.
#include "harness.h"
#include "level_fixture.h"

#include "levels/LevelBase.h"
#include "levels/Levels.h"
#include "promo/exitMenu.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

namespace {

// Three rubbing items over the money stage's shadows, and a coin dragged to
// the slot: one row of each rule.
class ToolkitLevel : public LevelBase {
public:
  ToolkitLevel() : LevelBase(testLevelLayout()) {}
  bool init(eng::PhysicsWorld* world) {
    setName("ToolkitLevel");
    initLevel(world);
    loadSceneRoot("CollectMoneyScene1.csb");
    eng::Node* stage = lookup(sceneRoot_, "MoneyDropBg");
    attachTimeline(stage, "CollectMoneyDropping.csb");
    stage->setPosition(0, 0); // the close-up, in view from the start
    addActions(this, kRows);
    // A grid of one category, one page, one cell, with its arrows.
    auto panel = eng::Node::create();
    panel->setPosition(400, 300);
    addChild(panel, 3);
    grid_.panel = panel.get();
    auto cell = eng::Sprite::create("home.png");
    panel->addChild(cell, 2);
    grid_.cells = {{{cell.get()}, {cell.get()}}};
    LoadButton();
    return true;
  }
  void done(int n) { finished.push_back(n); }
  using LevelBase::action;
  using LevelBase::enable;
  using LevelBase::showLevelUp;
  std::vector<int> finished;

  static const std::vector<ActionRow<ToolkitLevel>> kRows;
};

using enum ActionKind;
const std::vector<ActionRow<ToolkitLevel>> ToolkitLevel::kRows = {
    {.label = "cream",
     .kind = Rub,
     .node = "MoneyDropBg/DecoItem1",
     .targets = {"MoneyDropBg/Shadow1", "MoneyDropBg/Shadow2"},
     .timeline = "MoneyDropBg",
     .rest = 540,
     .home = {169.86, 232.63},
     .rub = {.mode = RubRule::Mode::Fill, .limit = 250, .sound = "sounds/decorating1.mp3"},
     .number = 1,
     .then = &ToolkitLevel::done},
    {.label = "towel",
     .kind = Rub,
     .node = "MoneyDropBg/DecoItem2",
     .targets = {"MoneyDropBg/Shadow3"},
     .timeline = "MoneyDropBg",
     .rest = 630,
     .home = {275.26, 234.15},
     .rub = {.mode = RubRule::Mode::Clear, .limit = 20, .sound = "sounds/decorating2.mp3"},
     .number = 2,
     .then = &ToolkitLevel::done},
    {.label = "gel",
     .kind = Rub,
     .node = "MoneyDropBg/DecoItem3",
     .targets = {"MoneyDropBg/Shadow4"},
     .timeline = "MoneyDropBg",
     .rest = 720,
     .home = {385.14, 233.57},
     .rub = {.mode = RubRule::Mode::Grow, .loopSound = "sounds/decorating3.mp3", .quiet = true},
     .number = 3,
     .then = &ToolkitLevel::done},
    {.label = "coin",
     .kind = Drag,
     .node = "MoneyDropBg/item1",
     .targets = {"MoneyDropBg/Shadow1"},
     .timeline = "MoneyDropBg",
     .rest = 40,
     .home = {164.52, 227.97},
     .waits = "moneyAni1",
     .number = 4,
     .then = &ToolkitLevel::done},
    // Three taps over one spot, the board under both signs: a sign ends
    // the touch tests, the glass lets the touch on to the board.
    {.label = "sign", .node = "MoneyDropBg/Shadow4", .number = 5, .then = &ToolkitLevel::done},
    {.label = "glass",
     .node = "MoneyDropBg/Shadow4",
     .endsTests = false,
     .number = 6,
     .then = &ToolkitLevel::done},
    {.label = "board", .node = "MoneyDropBg/Shadow4", .number = 7, .then = &ToolkitLevel::done},
    // Authored wrongly on purpose: the falling coin's position is keyed
    // over frames 62-88, so holding frame 70 would put it back.
    {.label = "falling coin",
     .kind = Drag,
     .node = "MoneyDropBg/DropCoin",
     .timeline = "MoneyDropBg",
     .rest = 70},
};

struct ToolkitTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  ToolkitLevel* level = nullptr;

  void SetUp() override {
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    h->run(LevelBase::makeLevelScene<ToolkitLevel>());
    level = dynamic_cast<ToolkitLevel*>(h->find("ToolkitLevel"));
    ASSERT_NE(level, nullptr);
    h->advance(7); // past the loading screen
  }
  eng::Vec2 at(const eng::Node* n) { return LevelBase::centreInWorld(n); }
  // Picks the row's item and makes `moves` small moves over its first target.
  void rub(PlayerAction& a, int moves, int target = 0) {
    eng::Vec2 over = at(a.targets[std::size_t(target)].zone);
    h->touchBegin(at(a.node));
    h->step();
    for (int i = 0; i < moves; ++i) {
      h->touchMove(over + eng::Vec2{i % 2 ? 2.0 : -2.0, 0});
      h->step();
    }
  }
};

// Fill and clear count moves, not distance: each ends on the move that
// crosses its threshold, and not one move before.
TEST_F(ToolkitTest, RubsEndOnTheMoveThatCrossesTheirThreshold) {
  struct Case {
    const char* row;
    int number;       // what its chain is told
    int start;        // the target's opacity before the rub
    int moves;        // moves that change it
    int finalOpacity; // after the crossing move
    const char* sound;
    int sounds; // one every 40th counted move
  };
  for (Case c : {Case{"towel", 2, 255, 235, 0, "sounds/decorating2.mp3", 5},
                 Case{"cream", 1, 0, 250, 255, "sounds/decorating1.mp3", 6}}) {
    SCOPED_TRACE(c.row);
    h->clearTrace();
    PlayerAction& a = level->action(c.row);
    a.enabled = true;
    for (auto& t : a.targets) t.painted->setOpacity(c.start);
    rub(a, c.moves);
    eng::Node* first = a.targets[0].painted;
    EXPECT_FALSE(a.targets[0].done);
    EXPECT_NE(first->getOpacity(), c.finalOpacity);
    rub(a, 1); // the crossing move
    EXPECT_TRUE(a.targets[0].done);
    EXPECT_EQ(first->getOpacity(), c.finalOpacity);
    int sounds = 0;
    for (auto& r : h->events("sound")) sounds += r.str("file") == c.sound;
    EXPECT_EQ(sounds, c.sounds);
    h->touchEnd(at(a.node));
    h->step();
    if (a.targets.size() == 1) {
      EXPECT_FALSE(a.enabled);
      EXPECT_EQ(level->finished.back(), c.number);
    } else {
      // The cream has a second mask still to fill: the step goes on.
      EXPECT_TRUE(a.enabled);
      rub(a, 251, 1);
      EXPECT_FALSE(a.enabled);
      EXPECT_EQ(a.targets[1].painted->getOpacity(), 255);
      EXPECT_EQ(level->finished.back(), c.number);
      h->touchEnd(at(a.node));
      h->step();
    }
  }
}

// 250 moves of 0.004 grow the mask to full size (in float the sum is a hair
// over 1, never exactly 1); moving off it silences the looped sound.
TEST_F(ToolkitTest, GrowEndsAtFullSize) {
  PlayerAction& gel = level->action("gel");
  gel.enabled = true;
  eng::Node* mask = gel.targets[0].painted;
  mask->setScale(0);
  rub(gel, 249);
  EXPECT_TRUE(gel.enabled);
  EXPECT_NEAR(mask->getScale(), 0.996, 1e-3);
  EXPECT_TRUE(h->played("sounds/decorating3.mp3"));
  // Off the mask: silence, and no growth.
  h->clearTrace();
  h->touchMove({20, 20});
  h->step();
  EXPECT_TRUE(h->first("stop-effects"));
  h->touchMove(at(gel.targets[0].zone));
  h->step();
  EXPECT_FALSE(gel.enabled);
  EXPECT_DOUBLE_EQ(mask->getScale(), 1.0);
  EXPECT_EQ(level->finished, std::vector<int>{3});
}

// An item let go glides home for 0.3 s; grabbed again meanwhile, it stays
// under the finger, and its waiting animation does not start while it is
// held.
TEST_F(ToolkitTest, ItemGrabbedDuringItsGlideStaysUnderTheFinger) {
  PlayerAction& coin = level->action("coin");
  coin.enabled = true;
  eng::Vec2 away{600, 120};
  h->touchBegin(at(coin.node));
  h->step();
  h->touchMove(away);
  h->step();
  h->touchEnd(away);
  h->step(3); // a third of the way home
  eng::Vec2 midway = at(coin.node);
  h->touchBegin(midway);
  h->step();
  ASSERT_TRUE(coin.dragging);
  h->step(12); // past the end of the first glide
  EXPECT_NEAR(at(coin.node).x, midway.x, 1.0);
  EXPECT_NEAR(at(coin.node).y, midway.y, 1.0);
  EXPECT_NE(coin.container->currentAnimation(), "moneyAni1");
  EXPECT_FALSE(coin.container->isPlaying());
  h->touchEnd(midway);
  h->step(10);
  EXPECT_NEAR(coin.node->getPosition().x, coin.home.x, 1e-6);
  EXPECT_NEAR(coin.node->getPosition().y, coin.home.y, 1e-6);
  EXPECT_EQ(coin.container->currentAnimation(), "moneyAni1");
}

// Rows over one spot are tested in table order: a hit on a row that ends the
// touch tests leaves the rows after it alone; one that does not lets the
// touch on to them.
TEST_F(ToolkitTest, OverlappingRowsReachTheLaterOnlyPastOneThatLetsTheTouchOn) {
  struct Case {
    const char* upper;
    std::vector<int> taken; // the chains told, in order
  };
  for (Case c : {Case{"sign", {5}}, Case{"glass", {6, 7}}}) {
    SCOPED_TRACE(c.upper);
    level->finished.clear();
    PlayerAction& upper = level->action(c.upper);
    PlayerAction& board = level->action("board");
    upper.enabled = board.enabled = true;
    h->tap(at(board.node));
    h->step();
    EXPECT_EQ(level->finished, c.taken);
    EXPECT_FALSE(upper.enabled);
    EXPECT_EQ(board.enabled, c.taken.size() == 1);
    board.enabled = false;
  }
}

// A mistyped label is named in a `missing` record (the content check fails on
// it) as the chain is written, and again when its step comes; the step
// itself offers nothing.
TEST_F(ToolkitTest, EnablingALabelNoRowHasIsTracedAsMissing) {
  auto missing = [&] {
    std::vector<std::string> names;
    for (auto& r : h->events("missing"))
      if (r.str("kind") == "row") names.push_back(r.str("name"));
    return names;
  };
  h->clearTrace();
  level->runAction(level->enable("board"));
  h->step();
  EXPECT_TRUE(level->action("board").enabled);
  EXPECT_TRUE(missing().empty());
  auto step = level->enable("bored");
  EXPECT_EQ(missing(), std::vector<std::string>{"bored"});
  level->runAction(step);
  h->step();
  EXPECT_EQ(missing(), (std::vector<std::string>{"bored", "bored"}));
}

// A grid whose panel is hidden is closed: its cells and arrows do nothing.
TEST_F(ToolkitTest, HiddenGridIsClosed) {
  auto& g = level->grid();
  eng::Vec2 cell = level->convertToNodeSpace(at(g.cells[0][0][0]));
  int c, p, k;
  level->grid().showPage();
  EXPECT_TRUE(level->grid().cellAt(cell, c, p, k));
  g.panel->setVisible(false);
  EXPECT_FALSE(level->grid().isOpen());
  EXPECT_FALSE(level->grid().cellAt(cell, c, p, k));
  level->grid().turnPage(+1);
  EXPECT_EQ(g.page, 0);
}

// The level-up popup built while the exit dialog is open leaves the scene's
// touches off, and its buttons do nothing until the dialog has gone.
TEST_F(ToolkitTest, LevelUpPopupUnderAnOpenExitDialog) {
  h->back();
  h->step(2);
  ASSERT_TRUE(exitMenu::isOpenOn(level));
  ASSERT_FALSE(h->settings().getBoolForKey("touchState", true));
  level->runAction(level->showLevelUp());
  h->step(2);
  auto* popup = dynamic_cast<LevelUp*>(level->getChildByName("LevelUp"));
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(h->settings().getBoolForKey("touchState", true));
  h->advance(2);
  ASSERT_TRUE(popup->isTouchEnabled());
  h->clearTrace();
  h->tap(at(popup->panel()->getChildByName("next")));
  h->advance(1);
  EXPECT_FALSE(h->first("scene"));
}

// The content check hears of a rest frame that would undo a drag.
TEST_F(ToolkitTest, RestFrameOverADraggedItemsKeysIsAContentFault) {
  auto faults = h->events("content-rule");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].str("name"), "CollectMoneyDropping.csb:DropCoin@70");
}

// A level that cannot be set up leads to the level map, logged, instead of
// freezing the game.
TEST(LevelTable, LevelThatCannotBeSetUpLeadsToTheMap) {
  harness::Harness h;
  Policy::writeStartValues();
  screens::useLevels(
      {[](int) -> std::shared_ptr<eng::Scene> { return nullptr; }, &levels::className});
  h.run(screens::level(2));
  h.advance(1);
  EXPECT_NE(h.find("GamePlaySceneSelection"), nullptr);
  levels::install();
}

// The walkthrough's order comes from the rows: table order, except where a
// row names the step it follows; the level's own steps come first after
// their step, each time it is taken; a row may be taken more than once, or
// not at all; a row following a step the walk never takes is still taken,
// last, and logged.
class WalkLevel : public LevelBase {
public:
  WalkLevel() : LevelBase(testLevelLayout()) {}
  bool init(eng::PhysicsWorld*) {
    setName("WalkLevel");
    addActions(this, kRows);
    autoplay::Step look;
    look.label = "look";
    walkStep(look, "d");
    autoplay::Step photo;
    photo.label = "photo";
    walkStep(photo, "b");
    return true;
  }
  static const std::vector<ActionRow<WalkLevel>> kRows;
};
const std::vector<ActionRow<WalkLevel>> WalkLevel::kRows = {
    {.label = "a"},
    {.label = "b", .walkAfter = "d"},
    {.label = "c", .walks = 0},
    {.label = "d", .walks = 2},
    {.label = "e"},
    {.label = "f", .walkAfter = "c"},
};

TEST(WalkOrder, ComesFromTheRows) {
  harness::Harness h;
  auto scene = LevelBase::makeLevelScene<WalkLevel>();
  ASSERT_NE(scene, nullptr);
  auto* level = dynamic_cast<WalkLevel*>(scene->getChildren().front().get());
  ASSERT_NE(level, nullptr);
  std::vector<std::string> labels;
  for (auto& s : level->walkthrough()) labels.push_back(s.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"a", "d", "look", "b", "photo", "d", "look", "b",
                                              "photo", "e", "f", "level-up popup: next level"}));
}

// The screens learn the count, the last level and the map's hint spots from
// the level table: every level has its spot, and there is nothing past the
// last one.
TEST(LevelTable, ScreensSeeTheCountAndTheMapHintsOfTheTable) {
  harness::Harness h;
  EXPECT_EQ(screens::levelCount(), levels::kCount);
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(levels::className(n).empty());
    ASSERT_NE(screens::mapHint(n), nullptr);
  }
  EXPECT_EQ(screens::mapHint(0), nullptr);
  EXPECT_EQ(screens::mapHint(levels::kCount + 1), nullptr);
  EXPECT_EQ(levels::create(levels::kCount + 1), nullptr);
  EXPECT_EQ(screens::mapHint(1)->star, eng::Vec2(379.47, 78.35));
}

} // namespace
