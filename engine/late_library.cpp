/*
 * Picks the library file and wraps the dl calls that openLateLibrary strings together: open, look
 * up, close on failure.
 */
#include "engine/late_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace eng {

std::string lateLibraryFile(const char* override, const char* file) {
  const char* named = std::getenv(override);
  return named && *named ? named : file;
}

namespace late {

void* open(const std::string& file, std::string& why) {
  // RTLD_NOW binds undefined functions here, so an unresolvable one fails the open instead of a
  // later call.
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = ::dlerror();
    why = error ? error : file + ": cannot be opened";
  }
  return library;
}

void* symbol(void* library, const char* name) {
  return ::dlsym(library, name);
}

void close(void* library) {
  ::dlclose(library);
}

} // namespace late

} // namespace eng
