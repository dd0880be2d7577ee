// The debug log: free text lines on standard error, prefixed with the game
// time when a director runs. Nothing in the game depends on what is logged.
//
// Two levels: `log` is for what a user can act on (a server that did not
// answer, a store that could not be opened, content that is missing) and is
// always shown; `logDebug` is the game's own chatter (which callback ran,
// the numbers behind a scaled scene), shown only at LogLevel::Debug. A sink
// set by a test receives the lines of both levels.
//
// Log lines quote outside input (server answers, bridge messages, file
// contents), so every line is made printable on its way out: control
// characters, C1 controls and bytes that are not UTF-8 are written as \xNN
// (\n, \r, \t as such), so a terminal never sees an escape sequence and a
// line stays one line.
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
  bool debug = false;                           // debug lines on stderr too
};
inline LogState& logState() {
  static LogState state;
  return state;
}
} // namespace detail

// The printable form of a log line (see the top of this file).
inline std::string printableLogText(const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == '\n' || c == '\r' || c == '\t') {
      out += '\\';
      out += c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence (no overlong form, no surrogate, nothing
    // past U+10FFFF) passes unless it is a C1 control.
    std::size_t len = c >= 0xc2 && c <= 0xdf   ? 2
                      : c >= 0xe0 && c <= 0xef ? 3
                      : c >= 0xf0 && c <= 0xf4 ? 4
                                               : 0;
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (ok) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      if (len == 2 && c == 0xc2 && c1 < 0xa0) ok = false;  // U+0080 … U+009F
      if (len == 3 && c == 0xe0 && c1 < 0xa0) ok = false;  // overlong
      if (len == 3 && c == 0xed && c1 >= 0xa0) ok = false; // surrogates
      if (len == 4 && c == 0xf0 && c1 < 0x90) ok = false;  // overlong
      if (len == 4 && c == 0xf4 && c1 >= 0x90) ok = false; // past U+10FFFF
    }
    if (!ok) {
      hex(c);
      ++i;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

enum class LogLevel { Info, Debug };

inline void logLine(const std::string& raw, LogLevel level = LogLevel::Info) {
  const std::string line = printableLogText(raw);
  auto& s = detail::logState();
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    sink = s.sink;
    if (!s.quiet && (level == LogLevel::Info || s.debug))
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (sink) sink(line);
}

inline void logLineFormatted(LogLevel level, const char* format, va_list args) {
  char buffer[2048];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  logLine(buffer, level);
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logLineFormatted(LogLevel::Info, format, args);
  va_end(args);
}

// A line for the game's own chatter: shown with --verbose or
// LUMARELLE_LOG=debug, always handed to a sink.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
logDebug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logLineFormatted(LogLevel::Debug, format, args);
  va_end(args);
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

// Info (the default) or Debug: whether debug lines reach standard error.
inline void setLogLevel(LogLevel level) {
  auto& s = detail::logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.debug = level == LogLevel::Debug;
}

inline void setLogQuiet(bool quiet) {
  auto& s = detail::logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.quiet = quiet;
}

} // namespace eng
