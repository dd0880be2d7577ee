// Wires the desktop platform to the game for one run: settings on SQLite,
// HTTP and downloads on curl, the window (or the headless clock), the
// stand-in for the app's Java part, and the testing options (trace, autoplay,
// screenshots, stop conditions).
#include "app/AppDelegate.h"
#include "app/Monkey.h"
#include "app/RunOptions.h"
#include "app/Walkthroughs.h"
#include "base/Autoplay.h"
#include "base/loadAd.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/temp_names.h"
#include "engine/trace.h"
#include "platform/headless/headless.h"
#include "platform/net/curl_http.h"
#include "platform/store/sqlite_settings.h"
#include "promo/PromoConfig.h"
#if defined(HAVE_PLATFORM_DESKTOP)
#include "platform/desktop/java_part.h"
#include "platform/desktop/url_opener.h"
#endif
#if defined(HAVE_PLATFORM_SDL)
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_renderer.h"
#endif
#include "levels/Levels.h"
#include "screens/LevelUp.h"
#include "screens/Screens.h"

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

const char* runOptionsUsage() {
  return "usage: lumarelle [options]\n"
         "  --headless            no window, no audio device; virtual time, as fast as the\n"
         "                        machine allows, so it needs --seconds, --until or --monkey\n"
         "  --content DIR         the content pack\n"
         "  --data DIR            the writable folder (settings, captures, downloads)\n"
         "  --promo-server URL    the promotion server (none: the plain variants)\n"
         "  --privacy-url URL     the privacy policy page\n"
         "  --no-ads              the Java-part stand-in answers no advertisement\n"
         "  --level N             start at level N instead of the start sequence\n"
         "  --autoplay            play by the walkthroughs\n"
         "  --until NAME          exit 0 when the screen NAME (or levelup, endpanel) is reached\n"
         "  --seconds S           stop after S seconds of game time\n"
         "  --trace FILE          write the trace (one JSON object per line)\n"
         "  --shots DIR           a screenshot at every walkthrough step\n"
         "  --monkey N --seed S   N random touches, drags and back keys; with --autoplay they\n"
         "                        fall between the walkthrough's steps\n"
         "  --list-walkthroughs   print the screens that have a walkthrough\n";
}

