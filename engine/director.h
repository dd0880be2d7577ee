// The director runs the game: one scene at a time, frames of 1/30 s, scene
// changes through a 0.5 s fade through black, the services of the platform.
//
// Frame order (stepFrame): start a pending scene change; deliver platform
// results (HTTP, downloads, Java messages, captures); deliver queued input;
// step every running node's actions and updates; advance the fade; render
// (every frame on a window, on demand headless). Game time advances only in
// stepFrame, so headless tests are exact to the frame and take no wall time.
#pragma once

#include "engine/events.h"
#include "engine/geometry.h"
#include "engine/render.h"
#include "engine/services.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Scene;
class Node;
class Renderer;
class AudioPlayer;
class UserDefault;
struct DrawList;

// The platform services a director runs with. Anything left empty gets a
// harmless stand-in (memory settings, silent audio, no network).
struct Services {
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<AudioBackend> audio;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<HttpClient> http;
  std::unique_ptr<Downloader> downloader;
  std::unique_ptr<UrlOpener> urlOpener;
  std::unique_ptr<JavaTransport> java;
  std::unique_ptr<RandomSource> random;
  std::string contentRoot = "content";
  std::string writablePath; // folder for settings, captures, downloads
};

class TextureCache {
public:
  // The texture for a picture name (through the search paths; an absolute
  // path is a picture from outside the content pack, decoded before it is
  // handed out); nullptr when it is missing or cannot be decoded (logged
  // once, traced as missing content).
  std::shared_ptr<struct Texture> get(const std::string& file);
  // A picture from outside the content pack by its full path.
  std::shared_ptr<struct Texture> getResolved(const std::string& fullPath);
  // Pictures about to be looked up: the renderer may decode them together,
  // ahead of the lookups. Names it cannot find are left to get() to report.
  void prefetch(const std::vector<std::string>& files);
  void removeAllTextures() { cache_.clear(); }
  void removeUnusedTextures();
  std::size_t size() const { return cache_.size(); }

private:
  std::shared_ptr<struct Texture> load(const std::string& fullPath, bool content);
  std::map<std::string, std::shared_ptr<struct Texture>> cache_;
};

class FileUtils {
public:
  void setContentRoot(const std::string& root) {
    root_ = root;
    found_.clear();
    resolvedFolders_.clear();
  }
  const std::string& contentRoot() const { return root_; }
  void addSearchPath(const std::string& folder) {
    searchPaths_.push_back(folder);
    found_.clear();
  }
  void clearSearchPaths() {
    searchPaths_.clear();
    found_.clear();
  }
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }
  // The first existing file: root/<folder>/name for each search folder, then
  // root/name, then name itself when absolute. Empty when none exists. A
  // name found in the content pack is remembered (the pack does not change
  // while the game runs); one found in the writable folder, or not found,
  // is looked for again each time.
  std::string fullPathForFilename(const std::string& name) const;
  // Where names are looked for, as a copy: another thread can find names
  // with it (`find`) while this one changes or caches.
  struct Places {
    std::string root;
    std::vector<std::string> searchPaths;
  };
  Places places() const { return {root_, searchPaths_}; }
  // The path fullPathForFilename gives for a relative name, remembering
  // nothing.
  static std::string find(const Places& places, const std::string& name);
  bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
  std::string readText(const std::string& name) const; // "" when missing
  // The writable folder, always ending in '/'.
  std::string getWritablePath() const { return writable_; }
  void setWritablePath(const std::string& path);

private:
  std::string root_ = "content";
  std::vector<std::string> searchPaths_;
  std::string writable_ = "./";
  mutable std::map<std::string, std::string> found_; // name -> path in the pack
  // The real paths (links followed) of the writable folder and of the
  // folders files were found in, made once.
  const std::string& resolvedWritable() const;
  std::string resolvedPath(const std::string& file) const;
  mutable std::map<std::string, std::string> resolvedFolders_;
  mutable std::string resolvedWritable_;
  mutable bool writableResolved_ = false;
};

class Director {
public:
  static Director& instance();
  // Tears everything down and starts over with new services (tests, and the
  // program's start-up).
  void reset(Services services);
  void shutdown();

  // ---- scenes
  void runWithScene(std::shared_ptr<Scene> scene);
  // The new scene replaces the running one through a 0.5 s fade through
  // black: it is entered when the fade starts and its transition finishes
  // when the fade ends; touches are off meanwhile; the old scene is released
  // at the end.
  void replaceScene(std::shared_ptr<Scene> scene, double fadeSeconds = kFadeDuration);
  Scene* getRunningScene() const { return running_.get(); }
  bool isInTransition() const { return transition_.active; }
  // The scene is on its way out: replaced and fading, or about to be (a
  // replacement waits for the next frame).
  bool isLeaving(const Scene* scene) const;
  static constexpr double kFadeDuration = 0.5;

  // ---- frames
  static constexpr double kFrameInterval = 1.0 / 30.0;
  void setAnimationInterval(double seconds) { interval_ = seconds; }
  double getAnimationInterval() const { return interval_; }
  void stepFrame();
  double getGameTime() const { return gameTime_; }
  long getFrameCount() const { return frames_; }
  // Background / foreground: a stopped loop draws nothing and advances
  // nothing; the backend stops calling stepFrame.
  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  // Ending the game loop: the backend leaves its loop and exits with status.
  void end(int status = 0);
  bool hasEnded() const { return ended_; }
  int exitStatus() const { return exitStatus_; }
  bool isStepping() const { return stepping_; }

