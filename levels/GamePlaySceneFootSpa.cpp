#include "levels/GamePlaySceneFootSpa.h"

#include "engine/node.h"

#include <string>

namespace {

const char* const kSceneFile = "FootSpa.csb";

const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 6;
  l.nextPosition = {190, 870};
  l.homePosition = {40, 870};
  l.soundPosition = {110, 870};
  l.popupFile = "FootSpaPopUpBg.csb";
  l.popupZ = 2;
  l.popupPrefix = "FootSpaPopUp";
  l.popupCount = 2;
  return l;
}();

const NailTools kNailTools = {.trayFile = "FootSpaNailCuttingBg.csb",
                              .cutterSound = "sounds/Nails-cutterrr.mp3",
                              .fillerComes = "sounds/foil-applystr.mp3"};

// Where the dragged items wait (and glide back to); the cream, once it is
// on, goes back to where the mask cream of the hand spa stands.
constexpr eng::Vec2 kScrubHome{75, 240.59}; // the whole brush on the screen
constexpr eng::Vec2 kCreamHome{49.8, 240.59};
constexpr eng::Vec2 kCreamDone{80.4, 221.2};
constexpr eng::Vec2 kTowelHome{78.43, 181.83};
constexpr eng::Vec2 kApplicatorHome{389.32, 181.89};

// The hint hand over the steamer's on and off buttons.
constexpr eng::Vec2 kHintAtSwitchOn{252, 401};
constexpr eng::Vec2 kHintAtSwitchOff{301, 401};

constexpr int kPop1Closed = 60;
constexpr double k4by3 = 1.3333;

const char* const kTone[4] = {"", "skin tone 1", "skin tone 2", "skin tone 3"};

} // namespace

using Level = GamePlaySceneFootSpa;
using enum ActionKind;

// What the child does, in the order the touches are tested: the fish tub
// and the steamer's buttons, the seven items of the tray, the skin-tone
// grid, then the nail tools. Unless a row says otherwise a touch plays
// "sounds/selection.mp3".
const std::vector<ActionRow<Level>> Level::kActions = [] {
  std::vector<ActionRow<Level>> rows = {
      {.label = "fish tank",
       .node = "item1",
       .plays = "FishMoveOnTank",
       .then = &Level::fishesAdded},
      {.label = "steamer on",
       .node = "item2",
       .timeline = "StreamTankFront",
       .plays = "FireStart",
       .then = &Level::steamerOn},
      {.label = "steamer off",
       .node = "item3",
       .timeline = "StreamTankFront",
       .plays = "FireOff",
       .then = &Level::steamerOff},
      {.label = "germ spray",
       .node = "FootItemBg/item1",
       .timeline = "FootItemBg",
       .rest = 70,
       .plays = "ItemWorking1",
       .then = &Level::germsSprayed},
      {.label = "scrub",
       .kind = Rub,
       .node = "FootItemBg/item2",
       .targets = {"FootItemBg/Mask1", "FootItemBg/Mask2"},
       .timeline = "FootItemBg",
       .rest = 300,
       .home = kScrubHome,
       .waits = "ItemAni2",
       .rub = spa::growIn("sounds/maskrrr.mp3"),
       .then = &Level::scrubIsIn,
       .released = &Level::scrubLetGo},
      {.label = "cream",
       .kind = Rub,
       .node = "FootItemBg/item3",
       .targets = {"FootItemBg/Mask3", "FootItemBg/Mask4"},
       .timeline = "FootItemBg",
       .rest = 400,
       .home = kCreamHome,
       .waits = "ItemAni3",
       .rub = spa::creamOn("sounds/maskrrr.mp3", true),
       .then = &Level::creamIsOn},
      {.label = "shower",
       .node = "FootItemBg/item4",
       .timeline = "FootItemBg",
       .rest = 490,
       .plays = "ShowerWorking",
       .then = &Level::showerRinses},
      {.label = "towel",
       .kind = Rub,
       .node = "FootItemBg/item5",
       .targets = {"FootItemBg/Mask5"},
       .timeline = "FootItemBg",
       .rest = 740,
       .home = kTowelHome,
       .waits = "ItemAni5",
       .rub = spa::clearOff("sounds/foottowelrub.mp3", true),
       .then = &Level::feetAreDry},
      {.label = "skin-tone box",
       .node = "FootItemBg/item6",
       .timeline = "FootItemBg",
       .then = &Level::toneBoxOpens},
      {.label = "applicator",
       .kind = Rub,
       .node = "FootItemBg/item7",
       .targets = {"foot2"},
       .timeline = "FootItemBg",
       .rest = 940,
       .home = kApplicatorHome,
       .waits = "ItemAni7",
       .rub = {.mode = RubRule::Mode::Fill,
               .limit = 240,
               .sound = "sounds/maskrrr.mp3",
               .quiet = true},
       .then = &Level::toneRubbedIn,
       .walkAfter = kTone[2]}, // once a tone is chosen
  };
  // A tone can be chosen again at any time; the fourth button ends the level.
  for (int n = 1; n <= 3; ++n) {
    rows.push_back({.label = kTone[n],
                    .kind = GridCell,
                    .node = n == 1   ? "FootItemBg/grid/pitem1"
                            : n == 2 ? "FootItemBg/grid/pitem2"
                                     : "FootItemBg/grid/pitem3",
                    .sound = "",
                    .stays = true,
                    .number = n,
                    .then = &Level::toneChosen,
                    // The walkthrough chooses the second tone.
                    .walkAfter = "skin-tone box",
                    .walks = n == 2 ? 1 : 0});
  }
  rows.push_back({.label = "done",
                  .kind = GridCell,
                  .node = "FootItemBg/grid/pitem4",
                  .sound = "",
                  .then = &Level::allDone});
  for (auto& r : toolRows<Level>("towel")) rows.push_back(r);
  return rows;
}();

