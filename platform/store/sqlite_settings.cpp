#include "platform/store/sqlite_settings.h"

#include "engine/log.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <variant>
#include <vector>

namespace {

constexpr const char* kSchema =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)";
constexpr const char* kSelect = "SELECT type, value FROM settings WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// ------------------------------------------------------------ memory fallback

// Used only when no file can hold the settings: the game still runs, the
// values just do not outlive the process.
class MemorySettings final : public eng::SettingsStore {
public:
  explicit MemorySettings(std::string why) : why_(std::move(why)) {}
  std::string memoryReason() const override { return why_; }
  std::optional<bool> readBool(const std::string& key) override { return read<bool>(key); }
  std::optional<int> readInt(const std::string& key) override { return read<int>(key); }
  std::optional<std::string> readString(const std::string& key) override {
    return read<std::string>(key);
  }
  bool writeBool(const std::string& key, bool value) override { return write(key, value); }
  bool writeInt(const std::string& key, int value) override { return write(key, value); }
  bool writeString(const std::string& key, const std::string& value) override {
    return write(key, value);
  }

private:
  using Value = std::variant<bool, int, std::string>;
  template <typename T> std::optional<T> read(const std::string& key) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
  }
  template <typename T> bool write(const std::string& key, const T& value) {
    values_[key] = Value(std::in_place_type<T>, value);
    return true;
  }
  std::string why_;
  std::map<std::string, Value> values_;
};

// ------------------------------------------------------------- sqlite store

// Resets a prepared statement when the call that used it returns, whatever
// the path out.
struct StatementUse {
  sqlite3_stmt* stmt;
  ~StatementUse() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

// Corrupt: the file itself is bad and is moved aside. Transient: the disk or
// a lock said no this time; worth another try, never a reason to move the
// file. Unusable: the file cannot be used at all (permissions, a missing
// folder); nothing to move.
enum class OpenFailure { None, Corrupt, Transient, Unusable };

bool isCorruptionCode(int code) {
  switch (code & 0xff) {
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
  case SQLITE_FORMAT:
    return true;
  default:
    return false;
  }
}

bool isTransientCode(int code) {
  switch (code & 0xff) {
  case SQLITE_IOERR:
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
  case SQLITE_SCHEMA:
    return true;
  default:
    return false;
  }
}

constexpr int kAttempts = 3;     // tries of one open or one write on a transient error
constexpr int kRetryPauseMs = 5; // between them, times the attempt number

using Value = std::variant<bool, int, std::string>;

// The stored value of a row (type column, value column) as the type it was
// written with; nothing for a row whose value does not fit its type.
std::optional<Value> decodeRow(sqlite3_stmt* s, int typeColumn, int valueColumn) {
  const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(s, typeColumn));
  if (!stored) return std::nullopt;
  const int kind = sqlite3_column_type(s, valueColumn);
  if (std::strcmp(stored, "bool") == 0) {
    if (kind == SQLITE_INTEGER) return Value(sqlite3_column_int64(s, valueColumn) != 0);
  } else if (std::strcmp(stored, "int") == 0) {
    if (kind != SQLITE_INTEGER) return std::nullopt;
    sqlite3_int64 v = sqlite3_column_int64(s, valueColumn);
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
      return Value(static_cast<int>(v));
  } else if (std::strcmp(stored, "string") == 0) {
    if (kind != SQLITE_TEXT) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, valueColumn));
    return Value(std::string(text ? text : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(s, valueColumn))));
  }
  return std::nullopt;
}

template <typename T> std::optional<T> as(const std::optional<Value>& v) {
  if (!v) return std::nullopt;
  if (const T* typed = std::get_if<T>(&*v)) return *typed;
  return std::nullopt;
}

class SqliteSettings final : public eng::SettingsStore {
public:
  ~SqliteSettings() override {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
  }

