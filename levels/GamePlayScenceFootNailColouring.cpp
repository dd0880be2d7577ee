#include "levels/GamePlayScenceFootNailColouring.h"

#include "engine/node.h"

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "FootNailColouring.csb";

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 7;
  l.hintHand = false; // built with the level's nodes, and left as the file has it
  l.photoButton = true;
  l.photoPosition = {180, 870};
  l.nextPosition = {250, 870};
  l.homePosition = {40, 870};
  l.soundPosition = {110, 870};
  l.popupFile = "FootSpaPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "FootSpaPopUp";
  l.popupCount = 2;
  l.touchSparkle = false;
  l.completionEffect = false;
  return l;
}();

// Everything of the decoration lies on the foot panel.
const NailSalon kSalon = [] {
  NailSalon s;
  s.designBrush = "Footbg/Item1";
  s.nailBrush = "Footbg/Item2";
  s.doneButton = "Footbg/Item3";
  s.grid = "Footbg/grid";
  s.targets = {"Footbg/ApplyItem1", "Footbg/ApplyItem2", "Footbg/ApplyItem3"};
  s.categoryButtons = {"Footbg/btn1", "Footbg/btn2", "Footbg/btn3", "Footbg/btn4"};
  s.nails = {"Footbg/NailPolish0", "Footbg/NailPolish1", "Footbg/NailPolish2", "Footbg/NailPolish3",
             "Footbg/NailPolish4", "Footbg/NailPolish5", "Footbg/NailPolish6", "Footbg/NailPolish7",
             "Footbg/NailPolish8", "Footbg/NailPolish9"};
  s.folders = {"FootNailColouring/AppledItem1/", "FootNailColouring/AppledItem2/",
               "FootNailColouring/AppledItem3/", "FootNailColouring/AppledItem4/"};
  s.places = {{105, 62}, {257, 62}, {410, 62}};
  // nails 0-4 the first foot, 5-9 the second
  s.polishFolders = {"FootNailColouring/nailpolish/leg1/", "FootNailColouring/nailpolish/leg2/"};
  s.categorySound = "sounds/selection.mp3";
  s.voice = "sounds/FootNail/";
  s.designBrushAt = {580, 308};
  s.designBrushHome = {580, 191};
  s.nailBrushAt = s.nailBrushHome = {320.75, 325.35};
  s.nailBrushRest = {560, 197};
  s.nailBrushPulses = true;
  s.quietWhenPainted = true;
  s.doneAnimation = "FootBgOut";
  s.walkFrom = GamePlayScenceFootNailColouring::kStart; // the decoration follows the start
  return s;
}();

constexpr double k4by3 = 4.0 / 3.0;
// Where the opening's popup stops, and where the root rests once started.
constexpr int kWelcomeRest = 60;
constexpr int kStartRest = 60;
// Where the hint hand goes after payment item j (2 … 5): over item j + 1.
const eng::Vec2 kHintAfter[6] = {{}, {}, {90, 426}, {88, 451}, {262, 441}, {266, 387}};

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlayScenceFootNailColouring;
using enum ActionKind;

const char* const Level::kStart = "start";
const char* const Level::kPay[7] = {"", "card", "item 2", "item 3", "item 4", "item 5", "item 6"};

