// The parameters of a message to or from the app's Java part: dictionaries
// become JSON objects, lists arrays, texts strings.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bridge {

// Holds one message value, with kind naming the field that carries its payload. The implicit
// constructors choose the kind from the argument's type, which lets nested messages be written as
// brace lists. Dictionary entries sit in a vector, so find() and set() search linearly and order
// is kept.
struct Value {
  enum class Kind { Null, Bool, Integer, Real, Text, List, Dictionary };
  Kind kind = Kind::Null;
  bool boolean = false;
  long long integer = 0;
  double real = 0;
  std::string text;
  std::vector<Value> list;
  std::vector<std::pair<std::string, Value>> dict; // in insertion order

  Value() = default;
  static Value null() { return {}; }
  // Without this overload a string literal would convert to bool. The pointer must not be null.
  Value(const char* s) : kind(Kind::Text), text(s) {}
  Value(std::string s) : kind(Kind::Text), text(std::move(s)) {}
  Value(bool b) : kind(Kind::Bool), boolean(b) {}
  Value(int i) : kind(Kind::Integer), integer(i) {}
  Value(long long i) : kind(Kind::Integer), integer(i) {}
  Value(double d) : kind(Kind::Real), real(d) {}
  static Value dictionary(std::vector<std::pair<std::string, Value>> entries = {}) {
    Value v;
    v.kind = Kind::Dictionary;
    v.dict = std::move(entries);
    return v;
  }
  static Value array(std::vector<Value> items = {}) {
    Value v;
    v.kind = Kind::List;
    v.list = std::move(items);
    return v;
  }

  bool isNull() const { return kind == Kind::Null; }
  bool isDictionary() const { return kind == Kind::Dictionary; }
  // Numbers, booleans and texts never count as empty, not even the text "".
  bool empty() const {
    return kind == Kind::Null || (kind == Kind::Dictionary && dict.empty()) ||
           (kind == Kind::List && list.empty());
  }
  const Value* find(const std::string& key) const {
    for (auto& [k, v] : dict)
      if (k == key) return &v;
    return nullptr;
  }
  Value& set(const std::string& key, Value v) {
    // An existing key keeps its place and only its value changes.
    for (auto& [k, old] : dict)
      if (k == key) return old = std::move(v);
    // Any other kind turns into a dictionary here. Adding a further key may invalidate the
    // returned reference.
    kind = Kind::Dictionary;
    dict.emplace_back(key, std::move(v));
    return dict.back().second;
  }
};

} // namespace bridge
