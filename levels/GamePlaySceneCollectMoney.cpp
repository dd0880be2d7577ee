/*
 * Plays a level as a relay of touches. The table gives each step its node, its animation and the
 * handler to call afterwards; the handler then builds a timed chain of animations, sounds and
 * popups. A chain ends by enabling the next row by its label, so the child can go on only once the
 * chain has run through, and the last chain ends in the level-up instead. The coins share one
 * handler, as do the first three stickers, and the row's number tells it which one was dropped.
 * The nodes and timelines that the chains use are looked up once, in init.
 */
#include "levels/GamePlaySceneCollectMoney.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "CollectMoneyScene1.csb";

// A lambda run once at start-up fills the layout, so it can be const although its fields are set
// one by one. Fields not named here keep their defaults.
const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 1;
  l.nextPosition = {210, 870};
  l.homePosition = {60, 870};
  l.soundPosition = {140, 870};
  l.popupFile = "CollectMoneyPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "CollectMoneyPopUp";
  // The chains call the popups by number, counting from 1: popup 1 is the girl's side of the talk,
  // popup 2 answers her on the phone.
  l.popupCount = 2;
  return l;
}();

// The girl's cheer once coin n has gone in (n = 1 … 5), and once sticker n
// is on (n = 1 … 3).
const char* const kMoneyCheer[5] = {"sounds/inserting-money1.mp3", "sounds/inserting-money2.mp3",
                                    "sounds/inserting-money1.mp3", "sounds/inserting-money3.mp3",
                                    "sounds/inserting-money2.mp3"};
// Three cheers for four stickers: the last sticker has its own handler, which plays none.
const char* const kStickerCheer[3] = {"sounds/decorating1.mp3", "sounds/decorating2.mp3",
                                      "sounds/decorating3.mp3"};
// Index 0 is left empty so that coin n stands at index n. Rows, enable and action use these same
// entries, so a label is changed in one place.
const char* const kCoin[6] = {"", "coin 1", "coin 2", "coin 3", "coin 4", "coin 5"};
// Sticker 3 hands on to index 4, so the tapped sticker must stay last even though its label has no
// number.
const char* const kSticker[5] = {"", "sticker 1", "sticker 2", "sticker 3", "last sticker"};

// Where the hint hand stands: over the girl on the table, over the friend's
// money, over the piggy bank's slot.
constexpr eng::Vec2 kHintAtGirlOnTable{500, 860};
constexpr eng::Vec2 kHintAtMoney{19, 611};
// The coin rows name the hand itself as their drop target, so this point also decides where a coin
// has to be let go.
constexpr eng::Vec2 kHintAtSlot{433, 817};

// Frames the popups and the girl stop at.
constexpr int kPop1AfterWaking = 60;
// Popup 1 comes three times and stops at a later frame each time: 60, then 150, then 260.
constexpr int kPop1AfterCollecting = 150;
constexpr int kPop1AfterCall = 260;
constexpr int kPop2AfterReply = 150;
constexpr int kGirlPhoneInHand = 140;
// The girl is held here after "TalkingOnPhone", while popup 2 speaks, until "MobileHandBack" takes
// the phone down.
constexpr int kGirlPhoneAtEar = 230;

// The pause in seconds, used mostly around popups and scene moves. The decimals matter: 4 / 3 in
// whole numbers would give 1.
constexpr double k4by3 = 4.0 / 3.0;

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlaySceneCollectMoney;
using enum ActionKind;

