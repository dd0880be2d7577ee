// The promotion server's answers end to end: the two rule-file bodies and the
// three pictures come from the input, go through the promotion data into the
// stored settings, and the more-games panel and the exit dialog are built
// from what was stored, shown for a while and tapped at. Whatever the server
// sends, nothing crashes, leaks or hangs.
//
// Input: one byte of switches, then up to five parts separated by the line
// "--8<--": the start rules, the exit rules, the exit picture, the ad
// picture, the new-apps picture.
#include "base/NDKHelper.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"
#include "promo/exitMenu.h"
#include "promo/mainAd.h"

#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kCut = "\n--8<--\n";
constexpr const char* kServer = "http://promo.fuzz";

struct Input {
  std::uint8_t switches = 0;
  std::string parts[5]; // start rules, exit rules, exit / ad / new-apps picture
  bool on(int bit) const { return (switches >> bit) & 1; }
};

// Answers every request on the next poll: status 200 with the input's body,
// or 500 when the input says so.
class ScriptedHttp : public eng::HttpClient {
public:
  explicit ScriptedHttp(const Input* in) : in_(in) {}
  void get(const eng::HttpRequest& r, eng::HttpCallback cb) override {
    pending_.push_back({r, std::move(cb)});
  }
  void poll() override {
    auto now = std::move(pending_);
    pending_.clear();
    for (auto& [request, callback] : now) {
      eng::HttpResponse a;
      a.url = request.url;
      a.tag = request.tag;
      const bool exit = request.tag == "exitRules";
      const bool failed = in_->on(exit ? 1 : 0);
      a.succeeded = true;
      a.status = failed ? 500 : 200;
      if (!failed) a.body = in_->parts[exit ? 1 : 0].substr(0, request.maxBody);
      callback(a);
    }
  }
  void cancelAll() override { pending_.clear(); }
  std::size_t inFlight() const override { return pending_.size(); }

private:
  const Input* in_;
  std::vector<std::pair<eng::HttpRequest, eng::HttpCallback>> pending_;
};

// Writes the input's picture for each unit (by its file name) or fails it.
class ScriptedDownloads : public eng::Downloader {
public:
  explicit ScriptedDownloads(const Input* in) : in_(in) {}
  void startBatch(const std::vector<eng::DownloadUnit>& units, const std::string& batch, double,
                  eng::DownloadCallbacks cb) override {
    pending_.push_back({units, batch, std::move(cb)});
  }
  void poll() override {
    auto now = std::move(pending_);
    pending_.clear();
    for (auto& b : now) {
      bool all = true;
      for (auto& u : b.units) {
        const int which = endsWith(u.storagePath, "exitImage.png") ? 0
                          : endsWith(u.storagePath, "adImage.png") ? 1
                                                                   : 2;
        if (in_->on(2 + which)) {
          all = false;
          if (b.cb.onError)
            b.cb.onError({u.sourceUrl, u.storagePath, u.customId, b.name, 404, "no"});
          continue;
        }
        std::ofstream(u.storagePath, std::ios::binary | std::ios::trunc) << in_->parts[2 + which];
        if (b.cb.onSuccess) b.cb.onSuccess(u.sourceUrl, u.storagePath, u.customId);
      }
      if (all && b.cb.onSuccess) b.cb.onSuccess("", "", b.name);
    }
  }
  void cancelAll() override { pending_.clear(); }
  std::size_t inFlight() const override { return pending_.size(); }

private:
  static bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
  }
  struct Batch {
    std::vector<eng::DownloadUnit> units;
    std::string name;
    eng::DownloadCallbacks cb;
  };
  const Input* in_;
  std::vector<Batch> pending_;
};

class HostLayer : public loadAd {};

// The content pack's pictures are the same for every input: their sizes are
// read once and kept for the whole run (the director's picture cache is
// emptied between inputs). Pictures from outside the pack (the downloads,
// which are the input) go to the null renderer every time.
class KeptContentRenderer : public eng::Renderer {
public:
  std::optional<eng::TextureInfo> loadTexture(const std::string& path) override {
    return inner_->loadTexture(path);
  }
  std::optional<eng::TextureInfo> loadContentTexture(const std::string& path) override {
    auto it = content_.find(path);
    if (it == content_.end()) it = content_.emplace(path, inner_->loadContentTexture(path)).first;
    return it->second;
  }
  void releaseTexture(int id) override { inner_->releaseTexture(id); }
  void renderFrame(const std::vector<const eng::DrawCommand*>& commands) override {
    inner_->renderFrame(commands);
  }
  bool saveLastFrame(const std::string& path) override { return inner_->saveLastFrame(path); }
  int pixelWidth() const override { return inner_->pixelWidth(); }
  int pixelHeight() const override { return inner_->pixelHeight(); }
  bool drawsEveryFrame() const override { return inner_->drawsEveryFrame(); }

private:
  std::unique_ptr<eng::Renderer> inner_ = eng::makeNullRenderer(640, 960);
  std::map<std::string, std::optional<eng::TextureInfo>> content_;
};

// The settings of one input: the engine's memory store, started afresh before
// each and dropped after it, so no input sees what the one before it stored
// (the director, and so the store it holds, is kept across inputs).
class FreshSettings : public eng::SettingsStore {
public:
  void start() { values_ = eng::makeMemorySettingsStore(); }
  void drop() { values_.reset(); }
  std::optional<bool> readBool(const std::string& k) override { return values_->readBool(k); }
  std::optional<int> readInt(const std::string& k) override { return values_->readInt(k); }
  std::optional<std::string> readString(const std::string& k) override {
    return values_->readString(k);
  }
  bool writeBool(const std::string& k, bool v) override { return values_->writeBool(k, v); }
  bool writeInt(const std::string& k, int v) override { return values_->writeInt(k, v); }
  bool writeString(const std::string& k, const std::string& v) override {
    return values_->writeString(k, v);
  }

private:
  std::unique_ptr<eng::SettingsStore> values_;
};

