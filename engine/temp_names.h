// The one naming of files written under a temporary name and renamed into
// place once whole: downloads, screen captures, screenshots, walkthrough
// shots, photos copied to the pictures folder. The temporary file sits beside
// its final name as "<name>.part-XXXXXX" (six letters or digits), so a write
// killed part-way leaves only a file of that shape, which the start-up
// clean-up removes; the final name only ever shows a whole file.
//
// Only the standard library: the backends that write files (net, sdl,
// desktop) share it without depending on one another.
#pragma once

#include "engine/log.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace eng {

inline constexpr std::string_view kTemporaryMark = ".part-";
inline constexpr std::size_t kTemporaryLetters = 6;

// A fresh temporary name beside `path`. Names differ between calls, threads
// and processes; the caller still creates the file exclusively and asks again
// when the name is taken.
inline std::string temporaryNameBeside(const std::string& path) {
  static std::atomic<std::uint64_t> count{0};
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // A mix of the clock, the thread and a count (splitmix64's finaliser).
  std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (std::uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id())) << 1) ^
                    (++count * 0x9e3779b97f4a7c15ull);
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  std::string name = path;
  name += kTemporaryMark;
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
    name += kLetters[x % 62];
    x /= 62;
  }
  return name;
}

// Whether a file name (no folder) is a temporary name of this scheme: a
// final name, the mark, six letters or digits. Older builds named a picture's
// temporary file "<name>.part-<pid>-<count>"; that form counts too, so what
// they left is cleaned up as well.
inline bool isTemporaryName(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view tail = name.substr(mark + kTemporaryMark.size());
  auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  auto digits = [](std::string_view s) {
    if (s.empty() || s.size() > 20) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (tail.size() == kTemporaryLetters) {
    bool letters = true;
    for (char c : tail) letters = letters && alnum(c);
    if (letters) return true;
  }
  const std::size_t dash = tail.find('-');
  return dash != std::string_view::npos && digits(tail.substr(0, dash)) &&
         digits(tail.substr(dash + 1));
}

// Removes the temporary files that writes killed part-way left in `folder`
// (not below it; regular files only, never a link or a folder): none is ever
// whole before its rename, so none holds anything worth keeping. Call it at
// start, before anything writes there. In a folder the game shares (the
// user's pictures), `prefix` keeps the clean-up to the names the game gives.
// Returns how many went; logs one line when any did, and one for each that
// could not go.
inline std::size_t removeLeftoverTemporaries(const std::string& folder,
                                             const std::string& prefix = "") {
  namespace fs = std::filesystem;
  std::size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (!isTemporaryName(name) || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code statEc;
    if (!fs::is_regular_file(fs::symlink_status(p, statEc)) || statEc) continue;
    std::error_code removeEc;
    if (fs::remove(p, removeEc))
      ++removed;
    else if (removeEc)
      log("cannot remove the leftover %s: %s", p.c_str(), removeEc.message().c_str());
  }
  if (removed > 0)
    log("removed %zu leftover temporary file%s from %s", removed, removed == 1 ? "" : "s",
        folder.c_str());
  return removed;
}

} // namespace eng
