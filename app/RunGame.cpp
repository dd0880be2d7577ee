// Wires the desktop platform to the game for one run: settings on SQLite,
// HTTP and downloads on curl, the window (or the headless clock), the
// stand-in for the app's Java part, and the testing options (trace, autoplay,
// screenshots, stop conditions).
#include "app/AppDelegate.h"
#include "app/Monkey.h"
#include "app/Replay.h"
#include "app/RunOptions.h"
#include "app/Walkthroughs.h"
#include "base/Autoplay.h"
#include "base/ParentalGate.h"
#include "base/loadAd.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/settings.h"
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

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool toLong(const std::string& v, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(v.c_str(), &end, 10);
  return !v.empty() && !*end && errno == 0;
}

// The screens a run can stop at: every screen's layer class in the order of
// the story, then the level-up popup and level 10's end panel.
std::vector<std::string> untilNames() {
  std::vector<std::string> names = {"Policy", "Splash", "MainMenu", "GamePlaySceneSelection"};
  for (int n = 1; n <= levels::kCount; ++n) names.push_back(levels::className(n));
  names.insert(names.end(), {"GamePlaySceneSnapShot", "levelup", "endpanel"});
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// A row for an option that only records its value.
#define TEXT_OPTION(field)                                                                         \
  [](RunOptions& o, const std::string& v, std::string&) {                                          \
    o.field = v;                                                                                   \
    return true;                                                                                   \
  }
#define SWITCH_OPTION(field) STORED_OPTION(field, true)
// A switch that sets the field to `on` (the last of a pair given wins).
#define STORED_OPTION(field, on)                                                                   \
  [](RunOptions& o, const std::string&, std::string&) {                                            \
    o.field = on;                                                                                  \
    return true;                                                                                   \
  }

} // namespace

