// The promotion data, the exit dialog and the more-games panel, with a fake
// promotion server (HTTP answers by address) and a fake downloader that
// writes the pictures it is told to have.
#include "harness.h"

#include "base/NDKHelper.h"
#include "base/ParentalGate.h"
#include "base/loadAd.h"
#include "engine/events.h"
#include "engine/timeline.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"
#include "promo/exitMenu.h"
#include "promo/mainAd.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

// The fakes match whole addresses by string, so everything served is built from this prefix. The
// two demo answers below spell it out by hand and must change with it.
const std::string kServer = "http://promo.test";

// Opened as binary so that picture bytes come through unchanged. A file that cannot be opened
// gives an empty string, not a failure, so a wrong path shows up only later, as a picture that
// does not decode.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string demoPicture(const std::string& name) {
  return readFile(harness::sourceDir() + "/server/kestrelworks_extra/pictures/" + name);
}

// Answers GETs by address; an address it does not know gets no answer
// (status 0). Held answers wait until `release()`.
class FakeHttp : public eng::HttpClient {
public:
  // Any status set here still counts as an answer that arrived: a 404 or 500 reaches the callback
  // with `succeeded` true, and only the status tells it from a good one.
  struct Answer {
    int status = 200;
    std::string body;
  };
  std::map<std::string, Answer> answers;
  // While this is true, poll() returns at once and keeps the queue, so the requests stay in
  // flight. The first poll after it turns false answers them all.
  bool holding = false;
  // Every request since the list was last cleared. Answering or cancelling removes nothing here,
  // so a test that counts from a certain point clears it first.
  std::vector<eng::HttpRequest> requests;

  // Only records and queues. The callback runs from poll(), never inside get(), so a caller sees
  // its request as pending until a later step.
  void get(const eng::HttpRequest& r, eng::HttpCallback cb) override {
    requests.push_back(r);
    queue_.push_back({r, std::move(cb)});
  }
  void poll() override {
    if (holding) return;
    // The queue is moved out before any callback runs: a callback may call get() again, and
    // pushing onto the vector being walked would break the loop. Such new requests wait for the
    // next poll.
    auto q = std::move(queue_);
    queue_.clear();
    for (auto& [r, cb] : q) {
      eng::HttpResponse a;
      a.url = r.url;
      a.tag = r.tag;
      if (auto it = answers.find(r.url); it != answers.end()) {
        a.succeeded = true;
        a.status = it->second.status;
        a.body = it->second.body;
      } else {
        a.error = "no such server";
      }
      cb(a);
    }
  }
  // Drops the waiting callbacks without calling them; `requests` still remembers that they were
  // asked.
  void cancelAll() override { queue_.clear(); }
  std::size_t inFlight() const override { return queue_.size(); }
  std::size_t requestsFor(const std::string& url) const {
    std::size_t n = 0;
    // The comparison adds 0 or 1, so this counts exact matches of the address.
    for (auto& r : requests) n += r.url == url;
    return n;
  }

private:
  std::vector<std::pair<eng::HttpRequest, eng::HttpCallback>> queue_;
};

// Writes the bytes it has for an address; any other address fails.
class FakeDownloads : public eng::Downloader {
public:
  // Address to bytes. Erasing an entry is how a test makes that one picture fail.
  std::map<std::string, std::string> files;
  // Each address handed over, noted before it is known whether it will succeed, so failed pictures
  // are listed too.
  std::vector<std::string> started;

  void startBatch(const std::vector<eng::DownloadUnit>& units, const std::string& name, double,
                  eng::DownloadCallbacks cb) override {
    for (auto& u : units) started.push_back(u.sourceUrl);
    batches_.push_back({units, name, std::move(cb)});
  }
  void poll() override {
    // Moved out first for the same reason as the HTTP queue: a callback may start another batch,
    // which then waits for the next poll.
    auto q = std::move(batches_);
    batches_.clear();
    for (auto& b : q) {
      bool all = true;
      for (auto& u : b.units) {
        auto it = files.find(u.sourceUrl);
        if (it == files.end()) {
          all = false;
          // A failed unit does not stop its batch: the remaining units are still tried, but the
          // closing success call for the batch is left out.
          b.cb.onError({u.sourceUrl, u.storagePath, u.customId, b.name, 404, "not found"});
          continue;
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before onSuccess lets the game read it.
        std::ofstream(u.storagePath, std::ios::binary) << it->second;
        b.cb.onSuccess(u.sourceUrl, u.storagePath, u.customId);
      }
      // A batch that succeeds completely reports once more, with empty paths and its own name as
      // the id. A batch of one picture therefore makes two success callbacks, or a single error;
      // CallbackCountRule depends on that count.
      if (all) b.cb.onSuccess("", "", b.name);
    }
  }
  void cancelAll() override { batches_.clear(); }
  std::size_t inFlight() const override { return batches_.size(); }

private:
  struct Batch {
    std::vector<eng::DownloadUnit> units;
    std::string name;
    eng::DownloadCallbacks cb;
  };
  std::vector<Batch> batches_;
};

// A screen on the common base that carries the exit dialog (as the level map
// and the levels do) or the more-games panel (as the main menu does).
class HostLayer : public loadAd {
public:
  // Picks what the layer carries. Nothing gives a bare screen that sends no rule requests of its
  // own, which fetch() needs.
  enum Carries { ExitDialog, MoreGames, Nothing };
  static std::shared_ptr<eng::Scene> scene(Carries what, HostLayer** out = nullptr) {
    auto s = eng::Scene::create();
    auto l = std::make_shared<HostLayer>();
    // The tests find nodes by paths that start with this name, such as "HostLayer/exitMenu".
    l->setName("HostLayer");
    auto& st = eng::Director::instance().settings();
    if (what == ExitDialog) l->addChild(exitMenu::createExitMenu(nullptr, l.get()), 100);
    if (what == MoreGames) {
      // Cleared before the panel is made, because an earlier panel in the same test may have left
      // it true, as in the privacy link test, which builds two.
      st.setBoolForKey("isAdShowing", false);
      l->addChild(mainAd::createmainAd(nullptr, l.get()), 30);
      st.setBoolForKey("isOnMain", true);
    }
    // A borrowed pointer: the scene owns the layer, so it is good only as long as that scene
    // lives.
    if (out) *out = l.get();
    s->addChild(l);
    return s;
  }
};

// Nine fields, read by their place and not by their names: 3 to 5 are the numbers useCase, load
// and show, 6 the new apps, 7 their picture, 8 the ad's app and 9 its picture. The rows below that
// leave the names out give the same kind of result.
const std::string kDemoStart =
    "promotion=on|policyFirst=off|useCase=1|load=4|show=2|newApps=net.kw.Train,net.kw.Dino,"
    "net.kw.Kitchen,net.kw.Picnic|newAppsImage=http://promo.test/new.png|adApp=net.kw.Pony|"
    "adImage=http://promo.test/ad.png";
// Four app ids and one picture. The ids belong to the picture's cells from left to right and top
// to bottom, so their order matters.
const std::string kDemoExit = "<ids>net.kw.Puppy,net.kw.Bakery,net.kw.Star,net.kw.Ocean</ids>"
                              "<img>http://promo.test/exit.png</img>";

// Tests with a table call SetUp() and TearDown() by hand for each row, on top of the calls the
// test framework makes. Both must therefore bear being run twice in a row.
struct PromoTest : ::testing::Test {
  // Borrowed: the harness owns both fakes, so these pointers are good only between SetUp() and
  // TearDown(), and each SetUp() makes new ones.
  FakeHttp* http = nullptr;
  FakeDownloads* downloads = nullptr;
  std::unique_ptr<harness::Harness> h;

