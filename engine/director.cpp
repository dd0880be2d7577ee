/*
 * Runs the game frame by frame: it owns the services, the running scene, the overlay and the
 * queues for input and captures. stepFrame() starts a waiting scene change, collects replies,
 * answers captures, delivers input, steps the nodes by a fixed time and then draws if needed. A
 * scene change keeps two scenes alive during the fade, the old one in transition_.outgoing and the
 * new one in running_, and the picture switches between them at the darkest point. Requests such
 * as replaceScene(), queueTouch() and captureScreen() mostly just store their data for a fixed
 * place in a frame. reset() must rebuild everything in order, because the audio player holds
 * references into the services.
 */
#include "engine/director.h"

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "engine/trace.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace eng {

namespace {
// Stands in when no HTTP client is supplied. Requests fail at the next poll and not inside get(),
// so callers see the same late answer as with a real network.
class NoHttp : public HttpClient {
public:
  void get(const HttpRequest& r, HttpCallback cb) override {
    queued_.push_back({r, std::move(cb)});
  }
  void poll() override {
    // The queue is emptied before the callbacks run, so a request made from a callback waits for
    // the next poll instead of disturbing this loop.
    auto q = std::move(queued_);
    queued_.clear();
    for (auto& [r, cb] : q) {
      HttpResponse resp;
      resp.url = r.url;
      resp.tag = r.tag;
      resp.error = "no network in this run";
      if (cb) cb(resp);
    }
  }
  void cancelAll() override { queued_.clear(); }
  std::size_t inFlight() const override { return queued_.size(); }

private:
  std::vector<std::pair<HttpRequest, HttpCallback>> queued_;
};

class NoDownloads : public Downloader {
public:
  void startBatch(const std::vector<DownloadUnit>& units, const std::string& batch, double,
                  DownloadCallbacks cb) override {
    // One entry per unit, each with its own copy of the callbacks, so that every file of a batch
    // reports its own error.
    for (auto& u : units) queued_.push_back({u, batch, cb});
  }
  void poll() override {
    auto q = std::move(queued_);
    queued_.clear();
    for (auto& [u, batch, cb] : q) {
      DownloadError e{u.sourceUrl, u.storagePath, u.customId, batch, 0, "no network in this run"};
      if (cb.onError) cb.onError(e);
    }
  }
  void cancelAll() override { queued_.clear(); }
  std::size_t inFlight() const override { return queued_.size(); }

private:
  struct Item {
    DownloadUnit unit;
    std::string batch;
    DownloadCallbacks cb;
  };
  std::vector<Item> queued_;
};

class LogOnlyUrls : public UrlOpener {
public:
  void open(const std::string& url) override { log("open-url: %s", url.c_str()); }
};

std::string layerClassName(Scene* scene);
} // namespace

Director::Director() {
  // Installs the default services at once, which makes the director usable before the platform
  // supplies its own.
  reset(Services{});
}

Director& Director::instance() {
  static Director* d = new Director(); // lives for the whole process
  return *d;
}

// Listeners go first, so no event reaches a scene that is being taken down. The network is
// cancelled last, which also drops requests that nodes make while they exit.
void Director::shutdown() {
  dispatcher_.removeAllEventListeners();
  if (transition_.outgoing) transition_.outgoing->onExit();
  if (running_ && running_->isRunning()) running_->onExit();
  transition_ = {};
  running_.reset();
  pending_.reset();
  if (overlay_) overlay_->onExit();
  overlay_.reset();
  captures_.clear();
  stepped_.clear();
  steppedHeld_.clear();
  // stepped_ holds plain pointers to nodes released here, so the list must be built afresh before
  // the next step.
  steppedBuilt_ = false;
  input_.clear();
  liveTouches_.clear();
  textures_.removeAllTextures();
  // The services are still null on the first call, which comes from the constructor through
  // reset().
  if (services_.http) services_.http->cancelAll();
  if (services_.downloader) services_.downloader->cancelAll();
}