const std::vector<RunOption>& runOptionTable() {
  static const std::vector<RunOption> table = {
      {"--headless", nullptr, nullptr,
       "no window, no audio device; virtual time, as fast as the machine\n"
       "allows, so it needs --seconds, --until or --monkey",
       SWITCH_OPTION(headless)},
      {"--content", "DIR", "content/ next to the program", "the content pack",
       TEXT_OPTION(content)},
      {"--data", "DIR", "$XDG_DATA_HOME/lumarelle, else ~/.local/share/lumarelle",
       "the writable folder (settings, captures, downloads)", TEXT_OPTION(data)},
      {"--pictures", "DIR", "in a window the user's pictures folder, else DATA/pictures",
       "where the photos saved in the levels go", TEXT_OPTION(pictures)},
      {"--promo-server", "URL", "$LUMARELLE_PROMO_SERVER, else none: the plain variants",
       "the promotion server (http or https)", TEXT_OPTION(promoServer)},
      {"--privacy-url", "URL", "$LUMARELLE_PRIVACY_URL, else the server's /privacy/",
       "the privacy policy page", TEXT_OPTION(privacyUrl)},
      {"--no-ads", nullptr, nullptr, "the Java-part stand-in answers no advertisement",
       SWITCH_OPTION(noAds)},
      {"--level", "N", "the start sequence", "start at level N (1 … 10)",
       [](RunOptions& o, const std::string& v, std::string& error) {
         long n = 0;
         if (!toLong(v, n) || n < 1 || n > levels::kCount)
           return error = "--level takes 1 … " + std::to_string(levels::kCount), false;
         o.level = int(n);
         return true;
       }},
      {"--autoplay", nullptr, nullptr, "play by the walkthroughs", SWITCH_OPTION(autoplay)},
      {"--autoplay-wait", "S", "0",
       "the walkthroughs wait S seconds of game time before each step\n"
       "(as a child who takes their time: idle nudges come)",
       [](RunOptions& o, const std::string& v, std::string& error) {
         char* end = nullptr;
         double s = std::strtod(v.c_str(), &end);
         if (v.empty() || *end || !(s >= 0) || s > 3600)
           return error = "--autoplay-wait takes seconds from 0 to 3600, not \"" + v + "\"", false;
         o.autoplayWait = s;
         return true;
       }},
      {"--no-idle-hints", nullptr, nullptr,
       "store idleHints off: no hand comes back to a child who waits",
       STORED_OPTION(idleHints, false)},
      {"--idle-hints", nullptr, nullptr, "store idleHints on again (as when never set)",
       STORED_OPTION(idleHints, true)},
      {"--parental-gate", nullptr, nullptr,
       "links that leave the game ask a grown-up first (stored as the\n"
       "setting parentalGate, so later runs keep asking)",
       STORED_OPTION(parentalGate, true)},
      {"--no-parental-gate", nullptr, nullptr,
       "store parentalGate off again: links open at once (as when never set)",
       STORED_OPTION(parentalGate, false)},
      {"--until", "NAME", nullptr,
       "exit 0 when the screen NAME (a layer class, levelup or endpanel) is\n"
       "reached, 1 when the run ends before; headless without --seconds it\n"
       "gives up after 3600 s of game time",
       [](RunOptions& o, const std::string& v, std::string& error) {
         auto names = untilNames();
         if (std::find(names.begin(), names.end(), v) == names.end())
           return error =
                      "--until: no screen is named \"" + v + "\"; the names are " + joined(names),
                  false;
         o.until = v;
         return true;
       }},
      {"--seconds", "S", "no limit", "stop after S seconds of game time",
       [](RunOptions& o, const std::string& v, std::string& error) {
         char* end = nullptr;
         double s = std::strtod(v.c_str(), &end);
         if (v.empty() || *end || !(s >= 0) || !std::isfinite(s))
           return error = "--seconds takes a number of seconds", false;
         o.seconds = s;
         return true;
       }},
      {"--trace", "FILE", nullptr, "write the trace (one JSON object per line)",
       TEXT_OPTION(trace)},
      {"--shots", "DIR", nullptr, "a screenshot at every walkthrough step", TEXT_OPTION(shots)},
      {"--monkey", "N", "0",
       "N random touches, drags and back keys; with --autoplay they\n"
       "fall between the walkthrough's steps",
       [](RunOptions& o, const std::string& v, std::string& error) {
         long n = 0;
         if (!toLong(v, n) || n < 0) return error = "--monkey takes a count", false;
         o.monkey = n;
         return true;
       }},
      {"--seed", "S", "one picked at random, in the trace's first record",
       "the seed of the game's draws and the monkey's input",
       [](RunOptions& o, const std::string& v, std::string& error) {
         char* end = nullptr;
         errno = 0;
         unsigned long long n = std::strtoull(v.c_str(), &end, 10);
         // Up to the largest whole number a JSON reader takes back.
         if (v.empty() || *end || errno || v[0] == '-' ||
             n > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
           return error = "--seed takes a number from 0 to 9223372036854775807", false;
         o.seed = n;
         o.seedGiven = true;
         return true;
       }},
      {"--record", "FILE", nullptr,
       "write every touch and back key with its game time, and the seed,\n"
       "as JSON Lines, for --replay",
       TEXT_OPTION(record)},
      {"--replay", "FILE", nullptr,
       "play the input of a --record file (or a hand-written one) at its\n"
       "frames, with its seed, --level, --no-ads and --until unless given;\n"
       "the run ends with the file",
       TEXT_OPTION(replay)},
      {"--list-walkthroughs", nullptr, nullptr, "print the screens that have a walkthrough",
       SWITCH_OPTION(listWalkthroughs)},
      {"--verbose", nullptr, nullptr, "debug lines in the log too (as LUMARELLE_LOG=debug)",
       SWITCH_OPTION(verbose)},
      {"--version", nullptr, nullptr, "print the version", SWITCH_OPTION(version)},
      {"--help", nullptr, nullptr, "print this help (also -h)", SWITCH_OPTION(help)},
  };
  return table;
}

#undef TEXT_OPTION
#undef SWITCH_OPTION
#undef STORED_OPTION

const char* runVersion() {
  return LUMARELLE_VERSION;
}

std::string runOptionsUsage() {
  constexpr std::size_t kColumn = 24; // where the help text starts
  constexpr std::size_t kWidth = 96;
  std::string out = "usage: lumarelle [options]; --name VALUE and --name=VALUE both work\n";
  for (const RunOption& r : runOptionTable()) {
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
      std::size_t nl = std::string_view(r.help).find('\n', at);
      lines.emplace_back(std::string_view(r.help).substr(at, nl - at));
      if (nl == std::string_view::npos) break;
      at = nl + 1;
    }
    if (r.fallback) {
      std::string fallback = std::string("(default: ") + r.fallback + ")";
      if (kColumn + lines.back().size() + 1 + fallback.size() <= kWidth)
        lines.back() += " " + fallback;
      else
        lines.push_back(fallback);
    }
    std::string head = std::string("  ") + r.name + (r.value ? std::string(" ") + r.value : "");
    if (head.size() + 1 > kColumn) out += head + "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string lead = i == 0 && head.size() + 1 <= kColumn ? head : "";
      out += lead + std::string(kColumn - lead.size(), ' ') + lines[i] + "\n";
    }
  }
  out += "exit status:\n"
         "  0  the run ended as asked: the player quit, --seconds passed, --until was\n"
         "     reached, the monkey finished\n"
         "  1  the run could not start (no display, no content pack) or ended before\n"
         "     its --until screen\n"
         "  2  the command line is wrong\n";
  return out;
}