  void SetUp() override {
    harness::Options o;
    auto fakeHttp = std::make_unique<FakeHttp>();
    auto fakeDownloads = std::make_unique<FakeDownloads>();
    // The plain pointers are taken before the fakes are moved into the options; afterwards the
    // unique pointers are empty.
    http = fakeHttp.get();
    downloads = fakeDownloads.get();
    o.http = std::move(fakeHttp);
    o.downloader = std::move(fakeDownloads);
    h.reset(); // one harness at a time: it owns the director
    h = std::make_unique<harness::Harness>(std::move(o));
    promo::setServerAddress(kServer);
    promo::setPrivacyPolicyAddress("");
    // The promotion is one shared object that fetches its pictures once per run. Without a new run
    // here, a later row would start no downloads.
    Promotion::instance()->startNewRun();
    NDKHelper::clear();
    Policy::writeStartValues();
    resetLikeSplash();
    // Every picture can be had by default. Tests erase entries to make some of them fail.
    downloads->files = {{kServer + "/new.png", demoPicture("new_apps.png")},
                        {kServer + "/ad.png", demoPicture("ad_poster.png")},
                        {kServer + "/exit.png", demoPicture("exit_apps.png")}};
  }
  void TearDown() override {
    h.reset();
    promo::setServerAddress("");
    promo::setPrivacyPolicyAddress("");
    NDKHelper::clear();
  }

