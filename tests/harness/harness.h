// The test harness: runs scenes headless on virtual time, touches nodes by
// path or points, presses back, and reads the trace and node state.
#pragma once

#include "base/Autoplay.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "platform/headless/headless.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace harness {

struct Options {
  std::string content;                     // default: the repo's content/
  bool searchPaths = true;                 // add the game's six search folders
  std::unique_ptr<eng::Renderer> renderer; // default: the null renderer
  std::unique_ptr<eng::SettingsStore> settings;
  std::unique_ptr<eng::HttpClient> http;
  std::unique_ptr<eng::Downloader> downloader;
  std::unique_ptr<eng::JavaTransport> java;
  std::uint64_t seed = 1;
};

// The null renderer, noting the pictures it is asked to decode ahead, and
// those it loads with their sizes in pixels.
struct NotingRenderer : eng::Renderer {
  std::unique_ptr<eng::Renderer> inner = eng::makeNullRenderer();
  std::set<std::string>* prefetched;
  std::map<std::string, long>* loaded; // pixels of each
  NotingRenderer(std::set<std::string>* p, std::map<std::string, long>* l)
      : prefetched(p), loaded(l) {}
  std::optional<eng::TextureInfo> loadTexture(const std::string& path) override {
    auto t = inner->loadTexture(path);
    (*loaded)[path] = t ? long(t->width) * t->height : 0;
    return t;
  }
  void prefetch(const std::vector<std::string>& paths) override {
    prefetched->insert(paths.begin(), paths.end());
  }
  bool decodesAhead() const override { return true; }
  void releaseTexture(int id) override { inner->releaseTexture(id); }
  void renderFrame(const std::vector<const eng::DrawCommand*>& c) override {
    inner->renderFrame(c);
  }
  bool saveLastFrame(const std::string& path) override { return inner->saveLastFrame(path); }
  int pixelWidth() const override { return inner->pixelWidth(); }
  int pixelHeight() const override { return inner->pixelHeight(); }
};

// Records the addresses handed to the platform.
struct RecordedUrls : eng::UrlOpener {
  std::vector<std::string>* out;
  explicit RecordedUrls(std::vector<std::string>* o) : out(o) {}
  void open(const std::string& url) override { out->push_back(url); }
};

class Harness {
public:
  explicit Harness(Options options = {});
  ~Harness();

  eng::Director& director() { return eng::Director::instance(); }
  eng::UserDefault& settings() { return director().settings(); }
  std::string writable() const { return writable_; }
  headless::RecordingAudio& audio() { return *audio_; }
  std::vector<std::string>& openedUrls() { return urls_; }

  void run(std::shared_ptr<eng::Scene> scene);
  // Steps whole frames of 1/30 s.
  void step(int frames = 1);
  void advance(double seconds);
  // Steps until `done` holds; false if `maxSeconds` of game time passed first.
  bool advanceUntil(const std::function<bool()>& done, double maxSeconds);
  // Steps until a trace record of `event` satisfying `match` appears.
  bool advanceUntilEvent(const std::string& event,
                         const std::function<bool(const eng::TraceRecord&)>& match,
                         double maxSeconds);

  // Touches in design points. A tap is began, one frame, ended, one frame.
  void touchBegin(eng::Vec2 p, int id = 1);
  void touchMove(eng::Vec2 p, int id = 1);
  void touchEnd(eng::Vec2 p, int id = 1);
  void tap(eng::Vec2 p);
  // Begins at `from`, moves in `steps` frames to `to`, ends there.
  void drag(eng::Vec2 from, eng::Vec2 to, int steps = 8);
  bool tapNode(const std::string& path);
  void back();
  // Does what a walkthrough step says on the layer: a tap, a drag, or a rub
  // that goes on until the step is done. False when the step never became
  // ready within `maxSeconds`.
  bool play(const autoplay::Step& step, eng::Node* layer, double maxSeconds = 60);
  // Plays the layer's walkthrough up to (not including) the step labelled
  // `label` (the whole of it for ""), each step as soon as it is offered.
  bool playUntil(eng::Node* layer, const std::string& label);

  // The running scene, and a node by path below it ("LayerName/Child/...").
  eng::Scene* scene() { return director().getRunningScene(); }
  eng::Node* find(const std::string& path);
  // A node's bounding-box centre in world (design) coordinates.
  std::optional<eng::Vec2> worldCentre(const eng::Node* node) const;

  const std::vector<eng::TraceRecord>& trace() const { return eng::Trace::instance().records(); }
  std::vector<eng::TraceRecord> events(const std::string& event) const;
  std::optional<eng::TraceRecord>
  first(const std::string& event,
        const std::function<bool(const eng::TraceRecord&)>& match = {}) const;
  bool played(const std::string& soundFile) const;
  void clearTrace() { eng::Trace::instance().clear(); }

private:
  std::string writable_;
  headless::RecordingAudio* audio_ = nullptr;
  std::vector<std::string> urls_;
};

// The repo's folder (for content and fixtures).
std::string sourceDir();

// The boxes "[x,y,w,h]" of a trace record's field: one box, or a list of
// them ("[[x,y,w,h],…]"); none when the field is not there.
std::vector<eng::Rect> boxesOf(const eng::TraceRecord& r, const std::string& field);

} // namespace harness
