// A table of functions looked up in a library the game opens late (with
// dlopen, where the backend needs it), in order, stopping at the first name
// the library lacks.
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

} // namespace eng
