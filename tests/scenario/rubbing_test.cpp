// Rubbing on its own: each overlapping move counts once; cream fills its
// target to full and is done, a towel clears it, a gel grows its mask to
// full size in 250 moves, with their sounds; moves off the target count
// nothing; once every target is done the rub finishes and the story goes on.
#include "components_fixture.h"

#include "levels/Rubbing.h"

namespace {

struct RubbingTest : ComponentTest {
  PlayerAction a;
  int finished = 0;
  eng::Sprite* zone = nullptr;
  void rub(RubRule rule, int opacity) {
    zone = sprite(layer, "home.png", {300, 300});
    zone->setOpacity(opacity);
    a.kind = ActionKind::Rub;
    a.node = sprite(layer, "next.png", {300, 300});
    a.home = {50, 50};
    a.rub = rule;
    a.targets = {{zone, zone}};
    a.enabled = true;
    a.dragging = true;
    a.loopPending = *rule.loopSound;
    a.done = [this] { ++finished; };
  }
  void moves(int n) {
    for (int i = 0; i < n; ++i) rubbing::rubOver(a, layer, *music);
  }
};

TEST_F(RubbingTest, CreamFillsItsTargetAndFinishes) {
  rub({.mode = RubRule::Mode::Fill,
       .limit = 250,
       .step = 1,
       .soundEvery = 40,
       .sound = "sounds/decorating1.mp3"},
      0);
  moves(120);
  EXPECT_EQ(zone->getOpacity(), 120);
  EXPECT_EQ(plays("sounds/decorating1.mp3"), 3);
  EXPECT_EQ(finished, 0);
  moves(130);
  EXPECT_EQ(zone->getOpacity(), 250);
  moves(1); // at the limit: full, and done
  EXPECT_EQ(zone->getOpacity(), 255);
  EXPECT_TRUE(a.targets[0].done);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(a.enabled);
  EXPECT_FALSE(a.dragging);
  h->advance(0.4);
  EXPECT_EQ(a.node->getPosition(), eng::Vec2(50, 50)); // glided home
}

TEST_F(RubbingTest, MovesOffTheTargetCountNothing) {
  rub({.mode = RubRule::Mode::Clear, .limit = 20, .step = 5}, 255);
  a.node->setPosition(600, 900);
  moves(10);
  EXPECT_EQ(zone->getOpacity(), 255);
  EXPECT_EQ(a.rubCount, 0);
  a.node->setPosition(300, 300);
  moves(47); // 255 → 20
  EXPECT_EQ(zone->getOpacity(), 20);
  EXPECT_EQ(finished, 0);
  moves(1);
  EXPECT_EQ(zone->getOpacity(), 0);
  EXPECT_EQ(finished, 1);
}

TEST_F(RubbingTest, GelGrowsItsMaskToFullSizeWithItsLoopedSound) {
  rub({.mode = RubRule::Mode::Grow, .loopSound = "sounds/decorating3.mp3", .quiet = true}, 255);
  zone->setScale(0);
  moves(1);
  auto loops = h->events("sound");
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(loops[0].flag("loop"));
  moves(248);
  EXPECT_EQ(finished, 0);
  EXPECT_NEAR(zone->getScale(), 0.996, 1e-4);
  moves(1); // 250 steps of 0.004 reach 1 in float only just
  EXPECT_EQ(finished, 1);
  EXPECT_DOUBLE_EQ(zone->getScale(), 1.0);
  EXPECT_EQ(plays("sounds/decorating3.mp3"), 1);
  EXPECT_GE(count("stop-effects"), 1);
}

} // namespace