bool parseRunOptions(int argc, char** argv, RunOptions& o, std::string& error) {
  const auto& table = runOptionTable();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") a = "--help";
    std::string name = a, value;
    std::size_t eq = a.find('=');
    bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
    if (inlineValue) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    }
    auto row = std::find_if(table.begin(), table.end(),
                            [&](const RunOption& r) { return name == r.name; });
    if (row == table.end()) return error = "unknown option " + a, false;
    if (!row->value && inlineValue) return error = name + " takes no value", false;
    if (row->value && !inlineValue) {
      if (i + 1 >= argc) return error = name + " needs a value (" + row->value + ")", false;
      value = argv[++i];
    }
    if (!row->apply(o, value, error)) return false;
    o.given[row->name] = value;
  }
  if (o.promoServer.empty())
    if (const char* env = std::getenv("LUMARELLE_PROMO_SERVER")) o.promoServer = env;
  if (o.privacyUrl.empty())
    if (const char* env = std::getenv("LUMARELLE_PRIVACY_URL")) o.privacyUrl = env;
  // Headless time runs as fast as the machine allows: with nothing to end
  // it, a run would spin a core (and grow its trace) for ever.
  bool runs = !o.help && !o.version && !o.listWalkthroughs;
  if (runs && o.headless && o.seconds < 0 && o.until.empty() && o.monkey == 0 && o.replay.empty())
    return error = "--headless needs an end: --seconds S, --until NAME, --monkey N or --replay "
                   "FILE",
           false;
  if (!o.replay.empty() && (o.monkey > 0 || o.autoplay))
    return error = "--replay plays the file's input: it takes no --monkey or --autoplay", false;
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
  // With --autoplay-wait, once the wait is over: <screen>-<nn>-waited.png
  // (what a child who waited sees: the idle nudge).
  void waited(const std::string& screen, int index) { save(screen, index + 1, "-waited"); }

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

const RunOption* optionRow(const std::string& name) {
  for (const RunOption& r : runOptionTable())
    if (name == r.name) return &r;
  return nullptr;
}

// The options as given, as one JSON object in name order (a switch is true).
std::string optionsJson(const RunOptions& o) {
  std::string out;
  for (const auto& [name, value] : o.given) {
    const RunOption* row = optionRow(name);
    out += (out.empty() ? "" : ",") + eng::jsonQuote(name) + ":" +
           (row && !row->value ? std::string("true") : eng::jsonQuote(value));
  }
  return "{" + out + "}";
}

// A seed for a run that names none. The clock would make two runs started in
// the same second the same run; the system's entropy does not.
std::uint64_t pickSeed() {
  try {
    std::random_device entropy;
    return entropy();
  } catch (...) {
    return std::uint64_t(::time(nullptr)) ^ (std::uint64_t(::getpid()) << 20);
  }
}

// Takes what a replay file says about its run: the seed, and the options that
// shape the run, unless the command line names them. False (with `error`) on
// an option the file gets wrong.
bool takeReplayedRun(const replay::File& file, RunOptions& o, std::string& error) {
  for (const char* name : {"--level", "--no-ads", "--until"}) {
    auto it = file.options.find(name);
    if (it == file.options.end()) continue;
    if (o.given.count(name)) {
      eng::log("replay: %s as the command line says, not as the file does", name);
      continue;
    }
    const RunOption* row = optionRow(name);
    std::string why;
    if (!row || !row->apply(o, it->second, why)) return error = "line 1: " + why, false;
  }
  if (file.hasSeed && o.seedGiven && o.seed != file.seed)
    eng::log("replay: seed %llu as the command line says, not the file's %llu",
             static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(file.seed));
  else if (file.hasSeed)
    o.seed = file.seed, o.seedGiven = true;
  if (!file.version.empty() && file.version != runVersion())
    eng::log("replay: recorded by version %s, played by %s; the run may go otherwise",
             file.version.c_str(), runVersion());
  return true;
}

