// The start sequence, the more-games panel and the exit dialog against real
// servers on loopback: the demo promotion server (nginx, started through
// scripts/promo-server.sh) and a fault-injecting python server. Game time is
// paced to the wall clock while a request or download is under way, as the
// headless run loop does, so the servers' answers arrive when they would on a
// phone.
#include "harness.h"

#include "net/fault_server.h"

#include "base/NDKHelper.h"
#include "base/loadAd.h"
#include "engine/log.h"
#include "platform/net/curl_http.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"
#include "promo/exitMenu.h"
#include "promo/mainAd.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The fade to the main menu starts 0.4 + 5 + 1 s after launch.
constexpr double kMainMenuAt = 6.4;

std::string makeTempDir() {
  char tmpl[] = "/tmp/lumarelle-promo-it-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  return dir ? dir : "";
}

std::string runCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The demo promotion server in a folder of its own.
class DemoServer {
public:
  bool start() {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    folder_ = makeTempDir();
    if (folder_.empty()) return false;
    address_ = runCommand("bash " + script() + " start " + folder_ + "/server");
    return address_.rfind("http://127.0.0.1:", 0) == 0;
  }
  ~DemoServer() {
    if (folder_.empty()) return;
    runCommand("bash " + script() + " stop " + folder_ + "/server >/dev/null 2>&1");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const std::string& address() const { return address_; }

private:
  static std::string script() { return harness::sourceDir() + "/scripts/promo-server.sh"; }
  std::string folder_, address_;
};

// A screen on the common base carrying the more-games panel (as the main
// menu does) or the exit dialog (as the level map does).
class HostLayer : public loadAd {
public:
  static std::shared_ptr<eng::Scene> scene(bool moreGames) {
    auto s = eng::Scene::create();
    auto l = std::make_shared<HostLayer>();
    l->setName("HostLayer");
    if (moreGames) {
      eng::Director::instance().settings().setBoolForKey("isAdShowing", false);
      l->addChild(mainAd::createmainAd(nullptr, l.get()), 30);
      eng::Director::instance().settings().setBoolForKey("isOnMain", true);
    } else {
      l->addChild(exitMenu::createExitMenu(nullptr, l.get()), 100);
    }
    s->addChild(l);
    return s;
  }
};

struct GameRun {
  std::unique_ptr<harness::Harness> h;

  explicit GameRun(const std::string& server) {
    harness::Options o;
    o.http = makeCurlHttpClient();
    o.downloader = makeCurlDownloader();
    h = std::make_unique<harness::Harness>(std::move(o));
    promo::setServerAddress(server);
    Promotion::instance()->startNewRun();
    NDKHelper::clear();
  }
  ~GameRun() {
    h.reset();
    promo::setServerAddress("");
    NDKHelper::clear();
  }

  // Steps frames until `done`, keeping game time from running ahead of the
  // wall clock while the network is busy. False after `maxSeconds` of game time.
  bool until(const std::function<bool()>& done, double maxSeconds) {
    auto& d = h->director();
    const double end = d.getGameTime() + maxSeconds;
    bool pacing = false;
    Clock::time_point wallStart;
    double gameStart = 0;
    while (!done()) {
      if (d.getGameTime() >= end || d.hasEnded()) return false;
      const bool busy = d.networkBusy();
      if (busy && !pacing) {
        pacing = true;
        wallStart = Clock::now();
        gameStart = d.getGameTime();
      } else if (!busy) {
        pacing = false;
      }
      if (pacing) {
        double ahead = (d.getGameTime() - gameStart) -
                       std::chrono::duration<double>(Clock::now() - wallStart).count();
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
      }
      d.stepFrame();
    }
    return true;
  }
  void advance(double seconds) {
    const double end = h->director().getGameTime() + seconds;
    until([&] { return h->director().getGameTime() >= end - 1e-9; }, seconds + 1);
  }