bool parseRunOptions(int argc, char** argv, RunOptions& o, std::string& error) {
  auto need = [&](int& i) -> const char* {
    if (i + 1 >= argc) {
      error = std::string(argv[i]) + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = nullptr;
    if (a == "--headless")
      o.headless = true;
    else if (a == "--no-ads")
      o.noAds = true;
    else if (a == "--autoplay")
      o.autoplay = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--list-walkthroughs")
      o.listWalkthroughs = true;
    else if (a == "--content" || a == "--data" || a == "--promo-server" || a == "--until" ||
             a == "--trace" || a == "--shots" || a == "--privacy-url" || a == "--level" ||
             a == "--seconds" || a == "--monkey" || a == "--seed") {
      if (!(v = need(i))) return false;
      std::string s = v;
      char* end = nullptr;
      if (a == "--content")
        o.content = s;
      else if (a == "--data")
        o.data = s;
      else if (a == "--promo-server")
        o.promoServer = s;
      else if (a == "--privacy-url")
        o.privacyUrl = s;
      else if (a == "--until")
        o.until = s;
      else if (a == "--trace")
        o.trace = s;
      else if (a == "--shots")
        o.shots = s;
      else if (a == "--level") {
        long n = std::strtol(v, &end, 10);
        if (*end || n < 1 || n > 10) return error = "--level takes 1 … 10", false;
        o.level = int(n);
      } else if (a == "--seconds") {
        double sec = std::strtod(v, &end);
        // "inf" or "1e999" would make a headless run that never ends.
        if (*end || !(sec >= 0) || !std::isfinite(sec))
          return error = "--seconds takes a number of seconds", false;
        o.seconds = sec;
      } else if (a == "--monkey") {
        long n = std::strtol(v, &end, 10);
        if (*end || n < 0) return error = "--monkey takes a count", false;
        o.monkey = n;
      } else if (a == "--seed") {
        unsigned long long n = std::strtoull(v, &end, 10);
        if (*end) return error = "--seed takes a number", false;
        o.seed = n;
        o.seedGiven = true;
      }
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (o.promoServer.empty())
    if (const char* env = std::getenv("LUMARELLE_PROMO_SERVER")) o.promoServer = env;
  if (o.privacyUrl.empty())
    if (const char* env = std::getenv("LUMARELLE_PRIVACY_URL")) o.privacyUrl = env;
  // Headless time runs as fast as the machine allows: with nothing to end
  // it, a run would spin a core (and grow its trace) for ever.
  if (o.headless && !o.help && !o.listWalkthroughs && o.seconds < 0 && o.until.empty() &&
      o.monkey == 0)
    return error = "--headless needs an end: --seconds S, --until NAME or --monkey N", false;
  if (!o.promoServer.empty() && o.promoServer.rfind("http://", 0) != 0 &&
      o.promoServer.rfind("https://", 0) != 0)
    return error = "--promo-server takes an http or https address", false;
  return true;
}

namespace {

std::string programFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return fs::path(buf).parent_path().string();
}

// A content pack is a folder holding at least one of the game's search
// folders. Single files missing from a pack are the pack's business (logged
// and traced as missing content); no pack at all is a wrong folder.
bool isContentPack(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  for (const char* folder : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
    if (fs::is_directory(dir / folder, ec)) return true;
  return false;
}

std::vector<fs::path> defaultContentPlaces() {
  return {fs::path(programFolder()) / ".." / "content", fs::path(programFolder()) / "content",
          fs::path("content")};
}

// The pack next to the program (or in the working folder); "" when none.
std::string defaultContent() {
  for (const fs::path& p : defaultContentPlaces()) {
    std::error_code ec;
    if (isContentPack(p)) return fs::weakly_canonical(p, ec).string();
  }
  return "";
}

std::string shownPath(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return a.empty() ? p.string() : a.string();
}

std::string defaultData() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/lumarelle";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::string(h) + "/.local/share/lumarelle";
  return "lumarelle-data";
}

bool gReached = false;

// Screenshots of the walkthroughs: DIR/<screen>-00.png when a screen has
// settled (its fade and its loading screen over), then DIR/<screen>-<nn>.png
// after step nn-1. The
// settled picture also covers a screen whose only step leaves it at once.
// The level-up popup, a layer over its level, gets its own pictures.
class ShotTaker {
public:
  explicit ShotTaker(std::string dir) : dir_(std::move(dir)) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) eng::log("cannot make the shots folder %s: %s", dir_.c_str(), ec.message().c_str());
  }
  void frame() {
    auto& d = eng::Director::instance();
    eng::Node* layer = autoplay::runningLayer();
    if (d.isInTransition() || !layer) return;
    if (layer->getName() != shown_) {
      if (auto* ad = dynamic_cast<loadAd*>(layer); ad && ad->isLoadingScreenShown()) return;
      shown_ = layer->getName();
      popupTaken_ = false;
      save(shown_, 0);
    }
    // The level-up popup, once it has come in: LevelUp-<level>.png.
    auto* popup = dynamic_cast<LevelUp*>(layer->findByName("LevelUp"));
    if (popupTaken_ || !popup || !autoplay::isShown(popup) || !popup->hasComeIn()) return;
    popupTaken_ = true;
    int level = 0;
    for (int n = 1; n <= levels::kCount; ++n)
      if (levels::className(n) == shown_) level = n;
    save("LevelUp", level);
  }
  // After step nn-1: <screen>-<nn>.png; when step nn-1 is offered, before
  // it is taken: <screen>-<nn>-ready.png (the hint hand, the waiting item).
  void step(const std::string& screen, int index) { save(screen, index + 1); }
  void ready(const std::string& screen, int index) { save(screen, index + 1, "-ready"); }

private:
  void save(const std::string& screen, int n, const char* tag = "") {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%02d%s.png", n, tag);
    std::string safe = screen; // a layer name, kept to a plain file name
    for (char& c : safe)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    std::string path = (fs::path(dir_) / (safe + suffix)).string();
    if (!eng::Director::instance().saveScreenshot(path))
      eng::log("shots: cannot write %s", path.c_str());
  }
  std::string dir_, shown_;
  bool popupTaken_ = false;
};

// Ends the run when the named screen (or the popup, or the end panel) shows.
void watchUntil(const std::string& until) {
  if (until.empty()) return;
  eng::Trace::instance().setObserver([until](const eng::TraceRecord& r) {
    bool hit = (r.event == "scene" && r.str("phase") == "enter" && r.str("name") == until) ||
               (until == "levelup" && r.event == "popup") ||
               (until == "endpanel" && r.event == "endpanel");
    if (hit) {
      eng::log("reached %s", until.c_str());
      gReached = true;
      eng::Director::instance().end(0);
    }
  });
}

} // namespace

