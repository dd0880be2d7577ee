// The chain runner on its own: a chain's steps come in order at their
// times, a handle stops its one chain and no other, and leaving (the host's
// actions stopped) ends every chain.
#include "components_fixture.h"

#include "levels/Chains.h"

namespace {

struct ChainsTest : ComponentTest {
  std::unique_ptr<StoryChains> chains;
  std::vector<std::string> said;
  void SetUp() override {
    ComponentTest::SetUp();
    chains = std::make_unique<StoryChains>(*layer, *music);
  }
  StoryChains::Step say(const std::string& what) {
    return StoryChains::then([this, what] { said.push_back(what); });
  }
};

TEST_F(ChainsTest, StepsComeInOrderAtTheirTimes) {
  ChainHandle h1 =
      chains->runChain({say("a"), StoryChains::wait(1), say("b"),
                        chains->sound("sounds/selection.mp3"), StoryChains::wait(0.5), say("c")});
  EXPECT_TRUE(said.empty()); // from the next frame on
  h->step();
  EXPECT_EQ(said, std::vector<std::string>{"a"});
  EXPECT_TRUE(h1.running());
  h->advance(0.9);
  EXPECT_EQ(said, std::vector<std::string>{"a"});
  h->advance(0.2);
  EXPECT_EQ(said, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(plays("sounds/selection.mp3"), 1);
  h->advance(0.5);
  EXPECT_EQ(said, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(h1.running());
}

TEST_F(ChainsTest, HandleStopsItsOwnChainOnly) {
  ChainHandle loop = chains->runForever({StoryChains::wait(1), say("loop")});
  chains->runChain({StoryChains::wait(2.5), say("story")});
  h->advance(1.1);
  loop.stop();
  EXPECT_FALSE(loop.running());
  h->advance(2);
  EXPECT_EQ(said, (std::vector<std::string>{"loop", "story"}));
  // Stopping a finished or stopped chain again does nothing.
  loop.stop();
  ChainHandle{}.stop();
  EXPECT_FALSE(ChainHandle{}.running());
}

TEST_F(ChainsTest, LeavingStopsEveryChain) {
  ChainHandle a = chains->runForever({StoryChains::wait(1), say("a")});
  ChainHandle b = chains->runChain({StoryChains::wait(1), say("b")});
  layer->stopAllActions();
  h->advance(2);
  EXPECT_TRUE(said.empty());
  EXPECT_FALSE(a.running());
  EXPECT_FALSE(b.running());
}

TEST_F(ChainsTest, ExpressionsEverySixSeconds) {
  chains->startExpressionLoop();
  h->advance(5.9);
  EXPECT_EQ(count("sound"), 0);
  h->advance(12.2);
  auto sounds = h->events("sound");
  ASSERT_EQ(sounds.size(), 3u);
  for (auto& s : sounds) EXPECT_EQ(s.str("file").rfind("sounds/expressions/", 0), 0u);
}

} // namespace
