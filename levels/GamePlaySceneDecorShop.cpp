/*
 * Plays a level in three stretches of story, joined by handlers that the action table calls. After
 * a touch or a drop the handler starts a timed chain, and near its end the chain sets the next
 * item bobbing or shows the hint, and enables that item's row. Pen and paper lead to the rubbish,
 * the sixth piece of rubbish brings the shelf, the eighth shelf item brings the flower pieces, and
 * the fourth piece leads to flower and cake. Handlers shared by several rows use the row's number
 * to choose the next one, and branch where a group ends or pauses. The timelines found in init
 * carry the separate parts of the scene.
 */
#include "levels/GamePlaySceneDecorShop.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "DecoartingShop.csb";

// Filled by a lambda so that it can stay const. It stands before the member functions that read
// it, and the constructor hands it to the base.
const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 2;
  l.nextPosition = {210, 50};
  l.homePosition = {60, 50};
  l.soundPosition = {130, 50};
  l.popupFile = "DecoarPopUpBg.csb";
  l.popupZ = 2;
  l.popupPrefix = "DecoarPopUp";
  // Popup 1 comes twice, at the start and again before the flower is given; popup 2 comes once,
  // when the note is read.
  l.popupCount = 2;
  return l;
}();

// Index 0 is unused so that rubbish n stands at index n, matching the number in its row.
const char* const kRubbish[7] = {"",          "rubbish 1", "rubbish 2", "rubbish 3",
                                 "rubbish 4", "rubbish 5", "rubbish 6"};
// Labels count from 1 while the shelf animations count from 0, so take the animation from the row
// and don't build its name from the label's number.
const char* const kShelfItem[9] = {"",
                                   "shelf item 1",
                                   "shelf item 2",
                                   "shelf item 3",
                                   "shelf item 4",
                                   "shelf item 5",
                                   "shelf item 6",
                                   "shelf item 7",
                                   "shelf item 8"};
// The flower's row also refers to entry 4 in its walkAfter, so a change in the number of pieces
// must be carried over there.
const char* const kFlowerPiece[5] = {"", "flower piece 1", "flower piece 2", "flower piece 3",
                                     "flower piece 4"};

// The cheer 2 s after rubbish n (1 … 5) has gone into the bin, and after
// shelf item n (1 … 7) is in its place.
const char* const kBinCheer[5] = {"sounds/itemsindustbin1.mp3", "sounds/itemsindustbin2.mp3",
                                  "sounds/itemsindustbin1.mp3", "sounds/itemsindustbin3.mp3",
                                  "sounds/itemsindustbin2.mp3"};
// Seven cheers for eight items: the eighth closes the shelf and its chain names its own sound.
// Item n uses entry n - 1.
const char* const kShelfCheer[7] = {
    "sounds/items-put-on-place1.mp3", "sounds/items-put-on-place2.mp3",
    "sounds/items-put-on-place3.mp3", "sounds/items-put-on-place1.mp3",
    "sounds/items-put-on-place2.mp3", "sounds/items-put-on-place3.mp3",
    "sounds/items-put-on-place2.mp3"};

// The frame popup 1 rests at when it goes out.
constexpr int kPop1Rest = 60;
// Seconds left for a popup to come in before it speaks, or to go out before the story moves on.
constexpr double kPopupWait = 1.3333;
// Seconds the dad writes. The pencil sound loops for this long, so it has to suit the length of
// "WrittenAni".
constexpr double kWriting = 3.3333;

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlaySceneDecorShop;
using enum ActionKind;