GamePlaySceneFootSpa::GamePlaySceneFootSpa() : SpaLevel(kLayout, kNailTools) {}

std::shared_ptr<eng::Scene> GamePlaySceneFootSpa::createScene() {
  return makeLevelScene<GamePlaySceneFootSpa>();
}

std::vector<std::string> GamePlaySceneFootSpa::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

bool GamePlaySceneFootSpa::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneFootSpa");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  playAnimation(lookup(sceneRoot_, "item4"), 10, "germs1/", 0.2, -1, false);
  playAnimation(lookup(sceneRoot_, "item5"), 10, "germs2/", 0.2, -1, false);
  girlTimeline_ = attachTimeline(lookup(sceneRoot_, "Girl"), "FootSpaGirl.csb");
  fishTimeline_ = attachTimeline(lookup(sceneRoot_, "FishTankFront"), "FootSpaFishTank.csb");
  eng::Node* steamer = lookup(sceneRoot_, "StreamTankFront");
  steamTimeline_ = attachTimeline(steamer, "FootSpaStream.csb");
  playAnimation(lookup(steamer, "Fire"), 25, "fire/", 0.2, -1, false);
  eng::Node* tray = lookup(sceneRoot_, "FootItemBg");
  itemTray_ = attachTimeline(tray, "FootSpaItemBg.csb");
  for (int i = 0; i < 5; ++i) mask_[i] = lookup(tray, "Mask" + std::to_string(i + 1));
  // The feet are dry until the shower.
  if (mask_[4]) mask_[4]->runAction(eng::fadeTo(0, 0));
  grid_ = lookup(tray, "grid");
  foot1_ = lookup(sceneRoot_, "foot1");
  foot2_ = lookup(sceneRoot_, "foot2");
  buildNailTools();
  addActions(this, kActions);

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneFootSpa::startLevel() {
  playEffect("sounds/footspastart.mp3");
  runChain({wait(3), popupCome(1), wait(k4by3), popupSpeak(1, "sounds/foot-spa/1.mp3", "lipAni1"),
            wait(2), popupOut(1, kPop1Closed), wait(1.5), showHint(), enable("fish tank")});
  // The girl breathes and sways her head, all through the spa.
  runForever({wait(0.5), playOnce(girlTimeline_, "Breath"), wait(2),
              playOnce(girlTimeline_, "HeadAni"), wait(3)});
  startExpressionLoop();
}

// The fishes go into the tub round her feet; then the steamer comes.
void GamePlaySceneFootSpa::fishesAdded() {
  setHintShown(false);
  runChain({wait(1.6666), sound("sounds/fish-drop.mp3"), playOnce(fishTimeline_, "FishShow"),
            wait(1), starBursts(), playOnce(fishTimeline_, "FishMove"),
            sound("sounds/fishes-add.mp3"), wait(7), playOnce(sceneTimeline_, "RemoveFishTank"),
            wait(k4by3), playOnce(sceneTimeline_, "StreamTankComing"), wait(k4by3), starBursts(),
            wait(2), moveHint(kHintAtSwitchOn), showHint(), enable("steamer on")});
}

void GamePlaySceneFootSpa::steamerOn() {
  setHintShown(false);
  playEffect("sounds/steamerfootsre.mp3");
  runChain({wait(6), sound("sounds/steamerrunnn.mp3"), moveHint(kHintAtSwitchOff), showHint(),
            enable("steamer off")});
}

// The steamer goes and the tray comes up with the germ spray.
void GamePlaySceneFootSpa::steamerOff() {
  setHintShown(false);
  playEffect("sounds/when-steamer-switch-off.mp3");
  runChain({wait(1), starBursts(), wait(2), playOnce(sceneTimeline_, "StreamTankBack"), wait(k4by3),
            playOnce(sceneTimeline_, "FootBgComing"), wait(2), starBursts(), wait(2),
            sound("sounds/germs-killingstr.mp3"), playOnce(itemTray_, "BottleComing"), wait(1),
            playLooped(itemTray_, "ItemAni1"), enable("germ spray")});
}

