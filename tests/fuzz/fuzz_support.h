// What the fuzz targets share: a failed property stops the run where it
// failed, and a scratch folder of the target's own for the files it writes.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The scratch folders of this run, removed with what is in them when the run
// ends (a run that crashes leaves its folder for a look).
inline std::vector<std::string>& scratchFolders() {
  static std::vector<std::string> folders;
  return folders;
}

inline void removeScratchFolders() {
  std::error_code ec;
  for (const auto& f : scratchFolders()) std::filesystem::remove_all(f, ec);
}

// A fresh folder "<name>-XXXXXX", made once a run; in memory when asked and
// the machine has one, since some targets write a file for every input.
inline std::string makeScratchFolder(const std::string& name, bool inMemory = false) {
  const std::string base = inMemory && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
  std::string tmpl = base + name + "-XXXXXX";
  const char* d = ::mkdtemp(tmpl.data());
  if (!d) return "/tmp";
  if (scratchFolders().empty()) ::atexit(removeScratchFolders);
  scratchFolders().push_back(d);
  return std::string(d);
}

} // namespace fuzz