void Director::reset(Services s) {
  shutdown();
  frameHook_ = nullptr;
  inputObserver_ = nullptr;
  inputSource_ = nullptr;
  // Released before the services are replaced, since the audio player holds a reference to the old
  // backend.
  audio_.reset();
  settings_.reset();
  services_ = Services{};
  services_ = std::move(s);
  // Fills each gap, so later code can call the network, audio and random services without a test.
  // The java service gets no default, which is why stepFrame() tests it.
  if (!services_.renderer) services_.renderer = makeNullRenderer();
  if (!services_.audio) services_.audio = makeSilentAudio();
  if (!services_.settings) services_.settings = makeMemorySettingsStore();
  if (!services_.http) services_.http = std::make_unique<NoHttp>();
  if (!services_.downloader) services_.downloader = std::make_unique<NoDownloads>();
  if (!services_.urlOpener) services_.urlOpener = std::make_unique<LogOnlyUrls>();
  if (!services_.random) services_.random = makeSeededRandom(20261223);
  files_ = FileUtils{};
  files_.setContentRoot(services_.contentRoot);
  files_.setWritablePath(services_.writablePath);
  audio_ = std::make_unique<AudioPlayer>(*services_.audio, files_);
  settings_ = std::make_unique<UserDefault>(*services_.settings);
  interval_ = kFrameInterval;
  gameTime_ = 0;
  frames_ = 0;
  animating_ = true;
  ended_ = false;
  exitStatus_ = 0;
  // shutdown() may have cut off a fade, and touches are switched off for as long as a fade lasts.
  dispatcher_.setTouchEnabled(true);
  overlay_ = Node::create();
  overlay_->setContentSize(designSize_);
  // The overlay belongs to no scene, so its enter calls are made by hand; without them it would
  // not count as running and would not be stepped.
  overlay_->onEnter();
  overlay_->onEnterTransitionDidFinish();
}

// Puts a null renderer in place of the one handed out, so the director goes on running without a
// picture.
std::unique_ptr<Renderer> Director::takeRenderer() {
  auto r = std::move(services_.renderer);
  services_.renderer = makeNullRenderer();
  return r;
}

Size Director::getFrameSize() const {
  if (!services_.renderer) return designSize_;
  return {double(services_.renderer->pixelWidth()), double(services_.renderer->pixelHeight())};
}

Vec2 Director::pixelToDesign(double px, double py) const {
  Size f = getFrameSize();
  if (f.width <= 0 || f.height <= 0) return {};
  // Pixels count down from the top and design units up from the bottom. With a frame of 500 x 1000
  // and a design of 250 x 500, pixel (100, 900) becomes (50, 50).
  return {px * designSize_.width / f.width, (f.height - py) * designSize_.height / f.height};
}

namespace {
std::string layerClassName(Scene* scene) {
  if (!scene) return "";
  // The screen is named after its one layer's class.
  for (auto& c : scene->getChildren()) {
    std::string n = c->getName();
    if (!n.empty()) return n;
  }
  return "Scene";
}
} // namespace

// The first scene enters at once and without a fade. If one is already running, the call becomes a
// normal replacement.
void Director::runWithScene(std::shared_ptr<Scene> scene) {
  if (!scene) return;
  if (running_) {
    replaceScene(std::move(scene));
    return;
  }
  running_ = std::move(scene);
  trace("scene", {{"name", layerClassName(running_.get())}, {"phase", std::string("enter")}});
  running_->onEnter();
  running_->onEnterTransitionDidFinish();
  trace("scene", {{"name", layerClassName(running_.get())}, {"phase", std::string("ready")}});
}

// Only the latest request counts: a second call before the change begins drops the first scene
// without ever entering it. A request made during a fade waits until that fade is over. A fade
// time of zero or less means the default.
void Director::replaceScene(std::shared_ptr<Scene> scene, double fadeSeconds) {
  if (!scene) return;
  pendingFade_ = fadeSeconds > 0 ? fadeSeconds : kFadeDuration;
  if (!running_) {
    runWithScene(std::move(scene));
    return;
  }
  pending_ = std::move(scene); // starts at the next frame
}

