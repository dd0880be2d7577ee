// Opening addresses on the desktop: what goes to the browser and how, and the
// notice for store pages. No browser is ever started: the spawn is injected.
#include "platform/desktop/overlay_nodes.h"
#include "platform/desktop/url_opener.h"

#include "engine/director.h"
#include "engine/node.h"
#include "engine/render.h"

#include <gtest/gtest.h>

#include <optional>

using desktop::UrlKind;
using eng::Director;

namespace {

// Checks how the desktop decides what to do with an address. The plain tests run tables through
// classifyUrl, browserCommand and storeTarget, and start real programs with spawnDetached. The
// fixture tests drive a whole DesktopUrlOpener against the shared Director: an injected spawn
// records each argument list in spawned_, and notices are looked up by name on the Director's
// overlay. Time passes there only as frames are stepped, so the notice's lifetime is tested
// without waiting.
struct CommandCase {
  std::string url;
  UrlKind kind;
  bool opens;
};

TEST(UrlOpenerCommand, OnlyWebAddressesBecomeOneArgument) {
  const std::vector<CommandCase> cases{
      {"https://kestrelworks.net/privacy", UrlKind::Web, true},
      {"HTTP://kestrelworks.net/", UrlKind::Web, true},
      // Shell metacharacters stay inside the one argument.
      {"https://x.net/a b;rm -rf ~|cat $(id)`x`&y=1>z", UrlKind::Web, true},
      {"http://x.net/'\"quoted\"'", UrlKind::Web, true},
      {"market://details?id=net.kestrelworks.Lumarelle", UrlKind::Store, false},
      {"market://search?q=pub:Kestrel+Works", UrlKind::Store, false},
      {"file:///etc/passwd", UrlKind::Other, false},
      {"javascript:alert(1)", UrlKind::Other, false},
      {"--help", UrlKind::Other, false},
      {"https://x.net/\nxdg-open file:///", UrlKind::Refused, false},
      {"https://x.net/\x1b[2J", UrlKind::Refused, false},
      {std::string("https://x.net/\0zero", 19), UrlKind::Refused, false},
      {"https://x.net/\x7f", UrlKind::Refused, false},
      {"", UrlKind::Refused, false},
      {"https://x.net/" + std::string(5000, 'a'), UrlKind::Refused, false},
  };
  // A web address must come back byte for byte as the second argument. Control characters, an
  // empty string and an overlong one (14 + 5000 bytes) count as Refused, not Other, even when they
  // begin with https.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(desktop::classifyUrl(c.url), c.kind);
    auto argv = desktop::browserCommand(c.url);
    ASSERT_EQ(argv.has_value(), c.opens);
    if (argv) {
      EXPECT_EQ(*argv, (std::vector<std::string>{"xdg-open", c.url}));
    }
  }
}

TEST(UrlOpenerCommand, StoreTargets) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"market://details?id=net.kestrelworks.Lumarelle", "net.kestrelworks.Lumarelle"},
      {"market://details?id=net.kestrelworks.X&referrer=menu", "net.kestrelworks.X"},
      {"market://details?hl=en&id=net.kestrelworks.Y", "net.kestrelworks.Y"},
      {"market://search?q=pub:Kestrel+Works", "search?q=pub:Kestrel+Works"},
      {"market://", ""},
  };
  for (auto& [url, target] : cases) EXPECT_EQ(desktop::storeTarget(url), target) << url;
}

TEST(UrlOpenerSpawn, StartsAProgramWithoutAShell) {
  // `true` exits at once; a name that is nowhere in PATH is no success.
  EXPECT_TRUE(desktop::spawnDetached({"true", "https://x.net/;false"}));
  // A missing program has to be reported to the caller, although the child is detached.
  EXPECT_FALSE(desktop::spawnDetached({"lumarelle-no-such-program-here"}));
  EXPECT_FALSE(desktop::spawnDetached({}));
}

