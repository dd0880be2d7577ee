// The promotion server's two rule files, read into plain values, and the checks applied to the
// application ids and picture addresses they name before the game acts on them.
//
// Everything here is a pure function of its text: no engine calls, no exceptions, no
// out-of-range access, whatever bytes the server sent (binary or non-UTF-8 included).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace promo {

// The stores hold at most nine fields of a start answer and nine tokens of an exit answer;
// anything after the ninth is ignored.
inline constexpr std::size_t kMaxRuleFields = 9;

// Longest application id and picture address accepted.
inline constexpr std::size_t kMaxAppIdLength = 255;
inline constexpr std::size_t kMaxImageUrlLength = 2048;

// The start rules: "name=value" fields separated by "|".
struct StartRules {
  std::size_t fieldCount = 0;      // fields in the answer, including any past the ninth
  std::vector<std::string> fields; // the kept fields as sent (at most nine)
  std::vector<std::string> values; // their values: the text after each field's last "="

  bool switchA = false;                 // value 1 is "on"
  bool switchB = false;                 // value 2 is "on"
  int useCase = 0;                      // value 3
  int load = 0;                         // value 4
  int show = 0;                         // value 5
  std::array<std::string, 4> newAppIds; // value 6 cut at ","; frames upper left to lower right
  std::string newAppsImageUrl;          // value 7; empty means none
  std::string adId;                     // value 8
  std::string adImageUrl;               // value 9; empty means none
};

// The exit rules: "<ids>a,b,c,d</ids><img>address</img>".
struct ExitRules {
  std::size_t tokenCount = 0;      // ","-separated tokens in the answer, past the ninth included
  std::vector<std::string> tokens; // the kept tokens (at most nine)
  std::array<std::string, 4> ids;  // icons upper left, upper right, lower left, lower right
  std::string imageUrl;            // the exit picture's address; empty when not there
};

// Cuts a start answer. A text without "|" is one field; a field without "=" is its own value.
// Values 3 to 5 read like C's atoi (leading white space, optional sign, digits; no digits is
// 0), clamped to the int range instead of overflowing.
StartRules parseStartRules(const std::string& text);

// Cuts an exit answer. Id 1 is token 1 after its last "<ids>", ids 2 and 3 are tokens 2 and 3,
// id 4 is token 4 before its first "</ids>"; the address lies after the last "<img>" and
// before the last "</img>" that follows it, in token 4 after its last "</ids>". A marker that
// is missing leaves its token whole; missing tokens give empty ids.
ExitRules parseExitRules(const std::string& text);

// A store package name: at least two "."-separated segments, each starting with an ASCII
// letter and holding only ASCII letters, digits and "_", at most kMaxAppIdLength bytes.
bool isWellFormedAppId(const std::string& id);

// "market://details?id=" + id for a well-formed id, else "" (the caller logs and does nothing).
std::string storeAddressFor(const std::string& id);

// An address the downloader may fetch: "http://" or "https://" (scheme in any case), a
// non-empty host without user information, only the characters an address may hold unescaped
// (no spaces, control bytes, quotes or non-ASCII bytes), at most kMaxImageUrlLength bytes.
bool isFetchableImageUrl(const std::string& url);

} // namespace promo