// Besides the shared rows: the start button (the tests go on after it) and
// the payment items, each tapped once, in turn. None of them makes a sound.
const std::vector<ActionRow<Level>> Level::kActions = {
    {.label = kStart,
     .node = "btn",
     .rest = kStartRest,
     .plays = "FootBgComing",
     .sound = "",
     .endsTests = false,
     .then = &Level::startTapped},
    {.label = kPay[1],
     .node = "MoneyBg/item1",
     .timeline = "MoneyBg",
     .rest = 60,
     .plays = "CardWorking",
     .sound = "",
     .then = &Level::cardTaken},
    {.label = kPay[2],
     .node = "MoneyBg/item2",
     .timeline = "MoneyBg",
     .plays = "Noshow1",
     .sound = "",
     .number = 2,
     .then = &Level::itemPaid},
    {.label = kPay[3],
     .node = "MoneyBg/item3",
     .timeline = "MoneyBg",
     .plays = "Noshow2",
     .sound = "",
     .number = 3,
     .then = &Level::itemPaid},
    {.label = kPay[4],
     .node = "MoneyBg/item4",
     .timeline = "MoneyBg",
     .plays = "Noshow3",
     .sound = "",
     .number = 4,
     .then = &Level::itemPaid},
    {.label = kPay[5],
     .node = "MoneyBg/item5",
     .timeline = "MoneyBg",
     .plays = "Noshow4",
     .sound = "",
     .number = 5,
     .then = &Level::itemPaid},
    {.label = kPay[6],
     .node = "MoneyBg/item6",
     .timeline = "MoneyBg",
     .plays = "Noshow5",
     .sound = "",
     .number = 6,
     .then = &Level::itemPaid},
};

GamePlayScenceFootNailColouring::GamePlayScenceFootNailColouring()
    : NailColouringLevel(kLayout, kSalon) {}

std::shared_ptr<eng::Scene> GamePlayScenceFootNailColouring::createScene() {
  return makeLevelScene<GamePlayScenceFootNailColouring>();
}

std::vector<std::string> GamePlayScenceFootNailColouring::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

bool GamePlayScenceFootNailColouring::init(eng::PhysicsWorld* world) {
  setName("GamePlayScenceFootNailColouring");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  attachTimeline(lookup(sceneRoot_, "Girl"), "Girl2.csb")->play("Breath", true);
  attachTimeline(lookup(sceneRoot_, "Mother"), "SkMother.csb")->play("Breath", true);
  footTimeline_ = attachTimeline(lookup(sceneRoot_, "Footbg"), "FootNailColour.csb");
  moneyTimeline_ = attachTimeline(lookup(sceneRoot_, "MoneyBg"), "FootNailColourMoney.csb");
  // The hint hand keeps tapping; the scene file says whether it shows.
  hand_ = lookup(sceneRoot_, "HandPointer");
  handTimeline_ = attachTimeline(hand_, "HandAni1.csb");
  handTimeline_->play("HandAni", true);
  buildSalon();
  addActions(this, kActions);

  // The walkthrough: start, an anklet and a photo of it, a toe ring from the
  // second page, a design and a colour brushed in, done, and the payment.
  walkPhoto(1, walkPick(1, 2));
  walkPick(2, 4);
  walkPick(3, 6);
  walkPick(4, 3);

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlayScenceFootNailColouring::startLevel() {
  playEffect("sounds/FootNailstart.mp3");
  runChain({wait(3), popupCome(1), wait(k4by3), popupSpeak(1, "sounds/foot-spa/1.mp3", "lipAni1"),
            wait(2), popupOut(1, kWelcomeRest), wait(1.5), playLooped(sceneTimeline_, "ButtonAni"),
            enable(kStart)});
  startExpressionLoop();
}

// The foot panel comes up; its buttons answer once it is there.
void GamePlayScenceFootNailColouring::startTapped() {
  runChain({hide(lookup(sceneRoot_, "btn")), wait(k4by3), decorationBegins(footTimeline_)});
}

void GamePlayScenceFootNailColouring::paymentBegins() {
  runChain({playLooped(moneyTimeline_, "ItemAni0"), enable(kPay[1])});
}

void GamePlayScenceFootNailColouring::cardTaken() {
  runChain({wait(1.5), showHint(), enable(kPay[2])});
}

void GamePlayScenceFootNailColouring::itemPaid(int j) {
  std::vector<Step> steps = {hideHint()};
  if (j < 6) steps.push_back(moveHint(kHintAfter[j]));
  steps.push_back(wait(1));
  if (j < 6) {
    steps.push_back(showHint());
    steps.push_back(enable(kPay[j + 1]));
  } else {
    // After the last item: its 1 s, then the ending's own waits.
    for (Step& s : thankYou()) steps.push_back(std::move(s));
  }
  runChain(std::move(steps));
}
