// The trace: one JSON object per line for every observable effect of the
// game (scene changes, sounds, music, messages to and from the Java part,
// settings written, the settings store going on in memory, HTTP, downloads,
// captures, popups, missing content, quit; docs/architecture.md lists them).
// Each record carries the game time `t` in seconds and an `event`. Tests read
// the same records in memory.
//
// A run of the program starts its trace with
//   {"t":0.0000,"event":"run","seed":S,"version":V,"options":{...}}
// the seed of the run's draws (picked when the command line names none), the
// program's version and the command line's options as given, by name in
// sorted order ("--level":"3", a switch true). The same seed and the same
// input give the same trace, record for record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace eng {

// A value written as it stands: JSON text made by the caller (an object of
// the command line's options in the run record).
struct TraceJson {
  std::string text;
  friend bool operator==(const TraceJson&, const TraceJson&) = default;
};

using TraceValue = std::variant<bool, std::int64_t, double, std::string, TraceJson>;

struct Rect;
// A box as the trace writes it: [x, y, width, height], to a tenth of a point.
TraceJson rectJson(const Rect& r);

struct TraceRecord {
  double t = 0;
  std::string event;
  std::vector<std::pair<std::string, TraceValue>> fields;

  const TraceValue* find(const std::string& key) const;
  std::string str(const std::string& key) const; // "" when absent or not a string
  double num(const std::string& key) const;      // 0 when absent
  bool flag(const std::string& key) const;       // false when absent
  bool has(const std::string& key) const { return find(key) != nullptr; }
  std::string json() const;
};

class Trace {
public:
  static Trace& instance();
  // Writes every record to the file (one line each, flushed).
  bool openFile(const std::string& path);
  void closeFile();
  // Keeps records in memory (tests).
  void setRecording(bool on) { recording_ = on; }
  const std::vector<TraceRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  void setObserver(std::function<void(const TraceRecord&)> fn) { observer_ = std::move(fn); }

  void emit(const std::string& event,
            std::initializer_list<std::pair<std::string, TraceValue>> fields = {});
  void emit(TraceRecord record);
  // Whether a record goes anywhere (a file, the memory, an observer): a
  // record that costs work to put together is skipped when none does.
  bool active() const { return file_ || recording_ || observer_; }

private:
  std::FILE* file_ = nullptr;
  bool recording_ = false;
  std::vector<TraceRecord> records_;
  std::function<void(const TraceRecord&)> observer_;
};

inline void trace(const std::string& event,
                  std::initializer_list<std::pair<std::string, TraceValue>> fields = {}) {
  Trace::instance().emit(event, fields);
}

// Looked-up content that is not there: logged once and traced every time.
void reportMissing(const std::string& kind, const std::string& name);

// JSON string escaping shared by the trace writers.
std::string jsonQuote(const std::string& text);

} // namespace eng
