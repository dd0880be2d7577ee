// A data folder that takes no writes (read-only, or a full disk): the game
// plays as it does with a writable one. The touch lock still engages while a
// scene change runs and the banner is still asked for once the main menu has
// allowed it, because the store goes on in memory from the values it held.
#include "harness.h"

#include "failing_disk.h"

#include "base/NDKHelper.h"
#include "platform/store/sqlite_settings.h"
#include "screens/MainMenu.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SilentJava : public eng::JavaTransport {
public:
  bool send(const std::string&) override { return true; }
  void poll() override {}
};

// What a child and a parent see of the start: the screens, the touch lock
// around the play button, and the messages to the Java part.
struct StartSeen {
  std::vector<std::string> screens;
  std::vector<std::string> messages;
  bool lockedAfterPlay = false;
  bool unlockedOnTheMap = false;
  bool bannerAllowedOnTheMap = false;
  std::vector<std::string> storeModes; // the trace's "store" records: mode, reason
  bool operator==(const StartSeen& o) const {
    return screens == o.screens && messages == o.messages && lockedAfterPlay == o.lockedAfterPlay &&
           unlockedOnTheMap == o.unlockedOnTheMap &&
           bannerAllowedOnTheMap == o.bannerAllowedOnTheMap;
  }
};

std::string methodOf(const std::string& envelope) {
  const std::string tag = "\"calling_method_name\":\"";
  auto a = envelope.find(tag);
  if (a == std::string::npos) return envelope;
  a += tag.size();
  return envelope.substr(a, envelope.find('"', a) - a);
}

enum class Disk { Writable, ReadOnlyFolder, Full };

StartSeen playToTheMap(Disk disk) {
  failing::registerFailingDisk();
  failing::failingDisk().reset();
  std::string dir = (fs::path(::testing::TempDir()) / "store-faults-XXXXXX").string();
  EXPECT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string file = dir + "/settings.db";
  {
    // The last run left a banner allowed and the touch lock on. Written
    // through the failing disk too: it has no shared memory, so the file
    // keeps a rollback journal, which that disk can open for writing.
    auto last = openSqliteSettings(file, failing::kFailingDisk);
    last->writeBool("bannerAllowed", true);
    last->writeBool("touchState", false);
    last->writeBool("isOnMain", true);
  }

  StartSeen run;
  {
    harness::Options o;
    o.settings = openSqliteSettings(file, failing::kFailingDisk);
    o.java = std::make_unique<SilentJava>();
    failing::failingDisk().readOnlyFolder = disk == Disk::ReadOnlyFolder;
    failing::failingDisk().full = disk == Disk::Full;
    harness::Harness h(std::move(o));
    NDKHelper::clear();
    NDKHelper::attachTransport();

    h.run(screens::policy());
    EXPECT_TRUE(h.advanceUntil([&] { return h.find("MainMenu") != nullptr; }, 10));
    h.advance(1);
    auto* menu = dynamic_cast<MainMenu*>(h.find("MainMenu"));
    EXPECT_NE(menu, nullptr);
    if (menu) {
      const eng::Vec2 play = *h.worldCentre(menu->playButton());
      h.tap(play);
      run.lockedAfterPlay = !h.settings().getBoolForKey("touchState", true);
      h.tap(play); // locked: no second scene change
    }
    EXPECT_TRUE(h.advanceUntil([&] { return h.find("GamePlaySceneSelection") != nullptr; }, 3));
    h.advance(3.5); // past the exit dialog's short touch block
    run.unlockedOnTheMap = h.settings().getBoolForKey("touchState", false);
    run.bannerAllowedOnTheMap = h.settings().getBoolForKey("bannerAllowed", false);
    for (auto& r : h.events("scene"))
      if (r.str("phase") == "enter") run.screens.push_back(r.str("name"));
    for (auto& r : h.events("bridge-out")) run.messages.push_back(methodOf(r.str("envelope")));
    for (auto& r : h.events("store"))
      run.storeModes.push_back(r.str("mode") + ": " + r.str("reason"));
    // The trace shows what the game reads: no write was lost on the way.
    for (auto& r : h.events("setting")) EXPECT_FALSE(r.has("stored")) << r.json();
    NDKHelper::clear();
  }
  failing::failingDisk().reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}

TEST(StoreFaults, ATouchLockAndTheBannerBehaveAsWithAWritableDataFolder) {
  const StartSeen writable = playToTheMap(Disk::Writable);
  EXPECT_TRUE(writable.lockedAfterPlay);
  EXPECT_TRUE(writable.unlockedOnTheMap);
  EXPECT_TRUE(writable.bannerAllowedOnTheMap);
  EXPECT_EQ(writable.screens,
            (std::vector<std::string>{"Policy", "Splash", "MainMenu", "GamePlaySceneSelection"}));
  EXPECT_NE(std::find(writable.messages.begin(), writable.messages.end(), "loadAdMobBanner"),
            writable.messages.end());
  EXPECT_TRUE(writable.storeModes.empty());

  for (Disk disk : {Disk::ReadOnlyFolder, Disk::Full}) {
    SCOPED_TRACE(disk == Disk::Full ? "full disk" : "read-only folder");
    const StartSeen faulty = playToTheMap(disk);
    EXPECT_TRUE(faulty == writable);
    EXPECT_EQ(faulty.screens, writable.screens);
    EXPECT_EQ(faulty.messages, writable.messages);
    // The trace says once that values no longer outlive the run, and why.
    ASSERT_EQ(faulty.storeModes.size(), 1u);
    EXPECT_EQ(faulty.storeModes[0].rfind("memory: ", 0), 0u) << faulty.storeModes[0];
    EXPECT_GT(faulty.storeModes[0].size(), std::string("memory: ").size()) << "with a reason";
  }
}

} // namespace