  // ---- view
  Size getVisibleSize() const { return {640, 960}; }
  Vec2 getVisibleOrigin() const { return {0, 0}; }
  Size getDesignSize() const { return designSize_; }
  void setDesignResolution(Size s) { designSize_ = s; }
  // Window size in pixels and the view's scale from design points.
  Size getFrameSize() const;
  double getScaleX() const { return getFrameSize().width / designSize_.width; }
  double getScaleY() const { return getFrameSize().height / designSize_.height; }

  // ---- input from backends (queued, delivered at the next frame)
  void queueTouch(TouchPhase phase, int id, Vec2 designPoint);
  void queueKey(KeyCode code, bool pressed);
  // One touch or key as a frame delivers it to the listeners.
  struct Input {
    bool isKey = false;
    TouchPhase phase = TouchPhase::Began; // a touch's
    int id = 0;
    Vec2 point; // design points
    KeyCode key = KeyCode::None;
    bool pressed = false; // a key's
  };
  // Sees every input as a frame delivers it, before the listeners do; the
  // game time is then that of the frame before (what the input's trace
  // records carry). Recording input for a replay.
  void setInputObserver(std::function<void(const Input&)> observer) {
    inputObserver_ = std::move(observer);
  }
  // Replaces the backends' input: each frame, `source` fills in what the
  // frame delivers, and what the backends queued is dropped. Replaying input.
  void setInputSource(std::function<void(std::vector<Input>&)> source) {
    inputSource_ = std::move(source);
  }
  // Converts a window pixel (top-left origin) to design points.
  Vec2 pixelToDesign(double px, double py) const;
  EventDispatcher& getEventDispatcher() { return dispatcher_; }

  // ---- services
  TextureCache& textures() { return textures_; }
  FileUtils& files() { return files_; }
  Renderer* renderer() { return services_.renderer.get(); }
  // Hands the renderer over to the caller; a null renderer stands in until
  // the next reset. For a run that leaves it to the process's end.
  std::unique_ptr<Renderer> takeRenderer();
  AudioPlayer& audio() { return *audio_; }
  UserDefault& settings() { return *settings_; }
  HttpClient& http() { return *services_.http; }
  Downloader& downloader() { return *services_.downloader; }
  JavaTransport* java() { return services_.java.get(); }
  void openUrl(const std::string& url);
  std::uint32_t random();
  bool networkBusy() const; // an HTTP request or a download is under way

  // ---- capture
  // The next rendered frame is written as a PNG into the writable folder;
  // `done(ok, fullPath)` runs on the main thread in a later frame.
  void captureScreen(const std::string& fileName, std::function<void(bool, std::string)> done);
  bool capturePending() const { return !captures_.empty(); }
  // Renders the current scene now (also headless) and writes it as a PNG.
  bool saveScreenshot(const std::string& path);
  // Builds the draw list of the current frame (engine and benchmarks).
  void buildDrawList(DrawList& list);
  void renderNow();

  // A node drawn above every scene and kept across scene changes: the
  // platform's own notices and advertising placeholders live here.
  Node* overlay() { return overlay_.get(); }

  // Runs after the frame's actions (the harness and the autoplayer use it).
  void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }

private:
  Director();
  void beginPendingTransition();
  void finishTransition();
  void deliverInput();
  void stepNodes(double dt);
  void completeCaptures();

  Services services_;
  std::unique_ptr<AudioPlayer> audio_;
  std::unique_ptr<UserDefault> settings_;
  TextureCache textures_;
  FileUtils files_;
  EventDispatcher dispatcher_;

  std::shared_ptr<Scene> running_;
  std::shared_ptr<Scene> pending_;
  double pendingFade_ = kFadeDuration;
  std::shared_ptr<Node> overlay_;
  struct Transition {
    bool active = false;
    std::shared_ptr<Scene> outgoing;
    double elapsed = 0;
    double duration = kFadeDuration;
  } transition_;

  double interval_ = kFrameInterval;
  Size designSize_{640, 960};
  double gameTime_ = 0;
  long frames_ = 0;
  bool animating_ = true;
  bool displayStats_ = false;
  bool ended_ = false;
  int exitStatus_ = 0;
  bool stepping_ = false;

  std::vector<Input> input_;
  std::function<void(const Input&)> inputObserver_;
  std::function<void(std::vector<Input>&)> inputSource_;
  std::map<int, Touch> liveTouches_; // touches down, by id

  struct Capture {
    std::string file;
    std::function<void(bool, std::string)> done;
    bool written = false;
    bool ok = false;
    std::future<FrameSave> result; // the write, perhaps still under way
  };
  std::vector<Capture> captures_;
  std::function<void()> frameHook_;
  // The nodes stepped each frame (those with actions or an update), in the
  // order of the stage; kept while the stage stands still (a node leaves it
  // only by a change of the stage, so none of these is gone meanwhile).
  std::vector<Node*> stepped_;
  std::vector<std::shared_ptr<Node>> steppedHeld_; // kept alive while stepping
  unsigned long steppedBuiltAt_ = 0;
  bool steppedBuilt_ = false;
};

// The fade overlay's opacity (0..255) at a moment of a scene change, and which
// scene shows: the old one in the first half, the new one in the second.
int fadeOverlayOpacity(double elapsed, double duration);

} // namespace eng
