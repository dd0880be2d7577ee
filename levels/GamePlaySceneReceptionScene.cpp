#include "levels/GamePlaySceneReceptionScene.h"

#include "engine/scene_file.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "ReceptionScene.csb";

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 3;
  l.nextPosition = {210, 30};
  l.homePosition = {60, 30};
  l.soundPosition = {130, 30};
  l.popupFile = "ReceptionPopUpBg.csb";
  l.popupZ = 2;
  l.popupPrefix = "ReceptionPopUp";
  l.popupCount = 3;
  return l;
}();

const char* const kDeskItem[6] = {
    "", "desk item 1", "desk item 2", "desk item 3", "desk item 4", "desk item 5"};
const char* const kCamera[3] = {"", "camera 1", "camera 2"};
const char* const kShutter[3] = {"", "shutter 1", "shutter 2"};

// A form's rows, for form 1 and form 2: the photo, the pen, the three print
// fields, print, the stamp, and the five stamp buttons.
enum FormRow { Photo, Pen, Field1, Field2, Field3, Print, Stamp, Button1 };
constexpr int kFormRows = Button1 + 5;
const char* const kFormLabel[2][kFormRows] = {
    {"form 1 photo", "form 1 pen", "form 1 print field 1", "form 1 print field 2",
     "form 1 print field 3", "form 1 print", "form 1 stamp", "form 1 stamp button 1",
     "form 1 stamp button 2", "form 1 stamp button 3", "form 1 stamp button 4",
     "form 1 stamp button 5"},
    {"form 2 photo", "form 2 pen", "form 2 print field 1", "form 2 print field 2",
     "form 2 print field 3", "form 2 print", "form 2 stamp", "form 2 stamp button 1",
     "form 2 stamp button 2", "form 2 stamp button 3", "form 2 stamp button 4",
     "form 2 stamp button 5"}};
const char* const kFormNode[2][kFormRows] = {
    {"PrintingBg/item1", "PrintingBg/item2", "PrintingBg/item3", "PrintingBg/item4",
     "PrintingBg/item5", "PrintingBg/item6", "PrintingBg/item7", "PrintingBg/st1", "PrintingBg/st2",
     "PrintingBg/st3", "PrintingBg/st4", "PrintingBg/st5"},
    {"PrintingBg1/item1", "PrintingBg1/item2", "PrintingBg1/item3", "PrintingBg1/item4",
     "PrintingBg1/item5", "PrintingBg1/item6", "PrintingBg1/item7", "PrintingBg1/st1",
     "PrintingBg1/st2", "PrintingBg1/st3", "PrintingBg1/st4", "PrintingBg1/st5"}};
const char* const kForm[2] = {"PrintingBg", "PrintingBg1"};
const char* const kFormShadow[2] = {"PrintingBg/Shadow", "PrintingBg1/Shadow"};

// The cheer 1.5 s after desk item n (1 … 4) is in its place.
const char* const kDeskCheer[4] = {
    "sounds/placing-items-on-position1.mp3", "sounds/placing-items-on-position2.mp3",
    "sounds/placing-items-on-position3.mp3", "sounds/placing-items-on-position4.mp3"};

// Where the hint hand stands (scene-root points): over each camera's
// shutter, and over the printer's three fields.
constexpr eng::Vec2 kHintAtShutter{549, 698};
constexpr eng::Vec2 kHintAtField[3] = {{255, 587}, {86, 463}, {334, 583}};

// The frame the popups rest at when they go out, and the frames the story
// holds: the scene at each camera's tap.
constexpr int kPopupRest = 60;
constexpr int kFirstCameraFrame = 220;
constexpr int kSecondCameraFrame = 520;

// Two waits of about 4/3 s that the script keeps apart: the popups' and the
// photo's (1.3333 s), and the trolley's, the shutter's and the form's
// (1.333 s).
constexpr double kWait1_3333 = 1.3333;
constexpr double kWait1_333 = 1.333;

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlaySceneReceptionScene;
using enum ActionKind;