void GamePlaySceneFootSpa::germsSprayed() {
  sceneTimeline_->play("KillGerm", false);
  runChain({wait(0.5), loopedSound("sounds/drop1.mp3"), wait(1), stopEffects(),
            sound("sounds/germs-remover.mp3"), wait(0.5), loopedSound("sounds/drop1.mp3"), wait(1),
            stopEffects(), sound("sounds/germs-remover.mp3"), wait(1),
            playOnce(itemTray_, "ItemOut1"), wait(2), starBursts(),
            playLooped(itemTray_, "ItemAni2"), enable("scrub")});
}

// Let go over the masks, the scrub's rubbing stops with the finger.
void GamePlaySceneFootSpa::scrubLetGo() {
  stopAllEffect();
}

void GamePlaySceneFootSpa::scrubIsIn() {
  stopAllEffect();
  ExplosionParticalPlay();
  playEffect("sounds/maskaa.mp3");
  runChain({wait(0.5), playOnce(itemTray_, "ItemOut2"), wait(1.5),
            playLooped(itemTray_, "ItemAni3"), enable("cream")});
}

void GamePlaySceneFootSpa::creamIsOn() {
  stopAllEffect();
  playEffect("sounds/2nd-maskappy.mp3");
  // Done, the cream goes to its own place, not back to where it waited.
  if (eng::Node* cream = action("cream").node) {
    cream->stopAllActions();
    cream->runAction(eng::moveTo(0.3, kCreamDone));
  }
  runChain({wait(1), playOnce(itemTray_, "ItemOut3"), wait(2), starBursts(), wait(1.5),
            sound("sounds/footshowerstr.mp3"), playLooped(itemTray_, "ItemAni4"),
            enable("shower")});
}

void GamePlaySceneFootSpa::showerRinses() {
  runChain({wait(0.5), loopedSound("sounds/showerruu.mp3"), rinse({mask_[2], mask_[3]}, mask_[4]),
            wait(4), stopEffects(), wait(0.5), starBursts(), playOnce(itemTray_, "ItemOut4"),
            wait(2), playLooped(itemTray_, "ItemAni5"), enable("towel")});
}

void GamePlaySceneFootSpa::feetAreDry() {
  ExplosionParticalPlay();
  runChain({wait(0.5), playOnce(itemTray_, "ItemOut5"), wait(2),
            playOnce(nailTray_, "NailCutterComing"), wait(1),
            offerCutter("sounds/fonailscuttingstr.mp3")});
}

std::vector<LevelBase::Step> GamePlaySceneFootSpa::afterNails() {
  return {playOnce(itemTray_, "Item6Coming"), wait(k4by3), playLooped(itemTray_, "ItemAni6"),
          enable("skin-tone box")};
}

// The box opens into the grid of tones.
void GamePlaySceneFootSpa::toneBoxOpens() {
  itemTray_->pause();
  if (eng::Node* box = action("skin-tone box").node) box->setVisible(false);
  if (grid_) grid_->setVisible(true);
  runChain({wait(0.5), sound("sounds/skin-colour.mp3"), enable(kTone[1]), enable(kTone[2]),
            enable(kTone[3]), enable("done"), playLooped(itemTray_, "ItemAni7")});
}

// A tone is chosen: the feet show their skin again and the new tone waits
// on the second picture, to be rubbed in with the applicator.
void GamePlaySceneFootSpa::toneChosen(int tone) {
  if (foot1_) foot1_->setOpacity(255);
  if (auto* feet = dynamic_cast<eng::Sprite*>(foot2_))
    feet->setTexture("legs/" + std::to_string(tone) + ".png");
  if (foot2_) foot2_->setOpacity(0);
  PlayerAction& applicator = action("applicator");
  if (eng::Node* a = applicator.node) {
    a->stopAllActions();
    a->setPosition(kApplicatorHome);
    a->setVisible(true);
  }
  // A new tone is rubbed in from the start.
  for (RubTarget& t : applicator.targets) t.done = false;
  applicator.rubCount = 0;
  offer(applicator);
  playEffect("sounds/choose-skin-tone.mp3");
}

void GamePlaySceneFootSpa::toneRubbedIn() {
  if (foot1_) foot1_->setOpacity(0);
  ExplosionParticalPlay();
  playEffect("sounds/skin-tone-apply.mp3");
  PlayerAction* applicator = &action("applicator");
  // It glides home, then goes away until a tone is chosen again.
  runChain({wait(0.3), then([applicator] {
              if (applicator->node && !applicator->enabled) applicator->node->setVisible(false);
            })});
}

// The fourth button: every button of the grid goes with the grid, and the
// level ends.
void GamePlaySceneFootSpa::allDone() {
  for (const char* label : {kTone[1], kTone[2], kTone[3], "done"}) offer(action(label), false);
  if (grid_) grid_->setVisible(false);
  PlayerAction& applicator = action("applicator");
  offer(applicator, false);
  if (applicator.node) applicator.node->setVisible(false);
  runChain({wait(1), starBursts(), wait(2), showLevelUp()});
}
