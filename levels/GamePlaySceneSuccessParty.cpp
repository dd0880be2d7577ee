#include "levels/GamePlaySceneSuccessParty.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "engine/ui.h"
#include "screens/Screens.h"

#include <string>

namespace {

// ---------------------------------------------------------------- the layout

const char* const kSceneFile = "SuccessParty.csb";

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 10;
  l.photoButton = true;
  l.photoPosition = {600, 870};
  l.nextButton = false;
  l.homePosition = {450, 870};
  l.soundPosition = {530, 870};
  l.popupFile = "SuccessPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "SuccessPopUp";
  l.popupCount = 1;
  l.dressSparkleFile = "particles/NewEndExplosionGame.plist";
  l.dressSparklePosition = {320, 960};
  return l;
}();

// The grid's categories: where their pictures are, what each choice says,
// and the label of its button's row.
const char* const kFolder[3] = {"SuccessParty/AppledItem1/", "SuccessParty/AppledItem2/",
                                "SuccessParty/AppledItem3/"};
const char* const kChoiceCheer[3] = {"sounds/SuccessExp/1.mp3", "sounds/SuccessExp/2.mp3",
                                     "sounds/SuccessExp/3.mp3"};
const char* const kCategory[3] = {"garland", "balloons", "tablecloth"};
// The small pictures' places in the grid: the top, middle and bottom slot.
constexpr eng::Vec2 kSlot[3] = {{98, 413}, {98, 258}, {98, 108}};

// The party things in serving order, and their highlights on the party's
// timeline ("itemAni" N marks thing N + 1 as the next to tap).
const char* const kThing[10] = {"",       "drink",  "dish 1", "dish 2", "dish 3",
                                "dish 4", "dish 5", "knife",  "cake",   "music"};
const char* const kHighlight[9] = {"itemAni0", "itemAni1", "itemAni2", "itemAni3", "itemAni4",
                                   "itemAni5", "itemAni6", "itemAni7", ""};

// Dishes 1 to 4 (items 2 to 5): the bite, and what she says while eating.
struct Bite {
  const char* eat;
  const char* chewing; // "" for none
  bool together;       // the chewing starts with the bite
};
const Bite kBite[5] = {{"", "", false},
                       {"sounds/eat1.mp3", "sounds/while-eating2.mp3", false},
                       {"sounds/eat2.mp3", "sounds/while-eating1.mp3", false},
                       {"sounds/eat3.mp3", "sounds/while-eating2.mp3", false},
                       {"sounds/eat2.mp3", "sounds/while-eating1.mp3", true}};

// Frames the popup and the dancing girls stop at.
constexpr int kPopAfterWelcome = 60;
constexpr int kPopAfterMusic = 150;
constexpr int kGirlDanceStart = 210;
constexpr int kButtonsOutFrom = 60;

constexpr double k4by3 = 1.3333;
constexpr double k2by3 = 0.6666;
// The party tune plays this long before the salon's own music is back.
constexpr double kDance = 3.3333;

const char* const kPartyTune = "sounds/when-music-turn-on.mp3";
const char* const kSalonMusic = "sounds/bg.mp3";

} // namespace

// ---------------------------------------------------------------- the table

using Level = GamePlaySceneSuccessParty;