// One form's rows: the photo is dragged onto the form's "Shadow" (the tests
// stop there); the pen, the fields, print and the stamp are tapped and the
// tests go on; stamp buttons 1-4 may be tapped as often as the child likes,
// button 5 closes the form. Stamp buttons make no selection sound.
std::vector<ActionRow<Level>> Level::formRows(int form) {
  const int f = form - 1;
  auto tap = [&](FormRow r, int rest, const char* plays, ActionRow<Level>::Chain chain) {
    return ActionRow<Level>{.label = kFormLabel[f][r],
                            .node = kFormNode[f][r],
                            .timeline = kForm[f],
                            .rest = rest,
                            .plays = plays,
                            .endsTests = false,
                            .number = form,
                            .then = chain};
  };
  std::vector<ActionRow<Level>> rows = {
      {.label = kFormLabel[f][Photo],
       .kind = Drag,
       .node = kFormNode[f][Photo],
       .targets = {kFormShadow[f]},
       .marker = kFormShadow[f],
       .timeline = kForm[f],
       .rest = 140,
       .home = {528.26, 129.05},
       .waits = "ItemAni1",
       .drops = "PicApplyOnForm",
       .number = form,
       .then = &Level::photoOnForm},
      tap(Pen, 230, "PenWorking", &Level::penWrites),
      tap(Field1, -1, "PrintNoShow1", &Level::firstFieldTapped),
      tap(Field2, -1, "PrintNoShow2", &Level::secondFieldTapped),
      tap(Field3, -1, "PrintNoShow3", &Level::thirdFieldTapped),
      tap(Print, -1, "PrintWorking", &Level::printing),
      tap(Stamp, 830, "StampShow", &Level::stampShown),
  };
  const char* const stamps[5] = {"stAni1", "stAni2", "stAni3", "stAni4", "stAni5"};
  // The walkthrough presses the first customer's stamp 2 three times and
  // stamp 4 once, the second's stamp 1 once; only button 5 closes the form.
  const int walks[2][5] = {{0, 3, 0, 1, 1}, {1, 0, 0, 0, 1}};
  for (int k = 0; k < 5; ++k) {
    auto row = tap(FormRow(Button1 + k), -1, stamps[k], {});
    row.sound = "";
    row.walks = walks[f][k];
    if (k < 4)
      row.stays = true;
    else
      row.then = &Level::formStamped;
    rows.push_back(row);
  }
  return rows;
}

// What the child does, in the order the touches are tested: the story items
// (the tests go on after one of them), the desk items from the trolley onto
// their shadows, then the first form and the second.
const std::vector<ActionRow<Level>> Level::kActions = [] {
  std::vector<ActionRow<Level>> rows = {
      {.label = "open board",
       .node = "item1",
       .plays = "OpenBoardAni",
       .endsTests = false,
       .then = &Level::boardTurned},
      {.label = kCamera[1],
       .node = "item2",
       .rest = kFirstCameraFrame,
       .plays = "CamerBgComing",
       .endsTests = false,
       .number = 1,
       .then = &Level::cameraComes,
       .walkAfter = kDeskItem[5]}, // once the desk is tidy
      {.label = kShutter[1],
       .node = "item3",
       .timeline = "CamerBg",
       .plays = "TakingPic",
       .endsTests = false,
       .number = 1,
       .then = &Level::photoTaken,
       .walkAfter = kCamera[1]},
      {.label = kCamera[2],
       .node = "item4",
       .rest = kSecondCameraFrame,
       .plays = "CamerBgComingAgain",
       .endsTests = false,
       .number = 2,
       .then = &Level::cameraComes,
       .walkAfter = kFormLabel[0][Button1 + 4]}, // once the first form is stamped
      {.label = kShutter[2],
       .node = "item5",
       .timeline = "CamerBg1",
       .plays = "TakingPic",
       .endsTests = false,
       .number = 2,
       .then = &Level::photoTaken,
       .walkAfter = kCamera[2]},

      {.label = kDeskItem[1],
       .kind = Drag,
       .node = "PickingBg/item1",
       .targets = {"PickingBg/Shadow1"},
       .marker = "PickingBg/Shadow1",
       .timeline = "PickingBg",
       .rest = 90,
       .home = {349.89, 340.95},
       .waits = "ItemAni0",
       .drops = "ItemDrop0",
       .dropSound = "sounds/items-on-place.mp3",
       .number = 1,
       .then = &Level::itemOnDesk},
      {.label = kDeskItem[2],
       .kind = Drag,
       .node = "PickingBg/item2",
       .targets = {"PickingBg/Shadow2"},
       .marker = "PickingBg/Shadow2",
       .timeline = "PickingBg",
       .rest = 180,
       .home = {393.36, 326.81},
       .waits = "ItemAni1",
       .drops = "ItemDrop1",
       .dropSound = "sounds/items-on-place.mp3",
       .number = 2,
       .then = &Level::itemOnDesk},
      {.label = kDeskItem[3],
       .kind = Drag,
       .node = "PickingBg/item3",
       .targets = {"PickingBg/Shadow3"},
       .marker = "PickingBg/Shadow3",
       .timeline = "PickingBg",
       .rest = 280,
       .home = {461.82, 339.42},
       .waits = "ItemAni2",
       .drops = "ItemDrop2",
       .dropSound = "sounds/items-on-place.mp3",
       .number = 3,
       .then = &Level::itemOnDesk},
      {.label = kDeskItem[4],
       .kind = Drag,
       .node = "PickingBg/item4",
       .targets = {"PickingBg/Shadow4"},
       .marker = "PickingBg/Shadow4",
       .timeline = "PickingBg",
       .rest = 370,
       .home = {536.11, 342.01},
       .waits = "ItemAni3",
       .drops = "ItemDrop3",
       .dropSound = "sounds/items-on-place.mp3",
       .number = 4,
       .then = &Level::itemOnDesk},
      {.label = kDeskItem[5],
       .kind = Drag,
       .node = "PickingBg/item5",
       .targets = {"PickingBg/Shadow5"},
       .marker = "PickingBg/Shadow5",
       .timeline = "PickingBg",
       .rest = 460,
       .home = {555.63, 343.87},
       .waits = "ItemAni4",
       .drops = "ItemDrop4",
       .dropSound = "sounds/items-on-place.mp3",
       .number = 5,
       .then = &Level::itemOnDesk},
  };
  for (int form = 1; form <= 2; ++form)
    for (auto& r : formRows(form)) rows.push_back(r);
  return rows;
}();