// What the child does, in the order the touches are tested. The coins drop
// into the slot that the hint hand marks while one is dragged, the stickers
// onto their shadows; the last sticker is tapped on. Unless a row says
// otherwise, a touch plays "sounds/selection.mp3".
const std::vector<ActionRow<Level>> Level::kActions = {
    {.label = "girl wakes",
     .node = "Sk2",
     .timeline = "Sk2",
     .plays = "JumpAni",
     .sound = "sounds/girl-jump-on-table.mp3",
     .then = &Level::girlJumps},
    {.label = "girl fetches the piggy bank",
     .node = "Sk2",
     .plays = "PaigyMoveOnGirl",
     .sound = "",
     .then = &Level::girlFetchesPiggyBank},
    {.label = "money comes",
     .node = "DummyItem",
     .plays = "MoneyBgComing",
     .then = &Level::moneyComes},
    {.label = kCoin[1],
     .kind = Drag,
     .node = "MoneyDropBg/item1",
     .targets = {"HandPointer"},
     .marker = "HandPointer",
     .timeline = "MoneyDropBg",
     .rest = 40,
     .home = {164.52, 227.97},
     .waits = "moneyAni1",
     .drops = "MoneyDrop1",
     .dropSound = "sounds/money-insert.mp3",
     .number = 1,
     .then = &Level::moneyDropped},
    {.label = kCoin[2],
     .kind = Drag,
     .node = "MoneyDropBg/item2",
     .targets = {"HandPointer"},
     .marker = "HandPointer",
     .timeline = "MoneyDropBg",
     .rest = 130,
     .home = {263.27, 228.93},
     .waits = "moneyAni2",
     .drops = "MoneyDrop2",
     .dropSound = "sounds/money-insert.mp3",
     .number = 2,
     .then = &Level::moneyDropped},
    {.label = kCoin[3],
     .kind = Drag,
     .node = "MoneyDropBg/item3",
     .targets = {"HandPointer"},
     .marker = "HandPointer",
     .timeline = "MoneyDropBg",
     .rest = 220,
     .home = {367.55, 233.54},
     .waits = "moneyAni3",
     .drops = "MoneyDrop3",
     .dropSound = "sounds/money-insert.mp3",
     .number = 3,
     .then = &Level::moneyDropped},
    {.label = kCoin[4],
     .kind = Drag,
     .node = "MoneyDropBg/item4",
     .targets = {"HandPointer"},
     .marker = "HandPointer",
     .timeline = "MoneyDropBg",
     .rest = 310,
     .home = {454.30, 232.62},
     .waits = "moneyAni4",
     .drops = "MoneyDrop4",
     .dropSound = "sounds/money-insert.mp3",
     .number = 4,
     .then = &Level::moneyDropped},
    {.label = kCoin[5],
     .kind = Drag,
     .node = "MoneyDropBg/item5",
     .targets = {"HandPointer"},
     .marker = "HandPointer",
     .timeline = "MoneyDropBg",
     .rest = 400,
     .home = {530.90, 226.16},
     .waits = "moneyAni5",
     .drops = "MoneyDrop5",
     .dropSound = "sounds/money-insert.mp3",
     .number = 5,
     .then = &Level::moneyDropped},
    {.label = kSticker[1],
     .kind = Drag,
     .node = "MoneyDropBg/DecoItem1",
     .targets = {"MoneyDropBg/Shadow1"},
     .marker = "MoneyDropBg/Shadow1",
     .timeline = "MoneyDropBg",
     .rest = 540,
     .home = {169.86, 232.63},
     .waits = "DecoItemAni1",
     .drops = "DecoItemDrop1",
     .dropSound = "sounds/decoration-apply.mp3",
     .number = 1,
     .then = &Level::stickerApplied},
    {.label = kSticker[2],
     .kind = Drag,
     .node = "MoneyDropBg/DecoItem2",
     .targets = {"MoneyDropBg/Shadow2"},
     .marker = "MoneyDropBg/Shadow2",
     .timeline = "MoneyDropBg",
     .rest = 630,
     .home = {275.26, 234.15},
     .waits = "DecoItemAni2",
     .drops = "DecoItemDrop2",
     .dropSound = "sounds/decoration-apply.mp3",
     .number = 2,
     .then = &Level::stickerApplied},
    {.label = kSticker[3],
     .kind = Drag,
     .node = "MoneyDropBg/DecoItem3",
     .targets = {"MoneyDropBg/Shadow3"},
     .marker = "MoneyDropBg/Shadow3",
     .timeline = "MoneyDropBg",
     .rest = 720,
     .home = {385.14, 233.57},
     .waits = "DecoItemAni3",
     .drops = "DecoItemDrop3",
     .dropSound = "sounds/decoration-apply.mp3",
     .number = 3,
     .then = &Level::stickerApplied},
    {.label = kSticker[4],
     .node = "MoneyDropBg/DecoItem4",
     .timeline = "MoneyDropBg",
     .rest = 810,
     .home = {481.12, 231.99},
     .plays = "DecoItemDrop4",
     .waits = "DecoItemAni4",
     .then = &Level::lastStickerApplied},
};

GamePlaySceneCollectMoney::GamePlaySceneCollectMoney() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneCollectMoney::createScene() {
  return makeLevelScene<GamePlaySceneCollectMoney>();
}

// Built from the same constants that init and the constructor use, so the list follows when a file
// name is changed there.
std::vector<std::string> GamePlaySceneCollectMoney::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

// The order counts: the base comes first, and if it fails nothing of this level is loaded. The
// scene root must be there before the lookups, which search below it, and the table is added last,
// when the scene its node paths refer to is loaded.
bool GamePlaySceneCollectMoney::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneCollectMoney");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  eng::Node* girl = lookup(sceneRoot_, "Sk2");
  girlTimeline_ = attachTimeline(girl, "CollectSk2.csb");
  // The piggy bank hangs on the last bone of the girl's arm, so it follows her hand. The path must
  // match the bone names in the scene file.
  piggyInHand_ = lookup(girl, "Main/BodyBone/RightArmBone1/RightArmBone2/RightArmBone3/PiggBone");
  // The node called mum here is the friend of the later chains; its timeline goes into
  // friendTimeline_.
  eng::Node* mum = lookup(sceneRoot_, "Sk1");
  friendTimeline_ = attachTimeline(mum, "CollectSk1.csb");
  moneyInHand_ = lookup(mum, "Main/leftArmBone1/leftArmBone2/leftArmBone3/Money");
  // No later step steers this loop, so its timeline is not kept in a member.
  attachTimeline(lookup(sceneRoot_, "SleepBg"), "CollectSleepingAni.csb")->play("SleepAni", true);
  // One timeline serves the five coins and the four stickers; their rows name the same
  // "MoneyDropBg".
  moneyTimeline_ = attachTimeline(lookup(sceneRoot_, "MoneyDropBg"), "CollectMoneyDropping.csb");
  addActions(this, kActions);

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneCollectMoney::startLevel() {
  playEffect("sounds/collectstart.mp3");
  // Nothing can be touched until the last step. The waits add up to 3 + 4/3 + 4/3 + 5 + 4/3 + 1 =
  // 13 s. The popup's text is changed after it has gone out, ready for its next coming.
  runChain({wait(3), playLooped(girlTimeline_, "Breath"), playOnce(sceneTimeline_, "GirlCome"),
            wait(k4by3), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/collect-money/1.mp3", "lipAni1"), wait(5),
            popupOut(1, kPop1AfterWaking), wait(k4by3), popupText(1, "ChangeText1"), starBursts(),
            wait(1), showHint(), enable("girl wakes")});
  // The friend at the counter breathes and waves now and then.
  runForever({wait(0.5), playOnce(friendTimeline_, "Breath"), wait(2),
              playOnce(friendTimeline_, "MainAni"), wait(4)});
  startExpressionLoop();
}