  // Opens and checks the file; on failure says whether the file itself is bad
  // (worth moving aside), the disk failed this once, or it cannot be used.
  // `asItStands`: the file alone, read-only, with no lock, journal or
  // write-ahead log beside it (a folder the game cannot write).
  static std::unique_ptr<SqliteSettings> open(const std::string& path, const char* vfs,
                                              bool asItStands, OpenFailure& failure,
                                              std::string& reason) {
    std::unique_ptr<SqliteSettings> store(new SqliteSettings);
    store->path_ = path;
    store->asItStands_ = asItStands;
    failure = store->init(path, vfs, reason);
    if (failure != OpenFailure::None) return nullptr;
    return store;
  }

  std::optional<bool> readBool(const std::string& key) override { return as<bool>(read(key)); }
  std::optional<int> readInt(const std::string& key) override { return as<int>(read(key)); }
  std::optional<std::string> readString(const std::string& key) override {
    return as<std::string>(read(key));
  }

  bool writeBool(const std::string& key, bool value) override {
    return write(key, Value(value), [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
  }

  bool writeInt(const std::string& key, int value) override {
    return write(key, Value(value),
                 [&](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 3, value); });
  }

  bool writeString(const std::string& key, const std::string& value) override {
    return write(key, Value(value), [&](sqlite3_stmt* s) {
      return sqlite3_bind_text64(s, 3, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    });
  }

private:
  SqliteSettings() = default;

  std::string memoryReason() const override { return inMemory_ ? why_ : std::string(); }

  OpenFailure init(const std::string& path, const char* vfs, std::string& reason) {
    int rc = asItStands_ ? sqlite3_open_v2(immutableUri(path).c_str(), &db_,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs)
                         : sqlite3_open_v2(path.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    if (rc != SQLITE_OK) return classify(rc, reason);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 1000);
    const bool readOnly = sqlite3_db_readonly(db_, "main") == 1;

    // A full sync while the file is checked: a commit returns only when it
    // is on disk. A file that kept a write-ahead log last time keeps it; any
    // other has the rollback journal until it is found good.
    rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);

    if (OpenFailure f = checkIntegrity(reason); f != OpenFailure::None) return f;
    if (OpenFailure f = checkSchema(reason); f != OpenFailure::None) return f;

    rc = sqlite3_prepare_v3(db_, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);

    // A good, writable file then keeps a write-ahead log: a commit appends to
    // the log and returns once the system holds it, so it survives the
    // process being killed and the file is never left half-written; only a
    // checkpoint waits for the disk. Where no log can be kept (a file system
    // without shared memory) the rollback journal stays.
    if (!readOnly) useWriteAheadLog();

    // A file we may read but not write: its values are the start of this
    // run's settings, which then live in memory.
    if (asItStands_)
      stopWriting("it cannot be opened for writing: " + reason +
                  "; the file is read as it stands, without its write-ahead log");
    else if (readOnly)
      stopWriting("the file is read-only");
    return OpenFailure::None;
  }

  // Asks for the write-ahead log; SQLite answers with the mode it took, and
  // a file that refuses keeps its journal and full sync.
  void useWriteAheadLog() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &stmt, nullptr) != SQLITE_OK)
      return;
    bool wal = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      wal = mode && std::strcmp(mode, "wal") == 0;
    }
    sqlite3_finalize(stmt);
    if (wal) sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  }

  OpenFailure classify(int rc, std::string& reason) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (isCorruptionCode(rc)) return OpenFailure::Corrupt;
    if (isTransientCode(rc)) return OpenFailure::Transient;
    return OpenFailure::Unusable;
  }

  OpenFailure checkIntegrity(std::string& reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    rc = sqlite3_step(stmt);
    std::string verdict;
    if (rc == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      verdict = text ? text : "";
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return classify(rc, reason);
    if (verdict != "ok") {
      reason = "integrity check: " + verdict;
      return OpenFailure::Corrupt;
    }
    return OpenFailure::None;
  }

  // An empty database gets the table. Anything else must be exactly what this
  // store creates: the one table, as written by kSchema, and the index SQLite
  // makes for its key. A trigger, a view or another index is not ours, and a
  // trigger would run on every write.
  OpenFailure checkSchema(std::string& reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    bool haveTable = false, haveKeyIndex = false, empty = true;
    std::string stranger;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      empty = false;
      auto column = [&](int i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return std::string(text ? text : "");
      };
      const std::string type = column(0), name = column(1), table = column(2);
      const bool noSql = sqlite3_column_type(stmt, 3) == SQLITE_NULL;
      if (type == "table" && name == "settings" && column(3) == kSchema && !haveTable) {
        haveTable = true;
      } else if (type == "index" && name == "sqlite_autoindex_settings_1" && table == "settings" &&
                 noSql && !haveKeyIndex) {
        haveKeyIndex = true;
      } else if (stranger.empty()) {
        stranger = type + " \"" + name + "\"";
      }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return classify(rc, reason);

    if (empty) {
      rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return classify(rc, reason);
      return OpenFailure::None;
    }
    if (!stranger.empty()) {
      reason = "not a settings store: unexpected " + stranger;
      return OpenFailure::Corrupt;
    }
    if (!haveTable || !haveKeyIndex) {
      reason = "the settings table has another shape";
      return OpenFailure::Corrupt;
    }
    return OpenFailure::None;
  }

  std::optional<Value> read(const std::string& key) {
    if (inMemory_) {
      auto it = memory_.find(key);
      if (it != memory_.end()) return it->second;
      // Keys the copy did not reach still read from the file.
      if (copiedAll_) return std::nullopt;
    }
    // What the file answered for a key holds until this store writes it: the
    // game is its one writer while it runs, and some keys are read every
    // frame.
    if (auto known = known_.find(key); !inMemory_ && known != known_.end()) return known->second;
    StatementUse use{select_};
    if (sqlite3_bind_text64(select_, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK) {
      eng::log("settings: could not read \"%s\": %s", key.c_str(), sqlite3_errmsg(db_));
      return std::nullopt;
    }
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) return known_[key] = decodeRow(select_, 0, 1);
    if (rc == SQLITE_DONE) return known_[key] = std::nullopt;
    // A failed read is asked again next time.
    eng::log("settings: could not read \"%s\": %s", key.c_str(), sqlite3_errmsg(db_));
    return std::nullopt;
  }

  template <typename Bind> bool write(const std::string& key, const Value& value, Bind bindValue) {
    if (!inMemory_) {
      int rc = SQLITE_OK;
      for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        rc = upsert(key, value, bindValue);
        if (rc == SQLITE_DONE) {
          known_[key] = value;
          return true;
        }
        // A lock already waited out its time-out; only disk errors are tried again.
        if (!isTransientCode(rc) || (rc & 0xff) == SQLITE_BUSY) break;
        if (attempt < kAttempts) sqlite3_sleep(kRetryPauseMs * attempt);
      }
      stopWriting(writeError(rc));
    }
    // From here on the game reads what it wrote, for the rest of the run.
    memory_[key] = value;
    return true;
  }

  template <typename Bind> int upsert(const std::string& key, const Value& value, Bind bindValue) {
    StatementUse use{upsert_};
    const char* type = std::holds_alternative<bool>(value)  ? "bool"
                       : std::holds_alternative<int>(value) ? "int"
                                                            : "string";
    int rc = sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(upsert_, 2, type, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = bindValue(upsert_);
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
    return rc;
  }

  // The file takes no more writes (a read-only folder or file, a full disk,
  // a failing disk): every value it holds is copied to memory, where the
  // settings go on for the rest of the run. Said once in the log.
  void stopWriting(const std::string& why) {
    inMemory_ = true;
    why_ = why;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        if (auto v = decodeRow(stmt, 1, 2)) memory_.emplace(std::move(key), std::move(*v));
      }
    }
    sqlite3_finalize(stmt);
    copiedAll_ = rc == SQLITE_DONE;
    eng::log("settings: %s takes no more writes (%s); settings go on in memory for the rest of "
             "this run, starting from the %zu values it holds",
             path_.c_str(), why.c_str(), memory_.size());
  }

  // SQLite's words for a failed write, with the system's when it has them
  // ("disk I/O error: File too large" past a file-size limit).
  std::string writeError(int rc) const {
    std::string why = sqlite3_errstr(rc);
    const int err = sqlite3_system_errno(db_);
    if (err != 0) why += std::string(": ") + std::strerror(err);
    return why;
  }

  // The file as a read-only SQLite URI that takes it as unchanging: nothing
  // is locked, and no journal, log or shared-memory file is looked for.
  static std::string immutableUri(const std::string& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
        uri += char(c);
      } else {
        uri += '%';
        uri += kHex[c >> 4];
        uri += kHex[c & 15];
      }
    }
    return uri + "?immutable=1";
  }

  std::string path_;
  bool asItStands_ = false;
  std::string why_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool inMemory_ = false;
  bool copiedAll_ = false;
  std::map<std::string, Value> memory_;
  std::map<std::string, std::optional<Value>> known_; // answers the file gave
};

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Renames the bad file (and any journal beside it, which must never be played
// back onto the fresh file) to the first free "<path>.corrupt-<n>".
bool moveAside(const std::string& path, std::string& movedTo) {
  for (int n = 1; n <= 999; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (exists(candidate)) continue;
    if (std::rename(path.c_str(), candidate.c_str()) != 0) {
      eng::log("settings: could not move %s aside: %s", path.c_str(), std::strerror(errno));
      return false;
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      std::string side = path + suffix;
      if (!exists(side)) continue;
      if (std::rename(side.c_str(), (candidate + suffix).c_str()) != 0) std::remove(side.c_str());
    }
    movedTo = candidate;
    return true;
  }
  eng::log("settings: too many moved-aside files beside %s", path.c_str());
  return false;
}

} // namespace