GamePlaySceneReceptionScene::GamePlaySceneReceptionScene() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneReceptionScene::createScene() {
  return makeLevelScene<GamePlaySceneReceptionScene>();
}

std::vector<std::string> GamePlaySceneReceptionScene::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

bool GamePlaySceneReceptionScene::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneReceptionScene");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  auto overlay = eng::loadSceneFile("ReceptionHandMove.csb");
  overlay->setPosition(320, 480);
  overlay->setAnchorPoint({0.5, 0.5});
  addChild(overlay, 1);
  handMove_ = overlay.get();
  handMoveTimeline_ = attachTimeline(handMove_, "ReceptionHandMove.csb");
  watchHint(lookup(handMove_, "Hand"));
  attachTimeline(lookup(sceneRoot_, "ClockBg"), "ReceptionClock.csb")->play("ClockAni", true);
  attachTimeline(lookup(sceneRoot_, "Sk2"), "DecorSk2.csb")->play("Breath", true);
  attachTimeline(lookup(sceneRoot_, "girl1"), "Girl1.csb")->play("Breath", true);
  attachTimeline(lookup(sceneRoot_, "girl2"), "Girl2.csb")->play("Breath", true);
  cameraTimelines_[0] = attachTimeline(lookup(sceneRoot_, "CamerBg"), "ReceptionCapturing.csb");
  pickingTimeline_ = attachTimeline(lookup(sceneRoot_, "PickingBg"), "ReceptionItemPicking.csb");
  formTimelines_[0] = attachTimeline(lookup(sceneRoot_, "PrintingBg"), "ReceptionPrinting.csb");
  cameraTimelines_[1] = attachTimeline(lookup(sceneRoot_, "CamerBg1"), "ReceptionCapturing1.csb");
  formTimelines_[1] = attachTimeline(lookup(sceneRoot_, "PrintingBg1"), "ReceptionPrinting1.csb");
  addActions(this, kActions);

  // After each stamp the player looks until the mark is on the card (a tap
  // on the empty wall), so every press shows.
  const char* const looks[2] = {"form 1 stamp looked at", "form 2 stamp looked at"};
  for (int f = 0; f < 2; ++f) {
    autoplay::Step look;
    look.label = looks[f];
    look.ready = [f](eng::Node* layer) {
      auto* self = dynamic_cast<GamePlaySceneReceptionScene*>(layer);
      return self && self->formTimelines_[f] && !self->formTimelines_[f]->isPlaying();
    };
    look.from = [](eng::Node*) { return eng::Vec2{610, 930}; };
    for (int k = 0; k < 4; ++k)
      if (const PlayerAction* stamp = findAction(kFormLabel[f][Button1 + k]); stamp && stamp->walks)
        walkStep(look, stamp->label);
  }

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneReceptionScene::startLevel() {
  playEffect("sounds/recepstart.mp3");
  runChain({wait(3), popupCome(1), wait(kWait1_3333),
            popupSpeak(1, "sounds/reception-scene/1.mp3", "lipAni1"), wait(5),
            popupOut(1, kPopupRest), wait(kWait1_3333), sound("sounds/opening-time.mp3"),
            showHint(), enable("open board")});
  startExpressionLoop();
}

