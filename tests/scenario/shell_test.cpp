// The shell: start values, the loading screen, banner squeezing, the sound
// button and the Java-part bridge, on a bare screen built on the common base.
#include "harness.h"

#include "app/AppDelegate.h"
#include "base/loadAd.h"
#include "engine/action.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "base/NDKHelper.h"
#include "screens/Policy.h"

#include <gtest/gtest.h>

namespace {

// The smallest screen on the common base.
class BareLayer : public loadAd {
public:
  static std::shared_ptr<eng::Scene> scene(BareLayer** out) {
    auto s = eng::Scene::create();
    auto l = std::make_shared<BareLayer>();
    l->setName("BareLayer");
    *out = l.get();
    s->addChild(l);
    return s;
  }
};

// A Java part that records what it was sent and answers when told.
class FakeJava : public eng::JavaTransport {
public:
  std::vector<std::string>* sent;
  std::vector<std::string> inbox;
  explicit FakeJava(std::vector<std::string>* s) : sent(s) {}
  bool send(const std::string& e) override {
    sent->push_back(e);
    return true;
  }
  void poll() override {
    auto q = std::move(inbox);
    inbox.clear();
    for (auto& e : q)
      if (receiver_) receiver_(e);
  }
};

std::vector<std::string> names(const harness::Harness& h) {
  std::vector<std::string> out;
  for (auto& r : h.events("bridge-out")) {
    std::string e = r.str("envelope");
    auto a = e.find("\"calling_method_name\":\"") + 23;
    out.push_back(e.substr(a, e.find('"', a) - a));
  }
  return out;
}

double firstTime(const harness::Harness& h, const std::string& envelopePart, double after = -1) {
  for (auto& r : h.events("bridge-out"))
    if (r.t > after && r.str("envelope").find(envelopePart) != std::string::npos) return r.t;
  return -1;
}

struct ShellTest : ::testing::Test {
  std::vector<std::string> sent;
  FakeJava* java = nullptr;
  std::unique_ptr<harness::Harness> h;
  BareLayer* layer = nullptr;