// What the child does, in the order the touches are tested: the tick, the
// three category buttons (each opens the grid on its category, as often as
// the child likes), then the party things, each tapped once when its turn
// comes. The grid's arrows and pictures, and the end panel's buttons, are
// tested by the level itself (levelTouchBegan). Unless a row says otherwise,
// a touch plays "sounds/selection.mp3".
const std::vector<ActionRow<Level>> Level::kActions = {
    {.label = "tick",
     .node = "tickbtn",
     .rest = kButtonsOutFrom,
     .plays = "buttonOut",
     .sound = "",
     .endsTests = false,
     .then = &Level::partyStarts,
     .walkAfter = kCategory[2]}, // once the three styles are chosen
    {.label = kCategory[0],
     .node = "btn1",
     .sound = "",
     .stays = true,
     .number = 1,
     .then = &Level::categoryChosen},
    {.label = kCategory[1],
     .node = "btn2",
     .sound = "",
     .stays = true,
     .number = 2,
     .then = &Level::categoryChosen},
    {.label = kCategory[2],
     .node = "btn3",
     .sound = "",
     .stays = true,
     .number = 3,
     .then = &Level::categoryChosen},
    {.label = kThing[1], .node = "item1", .rest = 190, .plays = "eat0", .then = &Level::drinkDrunk},
    {.label = kThing[2],
     .node = "item2",
     .rest = 300,
     .plays = "eat1",
     .number = 2,
     .then = &Level::dishEaten},
    {.label = kThing[3],
     .node = "item3",
     .rest = 410,
     .plays = "eat2",
     .number = 3,
     .then = &Level::dishEaten},
    {.label = kThing[4],
     .node = "item4",
     .rest = 520,
     .plays = "eat3",
     .number = 4,
     .then = &Level::dishEaten},
    {.label = kThing[5],
     .node = "item5",
     .rest = 630,
     .plays = "eat4",
     .number = 5,
     .then = &Level::dishEaten},
    {.label = kThing[6],
     .node = "item6",
     .rest = 740,
     .plays = "eat5",
     .then = &Level::lastDishEaten},
    {.label = kThing[7], .node = "item7", .rest = 930, .plays = "eat6", .then = &Level::cakeCut},
    {.label = kThing[8], .node = "item8", .rest = 1080, .plays = "eat7", .then = &Level::cakeEaten},
    {.label = kThing[9], .node = "item9", .then = &Level::musicStarts},
};

GamePlaySceneSuccessParty::GamePlaySceneSuccessParty() : LevelBase(kLayout) {}

std::shared_ptr<eng::Scene> GamePlaySceneSuccessParty::createScene() {
  return makeLevelScene<GamePlaySceneSuccessParty>();
}

std::vector<std::string> GamePlaySceneSuccessParty::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

bool GamePlaySceneSuccessParty::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneSuccessParty");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  for (int g = 0; g < 3; ++g) {
    std::string n = std::to_string(g + 1);
    girlTimelines_[g] = attachTimeline(lookup(sceneRoot_, "su" + n), "succ" + n + ".csb");
  }
  eng::Node* player = lookup(sceneRoot_, "item9");
  notes_ = lookup(player, "Musice");
  for (int c = 0; c < 3; ++c) targets_[c] = lookup(sceneRoot_, "applyitem" + std::to_string(c + 1));
  grid_.build(lookup(sceneRoot_, "grid"), {kFolder[0], kFolder[1], kFolder[2]}, kPages,
              {kSlot[0], kSlot[1], kSlot[2]});
  grid_.flyingCategories = kCategories; // all three fly to their places
  grid_.picking = false;                // until a category button opens it
  addActions(this, kActions);
  pulseOnceApplied("tick");
  walkTheStyles();

  // A photo leaves the party as it is, without the buttons, the hint and
  // the things on the table.
  for (int n = 1; n <= 8; ++n)
    photoHidden_.push_back(lookup(sceneRoot_, "item" + std::to_string(n)));
  buildEndPanel();
  photoHidden_.push_back(endPanel_);
  LoadButton();
  photoHidden_.push_back(hand_);
  photoHidden_.push_back(soundButton_);
  return true;
}

void GamePlaySceneSuccessParty::buildEndPanel() {
  auto panel = eng::loadSceneFile("levelUpMenuEnd.csb");
  panel->setPosition(320, 480);
  panel->setAnchorPoint({0.5, 0.5});
  panel->setVisible(false);
  addChild(panel, 1);
  endPanel_ = panel.get();
  endPanelTimeline_ = attachTimeline(endPanel_, "levelUpMenuEnd.csb");
  endPanelPopup_ = lookup(endPanel_, "popup");
  hearts_[0] = dynamic_cast<eng::ParticleSystem*>(lookup(endPanelPopup_, "heart0"));
  hearts_[1] = dynamic_cast<eng::ParticleSystem*>(lookup(endPanel_, "heart1"));
  for (auto* h : hearts_)
    if (h) h->stop();
  for (const char* b : {"home", "capture", "replay"}) lookup(endPanelPopup_, b);
}

