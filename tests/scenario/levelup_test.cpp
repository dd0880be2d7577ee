// The level-up popup over a finished level: inert until shown, the rating
// and its stars, the three buttons with the scenes they start, and touches
// that miss every button still click and reach the level underneath.
#include "harness.h"

#include "levels/Levels.h"

#include "base/loadAd.h"
#include "engine/events.h"
#include "engine/particles.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A finished level: a bare layer that counts the touches it sees.
class FinishedLevel : public loadAd {
public:
  int touches = 0;
  static std::shared_ptr<eng::Scene> scene(FinishedLevel** out) {
    auto s = eng::Scene::create();
    auto l = std::make_shared<FinishedLevel>();
    l->setName("FinishedLevel");
    auto listener = eng::TouchListener::create();
    listener->setSwallowTouches(true);
    FinishedLevel* self = l.get();
    listener->onTouchBegan = [self](eng::Touch&) {
      ++self->touches;
      return true;
    };
    eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                          self);
    *out = self;
    s->addChild(l);
    return s;
  }
};

struct LevelUpTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  FinishedLevel* level = nullptr;
  LevelUp* popup = nullptr;
  std::set<std::string> prefetched;
  std::map<std::string, long> loaded;

  void start(int number, std::uint64_t seed = 1) {
    h.reset(); // one harness at a time: it owns the director
    prefetched.clear();
    loaded.clear();
    harness::Options o;
    o.renderer = std::make_unique<harness::NotingRenderer>(&prefetched, &loaded);
    o.seed = seed;
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
    h->run(FinishedLevel::scene(&level));
    auto p = LevelUp::createLevelUp(nullptr, level, number);
    ASSERT_NE(p, nullptr);
    popup = p.get();
    level->addChild(p, 20);
  }
  void show() {
    popup->showLevel();
    h->step();
  }
  eng::Vec2 button(const std::string& name) {
    return *h->worldCentre(popup->panel()->getChildByName(name));
  }
  eng::ParticleSystem* star(int i) {
    return dynamic_cast<eng::ParticleSystem*>(
        popup->panel()->getChildByName("particleStar" + std::to_string(i)));
  }
  std::string enteredAfterTap(const std::string& name) {
    h->clearTrace();
    h->tap(button(name));
    h->advance(1);
    auto r = h->first("scene", [](const eng::TraceRecord& r) { return r.str("phase") == "enter"; });
    return r ? r->str("name") : "";
  }
};

TEST_F(LevelUpTest, InertUntilShownThenRatesOneOrTwoStars) {
  std::set<int> ratings;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    start(4, seed);
    ASSERT_NE(popup->panel(), nullptr);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(star(i)->isActive()) << i;
    // Not shown yet: its buttons do nothing and it does not click.
    h->tap(button("home"));
    EXPECT_FALSE(h->played("sounds/selection.mp3"));
    h->advance(1);
    EXPECT_EQ(h->find("FinishedLevel"), level);

    show();
    auto rec = h->first("popup");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->num("level"), 4);
    int r = int(rec->num("rating"));
    EXPECT_EQ(r, popup->rating());
    ratings.insert(r);
    EXPECT_TRUE(h->played("congratulation.mp3"));
    EXPECT_TRUE(star(1)->isActive());
    EXPECT_EQ(star(2)->isActive(), r == 2);
    EXPECT_FALSE(star(3)->isActive()); // a third star never comes
    EXPECT_TRUE(popup->isTouchEnabled());
  }
  EXPECT_EQ(ratings, (std::set<int>{1, 2}));
}

struct ButtonCase {
  int level;
  const char* button;
  std::string scene;
};

TEST_F(LevelUpTest, ButtonsStartTheMapTheSameLevelOrTheNext) {
  const ButtonCase cases[] = {
      {1, "home", "GamePlaySceneSelection"}, {1, "refresh", levels::className(1)},
      {1, "next", levels::className(2)},     {5, "refresh", levels::className(5)},
      {9, "next", levels::className(10)},
  };
  for (const auto& c : cases) {
    start(c.level);
    show();
    EXPECT_EQ(enteredAfterTap(c.button), c.scene) << c.level << " " << c.button;
    EXPECT_TRUE(h->played("sounds/selection.mp3"));
  }
}

// While the popup is up, the next level's pictures decode ahead: only ones it
// then looks up as it is built, and most of the pixels it looks up beyond
// those the finished level held already (the loading screen, the frame). The
// last level has no next.
TEST_F(LevelUpTest, ShownItDecodesTheNextLevelsPicturesAhead) {
  for (int n = 1; n < levels::kCount; ++n) {
    SCOPED_TRACE(n);
    start(n);
    auto finished = screens::level(n);
    std::map<std::string, long> held = loaded;
    prefetched.clear(); // the popup's own and the finished level's
    show();
    std::set<std::string> ahead = prefetched;
    ASSERT_FALSE(ahead.empty());
    loaded.clear();
    auto next = screens::level(n + 1);
    ASSERT_FALSE(next->getChildren().empty());
    long all = 0, early = 0;
    for (const auto& [path, pixels] : loaded) {
      if (held.count(path)) continue;
      all += pixels;
      if (ahead.count(path)) early += pixels;
    }
    for (const std::string& p : ahead)
      EXPECT_TRUE(loaded.count(p)) << p << " is decoded ahead but never looked up";
    EXPECT_GT(early * 2, all) << early << " of " << all << " pixels ahead";
  }
  start(levels::kCount);
  prefetched.clear();
  show();
  EXPECT_TRUE(prefetched.empty());
}

TEST_F(LevelUpTest, RefreshStartsAFreshLevelOne) {
  start(1);
  show();
  eng::Node* before = h->find("FinishedLevel");
  ASSERT_EQ(enteredAfterTap("refresh"), "GamePlaySceneCollectMoney");
  EXPECT_NE(h->find("GamePlaySceneCollectMoney"), before);
  // The new level's opening starts from its beginning.
  EXPECT_TRUE(h->played("sounds/collectstart.mp3"));
}

TEST_F(LevelUpTest, MissStillClicksAndReachesTheLevelBelow) {
  start(2);
  show();
  int seen = level->touches;
  h->clearTrace();
  h->tap({20, 940}); // far from every button
  EXPECT_TRUE(h->played("sounds/selection.mp3"));
  EXPECT_EQ(level->touches, seen + 1);
  h->advance(1);
  EXPECT_FALSE(h->first("scene"));
  EXPECT_EQ(h->find("FinishedLevel"), level);
}

TEST_F(LevelUpTest, StartByNumberCoversTheTenLevelsOnly) {
  start(3);
  for (int n : {0, 11, -1}) {
    h->clearTrace();
    popup->runSceneNumber(n);
    h->advance(1);
    EXPECT_FALSE(h->first("scene")) << n;
  }
  for (int n = 1; n <= 10; ++n) {
    start(3);
    h->clearTrace();
    popup->runSceneNumber(n);
    h->advance(1);
    auto r = h->first("scene", [](auto& r) { return r.str("phase") == "enter"; });
    ASSERT_TRUE(r) << n;
    EXPECT_EQ(r->str("name"), levels::className(n));
  }
}

} // namespace
