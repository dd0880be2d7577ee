// The pictures-folder lookup: any user-dirs.dirs file (and any value of
// $XDG_PICTURES_DIR) gives a folder, and a folder from the file is always
// absolute; nothing is read past the file or made.
//
// Input: one byte; when it is 'E', the rest up to a NUL is $XDG_PICTURES_DIR
// too. The rest is the user-dirs.dirs file.
#include "platform/desktop/java_part.h"

#include "engine/log.h"

#include "tests/fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

using fuzz::check;

const std::string& folder() {
  static const std::string dir = fuzz::makeScratchFolder("fuzz-pictures");
  return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogQuiet(true);
  ::setenv("HOME", "/home/fuzz", 1);
  ::setenv("XDG_CONFIG_HOME", folder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string env;
  if (!text.empty() && text[0] == 'E') {
    env = text.substr(1, text.find('\0', 1) == std::string::npos ? std::string::npos
                                                                 : text.find('\0', 1) - 1);
    ::setenv("XDG_PICTURES_DIR", env.c_str(), 1);
  } else {
    ::unsetenv("XDG_PICTURES_DIR");
  }
  std::ofstream(folder() + "/user-dirs.dirs", std::ios::binary | std::ios::trunc) << text;

  const std::string found = desktop::picturesFolder().string();
  check(!found.empty());
  if (env.empty())
    check(found[0] == '/');
  else
    check(found == env);
  return 0;
}