// What the child does, in the order the touches are tested: the story items
// (the tests go on after one of them), the rubbish into the bin, the shelf
// items onto their shadows, the flower pieces (every one hit is tested).
// Rubbish n bobs as "ItemAni" n; shelf item n bobs as "ItemAni" n-1.
const std::vector<ActionRow<Level>> Level::kActions = {
    {.label = "pen",
     .node = "item1",
     .rest = 40,
     .plays = "PenMove",
     .endsTests = false,
     .then = &Level::penWrites},
    {.label = "paper",
     .node = "item2",
     .rest = 140,
     .plays = "PaperMove",
     .endsTests = false,
     .then = &Level::paperHandedOver},
    {.label = "flower",
     .node = "item3",
     .plays = "FlowerMove",
     .endsTests = false,
     .then = &Level::flowerGiven,
     .walkAfter = kFlowerPiece[4]}, // once the flower is made
    {.label = "cake",
     .node = "item4",
     .rest = 940,
     .plays = "CakeEating",
     .endsTests = false,
     .then = &Level::cakeEaten,
     .walkAfter = "flower"},

    {.label = kRubbish[1],
     .kind = Drag,
     .node = "DustItemBg/items1",
     .targets = {"DustItemBg/DustBin"},
     .timeline = "DustItemBg",
     .rest = 70,
     .home = {88.1, 384.34},
     .waits = "ItemAni1",
     .drops = "ItemDrop1",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 1,
     .then = &Level::rubbishInBin,
     .picked = &Level::rubbishPicked},
    {.label = kRubbish[2],
     .kind = Drag,
     .node = "DustItemBg/items2",
     .targets = {"DustItemBg/DustBin"},
     .timeline = "DustItemBg",
     .rest = 170,
     .home = {238.1, 394.85},
     .waits = "ItemAni2",
     .drops = "ItemDrop2",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 2,
     .then = &Level::rubbishInBin,
     .picked = &Level::rubbishPicked},
    {.label = kRubbish[3],
     .kind = Drag,
     .node = "DustItemBg/items3",
     .targets = {"DustItemBg/DustBin"},
     .timeline = "DustItemBg",
     .rest = 250,
     .home = {75.9, 296.32},
     .waits = "ItemAni3",
     .drops = "ItemDrop3",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 3,
     .then = &Level::rubbishInBin,
     .picked = &Level::rubbishPicked},
    {.label = kRubbish[4],
     .kind = Drag,
     .node = "DustItemBg/items4",
     .targets = {"DustItemBg/DustBin"},
     .timeline = "DustItemBg",
     .rest = 330,
     .home = {238.1, 293.28},
     .waits = "ItemAni4",
     .drops = "ItemDrop4",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 4,
     .then = &Level::rubbishInBin,
     .picked = &Level::rubbishPicked},
    {.label = kRubbish[5],
     .kind = Drag,
     .node = "DustItemBg/items5",
     .targets = {"DustItemBg/DustBin"},
     .timeline = "DustItemBg",
     .rest = 410,
     .home = {141.08, 200.82},
     .waits = "ItemAni5",
     .drops = "ItemDrop5",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 5,
     .then = &Level::rubbishInBin,
     .picked = &Level::rubbishPicked},
    {.label = kRubbish[6],
     .kind = Drag,
     .node = "DustItemBg/items6",
     .targets = {"DustItemBg/DustBin"},
     .timeline = "DustItemBg",
     .rest = 490,
     .home = {278.93, 162.3},
     .waits = "ItemAni6",
     .drops = "ItemDrop6",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 6,
     .then = &Level::rubbishInBin,
     .picked = &Level::rubbishPicked},

    {.label = kShelfItem[1],
     .kind = Drag,
     .node = "ShelveItemBg/Item1",
     .targets = {"ShelveItemBg/Shadow1"},
     .marker = "ShelveItemBg/Shadow1",
     .timeline = "ShelveItemBg",
     .rest = 40,
     .home = {126.86, 179.01},
     .sound = "",
     .waits = "ItemAni0",
     .drops = "ItemDrop0",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 1,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[2],
     .kind = Drag,
     .node = "ShelveItemBg/Item2",
     .targets = {"ShelveItemBg/Shadow2"},
     .marker = "ShelveItemBg/Shadow2",
     .timeline = "ShelveItemBg",
     .rest = 130,
     .home = {253.5, 182.16},
     .sound = "",
     .waits = "ItemAni1",
     .drops = "ItemDrop1",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 2,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[3],
     .kind = Drag,
     .node = "ShelveItemBg/Item3",
     .targets = {"ShelveItemBg/Shadow3"},
     .marker = "ShelveItemBg/Shadow3",
     .timeline = "ShelveItemBg",
     .rest = 220,
     .home = {369.72, 185.68},
     .sound = "",
     .waits = "ItemAni2",
     .drops = "ItemDrop2",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 3,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[4],
     .kind = Drag,
     .node = "ShelveItemBg/Item4",
     .targets = {"ShelveItemBg/Shadow4"},
     .marker = "ShelveItemBg/Shadow4",
     .timeline = "ShelveItemBg",
     .rest = 310,
     .home = {500.01, 185.68},
     .sound = "",
     .waits = "ItemAni3",
     .drops = "ItemDrop3",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 4,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[5],
     .kind = Drag,
     .node = "ShelveItemBg/Item5",
     .targets = {"ShelveItemBg/Shadow5"},
     .marker = "ShelveItemBg/Shadow5",
     .timeline = "ShelveItemBg",
     .rest = 470,
     .home = {128.51, 189.18},
     .sound = "",
     .waits = "ItemAni4",
     .drops = "ItemDrop4",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 5,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[6],
     .kind = Drag,
     .node = "ShelveItemBg/Item6",
     .targets = {"ShelveItemBg/Shadow6"},
     .marker = "ShelveItemBg/Shadow6",
     .timeline = "ShelveItemBg",
     .rest = 560,
     .home = {251.82, 185.68},
     .sound = "",
     .waits = "ItemAni5",
     .drops = "ItemDrop5",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 6,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[7],
     .kind = Drag,
     .node = "ShelveItemBg/Item7",
     .targets = {"ShelveItemBg/Shadow7"},
     .marker = "ShelveItemBg/Shadow7",
     .timeline = "ShelveItemBg",
     .rest = 650,
     .home = {358.51, 187.43},
     .sound = "",
     .waits = "ItemAni6",
     .drops = "ItemDrop6",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 7,
     .then = &Level::shelfItemPlaced},
    {.label = kShelfItem[8],
     .kind = Drag,
     .node = "ShelveItemBg/Item8",
     .targets = {"ShelveItemBg/Shadow8"},
     .marker = "ShelveItemBg/Shadow8",
     .timeline = "ShelveItemBg",
     .rest = 740,
     .home = {501.93, 183.93},
     .sound = "",
     .waits = "ItemAni7",
     .drops = "ItemDrop7",
     .dropSound = "sounds/items-on-place.mp3",
     .number = 8,
     .then = &Level::shelfItemPlaced},

    {.label = kFlowerPiece[1],
     .node = "FlowerBg/Item1",
     .timeline = "FlowerBg",
     .plays = "move1",
     .sound = "",
     .waits = "ItemAni1",
     .endsTests = false,
     .number = 1,
     .then = &Level::flowerPieceTapped},
    {.label = kFlowerPiece[2],
     .node = "FlowerBg/Item2",
     .timeline = "FlowerBg",
     .plays = "move2",
     .sound = "",
     .waits = "ItemAni2",
     .endsTests = false,
     .number = 2,
     .then = &Level::flowerPieceTapped},
    {.label = kFlowerPiece[3],
     .node = "FlowerBg/Item3",
     .timeline = "FlowerBg",
     .plays = "move3",
     .sound = "",
     .waits = "ItemAni3",
     .endsTests = false,
     .number = 3,
     .then = &Level::flowerPieceTapped},
    {.label = kFlowerPiece[4],
     .node = "FlowerBg/Item4",
     .timeline = "FlowerBg",
     .plays = "move4",
     .sound = "",
     .waits = "ItemAni4",
     .endsTests = false,
     .number = 4,
     .then = &Level::flowerPieceTapped},
};

