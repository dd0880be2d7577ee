// Text conversions between the game's UTF-8 and the UTF-16 that Java strings
// hold. JNI's own "UTF" calls use Java's modified UTF-8 (NUL as two bytes,
// characters outside the basic plane as two three-byte surrogates), which is
// not what the game or the Java part's JSON parser expect, so the transport
// goes through UTF-16 with these instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jnibridge {

// Decodes UTF-8. Every malformed piece (a stray continuation byte, a cut-off
// sequence, an overlong form, an encoded surrogate, a value past U+10FFFF)
// becomes one U+FFFD; NUL is kept as a character.
std::u16string utf8ToUtf16(std::string_view text);

// Encodes UTF-16. A surrogate without its partner becomes U+FFFD.
std::string utf16ToUtf8(const char16_t* text, std::size_t length);
inline std::string utf16ToUtf8(std::u16string_view text) {
  return utf16ToUtf8(text.data(), text.size());
}

} // namespace jnibridge
