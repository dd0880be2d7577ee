// What every level scene shares, tied together: the scene with its physics
// world, the common buttons and overlays laid out from the level's layout,
// the touch gate, home and next, and the level's table of player actions
// (levels/ActionTable.h) that the touches and the walkthrough both run over.
// Each concept is a component with its own header beside this one:
//   ActionTable.h  the rows: taps, picks, drops, the walkthrough made from them
//                  (their touch handling is LevelBase's, in ActionTable.cpp)
//   Rubbing.h      rubs over targets: fill, clear, grow
//   Chains.h       the steps of a timed chain, the chain runner and chain handles
//   Popups.h       the hint hand, spoken popups, star bursts, the level-up popup
//   ChoiceGrid.h   the category/page choice grid and flying pictures
//   FixedGrid.h    grids of fixed cells: choices 1 … k and a done cell
//   Photo.h        the photo button and the capture
//   LayerSpace.h   boxes, hits and taps in the layer's space
// LevelBase ties them together: it is each of the story components (so a
// level writes `wait(1)`, `popupCome(2)`, `runChain(...)` as its own), holds
// the choice grid, and owns the gate every touch passes first.
//
// A level derives from LevelBase, fills in a LevelLayout, builds its nodes in
// init() between initLevel() and LoadButton(), adds its table of rows, and
// writes its story as timed chains, one per player action, each ending by
// enabling the next row.
#pragma once

#include "base/Autoplay.h"
#include "base/loadAd.h"
#include "engine/action.h"
#include "engine/timeline.h"
#include "levels/ActionTable.h"
#include "levels/Chains.h"
#include "levels/ChoiceGrid.h"
#include "levels/FixedGrid.h"
#include "levels/Photo.h"
#include "levels/Popups.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class PhysicsWorld;
class ParticleSystem;
class Scene;
} // namespace eng

// The values that differ between levels for the common elements.
struct LevelLayout {
  int number = 0;           // 1 … 10, story order
  bool hintHand = true;     // "HandPointer" below the hint host (the scene root)
  bool photoButton = false; // "camera.png"
  eng::Vec2 photoPosition;
  bool nextButton = true; // "next.png" (level 10 has none)
  eng::Vec2 nextPosition;
  eng::Vec2 homePosition;  // "home.png"
  eng::Vec2 soundPosition; // the sound button
  std::string popupFile;   // the popup background; "" for none
  int popupZ = 1;
  std::string popupPrefix; // popup N's timeline: prefix + N + ".csb"
  int popupCount = 0;
  std::string dressSparkleFile = "particles/dressExp.plist";
  eng::Vec2 dressSparklePosition{510, 50};
  bool touchSparkle = true;     // levels 5 and 7 have none
  bool completionEffect = true; // "CompletionEffect.csb" with its five stars
  bool claimsEveryTouch = true; // a touch past the gate is claimed (moves and end follow)
};