  void SetUp() override {
    harness::Options o;
    auto j = std::make_unique<FakeJava>(&sent);
    java = j.get();
    o.java = std::move(j);
    sent.clear();
    h.reset(); // one harness at a time: it owns the director
    h = std::make_unique<harness::Harness>(std::move(o));
    NDKHelper::clear();
    NDKHelper::attachTransport();
    Policy::writeStartValues();
  }
  void TearDown() override { NDKHelper::clear(); }
  void start() { h->run(BareLayer::scene(&layer)); }
};

TEST_F(ShellTest, StartValuesAreWrittenWhateverTheLastRunStored) {
  auto& s = h->settings();
  s.setBoolForKey("soundState", false);
  s.setBoolForKey("scaleY", true);
  s.setIntegerForKey("useCase", 7);
  s.setIntegerForKey("load", 1);
  Policy::writeStartValues();
  EXPECT_TRUE(s.getBoolForKey("soundState"));
  EXPECT_TRUE(s.getBoolForKey("effectState"));
  EXPECT_FALSE(s.getBoolForKey("scaleY", true));
  EXPECT_FALSE(s.getBoolForKey("bannerAllowed", true));
  EXPECT_EQ(s.getIntegerForKey("useCase"), 2);
  EXPECT_EQ(s.getIntegerForKey("load"), 5);
  EXPECT_EQ(s.getIntegerForKey("show"), 1);
}

// The loading screen with each use case: when the bar starts and ends, when
// the request to show goes out, when the screen goes.
struct UseCase {
  int useCase, load, show;
  double requestAt; // "loadAdMobInterstitial", seconds after the screen was built
  double goneAt;    // the screen removed
};

// A level started straight away begins from what the start sequence leaves,
// not from the promotion pictures and switches of an earlier run.
TEST_F(ShellTest, StartingAtALevelBeginsFromTheStartSequencesState) {
  auto& s = h->settings();
  s.setStringForKey("adImagePath", "/old/run/adImage.png");
  s.setStringForKey("rulesMetaResponce", "promotion=on|x=on|3|9|9");
  s.setBoolForKey("downloadAdImageComplete", true);
  s.setBoolForKey("downloadExitImageComplete", true);
  s.setBoolForKey("laodingImages", false);
  s.setBoolForKey("soundState", false);
  s.setIntegerForKey("useCase", 3);
  AppDelegate::startAtLevel(1);
  EXPECT_EQ(s.getStringForKey("adImagePath"), "NULL");
  EXPECT_EQ(s.getStringForKey("rulesMetaResponce"), "NULL");
  EXPECT_FALSE(s.getBoolForKey("downloadAdImageComplete", true));
  EXPECT_FALSE(s.getBoolForKey("downloadExitImageComplete", true));
  EXPECT_TRUE(s.getBoolForKey("laodingImages", false));
  EXPECT_TRUE(s.getBoolForKey("soundState", false));
  EXPECT_EQ(s.getIntegerForKey("useCase"), 2);
  EXPECT_NE(h->find("GamePlaySceneCollectMoney"), nullptr);
}

TEST_F(ShellTest, LoadingScreenTimingsForEachUseCase) {
  const UseCase cases[] = {
      {2, 5, 1, 2.0, 6.2}, // the start values
      {1, 3, 2, 3.0, 4.2}, // the bar fills in 3 s; ask after 3 s
      {3, 5, 1, 0.2, 0.4}, // at once
      {9, 2, 0, 1.0, 3.2}, // unknown: ends like case 2 instead of never
      // The server's waits are kept to 0 … 30 s: a level stays playable and
      // no wait overflows.
      {2, 2147483647, 2147483647, 31.0, 31.2},
      {1, -5, -3, 1.0, 1.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("useCase " + std::to_string(c.useCase));
    SetUp();
    h->settings().setIntegerForKey("useCase", c.useCase);
    h->settings().setIntegerForKey("load", c.load);
    h->settings().setIntegerForKey("show", c.show);
    start();
    double t0 = h->director().getGameTime();
    layer->loadInterAd(layer, nullptr);
    EXPECT_TRUE(layer->isLoadingScreenShown());
    EXPECT_TRUE(h->settings().getBoolForKey("isOnLoading"));
    ASSERT_TRUE(h->advanceUntil([&] { return !layer->isLoadingScreenShown(); }, 40));
    EXPECT_NEAR(h->director().getGameTime() - t0, c.goneAt, 1.5 / 30);
    EXPECT_FALSE(h->settings().getBoolForKey("isOnLoading", true));
    h->advance(3);
    double req = firstTime(*h, "loadAdMobInterstitial");
    ASSERT_GE(req, 0);
    EXPECT_NEAR(req - t0, c.requestAt, 1.5 / 30);
    EXPECT_GE(firstTime(*h, "requestAdMobInterstitial"), 0);
    TearDown();
  }
}

TEST_F(ShellTest, TheBarWaitsOneSecondThenFills) {
  start();
  layer->loadInterAd(layer, nullptr);
  eng::Node* bg = layer->getChildByName("AdloadingScreen");
  ASSERT_NE(bg, nullptr);
  eng::ProgressBar* found = nullptr;
  for (auto& c : bg->getChildren())
    if (auto* p = dynamic_cast<eng::ProgressBar*>(c.get())) found = p;
  ASSERT_NE(found, nullptr);
  h->advance(1.0);
  EXPECT_DOUBLE_EQ(found->getPercentage(), 0);
  h->advance(2.5);
  EXPECT_NEAR(found->getPercentage(), 50, 1);
}

TEST_F(ShellTest, CloseMessageAfterTheScreenWentOnlyRescalesAndClearsTheFlag) {
  start();
  layer->loadInterAd(layer, nullptr);
  h->advance(7);
  ASSERT_FALSE(layer->isLoadingScreenShown());
  h->settings().setBoolForKey("isOnLoading", true);
  java->inbox.push_back("{\"calling_method_name\":\"onCloseReturn\"}");
  h->step(3);
  EXPECT_FALSE(h->settings().getBoolForKey("isOnLoading", true));
  EXPECT_FALSE(layer->isLoadingScreenShown());
}

TEST_F(ShellTest, CloseMessageEndsTheLoadingScreenEarly) {
  start();
  layer->loadInterAd(layer, nullptr);
  h->advance(2.1); // the request to show has gone out
  java->inbox.push_back("{\"calling_method_name\":\"onCloseReturn\"}");
  h->step(3);
  EXPECT_FALSE(layer->isLoadingScreenShown());
  EXPECT_FALSE(h->settings().getBoolForKey("isOnLoading", true));
}

TEST_F(ShellTest, BannerSqueezesTheLayer) {
  // 96 banner pixels on a 1920-pixel-high device leave 95 % of the height.
  harness::Options o;
  o.renderer = eng::makeNullRenderer(1080, 1920);
  auto j = std::make_unique<FakeJava>(&sent);
  java = j.get();
  o.java = std::move(j);
  h.reset();
  h = std::make_unique<harness::Harness>(std::move(o));
  NDKHelper::attachTransport();
  start();
  h->settings().setBoolForKey("bannerAllowed", true);
  h->settings().setBoolForKey("scaleY", false);
  layer->setSceneScale(layer);
  EXPECT_NE(firstTime(*h, "loadAdMobBanner"), -1);
  java->inbox.push_back("{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{"
                        "\"bundleid\":\"96\"}}");
  h->step(2);
  EXPECT_EQ(h->settings().getIntegerForKey("adData"), 96);
  EXPECT_TRUE(h->settings().getBoolForKey("scaleY"));
  layer->setSceneScale(layer);
  EXPECT_NEAR(layer->getScaleY(), 0.95, 1e-6);
  EXPECT_EQ(names(*h).back(), "showAd");
}

// The bridge takes heights of up to six digits; one that leaves the game less
// than half of the 960-pixel screen is ignored and the scene keeps its height.
TEST_F(ShellTest, BannerThatLeavesNoRoomIsIgnored) {
  struct Case {
    int height;
    double scale;
    bool shown;
  };
  for (const Case c : {Case{96, 0.9, true}, Case{480, 0.5, true}, Case{481, 1, false},
                       Case{960, 1, false}, Case{999999, 1, false}}) {
    SCOPED_TRACE(c.height);
    SetUp();
    start();
    h->settings().setBoolForKey("scaleY", true);
    h->settings().setIntegerForKey("adData", c.height);
    layer->setSceneScale(layer);
    EXPECT_NEAR(layer->getScaleY(), c.scale, 1e-6);
    EXPECT_EQ(firstTime(*h, "showAd") >= 0, c.shown);
  }
}

// A timer of the screen that is fading out must not switch the touches of
// the screen coming in, whichever way it switches them.
TEST_F(ShellTest, ALeavingScreenDoesNotChangeTheNextOnesTouches) {
  for (bool incomingBlocks : {true, false}) {
    SCOPED_TRACE(incomingBlocks);
    SetUp();
    start();
    h->step();
    layer->runAction(eng::seq(eng::delay(0.2), eng::call([l = layer, incomingBlocks] {
                                incomingBlocks ? l->enableSceneTouch() : l->disableSceneTouch();
                              })));
    BareLayer* next = nullptr;
    auto scene = BareLayer::scene(&next);
    if (incomingBlocks) next->disableSceneTouch();
    layer->runScene(scene);
    h->advance(0.4); // the old screen's timer fires during the fade
    EXPECT_EQ(h->settings().getBoolForKey("touchState", true), !incomingBlocks);
    next->enableSceneTouch(); // the screen on stage still switches its own
    EXPECT_TRUE(h->settings().getBoolForKey("touchState", false));
  }
}

TEST_F(ShellTest, BundleidThatIsNoNumberChangesNothing) {
  start();
  h->settings().setBoolForKey("bannerAllowed", true);
  layer->setSceneScale(layer);
  for (const char* bad : {"\"9x6\"", "\"\"", "\"-5\"", "96", "\"99999999999\""}) {
    java->inbox.push_back(std::string("{\"calling_method_name\":\"returnFromBanner\","
                                      "\"calling_method_params\":{\"bundleid\":") +
                          bad + "}}");
    h->step(2);
    EXPECT_EQ(h->settings().getIntegerForKey("adData"), 0) << bad;
    EXPECT_FALSE(h->settings().getBoolForKey("scaleY")) << bad;
  }
}

TEST_F(ShellTest, InvalidJsonFromJavaIsDropped) {
  start();
  java->inbox.push_back("{not json");
  java->inbox.push_back("");
  java->inbox.push_back("[1,2]");
  h->step(2);
  EXPECT_EQ(h->events("bridge-in").size(), 3u);
}

// What the Java part sends reaches the log printable, whatever it holds.
TEST_F(ShellTest, MessagesFromJavaReachTheLogWithoutControlCharacters) {
  std::vector<std::string> lines;
  eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
  start();
  java->inbox.push_back("\x1b]2;owned\x07\x1b[2J");
  java->inbox.push_back("{\"calling_method_name\":\"\x1b[31mred\x9b\"}");
  h->step(2);
  eng::setLogSink(nullptr);
  bool quoted = false;
  for (const auto& line : lines) {
    for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << line;
    quoted = quoted || line.find("\\x1b") != std::string::npos;
  }
  EXPECT_TRUE(quoted) << "the log names what came, escaped";
}

TEST_F(ShellTest, CallbackOfAGoneScreenIsNotCalled) {
  start();
  bool called = false;
  {
    auto n = eng::Node::create();
    NDKHelper::AddSelector(
        "g", "hello", [&](eng::Node*, const bridge::Value&) { called = true; }, n.get());
  }
  java->inbox.push_back("{\"calling_method_name\":\"hello\"}");
  h->step(3);
  EXPECT_FALSE(called);
  NDKHelper::AddSelector(
      "g", "hello", [&](eng::Node*, const bridge::Value&) { called = true; }, layer);
  java->inbox.push_back("{\"calling_method_name\":\"hello\",\"calling_method_params\":{\"a\":1}}");
  h->step(3);
  EXPECT_TRUE(called);
}

TEST(Envelope, IsCompactOrderedAndAsciiEscaped) {
  struct Case {
    std::string name;
    bridge::Value params;
    std::string expected;
  };
  const Case cases[] = {
      {"hideAd", {}, R"({"calling_method_name":"hideAd"})"},
      {"loadAdMobBanner", bridge::Value::dictionary({{"bundleid", "loadADMob"}}),
       R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"},
      {"x",
       bridge::Value::dictionary({{"list", bridge::Value::array({1, "two"})},
                                  {"inner", bridge::Value::dictionary({{"k", true}})}}),
       R"({"calling_method_name":"x","calling_method_params":{"list":[1,"two"],"inner":{"k":true}}})"},
      {"say", bridge::Value::dictionary({{"t", "Café 😀"}}),
       R"({"calling_method_name":"say","calling_method_params":{"t":"Caf\u00E9 \uD83D\uDE00"}})"},
      {"empty", bridge::Value::dictionary(), R"({"calling_method_name":"empty"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(buildEnvelope(c.name, c.params), c.expected);
}

TEST_F(ShellTest, EmptyNameSendsNothing) {
  start();
  SendMessageWithParams("");
  EXPECT_TRUE(sent.empty());
  SendMessageWithParams("showAd");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], R"({"calling_method_name":"showAd"})");
}

TEST_F(ShellTest, SoundButtonRules) {
  start();
  layer->addSoundButton(40, 60, layer);
  auto* item = layer->soundButton();
  ASSERT_NE(item, nullptr);
  // Dead while the scene has touches off.
  layer->disableSceneTouch();
  layer->toggleSound();
  EXPECT_TRUE(h->settings().getBoolForKey("soundState"));
  layer->enableSceneTouch();
  // Off keeps the music playing, at volume 0.
  h->director().audio().playBackgroundMusic("sounds/bg.mp3", true);
  h->tap({40, 60});
  EXPECT_FALSE(h->settings().getBoolForKey("soundState", true));
  EXPECT_FLOAT_EQ(h->director().audio().getBackgroundMusicVolume(), 0.0f);
  EXPECT_EQ(h->director().audio().currentMusic(), "sounds/bg.mp3");
  // A new screen reads the switch: its button shows off, effects still play.
  BareLayer* next = nullptr;
  h->director().replaceScene(BareLayer::scene(&next));
  h->advance(0.6);
  next->addSoundButton(40, 60, next);
  EXPECT_NE(next->soundButton()->getTexture()->path.find("soundOff.png"), std::string::npos);
  next->playEffect("sounds/selection.mp3");
  EXPECT_TRUE(h->played("sounds/selection.mp3"));
  h->tap({40, 60});
  EXPECT_FLOAT_EQ(h->director().audio().getBackgroundMusicVolume(), 1.0f);
}

} // namespace
