// Typed reads with a default and durable writes over the platform's store.
// Every write goes to the trace, with the value the game reads afterwards, and
// so does the moment the store stops persisting ("store", mode "memory").
#pragma once

#include "engine/services.h"

#include <optional>
#include <string>

namespace eng {

class UserDefault {
public:
  explicit UserDefault(SettingsStore& store) : store_(store) { noteMode(); }
  bool getBoolForKey(const std::string& key, bool defaultValue = false);
  int getIntegerForKey(const std::string& key, int defaultValue = 0);
  std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
  void setBoolForKey(const std::string& key, bool value);
  void setIntegerForKey(const std::string& key, int value);
  void setStringForKey(const std::string& key, const std::string& value);
  SettingsStore& store() { return store_; }

private:
  template <typename T>
  void traceUnstored(const std::string& key, const char* type, const std::optional<T>& now);
  void noteMode();
  SettingsStore& store_;
  bool toldMemory_ = false;
};

} // namespace eng
