// The desktop Java part driven through the director, headless.
#include "platform/desktop/java_part.h"
#include "platform/desktop/overlay_nodes.h"

#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using desktop::DesktopJavaPart;
using eng::Director;

namespace {

// mkdtemp writes the final name into its argument, so the pattern goes into a buffer of its own
// with a closing zero. An empty path means that no folder was made.
fs::path makeTempFolder(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? fs::path(made) : fs::path();
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* kBannerLoad =
    R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})";
// An interstitial takes two messages: this request, then the load that uses it up. The cases below
// expect a load without a request to show nothing.
const char* kRequest =
    R"({"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})";
const char* kLoad =
    R"({"calling_method_name":"loadAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})";
const char* kShowAd = R"({"calling_method_name":"showAd"})";
const char* kHideAd = R"({"calling_method_name":"hideAd"})";
const char* kSavePhoto = R"({"calling_method_name":"savePhoto"})";
// The one envelope here that travels the other way: the tests receive it and do not send it.
const char* kClosed = R"({"calling_method_name":"onCloseReturn"})";

// Serves for answers received as well as expected ones; t is game time in seconds.
struct Answer {
  double t;
  std::string envelope;
};

// Runs a director on the null renderer with the stand-in as its transport.
class JavaPartHarness : public ::testing::Test {
protected:
  // Called by each test rather than from SetUp, because the ads switch and the output size differ
  // between tests.
  void start(bool answerAds, int pixelW = 640, int pixelH = 960) {
    root_ = makeTempFolder("lumarelle-java");
    eng::Services s;
    s.renderer = eng::makeNullRenderer(pixelW, pixelH);
    s.writablePath = root_.string();
    s.contentRoot = root_.string();
    auto java = std::make_unique<DesktopJavaPart>(answerAds);
    // Kept before the part moves into the services; it is valid until TearDown resets the
    // director.
    java_ = java.get();
    java_->setReceiver([this](const std::string& e) {
      // The game time is noted on arrival, so a test can check when an answer came and not only
      // what it said.
      answers_.push_back({Director::instance().getGameTime(), e});
    });
    s.java = std::move(java);
    // The expected times in Exchanges count from zero, so they rely on game time starting afresh
    // here.
    Director::instance().reset(std::move(s));
    Director::instance().runWithScene(eng::Scene::create());
  }
  void TearDown() override {
    // The director lets go of its services first, as they use the folder removed next and a
    // receiver that points at this fixture. The folder's name is empty in a test that did not call
    // start().
    Director::instance().reset({});
    if (!root_.empty()) fs::remove_all(root_);
  }
  // A failed ASSERT leaves only this helper, not the test. Malformed envelopes go through here
  // too, so send() has to return true even for those that are dropped later.
  void send(const std::string& envelope) { ASSERT_TRUE(java_->send(envelope)); }
  void runFor(double seconds) {
    auto& d = Director::instance();
    // The loop below allows 1e-9 of slack, since summed frame times can end a hair under the
    // target and would cost an extra frame. It needs game time to move: with the animation stopped
    // it would not end.
    double end = d.getGameTime() + seconds;
    while (d.getGameTime() < end - 1e-9) d.stepFrame();
  }
  eng::Node* overlayChild(const std::string& name) {
    return Director::instance().overlay()->getChildByName(name);
  }

  fs::path root_;
  DesktopJavaPart* java_ = nullptr;
  std::vector<Answer> answers_;
};

