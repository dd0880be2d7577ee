#include "levels/GamePlaySceneMagzine.h"

#include "engine/node.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "MagzineADD.csb";

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 9;
  l.nextPosition = {210, 870};
  l.homePosition = {60, 870};
  l.soundPosition = {580, 870};
  l.popupFile = "MagzinePopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "MagzinePopUp";
  l.popupCount = 1;
  return l;
}();

constexpr double k2by3 = 2.0 / 3.0;
constexpr double k4by3 = 4.0 / 3.0;
constexpr double k5by3 = 5.0 / 3.0;
constexpr double k5by6 = 5.0 / 6.0;
constexpr double k8by3 = 8.0 / 3.0;

// Where the tools rest: the pencil below the page, the photo by the camera
// (in the camera's layer), the eraser at the foot of the step buttons.
constexpr eng::Vec2 kPencilHome{409.98, 280.7};
constexpr eng::Vec2 kPhotoHome{117.37, 146.76};
constexpr eng::Vec2 kEraserHome{62.86, 374.13};
// A title colour in use is shown smaller.
constexpr float kColourInUse = 0.75f;
// Frames the scene timeline holds when a grid closes.
constexpr int kDesignsDoneFrame = 490;
constexpr int kTitleColoursDoneFrame = 640;
constexpr int kPaperColoursDoneFrame = 1310;
// Frame the popup stops at after the opening line.
constexpr int kPop1AfterLine = 60;

const FixedGrid kDesigns{
    .label = "design", .panel = "grid", .choices = 6, .pictures = "Magzine/frame/"};
const FixedGrid kTitleColours{.label = "title colour",
                              .panel = "pencilGrid",
                              .choices = 3,
                              .pictures = "Magzine/titlecolor/"};
const FixedGrid kPaperColours{.label = "paper colour",
                              .panel = "PageColourGrid",
                              .choices = 3,
                              .pictures = "Magzine/papercolor/"};

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlaySceneMagzine;
using enum ActionKind;

// What the child does, in the order the touches are tested: the eight step
// buttons (the last is the eraser, rubbed over both ink spots), the design
// grid, the title colour grid, the pencil rubbed over the title, the photo
// dragged onto its place, the paper colour grid. Unless a row says
// otherwise, a touch plays "sounds/selection.mp3".
const std::vector<ActionRow<Level>> Level::kActions = joinRows<Level>({
    {
        {.label = "paper",
         .node = "btn1",
         .rest = 30,
         .plays = "PaperShow",
         .endsTests = false,
         .then = &Level::paperShown},
        {.label = "scissors",
         .node = "btn2",
         .rest = 140,
         .plays = "scissorworking",
         .endsTests = false,
         .then = &Level::paperCut},
        {.label = "title",
         .node = "btn3",
         .rest = 370,
         .plays = "TitleMoveOnPage",
         .endsTests = false,
         .then = &Level::titlePlaced},
        {.label = "colours",
         .node = "btn4",
         .rest = 590,
         .plays = "PencilGridCome",
         .endsTests = false,
         .then = &Level::coloursShown,
         .walkAfter = keepName(kDesigns.cellLabel(kDesigns.choices + 1))},
        {.label = "camera",
         .node = "btn5",
         .rest = 770,
         .endsTests = false,
         .then = &Level::photoTaken,
         .walkAfter = keepName(kTitleColours.cellLabel(kTitleColours.choices + 1))},
        {.label = "tweezers",
         .node = "btn6",
         .rest = 990,
         .plays = "PickerWorking",
         .endsTests = false,
         .then = &Level::threadsPicked,
         .walkAfter = "photo"},
        {.label = "paper colours",
         .node = "btn7",
         .rest = 1220,
         .plays = "PageColourGridCome",
         .endsTests = false,
         .then = &Level::papersShown,
         .walkAfter = "tweezers"},
        // The eraser is done once both spots are gone.
        {.label = "eraser",
         .kind = Rub,
         .node = "btn8",
         .targets = {"Dummy2", "Dummy3"},
         .painted = {"page/3", "page/4"},
         .marker = "HandMoveBg",
         .rest = 1400,
         .home = kEraserHome,
         .rub = {.mode = RubRule::Mode::Clear,
                 .limit = 20,
                 .soundEvery = 40,
                 .sound = "sounds/floor-brush1.mp3"},
         .then = &Level::spotsErased,
         .released = &Level::eraserLetGo,
         .walkAfter = keepName(kPaperColours.cellLabel(kPaperColours.choices + 1))},
    },
    fixedGridRows<Level>(kDesigns, &Level::designChosen, &Level::designsDone, {3, 5}),
    fixedGridRows<Level>(kTitleColours, &Level::titleColourChosen, &Level::titleColoursDone, {2}),
    {
        {.label = "pencil",
         .kind = Rub,
         .node = "Pencil",
         .targets = {"Dummy1"},
         .painted = {"page/2"},
         .marker = "HandPointer",
         .home = kPencilHome,
         .sound = "",
         .rub = {.mode = RubRule::Mode::Fill,
                 .limit = 250,
                 .soundEvery = 40,
                 .sound = "sounds/PencilSounds.mp3",
                 .quiet = true},
         .then = &Level::titleColoured,
         // Between a title colour and the grid's tick.
         .walkAfter = keepName(kTitleColours.cellLabel(2))},
        {.label = "photo",
         .kind = Drag,
         .node = "CamerBg/Item2",
         .targets = {"CamerBg/Item3"},
         .marker = "CamerBg/Item3",
         .timeline = "CamerBg",
         .rest = 160,
         .home = kPhotoHome,
         .sound = "",
         .dropSound = "sounds/decorationpply.mp3",
         .then = &Level::photoPlaced,
         .released = &Level::photoLetGo},
    },
    fixedGridRows<Level>(kPaperColours, &Level::paperColourChosen, &Level::paperColoursDone, {1}),
});