class LevelBase : public loadAd,
                  public autoplay::Playable,
                  public StoryChains,
                  public HintHand,
                  public Popups,
                  public PhotoPath {
public:
  using Step = eng::FinitePtr;

  // Makes a scene with a physics world holding one layer of class L, built
  // with L::init(world); nullptr when the layer cannot be built.
  template <class L> static std::shared_ptr<eng::Scene> makeLevelScene();

  void setPhyWorld(eng::PhysicsWorld* world);
  // The common buttons and overlays, from the layout: the hint hand, photo,
  // next, home and sound, the popups, the particles, the photo frame, the
  // completion stars and the loading screen.
  void LoadButton();

  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  // Each frame: what guides the child is traced, and the idle nudge comes
  // and goes.
  void update(double dt) override;
  // Whatever leaves the level (home, next, the level-up popup's buttons, an
  // end panel, a photo screen) ends its story here, as the fade begins: no
  // chain of this level runs on, and a sound it left looping stops, so the
  // next screen starts with its own sounds only.
  void onExitTransitionDidStart() override;

  // The walkthrough: the rows in walk order, then what the level adds.
  std::vector<autoplay::Step> walkthrough() override;

  // What tests and walkthroughs look at.
  const LevelLayout& layout() const { return layout_; }
  eng::Node* sceneRoot() const { return sceneRoot_; }
  eng::Node* homeButton() const { return homeButton_; }
  eng::Node* nextButton() const { return nextButton_; }
  eng::ParticleSystem* touchSparkle() const { return sparkle_; }
  bool isBusy() const { return busy_; }
  // The idle nudge: a hand (or, where no hand fits, a pulsing ring) that
  // points at the first enabled row's item once the child has touched
  // nothing for kIdleSeconds while the level waits and no hint shows. It is
  // not part of the story: no sound, no setting, no chain.
  static constexpr double kIdleSeconds = 8;
  static constexpr const char* kIdleHintsKey = "idleHints"; // stored; on unless false
  // The least a tap target takes, in design points each way: a small item's
  // hit box grows round its middle to this, where no other item is drawn.
  static constexpr double kFingerBox = eng::kFingerBox;
  // The box a row's item takes taps in: its drawn box, grown to kFingerBox.
  eng::Rect hitBox(const PlayerAction& a) const;
  eng::Node* idleNudge() const { return nudge_; }
  bool idleNudgeShown() const { return nudgeShown_; }
  // A finishing row's item pulses (see pulseOnceApplied).
  bool finisherPulses(const std::string& label) const;
  // An offered item pulses because nothing else moves it.
  bool waitPulses(const std::string& label) const;
  // A touch would reach the level now: its touches are on, it is not busy,
  // no photo is being taken and the loading screen has gone (walkthroughs
  // wait for this before each step).
  bool takesTouches() override {
    return isSceneTouchEnable() && !busy_ && !capturing_ && !isLoadingScreenShown();
  }
  ChoiceGrid& grid() { return grid_; }
  const std::vector<PlayerAction>& actions() const { return actions_; }
  // A row by its label; nullptr when the table has none.
  const PlayerAction* findAction(const std::string& label) const;
  // Where a node's box centre lies in world points (a tap on it).
  static eng::Vec2 centreInWorld(const eng::Node* node);
  // A node's bounding box in the layer's space, through every container
  // between them (nodes inside nested containers are hit-tested so).
  eng::Rect boxInLayer(const eng::Node* node) const;

protected:
  explicit LevelBase(LevelLayout layout)
      : StoryChains(*this, *this), Popups(*this, *this, *this, layout.number),
        PhotoPath(*this, *this, grid_), layout_(std::move(layout)) {
    grid_.layer = this;
    grid_.music = this;
  }

  // ---- building
  // The common start of every level's setting-up: the texture cache is
  // emptied, the busy flag cleared, the world's edge box added and the
  // listeners registered.
  bool initLevel(eng::PhysicsWorld* world);
  // The level's main scene file at (320, 480), anchor (0.5, 0.5), z 0, its
  // timeline run on it and held at frame 0.
  void loadSceneRoot(const std::string& file);
  // A node below `parent` by path ("Main/BodyBone"), each name looked up
  // under its own parent, traced when missing.
  static eng::Node* lookup(eng::Node* parent, const std::string& path);
  // A timeline file run on the node and held at frame 0 (an empty timeline
  // when the node is missing, so playing it does nothing). Rows name it by
  // its node's path.
  eng::TimelinePtr attachTimeline(eng::Node* node, const std::string& file);

  // ---- the table of player actions
  // Adds the rows, looking their nodes up below the scene root. A row's
  // chain runs on this layer.
  template <class L> void addActions(L* self, const std::vector<ActionRow<L>>& rows);
  PlayerAction& action(const std::string& label); // logs and gives a spare row when missing
  // The one place a row is offered to the child or taken back.
  void offer(PlayerAction& a, bool on = true);
  // A step of a chain offering the row.
  Step enable(const std::string& label);
  // A step of the level's own in the walkthrough (one no row can say): taken
  // right after the step labelled `after`, each time that one is taken,
  // before the rows that name `after` (ActionRow::walkAfter).
  void walkStep(autoplay::Step step, const std::string& after);
  // A row offered again after it was done (a rub started over with a new
  // colour): enabled, its targets not done, its count at 0.
  void reoffer(const std::string& label);
  // Fixed-cell grids (levels/FixedGrid.h): every cell row enabled, or none;
  // choice n's picture put on a picture node, now or (the step) with the
  // choice that `chosen` holds when the step runs.
  Step openGrid(const FixedGrid& g);
  void closeGrid(const FixedGrid& g);
  void showChoice(const FixedGrid& g, eng::Node* node, int n);
  Step showChoiceHeld(const FixedGrid& g, eng::Node* node, const int& chosen);
  // Touch tests over the rows, in table order: the first enabled row hit is
  // taken (tap, pick); a row that ends the tests stops there. Returns whether
  // a row was hit.
  bool touchActions(eng::Vec2 point);

  // A second hint hand of the level's own (the kit's hand node: fingertip at
  // the bottom of its box), traced as the story's hint while it shows.
  void watchHint(eng::Node* hand) { otherHints_.push_back({hand, {}, {}}); }

  // A row that finishes a piece of work (done, the tick): once it is offered
  // and the child has applied something (another row taken since, and the
  // photo would show something), its item pulses until it is taken.
  void pulseOnceApplied(const std::string& label) { finishers_.push_back({label}); }

  // ---- the level's own moments
  virtual void startLevel() {}
  // After the common gate, home, next, photo and sparkle. By default the
  // rows' tests; a level with tests no row can say overrides it and calls
  // touchActions() where its order puts them. Returns whether the touch is
  // claimed.
  virtual bool levelTouchBegan(eng::Vec2 point);
  virtual void levelTouchMoved(eng::Vec2 /*point*/) {}
  virtual void levelTouchEnded(eng::Vec2 /*point*/) {}
  // The extra walkthrough steps after the rows (default: next on the
  // level-up popup).
  virtual std::vector<autoplay::Step> closingSteps();

  // (The steps of the story's chains are the components': Chains.h, Popups.h.)

  // ---- touch handlers (the common gate, then the level's own)
  bool onTouchBegan(eng::Vec2 location);
  void onTouchMoved(eng::Vec2 location);
  void onTouchEnded(eng::Vec2 location);
  void goHome();
  void goNext();
  // Whether the point (layer space) lies in the node's box in layer space.
  bool hits(const eng::Node* node, eng::Vec2 point) const;
  // For the choice grid's walkthrough steps: a level's grid, and whether
  // the level takes touches now.
  static ChoiceGrid* gridOf(eng::Node* layer);
  static bool offered(eng::Node* layer);

  LevelLayout layout_;
  eng::PhysicsWorld* world_ = nullptr;
  eng::Node* sceneRoot_ = nullptr;
  eng::TimelinePtr sceneTimeline_;
  eng::Node* homeButton_ = nullptr;
  eng::Node* nextButton_ = nullptr;
  // Home, next, photo and sound: which one a tap reaches.
  std::shared_ptr<eng::FingerButtons> buttons_;
  eng::ParticleSystem* explosion_ = nullptr;
  eng::ParticleSystem* sparkle_ = nullptr;
  eng::ParticleSystem* dressSparkle_ = nullptr;
  bool busy_ = false;
  ChoiceGrid grid_;
  // Set while a touch is handled once it reached a button, a row, a grid
  // cell or arrow: a touch that reached none of them is a wrong tap.
  bool touchedSomething_ = false;
  static constexpr const char* kWrongTapSound = "sounds/wrong-tap.mp3";

private:
  // Some row is enabled: the level waits for the child.
  bool waitsForTheChild() const;
  // What guides the child (Guidance.cpp): the hint and touch records, the
  // idle nudge.
  struct PointedAt {
    bool shown = false;
    eng::Rect box;
  };
  bool touchBegan(eng::Vec2 location);
  // `hand` is what points (traced with the box it draws and the faces on
  // stage, so that the content check can keep it off faces).
  void traceHint(PointedAt& last, bool shown, eng::Rect box, const char* source,
                 const eng::Node* hand = nullptr);
  void watchStoryHint();
  void watchIdle(double dt);
  bool nudgeMayShow();
  void showNudge();
  void hideNudge();
  // An enabled row whose grown hit box holds the point (the nearest middle).
  PlayerAction* nearbyRow(eng::Vec2 p);
  // An enabled row's item or a grid cell is drawn at the point: a common
  // button's grown box does not take a tap there.
  bool drawnTargetAt(eng::Vec2 world) const;
  // The content rules of an offered row's target (content-rule records): no
  // other live target drawn over its middle, none crowding its hit box.
  void checkTargets(const PlayerAction& offered);
  void checkNotCovered(const PlayerAction& offered);
  // The box of what a point (layer space) marks: an enabled row's item or
  // drop zone under it, else a small box round the point.
  eng::Rect pointedBox(eng::Vec2 p) const;
  // The rows' touch handling (ActionTable.cpp, Rubbing.cpp).
  void takeAction(PlayerAction& a);
  void holdRest(PlayerAction& a);
  void moveActions(eng::Vec2 point);
  void releaseActions();
  void dropIfOnTarget(PlayerAction& a);
  bool meets(const eng::Node* a, const eng::Node* b) const;
  // The content rules levels rely on, traced as "content-rule" records
  // (the content check fails on them).
  void checkContentRules();
  void checkDragContainer(const PlayerAction& a);
  eng::Timeline* timelineOf(const std::string& nodePath);
  PlayerAction& addAction(PlayerAction a, const char* nodePath, const char* const* targets,
                          const char* const* painted, int count, const char* marker,
                          const char* timeline);
  autoplay::Step stepFor(const PlayerAction& row) const;
  void setGridOpen(const FixedGrid& g, bool open);

  std::vector<PlayerAction> actions_;
  PlayerAction spare_; // what action() gives for a label the table lacks
  // The level's own walkthrough steps, each with the step it follows.
  std::vector<std::pair<autoplay::Step, std::string>> walkSteps_;
  std::map<const eng::Node*, eng::TimelinePtr> timelines_; // by the node they run on

  const PlayerAction* touchedRow_ = nullptr; // the row the touch being handled reached
  struct WatchedHint {
    eng::Node* hand = nullptr;
    PointedAt at;
    eng::Vec2 tip;
  };
  void watchHintHand(WatchedHint& w);
  WatchedHint storyHint_;
  std::vector<WatchedHint> otherHints_;
  PointedAt idleHint_;
  struct Finisher {
    std::string label;
    bool applied = false; // another row was taken while this one was offered
    bool pulsing = false;
    double phase = 0;      // of the pulse, 0 … 1
    eng::Vec2 scale{1, 1}; // the item's own, given back when the pulse ends
  };
  std::vector<Finisher> finishers_;
  void watchFinishers(double dt);
  // Every offered item shows it waits: one that nothing moves in its first
  // half second pulses gently until it is taken (or something else moves it).
  struct Waiting {
    eng::Rect box; // where it was offered
    int frames = 0;
    bool moves = false; // moved by its own animation: left alone
    bool pulsing = false;
    double phase = 0;
    eng::Vec2 scale{1, 1}; // its own
    double lastSet = 0;    // the scale the pulse set last
  };
  std::map<const PlayerAction*, Waiting> waiting_;
  void watchWaiting(double dt);
  bool idleHints_ = true;
  double idleFor_ = 0;
  eng::Node* nudge_ = nullptr;     // the idle hand
  eng::Node* nudgeRing_ = nullptr; // the idle pulse, where no hand fits
  bool nudgeShown_ = false;
  // Where the child is in the story's order of steps (the walk order): the
  // nudge points at what comes next.
  int storyAt_ = -1;
  std::vector<std::string> storyOrder_; // the walkthrough's labels, made once
  const std::vector<std::string>& storyOrder();
  const PlayerAction* nextForTheChild();
};

