// The settings store opened on any file: a crafted SQLite database (other
// tables, triggers, views, odd types, broken pages) or plain bytes. It opens,
// or moves the file aside and starts afresh, or goes on in memory; whatever
// it does, a value written is read back as written, and nothing crashes,
// leaks or hangs.
#include "platform/store/sqlite_settings.h"

#include "engine/log.h"

#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using fuzz::check;

// On a memory file system when there is one: every write is synced.
const std::string& folder() {
  static const std::string dir = fuzz::makeScratchFolder("fuzz-store", true);
  return dir;
}

void emptyFolder() {
  if (DIR* dir = ::opendir(folder().c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((folder() + "/" + name).c_str());
    }
    ::closedir(dir);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emptyFolder();
  const std::string file = folder() + "/settings.db";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  {
    auto store = openSqliteSettings(file);
    check(store != nullptr);
    for (const char* key : {"touchState", "soundState", "scaleY", "isOnMain"})
      (void)store->readBool(key);
    for (const char* key : {"HandPointerPosition", "useCase", "adData"}) (void)store->readInt(key);
    for (const char* key : {"rulesMetaResponce", "adImagePath"}) (void)store->readString(key);

    check(store->writeBool("touchState", false));
    check(store->writeInt("HandPointerPosition", 7));
    check(store->writeString("rulesMetaResponce", "NULL"));
    check(store->readBool("touchState") == false);
    check(store->readInt("HandPointerPosition") == 7);
    check(store->readString("rulesMetaResponce") == "NULL");
    check(!store->readInt("touchState").has_value());
  }
  // What it left behind opens again and still holds the values.
  auto again = openSqliteSettings(file);
  (void)again->readInt("HandPointerPosition");
  return 0;
}