// ---------------------------------------------------------------- the story

void GamePlaySceneSuccessParty::startLevel() {
  playEffect("sounds/successtart.mp3");
  runChain({wait(3), popupCome(1), wait(k4by3),
            popupSpeak(1, "sounds/success-party/1.mp3", "lipAni1"), wait(3),
            popupOut(1, kPopAfterWelcome), wait(1.5), popupText(1, "ChangeText1"),
            playLooped(sceneTimeline_, "btnAni"), enable(kCategory[0]), enable(kCategory[1]),
            enable(kCategory[2]), enable("tick")});
  for (int g = 0; g < 3; ++g) startGirlLoop(g);
  startExpressionLoop();
}

// The girls' own loops: the first and the last wave now and then, the one in
// the middle only breathes.
void GamePlaySceneSuccessParty::startGirlLoop(int g) {
  const eng::TimelinePtr& tl = girlTimelines_[g];
  if (g == 1)
    girlLoops_[g] = runForever({wait(0.5), playOnce(tl, "Breath"), wait(6.5)});
  else
    girlLoops_[g] = runForever({wait(0.5), playOnce(tl, "Breath"), wait(2), playOnce(tl, "MainAni"),
                                wait(g == 0 ? 6 : 4.5)});
}

// A category button opens the grid on that category, on the page it was
// left at.
void GamePlaySceneSuccessParty::categoryChosen(int category) {
  claimTouch_ = false;
  grid_.open(category - 1);
  playEffect("Makeselection.mp3");
  grid_.picking = true;
}

// A picture of the grid: the grid closes and the big picture flies to its
// place; a later choice in the same category replaces it.
void GamePlaySceneSuccessParty::styleChosen(const ChoiceGrid::Pick& pick) {
  grid_.picking = false;
  styleChosen_ = true;
  ExplosionParticalPlay();
  grid_.close();
  playEffect(kChoiceCheer[pick.category]);
  std::string big = std::string(kFolder[pick.category]) + std::to_string(pick.number) + ".png";
  grid_.place(pick.category, big, pick.cell, targets_[pick.category]);
}

// The tick: the buttons go and the food comes. The category buttons leave
// with the others, so they stop answering here.
void GamePlaySceneSuccessParty::partyStarts() {
  for (const char* c : kCategory) offer(action(c), false);
  grid_.picking = false;
  runChain({wait(3), starBursts(), sound("sounds/food-come.mp3"), wait(2),
            playLooped(sceneTimeline_, kHighlight[0]), enable(kThing[1])});
}

void GamePlaySceneSuccessParty::drinkDrunk() {
  runChain({wait(0.5), sound("sounds/drinkjucie.mp3"), wait(k4by3), stopEffects(),
            sound("sounds/while-eating1.mp3"), wait(1), playLooped(sceneTimeline_, kHighlight[1]),
            enable(kThing[2])});
}

// Dishes 1 to 4 (items 2 to 5).
void GamePlaySceneSuccessParty::dishEaten(int n) {
  const Bite& b = kBite[n - 1];
  std::vector<Step> steps = {wait(k2by3), sound(b.eat)};
  if (b.together) steps.push_back(sound(b.chewing));
  steps.push_back(wait(0.5));
  steps.push_back(stopEffects());
  if (!b.together) steps.push_back(sound(b.chewing));
  for (Step s : {wait(1), playLooped(sceneTimeline_, kHighlight[n]), enable(kThing[n + 1])})
    steps.push_back(s);
  runChain(std::move(steps));
}

// The last dish: the plates are cleared and the cake comes with its knife.
void GamePlaySceneSuccessParty::lastDishEaten() {
  runChain({wait(k2by3), sound("sounds/eat3.mp3"), wait(0.5), stopEffects(), wait(1), starBursts(),
            wait(2), playOnce(sceneTimeline_, "itemOut"), wait(3), sound("sounds/cutting-cake.mp3"),
            playLooped(sceneTimeline_, kHighlight[6]), enable(kThing[7])});
}

void GamePlaySceneSuccessParty::cakeCut() {
  runChain({wait(k2by3), loopedSound("sounds/knife-sound.mp3"), wait(1), stopEffects(), wait(k4by3),
            playLooped(sceneTimeline_, kHighlight[7]), enable(kThing[8])});
}

