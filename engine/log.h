// The debug log: free text lines on standard error, prefixed with the game
// time when a director runs. Nothing in the game depends on what is logged.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace eng {

namespace detail {
struct LogState {
  std::mutex mutex;
  std::set<std::string> onceKeys;
  std::function<void(const std::string&)> sink; // tests may capture lines
  bool quiet = false;                           // --quiet runs keep stderr clean
};
inline LogState& logState() {
  static LogState state;
  return state;
}
} // namespace detail

inline void logLine(const std::string& line) {
  auto& s = detail::logState();
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    sink = s.sink;
    if (!s.quiet) std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (sink) sink(line);
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
log(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  logLine(buffer);
}

// Logs a line only the first time `key` is seen in this process (missing
// content, an unsupported call on a backend).
inline void logOnce(const std::string& key, const std::string& line) {
  auto& s = detail::logState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.onceKeys.insert(key).second) return;
  }
  logLine(line);
}

inline void setLogSink(std::function<void(const std::string&)> sink) {
  auto& s = detail::logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sink = std::move(sink);
}

inline void setLogQuiet(bool quiet) {
  auto& s = detail::logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.quiet = quiet;
}

} // namespace eng
