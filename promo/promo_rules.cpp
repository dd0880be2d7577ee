/*
 * Reads two kinds of rule text into plain structs, one made of "|"-separated fields and one of
 * comma-separated tokens with ids and img tags, and checks app ids and image addresses by their
 * form. Both parsers cut the text with cutAt and pick pieces by position, so a short text yields
 * empty strings, zeros and switches that are off instead of an error. The parsers do not run the
 * checks: ids and addresses come out as found, and the check functions are separate calls.
 */
#include "promo/promo_rules.h"

#include <climits>
#include <string_view>

namespace promo {
namespace {

// Cuts text at every separator, keeping at most `keep` pieces; returns how many pieces there
// were in all. A text without a separator is one piece.
std::size_t cutAt(std::string_view text, char separator, std::size_t keep,
                  std::vector<std::string>& pieces) {
  std::size_t count = 0;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    // Pieces past the limit are still counted, so the result can exceed pieces.size(). Empty
    // pieces count too: "a,,b" gives three, and an empty text gives one.
    if (count < keep) pieces.emplace_back(text.substr(begin, stop - begin));
    ++count;
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return count;
}

// The value starts after the last "=", so "a=b=c" gives "c"; a field without "=" is its own value.
std::string valueOf(std::string_view field) {
  const std::size_t eq = field.rfind('=');
  return std::string(eq == std::string_view::npos ? field : field.substr(eq + 1));
}

bool isAtoiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a decimal integer the way atoi does, but saturates at the int range.
int readDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isAtoiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate towards the sign so that INT_MIN itself is reachable.
  long long value = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value is below the limit before every multiplication and long
    // long cannot overflow. "-99999999999" ends at INT_MIN; a text without digits gives 0.
    if (value >= limit) {
      value = limit;
      // Skip the rest of the digits; the result stays at the limit.
      while (i < text.size() && isDigit(text[i])) ++i;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

// Returns a reference, so the fallback must be static; a reference to a piece lasts only while the
// vector stays unchanged.
const std::string& pick(const std::vector<std::string>& pieces, std::size_t index) {
  static const std::string empty;
  return index < pieces.size() ? pieces[index] : empty;
}

// The part of `text` after the last `marker`; all of it when the marker is missing.
std::string_view afterLast(std::string_view text, std::string_view marker) {
  const std::size_t at = text.rfind(marker);
  return at == std::string_view::npos ? text : text.substr(at + marker.size());
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowerAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The characters an address may hold without escaping: unreserved, reserved and "%".
bool isAddressChar(char c) {
  if (isAsciiLetter(c) || isDigit(c)) return true;
  constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
  return allowed.find(c) != std::string_view::npos;
}

} // namespace

StartRules parseStartRules(const std::string& text) {
  StartRules rules;
  rules.fieldCount = cutAt(text, '|', kMaxRuleFields, rules.fields);
  rules.values.reserve(rules.fields.size());
  for (const std::string& field : rules.fields) rules.values.push_back(valueOf(field));

  const auto& v = rules.values;
  // Only the exact value "on" switches on; "On", "on " or a missing field mean off.
  rules.switchA = pick(v, 0) == "on";
  rules.switchB = pick(v, 1) == "on";
  rules.useCase = readDecimal(pick(v, 2));
  rules.load = readDecimal(pick(v, 3));
  rules.show = readDecimal(pick(v, 4));

  std::vector<std::string> ids;
  // Keeping no more ids than the array holds is what keeps the loop below within its bounds.
  cutAt(pick(v, 5), ',', rules.newAppIds.size(), ids);
  for (std::size_t i = 0; i < ids.size(); ++i) rules.newAppIds[i] = ids[i];

  rules.newAppsImageUrl = pick(v, 6);
  rules.adId = pick(v, 7);
  rules.adImageUrl = pick(v, 8);
  return rules;
}

ExitRules parseExitRules(const std::string& text) {
  ExitRules rules;
  rules.tokenCount = cutAt(text, ',', kMaxRuleFields, rules.tokens);
  const auto& t = rules.tokens;

  // With "<ids>a.b,c.d,e.f,g.h</ids><img>U</img>", token 0 is "<ids>a.b" and token 3 holds "g.h"
  // together with the whole image part.
  rules.ids[0] = std::string(afterLast(pick(t, 0), "<ids>"));
  rules.ids[1] = pick(t, 1);
  rules.ids[2] = pick(t, 2);

  const std::string_view last = pick(t, 3);
  const std::size_t close = last.find("</ids>");
  rules.ids[3] = std::string(close == std::string_view::npos ? last : last.substr(0, close));

  const std::string_view rest = afterLast(last, "</ids>");
  constexpr std::string_view open = "<img>";
  const std::size_t start = rest.rfind(open);
  if (start != std::string_view::npos) {
    const std::size_t from = start + open.size();
    const std::size_t end = rest.rfind("</img>");
    // Tags in the wrong order, as in "</img><img>", give end 0 and from 11; without this test the
    // unsigned length would wrap around.
    if (end != std::string_view::npos && end >= from) {
      rules.imageUrl = std::string(rest.substr(from, end - from));
    }
  }
  return rules;
}

bool isWellFormedAppId(const std::string& id) {
  if (id.empty() || id.size() > kMaxAppIdLength) return false;
  std::size_t segments = 0;
  bool atSegmentStart = true;
  for (const char c : id) {
    if (c == '.') {
      if (atSegmentStart) return false; // empty segment
      atSegmentStart = true;
      continue;
    }
    if (atSegmentStart) {
      if (!isAsciiLetter(c)) return false;
      ++segments;
      atSegmentStart = false;
    } else if (!isAsciiLetter(c) && !isDigit(c) && c != '_') {
      return false;
    }
  }
  // Refuses a trailing dot and a single segment: "com" and "com." fail, "com.a" passes.
  return !atSegmentStart && segments >= 2;
}

std::string storeAddressFor(const std::string& id) {
  if (!isWellFormedAppId(id)) return {};
  // A well-formed id holds only letters, digits, "_" and ".", so it needs no escaping here.
  return "market://details?id=" + id;
}

bool isFetchableImageUrl(const std::string& url) {
  if (url.size() > kMaxImageUrlLength) return false;
  std::string_view rest = url;
  if (startsWithNoCase(rest, "http://")) {
    rest.remove_prefix(7);
  } else if (startsWithNoCase(rest, "https://")) {
    rest.remove_prefix(8);
  } else {
    return false;
  }
  for (const char c : rest) {
    if (!isAddressChar(c)) return false;
  }
  // Without a path, query or fragment the search gives npos and the authority is the whole rest.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // An "@" here would make the text before it user information and the host what follows; later in
  // the address it is allowed.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  // A port separator needs a host before it.
  return authority.front() != ':';
}

} // namespace promo