// The cake is eaten and cleared, the music player comes, and the girl asks
// for music.
void GamePlaySceneSuccessParty::cakeEaten() {
  runChain({wait(k2by3), sound("sounds/eat3.mp3"), wait(0.5), stopEffects(), wait(k4by3),
            starBursts(), wait(2), playOnce(sceneTimeline_, "cakeOut"), wait(2.5), popupCome(1),
            wait(k4by3), popupSpeak(1, "sounds/success-party/2.mp3", "lipAni2"), wait(2),
            popupOut(1, kPopAfterMusic), wait(1.5), sound("sounds/music-play.mp3"), showHint(),
            enable(kThing[9])});
}

// The music player: girls 2 and 3 dance to the party tune, then the salon's
// music is back and the end panel comes.
void GamePlaySceneSuccessParty::musicStarts() {
  setHintShown(false);
  for (int g : {1, 2}) {
    girlLoops_[g].stop();
    girlTimelines_[g]->pause();
    girlTimelines_[g]->gotoFrameAndPause(kGirlDanceStart);
    girlTimelines_[g]->play("DanceAni", false);
  }
  if (notes_) notes_->setVisible(true);
  stopbackGroundMusic();
  playbackGroundMusic(kPartyTune);
  partyTune_ = true;
  runChain({wait(kDance), hide(notes_), starBursts(), then([this] {
              stopbackGroundMusic();
              playbackGroundMusic(kSalonMusic);
              partyTune_ = false;
              startGirlLoop(1);
              startGirlLoop(2);
            }),
            wait(2), restart(dressSparkle_), then([this] { completionendShow(); })});
}

void GamePlaySceneSuccessParty::completionendShow() {
  if (!endPanel_) return;
  endPanel_->setVisible(true);
  endPanelShown_ = true;
  eng::trace("endpanel", {});
  for (eng::Node* n : {homeButton_, photoButton_}) {
    if (n) n->setVisible(false);
  }
  hideSoundBtn();
  endPanelTimeline_->play("inComingGE", false);
  runChain({wait(k2by3), sound("sounds/congratulation2.mp3"), restart(hearts_[0]), starBursts(),
            wait(0.15), sound("sounds/game-completed.mp3"), restart(hearts_[1]),
            then([this] { endPanelSettled_ = true; })});
}

// ---------------------------------------------------------------- touches

bool GamePlaySceneSuccessParty::levelTouchBegan(eng::Vec2 p) {
  // Over the end panel only its buttons answer.
  if (endPanelShown_) {
    touchedSomething_ = true;
    endPanelTouched(p);
    return true;
  }
  claimTouch_ = true;
  bool taken = touchActions(p);
  if (!claimTouch_) return false; // a category button
  if (taken) return true;
  // The grid's page arrows and pictures, while it is open.
  ChoiceGrid::Pick pick;
  switch (grid_.touch(p, pick)) {
  case ChoiceGrid::Touch::Arrow:
    touchedSomething_ = true;
    return false;
  case ChoiceGrid::Touch::Cell:
    touchedSomething_ = true;
    styleChosen(pick);
    return true;
  case ChoiceGrid::Touch::None:
    break;
  }
  return true;
}

void GamePlaySceneSuccessParty::endPanelTouched(eng::Vec2 p) {
  auto& d = eng::Director::instance();
  if (hits(endPanelButton("home"), p)) {
    d.getEventDispatcher().removeAllEventListeners();
    d.settings().setIntegerForKey("HandPointerPosition", 0);
    runScene(screens::selection());
  } else if (hits(endPanelButton("replay"), p)) {
    d.getEventDispatcher().removeAllEventListeners();
    runWithInterScene(screens::level(layout_.number));
  } else if (hits(endPanelButton("capture"), p) && photoReady_) {
    // The listeners stay until the photo is saved: a capture that fails
    // gives the panel back.
    photoReady_ = false;
    forwardButtonTapped();
  }
}

