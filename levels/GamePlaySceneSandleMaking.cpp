/*
 * Runs level 8, in which a sandal is polished, given a heel, sewn, punched, laced and finished
 * with a ribbon. The kActions table describes the touches: the node, the clips and the story
 * method called when the action is done. init loads the scene, keeps the nodes and timelines the
 * story needs and adds the table; startLevel plays the opening and enables the polish. From there
 * control passes from chain to chain: a finished step waits, plays its clips and ends by enabling
 * the next tool, pass, lace or piece, so a chain that loses its last action leaves the story
 * standing still.
 */
#include "levels/GamePlaySceneSandleMaking.h"

#include "engine/node.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "SandleMaking.csb";

// The lambda is called on the spot, so the fields can be set one by one while kLayout itself stays
// const. The constructor hands it to LevelBase, and sceneFiles reads the popup's file name from
// it.
const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 8;
  l.nextPosition = {600, 50};
  l.homePosition = {600, 210};
  l.soundPosition = {600, 130};
  l.popupFile = "SandaleMakingPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "SandaleMakingPopUp";
  l.popupCount = 1;
  return l;
}();

// Waits in thirds, written as fractions so that sums stay exact to read: a stroke in passWork is
// k1by3 + k7by3, which is 8/3 or about 2.67 seconds.
constexpr double k1by3 = 1.0 / 3.0;
constexpr double k2by3 = 2.0 / 3.0;
constexpr double k4by3 = 4.0 / 3.0;
constexpr double k7by3 = 7.0 / 3.0;

// The polish: its scale in the tray and in the hand, and its place in the tray.
constexpr float kPolishInTray = 0.48f;
// About 1.46 times the tray size (0.7 / 0.48). polishPicked sets it; both polishLetGo and polished
// put the tray size back.
constexpr float kPolishInHand = 0.7f;
constexpr eng::Vec2 kPolishHome{55.79, 781.35};
// The polished sandal is done once the rubbing has brought it this far.
constexpr int kPolishedOpacity = 240;
// Frames the level timeline holds when a grid closes.
constexpr int kHeelsDoneFrame = 130;
constexpr int kRibbonDoneFrame = 770;
// Frame the popup stops at after the opening line.
constexpr int kPop1AfterLine = 60;
// Where the hint hand marks laces 2 and 3 (lace 1's place is given with the
// laces' panel).
constexpr eng::Vec2 kHintAtLace1{213, 773};
// Indexed by lace number, so slot 0 is only a filler. The hand keeps x = 213 and moves down the
// sandal as y falls from 773 to 630 to 495.
constexpr eng::Vec2 kHintAtLace[4] = {{}, kHintAtLace1, {213, 630}, {213, 495}};

// The single description of the heel grid: the table rows, openGrid, closeGrid, showChoice and the
// walkthrough's check are all given this object. A change in the number of choices must be matched
// in kStyleCheer, which has lines for styles 1 to 6 and is indexed by the chosen style.
const FixedGrid kHeels{
    .label = "heel", .panel = "grid", .choices = 6, .pictures = "SandleMaking/Heel/"};
// Works like kHeels with its own panel and pictures, but also sets endsTests, which kHeels leaves
// at its default.
const FixedGrid kRibbons{.label = "ribbon",
                         .panel = "Ribbongrid",
                         .choices = 6,
                         .pictures = "SandleMaking/riboonstyle/",
                         .endsTests = true};
// What the mother says of style n.
const char* const kStyleCheer[7] = {"",
                                    "sounds/SandleDeco/1.mp3",
                                    "sounds/SandleDeco/2.mp3",
                                    "sounds/SandleDeco/3.mp3",
                                    "sounds/SandleDeco/4.mp3",
                                    "sounds/SandleDeco/5.mp3",
                                    "sounds/SandleDeco/6.mp3"};