  eng::UserDefault& st() { return h->settings(); }
  void resetLikeSplash() {
    // The text "NULL", not an empty string, marks a value that has not arrived, and the checks
    // below compare with it.
    for (const char* key : {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath",
                            "adImagePath", "newImagePath"})
      st().setStringForKey(key, "NULL");
    // The key is spelled this way wherever the tests use it; a corrected spelling here would set a
    // different key.
    st().setBoolForKey("laodingImages", true);
    st().setBoolForKey("downloadAdImageComplete", false);
    st().setBoolForKey("downloadExitImageComplete", false);
    st().setBoolForKey("downloadThumbImageComplete", false);
  }
  // Gives both rule addresses the same status. To leave one unanswered, a test erases its entry or
  // sets the other by itself.
  void serve(const std::string& start, const std::string& exit, int status = 200) {
    http->answers[Promotion::startRulesUrl()] = {status, start};
    http->answers[Promotion::exitRulesUrl()] = {status, exit};
  }
  // The splash's fetch, run to the end on a bare screen.
  void fetch() {
    // On a bare screen no dialog or panel sends requests of its own, so those counted are
    // callForLinks()'s alone.
    h->run(HostLayer::scene(HostLayer::Nothing));
    Promotion::instance()->callForLinks();
    // The fakes answer only when polled, so the rules and then the pictures they ask for need
    // steps to arrive.
    h->step(3);
  }
  std::vector<std::string> bridgeNames() const {
    std::vector<std::string> out;
    for (auto& r : h->events("bridge-out")) {
      std::string e = r.str("envelope");
      // 23 is the length of the searched text, from its first quote to the one that opens the
      // value, so `a` is the first letter of the method name. The envelope must contain that key.
      // Names come out in the order they were sent, so front() and back() mean first and last.
      auto a = e.find("\"calling_method_name\":\"") + 23;
      out.push_back(e.substr(a, e.find('"', a) - a));
    }
    return out;
  }
  // Counts the "download" records in the trace that are not ok. These are addresses the game
  // turned away itself, which is why they are missing from the fake's `started`.
  std::size_t refusedDownloads() const {
    std::size_t n = 0;
    for (auto& r : h->events("download")) n += !r.flag("ok");
    return n;
  }
};

// ------------------------------------------------------------ Promotion

struct StartCase {
  const char* what;
  std::string body;
  // The numbers expected in the settings; a field that the answer lacks is expected as 0.
  int useCase, load, show;
  std::set<std::string> downloads; // addresses handed to the downloader
  std::size_t refused;             // addresses refused before any download
};

TEST_F(PromoTest, StartAnswersGiveTimingsAndPictureDownloads) {
  const std::string n = kServer + "/new.png", a = kServer + "/ad.png";
  // The value of a field is what follows its last '=': "u==7" gives 7 and "l=x=8" gives 8. Fields
  // past the ninth are ignored, so the late "useCase=9" leaves useCase at 1. Digits count up to
  // the first other character, so "5\xff" gives 5. An empty address is skipped without being
  // counted as refused, while a file address or one with shell characters is refused and the other
  // picture still loads.
  const StartCase cases[] = {
      {"the demo answer", kDemoStart, 1, 4, 2, {n, a}, 0},
      {"no bar: one field", "useCase=3", 0, 0, 0, {}, 0},
      {"values with '='",
       "a=b=on|x=off|u==7|l=x=8|s=9|ids=p.q|img=x=" + n + "|ad=|adimg=",
       7,
       8,
       9,
       {n},
       0},
      {"more than nine fields",
       kDemoStart + "|extra=" + kServer + "/x.png|useCase=9",
       1,
       4,
       2,
       {n, a},
       0},
      {"empty addresses", "on|off|2|5|1|a.b,c.d,e.f,g.h||a.b|", 2, 5, 1, {}, 0},
      {"a final line break", "on|off|2|5|1|a.b|" + n + "\r\n|a.b|" + a + "\n", 2, 5, 1, {n, a}, 0},
      {"shell characters in an address",
       "on|off|3|1|1|a.b|" + n + ";rm -rf ~|a.b|" + a,
       3,
       1,
       1,
       {a},
       1},
      {"a file address", "on|off|3|1|1|a.b|file:///etc/passwd|a.b|", 3, 1, 1, {}, 1},
      {"non-UTF-8 bytes",
       "\xff\xfe|\x80=\x81|\xc3\x28=12|=4|5\xff|\xe2\x82|\xf0|\x80|",
       12,
       4,
       5,
       {},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh harness and fakes for each row, so that no setting, file or request of one row can
    // decide the next.
    SetUp();
    serve(c.body, "");
    // The exit request gets no answer at all, so any download seen here comes from the start
    // answer.
    http->answers.erase(Promotion::exitRulesUrl());
    fetch();
    // Stored byte for byte, line breaks and invalid UTF-8 included. No row has more than one
    // refused address, and a first failure clears only the exit answer, so the start answer
    // survives.
    EXPECT_EQ(st().getStringForKey("rulesMetaResponce"), c.body);
    EXPECT_EQ(st().getIntegerForKey("useCase"), c.useCase);
    EXPECT_EQ(st().getIntegerForKey("load"), c.load);
    EXPECT_EQ(st().getIntegerForKey("show"), c.show);
    // Compared as sets: neither the order of the downloads nor a repeated address is checked here.
    EXPECT_EQ(std::set<std::string>(downloads->started.begin(), downloads->started.end()),
              c.downloads);
    EXPECT_EQ(refusedDownloads(), c.refused);
    // Pictures land only under their fixed names in the writable folder.
    for (auto& entry : std::filesystem::directory_iterator(h->writable())) {
      auto name = entry.path().filename().string();
      EXPECT_TRUE(name == "adImage.png" || name == "newImage.png") << name;
    }
    if (c.downloads.count(a)) {
      EXPECT_EQ(st().getStringForKey("adImagePath"), h->writable() + "adImage.png");
      EXPECT_TRUE(st().getBoolForKey("downloadAdImageComplete"));
    }
    if (c.downloads.count(n)) {
      EXPECT_TRUE(st().getBoolForKey("downloadThumbImageComplete"));
    }
    TearDown();
  }
}

struct ExitCase {
  const char* what;
  std::string body;
  // An id that the answer does not give is expected as an empty string, as in the row with only
  // "hello".
  std::array<std::string, 4> ids;
  bool pictureArrives;
};

TEST_F(PromoTest, ExitAnswersGiveIdsAndThePicture) {
  // Ids are kept as they came, shell characters and stray bytes included; they are stopped later,
  // when a tap would open them. Extra tokens after the picture disturb neither the four ids nor
  // the picture's address.
  const ExitCase cases[] = {
      {"the demo answer",
       kDemoExit,
       {"net.kw.Puppy", "net.kw.Bakery", "net.kw.Star", "net.kw.Ocean"},
       true},
      {"no markers", "hello", {"hello", "", "", ""}, false},
      {"a file address",
       "<ids>a.b,c.d,e.f,g.h</ids><img>file:///etc/passwd</img>",
       {"a.b", "c.d", "e.f", "g.h"},
       false},
      {"more than nine tokens",
       kDemoExit + ",x,y,z,1,2,3,4,5",
       {"net.kw.Puppy", "net.kw.Bakery", "net.kw.Star", "net.kw.Ocean"},
       true},
      {"ids with spaces and shell characters",
       "<ids>a b,$(reboot),`x`;ls,g.h</ids><img>" + kServer + "/exit.png</img>",
       {"a b", "$(reboot)", "`x`;ls", "g.h"},
       true},
      {"non-UTF-8 bytes",
       "\xff<ids>\x80,\x81,\x82,\x83</ids><img>" + kServer + "/exit.png</img>",
       {"\x80", "\x81", "\x82", "\x83"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The start address has no answer, so the exit picture is the only one that can be asked for,
    // and its failure is the first.
    http->answers[Promotion::exitRulesUrl()] = {200, c.body};
    fetch();
    EXPECT_TRUE(Promotion::instance()->exitParsed());
    EXPECT_EQ(Promotion::instance()->exitIds(), c.ids);
    EXPECT_EQ(st().getBoolForKey("downloadExitImageComplete"), c.pictureArrives);
    // A picture that cannot be fetched is the first failed callback: the
    // stored answer goes too.
    EXPECT_EQ(st().getStringForKey("rulesExitMetaResponce"), c.pictureArrives ? c.body : "NULL");
    // The path is written even when the picture never arrives. Only downloadExitImageComplete
    // tells whether there is a file behind it.
    EXPECT_EQ(st().getStringForKey("exitImagePath"), h->writable() + "exitImage.png");
    TearDown();
  }
}

TEST_F(PromoTest, FailedRuleRequestsLeaveTheSplashValues) {
  // The same status goes to both requests, each with its own body.
  struct Case {
    int status; // 0: no answer
    std::string start, exit;
  };
  const Case cases[] = {
      {0, "", ""},          {404, kDemoStart, kDemoExit}, {500, kDemoStart, kDemoExit},
      {200, "", ""}, // an empty answer is no rules, not rules of ""
      {200, "\r\n", " \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " '" << c.start << "'");
    SetUp();
    // With status 0 nothing is put into the fake, which then reports that there is no such server.
    if (c.status) serve(c.start, c.exit, c.status);
    fetch();
    // The default passed here is true, so the check fails if the key was never written: a failed
    // request has to store false.
    EXPECT_FALSE(st().getBoolForKey("laodingImages", true));
    EXPECT_EQ(st().getStringForKey("rulesMetaResponce"), "NULL");
    EXPECT_EQ(st().getStringForKey("rulesExitMetaResponce"), "NULL");
    EXPECT_EQ(st().getIntegerForKey("useCase"), 2);
    EXPECT_EQ(st().getIntegerForKey("load"), 5);
    EXPECT_EQ(st().getIntegerForKey("show"), 1);
    EXPECT_TRUE(downloads->started.empty());
    // One request for each address: a failure is not followed by another try within these steps.
    EXPECT_EQ(h->events("http").size(), 2u);
    TearDown();
  }
}

// The first failed callback clears the exit answer, the second the start
// answer; every callback counts, so after a picture arrived (file and batch)
// a later failure clears nothing.
TEST_F(PromoTest, CallbackCountRule) {
  struct Case {
    const char* what;
    // File names without ".png"; each one is erased from the downloader, which then reports an
    // error for it.
    std::set<std::string> failing;
    bool exitAnswerKept, startAnswerKept, exitDone, adDone, thumbDone;
  };
  // The exit picture is fetched first. When it arrives, its file and its batch are callbacks 1 and
  // 2, so the two failures after it are 3 and 4 and clear nothing. When all fail, callback 1
  // clears the exit answer and callback 2 the start answer. When only the exit picture fails, the
  // first callback is the only failure.
  const Case cases[] = {
      {"every picture arrives", {}, true, true, true, true, true},
      {"every picture fails", {"exit", "new", "ad"}, false, false, false, false, false},
      {"exit arrives, the rest fail", {"new", "ad"}, true, true, true, false, false},
      {"only the exit picture fails", {"exit"}, false, true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (auto& f : c.failing) downloads->files.erase(kServer + "/" + f + ".png");
    serve(kDemoStart, kDemoExit);
    fetch();
    // Compared with the whole answer, so "kept" also means unchanged.
    EXPECT_EQ(st().getStringForKey("rulesExitMetaResponce") == kDemoExit, c.exitAnswerKept);
    EXPECT_EQ(st().getStringForKey("rulesMetaResponce") == kDemoStart, c.startAnswerKept);
    EXPECT_EQ(st().getBoolForKey("downloadExitImageComplete"), c.exitDone);
    EXPECT_EQ(st().getBoolForKey("downloadAdImageComplete"), c.adDone);
    EXPECT_EQ(st().getBoolForKey("downloadThumbImageComplete"), c.thumbDone);
    TearDown();
  }
}

TEST_F(PromoTest, SecondCallForLinksAsksOnlyForWhatIsMissing) {
  // The exit rules are asked for while the exit picture is missing. The start rules are asked for
  // when the ad picture is missing or laodingImages is false, except in the last row: there the ad
  // is done and loading is true, so they are not.
  struct Case {
    bool exitDone, adDone, loading;
    std::size_t exitRequests, startRequests;
  };
  const Case cases[] = {
      {false, false, true, 1, 1}, {true, false, true, 0, 1}, {true, true, true, 0, 0},
      {true, true, false, 0, 1},  {false, true, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exitDone << c.adDone << c.loading);
    SetUp();
    st().setBoolForKey("downloadExitImageComplete", c.exitDone);
    st().setBoolForKey("downloadAdImageComplete", c.adDone);
    st().setBoolForKey("laodingImages", c.loading);
    // No step follows, so nothing is answered and the counts are those of this one call.
    Promotion::instance()->callForLinks();
    EXPECT_EQ(http->requestsFor(Promotion::exitRulesUrl()), c.exitRequests);
    EXPECT_EQ(http->requestsFor(Promotion::startRulesUrl()), c.startRequests);
    for (auto& r : http->requests) EXPECT_EQ(r.connectTimeout, 4);
    TearDown();
  }
}

TEST_F(PromoTest, PicturesAreFetchedOncePerRunAndNeverWithoutAServer) {
  serve(kDemoStart, kDemoExit);
  fetch();
  // Brings back the flags that make callForLinks() ask for both rules. That gives 2 + 2 = 4
  // requests, but the three pictures already fetched in this run are not started again.
  resetLikeSplash(); // as if asked again before anything arrived
  Promotion::instance()->callForLinks();
  h->step(3);
  EXPECT_EQ(http->requests.size(), 4u);
  EXPECT_EQ(downloads->started.size(), 3u);

  TearDown();
  SetUp();
  // Must come after SetUp(), which sets the fake server's address.
  promo::setServerAddress("");
  fetch();
  EXPECT_TRUE(http->requests.empty());
  EXPECT_EQ(st().getStringForKey("rulesMetaResponce"), "NULL");
  // Still true, unlike after a failed request, which sets it to false: without a server nothing
  // was asked, so nothing has failed.
  EXPECT_TRUE(st().getBoolForKey("laodingImages"));
}

// ------------------------------------------------------------ exit dialog

struct ExitDialogTest : PromoTest {
  HostLayer* host = nullptr;
  // Gives null when there is no such node, so it can also be asked before the dialog exists.
  exitMenu* dialog() { return dynamic_cast<exitMenu*>(h->find("HostLayer/exitMenu")); }
  // The promotion's pictures and answers, as after a good fetch.
  void promotionFetched() {
    serve(kDemoStart, kDemoExit);
    fetch();
    // The trace and the request list start empty from here, so tests count only what their own
    // screen sends. The settings and the picture files stay.
    h->clearTrace();
    http->requests.clear();
  }
  // The back key works as a switch: called while the dialog is open, this would close it. The 0.6
  // s let the panel finish coming in before anything is tapped.
  void open() {
    h->back();
    h->advance(0.6);
  }
  std::string panelPath() const {
    // The panel's node has a different name in each variant, so the path can be built only once
    // the dialog exists and has chosen one.
    return "HostLayer/exitMenu/" +
           std::string(dynamic_cast<exitMenu*>(h->find("HostLayer/exitMenu"))->isPromotionVariant()
                           ? "exitMenuPort"
                           : "exitMenu");
  }
};

TEST_F(ExitDialogTest, BlocksSceneTouchesForThreeSecondsAndAsksForTheRulesAgain) {
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->step();
  EXPECT_FALSE(st().getBoolForKey("touchState", true));
  EXPECT_EQ(http->requests.size(), 2u); // the promotion data asked again
  // With the step above this stays just short of three seconds; the 0.2 s further down goes past
  // them.
  h->advance(2.9);
  EXPECT_FALSE(st().getBoolForKey("touchState", true));
  h->advance(0.2);
  EXPECT_TRUE(st().getBoolForKey("touchState", true));
  EXPECT_TRUE(dialog()->isReady());
}

TEST_F(ExitDialogTest, PlainDialogOpensClosesAndQuits) {
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->advance(3.1);
  ASSERT_FALSE(dialog()->isPromotionVariant());
  auto* question = h->find("HostLayer/exitMenu/exitMenu/text/Sprite_1");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->getPosition().y, 230 + 80);
  EXPECT_EQ(h->find("HostLayer/exitMenu/exitMenu/text/rateus"), nullptr);

  // Cleared just before opening, so the first bridge call in the trace belongs to the opening.
  h->clearTrace();
  open();
  EXPECT_TRUE(dialog()->isOpen());
  EXPECT_EQ(bridgeNames().front(), "hideAd");
  EXPECT_FALSE(st().getBoolForKey("touchState", true));
  ASSERT_TRUE(h->tapNode("HostLayer/exitMenu/exitMenu/text/no"));
  EXPECT_FALSE(dialog()->isOpen());
  EXPECT_EQ(bridgeNames().back(), "showAd");
  // Touches come back a little after the closing, between 0.4 s and 0.6 s, and not at once with
  // isOpen().
  h->advance(0.4);
  EXPECT_FALSE(st().getBoolForKey("touchState", true));
  h->advance(0.2);
  EXPECT_TRUE(st().getBoolForKey("touchState", true));

  // Closed, the buttons are out of reach.
  h->advance(1);
  h->tap({320, 480});
  EXPECT_FALSE(h->director().hasEnded());
  open();
  ASSERT_TRUE(h->tapNode("HostLayer/exitMenu/exitMenu/text/yes"));
  ASSERT_TRUE(h->director().hasEnded());
  EXPECT_EQ(h->director().exitStatus(), 0);
  EXPECT_TRUE(h->first("quit"));
}

// The screens ask whether a dialog is open on them: only its own layer
// hears yes, only while it is open, and not once it has left the layer (a
// dialog released while open included).
TEST_F(ExitDialogTest, OnlyItsOwnLayerSeesTheDialogOpenAndOnlyWhileItIs) {
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->advance(3.1);
  // A node outside the running scene: enough to be a parent, and never the dialog's own layer at
  // first.
  auto other = eng::Node::create();
  EXPECT_FALSE(exitMenu::isOpenOn(host));
  open();
  EXPECT_TRUE(exitMenu::isOpenOn(host));
  EXPECT_FALSE(exitMenu::isOpenOn(other.get()));
  EXPECT_FALSE(exitMenu::isOpenOn(nullptr));
  // The dialog is open, so this back key closes it.
  h->back();
  EXPECT_FALSE(exitMenu::isOpenOn(host));
  open();
  ASSERT_TRUE(exitMenu::isOpenOn(host));
  {
    // Held here, moved to another layer: open there, no longer on the host.
    std::shared_ptr<eng::Node> held = dialog()->shared_from_this();
    held->removeFromParent();
    other->addChild(held);
    EXPECT_FALSE(exitMenu::isOpenOn(host));
    EXPECT_TRUE(exitMenu::isOpenOn(other.get()));
    // Taken off here so that `other` does not keep the dialog alive past the closing brace.
    held->removeFromParent();
  } // released while open
  EXPECT_FALSE(exitMenu::isOpenOn(other.get()));
  EXPECT_FALSE(exitMenu::isOpenOn(host));
}

TEST_F(ExitDialogTest, BackKeyDoesNothingBeforeThePanelExists) {
  promotionFetched();
  // The dialog waits for the held answers, which keeps it without a panel for as long as the test
  // needs.
  http->holding = true;
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->step();
  h->clearTrace();
  h->back();
  h->advance(1);
  EXPECT_FALSE(dialog()->hasPanel());
  EXPECT_FALSE(dialog()->isOpen());
  // Not even "hideAd" goes out: a key that opens nothing must leave the banner alone.
  EXPECT_TRUE(h->events("bridge-out").empty());

  http->holding = false;
  // A single step is enough to deliver the held answers and build the panel.
  h->step();
  ASSERT_TRUE(dialog()->isPromotionVariant());
  EXPECT_TRUE(dialog()->isReady()); // the answer makes it ready before the 3 s
  open();
  EXPECT_TRUE(dialog()->isOpen());
}

TEST_F(ExitDialogTest, EachOpeningShowsARandomRowOfIconsWithTheirApps) {
  promotionFetched();
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->advance(3.1);
  ASSERT_TRUE(dialog()->isPromotionVariant());
  const std::string text = panelPath() + "/text/";
  const std::array<std::string, 4> ids = {"net.kw.Puppy", "net.kw.Bakery", "net.kw.Star",
                                          "net.kw.Ocean"};
  std::set<int> rows;
  // The row is drawn at random on each opening, so several are needed to see both. With even odds,
  // twelve openings would all show the same row about once in 2048 runs.
  for (int i = 0; i < 12; ++i) {
    open();
    int row = dialog()->iconRow();
    rows.insert(row);
    auto* left = dynamic_cast<eng::Sprite*>(h->find(text + "exitAd_0"));
    auto* right = dynamic_cast<eng::Sprite*>(h->find(text + "exitAd_1"));
    ASSERT_TRUE(left && right);
    // The picture is a sheet of two by two cells, 200 on a side: the button gives the column and
    // the drawn row the line. The app follows as ids[2 * row + side], so the right icon of row 1
    // is cut at (200, 200) and opens ids[3], net.kw.Ocean.
    EXPECT_EQ(left->getTextureRect().origin.x, 0);
    EXPECT_EQ(left->getTextureRect().origin.y, 200 * row);
    EXPECT_EQ(right->getTextureRect().origin.x, 200);
    EXPECT_EQ(right->getTextureRect().origin.y, 200 * row);
    EXPECT_EQ(left->getContentSize().width, 200);
    // Emptied each time so that exactly one address per tap can be checked.
    h->openedUrls().clear();
    ASSERT_TRUE(h->tapNode(text + (i % 2 ? "exitAd_1" : "exitAd_0")));
    EXPECT_FALSE(dialog()->isOpen());
    ASSERT_EQ(h->openedUrls().size(), 1u);
    EXPECT_EQ(h->openedUrls()[0], "market://details?id=" + ids[2 * row + i % 2]);
    // Lets the closing finish; otherwise the back key of the next open() would come too early.
    h->advance(1.2);
  }
  EXPECT_EQ(rows.size(), 2u);

  open();
  h->openedUrls().clear();
  ASSERT_TRUE(h->tapNode(text + "rateus"));
  EXPECT_EQ(h->openedUrls(),
            std::vector<std::string>{"market://details?id=net.kestrelworks.Lumarelle"});
}

TEST_F(ExitDialogTest, UnsafeIdsAndMissingPicturesGiveNoLinkOrThePlainDialog) {
  promotionFetched();
  // Each of the four ids holds a character that an app id cannot have, so the result is the same
  // whichever row is drawn. The picture itself is good, so the icons are there to be tapped.
  st().setStringForKey("rulesExitMetaResponce",
                       "<ids>$(reboot),a b,x;y,`z`</ids><img>" + kServer + "/exit.png</img>");
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->advance(3.1);
  open();
  ASSERT_TRUE(h->tapNode(panelPath() + "/text/exitAd_0"));
  // The tap still closes the dialog; only the link is left out.
  EXPECT_FALSE(dialog()->isOpen());
  EXPECT_TRUE(h->openedUrls().empty());

  // First no path at all, then a file that exists but does not decode. Both have to end in the
  // plain panel, not in a dialog without one.
  for (std::string path : {std::string("NULL"), h->writable() + "garbage.png"}) {
    SCOPED_TRACE(path);
    std::ofstream(h->writable() + "garbage.png") << "not a picture";
    st().setStringForKey("exitImagePath", path);
    h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
    h->advance(3.1);
    EXPECT_TRUE(dialog()->hasPanel());
    EXPECT_FALSE(dialog()->isPromotionVariant());
  }
}

TEST_F(ExitDialogTest, ClosingDuringALoadingScreenLeavesTheOwnerUnsqueezed) {
  for (bool loading : {false, true}) {
    SCOPED_TRACE(loading);
    SetUp();
    st().setBoolForKey("scaleY", true);
    // The banner's height: 1 - 96 / 960 = 0.9, the scale expected when the layer makes room for
    // it.
    st().setIntegerForKey("adData", 96); // 0.9 of the 960-pixel screen
    st().setBoolForKey("isOnLoading", loading);
    h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
    h->advance(3.1);
    open();
    // An open dialog hides the banner, so its owner is back at full height.
    EXPECT_EQ(host->getScaleY(), 1);
    h->clearTrace();
    h->back();
    auto names = bridgeNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "showAd");
    // During loading the closing still sends "showAd" first, but "hideAd" comes last, so the
    // banner stays away and the layer keeps its full height.
    EXPECT_EQ(names.back(), loading ? "hideAd" : "showAd");
    EXPECT_NEAR(host->getScaleY(), loading ? 1.0 : 0.9, 1e-6);
    TearDown();
  }
}

TEST_F(ExitDialogTest, ALateAnswerNeverReachesTheDialogOfALeftScene) {
  promotionFetched();
  http->holding = true;
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->step();
  // With the old listeners gone, the back key at the end could be answered only by one that the
  // late answer has added.
  h->director().getEventDispatcher().removeAllEventListeners();
  h->run(HostLayer::scene(HostLayer::Nothing));
  h->advance(1); // the fade ends, the old scene is released
  h->clearTrace();
  http->holding = false;
  h->step(2);
  // Shows that the held answers were really delivered after the scene had gone; without this the
  // checks below could pass with nothing having happened.
  EXPECT_FALSE(h->events("http").empty());
  EXPECT_FALSE(h->first("missing"));
  h->back(); // no dialog answers
  EXPECT_TRUE(h->events("bridge-out").empty());
}

// ------------------------------------------------------ more-games panel

struct PanelTest : ExitDialogTest {
  mainAd* panel() { return dynamic_cast<mainAd*>(h->find("HostLayer/mainAd")); }
  eng::Node* node(const std::string& path) {
    return h->find("HostLayer/mainAd/mainAdPort/" + path);
  }
  void build() {
    h->run(HostLayer::scene(HostLayer::MoreGames, &host));
    h->step();
  }
  // An empty string when no link has been opened, which lets a test expect "nothing" in the same
  // comparison.
  std::string lastUrl() const { return h->openedUrls().empty() ? "" : h->openedUrls().back(); }
};

TEST_F(PanelTest, WithoutStartRulesThePrivacyWindowComesInAndTapsWaitTwoSeconds) {
  build();
  EXPECT_FALSE(node("privacyBtn")->isVisible());
  EXPECT_FALSE(node("ad")->isVisible());
  EXPECT_FALSE(node("newImg")->isVisible());
  EXPECT_TRUE(st().getBoolForKey("isAdShowing"));
  h->advance(1.5);
  // About 655 is the window's resting height on the screen. Below 0, as other tests check, it is
  // out of sight.
  EXPECT_NEAR(node("modal")->getPosition().y, 655, 1); // in
  // Tapped at about 1.5 s, before the panel is ready, so this has to be ignored. The same tap
  // after two seconds closes the window.
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/modal/btnOk"));
  h->advance(0.6);
  EXPECT_TRUE(st().getBoolForKey("isAdShowing")); // not ready yet
  ASSERT_TRUE(panel()->isReady());
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/modal/btnOk"));
  h->advance(0.6);
  EXPECT_FALSE(st().getBoolForKey("isAdShowing"));
  EXPECT_FALSE(node("privacyBtn")->isVisible()); // switch A off, switch B on
}

TEST_F(PanelTest, BackKeyClosesThePrivacyWindowOnceOrTwiceThenOpensTheExitDialog) {
  struct Case {
    bool exitPicture;
    int pressesBeforeExit;
  };
  for (const Case c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.exitPicture);
    SetUp();
    if (c.exitPicture) {
      // Only the exit picture may arrive in this case, so the ad cannot come in and take the back
      // key first.
      downloads->files.erase(kServer + "/ad.png");
      downloads->files.erase(kServer + "/new.png");
      serve("", kDemoExit);
      fetch();
      st().setStringForKey("rulesMetaResponce", "NULL");
    }
    build();
    h->advance(2.1);
    EXPECT_EQ(panel()->isPromotionExit(), c.exitPicture);
    // With the plain exit panel one press is enough before the exit dialog; with the promotion's
    // it takes two, and the flag is already off after the first.
    for (int i = 0; i < c.pressesBeforeExit; ++i) {
      h->back();
      h->advance(0.6);
      EXPECT_FALSE(panel()->isExitOpen());
      EXPECT_FALSE(st().getBoolForKey("isAdShowing"));
    }
    EXPECT_LT(node("modal")->getPosition().y, 0); // gone
    h->clearTrace();
    h->back();
    EXPECT_TRUE(panel()->isExitOpen());
    // The whole list is compared, so opening the exit panel sends this one call and no other.
    EXPECT_EQ(bridgeNames(), std::vector<std::string>{"hideAd"});
    h->back();
    EXPECT_FALSE(panel()->isExitOpen());
    TearDown();
  }
}

TEST_F(PanelTest, TheAdComesInTheNewAppsCycleAndEachTapOpensItsApp) {
  promotionFetched();
  build();
  h->advance(1.5);
  EXPECT_TRUE(panel()->adIsShown());
  EXPECT_TRUE(node("privacyBtn")->isVisible()); // switch A on, switch B off
  EXPECT_TRUE(st().getBoolForKey("isAdShowing"));
  EXPECT_EQ(st().getIntegerForKey("useCase"), 1);

  // The new-apps picture steps through its four 120 × 120 frames every 0.7 s.
  auto* img = dynamic_cast<eng::Sprite*>(node("newImg"));
  std::set<int> frames;
  // Eight looks 0.7 s apart go twice round the four frames, so each should turn up. Frame 3, for
  // instance, is cut at (120, 120).
  for (int i = 0; i < 8; ++i) {
    int f = panel()->frame();
    frames.insert(f);
    EXPECT_EQ(img->getTextureRect().origin.x, 120 * (f % 2));
    EXPECT_EQ(img->getTextureRect().origin.y, 120 * (f / 2));
    EXPECT_EQ(img->getContentSize().width, 120);
    h->advance(0.7);
  }
  EXPECT_EQ(frames.size(), 4u);

  // While the ad is up a tap on the new apps is the privacy test's; the
  // back key closes only the ad.
  h->back();
  EXPECT_FALSE(panel()->isExitOpen());
  // Time for the ad to go out; until it has, the back key and the taps are not yet the panel's.
  h->advance(0.6);
  EXPECT_FALSE(panel()->adIsShown());
  EXPECT_FALSE(st().getBoolForKey("isAdShowing"));

  const std::array<std::string, 4> ids = {"net.kw.Train", "net.kw.Dino", "net.kw.Kitchen",
                                          "net.kw.Picnic"};
  for (int i = 0; i < 2; ++i) {
    // Read right before the tap, because the app opened is that of the frame showing at that
    // moment. The 0.7 s after it moves on to another frame, so the second round checks a different
    // id.
    int f = panel()->frame();
    ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/newImg"));
    EXPECT_EQ(lastUrl(), "market://details?id=" + ids[f]);
    h->advance(0.7);
  }

  h->back();
  EXPECT_TRUE(panel()->isExitOpen());
  h->advance(0.6);
  h->openedUrls().clear();
  // The panel has an exit panel of its own under mainAd, separate from the exitMenu dialog that
  // the other screens carry.
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/exitMenuPort/text/rateus"));
  EXPECT_EQ(lastUrl(), "market://details?id=net.kestrelworks.Lumarelle");
  EXPECT_FALSE(panel()->isExitOpen());
}

TEST_F(PanelTest, TheAdsCrossClosesItAndTheAdOpensItsApp) {
  for (bool onCross : {true, false}) {
    SCOPED_TRACE(onCross);
    SetUp();
    promotionFetched();
    build();
    h->advance(2.1);
    ASSERT_TRUE(panel()->adIsShown());
    ASSERT_TRUE(h->tapNode(onCross ? "HostLayer/mainAd/mainAdPort/ad/cross"
                                   : "HostLayer/mainAd/mainAdPort/ad"));
    // The ad goes out before its link opens, so the address can be checked only after this wait.
    h->advance(0.6);
    EXPECT_FALSE(panel()->adIsShown());
    EXPECT_FALSE(st().getBoolForKey("isAdShowing"));
    EXPECT_EQ(lastUrl(), onCross ? "" : "market://details?id=net.kw.Pony");
    TearDown();
  }
}

TEST_F(PanelTest, WithBothSwitchesOnNothingComesInAndTheNewAppsReactAtOnce) {
  promotionFetched();
  // The first two fields are the two switches, both on here. The pictures are already fetched, so
  // the switches alone keep the ad and the privacy window away.
  st().setStringForKey("rulesMetaResponce", "on|on|1|1|1|net.kw.Train,b.c,d.e,f.g|" + kServer +
                                                "/new.png|a.b|" + kServer + "/ad.png");
  build();
  h->advance(2.1);
  EXPECT_FALSE(panel()->adIsShown());
  EXPECT_FALSE(st().getBoolForKey("isAdShowing"));
  EXPECT_LT(node("modal")->getPosition().y, 0);
  const std::array<std::string, 4> ids = {"net.kw.Train", "b.c", "d.e", "f.g"};
  const int f = panel()->frame();
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/newImg"));
  EXPECT_EQ(lastUrl(), "market://details?id=" + ids[f]);
}

TEST_F(PanelTest, ThePrivacyLinkOpensThePolicyPageAndKeepsTheAdFlag) {
  promotionFetched();
  // With no ad or new-apps picture to be had, the ad cannot cover the privacy button.
  downloads->files.clear();
  st().setBoolForKey("downloadAdImageComplete", false);
  st().setBoolForKey("downloadThumbImageComplete", false);
  promo::setPrivacyPolicyAddress("http://promo.test/privacy/");
  build();
  h->advance(2.1);
  ASSERT_TRUE(node("privacyBtn")->isVisible());
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/privacyBtn"));
  h->advance(1.1);
  EXPECT_FALSE(node("privacyBtn")->isVisible());
  EXPECT_TRUE(node("modal/link")->isVisible());
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/modal/link"));
  EXPECT_EQ(lastUrl(), "http://promo.test/privacy/");
  EXPECT_TRUE(node("privacyBtn")->isVisible());
  EXPECT_FALSE(node("modal/link")->isVisible());
  // The flag is checked a full second after the link was tapped, so that a late change by the
  // leaving window would be noticed.
  h->advance(1);
  EXPECT_TRUE(st().getBoolForKey("isAdShowing"));

  // Without an address nothing opens.
  promo::setPrivacyPolicyAddress("");
  promo::setServerAddress("");
  h->openedUrls().clear();
  build();
  h->advance(2.1);
  ASSERT_TRUE(h->tapNode("HostLayer/mainAd/mainAdPort/modal/link"));
  EXPECT_TRUE(h->openedUrls().empty());
}

// After a good fetch the server starts answering 200 with nothing: the
// dialog and the panel treat that as a failed request and show their plain
// variants, and the panel leaves the stored timings alone.
TEST_F(PanelTest, EmptyAnswersGiveThePlainScreens) {
  promotionFetched();
  serve("", "");
  h->run(HostLayer::scene(HostLayer::ExitDialog, &host));
  h->advance(3.1);
  EXPECT_TRUE(dialog()->hasPanel());
  EXPECT_FALSE(dialog()->isPromotionVariant());

  // 7 is neither the demo answer's 4 nor the 5 of a run without rules, so anything the panel
  // writes would show.
  st().setIntegerForKey("load", 7);
  build();
  h->advance(1.5);
  EXPECT_FALSE(panel()->adIsShown());
  EXPECT_FALSE(node("privacyBtn")->isVisible());
  EXPECT_NEAR(node("modal")->getPosition().y, 655, 1); // the privacy window came in
  EXPECT_EQ(st().getIntegerForKey("load"), 7);
  EXPECT_FALSE(panel()->isPromotionExit());
}

TEST_F(PanelTest, PicturesThatDoNotDecodeShowNothing) {
  promotionFetched();
  // The settings still say that the pictures arrived; only their bytes are spoilt. The panel can
  // therefore find out only by decoding them.
  for (const char* name : {"adImage.png", "newImage.png", "exitImage.png"})
    std::ofstream(h->writable() + name) << "\x89PNG but not really";
  build();
  h->advance(3);
  EXPECT_FALSE(node("ad")->isVisible());
  EXPECT_FALSE(panel()->adIsShown());
  // The frame cycle never starts without a picture, even after three seconds.
  EXPECT_EQ(panel()->frame(), 0);
  EXPECT_TRUE(panel()->hasExitPanel());
  EXPECT_FALSE(panel()->isPromotionExit());
}

TEST_F(PanelTest, ALateAnswerNeverReachesThePanelOfALeftMainMenu) {
  promotionFetched();
  http->holding = true;
  build();
  // As in the exit dialog's test, nothing of the old scene may hear a key once it has been left.
  h->director().getEventDispatcher().removeAllEventListeners();
  h->run(HostLayer::scene(HostLayer::Nothing));
  h->advance(1);
  h->clearTrace();
  http->holding = false;
  h->step(2);
  // The trace was cleared after the requests went out, so these two are the held answers arriving.
  EXPECT_EQ(h->events("http").size(), 2u);
  EXPECT_TRUE(h->events("setting").empty()); // no "useCase" written by a gone panel
  EXPECT_FALSE(h->first("missing"));
}

// ------------------------------------------------------- parental gate

// Every link that leaves the game, played as a child would reach it.
struct GateTest : ExitDialogTest {
  struct Link {
    const char* name;
    std::function<void(GateTest&)> reach; // builds the screen, waits, taps the link
    std::string url;                      // a final '*' stands for the rest of it
  };
  static bool matches(const std::string& url, const std::string& want) {
    // A final '*' turns the comparison into "starts with". The exit icon needs it: its row is
    // random, so the right icon may be net.kw.Bakery or net.kw.Ocean.
    if (!want.empty() && want.back() == '*')
      return url.rfind(want.substr(0, want.size() - 1), 0) == 0;
    return url == want;
  }
  static std::vector<Link> links() {
    // The entries returned below copy these two helpers, because they are called after links() has
    // returned.
    auto panel = [](GateTest& t) {
      t.promotionFetched();
      t.h->run(HostLayer::scene(HostLayer::MoreGames, &t.host));
      t.h->advance(2.1);
    };
    auto exitDialog = [](GateTest& t, const char* button) {
      t.promotionFetched();
      t.h->run(HostLayer::scene(HostLayer::ExitDialog, &t.host));
      t.h->advance(3.1);
      t.open();
      // A failed ASSERT leaves only this function, not the test that called it; the checks that
      // follow in the test then run as well.
      ASSERT_TRUE(t.h->tapNode(t.panelPath() + "/text/" + button));
    };
    return {
        {"more fun",
         [](GateTest& t) {
           t.h->run(screens::mainMenu());
           t.h->advance(1.1);
           ASSERT_TRUE(t.h->tapNode("MainMenu/MainMenu/moreFun"));
         },
         "market://search?q=pub:Kestrel+Works"},
        {"the panel's ad",
         [panel](GateTest& t) {
           panel(t);
           ASSERT_TRUE(t.h->tapNode("HostLayer/mainAd/mainAdPort/ad"));
           t.h->advance(0.6); // the ad goes out first
         },
         "market://details?id=net.kw.Pony"},
        {"the new apps",
         [panel](GateTest& t) {
           panel(t);
           t.h->back(); // the ad goes
           t.h->advance(0.6);
           while (t.panel()->frame() != 1) t.h->step();
           // The wait above stops at frame 1, which is the second app of the demo answer, so one
           // fixed address can be expected.
           ASSERT_TRUE(t.h->tapNode("HostLayer/mainAd/mainAdPort/newImg"));
         },
         "market://details?id=net.kw.Dino"},
        {"the privacy page",
         [](GateTest& t) {
           promo::setPrivacyPolicyAddress("http://promo.test/privacy/");
           t.h->run(HostLayer::scene(HostLayer::MoreGames, &t.host));
           t.h->advance(2.1);
           ASSERT_TRUE(t.h->tapNode("HostLayer/mainAd/mainAdPort/modal/link"));
         },
         "http://promo.test/privacy/"},
        {"rate us", [exitDialog](GateTest& t) { exitDialog(t, "rateus"); },
         "market://details?id=net.kestrelworks.Lumarelle"},
        {"an exit icon", [exitDialog](GateTest& t) { exitDialog(t, "exitAd_1"); },
         "market://details?id=net.kw.*"},
    };
  }
  mainAd* panel() { return dynamic_cast<mainAd*>(h->find("HostLayer/mainAd")); }
  mainAd* panelOfTheMenu() { return dynamic_cast<mainAd*>(h->find("MainMenu/mainAd")); }
  // To be called after SetUp(), which starts a new harness, and before the tap on the link.
  void gateOn() { st().setBoolForKey(ParentalGate::kSettingKey, true); }
  // A point of the node that no key of the question covers.
  eng::Vec2 besideTheKeys(eng::Node* node) {
    // The node's opposite corners taken to world space, so that nodes under different parents can
    // be compared.
    auto box = [](eng::Node* n) {
      eng::Vec2 a = n->convertToWorldSpace({0, 0});
      eng::Size z = n->getContentSize();
      eng::Vec2 b = n->convertToWorldSpace({z.width, z.height});
      return eng::Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    eng::Rect r = box(node);
    // Tries points a tenth of the node apart, starting away from its edge, until one lies outside
    // all ten keys. The question must be showing, since each key is looked up by its path.
    for (double fy = 0.1; fy < 1; fy += 0.1)
      for (double fx = 0.1; fx < 1; fx += 0.1) {
        eng::Vec2 p{r.origin.x + fx * r.size.width, r.origin.y + fy * r.size.height};
        bool free = true;
        for (int d = 0; d < 10; ++d)
          free =
              free &&
              !box(h->find("ParentalGate/question/board/key" + std::to_string(d))).containsPoint(p);
        if (free) return p;
      }
    // Marks the test as failed but still gives a point back, so the caller can go on.
    ADD_FAILURE() << "every point of " << node->getName() << " is under a key";
    return r.origin;
  }
  bool tapKey(int digit) {
    return h->tapNode("ParentalGate/question/board/key" + std::to_string(digit));
  }
};

// Off: one tap opens the link as ever. On: the tap brings the question and
// opens nothing; the right digits open exactly that link.
TEST_F(GateTest, EveryLinkOpensAtOnceWhenOffAndAfterTheRightAnswerWhenOn) {
  for (const auto& link : links()) {
    // Off comes first and proves that the link works by itself; otherwise the silence with the
    // gate on would prove nothing.
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(link.name) + (on ? ", gate on" : ", gate off"));
      SetUp();
      if (on) gateOn();
      link.reach(*this);
      if (!on) {
        ASSERT_EQ(h->openedUrls().size(), 1u);
        EXPECT_TRUE(matches(h->openedUrls()[0], link.url)) << h->openedUrls()[0];
        EXPECT_EQ(ParentalGate::shown(), nullptr);
        TearDown();
        continue;
      }
      EXPECT_TRUE(h->openedUrls().empty());
      ParentalGate* gate = ParentalGate::shown();
      ASSERT_NE(gate, nullptr);
      // The digits are entered in order, and the last right one opens the link and closes the
      // question without a further tap.
      for (int d : gate->answer()) ASSERT_TRUE(tapKey(d));
      ASSERT_EQ(h->openedUrls().size(), 1u);
      EXPECT_TRUE(matches(h->openedUrls()[0], link.url)) << h->openedUrls()[0];
      // The trace is checked too, so that the link is opened once and not twice.
      EXPECT_EQ(h->events("open-url").size(), 1u);
      EXPECT_EQ(ParentalGate::shown(), nullptr);
      TearDown();
    }
  }
}

// A back-key listener added while the question shows (the menu's exit
// dialog when its rules are answered late, or any other) gets no back key
// until the question has gone; the key that closes the question opens
// nothing; the next one is the screen's again.
TEST_F(GateTest, ABackKeyListenerAddedUnderTheQuestionWaitsForItToGo) {
  struct Late {
    const char* name;
    // Adds the listener once the question shows; gives whether it has had a key.
    std::function<std::function<bool()>(GateTest&)> listen;
  };
  auto probe = [](GateTest& t, bool onTheScreen) {
    // The count is shared between the listener and the returned check, because both live on after
    // this function has ended.
    auto presses = std::make_shared<int>(0);
    auto l = eng::KeyListener::create();
    l->onKeyPressed = [presses](eng::KeyCode) { ++*presses; };
    auto& events = t.h->director().getEventDispatcher();
    if (onTheScreen)
      events.addEventListenerWithSceneGraphPriority(l, t.h->find("MainMenu"));
    else
      events.addEventListenerWithFixedPriority(l, 3); // as the exit dialogs'
    return std::function<bool()>([presses] { return *presses > 0; });
  };
  const Late cases[] = {
      {"at a fixed priority", [probe](GateTest& t) { return probe(t, false); }},
      {"on the screen's layer", [probe](GateTest& t) { return probe(t, true); }},
      {"the menu's exit dialog, its rules answered late",
       [](GateTest& t) {
         auto& events = t.h->director().getEventDispatcher();
         // The number of key listeners before and after shows that the late answer really added
         // the exit dialog's listener while the question was up.
         std::size_t before = events.ordered<eng::KeyListener>().size();
         t.http->holding = false;
         t.h->advance(2); // the ad comes in under the question
         EXPECT_EQ(events.ordered<eng::KeyListener>().size(), before + 1);
         auto* menuPanel = t.panelOfTheMenu();
         // On the menu a back key closes the ad before it opens the exit dialog, so an ad that has
         // begun to fade counts as a key received, just as an open exit panel does.
         return std::function<bool()>([menuPanel] {
           auto* ad = menuPanel->getChildByName("mainAdPort")->getChildByName("ad");
           return menuPanel->isExitOpen() || ad->getOpacity() < 251;
         });
       }},
  };
  for (const Late& late : cases) {
    SCOPED_TRACE(late.name);
    SetUp();
    gateOn();
    promotionFetched();
    // Held after the first fetch and before the menu is built, so that only the menu's own
    // requests wait.
    http->holding = true;    // the menu's rules wait
    // The tests rely on the first entry being the main menu's link; a new entry must not be put
    // before it.
    links()[0].reach(*this); // more fun, on the main menu
    ASSERT_NE(ParentalGate::shown(), nullptr);
    auto gotAKey = late.listen(*this);
    ASSERT_NE(ParentalGate::shown(), nullptr);
    h->back();
    EXPECT_EQ(ParentalGate::shown(), nullptr);
    h->advance(1);
    // Asked a full second after the question closed: the same key press must not reach the
    // listener late either.
    EXPECT_FALSE(gotAKey());
    EXPECT_TRUE(h->openedUrls().empty());
    // The question is gone, so this press belongs to the screen again.
    h->back();
    h->advance(1);
    EXPECT_TRUE(gotAKey());
    TearDown();
  }
}

// A wrong digit, the way back and the back key each close the question and
// open nothing; while it is up, nothing underneath answers a touch or the
// back key.
TEST_F(GateTest, AWrongAnswerOrAWayBackOpensNothing) {
  enum Leave { WrongDigit, BackButton, BackKey };
  for (Leave leave : {WrongDigit, BackButton, BackKey}) {
    SCOPED_TRACE(leave);
    SetUp();
    gateOn();
    links()[0].reach(*this); // more fun, on the main menu
    ParentalGate* gate = ParentalGate::shown();
    ASSERT_NE(gate, nullptr);
    h->advance(0.5);
    // Kept for the end of the round, where Play is tapped again to show that the menu answers once
    // more.
    auto* play = h->find("MainMenu/MainMenu/Play");
    ASSERT_NE(play, nullptr);
    // A point under a key would enter a digit and spoil the count checked below, so a free part of
    // Play is tapped.
    h->tap(besideTheKeys(play)); // Play, under the question
    h->advance(1);
    EXPECT_NE(h->find("MainMenu"), nullptr);
    ASSERT_TRUE(tapKey(gate->answer()[0])); // one right digit is not enough
    EXPECT_EQ(gate->entered(), 1);
    switch (leave) {
    case WrongDigit:
      // One more than the right digit, with 9 going round to 0: always a single digit and never
      // the right one.
      ASSERT_TRUE(tapKey((gate->answer()[1] + 1) % 10));
      break;
    case BackButton:
      ASSERT_TRUE(h->tapNode("ParentalGate/question/board/back"));
      break;
    case BackKey:
      h->back();
      break;
    }
    EXPECT_EQ(ParentalGate::shown(), nullptr);
    // shown() is null at once, but the node is looked for only after a step, which gives it time
    // to leave the tree.
    h->step();
    EXPECT_EQ(h->find("ParentalGate"), nullptr);
    EXPECT_TRUE(h->openedUrls().empty());
    EXPECT_TRUE(h->events("open-url").empty());
    auto* menuPanel = dynamic_cast<mainAd*>(h->find("MainMenu/mainAd"));
    ASSERT_NE(menuPanel, nullptr);
    EXPECT_FALSE(menuPanel->isExitOpen()); // the back key was the question's
    // And the menu is the child's again.
    h->tap(*h->worldCentre(play));
    // Time for the change of scene that the tap on Play starts.
    h->advance(1);
    EXPECT_NE(h->find("GamePlaySceneSelection"), nullptr);
    TearDown();
  }
}

} // namespace
