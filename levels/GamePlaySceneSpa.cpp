/*
 * Drives the hand spa as a story told by a table of touches and a callback for each finished one.
 * A touch on an offered row leads to its `then` method, which runs a timed chain of sounds and
 * animations; the chain closes by bringing in the next item and enabling its row, so the
 * callbacks, not the table, set the order of play. The gel's callback hands over to the nail tools
 * of SpaLevel, and afterNails() takes the story back for the cotton. Callbacks share the scene,
 * girl and tray timelines, and the mask nodes that init() looks up.
 */
#include "levels/GamePlaySceneSpa.h"

#include "engine/node.h"

namespace {

// Used twice, by sceneFiles() for decoding ahead and by init() for loading, so the two can't drift
// apart.
const char* const kSceneFile = "Spa.csb";

// Built in a lambda so that fields not set here keep the defaults of LevelLayout.
const LevelLayout kLayout = [] {
  LevelLayout l;
  l.number = 4;
  l.hintHand = false;
  l.nextPosition = {210, 870};
  l.homePosition = {60, 870};
  l.soundPosition = {130, 870};
  l.popupFile = "SpaPopUpBg.csb";
  l.popupZ = 1;
  l.popupPrefix = "SpaPopUp";
  l.popupCount = 2;
  return l;
}();

const NailTools kNailTools = {.trayFile = "SpaNailCutting.csb",
                              .cutterSound = "sounds/Nails-cutter.mp3",
                              .fillerComes = "sounds/selection.mp3"};

// Where the rubbing items wait (and glide back to).
constexpr eng::Vec2 kCreamHome{80.4, 221.2};
constexpr eng::Vec2 kTowelHome{104.45, 225.84};
constexpr eng::Vec2 kGelHome{366.31, 262.02};
constexpr eng::Vec2 kCottonHome{139.63, 226.47};

// The frame given to popupOut() when popup 1 leaves after its greeting.
constexpr int kPop1Closed = 60;
constexpr double k4by3 = 1.3333;

} // namespace

using Level = GamePlaySceneSpa;
using enum ActionKind;

// What the child does, in the order the touches are tested: the nine items
// on the level timeline, then the nail tools. Each touch of an item plays
// "sounds/selection.mp3".
const std::vector<ActionRow<Level>> Level::kActions = [] {
  // Labels are keys: enable() and action() find a row by this text, so a renamed row needs the
  // same change in the callbacks that name it. Animation names must keep their spelling too, since
  // they are looked up as strings. In the four Rub rows, `waits` is the same animation that the
  // chain bringing the item in leaves looping: petalsDropIn() loops "ItemAni3" just before it
  // enables "mask cream", whose row also says "ItemAni3".
  std::vector<ActionRow<Level>> rows = {
      {.label = "steamer",
       .node = "Item1",
       .rest = 90,
       .plays = "ItemWorking1",
       .then = &Level::steamerWorks},
      {.label = "flower petals",
       .node = "Item2",
       .rest = 480,
       .plays = "FlowerDropInBowal",
       .then = &Level::petalsDropIn},
      {.label = "mask cream",
       .kind = Rub,
       .node = "Item3",
       .targets = {"Mask1", "Mask2"},
       .rest = 680,
       .home = kCreamHome,
       .waits = "ItemAni3",
       .rub = spa::creamOn("sounds/maskrub.mp3", false),
       .then = &Level::creamIsOn},
      {.label = "shower",
       .node = "Item4",
       .rest = 810,
       .plays = "ShowerWorking",
       .then = &Level::showerRinses},
      {.label = "towel",
       .kind = Rub,
       .node = "Item5",
       .targets = {"Mask3"},
       .rest = 1040,
       .home = kTowelHome,
       .waits = "TowalAni",
       .rub = spa::clearOff("sounds/towelrub.mp3", false),
       .then = &Level::handIsDry,
       .picked = &Level::towelPicked},
      {.label = "bottle",
       .node = "Item6",
       .rest = 1190,
       .plays = "BottlWorking",
       .then = &Level::dropsFall},
      {.label = "hand gel",
       .kind = Rub,
       .node = "Item7",
       .targets = {"Mask4"},
       .rest = 1470,
       .home = kGelHome,
       .waits = "HandOilAni",
       .rub = spa::growIn("sounds/rubbing.mp3"),
       .then = &Level::gelIsIn,
       .released = &Level::gelLetGo},
      {.label = "cotton",
       .kind = Rub,
       .node = "Item8",
       .targets = {"Mask5"},
       .rest = 1600,
       .home = kCottonHome,
       .waits = "BottleAni1",
       .rub = spa::clearOff("sounds/rubbing.mp3", false),
       .then = &Level::rashesAreClean},
      {.label = "plucker",
       .node = "Item9",
       .rest = 1730,
       .plays = "PulkerWorking",
       .then = &Level::plucked},
  };
  // The tool rows go last, after the plucker, though the tools are used before the cotton and the
  // plucker; position here decides only which row is tested first. The label passed in is that of
  // the row whose callback, gelIsIn(), offers the cutter.
  for (auto& r : toolRows<Level>("hand gel")) rows.push_back(r);
  return rows;
}();

