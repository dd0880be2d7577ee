/*
 * Carries named JSON messages between the game and the Java transport. Outgoing values become
 * Jansson trees, then one text; incoming text is parsed back into values and matched by name
 * against a process-wide list of selectors. A matching callback does not run inside the receiving
 * call but as an action on its target node. The transport's receiver has to be attached before
 * answers arrive through it, and a selector registered before its answer comes.
 */
#include "base/NDKHelper.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "engine/trace.h"

#include <jansson.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The weak target lets a screen go away while its entry is still listed.
struct Selector {
  std::string group;
  std::string name;
  BridgeCallback callback;
  std::weak_ptr<eng::Node> target;
};

std::vector<Selector>& selectors() {
  static std::vector<Selector> all;
  return all;
}

// Returns a new reference that the caller must release or hand on. The `_new` calls below take
// over each child's reference, so releasing the root frees the whole tree.
json_t* toJson(const bridge::Value& v) {
  using K = bridge::Value::Kind;
  switch (v.kind) {
  case K::Null:
    return json_null();
  case K::Bool:
    return json_boolean(v.boolean);
  case K::Integer:
    return json_integer(v.integer);
  case K::Real:
    return json_real(v.real);
  case K::Text:
    // The explicit length keeps text with embedded zero bytes whole.
    return json_stringn(v.text.data(), v.text.size());
  case K::List: {
    json_t* a = json_array();
    for (auto& item : v.list) json_array_append_new(a, toJson(item));
    return a;
  }
  case K::Dictionary: {
    json_t* o = json_object();
    for (auto& [k, item] : v.dict) json_object_set_new(o, k.c_str(), toJson(item));
    return o;
  }
  }
  return json_null();
}

bridge::Value fromJson(json_t* j, int depth = 0) {
  // Bounds the recursion: the outermost value has depth 0, and anything nested below depth 64
  // becomes an empty value. A missing params member also arrives here as null and gives an empty
  // value.
  if (!j || depth > 64) return {};
  switch (json_typeof(j)) {
  case JSON_OBJECT: {
    auto v = bridge::Value::dictionary();
    const char* key;
    json_t* item;
    json_object_foreach(j, key, item) v.dict.emplace_back(key, fromJson(item, depth + 1));
    return v;
  }
  case JSON_ARRAY: {
    auto v = bridge::Value::array();
    std::size_t i;
    json_t* item;
    json_array_foreach(j, i, item) v.list.push_back(fromJson(item, depth + 1));
    return v;
  }
  case JSON_STRING:
    return bridge::Value(std::string(json_string_value(j), json_string_length(j)));
  case JSON_INTEGER:
    return bridge::Value(static_cast<long long>(json_integer_value(j)));
  case JSON_REAL:
    return bridge::Value(json_real_value(j));
  case JSON_TRUE:
    return bridge::Value(true);
  case JSON_FALSE:
    return bridge::Value(false);
  default:
    return {};
  }
}

// The banner height arrives as a text of decimal digits. Anything else
// changes nothing (the Java part sent something we cannot trust).
bool parseBannerHeight(const bridge::Value& v, int& out) {
  std::string digits;
  if (v.kind == bridge::Value::Kind::Text)
    digits = v.text;
  else
    return false;
  // Six digits at most, so the largest height is 999999 and fits an int. "050" gives 50, while "",
  // "-5" and "1234567" are refused with `out` left untouched.
  if (digits.empty() || digits.size() > 6) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  out = std::atoi(digits.c_str());
  return true;
}

} // namespace

std::string buildEnvelope(const std::string& name, const bridge::Value& params) {
  json_t* root = json_object();
  json_object_set_new(root, "calling_method_name", json_stringn(name.data(), name.size()));
  if (!params.empty()) json_object_set_new(root, "calling_method_params", toJson(params));
  // Jansson allocates this text and the caller frees it; null on failure becomes an empty string.
  // For "hideAd" without params the result is {"calling_method_name":"hideAd"}.
  char* text = json_dumps(root, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
  std::string out = text ? text : "";
  std::free(text);
  json_decref(root);
  return out;
}

void SendMessageWithParams(const std::string& name, const bridge::Value& params) {
  if (name.empty()) return;
  std::string envelope = buildEnvelope(name, params);
  // Traced before the send, so a message that nobody receives still shows in the trace.
  eng::trace("bridge-out", {{"envelope", envelope}});
  auto* java = eng::Director::instance().java();
  if (!java || !java->send(envelope)) eng::log("bridge: nothing received \"%s\"", name.c_str());
}

void NDKHelper::AddSelector(const std::string& group, const std::string& name,
                            BridgeCallback callback, eng::Node* target) {
  // Leaves at most one entry per group. Since the new entry goes to the end, registering again
  // also changes which group is found first for a shared name.
  RemoveSelectorsInGroup(group);
  // With a null target the handle stays empty, so the lock in `HandleMessage` fails and the
  // callback never runs.
  selectors().push_back(
      {group, name, std::move(callback), target ? target->handle() : std::weak_ptr<eng::Node>{}});
}

void NDKHelper::RemoveSelectorsInGroup(const std::string& group) {
  auto& all = selectors();
  std::erase_if(all, [&](const Selector& s) { return s.group == group; });
}

void NDKHelper::clear() {
  selectors().clear();
}

void NDKHelper::HandleMessage(const std::string& name, const bridge::Value& params) {
  for (auto& s : selectors()) {
    if (s.name != name) continue;
    // Checked only after a name has matched, so a height report also needs a registered selector,
    // though not a living target.
    if (const bridge::Value* id = params.find("bundleid")) {
      int height = 0;
      if (!parseBannerHeight(*id, height)) {
        eng::log("bridge: \"%s\" carries a bundleid that is no text of digits; dropped",
                 name.c_str());
        return;
      }
      auto& settings = eng::Director::instance().settings();
      // The height is stored before "hideAd" goes out; a refused height leaves both settings as
      // they were.
      settings.setIntegerForKey("adData", height);
      settings.setBoolForKey("scaleY", true);
      SendMessageWithParams("hideAd");
      return;
    }
    auto target = s.target.lock();
    if (!target) return; // the screen that asked is gone
    // Copied because the entry may be removed or replaced before the action runs.
    auto callback = s.callback;
    // The action holds its own target weakly, so the node does not keep itself alive through it.
    std::weak_ptr<eng::Node> weak = target;
    target->runAction(eng::call([callback, weak, params] {
      if (auto t = weak.lock()) callback(t.get(), params);
    }));
    return;
  }
}

void NDKHelper::receiveEnvelope(const std::string& envelope) {
  eng::trace("bridge-in", {{"envelope", envelope}});
  json_error_t err;
  json_t* root = json_loadb(envelope.data(), envelope.size(), 0, &err);
  if (!root) {
    std::fprintf(stderr, "error: on line %d: %s\n", err.line, err.text);
    return;
  }
  // Borrowed from `root`, and null if the top level is an array, which the check below also drops.
  json_t* name = json_object_get(root, "calling_method_name");
  if (!json_is_string(name)) {
    eng::log("bridge: message without a name dropped");
    json_decref(root);
    return;
  }
  std::string methodName = json_string_value(name);
  bridge::Value params = fromJson(json_object_get(root, "calling_method_params"));
  // Name and params are full copies by now, so the tree can go before any handler runs.
  json_decref(root);
  HandleMessage(methodName, params);
}

void NDKHelper::attachTransport() {
  if (auto* java = eng::Director::instance().java())
    java->setReceiver([](const std::string& envelope) { receiveEnvelope(envelope); });
}