std::unique_ptr<eng::SettingsStore> openSqliteSettings(const std::string& path, const char* vfs) {
  auto fallback = [&](const std::string& why) -> std::unique_ptr<eng::SettingsStore> {
    eng::log("settings: cannot use \"%s\" (%s); settings stay in memory for this run", path.c_str(),
             why.c_str());
    return std::make_unique<MemorySettings>("cannot use the file: " + why);
  };
  if (path.empty() || path.find('\0') != std::string::npos) return fallback("not a file name");

  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fallback("not a file");

  bool movedOnce = false;
  int transient = 0;
  for (;;) {
    OpenFailure failure = OpenFailure::None;
    std::string reason;
    if (auto store = SqliteSettings::open(path, vfs, false, failure, reason)) return store;
    if (failure == OpenFailure::Unusable) {
      // A write-ahead-log file in a folder we cannot write cannot make the
      // shared-memory file it needs. Alone (no log, no journal beside it: a
      // clean close, or a copy of the file by itself) it is whole, and is
      // read as it stands.
      if (exists(path) && !exists(path + "-wal") && !exists(path + "-journal")) {
        OpenFailure again = OpenFailure::None;
        std::string why = reason;
        if (auto store = SqliteSettings::open(path, vfs, true, again, why)) return store;
      }
      return fallback(reason);
    }
    if (failure == OpenFailure::Transient) {
      // The disk or a lock said no: the file may be fine, so it stays where
      // it is whatever happens.
      if (++transient >= kAttempts) return fallback(reason);
      eng::log("settings: opening %s failed (%s); trying again", path.c_str(), reason.c_str());
      sqlite3_sleep(kRetryPauseMs * transient);
      continue;
    }
    // Only a file that failed its integrity or shape check gets here.
    std::string movedTo;
    if (movedOnce || !exists(path) || !moveAside(path, movedTo)) return fallback(reason);
    movedOnce = true;
    eng::log("settings: %s is unreadable (%s); moved it to %s and starting afresh", path.c_str(),
             reason.c_str(), movedTo.c_str());
  }
}
