#include "levels/GamePlayScenceNailColouring.h"

#include "engine/node.h"

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "HandNailColouring.csb";

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 5;
  l.hintHand = false; // the payment has a hint of its own
  l.photoButton = true;
  l.photoPosition = {180, 870};
  l.nextPosition = {250, 870};
  l.homePosition = {40, 870};
  l.soundPosition = {110, 870};
  l.popupFile = "SpaPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "SpaPopUp";
  l.popupCount = 2;
  l.touchSparkle = false;
  l.completionEffect = false;
  return l;
}();

const NailSalon kSalon = [] {
  NailSalon s;
  s.targets = {"ApplyItem1", "ApplyItem2", "ApplyItem3"};
  s.categoryButtons = {"btn1", "btn2", "btn3", "btn4"};
  s.nails = {"NailPolish0", "NailPolish1", "NailPolish2", "NailPolish3", "NailPolish4",
             "NailPolish5", "NailPolish6", "NailPolish7", "NailPolish8", "NailPolish9"};
  s.folders = {"NailPolishColouring/AppledItem1/", "NailPolishColouring/AppledItem2/",
               "NailPolishColouring/AppledItem3/", "NailPolishColouring/AppledItem4/"};
  s.places = {{99, 418}, {99, 259}, {99, 110}};
  // nails 0-4 the right hand, 5-9 the left
  s.polishFolders = {"NailPolishColouring/nailpolish/RightHand/",
                     "NailPolishColouring/nailpolish/leftHand/"};
  s.categorySound = "Makeselection.mp3";
  s.voice = "sounds/HandNail/";
  s.designBrushAt = s.designBrushHome = {580, 191};
  s.nailBrushAt = s.nailBrushHome = s.nailBrushRest = {560, 197};
  s.doneAnimation = "ButtonOut";
  return s;
}();

// The payment hint's drag of note j, and where the notes lie.
const char* const kHintAnimation[4] = {"", "HandAni1", "HandAni2", "HandAni3"};

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlayScenceNailColouring;
using enum ActionKind;

const char* const Level::kMoney[4] = {"", "note 1", "note 2", "note 3"};

// After the shared rows (brushes, done, categories) and the grid: the three
// notes of the payment, each dragged into its place in the cash box, one
// after another. Taking one up hides the hint; it makes no sound.
const std::vector<ActionRow<Level>> Level::kActions = {
    {.label = kMoney[1],
     .kind = Drag,
     .node = "Money1",
     .targets = {"dummy1"},
     .home = {551.23, 447.54},
     .sound = "",
     .drops = "Drop1",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 1,
     .then = &Level::notePaid,
     .picked = &Level::notePicked,
     .released = &Level::noteLetGo},
    {.label = kMoney[2],
     .kind = Drag,
     .node = "Money2",
     .targets = {"dummy2"},
     .home = {398.31, 445.24},
     .sound = "",
     .drops = "Drop2",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 2,
     .then = &Level::notePaid,
     .picked = &Level::notePicked,
     .released = &Level::noteLetGo},
    {.label = kMoney[3],
     .kind = Drag,
     .node = "Money3",
     .targets = {"dummy3"},
     .home = {256.93, 446.07},
     .sound = "",
     .drops = "Drop3",
     .dropSound = "sounds/put-in-bin.mp3",
     .number = 3,
     .then = &Level::notePaid,
     .picked = &Level::notePicked,
     .released = &Level::noteLetGo},
};

GamePlayScenceNailColouring::GamePlayScenceNailColouring() : NailColouringLevel(kLayout, kSalon) {}

std::shared_ptr<eng::Scene> GamePlayScenceNailColouring::createScene() {
  return makeLevelScene<GamePlayScenceNailColouring>();
}

std::vector<std::string> GamePlayScenceNailColouring::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

bool GamePlayScenceNailColouring::init(eng::PhysicsWorld* world) {
  setName("GamePlayScenceNailColouring");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  attachTimeline(lookup(sceneRoot_, "Girl"), "HandColourGirl1.csb")->play("Breath", true);
  attachTimeline(lookup(sceneRoot_, "Mother"), "SkMother.csb")->play("Breath", true);
  paymentHint_ = lookup(sceneRoot_, "HandBg");
  hintTimeline_ = attachTimeline(paymentHint_, "HandNailAni.csb");
  buildSalon();
  addActions(this, kActions);

  // The walkthrough: a bracelet and a photo of it, a ring from the second
  // page, a design and a colour brushed in, done, and the three notes.
  walkPhoto(1, walkPick(1, 2));
  walkPick(2, 5);
  walkPick(3, 3);
  walkPick(4, 1);

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlayScenceNailColouring::startLevel() {
  playEffect("sounds/handNailstart.mp3");
  runChain({wait(3), decorationBegins(sceneTimeline_)});
  startExpressionLoop();
}

// The counter has come: the hint shows the first note's way into the box.
void GamePlayScenceNailColouring::paymentBegins() {
  runChain({playLooped(hintTimeline_, kHintAnimation[1]), show(paymentHint_), enable(kMoney[1])});
}

void GamePlayScenceNailColouring::notePicked(int /*j*/) {
  if (paymentHint_) paymentHint_->setVisible(false);
}

// Let go beside its place: home again, and its own hint plays again.
void GamePlayScenceNailColouring::noteLetGo(int j) {
  runChain({wait(0.3), then([this, j] {
              const PlayerAction& note = action(kMoney[j]);
              if (!note.enabled || note.dragging) return;
              if (paymentHint_) paymentHint_->setVisible(true);
              hintTimeline_->play(kHintAnimation[j], true);
            })});
}

void GamePlayScenceNailColouring::notePaid(int j) {
  if (paymentHint_) paymentHint_->setVisible(false);
  hintTimeline_->pause();
  if (j < 3) {
    runChain({wait(1.5), show(paymentHint_), playLooped(hintTimeline_, kHintAnimation[j + 1]),
              enable(kMoney[j + 1])});
    return;
  }
  runChain(thankYou());
}