GamePlaySceneMagzine::GamePlaySceneMagzine() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneMagzine::createScene() {
  return makeLevelScene<GamePlaySceneMagzine>();
}

std::vector<std::string> GamePlaySceneMagzine::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

bool GamePlaySceneMagzine::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneMagzine");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  girlTimeline_ = attachTimeline(lookup(sceneRoot_, "gril"), "succ1.csb");
  titleZone_ = lookup(sceneRoot_, "Dummy1");
  spotZones_[0] = lookup(sceneRoot_, "Dummy2");
  spotZones_[1] = lookup(sceneRoot_, "Dummy3");
  page_ = lookup(sceneRoot_, "page");
  pageFrame_ = lookup(page_, "1");
  pageTitle_ = lookup(page_, "2");
  designMove_ = lookup(sceneRoot_, "DesignMove");
  pencil_ = lookup(sceneRoot_, "Pencil");
  eng::Node* camera = lookup(sceneRoot_, "CamerBg");
  cameraTimeline_ = attachTimeline(camera, "MagzineCapturing.csb");
  pageMove_ = lookup(sceneRoot_, "PageMove");
  addActions(this, kActions);
  for (const FixedGrid* g : {&kDesigns, &kTitleColours, &kPaperColours})
    pulseOnceApplied(g->cellLabel(g->choices + 1));

  LoadButton();
  // The rubbing hint over the spots keeps moving, unseen until the eraser
  // is taken.
  rubHint_ = lookup(sceneRoot_, "HandMoveBg");
  rubHintTimeline_ = attachTimeline(rubHint_, "MagzineHandMove.csb");
  if (rubHint_) rubHint_->setVisible(false);
  rubHintTimeline_->play("HandMove", true);
  return true;
}