GamePlaySceneSpa::GamePlaySceneSpa() : SpaLevel(kLayout, kNailTools) {}

std::shared_ptr<eng::Scene> GamePlaySceneSpa::createScene() {
  return makeLevelScene<GamePlaySceneSpa>();
}

std::vector<std::string> GamePlaySceneSpa::sceneFiles() {
  return {kSceneFile, kLayout.popupFile};
}

// Gives up with false before anything is loaded if initLevel() fails. The scene root has to be
// loaded before the lookups, which search it.
bool GamePlaySceneSpa::init(eng::PhysicsWorld* world) {
  setName("GamePlaySceneSpa");
  if (!initLevel(world)) return false;

  loadSceneRoot(kSceneFile);
  girlTimeline_ = attachTimeline(lookup(sceneRoot_, "Girl"), "SpaGirl.csb");
  girlTimeline_->play("Breath", true);
  // This timeline is not kept in a field: it loops from the start and no later step touches it,
  // while girlTimeline_ is set back to "Breath" by several chains.
  attachTimeline(lookup(sceneRoot_, "BowalNode"), "SpaBowalAni.csb")->play("FingerAni", true);
  // The gel waits out of sight until the drops have fallen.
  if (eng::Node* gel = lookup(sceneRoot_, "Item7")) gel->setVisible(false);
  // Names count from 1 and the array from 0: "Mask3", the towel's target, is mask_[2].
  for (int i = 0; i < 5; ++i) mask_[i] = lookup(sceneRoot_, "Mask" + std::to_string(i + 1));
  // The hand is dry until the shower.
  if (mask_[2]) mask_[2]->runAction(eng::fadeTo(0, 0));
  buildNailTools();
  addActions(this, kActions);

  LoadButton();
  return true;
}

// ---------------------------------------------------------------- the story

void GamePlaySceneSpa::startLevel() {
  playEffect("sounds/handSpastart.mp3");
  // The steamer is enabled last, after it has come in and begun its idle loop. The waits alone add
  // up to 3 + 1.3333 + 2 + 1.5 + 1.3333 = 9.1666 before it can be used.
  runChain({wait(3), popupCome(1), wait(k4by3), popupSpeak(1, "sounds/handspa/1.mp3", "lipAni1"),
            wait(2), popupOut(1, kPop1Closed), wait(1.5), playOnce(sceneTimeline_, "ItemComing1"),
            wait(k4by3), sound("sounds/steamstr.mp3"), playLooped(sceneTimeline_, "ItemAni1"),
            enable("steamer")});
  startExpressionLoop();
}

// The steamer puffs over the hand, then the water bowl comes.
void GamePlaySceneSpa::steamerWorks() {
  // A looped sound doesn't end by itself, so stopEffects() has to follow it; the 6.5 between them
  // is how long the steamer is heard.
  runChain({wait(0.5), loopedSound("sounds/steamer.mp3"), wait(6.5), stopEffects(),
            playOnce(sceneTimeline_, "ItemOut"), wait(k4by3),
            playOnce(sceneTimeline_, "BowalComing"), wait(1.5),
            sound("sounds/hand-move-in-water.mp3"), playLooped(girlTimeline_, "Breath"),
            playOnce(sceneTimeline_, "FlowerHandComing"), starBursts(), wait(k4by3),
            playLooped(sceneTimeline_, "ItemAni2"), enable("flower petals")});
}

// The drop sounds at once, outside the chain, and the bowl stays for 1.5 + 5 = 6.5 more before it
// is taken away and the cream comes.
void GamePlaySceneSpa::petalsDropIn() {
  playEffect("sounds/drop.mp3");
  runChain({wait(1.5), starBursts(), wait(5), playOnce(sceneTimeline_, "BowalRemove"),
            playLooped(girlTimeline_, "Breath"), wait(k4by3),
            playOnce(sceneTimeline_, "Item3Coming"), wait(1),
            playLooped(sceneTimeline_, "ItemAni3"), enable("mask cream")});
}