GamePlaySceneDecorShop::GamePlaySceneDecorShop() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneDecorShop::createScene() {
  return makeLevelScene<GamePlaySceneDecorShop>();
}

// Uses the names that init and the layout use, so that what is decoded ahead is what the level
// then loads.
std::vector<std::string> GamePlaySceneDecorShop::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

// When the base can't be set up, it stops before anything is loaded. Otherwise the root is loaded
// first because the lookups start from it, then the timelines the chains will play, and the table
// last.
bool GamePlaySceneDecorShop::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneDecorShop");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  eng::Node* girl = lookup(sceneRoot_, "Sk2");
  girlTimeline_ = attachTimeline(girl, "DecorSk2.csb");
  // The girl breathes and dad blinks from here on, before startLevel runs; the friend's movements
  // start there.
  girlTimeline_->play("Breath", true);
  // Paper and flower hang on the bones of her two arms and move with them. The chains show them
  // when she is given the note and when the flower is finished.
  paperInHand_ = lookup(girl, "Main/BodyBone/leftArmBone1/leftArmBone2/leftArmBone3/paper");
  flowerInHand_ = lookup(girl, "Main/BodyBone/RightArmBone1/RightArmBone2/RightArmBone3/flower");
  writerTimeline_ = attachTimeline(lookup(sceneRoot_, "Sk1"), "DecorSk1.csb");
  writerTimeline_->play("EyeBlink", true);
  friendTimeline_ = attachTimeline(lookup(sceneRoot_, "Sk3"), "DecorSk3.csb");
  eng::Node* dust = lookup(sceneRoot_, "DustItemBg");
  dustTimeline_ = attachTimeline(dust, "DecoRemoveItem.csb");
  // The bin is a child of the rubbish tray but has a timeline of its own, so lid and wobble are
  // played apart from the tray's item animations.
  binTimeline_ = attachTimeline(lookup(dust, "DustBin"), "DecoDustBin.csb");
  shelfTimeline_ = attachTimeline(lookup(sceneRoot_, "ShelveItemBg"), "DecoShelveItem.csb");
  // The flower pieces name "FlowerBg" as their timeline, the same node this one is attached to.
  flowerTimeline_ = attachTimeline(lookup(sceneRoot_, "FlowerBg"), "DecoFlowerMaking.csb");
  addActions(this, kActions);

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneDecorShop::startLevel() {
  playEffect("sounds/DecoShopstar.mp3");
  // The waits add up to 3 + 4 + 1 and twice 1.3333, about 10.7 s, before the pen can be touched.
  // The pen's row has no wait animation, so its bobbing is started here by name; the paper is
  // handled the same way later.
  runChain({wait(3), popupCome(1), wait(kPopupWait),
            popupSpeak(1, "sounds/decorate-shop/1.mp3", "lipAni1"), wait(4), popupOut(1, kPop1Rest),
            wait(kPopupWait), popupText(1, "ChangeText1"), starBursts(), wait(1),
            playLooped(sceneTimeline_, "ItemAni1"), enable("pen")});
  // The friend by the window breathes and waves, every 6 s.
  runForever({wait(0.5), playOnce(friendTimeline_, "Breath"), wait(2),
              playOnce(friendTimeline_, "MainAni"), wait(3.5)});
  startExpressionLoop();
}

