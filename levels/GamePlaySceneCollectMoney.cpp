#include "levels/GamePlaySceneCollectMoney.h"

#include "engine/director.h"
#include "screens/LevelUp.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the table

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 1;
  l.nextPosition = {210, 870};
  l.homePosition = {60, 870};
  l.soundPosition = {140, 870};
  l.popupFile = "CollectMoneyPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "CollectMoneyPopUp";
  l.popupCount = 2;
  return l;
}();

struct ItemRow {
  int restFrame;  // the money timeline's frame held while the item is dragged
  eng::Vec2 home; // where it glides back to
};
constexpr ItemRow kMoney[5] = {{40, {164.52, 227.97}},
                               {130, {263.27, 228.93}},
                               {220, {367.55, 233.54}},
                               {310, {454.30, 232.62}},
                               {400, {530.90, 226.16}}};
constexpr ItemRow kDecorations[4] = {{540, {169.86, 232.63}},
                                     {630, {275.26, 234.15}},
                                     {720, {385.14, 233.57}},
                                     {810, {481.12, 231.99}}};
// The girl's cheer once coin n has gone in (n = 1 … 5).
const char* const kMoneyCheer[5] = {"sounds/inserting-money1.mp3", "sounds/inserting-money2.mp3",
                                    "sounds/inserting-money1.mp3", "sounds/inserting-money3.mp3",
                                    "sounds/inserting-money2.mp3"};
const char* const kDecorationCheer[3] = {"sounds/decorating1.mp3", "sounds/decorating2.mp3",
                                         "sounds/decorating3.mp3"};

// Where the hint hand stands: over the girl on the table, over the friend's
// money, over the piggy bank's slot.
constexpr eng::Vec2 kHintAtGirlOnTable{500, 860};
constexpr eng::Vec2 kHintAtMoney{19, 611};
constexpr eng::Vec2 kHintAtSlot{433, 817};

// Frames the popups and the girl stop at.
constexpr int kPop1AfterWaking = 60;
constexpr int kPop1AfterCollecting = 150;
constexpr int kPop1AfterCall = 260;
constexpr int kPop2AfterReply = 150;
constexpr int kGirlPhoneInHand = 140;
constexpr int kGirlPhoneAtEar = 230;

constexpr double k4by3 = 4.0 / 3.0;

} // namespace

GamePlaySceneCollectMoney::GamePlaySceneCollectMoney() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneCollectMoney::createScene() {
  return makeLevelScene<GamePlaySceneCollectMoney>();
}

bool GamePlaySceneCollectMoney::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneCollectMoney");
  if (!initLevel(world)) return false;

  jumpFlag_ = fetchFlag_ = dummyFlag_ = false;
  loadSceneRoot("CollectMoneyScene1.csb");
  dummy_ = lookup(sceneRoot_, "DummyItem");
  girl_ = lookup(sceneRoot_, "Sk2");
  girlTimeline_ = attachTimeline(girl_, "CollectSk2.csb");
  piggyInHand_ = lookup(girl_, "Main/BodyBone/RightArmBone1/RightArmBone2/RightArmBone3/PiggBone");
  friend_ = lookup(sceneRoot_, "Sk1");
  friendTimeline_ = attachTimeline(friend_, "CollectSk1.csb");
  moneyInHand_ = lookup(friend_, "Main/leftArmBone1/leftArmBone2/leftArmBone3/Money");
  sleeping_ = lookup(sceneRoot_, "SleepBg");
  sleepingTimeline_ = attachTimeline(sleeping_, "CollectSleepingAni.csb");
  sleepingTimeline_->play("SleepAni", true);
  stage_ = lookup(sceneRoot_, "MoneyDropBg");
  moneyTimeline_ = attachTimeline(stage_, "CollectMoneyDropping.csb");

  money_.resize(5);
  for (int i = 0; i < 5; ++i) {
    DragItem& m = money_[std::size_t(i)];
    m.node = lookup(stage_, "item" + std::to_string(i + 1));
    m.home = kMoney[i].home;
    m.restFrame = kMoney[i].restFrame;
  }
  decorations_.resize(4);
  for (int i = 0; i < 4; ++i) {
    DragItem& d = decorations_[std::size_t(i)];
    d.node = lookup(stage_, "DecoItem" + std::to_string(i + 1));
    d.home = kDecorations[i].home;
    d.restFrame = kDecorations[i].restFrame;
    eng::Node* shadow = lookup(stage_, "Shadow" + std::to_string(i + 1));
    // The last sticker is tapped on, not dragged: it has no drop zone.
    if (i < 3) d.target = d.marker = shadow;
  }

  LoadButton();
  // The coins drop into the slot the hint hand marks while one is dragged.
  for (auto& m : money_) m.target = m.marker = hand_;
  return true;
}