// What a run leaves to the process's end. Reachable from here, so a leak
// checker counts none of it; a second run in the same process lets the
// first one's go.
eng::Renderer* gKeptToTheEnd = nullptr;

void keepToTheEnd(std::unique_ptr<eng::Renderer> renderer) {
  delete gKeptToTheEnd;
  gKeptToTheEnd = renderer.release();
}

} // namespace

int runGame(const RunOptions& given) {
  RunOptions o = given;
  // A file-size limit (ulimit -f) must not end the game: a write past it
  // then just fails, and the store goes on in memory as on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  const char* level = std::getenv("LUMARELLE_LOG");
  if (o.verbose || (level && std::string(level) == "debug"))
    eng::setLogLevel(eng::LogLevel::Debug);
  else if (level && *level && std::string(level) != "info")
    eng::log("LUMARELLE_LOG=%s is no log level (debug, info): logging at info", level);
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
  std::unique_ptr<replay::Player> replayer;
  if (!o.replay.empty()) {
    replay::File file;
    std::string why;
    if (!replay::load(o.replay, file, why) || !takeReplayedRun(file, o, why)) {
      std::fprintf(stderr, "lumarelle: replay file %s: %s\n", o.replay.c_str(), why.c_str());
      return kExitFailed;
    }
    replayer = std::make_unique<replay::Player>(std::move(file));
  }

  std::string data = o.data.empty() ? defaultData() : o.data;
  // A player in a window keeps photos where the desktop keeps pictures. A
  // headless run is a test or a tool, and the monkey presses the photo
  // buttons by the dozen: their photos stay in the data folder.
  std::string pictures = o.pictures;
  if (pictures.empty() && (o.headless || o.monkey > 0 || !o.replay.empty()))
    pictures = (fs::path(data) / "pictures").string();
  eng::Services s;
  // One seed drives both the game's own draws and the monkey's input; the
  // trace's first record and the log say which, so any run can be repeated.
  std::uint64_t seed = o.seedGiven ? o.seed : pickSeed();
  const std::string options = optionsJson(o);
  std::unique_ptr<replay::Recorder> recorder;
  if (!o.record.empty()) {
    recorder = std::make_unique<replay::Recorder>();
    std::string why;
    std::string header = "{\"event\":\"run\",\"seed\":" + std::to_string(seed) +
                         ",\"version\":" + eng::jsonQuote(runVersion()) +
                         ",\"options\":" + options + "}";
    if (!recorder->open(o.record, header, why)) {
      std::fprintf(stderr, "lumarelle: --record: %s\n", why.c_str());
      return kExitFailed;
    }
  }
  auto prepare = [&] {
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) eng::log("cannot make the data folder %s: %s", data.c_str(), ec.message().c_str());
    // A download or a capture killed part-way (the process was, say) left
    // its temporary file.
    eng::removeLeftoverTemporaries(data);

    if (!o.trace.empty()) eng::Trace::instance().openFile(o.trace);
    eng::log("run: seed %llu%s, version %s", static_cast<unsigned long long>(seed),
             o.seedGiven ? "" : " (picked; --seed repeats the run)", runVersion());
    if (replayer)
      eng::log("replay: %zu inputs from %s", replayer->file().inputs.size(), o.replay.c_str());
    eng::trace("run", {{"seed", std::int64_t(seed)},
                       {"version", std::string(runVersion())},
                       {"options", eng::TraceJson{options}}});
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
    if (o.monkey > 0 || replayer) urls.display = false;
    s.java = std::make_unique<desktop::DesktopJavaPart>(!o.noAds, pictures);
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
#if defined(HAVE_PLATFORM_DESKTOP)
  // What a killed photo copy or screenshot left in the pictures folder goes
  // (in the user's own folder, only what bears the game's names).
  eng::removeLeftoverTemporaries(pictures.empty() ? desktop::picturesFolder().string() : pictures,
                                 "Lumarelle-");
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
  if (o.idleHints) d.settings().setBoolForKey("idleHints", *o.idleHints);
  if (o.parentalGate) d.settings().setBoolForKey(ParentalGate::kSettingKey, *o.parentalGate);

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
  } else if ((o.autoplay || shots) && !replayer) {
    player = std::make_unique<autoplay::Player>(onStep, onReady);
    player->setWaitBeforeEachStep(o.autoplayWait);
    if (shots)
      player->setOnWaited([&shots](const std::string& screen, int index, const std::string&) {
        shots->waited(screen, index);
      });
  }
  if (recorder)
    d.setInputObserver([&recorder](const eng::Director::Input& in) {
      recorder->input(eng::Director::instance().getGameTime(), in);
    });
  if (replayer)
    d.setInputSource([&replayer](std::vector<eng::Director::Input>& out) {
      replayer->fill(eng::Director::instance().getGameTime(), out);
    });
  // The run ends with the replay, so that its trace is the recorded run's.
  auto replayOver = [&replayer] {
    return replayer && replayer->over(eng::Director::instance().getGameTime());
  };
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

  // Why the run stopped, when no one ended the game: its game time ran out
  // or the monkey finished.
  enum class Stop { GameEnded, Time, Monkey, Replay } stop = Stop::GameEnded;
  // Headless time is not a player's: a run waiting for a screen that never
  // comes would spin for ever, so it gets a cap.
  double limit = o.seconds;
  if (o.headless && limit < 0 && !o.until.empty() && !monkey) limit = kHeadlessUntilCapSeconds;
  bool windowed = false;