int runGame(const RunOptions& o) {
  // A file-size limit (ulimit -f) must not end the game: a write past it
  // then just fails, and the store goes on in memory as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  if (o.listWalkthroughs) {
    for (auto& name : autoplay::playableScreens()) std::printf("%s\n", name.c_str());
    return 0;
  }
  std::string content = o.content.empty() ? defaultContent() : o.content;
  if (o.content.empty() && content.empty()) {
    std::string places;
    for (const fs::path& p : defaultContentPlaces())
      places += (places.empty() ? "" : ", ") + shownPath(p);
    std::fprintf(stderr,
                 "lumarelle: no content pack next to the program (looked in %s); name one with "
                 "--content DIR\n",
                 places.c_str());
    return 1;
  }
  if (!isContentPack(content)) {
    std::fprintf(stderr,
                 "lumarelle: no content pack at %s (a pack holds folders such as scenes/, misc/ "
                 "and sounds/); name one with --content DIR\n",
                 shownPath(content).c_str());
    return 1;
  }

  // What the game needs besides the window and its sound. A window run makes
  // it while the window's OpenGL driver loads, once the display is known to
  // work: without one the run ends before it has touched the data folder.
  std::string data = o.data.empty() ? defaultData() : o.data;
  eng::Services s;
  // One seed drives both the game's own draws and the monkey's input.
  std::uint64_t seed = o.seedGiven ? o.seed : std::uint64_t(::time(nullptr));
  auto prepare = [&] {
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) eng::log("cannot make the data folder %s: %s", data.c_str(), ec.message().c_str());
    // A download or a capture killed part-way (the process was, say) left
    // its temporary file.
    eng::removeLeftoverTemporaries(data);

    if (!o.trace.empty()) eng::Trace::instance().openFile(o.trace);
    promo::setServerAddress(o.promoServer);
    if (!o.privacyUrl.empty()) promo::setPrivacyPolicyAddress(o.privacyUrl);

    s.contentRoot = content;
    s.writablePath = data;
    s.settings = openSqliteSettings(data + "/settings.db");
    s.http = makeCurlHttpClient();
    s.downloader = makeCurlDownloader();
    s.random = eng::makeSeededRandom(seed);
    s.renderer = eng::makeNullRenderer(640, 960);
    // Headless runs play nothing; the trace says what would sound. (The
    // recording player keeps every play, which a long monkey would grow.)
    s.audio = eng::makeSilentAudio();
#if defined(HAVE_PLATFORM_DESKTOP)
    // The stand-in for the app's Java part: banner and interstitial
    // placeholders (none with --no-ads) and saving photos. The monkey taps
    // store and privacy links by the hundred: no browser opens.
    desktop::DesktopUrlOpener::Options urls;
    if (o.monkey > 0) urls.display = false;
    s.java = std::make_unique<desktop::DesktopJavaPart>(!o.noAds);
    s.urlOpener = std::make_unique<desktop::DesktopUrlOpener>(urls);
#endif
  };

#if defined(HAVE_PLATFORM_SDL)
  std::unique_ptr<sdl::SdlApp> window;
  if (!o.headless) {
    std::string why;
    sdl::WindowOptions windowOptions;
    windowOptions.whileOpening = prepare;
    window = sdl::SdlApp::create(windowOptions, &why);
    if (!window) {
      std::fprintf(stderr, "lumarelle: %s; to play without a window, run with --headless\n",
                   why.c_str());
      return 1;
    }
  } else {
    prepare();
  }
#else
  if (!o.headless) {
    std::fprintf(stderr, "lumarelle: built without a window backend; run with --headless\n");
    return 1;
  }
  prepare();
#endif
  // The monkey presses the photo buttons too: its photos stay in the data
  // folder. Set here, when no thread of the window's start reads the
  // environment any more.
  if (o.monkey > 0) ::setenv("XDG_PICTURES_DIR", (fs::path(data) / "monkey-photos").c_str(), 1);
#if defined(HAVE_PLATFORM_DESKTOP)
  // So did a photo copied to the pictures folder, and a screenshot.
  eng::removeLeftoverTemporaries(desktop::picturesFolder().string(), "Lumarelle-");
#endif
  if (!o.shots.empty()) eng::removeLeftoverTemporaries(o.shots);