// ---------------------------------------------------------------- the script

void GamePlaySceneCollectMoney::startLevel() {
  playEffect("sounds/collectstart.mp3");
  runChain({wait(3), playLooped(girlTimeline_, "Breath"), playOnce(sceneTimeline_, "GirlCome"),
            wait(k4by3), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/collect-money/1.mp3", "lipAni1"), wait(5),
            popupOut(1, kPop1AfterWaking), wait(k4by3), popupText(1, "ChangeText1"), starBursts(),
            wait(1), showHint(), then([this] { jumpFlag_ = true; })});
  // The friend at the counter breathes and waves now and then.
  runForever({wait(0.5), playOnce(friendTimeline_, "Breath"), wait(2),
              playOnce(friendTimeline_, "MainAni"), wait(4)});
  startExpressionLoop();
}

void GamePlaySceneCollectMoney::girlJumps() {
  jumpFlag_ = false;
  if (hand_) {
    hand_->setVisible(false);
    hand_->setPosition(kHintAtGirlOnTable);
  }
  girlTimeline_->pause();
  girlTimeline_->play("JumpAni", false);
  playEffect("sounds/girl-jump-on-table.mp3");
  runChain({wait(1), starBursts(), playLooped(girlTimeline_, "Breath"), wait(1),
            playOnce(sceneTimeline_, "GirlMoveOnpaigy"), sound("sounds/piggy-bag-find.mp3"),
            wait(2), showHint(), then([this] { fetchFlag_ = true; })});
}

void GamePlaySceneCollectMoney::girlFetchesPiggyBank() {
  fetchFlag_ = false;
  if (hand_) hand_->setVisible(false);
  sceneTimeline_->play("PaigyMoveOnGirl", false);
  runChain({wait(1), sound("sounds/girl-pick-piggy.mp3"), then([this] {
              if (piggyInHand_) piggyInHand_->setVisible(true);
            }),
            wait(2), starBursts(), wait(1), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/collect-money/2.mp3", "lipAni2"), wait(4),
            popupOut(1, kPop1AfterCollecting), then([this] {
              if (moneyInHand_) moneyInHand_->setVisible(true);
            }),
            moveHint(kHintAtMoney), wait(k4by3), wait(1), popupText(1, "ChangeText2"), showHint(),
            then([this] { dummyFlag_ = true; })});
}

void GamePlaySceneCollectMoney::moneyComes() {
  dummyFlag_ = false;
  playEffect("sounds/selection.mp3");
  if (hand_) hand_->setVisible(false);
  if (moneyInHand_) moneyInHand_->setVisible(false);
  sceneTimeline_->play("MoneyBgComing", false);
  runChain({wait(k4by3), then([this] {
              if (piggyInHand_) piggyInHand_->setVisible(false);
            }),
            starBursts(), wait(1), sound("sounds/zoom-in-screen-for-collect-money.mp3"),
            moveHint(kHintAtSlot), playLooped(moneyTimeline_, "moneyAni1"),
            then([this] { money_[0].enabled = true; })});
}

