// The message bridge to the app's Java part. Messages are named JSON
// envelopes: {"calling_method_name": name, "calling_method_params": {...}},
// the params only when there are any; sent compact with non-ASCII escaped.
// Answers from Java reach callbacks registered by name in groups.
#pragma once

#include "base/BridgeValue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Node;
}

using BridgeCallback = std::function<void(eng::Node* target, const bridge::Value& params)>;

// Builds the envelope and hands it to the Java part. An empty name sends
// nothing.
void SendMessageWithParams(const std::string& name, const bridge::Value& params = {});

// The envelope text exactly as it is sent.
std::string buildEnvelope(const std::string& name, const bridge::Value& params);

class NDKHelper {
public:
  // Appends an entry to the group. Every registration first clears the group,
  // so a later registration in the same group replaces the earlier one.
  static void AddSelector(const std::string& group, const std::string& name,
                          BridgeCallback callback, eng::Node* target);
  static void RemoveSelectorsInGroup(const std::string& group);
  // The first entry with that name wins; other names are ignored. A message
  // carrying "bundleid" is the banner height report and runs no callback.
  static void HandleMessage(const std::string& name, const bridge::Value& params);
  // An envelope text from the Java part; invalid JSON is logged and dropped.
  static void receiveEnvelope(const std::string& envelope);
  // Connects the director's Java transport to `receiveEnvelope`.
  static void attachTransport();
  static void clear();
};
