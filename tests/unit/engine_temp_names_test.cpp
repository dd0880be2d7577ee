// The temporary names of files renamed into place, and the start-up clean-up
// of what killed writes left.
#include "engine/temp_names.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(TemporaryNames, FreshNamesAreOursAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = eng::temporaryNameBeside("GalleryImageName.png");
    ASSERT_TRUE(eng::isTemporaryName(name)) << name;
    ASSERT_EQ(name.rfind("GalleryImageName.png.part-", 0), 0u) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

// What killed writes leave goes at the next start; nothing else in the
// folder does, even under a look-alike name, and nothing below it.
TEST(TemporaryNames, LeftoversAreRemovedAndNothingElse) {
  std::string tmpl = (fs::temp_directory_path() / "temp-names-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path folder = tmpl;
  auto in = [&](const std::string& name) { return (folder / name).string(); };

  const std::vector<std::string> leftovers = {
      "adImage.png.part-Ab3xYz",          // a download
      "newImage.png.part-000000",         //
      "shot-0001.png.part-q7Zk2M",        // a picture
      "GalleryImageName.png.part-4242-7", // a picture of an older build
  };
  const std::vector<std::string> kept = {
      "adImage.png",           "settings.db",
      "notes.part-12345",   // five letters: not ours
      "notes.part-1234567", // seven
      "notes.part-12 45a",  // not letters and digits
      "notes.part-12-",     // no count
      "notes.part--7",      // no process
      ".part-abcdef",       // no final name before the mark
      "settings.db.corrupt-1",
  };
  for (const auto& name : leftovers) std::ofstream(in(name)) << "half a picture";
  for (const auto& name : kept) std::ofstream(in(name)) << "keep";
  fs::create_directory(in("folder.part-abcdef"));
  std::ofstream(in("folder.part-abcdef") + "/inside.png.part-abcdef") << "below the folder";
  fs::create_symlink(in("adImage.png"), in("link.png.part-abcdef"));

  EXPECT_EQ(eng::removeLeftoverTemporaries(folder.string()), leftovers.size());
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({"folder.part-abcdef", "link.png.part-abcdef"});
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(fs::exists(in("folder.part-abcdef") + "/inside.png.part-abcdef"));
  EXPECT_TRUE(fs::exists(in("adImage.png")));
  EXPECT_EQ(eng::removeLeftoverTemporaries(in("no-such-folder")), 0u);

  // In a folder the game shares, only its own names go.
  std::ofstream(in("Lumarelle-20260101-120000.png.part-Ab3xYz")) << "half a photo";
  std::ofstream(in("holiday.jpg.part-Ab3xYz")) << "another program's";
  EXPECT_EQ(eng::removeLeftoverTemporaries(folder.string(), "Lumarelle-"), 1u);
  EXPECT_TRUE(fs::exists(in("holiday.jpg.part-Ab3xYz")));
  fs::remove_all(folder);
}

} // namespace
