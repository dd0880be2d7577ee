// What every level scene shares, tied together: the scene with its physics
// world, the common buttons and overlays laid out from the level's layout,
// the touch gate, home and next, and the level's table of player actions
// (levels/ActionTable.h) that the touches and the walkthrough both run over.
// Each concept lives in its own file beside this one:
//   ActionTable.cpp  the rows: taps, picks, drops, the walkthrough made from them
//   Rubbing.cpp      rubs over targets: fill, clear, grow
//   Chains.cpp       the steps of a timed chain, and chain handles
//   Popups.cpp       spoken popups, the hint hand, star bursts, the level-up popup
//   Grids.cpp        the category/page choice grid and flying pictures
//   FixedGrid.cpp    grids of fixed cells: choices 1 … k and a done cell
//   Photo.cpp        the photo button and the capture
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
#include "levels/FixedGrid.h"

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

// A choice grid: cells addressed by category, page and place on one panel.
// Categories count from 0 here (category 0 is the level's first, "btn1");
// the first `flyingCategories` of them fly the picked picture onto its
// target. A grid whose panel is not shown is closed: no cell or arrow reacts.
struct ChoiceGrid {
  eng::Node* panel = nullptr;
  std::vector<std::vector<std::vector<eng::Node*>>> cells; // [category][page][place]
  std::vector<eng::Node*> arrows;                          // next page, previous page
  int category = 0;
  int page = 0;
  int flyingCategories = 2;
  int pages(int c) const {
    return c >= 0 && c < int(cells.size()) ? int(cells[std::size_t(c)].size()) : 0;
  }
};

// A timed chain running on the layer, kept to stop that one chain (a tool's
// repeating sound, a girl's dance) without stopping the rest of the story.
class ChainHandle {
public:
  ChainHandle() = default;
  void stop();
  bool running() const;

private:
  friend class LevelBase;
  std::weak_ptr<eng::Action> action_;
  std::weak_ptr<eng::Node> host_;
};

class LevelBase : public loadAd, public autoplay::Playable {
public:
  using Step = eng::FinitePtr;

  // Makes a scene with a physics world holding one layer of class L, built
  // with L::init(world); nullptr when the layer cannot be built.
  template <class L> static std::shared_ptr<eng::Scene> makeLevelScene();

  void setPhyWorld(eng::PhysicsWorld* world);
  void LoadButton();
  void ExplosionParticalPlay();

  // The photo, for the levels with a photo button.
  void forwardButtonTapped();
  virtual void onScreenShot(bool succeeded, const std::string& path);
  // The choice grid.
  void gridFun();
  void gridFunOut();
  void turnGridPage(int delta);
  void updateTexture(int category, const std::string& path, eng::Node* cell, eng::Node* target);
  // Builds the cells of a category/page grid on its panel: for category c
  // (from 0) and page p, place k shows folders[c] + "Small/" + n + ".png",
  // n = places.size() * p + k + 1 (the picture's number, from 1), a hidden
  // child of the panel at z 2 at places[k]. The panel's "gridbtn1" turns to
  // the next page, "gridbtn2" to the previous one.
  void buildGrid(eng::Node* panel, const std::vector<std::string>& folders, int pages,
                 const std::vector<eng::Vec2>& places);
  // Shows the panel with the cells of category c (from 0) on the current page.
  void openGrid(int category);

  void onEnter() override;
  void onEnterTransitionDidFinish() override;

  // The walkthrough: the rows in walk order, then what the level adds.
  std::vector<autoplay::Step> walkthrough() override;

