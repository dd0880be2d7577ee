// The Java part's strings on their way in: the native entry reads any run of
// UTF-16 units (lone surrogates included) from a stand-in JNI environment, the
// inbox queues them, within its limit, and the game receives well-formed
// UTF-8 only. Alongside, the two conversions are checked against each other
// on the raw input.
//
// Input: records of one op byte and its data.
//   op % 4 == 0: a message: two bytes of length n (units, at most 4096), 2n bytes
//   op % 4 == 1: the game polls its inbox
//   op % 4 == 2: a null string
//   op % 4 == 3: a burst of (op / 4) % 8 short messages; op 255 with a
//                second byte 255 floods the inbox until just past its limit,
//                once an input (a flood is four thousand calls: any more
//                often and floods would be all a run does)
#include "platform/jni/jni_transport.h"
#include "platform/jni/utf16.h"

#include "engine/log.h"

#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

// A string of the stand-in environment: jstring points at one of these.
struct FakeString {
  std::u16string units;
};

jsize JNICALL getStringLength(JNIEnv*, jstring s) {
  return static_cast<jsize>(reinterpret_cast<FakeString*>(s)->units.size());
}

void JNICALL getStringRegion(JNIEnv*, jstring s, jsize start, jsize length, jchar* out) {
  const auto& u = reinterpret_cast<FakeString*>(s)->units;
  if (start < 0 || length < 0 || std::size_t(start) + std::size_t(length) > u.size()) std::abort();
  std::memcpy(out, u.data() + start, std::size_t(length) * sizeof(jchar));
}

jboolean JNICALL exceptionCheck(JNIEnv*) {
  return JNI_FALSE;
}
void JNICALL exceptionClear(JNIEnv*) {}

JNIEnv* fakeEnv() {
  static JNINativeInterface_ table = [] {
    JNINativeInterface_ t;
    std::memset(&t, 0, sizeof t);
    t.GetStringLength = getStringLength;
    t.GetStringRegion = getStringRegion;
    t.ExceptionCheck = exceptionCheck;
    t.ExceptionClear = exceptionClear;
    return t;
  }();
  static JNIEnv env{&table};
  return &env;
}

// The checks below are the target's own yardsticks, not code under test:
// built without coverage, they cost the run nothing in tracing.
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage")))

// Strict UTF-8: what the game's JSON parser and log take.
FUZZ_ORACLE bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80                 ? 1
                      : c >= 0xc2 && c <= 0xdf ? 2
                      : c >= 0xe0 && c <= 0xef ? 3
                      : c >= 0xf0 && c <= 0xf4 ? 4
                                               : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    if (len > 1) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) ||
          (c == 0xf4 && c1 >= 0x90))
        return false;
    }
    i += len;
  }
  return true;
}

FUZZ_ORACLE bool hasLoneSurrogate(std::u16string_view u) {
  for (std::size_t i = 0; i < u.size(); ++i) {
    if (u[i] >= 0xd800 && u[i] <= 0xdbff) {
      if (i + 1 < u.size() && u[i + 1] >= 0xdc00 && u[i + 1] <= 0xdfff) {
        ++i;
        continue;
      }
      return true;
    }
    if (u[i] >= 0xdc00 && u[i] <= 0xdfff) return true;
  }
  return false;
}

// The conversions on their own: UTF-8 in always comes back as well-formed
// UTF-8, unchanged when it was well-formed; UTF-16 out never holds a lone
// surrogate, and well-formed UTF-16 survives the trip.
void checkConversions(std::string_view raw) {
  const std::u16string u = jnibridge::utf8ToUtf16(raw);
  check(!hasLoneSurrogate(u));
  const std::string back = jnibridge::utf16ToUtf8(u);
  check(isUtf8(back));
  if (isUtf8(raw)) check(back == raw);

  std::u16string units(raw.size() / 2, u'\0');
  std::memcpy(units.data(), raw.data(), units.size() * 2);
  const std::string text = jnibridge::utf16ToUtf8(units);
  check(isUtf8(text));
  if (!hasLoneSurrogate(units)) check(jnibridge::utf8ToUtf16(text) == units);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  checkConversions(raw);

  // One transport for the whole run, as in the game; each input starts
  // with its inbox empty (the last input's ends with a poll).
  static const std::unique_ptr<eng::JavaTransport> transport = jnibridge::makeJniTransport(nullptr);
  std::size_t received = 0, sent = 0;
  transport->setReceiver([&](const std::string& envelope) {
    check(isUtf8(envelope));
    ++received;
  });
  auto call = [](FakeString* s) {
    Java_net_kestrelworks_Lumarelle_AndroidNDKHelper_CPPNativeCallHandler(
        fakeEnv(), nullptr, reinterpret_cast<jstring>(s));
  };

  std::size_t waiting = 0; // queued since the last poll
  bool flooded = false;
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t op = data[i++];
    switch (op % 4) {
    case 0: {
      if (i + 2 > size) break;
      std::size_t n = (std::size_t(data[i]) | std::size_t(data[i + 1]) << 8) % 4097;
      i += 2;
      n = std::min(n, (size - i) / 2);
      FakeString s;
      s.units.resize(n);
      std::memcpy(s.units.data(), data + i, n * 2);
      i += n * 2;
      call(&s);
      ++sent;
      ++waiting;
      break;
    }
    case 1: {
      const std::size_t before = received;
      transport->poll();
      // Everything queued arrives, up to the limit; the rest was dropped.
      check(received - before == std::min(waiting, jnibridge::kInboxLimit));
      waiting = 0;
      break;
    }
    case 2:
      call(nullptr);
      break;
    case 3: {
      FakeString s{u"{}"}; // short: a flood is about the count
      // Past the limit is enough: more only costs time.
      const bool flood = op == 255 && i < size && data[i] == 255 && !flooded;
      if (flood) ++i;
      flooded = flooded || flood;
      const std::size_t burst = flood ? jnibridge::kInboxLimit + 1 : std::size_t(op / 4 % 8);
      for (std::size_t k = 0; k < burst && waiting <= jnibridge::kInboxLimit;
           ++k, ++sent, ++waiting)
        call(&s);
      break;
    }
    }
  }
  transport->poll();
  check(received <= sent);
  transport->setReceiver(nullptr);
  return 0;
}
