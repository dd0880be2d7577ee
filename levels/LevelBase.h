// What every level scene shares: the scene with its physics world, the
// common buttons and overlays laid out from the level's table, the popups
// that speak a line, the hint hand, the touch sparkle and the touch gate,
// home and next, the drag pattern, the ambient loops, the star bursts, the
// level-up popup at the end, the photo and the choice grid.
//
// A level derives from LevelBase, fills in a LevelLayout, builds its own
// nodes in init() between initLevel() and LoadButton(), and writes its script
// as timed chains built from the small steps below (wait, then, sound,
// playOnce, playLooped, holdFrame ...), one chain per player action, each
// ending by setting the next step flag.
#pragma once

#include "base/loadAd.h"
#include "engine/action.h"
#include "engine/timeline.h"

#include <functional>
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
};

// One draggable item of a level: the pattern of pick, follow, drop or glide
// back. The level owns the table; the helpers below act on it.
struct DragItem {
  eng::Node* node = nullptr;
  bool enabled = false;        // may be picked
  bool dragging = false;       // under the finger
  eng::Vec2 home;              // where it glides back to
  int restFrame = 0;           // its container's frame held while it is dragged
  eng::Node* target = nullptr; // the drop zone (none: the item is tapped, not dragged)
  eng::Node* marker = nullptr; // shown while it is dragged (the hint hand, a shadow)
};

// A choice grid: cells addressed by category, page and place on one panel.
struct ChoiceGrid {
  eng::Node* panel = nullptr;
  std::vector<std::vector<std::vector<eng::Node*>>> cells; // [category][page][place]
  int category = 0;
  int page = 0;
  int pages(int c) const {
    return c >= 0 && c < int(cells.size()) ? int(cells[std::size_t(c)].size()) : 0;
  }
};

class LevelBase : public loadAd {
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

  void onEnter() override;
  void onEnterTransitionDidFinish() override;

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
  ChoiceGrid& grid() { return grid_; }
  // Where a node's box centre lies in world points (a tap on it), or the
  // point where the hint hand's finger taps.
  static eng::Vec2 centreInWorld(const eng::Node* node);
  eng::Vec2 hintTip() const;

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
  // A node below `parent` by path ("Main/BodyBone"), traced when missing.
  static eng::Node* lookup(eng::Node* parent, const std::string& path);
  // A timeline file run on the node and held at frame 0 (an empty timeline
  // when the node is missing, so playing it does nothing).
  static eng::TimelinePtr attachTimeline(eng::Node* node, const std::string& file);

  // ---- the level's own moments
  virtual void startLevel() {}
  // After the common gate, home, next, photo and sparkle: the level's own
  // tests. Returns whether the touch is claimed.
  virtual bool levelTouchBegan(eng::Vec2 /*point*/) { return false; }
  virtual void levelTouchMoved(eng::Vec2 /*point*/) {}
  virtual void levelTouchEnded(eng::Vec2 /*point*/) {}
  // The photo may be taken now (besides photo ready).
  virtual bool photoAllowed() const { return true; }

  // ---- steps of a timed chain
  static Step wait(double seconds) { return eng::delay(seconds); }
  static Step then(std::function<void()> fn) { return eng::call(std::move(fn)); }
  Step sound(const std::string& file);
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
  // Runs the steps in order on the layer (so home stops them).
  void runChain(std::vector<Step> steps);
  void runForever(std::vector<Step> steps);
  void startExpressionLoop();

  // ---- the drag pattern
  // The first enabled item whose box holds the point, or -1.
  static int hitItem(const std::vector<DragItem>& items, eng::Vec2 point);
  // Picks the item: its sound, the container held at the item's rest frame,
  // the marker shown, the dragging flag set.
  void pickItem(DragItem& item, const eng::TimelinePtr& container,
                const std::string& pickSound = "sounds/selection.mp3");
  // Moves every dragged item to the point; the first whose box meets its
  // target's is dropped (marker and item hidden, flags cleared) and its index
  // returned; -1 when none.
  static int dragItems(std::vector<DragItem>& items, eng::Vec2 point);
  // Lets go of every dragged item: the marker is hidden, the item glides
  // home in 0.3 s, and 0.3 s later `afterGlide(index)` runs.
  void releaseItems(std::vector<DragItem>& items, const std::function<void(int)>& afterGlide);

  // ---- touch handlers (the common gate, then the level's own)
  bool onTouchBegan(eng::Vec2 location);
  void onTouchMoved(eng::Vec2 location);
  void onTouchEnded(eng::Vec2 location);
  void goHome();
  void goNext();
  static bool hits(const eng::Node* node, eng::Vec2 point);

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
  // Hidden with the buttons while a photo is taken (tool buttons).
  std::vector<eng::Node*> photoHidden_;
  ChoiceGrid grid_;
};

template <class L> std::shared_ptr<eng::Scene> LevelBase::makeLevelScene() {
  auto scene = eng::Scene::createWithPhysics();
  auto layer = std::make_shared<L>();
  if (!layer->init(scene->getPhysicsWorld())) return nullptr; // the half-built layer goes
  scene->addChild(layer);
  return scene;
}