// Only the cream's item leaves here. The cream itself stays on the hand until showerRinses() takes
// off mask_[0] and mask_[1], the two masks this row rubbed.
void GamePlaySceneSpa::creamIsOn() {
  playEffect("sounds/mask-smell-.mp3");
  runChain({wait(1), playOnce(sceneTimeline_, "Item3Out"), wait(1), starBursts(),
            playOnce(sceneTimeline_, "ShowerComing"), wait(1.5),
            playLooped(sceneTimeline_, "ShowerAni"), enable("shower")});
}

// The shower rinses the cream off and leaves the hand wet.
void GamePlaySceneSpa::showerRinses() {
  // mask_[2] is the wet layer that init() faded out; it has to be back before the towel is
  // enabled, as it is what the towel rubs off. The water goes on sounding for 3 after the rinse
  // step, until stopEffects(). One animation takes the shower out and brings the towel in.
  runChain({wait(0.5), loopedSound("sounds/showerrun.mp3"), rinse({mask_[0], mask_[1]}, mask_[2]),
            wait(3), stopEffects(), sound("sounds/showerend.mp3"), wait(0.5), starBursts(),
            playOnce(sceneTimeline_, "ShowerOutandTowalCome"), wait(1.5),
            sound("sounds/towel-use.mp3"), playLooped(girlTimeline_, "Breath"),
            playLooped(sceneTimeline_, "TowalAni"), enable("towel")});
}

// Runs as the towel is picked up, and sets it to full scale for the rubbing.
void GamePlaySceneSpa::towelPicked() {
  if (eng::Node* towel = action("towel").node) towel->setScale(1.0);
}

void GamePlaySceneSpa::handIsDry() {
  ExplosionParticalPlay();
  runChain({wait(1), playOnce(sceneTimeline_, "TowalBack"), wait(1.5),
            playOnce(sceneTimeline_, "BottleComing"), wait(1),
            playLooped(sceneTimeline_, "BottleAni"), enable("bottle")});
}

// Ends the hiding of the gel that init() began: show(gel) stands before enable("hand gel"), so the
// child is never offered an item that can't be seen.
void GamePlaySceneSpa::dropsFall() {
  eng::Node* gel = action("hand gel").node;
  runChain({wait(0.5), loopedSound("sounds/drop.mp3"), wait(3.5), stopEffects(), wait(0.5),
            starBursts(), playOnce(sceneTimeline_, "BottleOut"), wait(1), show(gel),
            playLooped(girlTimeline_, "Breath"), playLooped(sceneTimeline_, "HandOilAni"),
            sound("sounds/rubbing-hands.mp3"), enable("hand gel")});
}

// Let go before it is rubbed in: the rubbing stops with the finger.
void GamePlaySceneSpa::gelLetGo() {
  stopAllEffect();
}

// The gel has no leaving animation in this chain; it is simply hidden. No row is enabled by label
// here either: the chain ends with offerCutter(), and the story comes back to this class through
// afterNails().
void GamePlaySceneSpa::gelIsIn() {
  if (eng::Node* gel = action("hand gel").node) gel->setVisible(false);
  playEffect("sounds/gel-apply.mp3");
  runChain({wait(0.3), starBursts(), wait(2), playOnce(nailTray_, "NailCutterComing"), wait(1),
            offerCutter("sounds/nail-cuttingstr.mp3")});
}

// Unlike the callbacks in the table, this runs nothing itself: it returns the steps for the caller
// to run once the nails are done. Without the closing enable("cotton") the story would stop here.
std::vector<LevelBase::Step> GamePlaySceneSpa::afterNails() {
  return {playOnce(sceneTimeline_, "CottonComing"), wait(k4by3),
          playLooped(sceneTimeline_, "BottleAni1"), enable("cotton")};
}

void GamePlaySceneSpa::rashesAreClean() {
  ExplosionParticalPlay();
  playEffect("sounds/when-clean-rashes.mp3");
  runChain({wait(1.5), playOnce(sceneTimeline_, "BottleOut1"), wait(1),
            playOnce(sceneTimeline_, "PulkerComing"), wait(1),
            playLooped(sceneTimeline_, "PukerAni"), enable("plucker")});
}

// The last callback, so it ends in showLevelUp() instead of enabling another row. Counted from the
// start of the chain, the two sounds come at 0.8333 and 2.8333, the stars at 4.4999 and the
// level-up at 6.4999; changing one wait shifts everything after it.
void GamePlaySceneSpa::plucked() {
  runChain({wait(0.8333), sound("sounds/selection.mp3"), wait(2), sound("sounds/selection.mp3"),
            wait(1.6666), starBursts(), wait(2), showLevelUp()});
}
