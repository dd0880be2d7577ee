#include "platform/store/sqlite_settings.h"

#include "engine/log.h"

#include <sqlite3.h>
#include <sys/stat.h>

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

enum class OpenFailure { None, Corrupt, Unusable };

bool isCorruptionCode(int code) {
  switch (code & 0xff) {
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
  case SQLITE_IOERR:
  case SQLITE_FORMAT:
  case SQLITE_SCHEMA:
    return true;
  default:
    return false;
  }
}

class SqliteSettings final : public eng::SettingsStore {
public:
  ~SqliteSettings() override {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
  }

  // Opens and checks the file; on failure says whether the file itself is bad
  // (worth moving aside) or cannot be used at all.
  static std::unique_ptr<SqliteSettings> open(const std::string& path, OpenFailure& failure,
                                              std::string& reason) {
    std::unique_ptr<SqliteSettings> store(new SqliteSettings);
    failure = store->init(path, reason);
    if (failure != OpenFailure::None) return nullptr;
    return store;
  }

  std::optional<bool> readBool(const std::string& key) override {
    std::optional<bool> result;
    read(key, "bool", [&](sqlite3_stmt* s) {
      if (sqlite3_column_type(s, 1) == SQLITE_INTEGER) result = sqlite3_column_int64(s, 1) != 0;
    });
    return result;
  }

  std::optional<int> readInt(const std::string& key) override {
    std::optional<int> result;
    read(key, "int", [&](sqlite3_stmt* s) {
      if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return;
      sqlite3_int64 v = sqlite3_column_int64(s, 1);
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        result = static_cast<int>(v);
    });
    return result;
  }

  std::optional<std::string> readString(const std::string& key) override {
    std::optional<std::string> result;
    read(key, "string", [&](sqlite3_stmt* s) {
      if (sqlite3_column_type(s, 1) != SQLITE_TEXT) return;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      result = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    });
    return result;
  }

  bool writeBool(const std::string& key, bool value) override {
    return write(key, "bool", [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
  }

  bool writeInt(const std::string& key, int value) override {
    return write(key, "int", [&](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 3, value); });
  }

  bool writeString(const std::string& key, const std::string& value) override {
    return write(key, "string", [&](sqlite3_stmt* s) {
      return sqlite3_bind_text64(s, 3, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    });
  }

private:
  SqliteSettings() = default;

  OpenFailure init(const std::string& path, std::string& reason) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      return isCorruptionCode(rc) ? OpenFailure::Corrupt : OpenFailure::Unusable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 1000);
    if (sqlite3_db_readonly(db_, "main") == 1) {
      reason = "the file is read-only";
      return OpenFailure::Unusable;
    }

    // The default rollback journal with a full sync: a commit returns only
    // when the journal and the database are on disk.
    rc = sqlite3_exec(db_, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr,
                      nullptr, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);

    if (OpenFailure f = checkIntegrity(reason); f != OpenFailure::None) return f;
    if (OpenFailure f = checkSchema(reason); f != OpenFailure::None) return f;

    rc = sqlite3_prepare_v3(db_, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    return OpenFailure::None;
  }

  OpenFailure classify(int rc, std::string& reason) {
    reason = sqlite3_errmsg(db_);
    if (isCorruptionCode(rc)) return OpenFailure::Corrupt;
    // The file could not be read at all (permissions, a missing folder, a
    // lock held elsewhere): nothing to move aside.
    return OpenFailure::Unusable;
  }

  OpenFailure checkIntegrity(std::string& reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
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

  // An empty database gets the table; one that has other tables or a
  // settings table of another shape is not ours.
  OpenFailure checkSchema(std::string& reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
        &stmt, nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    std::vector<std::string> tables;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return classify(rc, reason);

    if (tables.empty()) {
      rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return classify(rc, reason);
      return OpenFailure::None;
    }
    if (tables.size() != 1 || tables[0] != "settings") {
      reason = "unexpected tables (first: \"" + tables[0] + "\")";
      return OpenFailure::Corrupt;
    }

    rc = sqlite3_prepare_v2(db_, "SELECT name, pk FROM pragma_table_info('settings')", -1, &stmt,
                            nullptr);
    if (rc != SQLITE_OK) return classify(rc, reason);
    std::vector<std::string> columns;
    bool keyIsPrimary = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      if (columns.back() == "key" && sqlite3_column_int(stmt, 1) == 1) keyIsPrimary = true;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return classify(rc, reason);
    if (columns != std::vector<std::string>{"key", "type", "value"} || !keyIsPrimary) {
      reason = "the settings table has another shape";
      return OpenFailure::Corrupt;
    }
    return OpenFailure::None;
  }

  template <typename Take> void read(const std::string& key, const char* type, Take take) {
    StatementUse use{select_};
    if (sqlite3_bind_text64(select_, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK) {
      eng::log("settings: could not read \"%s\": %s", key.c_str(), sqlite3_errmsg(db_));
      return;
    }
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
      const auto* stored = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
      if (stored && std::strcmp(stored, type) == 0) take(select_);
    } else if (rc != SQLITE_DONE) {
      eng::log("settings: could not read \"%s\": %s", key.c_str(), sqlite3_errmsg(db_));
    }
  }

  template <typename Bind> bool write(const std::string& key, const char* type, Bind bindValue) {
    StatementUse use{upsert_};
    int rc = sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(upsert_, 2, type, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = bindValue(upsert_);
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) {
      eng::log("settings: could not store \"%s\": %s", key.c_str(), sqlite3_errmsg(db_));
      return false;
    }
    return true;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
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

std::unique_ptr<eng::SettingsStore> openSqliteSettings(const std::string& path) {
  auto fallback = [&](const char* why) -> std::unique_ptr<eng::SettingsStore> {
    eng::log("settings: cannot use \"%s\" (%s); settings stay in memory for this run", path.c_str(),
             why);
    return std::make_unique<MemorySettings>();
  };
  if (path.empty() || path.find('\0') != std::string::npos) return fallback("not a file name");

  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fallback("not a file");

  for (int attempt = 0; attempt < 2; ++attempt) {
    OpenFailure failure = OpenFailure::None;
    std::string reason;
    if (auto store = SqliteSettings::open(path, failure, reason)) return store;
    if (failure == OpenFailure::Unusable || attempt == 1) return fallback(reason.c_str());

    std::string movedTo;
    if (!exists(path) || !moveAside(path, movedTo)) return fallback(reason.c_str());
    eng::log("settings: %s is unreadable (%s); moved it to %s and starting afresh", path.c_str(),
             reason.c_str(), movedTo.c_str());
  }
  return fallback("unreachable");
}