// These labels tie the table to the story: a row carries one as its label, enable() asks for it
// and walkAfter refers to it. Taking the text from the arrays in all three places keeps them
// matching. The index is the pass or lace number, counted from 1.
const char* const kNeedlePass[4] = {"", "needle pass 1", "needle pass 2", "needle pass 3"};
const char* const kHolePass[4] = {"", "hole pass 1", "hole pass 2", "hole pass 3"};
const char* const kLace[4] = {"", "lace 1", "lace 2", "lace 3"};
// Five slots for four pieces, counted from 1. piecePlaced reads kPiece[i + 1] only while i is
// below 4, so the highest index it reaches is 4.
const char* const kPiece[5] = {"", "ribbon piece 1", "ribbon piece 2", "ribbon piece 3",
                               "ribbon piece 4"};

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlaySceneSandleMaking;
using enum ActionKind;

// What the child does, in the order the touches are tested: the six tools
// of the tray, the heel grid, the needle's passes, the hole cutter's passes
// and the laces (each pass before its lace), the ribbon pieces, the ribbon
// grid. Unless a row says otherwise, a touch plays "sounds/selection.mp3".
const std::vector<ActionRow<Level>> Level::kActions = joinRows<Level>({
    {
        {.label = "polish",
         .kind = Rub,
         .node = "item1",
         .targets = {"sandal2"},
         .marker = "HandPointer",
         .rest = 40,
         .home = kPolishHome,
         .waits = "ItemAni1",
         .rub = {.mode = RubRule::Mode::Fill,
                 .limit = kPolishedOpacity,
                 .soundEvery = 40,
                 .sound = "sounds/polishrub.mp3",
                 .quiet = true},
         .then = &Level::polished,
         .picked = &Level::polishPicked,
         .released = &Level::polishLetGo},
        {.label = "heels",
         .node = "item2",
         .rest = 90,
         .endsTests = false,
         .then = &Level::heelsOpened},
        {.label = "needle",
         .node = "item3",
         .rest = 90,
         .plays = "NeedleBgShow",
         .endsTests = false,
         .then = &Level::needleTaken,
         .walkAfter = keepName(kHeels.cellLabel(kHeels.choices + 1))},
        {.label = "hole cutter",
         .node = "item4",
         .rest = 310,
         .plays = "DraggingBgShow",
         .endsTests = false,
         .then = &Level::holeCutterTaken,
         .walkAfter = kNeedlePass[3]},
        {.label = "laces",
         .node = "item5",
         .rest = 480,
         .plays = "lacBgComing",
         .endsTests = false,
         .then = &Level::lacesTaken,
         .walkAfter = kHolePass[3]}, // the holes first, then the laces through them
        {.label = "ribbon",
         .node = "item6",
         .rest = 620,
         .plays = "RibbonBgShow",
         .endsTests = false,
         .then = &Level::ribbonTaken,
         .walkAfter = kLace[3]},
    },
    // The walkthrough tries two heels and a ribbon before going on.
    fixedGridRows<Level>(kHeels, &Level::heelChosen, &Level::heelsDone, {3, 5}),
    {
        {.label = kNeedlePass[1],
         .kind = ToolPass,
         .node = "NeedleBg/needal",
         .timeline = "NeedleBg",
         .rest = 90,
         .plays = "NeedleWorking1",
         .sound = "",
         .endsTests = false,
         .number = 1,
         .then = &Level::needlePass},
        {.label = kNeedlePass[2],
         .kind = ToolPass,
         .node = "NeedleBg/needal",
         .timeline = "NeedleBg",
         .rest = 300,
         .plays = "NeedleWorking2",
         .sound = "",
         .endsTests = false,
         .number = 2,
         .then = &Level::needlePass},
        {.label = kNeedlePass[3],
         .kind = ToolPass,
         .node = "NeedleBg/needal",
         .timeline = "NeedleBg",
         .rest = 500,
         .plays = "NeedleWorking3",
         .sound = "",
         .endsTests = false,
         .number = 3,
         .then = &Level::needlePass},
        {.label = kHolePass[1],
         .kind = ToolPass,
         .node = "DraggingBg/needal",
         .timeline = "DraggingBg",
         .rest = 90,
         .plays = "NeedleWorking1",
         .sound = "",
         .endsTests = false,
         .number = 1,
         .then = &Level::holePass},
        {.label = kLace[1],
         .node = "lacBg/cloth/lace1",
         .timeline = "lacBg",
         .plays = "LaceMove1",
         .sound = "sounds/strips-ok.mp3",
         .endsTests = false,
         .number = 1,
         .then = &Level::lacePulled},
        {.label = kHolePass[2],
         .kind = ToolPass,
         .node = "DraggingBg/needal",
         .timeline = "DraggingBg",
         .rest = 300,
         .plays = "NeedleWorking2",
         .sound = "",
         .endsTests = false,
         .number = 2,
         .then = &Level::holePass,
         .walkAfter = kHolePass[1]},
        {.label = kLace[2],
         .node = "lacBg/cloth/lace2",
         .timeline = "lacBg",
         .plays = "LaceMove2",
         .sound = "sounds/strips-ok.mp3",
         .endsTests = false,
         .number = 2,
         .then = &Level::lacePulled},
        {.label = kHolePass[3],
         .kind = ToolPass,
         .node = "DraggingBg/needal",
         .timeline = "DraggingBg",
         .rest = 500,
         .plays = "NeedleWorking3",
         .sound = "",
         .endsTests = false,
         .number = 3,
         .then = &Level::holePass,
         .walkAfter = kHolePass[2]},
        {.label = kLace[3],
         .node = "lacBg/cloth/lace3",
         .timeline = "lacBg",
         .plays = "LaceMove3",
         .sound = "sounds/strips-ok.mp3",
         .endsTests = false,
         .number = 3,
         .then = &Level::lacePulled},
        {.label = kPiece[1],
         .kind = Drag,
         .node = "RibbonBg/btn1",
         .targets = {"RibbonBg/shadow1"},
         .marker = "RibbonBg/shadow1",
         .timeline = "RibbonBg",
         .rest = 40,
         .home = {112.91, 218.2},
         .waits = "ItemAni0",
         .drops = "itemDrop0",
         .dropSound = "sounds/decoration-apply.mp3",
         .number = 1,
         .then = &Level::piecePlaced,
         .released = &Level::pieceLetGo},
        {.label = kPiece[2],
         .kind = Drag,
         .node = "RibbonBg/btn2",
         .targets = {"RibbonBg/shadow2"},
         .marker = "RibbonBg/shadow2",
         .timeline = "RibbonBg",
         .rest = 130,
         .home = {248.57, 219.21},
         .waits = "ItemAni1",
         .drops = "itemDrop1",
         .dropSound = "sounds/decoration-apply.mp3",
         .number = 2,
         .then = &Level::piecePlaced,
         .released = &Level::pieceLetGo},
        {.label = kPiece[3],
         .kind = Drag,
         .node = "RibbonBg/btn3",
         .targets = {"RibbonBg/shadow3"},
         .marker = "RibbonBg/shadow3",
         .timeline = "RibbonBg",
         .rest = 220,
         .home = {374.15, 215.53},
         .waits = "ItemAni2",
         .drops = "itemDrop2",
         .dropSound = "sounds/decoration-apply.mp3",
         .number = 3,
         .then = &Level::piecePlaced,
         .released = &Level::pieceLetGo},
        {.label = kPiece[4],
         .kind = Drag,
         .node = "RibbonBg/btn4",
         .targets = {"RibbonBg/shadow4"},
         .marker = "RibbonBg/shadow4",
         .timeline = "RibbonBg",
         .rest = 310,
         .home = {507.48, 220.87},
         .waits = "ItemAni3",
         .drops = "itemDrop3",
         .dropSound = "sounds/decoration-apply.mp3",
         .number = 4,
         .then = &Level::piecePlaced,
         .released = &Level::pieceLetGo},
    },
    fixedGridRows<Level>(kRibbons, &Level::ribbonChosen, &Level::ribbonDone, {2}),
});