template <class L> std::shared_ptr<eng::Scene> LevelBase::makeLevelScene() {
  auto scene = eng::Scene::createWithPhysics();
  auto layer = std::make_shared<L>();
  if (!layer->init(scene->getPhysicsWorld())) return nullptr; // the half-built layer goes
  scene->addChild(layer);
  return scene;
}

template <class L> void LevelBase::addActions(L* self, const std::vector<ActionRow<L>>& rows) {
  for (const ActionRow<L>& r : rows) {
    PlayerAction a;
    a.label = r.label;
    a.kind = r.kind;
    a.restFrame = r.rest;
    a.home = r.home;
    a.touchAnimation = r.plays;
    a.touchSound = r.sound;
    a.waitAnimation = r.waits;
    a.dropAnimation = r.drops;
    a.dropSound = r.dropSound;
    a.endsTests = r.endsTests;
    a.stays = r.stays;
    a.rub = r.rub;
    a.walkAfter = r.walkAfter;
    a.walks = r.walks;
    int n = r.number;
    if (r.then) a.done = [self, f = r.then.fn, n] { f(self, n); };
    if (r.picked) a.picked = [self, f = r.picked.fn, n] { f(self, n); };
    if (r.released) a.released = [self, f = r.released.fn, n] { f(self, n); };
    addAction(std::move(a), r.node, r.targets, r.painted, ActionRow<L>::kMaxTargets, r.marker,
              r.timeline);
  }
}