// True from the request for a replacement until the end of the fade, so a scene can tell that it
// is on its way out before the change has begun.
bool Director::isLeaving(const Scene* scene) const {
  if (!scene) return false;
  if (transition_.active && transition_.outgoing.get() == scene) return true;
  return pending_ && running_.get() == scene;
}

// The old scene is told that it is leaving but does not exit yet; it stays on the stage and is
// stepped through the whole fade. running_ is already the new scene when its onEnter() is called.
void Director::beginPendingTransition() {
  if (!pending_ || transition_.active) return;
  transition_.active = true;
  transition_.elapsed = 0;
  transition_.duration = pendingFade_;
  pendingFade_ = kFadeDuration;
  transition_.outgoing = running_;
  running_ = std::move(pending_);
  pending_.reset();
  dispatcher_.setTouchEnabled(false);
  if (transition_.outgoing) transition_.outgoing->onExitTransitionDidStart();
  trace("scene", {{"name", layerClassName(running_.get())}, {"phase", std::string("enter")}});
  running_->onEnter();
}

void Director::finishTransition() {
  auto old = std::move(transition_.outgoing);
  // Cleared before the old scene exits, so code in its onExit() finds no transition active. That
  // onExit() runs long after the new scene's onEnter() and must not undo shared state the new
  // scene has set up.
  transition_ = {};
  if (old) {
    old->onExit();
    old.reset(); // the old scene and all in it are released here
  }
  dispatcher_.setTouchEnabled(true);
  if (running_) {
    running_->onEnterTransitionDidFinish();
    trace("scene", {{"name", layerClassName(running_.get())}, {"phase", std::string("ready")}});
  }
}

int fadeOverlayOpacity(double elapsed, double duration) {
  if (duration <= 0) return 0;
  double half = duration / 2;
  double f = elapsed < half ? elapsed / half : 1.0 - (elapsed - half) / half;
  return int(std::lround(std::clamp(f, 0.0, 1.0) * 255));
}

void Director::queueTouch(TouchPhase phase, int id, Vec2 p) {
  input_.push_back({false, phase, id, p, KeyCode::None, false});
}

void Director::queueKey(KeyCode code, bool pressed) {
  input_.push_back({true, TouchPhase::Began, 0, {}, code, pressed});
}

void Director::deliverInput() {
  auto& live = liveTouches_;
  // Taken out first, so input queued by a handler waits for the next frame.
  auto q = std::move(input_);
  input_.clear();
  if (inputSource_) {
    // An input source replaces the queue entirely; whatever was queued for this frame is dropped.
    q.clear();
    inputSource_(q);
  }
  for (auto& in : q) {
    if (inputObserver_) inputObserver_(in);
    if (in.isKey) {
      dispatcher_.dispatchKey(in.key, in.pressed);
      continue;
    }
    // The record for a touch id lives from one event to the next. Began at (10, 10) and then Moved
    // to (15, 10) gives a previous location of (10, 10) and an unchanged start.
    Touch& t = live[in.id];
    t.id = in.id;
    if (in.phase == TouchPhase::Began)
      t.startLocation = t.previousLocation = in.point;
    else
      t.previousLocation = t.location;
    t.location = in.point;
    // Handlers work on a copy, as one of them may call shutdown(), which clears the live records.
    Touch copy = t;
    dispatcher_.dispatchTouch(in.phase, copy);
    if (in.phase == TouchPhase::Ended || in.phase == TouchPhase::Cancelled) live.erase(in.id);
  }
}

namespace {
// The running nodes that have something to step, parents before children.
void collectStepped(Node* n, std::vector<Node*>& out) {
  // Ends the walk for the whole branch, so children of a node off the stage are not looked at.
  if (!n->isRunning()) return;
  if (n->getNumberOfRunningActions() > 0 || n->isUpdateScheduled()) out.push_back(n);
  for (auto& c : n->getChildren()) collectStepped(c.get(), out);
}
} // namespace

