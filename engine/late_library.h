// Libraries the game opens late (with dlopen, where a backend needs one):
// the file to open, and a table of its functions looked up in order,
// stopping at the first name the library lacks.
#pragma once

#include <string>

namespace eng {

template <class Find> class FunctionLookup {
public:
  // `find(name)` gives the function's address, or null.
  explicit FunctionLookup(Find find) : find_(find) {}

  template <class Fn> FunctionLookup& need(Fn*& slot, const char* name) {
    if (missing_.empty()) {
      slot = reinterpret_cast<Fn*>(find_(name));
      if (!slot) missing_ = name;
    }
    return *this;
  }
  // The first name not found, or empty when all were.
  const std::string& missing() const { return missing_; }

private:
  Find find_;
  std::string missing_;
};

// The file named by the environment variable `override` when it is set and
// not empty (the tests use it to play a machine without the library), else
// `file`.
std::string lateLibraryFile(const char* override, const char* file);

namespace late {
void* open(const std::string& file, std::string& why); // local: its libraries stay its own
void* symbol(void* library, const char* name);
void close(void* library);
} // namespace late

// Opens `file` and lets `fill(lookup)` look its functions up. Null when it
// cannot be opened or lacks a function, with the reason in `why`; the library
// is closed again then, and the caller's table is its own to clear.
template <class Fill> void* openLateLibrary(const std::string& file, std::string& why, Fill fill) {
  void* library = late::open(file, why);
  if (!library) return nullptr;
  FunctionLookup lookup([library](const char* name) { return late::symbol(library, name); });
  fill(lookup);
  if (lookup.missing().empty()) return library;
  why = file + " has no " + lookup.missing();
  late::close(library);
  return nullptr;
}

} // namespace eng