GamePlaySceneSandleMaking::GamePlaySceneSandleMaking() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneSandleMaking::createScene() {
  return makeLevelScene<GamePlaySceneSandleMaking>();
}

// Both names come from the constants that init and the constructor use, so the list follows when a
// file is renamed there.
std::vector<std::string> GamePlaySceneSandleMaking::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

// The order matters: the base is set up first, then the scene is loaded, then nodes are looked up
// in it, and only after that are the table and the button added. The looked-up nodes are kept in
// members because the story methods use them long after init has returned.
bool GamePlaySceneSandleMaking::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneSandleMaking");
  // When the base setup fails, init stops before the scene is loaded, so none of the members below
  // have been filled in by it.
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  polish_ = lookup(sceneRoot_, "item1");
  motherTimeline_ = attachTimeline(lookup(sceneRoot_, "Mother"), "SkMother.csb");
  babyTimeline_ = attachTimeline(lookup(sceneRoot_, "Baby"), "SkBaby.csb");
  plainSandal_ = lookup(sceneRoot_, "sandal1");
  polishedSandal_ = lookup(sceneRoot_, "sandal2");
  // Searched for inside the polished sandal and not from the scene root, so polishedSandal_ has to
  // be assigned before this line.
  heelOnSandal_ = lookup(polishedSandal_, "Heel1");
  heelMove_ = lookup(sceneRoot_, "HeelMove");
  heelGrid_ = lookup(sceneRoot_, kHeels.panel);
  // The four work panels get a timeline each, apart from sceneTimeline_. Clip names such as
  // "NeedleAni1" or "ItemAni1" are used on more than one timeline, so a clip is identified by the
  // timeline together with the name.
  needleTimeline_ = attachTimeline(lookup(sceneRoot_, "NeedleBg"), "SandleNeedleBg.csb");
  holeTimeline_ = attachTimeline(lookup(sceneRoot_, "DraggingBg"), "SandleDraggingBg.csb");
  laceTimeline_ = attachTimeline(lookup(sceneRoot_, "lacBg"), "SandlelaceBg.csb");
  ribbonTimeline_ = attachTimeline(lookup(sceneRoot_, "RibbonBg"), "SandleRibbonBg.csb");
  ribbonOnSandal_ = lookup(sceneRoot_, "ribbon");
  ribbonMove_ = lookup(sceneRoot_, "MoveRibbon");
  ribbonGrid_ = lookup(sceneRoot_, kRibbons.panel);
  // The rows name nodes of the scene loaded above, some by a path into a panel such as
  // "NeedleBg/needal", so the table is added after the scene and the panel timelines are in place.
  addActions(this, kActions);

  LoadButton();
  return true;
}