// In memory where the machine has it: most inputs write a picture or three.
std::string& writableFolder() {
  static std::string folder = fuzz::makeScratchFolder("fuzz-promo", true) + "/";
  return folder;
}

// Time passes in frames of a tenth of a second: the panels' waits and fades
// reach the same states as at thirty frames a second, in a third of the
// frames (what a run mostly costs).
constexpr double kStep = 0.1;

void stepFor(double seconds, double step = kStep) {
  auto& d = eng::Director::instance();
  d.setAnimationInterval(step);
  for (int i = 0; i < int(seconds / step + 0.5); ++i) d.stepFrame();
  d.setAnimationInterval(kStep);
}

// While the panels only wait and play (no touch, no answer on its way), in
// frames of half a second: each wait still ends and each call still runs,
// in order, in a fifth of the frames.
constexpr double kWaitStep = 0.5;
constexpr double kTapStep = 0.2;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Input in;
  in = Input{};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (!rest.empty()) {
    in.switches = static_cast<std::uint8_t>(rest[0]);
    rest.remove_prefix(1);
  }
  for (int i = 0; i < 5 && !rest.empty(); ++i) {
    std::size_t cut = rest.find(kCut);
    in.parts[i] = std::string(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + kCut.size());
  }

  // The director and its services live for the whole run (making them,
  // with the search paths and the files they find, was most of what an
  // input cost); each input starts from no scene, no listeners, no
  // textures and empty settings.
  auto& d = eng::Director::instance();
  static FreshSettings* settings = nullptr;
  if (!settings) {
    eng::Services s;
    s.contentRoot = LUMARELLE_SOURCE_DIR "/content";
    s.writablePath = writableFolder();
    auto store = std::make_unique<FreshSettings>();
    settings = store.get();
    s.settings = std::move(store);
    s.renderer = std::make_unique<KeptContentRenderer>();
    s.http = std::make_unique<ScriptedHttp>(&in);
    s.downloader = std::make_unique<ScriptedDownloads>(&in);
    d.reset(std::move(s));
    d.setAnimationInterval(kStep);
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
      d.files().addSearchPath(p);
  }
  settings->start();
  for (const char* f : {"exitImage.png", "adImage.png", "newImage.png"})
    ::unlink((writableFolder() + f).c_str());

  // The start of a run: start values, the splash's promotion keys, the two
  // requests; their answers and the downloads arrive in the next frames.
  auto& st = d.settings();
  st.setBoolForKey("scaleY", false);
  st.setIntegerForKey("adData", 0);
  st.setBoolForKey("touchState", true);
  st.setBoolForKey("bannerAllowed", in.on(4) && in.on(5));
  st.setIntegerForKey("useCase", 2);
  st.setIntegerForKey("load", 5);
  st.setIntegerForKey("show", 1);
  for (const char* key : {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath",
                          "adImagePath", "newImagePath"})
    st.setStringForKey(key, "NULL");
  st.setBoolForKey("laodingImages", true);
  st.setBoolForKey("downloadAdImageComplete", false);
  st.setBoolForKey("downloadExitImageComplete", false);
  st.setBoolForKey("downloadThumbImageComplete", false);
  st.setBoolForKey("isOnMain", in.on(5));
  st.setBoolForKey("isOnLoading", in.on(6));
  NDKHelper::clear();
  promo::setServerAddress(kServer);
  Promotion::instance()->startNewRun();

  auto scene = eng::Scene::create();
  auto host = std::make_shared<HostLayer>();
  scene->addChild(host);
  d.runWithScene(scene);
  Promotion::instance()->callForLinks();
  stepFor(0.2);

  // The panel, as the main menu carries it, then the exit dialog, as the
  // level map does; both read what the answers stored.
  st.setBoolForKey("isAdShowing", false);
  host->addChild(mainAd::createmainAd(nullptr, host.get()), 30);
  host->addChild(exitMenu::createExitMenu(nullptr, host.get()), 100);
  stepFor(2.5, kWaitStep);
  if (in.on(7)) {
    // Taps across the screen, the way a child tries every part of it, one
    // every fifth of a second. The panels act as a finger comes down and
    // claim no touch, so a tap's lift is its own business: it comes in the
    // same frame, and the panels play on for one frame of the fifth.
    d.setAnimationInterval(kTapStep);
    for (float y = 60; y < 960; y += 150)
      for (float x = 60; x < 640; x += 130) {
        d.queueTouch(eng::TouchPhase::Began, 1, {x, y});
        d.queueTouch(eng::TouchPhase::Ended, 1, {x, y});
        d.stepFrame();
      }
    stepFor(1, kWaitStep);
  }
  d.shutdown();
  // What the input left in the promotion data, the settings and the input
  // copy goes now, not at the start of the next one: an input then frees
  // all it allocated, and the fuzzer does not run it again to look for a
  // leak.
  Promotion::instance()->startNewRun();
  settings->drop();
  NDKHelper::clear();
  promo::setServerAddress("");
  for (auto& part : in.parts) std::string().swap(part);
  return 0;
}