// The board says OPEN; the trolley comes with the things for the desk.
void GamePlaySceneReceptionScene::boardTurned() {
  stopAllEffect();
  setHintShown(false);
  playEffect("sounds/doorboard.mp3");
  runChain({wait(2.3333), starBursts(), wait(2), playOnce(pickingTimeline_, "TroyleeComing"),
            wait(kWait1_333), sound("sounds/placing-items.mp3"),
            playLooped(pickingTimeline_, action(kDeskItem[1]).waitAnimation),
            enable(kDeskItem[1])});
}

void GamePlaySceneReceptionScene::itemOnDesk(int n) {
  if (n < 5) {
    runChain({wait(1.5), sound(kDeskCheer[n - 1]),
              playLooped(pickingTimeline_, action(kDeskItem[n + 1]).waitAnimation),
              enable(kDeskItem[n + 1])});
    return;
  }
  // The desk is ready: the trolley goes and the first customer comes in.
  runChain({wait(2),
            starBursts(),
            sound("sounds/placing-items-on-position1.mp3"),
            wait(2),
            playOnce(pickingTimeline_, "TroyleeRemove"),
            wait(1.5),
            playOnce(sceneTimeline_, "DoorOpen"),
            sound("sounds/door-open.mp3"),
            wait(1),
            sound("sounds/1st-customer.mp3"),
            wait(2),
            popupCome(2),
            wait(kWait1_3333),
            popupSpeak(2, "sounds/reception-scene/2.mp3", "lipAni1"),
            wait(3),
            popupOut(2, kPopupRest),
            wait(2),
            playOnce(sceneTimeline_, "CamerComing"),
            wait(1),
            playLooped(sceneTimeline_, "CamerAni"),
            enable(kCamera[1])});
}

// The small camera is tapped: the big one comes and shows the customer. The
// shutter stands by the right edge, so the hand comes from the left; at the
// printer's keys it comes from the right, off the key before.
void GamePlaySceneReceptionScene::cameraComes(int customer) {
  const int c = customer - 1;
  if (eng::Node* small = action(kCamera[customer]).node) small->setVisible(false);
  runChain({wait(0.5), playOnce(cameraTimelines_[c], "ShowPic"),
            moveHint(kHintAtShutter, kHintFromBelowLeft), wait(kWait1_333), showHint(),
            enable(kShutter[customer])});
}

// The shutter: the photo flies out and the customer's form comes.
void GamePlaySceneReceptionScene::photoTaken(int customer) {
  const int c = customer - 1;
  setHintShown(false);
  playEffect("sounds/camera.mp3");
  const char* cameraAway = customer == 1 ? "RemoveCamerBg" : "CamerBgOut";
  runChain({wait(kWait1_3333), playOnce(formTimelines_[c], "PictureMove"), wait(kWait1_333),
            playOnce(sceneTimeline_, cameraAway), playOnce(formTimelines_[c], "FormComing"),
            wait(2), playLooped(formTimelines_[c], action(kFormLabel[c][Photo]).waitAnimation),
            enable(kFormLabel[c][Photo])});
}