void Director::stepNodes(double dt) {
  // A node that has nothing to step when the list is made can only get
  // something by a change of the stage (an action added while stepping
  // waits for the next frame anyway), so the list is made again only then.
  if (!steppedBuilt_ || steppedBuiltAt_ != Node::stageChanges()) {
    // The list keeps plain pointers between frames, so any change that can release a listed node
    // has to change Node::stageChanges() too. An outgoing scene is stepped before the new one, and
    // the overlay comes last.
    stepped_.clear();
    if (transition_.outgoing) collectStepped(transition_.outgoing.get(), stepped_);
    if (running_) collectStepped(running_.get(), stepped_);
    if (overlay_) collectStepped(overlay_.get(), stepped_);
    steppedBuiltAt_ = Node::stageChanges();
    steppedBuilt_ = true;
  }
  // A handler may release nodes further down the list: all stay alive until
  // the frame's stepping is over.
  // The storage is the director's, kept from frame to frame.
  std::vector<std::shared_ptr<Node>> held = std::move(steppedHeld_);
  // held is local while handlers run, so a shutdown() from one of them, which clears steppedHeld_,
  // cannot free the nodes still in this loop.
  held.clear();
  for (Node* n : stepped_) held.push_back(n->shared_from_this());
  for (auto& n : held) {
    if (!n->isRunning()) continue; // left the stage during this frame
    n->stepActions(dt);
    // Tested again, since the actions just stepped may have taken the node off the stage or
    // unscheduled it.
    if (n->isRunning() && n->isUpdateScheduled()) n->update(dt);
  }
  held.clear();
  // Hands the emptied vector back so that its capacity serves the next frame.
  steppedHeld_ = std::move(held);
}

void Director::stepFrame() {
  // end() does not cut short the frame it is called in; it takes effect here, at the next one.
  if (ended_ || !animating_) return;
  stepping_ = false;
  beginPendingTransition();
  services_.http->poll();
  services_.downloader->poll();
  if (services_.java) services_.java->poll();
  completeCaptures();
  deliverInput();

  // Game time moves by the fixed interval and not by the clock, so a slow frame delays the game
  // instead of making it jump.
  double dt = interval_;
  gameTime_ += dt;
  ++frames_;
  // True only while nodes are stepped, which sets actions added in that time apart from those
  // added by input or replies earlier in the frame.
  stepping_ = true;
  stepNodes(dt);
  stepping_ = false;

  if (transition_.active) {
    transition_.elapsed += dt;
    // The frame that begins a fade counts too: with steps of 1/30 s, a fade of 0.5 s ends in its
    // 15th frame. The margin absorbs the rounding of the summed steps.
    if (transition_.elapsed >= transition_.duration - 1e-7) finishTransition();
  }
  if (frameHook_) frameHook_();
  // A renderer that does not draw every frame is still made to draw when a capture is waiting.
  if (services_.renderer && (services_.renderer->drawsEveryFrame() || !captures_.empty()))
    renderNow();
}

namespace {
void visitDraw(Node* n, DrawList& list, const Affine& parentWorld, double parentOpacity,
               double inheritedGlobal) {
  // Hides the whole branch, not just this node.
  if (!n->isVisible()) return;
  Affine world = parentWorld * n->nodeToParentTransform();
  // Opacities multiply down the tree: 51 under a parent of 102 gives 0.2 * 0.4 = 0.08.
  double opacity = parentOpacity * (n->getOpacity() / 255.0);
  // Zero means "take the parent's", so a child cannot return to level 0 below a parent with
  // another value.
  double g = n->getGlobalZOrder() != 0 ? n->getGlobalZOrder() : inheritedGlobal;
  const auto& kids = n->sortedChildren(); // drawing changes no children
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
    visitDraw(kids[i], list, world, opacity, g);
  // Set only now, because the children drawn behind this node have changed it during their own
  // visits.
  list.currentGlobalZ = g;
  n->draw(list, world, opacity);
  for (; i < kids.size(); ++i) visitDraw(kids[i], list, world, opacity, g);
}
} // namespace

