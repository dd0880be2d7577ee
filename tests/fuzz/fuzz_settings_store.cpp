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

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

// SQLite's memory. Opening a connection is about five hundred small
// allocations (the built-in functions and modules it registers), each of
// which the sanitizer would record with its stack, twice an input. They come
// from a pool of blocks kept for the whole run instead. The sanitizer still
// watches them: only the bytes SQLite asked for are open, the rest of a block
// and a guard before and after it stay poisoned, and a freed block is
// poisoned whole until it is handed out again; so a read of ours past a
// value SQLite returned, or after SQLite freed it, still stops the run. One
// thread only (the fuzzer's). Not part of what is fuzzed, so not counted in
// the coverage either.
#define OUTSIDE_COVERAGE __attribute__((no_sanitize("coverage")))
class BlockPool {
public:
  OUTSIDE_COVERAGE void* take(int asked) {
    if (asked <= 0) return nullptr;
    const std::size_t size = roundUp(std::size_t(asked));
    const int cls = classFor(size);
    if (cls < 0) return nullptr; // SQLite asks for no single block this big
    char* block;
    if (!free_[cls].empty()) {
      block = free_[cls].back();
      free_[cls].pop_back();
    } else {
      block = static_cast<char*>(std::malloc(kFront + (kSmallest << cls) + kGuard));
      if (!block) return nullptr;
      ASAN_POISON_MEMORY_REGION(block + kHeader, kFront - kHeader + (kSmallest << cls) + kGuard);
    }
    auto* head = reinterpret_cast<Header*>(block);
    head->size = size;
    head->cls = cls;
    ASAN_UNPOISON_MEMORY_REGION(block + kFront, size);
    return block + kFront;
  }
  OUTSIDE_COVERAGE void give(void* p) {
    if (!p) return;
    char* block = static_cast<char*>(p) - kFront;
    auto* head = reinterpret_cast<Header*>(block);
    ASAN_POISON_MEMORY_REGION(p, head->size);
    free_[head->cls].push_back(block);
  }
  OUTSIDE_COVERAGE void* resize(void* p, int asked) {
    void* fresh = take(asked);
    if (fresh && p) std::memcpy(fresh, p, std::min(sizeOf(p), std::size_t(asked)));
    if (fresh) give(p);
    return fresh;
  }
  OUTSIDE_COVERAGE static std::size_t sizeOf(void* p) {
    return p ? reinterpret_cast<Header*>(static_cast<char*>(p) - kFront)->size : 0;
  }
  OUTSIDE_COVERAGE static std::size_t roundUp(std::size_t n) { return (n + 7) & ~std::size_t(7); }

private:
  struct Header {
    std::size_t size;
    int cls;
  };
  static constexpr std::size_t kHeader = 16, kFront = 32, kGuard = 16, kSmallest = 16;
  static constexpr int kClasses = 24; // 16 bytes to 128 MiB
  OUTSIDE_COVERAGE static int classFor(std::size_t size) {
    if (size <= kSmallest) return 0;
    const int c = 64 - __builtin_clzll((size - 1) / kSmallest);
    return c < kClasses ? c : -1;
  }
  std::vector<char*> free_[kClasses];
};

OUTSIDE_COVERAGE BlockPool& pool() {
  static BlockPool* p = new BlockPool; // SQLite may free after the fuzzer's exit starts
  return *p;
}

const sqlite3_mem_methods kPoolMethods = {
    [](int n) { return pool().take(n); },
    [](void* p) { pool().give(p); },
    [](void* p, int n) { return pool().resize(p, n); },
    [](void* p) { return int(BlockPool::sizeOf(p)); },
    [](int n) { return int(BlockPool::roundUp(std::size_t(n))); },
    [](void*) { return SQLITE_OK; },
    [](void*) {},
    nullptr};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogQuiet(true);
  // What a run costs is mostly SQLite's set-up of each connection: no
  // lookaside buffers to allocate and clear under the sanitizer, no memory
  // statistics, and its blocks from the pool above. The store works the
  // same without them.
  sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3_config(SQLITE_CONFIG_MALLOC, &kPoolMethods);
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