struct ExchangeCase {
  const char* name;
  bool answerAds;
  int pixelHeight;
  std::vector<std::string> sent; // in one frame, in this order
  double runSeconds;
  std::vector<Answer> expected; // t: game time of the answer, +- one frame
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one from JavaPartHarness.
class Exchanges : public JavaPartHarness, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Exchanges, AnswersArriveAtTheirTime) {
  const ExchangeCase& c = GetParam();
  start(c.answerAds, 640, c.pixelHeight);
  for (const std::string& e : c.sent) send(e);
  // Answers have to wait for a frame, so that the game is not called back while it is still
  // sending.
  EXPECT_TRUE(answers_.empty()) << "answered from inside send()";
  runFor(c.runSeconds);
  // Must stop the test on a mismatch, as the loop indexes answers_ by the expected count.
  ASSERT_EQ(answers_.size(), c.expected.size()) << c.name;
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(answers_[i].envelope, c.expected[i].envelope) << c.name;
    // An answer can only arrive on a frame, hence one frame of tolerance; the 1e-6 covers
    // rounding.
    EXPECT_NEAR(answers_[i].t, c.expected[i].t, 1.0 / 30 + 1e-6) << c.name;
  }
}

// Runs go on past the last expected answer, so that a surplus one is caught. With one request and
// two loads, a second interstitial of three seconds would close at about 6 s, well inside the 8 s
// run.
INSTANTIATE_TEST_SUITE_P(
    Bridge, Exchanges,
    ::testing::Values(
        ExchangeCase{
            "banner_height_is_a_tenth_of_the_output",
            true,
            960,
            {kBannerLoad},
            1,
            {{0,
              R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"96"}})"}}},
        ExchangeCase{
            "banner_on_a_tall_output",
            true,
            1920,
            {kBannerLoad},
            1,
            {{0,
              R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"192"}})"}}},
        ExchangeCase{"interstitial_closes_after_three_seconds",
                     true,
                     960,
                     {kRequest, kLoad},
                     5,
                     {{3, kClosed}}},
        ExchangeCase{"interstitial_without_a_request_never_shows", true, 960, {kLoad}, 5, {}},
        ExchangeCase{"a_request_is_used_up_by_one_interstitial",
                     true,
                     960,
                     {kRequest, kLoad, kLoad},
                     8,
                     {{3, kClosed}}},
        ExchangeCase{
            "no_ads_answers_nothing", false, 960, {kBannerLoad, kRequest, kLoad, kShowAd}, 5, {}},
        ExchangeCase{"bad_envelopes_are_dropped",
                     true,
                     960,
                     {"{not json", "[1,2]", R"({"calling_method_params":{}})",
                      R"({"calling_method_name":"noSuchMethod"})", R"({"calling_method_name":42})"},
                     1,
                     {}}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) {
      // Becomes part of the test's name, so case names must be unique and hold only letters,
      // digits and underscores.
      return std::string(info.param.name);
    });

TEST_F(JavaPartHarness, BannerPlaceholderFollowsShowAndHide) {
  // The output is 3:4 while the design is 2:3, so pixels and design points cannot be mixed up
  // unnoticed.
  start(true, 1200, 1600);
  send(kShowAd); // nothing loaded yet: nothing to show
  runFor(0.1);
  EXPECT_EQ(overlayChild("bannerPlaceholder"), nullptr);
  send(kBannerLoad);
  runFor(0.1);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_NE(answers_[0].envelope.find(R"("bundleid":"160")"), std::string::npos);
  eng::Node* strip = overlayChild("bannerPlaceholder");
  ASSERT_NE(strip, nullptr);
  // 160 of 1600 pixels: 96 design points at the top.
  EXPECT_NEAR(strip->getContentSize().height, 96, 1e-9);
  // The position is the strip's lower edge; adding its height must reach the top of the design at
  // 960.
  EXPECT_NEAR(strip->getPosition().y + strip->getContentSize().height, 960, 1e-9);
  EXPECT_EQ(strip->getContentSize().width, 640);
  send(kHideAd);
  runFor(0.1);
  EXPECT_EQ(overlayChild("bannerPlaceholder"), nullptr);
  EXPECT_FALSE(java_->bannerShowing());
  // No second load is sent: a banner that was hidden stays loaded and can be shown again.
  send(kShowAd);
  runFor(0.1);
  EXPECT_TRUE(java_->bannerShowing());
}

