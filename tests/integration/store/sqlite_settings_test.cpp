// The settings store on real files: typed values, reopening, bad files moved
// aside, unusable paths, and a writer killed at random moments.
#include "platform/store/sqlite_settings.h"

#include "engine/log.h"
#include "failing_disk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SqliteStore : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    eng::setLogSink([this](const std::string& line) { logLines_.push_back(line); });
  }
  void TearDown() override {
    eng::setLogSink(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  bool logged(const std::string& part) const {
    for (const auto& line : logLines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  static void writeBytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  static std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs SQL on a file directly, in one transaction, to build bad databases.
  static void runSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }

  fs::path dir_;
  std::vector<std::string> logLines_;
};

TEST_F(SqliteStore, TypedValuesRoundTripAndOtherTypesReadAbsent) {
  auto store = openSqliteSettings(path("settings.db"));
  ASSERT_TRUE(store);

  const std::string tricky = "it's \"quoted\"'); DROP TABLE settings; --";
  const std::string withNul("a\0b", 3);
  EXPECT_TRUE(store->writeBool("soundState", true));
  EXPECT_TRUE(store->writeBool("touchState", false));
  EXPECT_TRUE(store->writeInt("useCase", 2));
  EXPECT_TRUE(store->writeInt("low", INT_MIN));
  EXPECT_TRUE(store->writeInt("high", INT_MAX));
  EXPECT_TRUE(store->writeString("rulesMetaResponce", "NULL"));
  EXPECT_TRUE(store->writeString("empty", ""));
  EXPECT_TRUE(store->writeString(tricky, withNul));

  EXPECT_EQ(store->readBool("soundState"), true);
  EXPECT_EQ(store->readBool("touchState"), false);
  EXPECT_EQ(store->readInt("useCase"), 2);
  EXPECT_EQ(store->readInt("low"), INT_MIN);
  EXPECT_EQ(store->readInt("high"), INT_MAX);
  EXPECT_EQ(store->readString("rulesMetaResponce"), "NULL");
  EXPECT_EQ(store->readString("empty"), "");
  EXPECT_EQ(store->readString(tricky), withNul);

  // A value of another type reads as absent, as does a key never written.
  EXPECT_EQ(store->readInt("soundState"), std::nullopt);
  EXPECT_EQ(store->readString("useCase"), std::nullopt);
  EXPECT_EQ(store->readBool("rulesMetaResponce"), std::nullopt);
  EXPECT_EQ(store->readBool("neverWritten"), std::nullopt);

  // Rewriting a key with another type replaces the value and its type.
  EXPECT_TRUE(store->writeString("useCase", "two"));
  EXPECT_EQ(store->readInt("useCase"), std::nullopt);
  EXPECT_EQ(store->readString("useCase"), "two");
}

TEST_F(SqliteStore, ReopeningKeepsEveryValue) {
  {
    auto store = openSqliteSettings(path("settings.db"));
    store->writeBool("isOnMain", true);
    store->writeInt("HandPointerPosition", 7);
    store->writeString("adImagePath", "data/adImage.png");
    store->writeInt("HandPointerPosition", 8);
  }
  auto store = openSqliteSettings(path("settings.db"));
  EXPECT_EQ(store->readBool("isOnMain"), true);
  EXPECT_EQ(store->readInt("HandPointerPosition"), 8);
  EXPECT_EQ(store->readString("adImagePath"), "data/adImage.png");
  EXPECT_FALSE(logged("moved"));
}

struct BadFile {
  const char* name;
  void (*make)(const std::string& file);
};
void PrintTo(const BadFile& f, std::ostream* os) {
  *os << f.name;
}

void makeGarbage(const std::string& file) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  std::ofstream(file, std::ios::binary) << bytes;
}

void makeTruncated(const std::string& file) {
  std::string sql = "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, "
                    "value); BEGIN;";
  for (int i = 0; i < 400; ++i)
    sql += "INSERT INTO settings VALUES ('key" + std::to_string(i) + "', 'string', '" +
           std::string(300, 'a' + i % 26) + "');";
  sql += "COMMIT;";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto size = fs::file_size(file);
  ASSERT_GT(size, 64u * 1024);
  fs::resize_file(file, size / 2 + 100);
}

void makeWrongTable(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE scores (level INTEGER, stars INTEGER)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void makeWrongShape(const std::string& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE settings (name TEXT, value TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Planted schema objects that are not ours: a trigger that grows the file on
// every write, a view, an index we never make.
void makeStore(const std::string& file, const char* extra) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
               "INSERT INTO settings VALUES ('key1', 'string', 'old');",
               nullptr, nullptr, nullptr);
  ASSERT_EQ(sqlite3_exec(db, extra, nullptr, nullptr, nullptr), SQLITE_OK) << extra;
  sqlite3_close(db);
}
void makeTrigger(const std::string& file) {
  makeStore(file, "CREATE TRIGGER grow AFTER UPDATE ON settings BEGIN "
                  "INSERT INTO settings SELECT hex(randomblob(16)), 'string', "
                  "zeroblob(100000) FROM settings; END");
}
void makeView(const std::string& file) {
  makeStore(file, "CREATE VIEW everything AS SELECT * FROM settings");
}
void makeIndex(const std::string& file) {
  makeStore(file, "CREATE INDEX byValue ON settings (value)");
}

// The key index no longer matches the table (one byte of an index entry is
// off): a quick check passes it, but an upsert then adds a second row under
// the same key and a read may find either.
void makeIndexOutOfStep(const std::string& file) {
  makeStore(file, "INSERT INTO settings VALUES ('HandPointerPosition', 'int', 0)");
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      db, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_settings_1'", -1,
      &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  const long page = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t at = bytes.find("HandPointerPosition", std::size_t(page - 1) * 4096);
  ASSERT_LT(at, std::size_t(page) * 4096);
  bytes[at + 18] = 'o';
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class SqliteStoreBadFile : public SqliteStore, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SqliteStoreBadFile, IsMovedAsideAndAFreshStoreWorks) {
  const std::string file = path("settings.db");
  GetParam().make(file);
  // A stale journal beside the bad file must go with it, never be played
  // back onto the fresh database.
  writeBytes(file + "-journal", std::string(4096, '\x5a'));
  const std::string original = readBytes(file);

  {
    auto store = openSqliteSettings(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(logged(file + ".corrupt-1")) << "the log names the moved file";
    EXPECT_EQ(readBytes(file + ".corrupt-1"), original);
    EXPECT_FALSE(fs::exists(file + "-journal"));
    EXPECT_EQ(store->readString("key1"), std::nullopt);
    EXPECT_TRUE(store->writeString("rulesExitMetaResponce", "NULL"));
    EXPECT_TRUE(store->writeInt("load", 5));
  }
  // The fresh store is a real file: it reopens without another move.
  logLines_.clear();
  auto store = openSqliteSettings(file);
  EXPECT_EQ(store->readString("rulesExitMetaResponce"), "NULL");
  EXPECT_EQ(store->readInt("load"), 5);
  EXPECT_FALSE(logged("moved"));
  EXPECT_FALSE(fs::exists(file + ".corrupt-2"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqliteStoreBadFile,
    ::testing::Values(BadFile{"Garbage", makeGarbage}, BadFile{"Truncated", makeTruncated},
                      BadFile{"WrongTable", makeWrongTable}, BadFile{"WrongShape", makeWrongShape},
                      BadFile{"Trigger", makeTrigger}, BadFile{"View", makeView},
                      BadFile{"Index", makeIndex}, BadFile{"IndexOutOfStep", makeIndexOutOfStep}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStore, MovingAsideSkipsNamesAlreadyTaken) {
  const std::string file = path("settings.db");
  makeGarbage(file);
  writeBytes(file + ".corrupt-1", "an older bad file");
  auto store = openSqliteSettings(file);
  EXPECT_EQ(readBytes(file + ".corrupt-1"), "an older bad file");
  EXPECT_TRUE(fs::exists(file + ".corrupt-2"));
  EXPECT_TRUE(store->writeBool("scaleY", false));
}

TEST_F(SqliteStore, UnusablePathsFallBackToMemory) {
  writeBytes(path("plainfile"), "not a folder");
  fs::create_directory(path("adir"));
  const std::vector<std::string> paths = {
      path("plainfile") + "/settings.db", // the folder is a file
      path("missing/deeper/settings.db"), // the folder does not exist
      path("adir"),                       // the path is a folder
      "",                                 // no name at all
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p);
    logLines_.clear();
    auto store = openSqliteSettings(p);
    ASSERT_TRUE(store);
    EXPECT_TRUE(logged("in memory"));
    EXPECT_TRUE(store->writeInt("adData", 3));
    EXPECT_EQ(store->readInt("adData"), 3);
    EXPECT_EQ(store->readBool("adData"), std::nullopt);
  }
  // Nothing was moved or created along the way.
  EXPECT_TRUE(fs::is_directory(path("adir")));
  EXPECT_TRUE(fs::is_empty(path("adir")));
  EXPECT_FALSE(fs::exists(path("missing")));
  EXPECT_EQ(readBytes(path("plainfile")), "not a folder");
}

// ------------------------------------------------------------ a failing disk

class SqliteStoreFailingDisk : public SqliteStore {
protected:
  void SetUp() override {
    SqliteStore::SetUp();
    failing::registerFailingDisk();
    failing::failingDisk().reset();
  }
  void TearDown() override {
    failing::failingDisk().reset();
    SqliteStore::TearDown();
  }
  int loggedCount(const std::string& part) const {
    int n = 0;
    for (const auto& line : logLines_) n += line.find(part) != std::string::npos;
    return n;
  }
};

TEST_F(SqliteStoreFailingDisk, AStoreThatStopsTakingWritesGoesOnInMemoryFromItsValues) {
  struct Fault {
    const char* name;
    std::atomic<bool> failing::Switches::*flag;
  };
  for (Fault fault : {Fault{"read-only folder", &failing::Switches::readOnlyFolder},
                      Fault{"full disk", &failing::Switches::full}}) {
    SCOPED_TRACE(fault.name);
    const std::string file = path(std::string("settings-") + fault.name + ".db");
    {
      auto store = openSqliteSettings(file, failing::kFailingDisk);
      ASSERT_TRUE(store->writeBool("touchState", true));
      ASSERT_TRUE(store->writeBool("bannerAllowed", false));
      ASSERT_TRUE(store->writeString("adImagePath", "NULL"));
    }
    logLines_.clear();
    auto store = openSqliteSettings(file, failing::kFailingDisk);
    (failing::failingDisk().*fault.flag) = true;

    // Every write is read back as written, never as the older value.
    EXPECT_TRUE(store->writeBool("touchState", false));
    EXPECT_EQ(store->readBool("touchState"), false);
    EXPECT_TRUE(store->writeBool("bannerAllowed", true));
    EXPECT_EQ(store->readBool("bannerAllowed"), true);
    EXPECT_TRUE(store->writeInt("useCase", 3));
    EXPECT_EQ(store->readInt("useCase"), 3);
    EXPECT_EQ(store->readBool("useCase"), std::nullopt);
    // What was not written keeps the value the file had.
    EXPECT_EQ(store->readString("adImagePath"), "NULL");
    EXPECT_EQ(loggedCount("in memory"), 1) << "one line when the store stops taking writes";
    EXPECT_FALSE(logged("moved"));

    // The file is untouched and opens normally once the disk works again.
    failing::failingDisk().reset();
    store.reset();
    auto again = openSqliteSettings(file);
    EXPECT_EQ(again->readBool("touchState"), true);
    EXPECT_EQ(again->readInt("useCase"), std::nullopt);
    EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
  }
}

// A store that keeps a write-ahead log, copied without it or closed cleanly,
// in a folder the game cannot write: SQLite cannot make the shared-memory file
// it reads such a file with, so the file is read as it stands.
TEST_F(SqliteStoreFailingDisk, AWriteAheadLogFileAloneInAFolderThatTakesNoWritesIsReadAsItStands) {
  const std::string file = path("settings.db");
  {
    auto store = openSqliteSettings(file);
    for (int i = 0; i < 22; ++i) {
      const std::string key = "key" + std::to_string(i);
      ASSERT_TRUE(i % 3 == 0   ? store->writeBool(key, i % 2 == 0)
                  : i % 3 == 1 ? store->writeInt(key, i * 100)
                               : store->writeString(key, "value " + std::to_string(i)));
    }
  }
  const std::string original = readBytes(file);
  ASSERT_GT(original.size(), 19u);
  ASSERT_EQ(original[18], 2) << "the store keeps a write-ahead log";
  ASSERT_FALSE(fs::exists(file + "-wal"));
  ASSERT_FALSE(fs::exists(file + "-shm"));

  failing::failingDisk().readOnlyFolder = true;
  logLines_.clear();
  auto store = openSqliteSettings(file, failing::kFailingDisk);
  for (int i = 0; i < 22; ++i) {
    SCOPED_TRACE(i);
    const std::string key = "key" + std::to_string(i);
    if (i % 3 == 0)
      EXPECT_EQ(store->readBool(key), i % 2 == 0);
    else if (i % 3 == 1)
      EXPECT_EQ(store->readInt(key), i * 100);
    else
      EXPECT_EQ(store->readString(key), "value " + std::to_string(i));
  }
  EXPECT_EQ(loggedCount("in memory"), 1);
  EXPECT_TRUE(logged("as it stands"));
  EXPECT_TRUE(logged("22 values"));
  EXPECT_FALSE(store->memoryReason().empty());
  // Writes go on in memory; the file stays as it was, with nothing beside it.
  EXPECT_TRUE(store->writeInt("key1", 5));
  EXPECT_EQ(store->readInt("key1"), 5);
  store.reset();
  EXPECT_EQ(readBytes(file), original);
  EXPECT_FALSE(fs::exists(file + "-wal"));
  EXPECT_FALSE(fs::exists(file + "-shm"));
  EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
}

TEST_F(SqliteStoreFailingDisk, TransientReadErrorsAreTriedAgainAndNeverMoveTheFile) {
  const std::string file = path("settings.db");
  {
    // Written on the same disk: without shared memory it keeps a rollback
    // journal, which the default disk's write-ahead log would not.
    auto store = openSqliteSettings(file, failing::kFailingDisk);
    store->writeInt("HandPointerPosition", 4);
  }
  const std::string original = readBytes(file);

  // A short burst of failing reads: the open is tried again and succeeds.
  failing::failingDisk().failReads = 2;
  {
    auto store = openSqliteSettings(file, failing::kFailingDisk);
    EXPECT_EQ(failing::failingDisk().readsFailed, 2);
    EXPECT_EQ(store->readInt("HandPointerPosition"), 4);
    EXPECT_FALSE(logged("in memory"));
  }
  // A disk that keeps failing: memory for this run, the file left in place.
  logLines_.clear();
  failing::failingDisk().failReads = 1000000;
  {
    auto store = openSqliteSettings(file, failing::kFailingDisk);
    EXPECT_TRUE(logged("in memory"));
    EXPECT_TRUE(store->writeInt("HandPointerPosition", 5));
    EXPECT_EQ(store->readInt("HandPointerPosition"), 5);
  }
  EXPECT_FALSE(logged("moved"));
  EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
  EXPECT_EQ(readBytes(file), original);
}

// Answers are kept between writes (some keys are read every frame), but a read
// the disk failed is asked again: the value comes back with the disk.
TEST_F(SqliteStoreFailingDisk, AFailedReadIsNotKeptAsTheAnswer) {
  const std::string file = path("settings.db");
  {
    auto store = openSqliteSettings(file, failing::kFailingDisk);
    store->writeInt("HandPointerPosition", 4);
  }
  auto store = openSqliteSettings(file, failing::kFailingDisk);
  failing::failingDisk().failReads = 1000000;
  EXPECT_EQ(store->readInt("HandPointerPosition"), std::nullopt);
  EXPECT_EQ(store->readInt("useCase"), std::nullopt);
  ASSERT_TRUE(logged("could not read"));
  failing::failingDisk().reset();
  EXPECT_EQ(store->readInt("HandPointerPosition"), 4);
  EXPECT_TRUE(store->writeInt("useCase", 2));
  EXPECT_EQ(store->readInt("useCase"), 2);
  EXPECT_TRUE(store->writeInt("HandPointerPosition", 5));
  EXPECT_EQ(store->readInt("HandPointerPosition"), 5);
}

// ----------------------------------------------------------------- kill test

std::string labelFor(int value) {
  // Lengths vary so that writes touch one page or several.
  return "salon-" + std::to_string(value) +
         std::string(static_cast<std::size_t>(value % 37) * 131, 'x');
}

// The child writes the label, the flag and then the counter, and reports the
// counter on the pipe only after all three are committed.
[[noreturn]] void runWriter(const std::string& file, int reportFd) {
  auto store = openSqliteSettings(file);
  int value = store->readInt("counter").value_or(0);
  for (int i = 0; i < 1000000; ++i) {
    ++value;
    if (!store->writeString("label", labelFor(value)) ||
        !store->writeBool("even", value % 2 == 0) || !store->writeInt("counter", value))
      ::_exit(2);
    if (::write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(3);
  }
  ::_exit(0);
}

// Reads reports until `wanted` more arrived, or until end of file when
// `wanted` is negative. Returns false when the deadline passes first.
bool readReports(int fd, int wanted, int& last, std::chrono::steady_clock::time_point deadline) {
  int got = 0;
  while (wanted < 0 || got < wanted) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    int value = 0;
    ssize_t n = ::read(fd, &value, sizeof value);
    if (n == 0) return wanted < 0; // the child is gone
    if (n != static_cast<ssize_t>(sizeof value)) return false;
    last = value;
    ++got;
  }
  return true;
}

TEST_F(SqliteStore, CommittedValuesSurviveSigkillOfTheWriter) {
  const std::string file = path("killed.db");
  std::mt19937 random(20240611);
  int lastReported = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      runWriter(file, fds[1]);
    }
    ::close(fds[1]);

    // Kill while opening (0 reports), or after a few commits, with jitter so
    // the kill lands at varied points inside a write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const int wanted = static_cast<int>(round % 6);
    bool inTime = readReports(fds[0], wanted, lastReported, deadline);
    ::usleep(random() % 400);
    ::kill(child, SIGKILL);
    inTime = readReports(fds[0], -1, lastReported, deadline) && inTime;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(inTime) << "the writer stalled";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer failed on its own, status " << status;

    auto store = openSqliteSettings(file);
    ASSERT_FALSE(logged("moved")) << "a killed writer left a file that looks corrupt";
    ASSERT_FALSE(logged("in memory"));
    std::optional<int> counter = store->readInt("counter");
    if (lastReported == 0 && !counter) continue; // killed before the first commit
    ASSERT_TRUE(counter.has_value());
    // Committed values are there; at most the one write after the last
    // report may have landed too.
    ASSERT_GE(*counter, lastReported);
    ASSERT_LE(*counter, lastReported + 1);
    std::optional<std::string> label = store->readString("label");
    ASSERT_TRUE(label == labelFor(*counter) || label == labelFor(*counter + 1))
        << "label " << label.value_or("(absent)").substr(0, 20) << " for counter " << *counter;
    ASSERT_TRUE(store->readBool("even").has_value());
  }
  EXPECT_GT(lastReported, 50);
}

} // namespace