  // What tests and walkthroughs look at.
  const LevelLayout& layout() const { return layout_; }
  eng::Node* sceneRoot() const { return sceneRoot_; }
  eng::Node* hintHand() const { return hand_; }
  eng::Node* homeButton() const { return homeButton_; }
  eng::Node* nextButton() const { return nextButton_; }
  eng::Node* photoButton() const { return photoButton_; }
  eng::Node* photoFrame() const { return photoFrame_; }
  eng::ParticleSystem* touchSparkle() const { return sparkle_; }
  eng::Node* popupBackground() const { return popupBg_; }
  bool isBusy() const { return busy_; }
  bool isPhotoReady() const { return photoReady_; }
  bool isCapturing() const { return capturing_; }
  // A touch would reach the level now: its touches are on, it is not busy,
  // no photo is being taken and the loading screen has gone (walkthroughs
  // wait for this before each step).
  bool takesTouches() {
    return isSceneTouchEnable() && !busy_ && !capturing_ && !isLoadingScreenShown();
  }
  ChoiceGrid& grid() { return grid_; }
  bool isGridOpen() const;
  const std::vector<PlayerAction>& actions() const { return actions_; }
  // A row by its label; nullptr when the table has none.
  const PlayerAction* findAction(const std::string& label) const;
  // Where a node's box centre lies in world points (a tap on it), or the
  // point where the hint hand's finger taps.
  static eng::Vec2 centreInWorld(const eng::Node* node);
  eng::Vec2 hintTip() const;
  // A node's bounding box in the layer's space, through every container
  // between them (nodes inside nested containers are hit-tested so).
  eng::Rect boxInLayer(const eng::Node* node) const;

protected:
  explicit LevelBase(LevelLayout layout) : layout_(std::move(layout)) {}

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
  // The order the walkthrough takes the rows in (labels, repeats allowed);
  // by default every row once, in table order. A label may also name a step
  // given with walkStep.
  void walkInOrder(std::vector<std::string> labels) { walkOrder_ = std::move(labels); }
  void walkStep(autoplay::Step step);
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

  // ---- the level's own moments
  virtual void startLevel() {}
  // After the common gate, home, next, photo and sparkle. By default the
  // rows' tests; a level with tests no row can say overrides it and calls
  // touchActions() where its order puts them. Returns whether the touch is
  // claimed.
  virtual bool levelTouchBegan(eng::Vec2 point);
  virtual void levelTouchMoved(eng::Vec2 /*point*/) {}
  virtual void levelTouchEnded(eng::Vec2 /*point*/) {}
  // The photo may be taken now (besides photo ready).
  virtual bool photoAllowed() const { return true; }
  // What a photo hides besides home, next and the photo button (tool and
  // category buttons), and what a saved capture does (default: the Java part
  // stores it in the gallery).
  std::vector<eng::Node*> photoHidden_;
  virtual void photoSaved(const std::string& path);
  // The extra walkthrough steps after the rows (default: next on the
  // level-up popup).
  virtual std::vector<autoplay::Step> closingSteps();

  // ---- steps of a timed chain
  static Step wait(double seconds) { return eng::delay(seconds); }
  static Step then(std::function<void()> fn) { return eng::call(std::move(fn)); }
  Step sound(const std::string& file);
  Step loopedSound(const std::string& file);
  Step stopEffects();
  Step enable(const std::string& label);
  static Step show(eng::Node* node);
  static Step hide(eng::Node* node);
  // Starts a fade of the node to `opacity` over `seconds`; the chain goes on at once.
  static Step fade(eng::Node* node, double seconds, int opacity);
  static Step restart(eng::ParticleSystem* particles);
  static Step playOnce(const eng::TimelinePtr& tl, const std::string& animation);
  static Step playLooped(const eng::TimelinePtr& tl, const std::string& animation);
  // Stops what the timeline plays and holds the frame.
  static Step holdFrame(const eng::TimelinePtr& tl, int frame);
  Step showHint();
  Step hideHint();
  Step moveHint(eng::Vec2 position);
  Step starBursts();
  // A spoken line: popup N comes in; its voice with a lip animation looped;
  // it stops at `frame` and goes out; it changes its text.
  Step popupCome(int n);
  Step popupSpeak(int n, const std::string& voice, const std::string& lipAnimation);
  Step popupOut(int n, int frame);
  Step popupText(int n, const std::string& animation);
  Step showLevelUp();
  // Runs the steps in order on the layer (so home stops them); the handle
  // stops this one chain.
  ChainHandle runChain(std::vector<Step> steps);
  ChainHandle runForever(std::vector<Step> steps);
  void startExpressionLoop();