std::vector<autoplay::Step> GamePlaySceneMagzine::walkthrough() {
  std::vector<autoplay::Step> steps = LevelBase::walkthrough();
  auto landed = [](eng::Node* layer) {
    auto* l = dynamic_cast<GamePlaySceneMagzine*>(layer);
    return l && kDesigns.shows(l->pageFrame_, l->designChoice_) &&
           kPaperColours.shows(l->page_, l->paperChoice_);
  };
  waitOnCells(steps, {&kDesigns, &kPaperColours}, landed);
  return steps;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneMagzine::startLevel() {
  playEffect("sounds/magiznestart.mp3");
  runChain({wait(3), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/magazine-ad/1.mp3", "lipAni1"), wait(7),
            popupOut(1, kPop1AfterLine), wait(1.5), playLooped(sceneTimeline_, "btnAni1"),
            enable("paper")});
  // The girl breathes and tilts her head at the page.
  runForever({wait(0.5), playOnce(girlTimeline_, "Breath"), wait(2),
              playOnce(girlTimeline_, "HeadAni"), wait(3)});
  startExpressionLoop();
}

// The tools' hints go once the tool is over its target.
void GamePlaySceneMagzine::levelTouchMoved(eng::Vec2) {
  const PlayerAction* pencil = findAction("pencil");
  if (pencil && pencil->dragging && boxInLayer(pencil_).intersectsRect(boxInLayer(titleZone_)))
    setHintShown(false);
  const PlayerAction* eraser = findAction("eraser");
  if (rubHint_ && eraser && eraser->dragging)
    for (eng::Node* spot : spotZones_)
      if (boxInLayer(eraser->node).intersectsRect(boxInLayer(spot))) rubHint_->setVisible(false);
}

// A step button goes once it is tapped (its row is done with).
void GamePlaySceneMagzine::hideButton(const char* label) {
  if (eng::Node* button = action(label).node) button->setVisible(false);
}

// The paper comes, is cut to shape, and gets its title.
void GamePlaySceneMagzine::paperShown() {
  hideButton("paper");
  runChain({wait(1), starBursts(), wait(2), sound("sounds/cut-it-in-shape.mp3"),
            playLooped(sceneTimeline_, "btnAni2"), enable("scissors")});
}

void GamePlaySceneMagzine::paperCut() {
  playEffect("sounds/scissorrun.mp3", true);
  hideButton("scissors");
  runChain({wait(5), stopEffects(), sound("sounds/while-cutting.mp3"), starBursts(), wait(2),
            playLooped(sceneTimeline_, "btnAni3"), enable("title")});
}

void GamePlaySceneMagzine::titlePlaced() {
  hideButton("title");
  runChain({wait(1), starBursts(), sound("sounds/decorationpply.mp3"), wait(2),
            playOnce(sceneTimeline_, "designGridCome"), wait(1), openGrid(kDesigns)});
}

// A design flies to the page; what lands 2/3 s later is the design chosen
// last by then.
void GamePlaySceneMagzine::designChosen(int n) {
  designChoice_ = n;
  showChoice(kDesigns, designMove_, n);
  sceneTimeline_->play("DesignMove", false);
  runChain({wait(k2by3), sound("sounds/decorationpply.mp3"),
            showChoiceHeld(kDesigns, pageFrame_, designChoice_)});
}

void GamePlaySceneMagzine::designsDone() {
  if (designMove_) designMove_->setVisible(false);
  sceneTimeline_->pause();
  sceneTimeline_->gotoFrameAndPause(kDesignsDoneFrame);
  sceneTimeline_->play("GridDown", false);
  closeGrid(kDesigns);
  runChain({wait(1), starBursts(), wait(2), sound("sounds/colouring-time-now.mp3"),
            playLooped(sceneTimeline_, "btnAni4"), enable("colours")});
}

// The title: a colour is chosen, then the pencil colours it in.
void GamePlaySceneMagzine::coloursShown() {
  hideButton("colours");
  runChain({wait(k4by3), starBursts(), openGrid(kTitleColours)});
}

void GamePlaySceneMagzine::titleColourChosen(int n) {
  if (eng::Node* cell = action(kTitleColours.cellLabel(n)).node) cell->setScale(kColourInUse);
  showChoice(kTitleColours, pageTitle_, n);
  if (pageTitle_) pageTitle_->setOpacity(0);
  if (pencil_) {
    pencil_->setPosition(kPencilHome);
    pencil_->setVisible(true);
  }
  reoffer("pencil");
}

void GamePlaySceneMagzine::titleColoured() {
  if (pencil_) {
    pencil_->setVisible(false);
    pencil_->setPosition(kPencilHome);
  }
  playEffect("sounds/when-tite-colour.mp3");
  for (int n = 1; n <= kTitleColours.choices; ++n)
    if (eng::Node* cell = action(kTitleColours.cellLabel(n)).node) cell->setScale(1);
}

void GamePlaySceneMagzine::titleColoursDone() {
  sceneTimeline_->pause();
  sceneTimeline_->gotoFrameAndPause(kTitleColoursDoneFrame);
  sceneTimeline_->play("PencilGridOut", false);
  if (pencil_) {
    pencil_->setVisible(false);
    pencil_->setPosition(kPencilHome);
  }
  offer(action("pencil"), false);
  closeGrid(kTitleColours);
  runChain(
      {wait(1), starBursts(), wait(2), playLooped(sceneTimeline_, "btnAni5"), enable("camera")});
}

// The camera takes the girl's photo, which goes onto the page.
void GamePlaySceneMagzine::photoTaken() {
  hideButton("camera");
  cameraTimeline_->play("TakingPic", false);
  runChain({wait(k8by3), playOnce(sceneTimeline_, "pageCome"), wait(2),
            playLooped(cameraTimeline_, "PicAni1"), enable("photo")});
}

void GamePlaySceneMagzine::photoLetGo() {
  const PlayerAction* photo = findAction("photo");
  runChain({wait(1), then([this, photo] {
              if (photo && photo->enabled && !photo->dragging)
                cameraTimeline_->play("PicAni1", true);
            })});
}

void GamePlaySceneMagzine::photoPlaced() {
  sceneTimeline_->play("ImagePlaceOnPage", false);
  runChain(
      {wait(1), starBursts(), wait(2), playLooped(sceneTimeline_, "btnAni6"), enable("tweezers")});
}

// The tweezers pick three loose threads off the page.
void GamePlaySceneMagzine::threadsPicked() {
  hideButton("tweezers");
  runChain({wait(k5by6), sound("sounds/ch_tweezer_pluck1.mp3"), wait(1.5),
            sound("sounds/ch_tweezer_pluck2.mp3"), wait(k5by3),
            sound("sounds/ch_tweezer_pluck1.mp3"), wait(2), starBursts(),
            sound("sounds/tweezer-use.mp3"), wait(2), playLooped(sceneTimeline_, "btnAni7"),
            enable("paper colours")});
}

// The paper's colour, chosen like the design.
void GamePlaySceneMagzine::papersShown() {
  hideButton("paper colours");
  runChain({wait(k4by3), starBursts(), openGrid(kPaperColours)});
}

void GamePlaySceneMagzine::paperColourChosen(int n) {
  paperChoice_ = n;
  showChoice(kPaperColours, pageMove_, n);
  sceneTimeline_->play("PageMove", false);
  runChain({wait(k2by3), sound("sounds/decorationpply.mp3"),
            showChoiceHeld(kPaperColours, page_, paperChoice_)});
}

void GamePlaySceneMagzine::paperColoursDone() {
  sceneTimeline_->pause();
  sceneTimeline_->gotoFrameAndPause(kPaperColoursDoneFrame);
  sceneTimeline_->play("PageColourGridOut", false);
  closeGrid(kPaperColours);
  runChain(
      {wait(1), starBursts(), wait(2), playLooped(sceneTimeline_, "btnAni8"), enable("eraser")});
}

// The eraser: let go, it waits at the foot of the buttons; both spots gone,
// the page is done.
void GamePlaySceneMagzine::eraserLetGo() {
  const PlayerAction* eraser = findAction("eraser");
  runChain({wait(1), then([this, eraser] {
              if (eraser && eraser->enabled && !eraser->dragging)
                sceneTimeline_->play("btnAni8", true);
            })});
}

void GamePlaySceneMagzine::spotsErased() {
  runChain({wait(1), starBursts(), wait(3), showLevelUp()});
}