// The girl jumps onto the table and finds her piggy bank.
void GamePlaySceneCollectMoney::girlJumps() {
  setHintShown(false);
  // Moved while hidden, so the hand next appears over the girl where she has landed, not where she
  // slept.
  setHintAt(kHintAtGirlOnTable);
  // "JumpAni" ran on the girl's own timeline, so her breathing loop has to be started again here.
  runChain({wait(1), starBursts(), playLooped(girlTimeline_, "Breath"), wait(1),
            playOnce(sceneTimeline_, "GirlMoveOnpaigy"), sound("sounds/piggy-bag-find.mp3"),
            wait(2), showHint(), enable("girl fetches the piggy bank")});
}

// She picks it up and asks for money; her friend holds some out.
void GamePlaySceneCollectMoney::girlFetchesPiggyBank() {
  setHintShown(false);
  // The piggy bank appears in her hand 1 s after the touch. The hint is moved to the money well
  // before it is shown, so the child doesn't see it at the old place.
  runChain({wait(1), sound("sounds/girl-pick-piggy.mp3"), show(piggyInHand_), wait(2), starBursts(),
            wait(1), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/collect-money/2.mp3", "lipAni2"), wait(4),
            popupOut(1, kPop1AfterCollecting), show(moneyInHand_), moveHint(kHintAtMoney),
            wait(k4by3), wait(1), popupText(1, "ChangeText2"), showHint(), enable("money comes")});
}

// The close-up of the piggy bank with the money before it.
void GamePlaySceneCollectMoney::moneyComes() {
  setHintShown(false);
  // The friend's money goes at once, as the close-up starts to come in; the girl's piggy bank
  // stays in her hand for another 4/3 s.
  if (moneyInHand_) moneyInHand_->setVisible(false);
  // The hand must stand over the slot before coin 1 is enabled, because the coins are dropped on
  // it. The wait animation is read from the coin's row while the chain is being built, so the rows
  // must have been added by then.
  runChain({wait(k4by3), hide(piggyInHand_), starBursts(), wait(1),
            sound("sounds/zoom-in-screen-for-collect-money.mp3"), moveHint(kHintAtSlot),
            playLooped(moneyTimeline_, action(kCoin[1]).waitAnimation), enable(kCoin[1])});
}

// n is the row's number, 1 to 5. The cheers count from 0 and the labels from 1: coin 2 plays
// kMoneyCheer[1] and enables kCoin[3].
void GamePlaySceneCollectMoney::moneyDropped(int n) {
  const char* cheer = kMoneyCheer[n - 1];
  // Coin 5 must not come in here, since kCoin[6] would lie past the end of the array.
  if (n < 5) {
    runChain({wait(2), sound(cheer), playLooped(moneyTimeline_, action(kCoin[n + 1]).waitAnimation),
              enable(kCoin[n + 1])});
    return;
  }
  // The piggy bank is full: on to the stickers.
  runChain({wait(2), starBursts(), sound(cheer), wait(1),
            playOnce(moneyTimeline_, "DecoItemComing"), wait(2),
            playLooped(moneyTimeline_, action(kSticker[1]).waitAnimation), enable(kSticker[1])});
}

// Valid for n = 1 to 3. Sticker 3 plays kStickerCheer[2] and enables kSticker[4], the tapped one;
// a 4 would read past both arrays, which is why that row calls another handler.
void GamePlaySceneCollectMoney::stickerApplied(int n) {
  runChain({wait(k4by3), sound(kStickerCheer[n - 1]),
            playLooped(moneyTimeline_, action(kSticker[n + 1]).waitAnimation),
            enable(kSticker[n + 1])});
}

// The piggy bank goes back on the shelf, then the phone rings.
void GamePlaySceneCollectMoney::lastStickerApplied() {
  // No wait stands between the shelf move and "RemoveItem", so they run together on two timelines.
  // The girl's phone goes from held in the hand to the ear, talking, held at the ear and back, in
  // step with the popups. The waits add up to 10 + 5 × 4/3, about 16.7 s, and then the level-up is
  // shown.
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