// A saved photo leaves for the photo screen; one that failed gives back all
// the photo hid, and the child can try again.
void GamePlaySceneSuccessParty::onScreenShot(bool succeeded, const std::string& path) {
  if (!succeeded) {
    LevelBase::onScreenShot(false, path);
    return;
  }
  eng::Director::instance().getEventDispatcher().removeAllEventListeners();
  runScene(screens::snapShot(), 0.8);
}

// Leaving while the party tune plays (home, a photo, the exit dialog's
// choices) puts the salon's music back for the screens after.
void GamePlaySceneSuccessParty::onExitTransitionDidStart() {
  LevelBase::onExitTransitionDidStart();
  if (!partyTune_) return;
  partyTune_ = false;
  stopbackGroundMusic();
  playbackGroundMusic(kSalonMusic);
}

// ---------------------------------------------------------------- walkthrough

eng::Node* GamePlaySceneSuccessParty::endPanelButton(const std::string& name) const {
  return endPanelPopup_ ? endPanelPopup_->getChildByName(name) : nullptr;
}

eng::Node* GamePlaySceneSuccessParty::styleTarget(int category) const {
  return category >= 1 && category <= 3 ? targets_[category - 1] : nullptr;
}

eng::Node* GamePlaySceneSuccessParty::gridArrow(int n) const {
  return n >= 1 && n <= int(grid_.arrows.size()) ? grid_.arrows[std::size_t(n - 1)] : nullptr;
}

namespace {
GamePlaySceneSuccessParty* party(eng::Node* layer) {
  return dynamic_cast<GamePlaySceneSuccessParty*>(layer);
}
bool rowOffered(eng::Node* layer, const char* row) {
  auto* l = party(layer);
  const PlayerAction* a = l ? l->findAction(row) : nullptr;
  return a && a->enabled && l->isSceneTouchEnable();
}
} // namespace

// The walkthrough styles all three: a garland from the first page, balloons
// from the second, a tablecloth from the page the grid was left at (the
// second), each the middle picture of the page shown; the grid's steps wait
// for it to take a pick, not for the level's touches.
void GamePlaySceneSuccessParty::walkTheStyles() {
  auto picking = [](eng::Node* layer) {
    auto* l = party(layer);
    return l && l->isGridActive();
  };
  autoplay::Step turn = ChoiceGrid::arrowStep("next page", +1, gridOf, picking);
  turn.ready = [ready = turn.ready](eng::Node* layer) {
    auto* l = party(layer);
    return ready(layer) && autoplay::isShown(l->gridArrow(1)) && l->grid().page == 0;
  };
  autoplay::Step pick = ChoiceGrid::shownCellStep("pick a picture", 1, gridOf, picking);
  walkStep(pick, kCategory[0]);
  walkStep(turn, kCategory[1]);
  walkStep(pick, kCategory[1]);
  walkStep(pick, kCategory[2]);
}

// Each category button, and the tick, waits for its row alone and for the
// picture chosen before it to land.
std::vector<autoplay::Step> GamePlaySceneSuccessParty::walkthrough() {
  std::vector<autoplay::Step> steps = LevelBase::walkthrough();
  auto landed = [](eng::Node* layer, int category) {
    auto* l = party(layer);
    return category == 0 ||
           (l && l->styleTarget(category) && l->styleTarget(category)->isVisible());
  };
  for (autoplay::Step& s : steps)
    for (int c = 0; c <= 3; ++c) {
      const char* row = c < 3 ? kCategory[c] : "tick";
      if (s.label == row)
        s.ready = [row, c, landed](eng::Node* layer) {
          return rowOffered(layer, row) && landed(layer, c);
        };
    }
  return steps;
}

// After the party: a photo from the end panel, once it has come in.
std::vector<autoplay::Step> GamePlaySceneSuccessParty::closingSteps() {
  autoplay::Step capture;
  capture.label = "end panel: capture";
  capture.ready = [](eng::Node* layer) {
    auto* l = party(layer);
    return l && l->isEndPanelSettled() && !l->isCapturing();
  };
  capture.from = [](eng::Node* layer) {
    auto* l = party(layer);
    return centreInWorld(l ? l->endPanelButton("capture") : nullptr);
  };
  return {capture};
}