// Dad writes the list, then the note shows on his desk.
void GamePlaySceneDecorShop::penWrites() {
  // The step keeps a bare pointer, so writerTimeline_ must hold on to the timeline until the step
  // has run.
  eng::Timeline* writer = writerTimeline_.get();
  // The blinking is paused before the writing starts on the same timeline, and looped again
  // afterwards. The pencil sound is a loop and would go on without the stopEffects that follows
  // kWriting; that call has to come before the sound for the paper.
  runChain({wait(1), then([writer] { writer->pause(); }), playOnce(writerTimeline_, "WrittenAni"),
            loopedSound("sounds/PencilSounds.mp3"), wait(kWriting), stopEffects(),
            playLooped(writerTimeline_, "EyeBlink"), playOnce(sceneTimeline_, "PaperShow"),
            starBursts(), wait(1), sound("sounds/father-give-paper.mp3"),
            playLooped(sceneTimeline_, "ItemAni2"), enable("paper")});
}

// The girl reads the note out, dad leaves, and the dustbin comes.
void GamePlaySceneDecorShop::paperHandedOver() {
  // The note is in her hand 1 s after the touch, before popup 2 reads it out. That popup is sent
  // off by playing "PopUpOut2" directly, so no rest frame is given for it. The bin comes in 1 s
  // before the first piece of rubbish is enabled, so there is something to drop it on.
  runChain({wait(1), show(paperInHand_), sound("sounds/give-page-to-girl.mp3"), wait(0.5),
            popupCome(2), wait(kPopupWait), popupSpeak(2, "sounds/decorate-shop/3.mp3", "lipAni1"),
            wait(3), playOnce(popupBgTimeline_, "PopUpOut2"), wait(kPopupWait),
            playOnce(sceneTimeline_, "BoyMove"), wait(2), playOnce(dustTimeline_, "DustbinComing"),
            wait(1), sound("sounds/cleaning-items.mp3"), starBursts(), enable(kRubbish[1]),
            playLooped(dustTimeline_, action(kRubbish[1]).waitAnimation)});
}

// Every pick-up makes the bin wobble, whether or not the drop succeeds.
void GamePlaySceneDecorShop::rubbishPicked() {
  if (binTimeline_) binTimeline_->play("DustBinAni", false);
}

// n is the row's number, 1 to 6. Rubbish 3 plays kBinCheer[2], then bobs and enables rubbish 4.
void GamePlaySceneDecorShop::rubbishInBin(int n) {
  // Played outside the chain, so the lid opens with the drop and not after the chain's first 2 s.
  if (binTimeline_) binTimeline_->play("CapOpen", false);
  // Rubbish 6 has no successor and no cheer in the array: kBinCheer[5] and kRubbish[7] would both
  // lie past the end.
  if (n < 6) {
    runChain({wait(2), sound(kBinCheer[n - 1]),
              playLooped(dustTimeline_, action(kRubbish[n + 1]).waitAnimation),
              enable(kRubbish[n + 1])});
    return;
  }
  // The floor is clean: the bin goes and the shelf comes.
  runChain(
      {wait(2), sound("sounds/itemsindustbin1.mp3"), starBursts(), wait(2),
       playOnce(dustTimeline_, "DustBinRemove"), wait(2.5),
       playOnce(sceneTimeline_, "ShevleBgComing"), wait(1.5), sound("sounds/items-on-position.mp3"),
       playLooped(shelfTimeline_, action(kShelfItem[1]).waitAnimation), enable(kShelfItem[1])});
}

