// Looking files up in the content pack: what is found in the pack is
// remembered, what lies in the writable folder (by its name or through a
// link) is looked for again, as files come and go there.
#include "engine/director.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileLookup : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "file-lookup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    top_ = tmpl;
    fs::create_directories(top_ / "pack" / "misc");
    fs::create_directories(top_ / "data" / "shared");
    write(top_ / "pack" / "misc" / "plain.png");
    write(top_ / "data" / "photo.png");
    write(top_ / "data" / "shared" / "inner.png");
    // A picture and a whole folder of the pack that are links into the
    // writable folder.
    fs::create_symlink(top_ / "data" / "photo.png", top_ / "pack" / "misc" / "linked.png");
    fs::create_symlink(top_ / "data" / "shared", top_ / "pack" / "misc" / "shared");
    files_.setContentRoot((top_ / "pack").string());
    files_.addSearchPath("misc");
    files_.setWritablePath((top_ / "data").string());
  }
  void TearDown() override { fs::remove_all(top_); }
  static void write(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path top_;
  eng::FileUtils files_;
};

// Each name is found once, its target removed, and looked up again: a pack
// file is still given (remembered), one that is really in the writable
// folder is not.
TEST_F(FileLookup, OnlyWhatLiesOutsideTheWritableFolderIsRemembered) {
  struct Case {
    const char* name;
    const char* target; // below the test folder
    bool remembered;
  } cases[] = {
      {"plain.png", "pack/misc/plain.png", true},
      {"linked.png", "data/photo.png", false},
      {"shared/inner.png", "data/shared/inner.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string found = files_.fullPathForFilename(c.name);
    ASSERT_FALSE(found.empty());
    // A second look-up after the first has settled what is remembered.
    EXPECT_EQ(files_.fullPathForFilename(c.name), found);
    fs::remove(top_ / c.target);
    EXPECT_EQ(files_.fullPathForFilename(c.name), c.remembered ? found : "");
  }
}

} // namespace