  // Launch to the fade into the main menu; its game time, or -1.
  double toMainMenu() {
    h->run(screens::policy());
    double at = -1;
    until(
        [&] {
          for (auto& r : h->trace())
            if (r.event == "scene" && r.str("name") == "MainMenu" && r.str("phase") == "enter") {
              at = r.t;
              return true;
            }
          return false;
        },
        12);
    return at;
  }

  mainAd* panel() { return dynamic_cast<mainAd*>(h->find("HostLayer/mainAd")); }
  exitMenu* dialog() { return dynamic_cast<exitMenu*>(h->find("HostLayer/exitMenu")); }

  // Only the three pictures, under their fixed names, and no leftovers.
  void expectOnlyPicturesInTheWritableFolder() {
    const std::set<std::string> allowed = {"exitImage.png", "adImage.png", "newImage.png"};
    for (auto& e : fs::directory_iterator(h->writable()))
      EXPECT_TRUE(allowed.count(e.path().filename().string())) << e.path();
  }
};

TEST(PromoDemoServer, ThePicturesArriveAndThePanelAndDialogShowThePromotion) {
  DemoServer server;
  ASSERT_TRUE(server.start()) << "the demo promotion server did not start";
  GameRun run(server.address());
  EXPECT_NEAR(run.toMainMenu(), kMainMenuAt, 0.05);
  // The pictures are small and on loopback; give them a moment if needed.
  run.until([&] { return !run.h->director().networkBusy(); }, 5);

  std::set<std::string> answered;
  for (auto& r : run.h->events("http"))
    if (r.num("status") == 200) answered.insert(r.str("url"));
  EXPECT_TRUE(answered.count(Promotion::startRulesUrl()));
  EXPECT_TRUE(answered.count(Promotion::exitRulesUrl()));
  std::set<std::string> arrived;
  for (auto& r : run.h->events("download"))
    if (r.flag("ok")) arrived.insert(fs::path(r.str("path")).filename().string());
  EXPECT_EQ(arrived, (std::set<std::string>{"exitImage.png", "adImage.png", "newImage.png"}));
  auto& st = run.h->settings();
  EXPECT_TRUE(st.getBoolForKey("downloadExitImageComplete"));
  EXPECT_TRUE(st.getBoolForKey("downloadAdImageComplete"));
  EXPECT_TRUE(st.getBoolForKey("downloadThumbImageComplete"));
  EXPECT_EQ(st.getIntegerForKey("load"), 4);
  run.expectOnlyPicturesInTheWritableFolder();

  // The panel: the ad comes in and the new apps cycle.
  run.h->run(HostLayer::scene(true));
  run.advance(2.5);
  ASSERT_NE(run.panel(), nullptr);
  EXPECT_TRUE(run.panel()->adIsShown());
  std::set<int> frames;
  for (int i = 0; i < 5; ++i) {
    frames.insert(run.panel()->frame());
    run.advance(0.7);
  }
  EXPECT_GE(frames.size(), 4u);

  // The exit dialog: icons and the rate button.
  run.h->director().getEventDispatcher().removeAllEventListeners();
  run.h->run(HostLayer::scene(false));
  run.advance(3.2);
  ASSERT_NE(run.dialog(), nullptr);
  ASSERT_TRUE(run.dialog()->isPromotionVariant());
  run.h->back();
  run.advance(0.6);
  EXPECT_TRUE(run.dialog()->isOpen());
  auto* icon =
      dynamic_cast<eng::Sprite*>(run.h->find("HostLayer/exitMenu/exitMenuPort/text/exitAd_1"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getTexture()->width, 400);
  EXPECT_EQ(icon->getTextureRect().size.width, 200);
  ASSERT_TRUE(run.h->tapNode("HostLayer/exitMenu/exitMenuPort/text/rateus"));
  EXPECT_EQ(run.h->openedUrls().back(), "market://details?id=net.kestrelworks.Lumarelle");
}

TEST(PromoFaultServer, BadServersStillReachTheMainMenuOnTimeWithThePlainVariants) {
  FaultServer server;
  ASSERT_TRUE(server.start()) << "the fault server did not start";
  struct Case {
    const char* what;
    std::string server;  // the rule files' paths are appended to this
    bool silent = false; // accepts and never answers: the splash says so
  };
  // The fault server answers by path and ignores the query, so "…/500?"
  // makes both rule files answer 500.
  const Case cases[] = {
      {"404", server.url("/nothing-here")},
      {"500", server.url("/500?")},
      {"a server that never answers", server.url("/hang?"), true},
      {"a body without end", server.url("/huge?")},
      {"a truncated body", server.url("/truncated?")},
      {"a redirect to file://", server.url("/redirect-file?")},
      {"truncated, non-PNG and redirected pictures", server.url("/bad-pictures")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run(c.server);
    std::vector<std::string> unanswered;
    eng::setLogSink([&](const std::string& line) {
      if (line.find("did not answer") != std::string::npos) unanswered.push_back(line);
    });
    EXPECT_NEAR(run.toMainMenu(), kMainMenuAt, 0.05);
    eng::setLogSink(nullptr);
    // One line, by the end of the splash, with the server and the time it had.
    if (c.silent) {
      ASSERT_EQ(unanswered.size(), 1u);
      EXPECT_NE(unanswered[0].find(c.server), std::string::npos) << unanswered[0];
      EXPECT_NE(unanswered[0].find("5 s"), std::string::npos) << unanswered[0];
    } else {
      EXPECT_TRUE(unanswered.empty()) << unanswered[0];
    }
    run.expectOnlyPicturesInTheWritableFolder();

    run.h->run(HostLayer::scene(true));
    run.advance(2.5);
    ASSERT_NE(run.panel(), nullptr);
    EXPECT_FALSE(run.panel()->adIsShown());
    EXPECT_EQ(run.panel()->frame(), 0);
    EXPECT_TRUE(run.panel()->hasExitPanel());
    EXPECT_FALSE(run.panel()->isPromotionExit());

    run.h->director().getEventDispatcher().removeAllEventListeners();
    run.h->run(HostLayer::scene(false));
    run.advance(3.2);
    ASSERT_NE(run.dialog(), nullptr);
    EXPECT_TRUE(run.dialog()->hasPanel());
    EXPECT_FALSE(run.dialog()->isPromotionVariant());
    run.h->back();
    run.advance(0.6);
    EXPECT_TRUE(run.dialog()->isOpen());
    EXPECT_FALSE(run.h->director().hasEnded());
    run.expectOnlyPicturesInTheWritableFolder();
  }
}

// The program itself, as a player would start it; also on a machine without
// libcurl, where the promotion data cannot come and the plain variants show.
TEST(PromoProgram, ReachesTheMainMenuOnTimeWithAndWithoutTheDemoServerOrLibcurl) {
  DemoServer server;
  ASSERT_TRUE(server.start());
  struct Case {
    bool withServer;
    bool withLibcurl;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.withServer ? "server" : "no server") +
                 (c.withLibcurl ? "" : ", no libcurl"));
    const bool fetched = c.withServer && c.withLibcurl;
    const std::string dir = makeTempDir();
    const std::string trace = dir + "/t.jsonl";
    std::string command = std::string(LUMARELLE_BINARY) + " --headless --no-ads --until MainMenu" +
                          " --seconds 20 --data " + dir + "/data --trace " + trace;
    if (c.withServer) command += " --promo-server " + server.address();
    const std::string env = c.withLibcurl ? "env -u LUMARELLE_PROMO_SERVER -u LUMARELLE_LIBCURL "
                                          : "env -u LUMARELLE_PROMO_SERVER "
                                            "LUMARELLE_LIBCURL=libcurl-absent.so.4 ";
    int status = -1;
    runCommand(env + command + " 2>" + dir + "/log.txt", &status);
    EXPECT_EQ(status, 0);
    std::ifstream log(dir + "/log.txt");
    const std::string logText{std::istreambuf_iterator<char>(log), {}};
    EXPECT_EQ(logText.find("net: libcurl cannot be loaded (") != std::string::npos, !c.withLibcurl)
        << logText;

    int rules = 0, pictures = 0;
    double mainMenuAt = -1;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      // The promotion data's own requests (the main menu's panel asks too).
      if (line.find("\"event\":\"http\"") != std::string::npos &&
          line.find("\"status\":200") != std::string::npos &&
          (line.find("\"tag\":\"exitRules\"") != std::string::npos ||
           line.find("\"tag\":\"startRules\"") != std::string::npos))
        ++rules;
      if (line.find("\"event\":\"download\"") != std::string::npos &&
          line.find("\"ok\":true") != std::string::npos)
        ++pictures;
      if (line.find("\"event\":\"scene\",\"name\":\"MainMenu\",\"phase\":\"enter\"") !=
          std::string::npos)
        mainMenuAt = std::atof(line.c_str() + 5);
    }
    EXPECT_EQ(rules, fetched ? 2 : 0);
    EXPECT_EQ(pictures, fetched ? 3 : 0);
    EXPECT_NEAR(mainMenuAt, kMainMenuAt, 0.05);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

// libcurl is opened by the net threads when the first requests start, at
// launch with a promotion server; a run that ends right then (here on the
// splash screen) must still exit cleanly, not tear down what curl is setting
// up (OpenSSL's state) under it. A few runs, as the timing varies.
TEST(PromoProgram, EndingAsItsFirstRequestsStartIsACleanExit) {
  const std::string dir = makeTempDir();
  const std::string promo = "http://127.0.0.1:" + std::to_string(closedPort());
  for (int run = 0; run < 20; ++run) {
    int status = -1;
    runCommand("env -u LUMARELLE_PROMO_SERVER -u LUMARELLE_LIBCURL " +
                   std::string(LUMARELLE_BINARY) +
                   " --headless --no-ads --until Splash --seconds 20 --data " + dir +
                   "/data --promo-server " + promo + " 2>/dev/null",
               &status);
    ASSERT_EQ(status, 0) << "run " << run;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Killed while its pictures drip in, the game leaves temporary files; the next
// launch clears them away before anything else.
TEST(PromoProgram, AfterKillsDuringADrippingDownloadTheNextLaunchLeavesNoTemporaryFiles) {
  FaultServer server;
  ASSERT_TRUE(server.start()) << "the fault server did not start";
  const std::string dir = makeTempDir();
  const std::string data = dir + "/data";
  auto temporaryFiles = [&] {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(data, ec))
      if (e.path().filename().string().find(".part-") != std::string::npos)
        found.push_back(e.path().filename().string());
    return found;
  };

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("no_proxy", "127.0.0.1,localhost", 1);
      ::unsetenv("LUMARELLE_PROMO_SERVER");
      const std::string promo = server.url("/dripping");
      int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) ::dup2(quiet, 2);
      ::execl(LUMARELLE_BINARY, LUMARELLE_BINARY, "--headless", "--no-ads", "--seconds", "60",
              "--data", data.c_str(), "--promo-server", promo.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Kill as soon as a picture is on its way (bounded wait).
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (temporaryFiles().empty() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool dripping = !temporaryFiles().empty();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(dripping) << "no download was under way";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(temporaryFiles().empty()) << "a killed download leaves its temporary file";
  }

  int status = -1;
  runCommand("env -u LUMARELLE_PROMO_SERVER " + std::string(LUMARELLE_BINARY) +
                 " --headless --no-ads --until MainMenu --seconds 20 --data " + data +
                 " 2>/dev/null",
             &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(data + "/settings.db"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

} // namespace