TEST_F(JavaPartHarness, InterstitialTakesEveryTouchWhileItShows) {
  start(true);
  auto& d = Director::instance();
  int gameTouches = 0;
  auto game = eng::TouchListener::create();
  game->onTouchBegan = [&](eng::Touch&) {
    ++gameTouches;
    // Claims the touch, as a game listener would.
    return true;
  };
  // Even a listener in front of the scene's own ones gets nothing.
  d.getEventDispatcher().addEventListenerWithFixedPriority(game, -10);
  send(kRequest);
  send(kLoad);
  runFor(0.1);
  ASSERT_TRUE(java_->interstitialShowing());
  EXPECT_NE(overlayChild("interstitialPlaceholder"), nullptr);
  d.queueTouch(eng::TouchPhase::Began, 0, {320, 480});
  d.queueTouch(eng::TouchPhase::Ended, 0, {320, 480});
  // With the 0.1 s above this makes 2.1 s, still inside the three seconds; the next second takes
  // it to 3.1 s, past the end.
  runFor(2.0);
  EXPECT_EQ(gameTouches, 0);
  runFor(1.0);
  EXPECT_FALSE(java_->interstitialShowing());
  EXPECT_EQ(overlayChild("interstitialPlaceholder"), nullptr);
  // Shows that the listener does work, so the zero count before came from the interstitial and not
  // from a listener that was set up wrongly.
  d.queueTouch(eng::TouchPhase::Began, 1, {320, 480});
  runFor(0.1);
  EXPECT_EQ(gameTouches, 1);
}

TEST_F(JavaPartHarness, StoppedGameTimeHoldsTheInterstitial) {
  start(true);
  auto& d = Director::instance();
  send(kRequest);
  send(kLoad);
  // One of the three seconds is used up. The 200 frames below would be about 6.7 s if they
  // counted; after the restart, 2.1 s more make 3.1 s and close it.
  runFor(1.0);
  d.stopAnimation();
  for (int i = 0; i < 200; ++i) d.stepFrame(); // frames that do not happen
  d.startAnimation();
  EXPECT_TRUE(java_->interstitialShowing());
  runFor(2.1);
  EXPECT_FALSE(java_->interstitialShowing());
}

// ----------------------------------------------------------------- photos