void Director::buildDrawList(DrawList& list) {
  Scene* shown = running_.get();
  // The scenes swap at half time, when the black quad is fully opaque, so the cut cannot be seen.
  if (transition_.active && transition_.elapsed < transition_.duration / 2 && transition_.outgoing)
    shown = transition_.outgoing.get();
  if (shown) visitDraw(shown, list, Affine{}, 1.0, 0);
  if (overlay_) visitDraw(overlay_.get(), list, Affine{}, 1.0, 0);
  if (transition_.active) {
    int a = fadeOverlayOpacity(transition_.elapsed, transition_.duration);
    // A very high level, so that the sort in renderNow() places the fade over the scenes and the
    // overlay.
    list.currentGlobalZ = 1e9;
    Vec2 c[4] = {{0, 0},
                 {designSize_.width, 0},
                 {designSize_.width, designSize_.height},
                 {0, designSize_.height}};
    list.addQuad(0, Blend::Normal, c, 0, 0, 1, 1, kBlack, a / 255.0);
  }
}

void Director::renderNow() {
  if (!services_.renderer) return;
  DrawList list;
  buildDrawList(list);
  std::vector<const DrawCommand*> order;
  order.reserve(list.commands.size());
  for (auto& c : list.commands) order.push_back(&c);
  // Sorts pointers into list, which has to stay unchanged until the frame is drawn. Commands on
  // the same level keep the order of the tree walk.
  std::stable_sort(order.begin(), order.end(), [](const DrawCommand* a, const DrawCommand* b) {
    if (a->globalZ != b->globalZ) return a->globalZ < b->globalZ;
    return a->sequence < b->sequence;
  });
  services_.renderer->renderFrame(order);
  // The pixels are taken now; the picture is encoded and written while the
  // game goes on, and the capture answers at the start of the next frame as
  // ever, waiting there for the write if it is not done yet.
  for (auto& c : captures_) {
    // saveScreenshot() can draw in between, and a capture whose picture is already taken must not
    // be taken again.
    if (c.written) continue;
    c.result = services_.renderer->saveLastFrameLater(files_.getWritablePath() + c.file);
    c.written = true;
  }
}

// Only queues the request: the picture comes from the next drawing, and done is called with the
// full path at the start of a later frame.
void Director::captureScreen(const std::string& fileName,
                             std::function<void(bool, std::string)> done) {
  captures_.push_back({fileName, std::move(done), false, false});
}

void Director::completeCaptures() {
  // Finished captures are moved out first, so a done callback may ask for another capture without
  // upsetting the loop over captures_.
  std::vector<Capture> finished;
  for (auto it = captures_.begin(); it != captures_.end();) {
    if (it->written) {
      finished.push_back(std::move(*it));
      it = captures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& c : finished) {
    std::string path = files_.getWritablePath() + c.file;
    // Without a valid result ok stays false, and the callback still runs and learns of the
    // failure.
    if (c.result.valid()) {
      FrameSave saved = c.result.get();
      c.ok = saved.ok;
      if (!c.ok)
        log("capture failed: %s%s%s", path.c_str(), saved.why.empty() ? "" : ": ",
            saved.why.c_str());
    }
    trace("capture", {{"file", c.file}, {"ok", c.ok}});
    if (c.done) c.done(c.ok, path);
  }
}

// Draws and saves at once, without waiting for a frame, so it also works while stepping is paused.
bool Director::saveScreenshot(const std::string& path) {
  if (!services_.renderer) return false;
  renderNow();
  return services_.renderer->saveLastFrame(path);
}

void Director::end(int status) {
  // The first status stands; later calls change nothing and leave no second trace.
  if (ended_) return;
  ended_ = true;
  exitStatus_ = status;
  trace("quit", {{"status", std::int64_t(status)}});
}

void Director::openUrl(const std::string& url) {
  trace("open-url", {{"url", url}});
  services_.urlOpener->open(url);
}

std::uint32_t Director::random() {
  return services_.random->next();
}

bool Director::networkBusy() const {
  return services_.http->inFlight() > 0 || services_.downloader->inFlight() > 0;
}

} // namespace eng