// After the first form: the first customer leaves and the second comes.
void GamePlaySceneReceptionScene::secondCustomerComes() {
  runChain({wait(2),
            playOnce(sceneTimeline_, "RemoveGirl"),
            wait(2),
            starBursts(),
            wait(1),
            playOnce(sceneTimeline_, "SecondGirlComing"),
            sound("sounds/door-open.mp3"),
            wait(1),
            sound("sounds/2nd-customer.mp3"),
            wait(2),
            popupCome(3),
            wait(kWait1_3333),
            popupSpeak(3, "sounds/reception-scene/3.mp3", "lipAni1"),
            wait(2),
            popupOut(3, kPopupRest),
            wait(2),
            playOnce(sceneTimeline_, "CamerComingAgain"),
            wait(1.5),
            playLooped(cameraTimelines_[1], "camerAniAgain"),
            enable(kCamera[2])});
}

// ---------------------------------------------------------------- a form

void GamePlaySceneReceptionScene::photoOnForm(int form) {
  const int f = form - 1;
  runChain({wait(2), playLooped(formTimelines_[f], "ItemAni2"), enable(kFormLabel[f][Pen])});
}

// The pen writes the name; the form goes and the printer comes.
void GamePlaySceneReceptionScene::penWrites(int form) {
  const int f = form - 1;
  runChain({wait(0.5), loopedSound("sounds/PencilSounds.mp3"), wait(2), stopEffects(), wait(1),
            starBursts(), wait(2), playOnce(formTimelines_[f], "FrameOut"), wait(2),
            playOnce(formTimelines_[f], "PrinterBgComing"),
            moveHint(kHintAtField[0], kHintFromBelowRight), wait(1.5), showHint(),
            enable(kFormLabel[f][Field1])});
}

void GamePlaySceneReceptionScene::firstFieldTapped(int form) {
  setHintShown(false);
  setHintAt(kHintAtField[1]);
  runChain({wait(1), showHint(), enable(kFormLabel[form - 1][Field2])});
}

void GamePlaySceneReceptionScene::secondFieldTapped(int form) {
  setHintShown(false);
  setHintAt(kHintAtField[2]);
  runChain({wait(1), showHint(), enable(kFormLabel[form - 1][Field3])});
}

void GamePlaySceneReceptionScene::thirdFieldTapped(int form) {
  const int f = form - 1;
  setHintShown(false);
  runChain({wait(1), playLooped(formTimelines_[f], "PrintBtnAni"), enable(kFormLabel[f][Print])});
}

// The printer prints the number card; the form comes back with the stamp.
void GamePlaySceneReceptionScene::printing(int form) {
  const int f = form - 1;
  setHintShown(false);
  playEffect("sounds/printer-working.mp3", true);
  runChain({wait(3.5), stopEffects(), starBursts(), wait(3),
            playOnce(formTimelines_[f], "PrintBgOut"), wait(1.5),
            playOnce(formTimelines_[f], "formBgComingAgain"), wait(2),
            playLooped(formTimelines_[f], "itemAni7"), enable(kFormLabel[f][Stamp])});
}

// The stamp is up: the hand walks over the stamp buttons, which are offered.
void GamePlaySceneReceptionScene::stampShown(int form) {
  const int f = form - 1;
  std::vector<Step> steps = {wait(1.5)};
  if (form == 1)
    steps.push_back(playLooped(handMoveTimeline_, "HandMoment"));
  else
    steps.push_back(show(handMove_));
  for (int k = 0; k < 5; ++k) steps.push_back(enable(kFormLabel[f][Button1 + k]));
  runChain(std::move(steps));
}

// Stamp button 5 closes the form, whatever buttons 1-4 stamped.
void GamePlaySceneReceptionScene::formStamped(int form) {
  const int f = form - 1;
  if (eng::Node* stamp = action(kFormLabel[f][Stamp]).node) stamp->setVisible(false);
  if (handMove_) handMove_->setVisible(false);
  for (int k = 0; k < 5; ++k) offer(action(kFormLabel[f][Button1 + k]), false);
  std::vector<Step> steps = {wait(0.5), sound("sounds/stamp.mp3"), wait(2.5), stopEffects(),
                             playOnce(formTimelines_[f], "FormBgOut")};
  if (form == 1) {
    steps.push_back(then([this] { secondCustomerComes(); }));
  } else {
    for (auto& s : std::vector<Step>{wait(2), starBursts(), wait(2), showLevelUp()})
      steps.push_back(s);
  }
  runChain(std::move(steps));
}