  // ---- touch handlers (the common gate, then the level's own)
  bool onTouchBegan(eng::Vec2 location);
  void onTouchMoved(eng::Vec2 location);
  void onTouchEnded(eng::Vec2 location);
  void goHome();
  void goNext();
  // Whether the point (layer space) lies in the node's box in layer space.
  bool hits(const eng::Node* node, eng::Vec2 point) const;
  // The choice grid's cell under the point, only while the grid is open:
  // its category, page and place, or false.
  bool gridCellAt(eng::Vec2 point, int& category, int& page, int& place) const;
  // Flies a new picture of `path` from `from`'s place to `to`'s, a cubic
  // ease-in-out of 0.7 s with a scale to 1.0; then `landed` runs and the
  // flying picture goes.
  void flyPicture(const std::string& path, eng::Node* from, eng::Node* to,
                  std::function<void()> landed);
  // A touch on the grid, only while it is open: a shown arrow turns the page,
  // else the first shown cell of the current category under the point is
  // picked (its category from 0, its picture number from 1, the cell).
  enum class GridTouch { None, Arrow, Cell };
  struct GridPick {
    int category = -1;
    int number = 0;
    eng::Node* cell = nullptr;
  };
  GridTouch touchGrid(eng::Vec2 point, GridPick& pick);
  // Walkthrough steps: an arrow of the open grid (+1 next page, −1 previous),
  // the cell of picture `number` of category c (from 0) once its page shows,
  // and the photo button once a photo may be taken.
  static autoplay::Step gridArrowStep(const std::string& label, int delta);
  static autoplay::Step gridCellStep(const std::string& label, int category, int number);
  static autoplay::Step photoStep(const std::string& label);

  LevelLayout layout_;
  eng::PhysicsWorld* world_ = nullptr;
  eng::Node* sceneRoot_ = nullptr;
  eng::TimelinePtr sceneTimeline_;
  eng::Node* hintHost_ = nullptr; // where "HandPointer" is looked up (the scene root by default)
  eng::Node* hand_ = nullptr;
  eng::TimelinePtr handTimeline_;
  eng::Node* homeButton_ = nullptr;
  eng::Node* nextButton_ = nullptr;
  eng::Node* photoButton_ = nullptr;
  eng::Node* popupBg_ = nullptr;
  eng::TimelinePtr popupBgTimeline_;
  std::vector<eng::Node*> popups_;
  std::vector<eng::TimelinePtr> popupTimelines_;
  eng::ParticleSystem* explosion_ = nullptr;
  eng::ParticleSystem* sparkle_ = nullptr;
  eng::ParticleSystem* dressSparkle_ = nullptr;
  eng::Node* photoFrame_ = nullptr;
  eng::Node* completion_ = nullptr;
  eng::ParticleSystem* stars_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  bool busy_ = false;
  bool photoReady_ = true;
  ChoiceGrid grid_;
  // Set while a touch is handled once it reached a button, a row, a grid
  // cell or arrow: a touch that reached none of them is a wrong tap.
  bool touchedSomething_ = false;
  static constexpr const char* kWrongTapSound = "sounds/wrong-tap.mp3";

private:
  // Some row is enabled: the level waits for the child.
  bool waitsForTheChild() const;
  // The rows' touch handling (ActionTable.cpp, Rubbing.cpp).
  void takeAction(PlayerAction& a);
  void holdRest(PlayerAction& a);
  void moveActions(eng::Vec2 point);
  void releaseActions();
  void dropIfOnTarget(PlayerAction& a);
  void rubOver(PlayerAction& a);
  void finishRub(PlayerAction& a);
  bool meets(const eng::Node* a, const eng::Node* b) const;
  // The content rules levels rely on, traced as "content-rule" records
  // (the content check fails on them).
  void checkContentRules();
  void checkDragContainer(const PlayerAction& a);
  eng::Timeline* timelineOf(const std::string& nodePath);
  PlayerAction& addAction(PlayerAction a, const char* nodePath, const char* const* targets,
                          const char* const* painted, int count, const char* marker,
                          const char* timeline);
  autoplay::Step stepFor(const std::string& label) const;
  void setGridOpen(const FixedGrid& g, bool open);

  std::vector<PlayerAction> actions_;
  PlayerAction spare_; // what action() gives for a label the table lacks
  std::vector<std::string> walkOrder_;
  std::vector<autoplay::Step> walkSteps_;
  std::map<const eng::Node*, eng::TimelinePtr> timelines_; // by the node they run on
  // The photo: what it hid, with whether each was shown, to give back when
  // the capture fails.
  std::vector<std::pair<eng::Node*, bool>> hiddenForPhoto_;
  bool capturing_ = false;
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
    int n = r.number;
    if (r.then) a.done = [self, f = r.then.fn, n] { f(self, n); };
    if (r.picked) a.picked = [self, f = r.picked.fn, n] { f(self, n); };
    if (r.released) a.released = [self, f = r.released.fn, n] { f(self, n); };
    addAction(std::move(a), r.node, r.targets, r.painted, ActionRow<L>::kMaxTargets, r.marker,
              r.timeline);
  }
}
