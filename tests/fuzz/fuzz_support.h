// What the fuzz targets share: a failed property stops the run where it
// failed, and a scratch folder of the target's own for the files it writes.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace fuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A fresh folder "<name>-XXXXXX", made once a run; in memory when asked and
// the machine has one, since some targets write a file for every input.
inline std::string makeScratchFolder(const std::string& name, bool inMemory = false) {
  const std::string base = inMemory && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/";
  std::string tmpl = base + name + "-XXXXXX";
  const char* d = ::mkdtemp(tmpl.data());
  return d ? std::string(d) : "/tmp";
}

} // namespace fuzz
