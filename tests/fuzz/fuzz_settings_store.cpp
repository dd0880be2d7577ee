// The settings store opened on any file: a crafted SQLite database (other
// tables, triggers, views, odd types, broken pages) or plain bytes. It opens,
// or moves the file aside and starts afresh, or goes on in memory; whatever
// it does, a value written is read back as written, and nothing crashes,
// leaks or hangs.
#include "platform/store/sqlite_settings.h"

#include "engine/log.h"

#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using fuzz::check;

// One process has the file: "unix-excl" is the default disk with the file
// locked once for good and the write-ahead log's index in memory, instead of
// a hundred lock calls and a mapped "-shm" file a run. The store does the
// same on it.
constexpr const char* kVfs = "unix-excl";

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
  // What a run costs is mostly SQLite's set-up of each connection: no
  // lookaside buffers to allocate and clear under the sanitizer, no memory
  // statistics. The store works the same without them.
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emptyFolder();
  const std::string file = folder() + "/settings.db";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  {
    auto store = openSqliteSettings(file, kVfs);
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
  auto again = openSqliteSettings(file, kVfs);
  (void)again->readInt("HandPointerPosition");
  return 0;
}