// n runs from 1 to 8 and falls into three cases: a refill of the tray after 4, the next item after
// the others, and the change to the flower after 8.
void GamePlaySceneDecorShop::shelfItemPlaced(int n) {
  // Tested before n < 8, which would also be true for 4 and would enable item 5 without
  // "NewItemComing" having brought it onto the tray.
  if (n == 4) {
    // The first four are up: four more come onto the tray.
    runChain({wait(2), starBursts(), sound(kShelfCheer[n - 1]), wait(2),
              playOnce(shelfTimeline_, "NewItemComing"), wait(2),
              playLooped(shelfTimeline_, action(kShelfItem[5]).waitAnimation),
              enable(kShelfItem[5])});
  } else if (n < 8) {
    // Item 7 plays kShelfCheer[6] and enables item 8. The bobbing is taken from the row, so item 8
    // gets "ItemAni7".
    runChain({wait(2), sound(kShelfCheer[n - 1]),
              playLooped(shelfTimeline_, action(kShelfItem[n + 1]).waitAnimation),
              enable(kShelfItem[n + 1])});
  } else {
    // The shelves are full: on to the flower.
    runChain({wait(2), starBursts(), sound("sounds/items-put-on-place1.mp3"), wait(2),
              playOnce(sceneTimeline_, "ShevleBgRemove"), wait(3.5), sound("sounds/rosemaking.mp3"),
              playOnce(flowerTimeline_, "ItemAni1"), enable(kFlowerPiece[1])});
  }
}

// Called for k = 1 to 4. The pieces are enabled one after another, so although the tests go on
// after a hit, a tap can reach the next piece only when its chain has come to the end.
void GamePlaySceneDecorShop::flowerPieceTapped(int k) {
  // Piece 4 takes the long chain below, whose waits add up to 16 s and twice 1.3333, about 18.7 s,
  // before the flower can be touched. For it kFlowerPiece[5] would lie past the end of the array.
  if (k < 4) {
    // The next piece starts bobbing in the same moment as it is enabled, 1.5 s after the tap, so
    // what moves is what can be touched.
    runChain({wait(1.5), sound("sounds/flower-making.mp3"),
              playLooped(flowerTimeline_, action(kFlowerPiece[k + 1]).waitAnimation),
              enable(kFlowerPiece[k + 1])});
    return;
  }
  // The flower is done and in the girl's hand; her friend comes, and a cake.
  runChain({wait(1.5),
            sound("sounds/flower-making.mp3"),
            playOnce(flowerTimeline_, "RemoveFrame"),
            wait(1.5),
            show(flowerInHand_),
            starBursts(),
            wait(3),
            playOnce(sceneTimeline_, "GirlMoveOnSide"),
            wait(1.5),
            sound("sounds/when-girl-come.mp3"),
            wait(1.5),
            playOnce(sceneTimeline_, "CakeComing"),
            wait(2),
            popupCome(1),
            wait(kPopupWait),
            popupSpeak(1, "sounds/decorate-shop/2.mp3", "lipAni2"),
            wait(5),
            popupOut(1, kPop1Rest),
            wait(kPopupWait),
            showHint(),
            enable("flower")});
}

void GamePlaySceneDecorShop::flowerGiven() {
  // The chain after the fourth piece showed the hint for this touch; it goes as soon as the touch
  // has been taken.
  setHintShown(false);
  // Hidden at once, because the touch has set "FlowerMove" going and the flower would otherwise
  // still be seen in the girl's hand.
  if (flowerInHand_) flowerInHand_->setVisible(false);
  // The cake can be touched after 3 s. No hint is shown for it; "ItemAni3" is played once to draw
  // the eye.
  runChain({wait(1), starBursts(), wait(2), playOnce(sceneTimeline_, "ItemAni3"), enable("cake")});
}

// The cake is cut: whatever still sounds stops first, so the cut is heard.
void GamePlaySceneDecorShop::cakeEaten() {
  // The last handler of the level: its chain enables no further row and shows the level-up 3.5 s
  // after the touch. The 2 s before that leave time for the cut to be heard.
  runChain({wait(1.5), stopEffects(), sound("sounds/cut-cake.mp3"), starBursts(), wait(2),
            showLevelUp()});
}