#if defined(HAVE_PLATFORM_SDL)
  if (window) {
    windowed = true;
    // The window's loop runs until the game ends; the limits end it too.
    auto hook = [&playOneFrame, &monkeyFinished, &replayOver, &stop, monkey, limit] {
      auto& dir = eng::Director::instance();
      playOneFrame();
      if (dir.hasEnded()) return;
      if (limit >= 0 && dir.getGameTime() >= limit - 1e-9) stop = Stop::Time;
      if (monkey && monkeyFinished()) stop = Stop::Monkey;
      if (replayOver()) stop = Stop::Replay;
      if (stop != Stop::GameEnded) dir.end(0);
    };
    d.setFrameHook(hook);
    window->run();
  }
#endif
  if (!windowed) {
    headless::LoopOptions loop;
    loop.maxSeconds = limit;
    if (monkey) loop.shouldStop = monkeyFinished;
    if (replayer) loop.shouldStop = replayOver;
    headless::runLoop(loop);
    if (!d.hasEnded())
      stop = monkey && monkeyFinished() ? Stop::Monkey : replayOver() ? Stop::Replay : Stop::Time;
  }
  if (plainMonkey) std::printf("%s\n", plainMonkey->summary().c_str());
  if (deepMonkey) std::printf("%s\n", deepMonkey->summary().c_str());

  int status = d.hasEnded() ? d.exitStatus() : kExitOk;
  if (!o.until.empty() && !gReached) {
    status = kExitFailed;
    const char* u = o.until.c_str();
    if (stop == Stop::Time && o.seconds < 0)
      eng::log("--until %s: not reached within the %.0f s of game time a headless run is given; "
               "--seconds S gives it longer",
               u, limit);
    else if (stop == Stop::Time)
      eng::log("--until %s: not reached within --seconds %g", u, limit);
    else if (stop == Stop::Replay)
      eng::log("--until %s: not reached before the replay file was over", u);
    else if (stop == Stop::Monkey)
      eng::log("--until %s: not reached before the monkey finished its %ld events", u, o.monkey);
    else
      eng::log("--until %s: the game ended before it was reached", u);
  }
  if (!d.hasEnded()) d.end(status);
  if (recorder) recorder->close(d.getGameTime());
  eng::Trace::instance().setObserver(nullptr);
  eng::Trace::instance().closeFile();
  d.shutdown();
  // Without a window the process ends right after: the offscreen renderer's
  // pictures, threads and SDL go with it, not one by one (a millisecond or
  // two of a level's run). Its photos are written and answered by now; the
  // trace is closed above and the settings store below.
  if (!windowed) keepToTheEnd(d.takeRenderer());
  // The services go before the window: the settings store closes its file
  // cleanly (its write-ahead log folded back in, nothing beside it), the
  // renderer and the sound let go of the window's context and device.
  d.reset(eng::Services{});
  return status;
}