void GamePlaySceneCollectMoney::moneyDropped(int n) {
  moneyTimeline_->play("MoneyDrop" + std::to_string(n), false);
  playEffect("sounds/money-insert.mp3");
  const char* cheer = kMoneyCheer[n - 1];
  if (n < 5) {
    runChain({wait(2), sound(cheer), playLooped(moneyTimeline_, "moneyAni" + std::to_string(n + 1)),
              then([this, n] { money_[std::size_t(n)].enabled = true; })});
    return;
  }
  // The piggy bank is full: on to the stickers.
  runChain({wait(2), starBursts(), sound(cheer), wait(1),
            playOnce(moneyTimeline_, "DecoItemComing"), wait(2),
            playLooped(moneyTimeline_, "DecoItemAni1"),
            then([this] { decorations_[0].enabled = true; })});
}

void GamePlaySceneCollectMoney::decorationDropped(int n) {
  moneyTimeline_->play("DecoItemDrop" + std::to_string(n), false);
  playEffect("sounds/decoration-apply.mp3");
  runChain({wait(k4by3), sound(kDecorationCheer[n - 1]),
            playLooped(moneyTimeline_, "DecoItemAni" + std::to_string(n + 1)),
            then([this, n] { decorations_[std::size_t(n)].enabled = true; })});
}

void GamePlaySceneCollectMoney::lastDecorationTapped() {
  moneyTimeline_->gotoFrameAndPause(kDecorations[3].restFrame);
  moneyTimeline_->play("DecoItemDrop4", false);
  decorations_[3].enabled = false;
  // The piggy bank goes back on the shelf, then the phone rings.
  runChain({wait(3),
            starBursts(),
            wait(1),
            playOnce(sceneTimeline_, "PaigyMoveOnShelve"),
            playOnce(moneyTimeline_, "RemoveItem"),
            wait(k4by3),
            popupCome(1),
            holdFrame(girlTimeline_, kGirlPhoneInHand),
            playOnce(girlTimeline_, "MobileOnEar"),
            wait(k4by3),
            popupSpeak(1, "sounds/collect-money/3.mp3", "lipAni3"),
            playLooped(girlTimeline_, "TalkingOnPhone"),
            wait(2),
            holdFrame(girlTimeline_, kGirlPhoneAtEar),
            popupOut(1, kPop1AfterCall),
            wait(k4by3),
            popupCome(2),
            wait(k4by3),
            popupSpeak(2, "sounds/collect-money/4.mp3", "lipAni1"),
            wait(3),
            popupOut(2, kPop2AfterReply),
            wait(1),
            playOnce(girlTimeline_, "MobileHandBack"),
            wait(k4by3),
            showLevelUp()});
}

// ---------------------------------------------------------------- touches

bool GamePlaySceneCollectMoney::levelTouchBegan(eng::Vec2 p) {
  if (jumpFlag_ && hits(girl_, p)) {
    girlJumps();
  } else if (fetchFlag_ && hits(girl_, p)) {
    girlFetchesPiggyBank();
  } else if (dummyFlag_ && hits(dummy_, p)) {
    moneyComes();
  } else if (int m = hitItem(money_, p); m >= 0) {
    pickItem(money_[std::size_t(m)], moneyTimeline_);
  } else if (int d = hitItem(decorations_, p); d >= 0) {
    if (d < 3) {
      pickItem(decorations_[std::size_t(d)], moneyTimeline_);
    } else {
      playEffect("sounds/selection.mp3");
      moneyTimeline_->pause();
      lastDecorationTapped();
    }
  }
  return true; // every touch past the gate is ours
}

void GamePlaySceneCollectMoney::levelTouchMoved(eng::Vec2 p) {
  if (int m = dragItems(money_, p); m >= 0) moneyDropped(m + 1);
  if (int d = dragItems(decorations_, p); d >= 0) decorationDropped(d + 1);
}