class Photos : public JavaPartHarness {
protected:
  void SetUp() override {
    home_ = makeTempFolder("lumarelle-home");
    for (const char* v : {"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(v);
      // An unset variable is kept as nullopt, apart from an empty one, so that TearDown can unset
      // it again.
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    }
    setenv("HOME", home_.c_str(), 1);
    // With both gone the lookup depends on the new home alone, whatever the machine running the
    // test has set.
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (auto& [k, v] : saved_)
      if (v)
        setenv(k.c_str(), v->c_str(), 1);
      else
        unsetenv(k.c_str());
    fs::remove_all(home_);
    JavaPartHarness::TearDown();
  }
  // A folder that is not there gives an empty list, where directory_iterator would throw. The
  // iterator's order is unspecified, hence the sort.
  std::vector<fs::path> picturesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    if (fs::exists(folder))
      for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Photos, PicturesFolderLookup) {
  // With no variable and no settings file, the folder falls back to Pictures in the home.
  EXPECT_EQ(desktop::picturesFolder(), home_ / "Pictures");
  fs::create_directories(home_ / ".config");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // lookup reads it.
  std::ofstream(home_ / ".config/user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(desktop::picturesFolder(), home_ / "Bilder");
  setenv("XDG_CONFIG_HOME", (home_ / "elsewhere").c_str(), 1); // no file there
  // The settings file in .config is still there, but it must not be read once XDG_CONFIG_HOME
  // names another place.
  EXPECT_EQ(desktop::picturesFolder(), home_ / "Pictures");
  setenv("XDG_PICTURES_DIR", (home_ / "Fotos").c_str(), 1);
  EXPECT_EQ(desktop::picturesFolder(), home_ / "Fotos");
}

TEST_F(Photos, SavePhotoCopiesUnderNewNamesEvenWithoutAds) {
  // Ads are off, and saving a photo must work all the same.
  start(false);
  fs::path pictures = home_ / "pics" / "new"; // made on first use
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  // The part takes the photo from this name in the writable folder; the test plays the game's
  // capture by writing it.
  std::ofstream(root_ / "GalleryImageName.png", std::ios::binary) << "first photo";
  send(kSavePhoto);
  EXPECT_TRUE(picturesIn(pictures).empty()) << "handled inside send()";
  runFor(0.1);
  // The same source with new content: a save that reused the first name would leave one file and
  // lose the first photo.
  std::ofstream(root_ / "GalleryImageName.png", std::ios::binary) << "second photo";
  send(kSavePhoto);
  runFor(0.1);
  auto files = picturesIn(pictures);
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::string> contents{readFile(files[0]), readFile(files[1])};
  // Sorted so that the comparison does not depend on which file name comes first.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first photo", "second photo"}));
  for (auto& f : files) {
    std::string n = f.filename().string();
    EXPECT_EQ(n.rfind("Lumarelle-", 0), 0u) << n;
    EXPECT_EQ(f.extension(), ".png") << n;
  }
  EXPECT_TRUE(answers_.empty());
}

// The child sees where the photo went, or that it went nowhere, for 2 s.
TEST_F(Photos, SavePhotoSaysWhetherThePhotoWasSaved) {
  start(true);
  // Gives "" when no notice is up and "?" when one is up without a label, so the two failures can
  // be told apart.
  auto noticeText = [this]() -> std::string {
    eng::Node* n = overlayChild(desktop::kNoticeName);
    if (!n) return "";
    for (auto& c : n->getChildren())
      if (auto* l = dynamic_cast<eng::Label*>(c.get())) return l->getString();
    return "?";
  };
  send(kSavePhoto); // nothing captured yet
  runFor(0.1);
  EXPECT_EQ(noticeText(), "The photo could not be saved");
  EXPECT_TRUE(picturesIn(home_ / "Pictures").empty());
  runFor(2.0);
  EXPECT_EQ(noticeText(), "");
  std::ofstream(root_ / "GalleryImageName.png", std::ios::binary) << "photo";
  send(kSavePhoto);
  runFor(0.1);
  EXPECT_EQ(noticeText(), "Photo saved to Pictures");
  EXPECT_EQ(picturesIn(home_ / "Pictures").size(), 1u);
  // 0.1 s and 1.8 s make 1.9 s, just before the notice goes; 0.2 s more is just after.
  runFor(1.8);
  EXPECT_NE(noticeText(), "");
  runFor(0.2);
  EXPECT_EQ(noticeText(), "");
}

TEST_F(Photos, ExistingPicturesAreNeverOverwritten) {
  fs::path folder = home_ / "Pictures";
  fs::create_directories(folder);
  std::ofstream(home_ / "photo.png") << "new";
  // Both copies get the same moment, so their names differ only by the number at the end.
  std::time_t when = 1766491200; // a fixed moment; the name carries local time
  std::tm local{};
  // Converted with the machine's own time zone, so the expected name holds wherever the test runs.
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path first = folder / ("Lumarelle-" + std::string(stamp) + "-1.png");
  // Takes number 1 beforehand, so the two copies have to move on to 2 and 3.
  std::ofstream(first) << "old";
  auto a = desktop::copyPhotoInto(home_ / "photo.png", folder, when);
  auto b = desktop::copyPhotoInto(home_ / "photo.png", folder, when);
  // Both must hold a path before they are dereferenced below.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->filename(), "Lumarelle-" + std::string(stamp) + "-2.png");
  EXPECT_EQ(b->filename(), "Lumarelle-" + std::string(stamp) + "-3.png");
  EXPECT_EQ(readFile(first), "old");
  EXPECT_EQ(readFile(*b), "new");
  // A source that does not exist yields no path.
  EXPECT_FALSE(desktop::copyPhotoInto(home_ / "absent.png", folder, when));
}

} // namespace