// Takes the base's steps and adds waits around the two grids. They are needed because a pick lands
// late: after a tap on heel 3, heelChoice_ is 3 at once, but heelOnSandal_ gets its picture only
// 2/3 second later, at the end of the flight.
std::vector<autoplay::Step> GamePlaySceneSandleMaking::walkthrough() {
  std::vector<autoplay::Step> steps = LevelBase::walkthrough();
  auto landed = [](eng::Node* layer) {
    // The check is handed a plain node, so it is cast first; a null or a layer of another class
    // counts as not landed. Both the heel and the ribbon must show the stored choice for the
    // answer to be true.
    auto* l = dynamic_cast<GamePlaySceneSandleMaking*>(layer);
    return l && kHeels.shows(l->heelOnSandal_, l->heelChoice_) &&
           kRibbons.shows(l->ribbonOnSandal_, l->ribbonChoice_);
  };
  waitOnCells(steps, {&kHeels, &kRibbons}, landed);
  return steps;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneSandleMaking::startLevel() {
  playEffect("sounds/sandlemakingstart.mp3");
  // The polish is enabled as the last action, so it can't be taken while the mother is still
  // talking. The waits alone come to 3 + 4/3 + 4 + 1.5, about 9.8 seconds. The endless chain below
  // is started right after this one and runs beside it.
  runChain({wait(3), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/sandal-making/1.mp3", "lipAni1"), wait(4),
            popupOut(1, kPop1AfterLine), wait(1.5), sound("sounds/polsihstr.mp3"),
            playLooped(sceneTimeline_, "ItemAni1"), enable("polish")});
  // The mother and her baby breathe and look at the sandal now and then.
  runForever({wait(0.5), playOnce(motherTimeline_, "Breath"), playOnce(babyTimeline_, "Breath"),
              wait(2), playOnce(motherTimeline_, "MainAni"), playOnce(babyTimeline_, "MainAni"),
              wait(6)});
  startExpressionLoop();
}

// The polish in the hand is bigger; the hint hand marks the sandal until
// the polish first touches it.
void GamePlaySceneSandleMaking::polishPicked() {
  if (polish_) polish_->setScale(kPolishInHand);
}

// The touch position isn't used: what counts is whether the polish's box meets that of the
// polished sandal, the same node the rub row has as its target. Both boxes are taken in layer
// space so that they can be compared.
void GamePlaySceneSandleMaking::levelTouchMoved(eng::Vec2) {
  const PlayerAction* polish = findAction("polish");
  // The dragging test comes first, so a polish merely lying in the tray doesn't hide the hint. The
  // hiding is repeated on later moves while the boxes overlap.
  if (polish && polish->dragging && boxInLayer(polish_).intersectsRect(boxInLayer(polishedSandal_)))
    setHintShown(false);
}

void GamePlaySceneSandleMaking::polishLetGo() {
  if (polish_) polish_->setScale(kPolishInTray);
}

void GamePlaySceneSandleMaking::polished() {
  // The rub ends at opacity 240, not at a full 255, so the plain sandal underneath is hidden
  // outright to keep it from showing through.
  if (plainSandal_) plainSandal_->setOpacity(0);
  ExplosionParticalPlay();
  playEffect("sounds/shiner-appy.mp3");
  // Set here as well as in polishLetGo, so the size in the tray is right whether or not the finger
  // has been lifted when the rub completes.
  if (polish_) polish_->setScale(kPolishInTray);
  runChain({wait(2), playLooped(sceneTimeline_, "ItemAni2"), enable("heels")});
}

// The heels: a grid of six, and a tick to go on with.
void GamePlaySceneSandleMaking::heelsOpened() {
  // The panel is visible at once, while openGrid comes a second later, after the spoken line has
  // begun.
  if (heelGrid_) heelGrid_->setVisible(true);
  playEffect("sounds/heel-choose.mp3");
  runChain({wait(1), openGrid(kHeels)});
}

// May run several times, once per heel tried. The picture goes first on the flying heel, then,
// when "HeelMove" has had 2/3 second, on the heel of the sandal itself.
void GamePlaySceneSandleMaking::heelChosen(int n) {
  heelChoice_ = n;
  showChoice(kHeels, heelMove_, n);
  sceneTimeline_->play("HeelMove", false);
  // The lambda holds its own copy of n, so this chain puts on the heel it was started for even if
  // heelChoice_ has changed since.
  runChain({wait(k2by3), sound("sounds/heel-apply.mp3"),
            then([this, n] { showChoice(kHeels, heelOnSandal_, n); }), wait(1),
            sound(kStyleCheer[n])});
}

void GamePlaySceneSandleMaking::heelsDone() {
  if (heelGrid_) heelGrid_->setVisible(false);
  // The flying heel is hidden, but heelOnSandal_ is left alone, so the last pick stays on the
  // sandal.
  if (heelMove_) heelMove_->setVisible(false);
  // The last "HeelMove" may still be playing when the tick is touched. The timeline is stopped and
  // held on a fixed frame, so the scene looks the same whenever that happens, until "ItemAni3"
  // starts three seconds later.
  sceneTimeline_->pause();
  sceneTimeline_->gotoFrameAndPause(kHeelsDoneFrame);
  closeGrid(kHeels);
  runChain(
      {wait(1), starBursts(), wait(2), playLooped(sceneTimeline_, "ItemAni3"), enable("needle")});
}

// The needle sews three rows, then the hole cutter punches three.
void GamePlaySceneSandleMaking::needleTaken() {
  // The row has already started "NeedleBgShow" on the touch, so the chain gives it 4/3 second
  // before the panel's own "NeedleComing", and waits as long again before the first pass is
  // enabled.
  runChain({wait(k4by3), starBursts(), playOnce(needleTimeline_, "NeedleComing"), wait(k4by3),
            playLooped(needleTimeline_, "NeedleAni1"), enable(kNeedlePass[1])});
}

std::vector<LevelBase::Step> GamePlaySceneSandleMaking::passWork(const char* passSound) {
  return {wait(k1by3), loopedSound(passSound), wait(k7by3), stopEffects(),
          wait(k1by3), loopedSound(passSound), wait(k7by3), stopEffects(),
          starBursts()};
}

// k is the pass just made, 1 to 3. For k = 1 the work steps are followed by a wait of 1, the loop
// "NeedleAni2" and the enabling of "needle pass 2", about 6.3 seconds after the pass began.
void GamePlaySceneSandleMaking::needlePass(int k) {
  std::vector<Step> steps = passWork("sounds/needle-sound.mp3");
  if (k < 3) {
    const char* next = k == 1 ? "NeedleAni2" : "NeedleAni3";
    for (Step s : {wait(1), playLooped(needleTimeline_, next), enable(kNeedlePass[k + 1])})
      steps.push_back(s);
  } else {
    // After the third row the work moves from the panel to the sandal: one clip plays on the
    // panel's timeline and its partner on the scene's. Only then is the next tool in the tray
    // enabled.
    for (Step s :
         {wait(2), playOnce(needleTimeline_, "HoleMoveonShoes"),
          playOnce(sceneTimeline_, "HoleShow"), wait(k4by3), sound("sounds/hole-making.mp3"),
          playLooped(sceneTimeline_, "ItemAni4"), enable("hole cutter")})
      steps.push_back(s);
  }
  runChain(std::move(steps));
}

void GamePlaySceneSandleMaking::holeCutterTaken() {
  // The cutter's panel uses the same clip names as the needle's, "NeedleComing" and "NeedleAni1"
  // among them. Only holeTimeline_ makes them play on the right panel.
  runChain({wait(k4by3), starBursts(), playOnce(holeTimeline_, "NeedleComing"), wait(k4by3),
            sound("sounds/hole-making.mp3"), playLooped(holeTimeline_, "NeedleAni1"),
            enable(kHolePass[1])});
}

// Follows needlePass, with a spoken line added between passes. k = 2, for example, loops
// "NeedleAni3" on the cutter's panel and enables "hole pass 3".
void GamePlaySceneSandleMaking::holePass(int k) {
  std::vector<Step> steps = passWork("sounds/holecutter.mp3");
  if (k < 3) {
    const char* next = k == 1 ? "NeedleAni2" : "NeedleAni3";
    for (Step s : {wait(1), sound("sounds/while-doing-holes.mp3"), playLooped(holeTimeline_, next),
                   enable(kHolePass[k + 1])})
      steps.push_back(s);
  } else {
    // The lace tool is enabled only after the third hole. So the child makes all the holes before
    // pulling a lace, although the table lists each hole pass just before its lace.
    for (Step s : {wait(1), wait(1), playOnce(holeTimeline_, "HoleMoveonShoes"),
                   sound("sounds/decoration-apply.mp3"), playOnce(sceneTimeline_, "HoleShow1"),
                   wait(3), playLooped(sceneTimeline_, "ItemAni5"), enable("laces")})
      steps.push_back(s);
  }
  runChain(std::move(steps));
}

// The laces are pulled straight one by one, after the hint hand.
void GamePlaySceneSandleMaking::lacesTaken() {
  // The hint is moved before it is shown, so it doesn't appear for a moment at its earlier place.
  runChain({wait(k4by3), starBursts(), wait(k4by3), sound("sounds/when-making-straight.mp3"),
            moveHint(kHintAtLace[1]), showHint(), enable(kLace[1])});
}

void GamePlaySceneSandleMaking::lacePulled(int k) {
  // The hint goes as soon as the lace is pulled; the chain brings it back only once it has been
  // moved to the next lace.
  setHintShown(false);
  laceIndex_ = k - 1;
  if (k < 3) {
    // For k = 1 the hand returns at {213, 630} after waits of 4/3 + 2, about 3.3 seconds, and lace
    // 2 is enabled with it.
    runChain({wait(k4by3), starBursts(), wait(2), moveHint(kHintAtLace[k + 1]), showHint(),
              enable(kLace[k + 1])});
    return;
  }
  runChain({wait(k4by3), starBursts(), wait(2), wait(1), starBursts(),
            playOnce(laceTimeline_, "MoveOnShoes"), playOnce(sceneTimeline_, "lacShowing"),
            sound("sounds/decoration-apply.mp3"), wait(2), playLooped(sceneTimeline_, "ItemAni6"),
            enable("ribbon")});
}

// The ribbon: four pieces onto their outlines, then its style.
void GamePlaySceneSandleMaking::ribbonTaken() {
  // Only piece 1 is enabled here. The others follow one at a time from piecePlaced, so the order
  // of the pieces is fixed.
  runChain({wait(k4by3), starBursts(), wait(k4by3), sound("sounds/joining-pieces.mp3"),
            playLooped(ribbonTimeline_, "ItemAni0"), enable(kPiece[1])});
}

void GamePlaySceneSandleMaking::pieceLetGo(int i) {
  pieceReleased_ = i - 1;
}

void GamePlaySceneSandleMaking::piecePlaced(int i) {
  if (i < 4) {
    // The panel's clips count from 0 while pieces count from 1: placing piece 1 starts "ItemAni1",
    // which is the clip that the row of piece 2 names in its waits field. Renumbering one side
    // means renumbering the other.
    const char* next = i == 1 ? "ItemAni1" : i == 2 ? "ItemAni2" : "ItemAni3";
    runChain({wait(1), playLooped(ribbonTimeline_, next), enable(kPiece[i + 1])});
    return;
  }
  // After the fourth piece the finished ribbon goes to the sandal and the style grid comes in. The
  // waits add up to 1.5 + 1 + 2 + 1, so openGrid runs 5.5 seconds after the drop.
  runChain({wait(1.5), playOnce(ribbonTimeline_, "MoveonShoes"),
            playOnce(sceneTimeline_, "RibbonShow"), wait(1), starBursts(), wait(2),
            playOnce(sceneTimeline_, "RibbonGridComing"), wait(1), openGrid(kRibbons)});
}

void GamePlaySceneSandleMaking::ribbonChosen(int n) {
  ribbonChoice_ = n;
  showChoice(kRibbons, ribbonMove_, n);
  sceneTimeline_->play("RibbonMove", false);
  // Unlike heelChosen, the cheer starts together with the landing, with no extra second between
  // them.
  runChain({wait(k2by3), sound(kStyleCheer[n]),
            then([this, n] { showChoice(kRibbons, ribbonOnSandal_, n); })});
}

void GamePlaySceneSandleMaking::ribbonDone() {
  if (ribbonGrid_) ribbonGrid_->setVisible(false);
  if (ribbonMove_) ribbonMove_->setVisible(false);
  // As in heelsDone, a "RibbonMove" still under way is cut off and the scene is held on a fixed
  // frame.
  sceneTimeline_->pause();
  sceneTimeline_->gotoFrameAndPause(kRibbonDoneFrame);
  closeGrid(kRibbons);
  // The end of the story: no further action is enabled, and the chain closes with the level-up
  // after waits of 3 seconds in all.
  runChain({wait(1), starBursts(), wait(2), showLevelUp()});
}