#if defined(HAVE_PLATFORM_SDL)
  if (window) {
    if (auto r = window->takeRenderer()) s.renderer = std::move(r);
    s.audio = window->makeAudio();
  } else {
    // Headless: the software renderer on an offscreen surface, drawn only
    // when a capture or a screenshot asks, so captures work here too. OpenGL
    // on the offscreen video driver draws a frame a little faster but costs
    // about 90 MB and 60 ms to make, more than a run's few captures win back;
    // LUMARELLE_OFFSCREEN=opengl asks for it all the same.
    const char* offscreenKind = std::getenv("LUMARELLE_OFFSCREEN");
    auto kind = offscreenKind && std::string(offscreenKind) == "opengl"
                    ? sdl::OffscreenKind::Automatic
                    : sdl::OffscreenKind::Software;
    if (auto offscreen = sdl::SdlRenderer::createOffscreen(640, 960, kind))
      s.renderer = std::move(offscreen);
    else
      eng::log("no offscreen renderer: captures and screenshots stay empty");
  }
#endif
  auto& d = eng::Director::instance();
  d.reset(std::move(s));

  auto* app = AppDelegate::nativeStart();
  bool startSequence = o.level == 0;
  app->applicationDidFinishLaunching(startSequence);
  if (!startSequence) AppDelegate::startAtLevel(o.level);

  std::unique_ptr<autoplay::Player> player;
  std::unique_ptr<monkey::Monkey> plainMonkey;
  std::unique_ptr<monkey::DeepMonkey> deepMonkey;
  std::unique_ptr<ShotTaker> shots;
  if (!o.shots.empty()) shots = std::make_unique<ShotTaker>(o.shots);
  autoplay::Player::StepHook onStep, onReady;
  if (shots) {
    onStep = [&shots](const std::string& screen, int index, const std::string&) {
      shots->step(screen, index);
    };
    onReady = [&shots](const std::string& screen, int index, const std::string&) {
      shots->ready(screen, index);
    };
  }
  if (o.monkey > 0 && o.autoplay) {
    // The walkthroughs lead the way and the monkey shakes every screen they reach.
    deepMonkey = std::make_unique<monkey::DeepMonkey>(o.monkey, seed, onStep, onReady);
  } else if (o.monkey > 0) {
    plainMonkey = std::make_unique<monkey::Monkey>(o.monkey, seed);
  } else if (o.autoplay || shots) {
    player = std::make_unique<autoplay::Player>(onStep, onReady);
  }
  const bool monkey = plainMonkey || deepMonkey;
  auto monkeyFinished = [&] {
    return plainMonkey ? plainMonkey->finished() : deepMonkey && deepMonkey->finished();
  };
  auto playOneFrame = [&] {
    if (player) player->frame();
    if (plainMonkey) plainMonkey->frame();
    if (deepMonkey) deepMonkey->frame();
    if (shots) shots->frame();
  };
  if (player || monkey || shots) d.setFrameHook(playOneFrame);
  watchUntil(o.until);

  bool windowed = false;
#if defined(HAVE_PLATFORM_SDL)
  if (window) {
    windowed = true;
    // The window's loop runs until the game ends; the limits end it too.
    double limit = o.seconds;
    auto hook = [&playOneFrame, &monkeyFinished, monkey, limit] {
      auto& dir = eng::Director::instance();
      playOneFrame();
      if ((limit >= 0 && dir.getGameTime() >= limit - 1e-9) || (monkey && monkeyFinished()))
        dir.end(0);
    };
    d.setFrameHook(hook);
    window->run();
  }
#endif
  if (!windowed) {
    headless::LoopOptions loop;
    loop.maxSeconds = o.seconds;
    if (monkey) loop.shouldStop = monkeyFinished;
    headless::runLoop(loop);
  }
  if (plainMonkey) std::printf("%s\n", plainMonkey->summary().c_str());
  if (deepMonkey) std::printf("%s\n", deepMonkey->summary().c_str());

  int status = d.hasEnded() ? d.exitStatus() : 0;
  if (!o.until.empty() && !gReached) status = 1;
  if (!d.hasEnded()) d.end(status);
  eng::Trace::instance().setObserver(nullptr);
  eng::Trace::instance().closeFile();
  d.shutdown();
  // The services go before the window: the settings store closes its file
  // cleanly (its write-ahead log folded back in, nothing beside it), the
  // renderer and the sound let go of the window's context and device.
  d.reset(eng::Services{});
  return status;
}