void GamePlaySceneCollectMoney::levelTouchEnded(eng::Vec2) {
  for (std::size_t i = 0; i < money_.size(); ++i)
    if (money_[i].dragging) lastReleasedMoney_ = int(i) + 1;
  releaseItems(money_,
               [this](int i) { moneyTimeline_->play("moneyAni" + std::to_string(i + 1), true); });
  releaseItems(decorations_, [this](int i) {
    moneyTimeline_->play("DecoItemAni" + std::to_string(i + 1), true);
  });
}

// ---------------------------------------------------------------- walkthrough

autoplay::Walkthrough GamePlaySceneCollectMoney::walkthrough() {
  using Kind = autoplay::Step::Kind;
  auto self = [](eng::Node* layer) { return dynamic_cast<GamePlaySceneCollectMoney*>(layer); };
  auto at = [self](eng::Node* (*pick)(GamePlaySceneCollectMoney*)) {
    return [self, pick](eng::Node* layer) {
      auto* l = self(layer);
      return centreInWorld(l ? pick(l) : nullptr);
    };
  };
  autoplay::Walkthrough w;
  w.screen = "GamePlaySceneCollectMoney";
  w.steps.push_back({"wake the piggy bank: tap the girl",
                     Kind::Tap,
                     [self](eng::Node* l) { return self(l) && self(l)->canJump(); },
                     at([](GamePlaySceneCollectMoney* l) { return l->girl_; }),
                     {}});
  w.steps.push_back({"fetch the piggy bank: tap the girl",
                     Kind::Tap,
                     [self](eng::Node* l) { return self(l) && self(l)->canFetch(); },
                     at([](GamePlaySceneCollectMoney* l) { return l->girl_; }),
                     {}});
  w.steps.push_back({"take the money from the friend's hand",
                     Kind::Tap,
                     [self](eng::Node* l) { return self(l) && self(l)->canTakeMoney(); },
                     at([](GamePlaySceneCollectMoney* l) { return l->dummy_; }),
                     {}});
  for (int i = 0; i < 5; ++i) {
    auto item = [self, i](eng::Node* l) {
      auto* g = self(l);
      return centreInWorld(g ? g->money_[std::size_t(i)].node : nullptr);
    };
    w.steps.push_back(
        {"drop money " + std::to_string(i + 1) + " into the slot", Kind::Drag,
         [self, i](eng::Node* l) { return self(l) && self(l)->money_[std::size_t(i)].enabled; },
         item, at([](GamePlaySceneCollectMoney* l) { return l->hand_; })});
  }
  for (int i = 0; i < 3; ++i) {
    auto item = [self, i](eng::Node* l) {
      auto* g = self(l);
      return centreInWorld(g ? g->decorations_[std::size_t(i)].node : nullptr);
    };
    auto shadow = [self, i](eng::Node* l) {
      auto* g = self(l);
      return centreInWorld(g ? g->decorations_[std::size_t(i)].target : nullptr);
    };
    w.steps.push_back({"put sticker " + std::to_string(i + 1) + " on the piggy bank", Kind::Drag,
                       [self, i](eng::Node* l) {
                         return self(l) && self(l)->decorations_[std::size_t(i)].enabled;
                       },
                       item, shadow});
  }
  w.steps.push_back({"tap the last sticker",
                     Kind::Tap,
                     [self](eng::Node* l) { return self(l) && self(l)->decorations_[3].enabled; },
                     [self](eng::Node* l) {
                       auto* g = self(l);
                       return centreInWorld(g ? g->decorations_[3].node : nullptr);
                     },
                     {}});
  w.steps.push_back({"level-up popup: next level",
                     Kind::Tap,
                     [](eng::Node* l) {
                       auto* popup =
                           l ? dynamic_cast<LevelUp*>(l->getChildByName("LevelUp")) : nullptr;
                       return popup && popup->isTouchEnabled();
                     },
                     [](eng::Node* l) {
                       auto* popup = dynamic_cast<LevelUp*>(l->getChildByName("LevelUp"));
                       eng::Node* bg = popup ? popup->panel() : nullptr;
                       return centreInWorld(bg ? bg->getChildByName("next") : nullptr);
                     },
                     {}});
  return w;
}