class UrlOpenerOnDesktop : public ::testing::Test {
protected:
  // The Director is one instance for the whole process, so every test starts it afresh with a null
  // renderer and an empty scene.
  void SetUp() override {
    eng::Services s;
    s.renderer = eng::makeNullRenderer();
    Director::instance().reset(std::move(s));
    Director::instance().runWithScene(eng::Scene::create());
  }
  void TearDown() override { Director::instance().reset({}); }
  desktop::DesktopUrlOpener opener(bool display) {
    desktop::DesktopUrlOpener::Options o;
    o.display = display;
    // The lambda holds the fixture's this, so an opener must not outlive its test. It reports
    // success each time, so the opener never sees a failed start here.
    o.spawn = [this](const std::vector<std::string>& argv) {
      spawned_.push_back(argv);
      return true;
    };
    return desktop::DesktopUrlOpener(o);
  }
  // Null when no notice is up. The overlay owns the node, so fetch it again after stepping frames.
  eng::Node* notice() {
    return Director::instance().overlay()->getChildByName(desktop::kNoticeName);
  }
  std::string noticeText() {
    eng::Node* n = notice();
    if (!n) return "";
    for (auto& c : n->getChildren())
      if (auto* l = dynamic_cast<eng::Label*>(c.get())) return l->getString();
    return "";
  }
  // Steps whole frames until game time reaches the end; the small tolerance keeps rounding in the
  // summed frame times from adding an extra frame.
  void runFor(double seconds) {
    auto& d = Director::instance();
    double end = d.getGameTime() + seconds;
    while (d.getGameTime() < end - 1e-9) d.stepFrame();
  }
  std::vector<std::vector<std::string>> spawned_;
};

TEST_F(UrlOpenerOnDesktop, WebPagesGoToTheBrowser) {
  auto o = opener(true);
  o.open("https://kestrelworks.net/privacy?a=1&b=2");
  o.open("ftp://kestrelworks.net/");
  o.open("https://x.net/\r\n");
  // Of the three addresses only the https one may spawn; ftp and the one with a line break are
  // dropped without a notice.
  ASSERT_EQ(spawned_.size(), 1u);
  EXPECT_EQ(spawned_[0],
            (std::vector<std::string>{"xdg-open", "https://kestrelworks.net/privacy?a=1&b=2"}));
  EXPECT_EQ(notice(), nullptr);
}

TEST_F(UrlOpenerOnDesktop, StorePagesShowANoticeForAWhile) {
  auto o = opener(true);
  o.open("market://details?id=net.kestrelworks.Lumarelle");
  EXPECT_TRUE(spawned_.empty());
  ASSERT_NE(notice(), nullptr);
  EXPECT_EQ(noticeText(), "Store page: net.kestrelworks.Lumarelle");
  runFor(1.0);
  // A second store page replaces the first notice.
  o.open("market://details?id=net.kestrelworks.Other");
  EXPECT_EQ(noticeText(), "Store page: net.kestrelworks.Other");
  // getChildByName yields a single node, so the children are counted to catch a first notice left
  // beside the second.
  int notices = 0;
  for (auto& c : Director::instance().overlay()->getChildren())
    notices += c->getName() == desktop::kNoticeName;
  EXPECT_EQ(notices, 1);
  // The second notice must last its own full time: still there 2.9 s after it opened, when the
  // first would be 3.9 s old, and gone by 3.1 s.
  runFor(2.9);
  EXPECT_NE(notice(), nullptr);
  runFor(0.2);
  EXPECT_EQ(notice(), nullptr);
}

TEST_F(UrlOpenerOnDesktop, WithoutADisplayOnlyLogs) {
  auto o = opener(false);
  o.open("https://kestrelworks.net/");
  o.open("market://details?id=net.kestrelworks.Lumarelle");
  EXPECT_TRUE(spawned_.empty());
  EXPECT_EQ(notice(), nullptr);
}

} // namespace
