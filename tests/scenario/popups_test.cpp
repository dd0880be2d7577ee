// The popups on their own: the hint hand is placed hidden and tapping, and
// shown, moved and hidden by its steps; a spoken popup comes in with its
// sound, speaks with its lips moving, stops at its frame and goes out; the
// five star bursts come one a second.
#include "components_fixture.h"

#include "engine/particles.h"
#include "levels/Popups.h"

namespace {

struct Shown : HintHand, Popups {
  Shown(eng::Node& host, Music& music, StoryChains& chains) : Popups(host, music, chains, 3) {}
  using HintHand::hideHint;
  using HintHand::moveHint;
  using HintHand::placeHintHand;
  using HintHand::showHint;
  using Popups::buildCompletionEffect;
  using Popups::buildPopups;
  using Popups::popupBgTimeline_;
  using Popups::popupCome;
  using Popups::popupOut;
  using Popups::popupSpeak;
  using Popups::popupTimelines_;
  using Popups::stars_;
};

struct PopupsTest : ComponentTest {
  std::unique_ptr<StoryChains> chains;
  std::unique_ptr<Shown> shown;
  void SetUp() override {
    ComponentTest::SetUp();
    chains = std::make_unique<StoryChains>(*layer, *music);
    shown = std::make_unique<Shown>(*layer, *music, *chains);
  }
  void run(std::vector<StoryChains::Step> steps) { chains->runChain(std::move(steps)); }
};

TEST_F(PopupsTest, HintHandIsPlacedHiddenAndMovedByItsSteps) {
  eng::Sprite* hand = sprite(layer, "HandPointer.png", {100, 100});
  shown->placeHintHand(hand, holdTimeline(hand, "HandAni1.csb"));
  EXPECT_EQ(shown->hintHand(), hand);
  EXPECT_FALSE(hand->isVisible());
  run({shown->moveHint({400, 500}), shown->showHint()});
  h->step();
  EXPECT_TRUE(hand->isVisible());
  EXPECT_EQ(hand->getPosition(), eng::Vec2(400, 500));
  eng::Rect box = hand->getBoundingBox();
  EXPECT_EQ(shown->hintTip(), layer->convertToWorldSpace({box.minX() + 37, box.minY()}));
  run({shown->hideHint()});
  h->step();
  EXPECT_FALSE(hand->isVisible());
  // Without a hand the steps do nothing and the tip is the screen's middle.
  Shown none(*layer, *music, *chains);
  run({none.showHint(), none.moveHint({1, 1})});
  h->step();
  EXPECT_EQ(none.hintTip(), eng::Vec2(320, 480));
}

// A placement that turns the hand turns its picture round the fingertip:
// the node, and so the tip, stay where the placement puts them.
TEST_F(PopupsTest, HintHandTurnsItsPictureAndKeepsItsTip) {
  auto node = eng::Node::create();
  node->setContentSize({100, 190});
  layer->addChild(node, 1);
  eng::Node* hand = node.get();
  eng::Sprite* picture = sprite(hand, "HandPointer.png", {34, 0});
  picture->setName("hand");
  shown->placeHintHand(hand, holdTimeline(hand, "HandAni1.csb"));
  run({shown->moveHint({400, 500}), shown->showHint()});
  h->step();
  eng::Vec2 tip = shown->hintTip();
  run({shown->moveHint({400, 500}, HintHand::kHintFromBelowLeft)});
  h->step();
  EXPECT_EQ(picture->getRotation(), HintHand::kHintFromBelowLeft);
  EXPECT_EQ(hand->getPosition(), eng::Vec2(400, 500));
  EXPECT_EQ(shown->hintTip(), tip);
}

TEST_F(PopupsTest, SpokenPopupComesSpeaksAndGoesOut) {
  shown->buildPopups("CollectMoneyPopUpBg.csb", 1, "CollectMoneyPopUp", 2,
                     [](eng::Node* n, const std::string& f) { return holdTimeline(n, f); });
  ASSERT_NE(shown->popupBackground(), nullptr);
  ASSERT_EQ(shown->popupTimelines_.size(), 2u);
  EXPECT_FALSE(h->first("missing"));
  run({shown->popupCome(2), StoryChains::wait(1),
       shown->popupSpeak(2, "sounds/selection.mp3", "lipAni1"), StoryChains::wait(1),
       shown->popupOut(2, 30)});
  h->step();
  EXPECT_EQ(plays("sounds/popup-come.mp3"), 1);
  EXPECT_EQ(shown->popupBgTimeline_->currentAnimation(), "popcome2");
  h->advance(1.05);
  EXPECT_EQ(plays("sounds/selection.mp3"), 1);
  EXPECT_EQ(shown->popupTimelines_[1]->currentAnimation(), "lipAni1");
  EXPECT_TRUE(shown->popupTimelines_[1]->isPlaying());
  h->advance(1.05);
  EXPECT_FALSE(shown->popupTimelines_[1]->isPlaying());
  EXPECT_EQ(shown->popupBgTimeline_->currentAnimation(), "PopUpOut2");
  // A popup the file does not have is left alone.
  run({shown->popupSpeak(5, "sounds/selection.mp3", "lipAni1"), shown->popupOut(5, 0)});
  h->step();
  EXPECT_EQ(plays("sounds/selection.mp3"), 2);
}

TEST_F(PopupsTest, StarBurstsComeOneASecond) {
  shown->buildCompletionEffect();
  for (auto* s : shown->stars_) {
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isActive());
  }
  shown->ExplosionParticalPlay();
  // Star i starts i seconds after the first.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    h->advance(i == 0 ? 0.05 : 1);
    EXPECT_TRUE(shown->stars_[i]->isActive());
    if (i < 4) {
      EXPECT_FALSE(shown->stars_[i + 1]->isActive());
    }
  }
}

} // namespace
