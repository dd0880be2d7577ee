// The JNI transport against a real JVM started in this process, with a Java
// stand-in for the app's helper class (java/…/AndroidNDKHelper.java).
//
// Expected texts are written as the compiler's own u"" (UTF-16) and u8""
// (UTF-8) literals, so the conversions are checked against an independent
// encoder rather than against themselves.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "platform/jni/jni_transport.h"
#include "platform/jni/utf16.h"

namespace {

// Runs the transport in both directions against one JVM shared by all the fixture's tests.
// Envelopes for Java go through send and are read back from the helper with takeReceived;
// envelopes from Java enter through the exported native entry, wait in the transport's inbox and
// reach the receiver only on poll. The fixture also captures log lines and JVM warnings, so each
// test can check what was reported and fails if a JNI call was misused. The last two tests check
// the UTF-8 and UTF-16 conversions without a JVM.
constexpr const char* kEntryName =
    "Java_net_kestrelworks_Lumarelle_AndroidNDKHelper_CPPNativeCallHandler";

// u8 literals are char8_t in C++20 and no longer convert to std::string. The text ends at its
// first NUL, so cases with a NUL inside build their strings with an explicit length.
std::string u8s(const char8_t* text) {
  return reinterpret_cast<const char*>(text);
}

// What the JVM printed about misused JNI calls (-Xcheck:jni), to fail the
// test in which it happened.
std::mutex jvmWarningsMutex;
std::string jvmWarnings;

jint captureJvmOutput(FILE* stream, const char* format, va_list args) {
  char buffer[1024];
  // Formatting uses up a va_list, and args is needed again below for the real output, so the
  // buffer is filled from a copy. Output longer than the buffer is cut in the captured text only.
  va_list copy;
  va_copy(copy, args);
  std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  {
    std::lock_guard<std::mutex> lock(jvmWarningsMutex);
    // Once a warning has been seen, whatever the JVM prints next is kept too, until
    // takeJvmWarnings empties the string, so the rest of a report that comes in later calls is not
    // lost.
    if (std::strstr(buffer, "WARNING in native method") || !jvmWarnings.empty())
      jvmWarnings += buffer;
  }
  return std::vfprintf(stream, format, args);
}

// Hands over the text and leaves the string empty, which also stops the capture until the next
// warning.
std::string takeJvmWarnings() {
  std::lock_guard<std::mutex> lock(jvmWarningsMutex);
  return std::exchange(jvmWarnings, {});
}

// Only one JVM can live in a process: made on first use, on the main thread,
// and kept to the end.
JavaVM* javaVm() {
  // The lambda runs once and its result is kept, a null one included: after a failed start every
  // later call returns null without trying again.
  static JavaVM* vm = []() -> JavaVM* {
    // JavaVMOption takes plain char pointers, so these strings are named locals that live until
    // JNI_CreateJavaVM has returned.
    std::string classPath = std::string("-Djava.class.path=") + LUMARELLE_JNI_TEST_CLASSES;
    std::string noPerfData = "-XX:-UsePerfData";
    std::string smallHeap = "-Xmx64m";
    std::string checkCalls = "-Xcheck:jni";
    std::string output = "vfprintf";
    JavaVMOption options[] = {{classPath.data(), nullptr},
                              {noPerfData.data(), nullptr},
                              {smallHeap.data(), nullptr},
                              {checkCalls.data(), nullptr},
                              {output.data(), reinterpret_cast<void*>(&captureJvmOutput)}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = std::size(options);
    args.options = options;
    // An option the JVM does not know makes the start fail, rather than quietly running without,
    // say, the call checks.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    // A program cannot be loaded with System.loadLibrary, so the helper's
    // native method is bound to the entry by hand; the ExportedEntry test
    // checks that the same entry is also found by its name.
    jclass helper = env->FindClass("net/kestrelworks/Lumarelle/AndroidNDKHelper");
    if (!helper) return nullptr;
    JNINativeMethod entry{
        const_cast<char*>("CPPNativeCallHandler"), const_cast<char*>("(Ljava/lang/String;)V"),
        reinterpret_cast<void*>(
            &Java_net_kestrelworks_Lumarelle_AndroidNDKHelper_CPPNativeCallHandler)};
    if (env->RegisterNatives(helper, &entry, 1) != JNI_OK) return nullptr;
    // This thread stays attached and does not return into Java, so local references are not freed
    // by themselves; the tests delete theirs by hand.
    env->DeleteLocalRef(helper);
    return created;
  }();
  return vm;
}

// Needs a running VM, so call it after checking javaVm(). Gives null on a thread that is not
// attached, since an env belongs to one thread.
JNIEnv* mainEnv() {
  void* env = nullptr;
  return javaVm()->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

// Copies raw UTF-16 units, not the JVM's modified UTF-8, so a NUL or a lone surrogate survives and
// 💅 counts as two units. The string must not be null.
std::u16string javaText(JNIEnv* env, jstring string) {
  std::u16string text(static_cast<std::size_t>(env->GetStringLength(string)), u'\0');
  env->GetStringRegion(string, 0, static_cast<jsize>(text.size()),
                       reinterpret_cast<jchar*>(text.data()));
  return text;
}

// Gives each test an env for the main thread and the helper class, and gathers log lines. The env
// and helper may be used on the main thread only, while the log sink may be called from other
// threads and therefore locks.
class JniTransport : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // env and helper before using them.
    ASSERT_NE(javaVm(), nullptr) << "could not start the JVM with the test classes";
    env = mainEnv();
    ASSERT_NE(env, nullptr);
    helper = env->FindClass("net/kestrelworks/Lumarelle/AndroidNDKHelper");
    ASSERT_NE(helper, nullptr);
    takeReceived(); // nothing left over from another test
    eng::setLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      logLines.push_back(line);
    });
  }

  void TearDown() override {
    EXPECT_EQ(takeJvmWarnings(), "");
    // The sink holds this, so it has to go before the fixture is destroyed.
    eng::setLogSink(nullptr);
    if (env && helper) env->DeleteLocalRef(helper);
  }

  // What the Java helper received since the last call, as UTF-16.
  std::vector<std::u16string> takeReceived() {
    std::vector<std::u16string> all;
    jmethodID take = env->GetStaticMethodID(helper, "takeReceived", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(helper, take));
    EXPECT_FALSE(env->ExceptionCheck());
    if (!array) return all;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
      auto string = static_cast<jstring>(env->GetObjectArrayElement(array, i));
      all.push_back(javaText(env, string));
      // Freed in the loop so that references do not pile up with the number of messages.
      env->DeleteLocalRef(string);
    }
    env->DeleteLocalRef(array);
    return all;
  }

  // The Java part calling the native entry with `text` (null for a null string).
  void javaSends(const std::u16string* text) {
    jmethodID send = env->GetStaticMethodID(helper, "sendToNative", "(Ljava/lang/String;)V");
    // NewString takes a length, so an empty text becomes an empty Java string; only a null pointer
    // becomes a Java null.
    jstring string = text ? env->NewString(reinterpret_cast<const jchar*>(text->data()),
                                           static_cast<jsize>(text->size()))
                          : nullptr;
    env->CallStaticVoidMethod(helper, send, string);
    EXPECT_FALSE(env->ExceptionCheck());
    if (string) env->DeleteLocalRef(string);
  }
  void javaSends(const std::u16string& text) { javaSends(&text); }

  // Searches every line since SetUp, or since the test last cleared logLines.
  bool logged(const std::string& part) {
    std::lock_guard<std::mutex> lock(logMutex);
    for (const auto& line : logLines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // Collects what the transport hands to the game.
  std::vector<std::string> delivered;
  void listen(eng::JavaTransport& transport) {
    transport.setReceiver([this](const std::string& e) { delivered.push_back(e); });
  }

  JNIEnv* env = nullptr;
  jclass helper = nullptr;
  // Guards logLines only; delivered is filled by poll on the test's own thread.
  std::mutex logMutex;
  std::vector<std::string> logLines;
};

// The JVM finds a native method by a name built from package, class and method, so a renamed or
// unexported entry would break the app while the hand-made binding in javaVm() went on working.
TEST_F(JniTransport, ExportedEntryHasTheNameTheJavaPartLooksUp) {
  void* found = dlsym(RTLD_DEFAULT, kEntryName);
  EXPECT_EQ(found, reinterpret_cast<void*>(
                       &Java_net_kestrelworks_Lumarelle_AndroidNDKHelper_CPPNativeCallHandler));
}

TEST_F(JniTransport, EnvelopesToJavaArriveExactly) {
  struct Case {
    const char* what;
    std::string sent;
    std::u16string arrives;
  };
  const Case cases[] = {
      {"ascii",
       R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})",
       uR"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"},
      {"escaped",
       R"({"calling_method_name":"x","calling_method_params":{"t":"\u00e9\ud83d\udc85"}})",
       uR"({"calling_method_name":"x","calling_method_params":{"t":"\u00e9\ud83d\udc85"}})"},
      {"two and three byte", u8s(u8"Salon é ü € ✂"), u"Salon é ü € ✂"},
      {"outside the basic plane", u8s(u8"nails 💅 done 🎀"), u"nails 💅 done 🎀"},
      {"NUL inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"broken UTF-8", "bad \xC3 and \xED\xA0\x80 end", u"bad \uFFFD and \uFFFD end"},
      {"empty", "", u""},
  };
  auto transport = jnibridge::makeJniTransport(javaVm());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(transport->send(c.sent));
    EXPECT_FALSE(env->ExceptionCheck());
    // Exactly one message per send, the empty one included.
    EXPECT_EQ(takeReceived(), std::vector<std::u16string>{c.arrives});
  }
}

TEST_F(JniTransport, EnvelopesFromJavaArriveExactlyOnPoll) {
  struct Case {
    const char* what;
    std::u16string sent;
    std::string arrives;
  };
  const Case cases[] = {
      {"ascii", uR"({"calling_method_name":"onCloseReturn"})",
       R"({"calling_method_name":"onCloseReturn"})"},
      {"non-ascii", u"{\"t\":\"é € 💅\"}", u8s(u8"{\"t\":\"é € 💅\"}")},
      {"NUL inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"lone surrogate", std::u16string(u"x") + char16_t(0xD83D) + u"y", "x\xEF\xBF\xBDy"},
      // The transport does not read the JSON: the game's bridge logs and drops it.
      {"not JSON", u"{\"calling_method_name\": oops", "{\"calling_method_name\": oops"},
      {"empty", u"", ""},
  };
  auto transport = jnibridge::makeJniTransport(javaVm());
  listen(*transport);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delivered.clear();
    javaSends(c.sent);
    // The native entry may only queue; the receiver runs inside poll.
    EXPECT_TRUE(delivered.empty()) << "delivered before poll";
    transport->poll();
    EXPECT_EQ(delivered, std::vector<std::string>{c.arrives});
  }
}

TEST_F(JniTransport, NullOrUnclaimedMessagesFromJavaAreLoggedAndDropped) {
  javaSends(u"{\"calling_method_name\":\"early\"}"); // no transport alive yet
  EXPECT_TRUE(logged("no transport"));
  auto transport = jnibridge::makeJniTransport(javaVm());
  listen(*transport);
  // nullptr picks the pointer overload, as a pointer conversion is preferred to building a
  // std::u16string.
  javaSends(nullptr);
  EXPECT_TRUE(logged("null message"));
  // Neither message may turn up now: the early one was dropped, not saved for the transport made
  // after it.
  transport->poll();
  EXPECT_TRUE(delivered.empty());
}

TEST_F(JniTransport, MessagesWaitForAReceiver) {
  auto transport = jnibridge::makeJniTransport(javaVm());
  javaSends(u"first");
  javaSends(u"second");
  // Polling without a receiver must leave the inbox as it is, or both messages would be lost.
  transport->poll(); // nobody listening yet
  listen(*transport);
  transport->poll();
  EXPECT_EQ(delivered, (std::vector<std::string>{"first", "second"}));
}

TEST_F(JniTransport, AFloodFromJavaKeepsTheOldestUpToTheLimit) {
  auto transport = jnibridge::makeJniTransport(javaVm());
  listen(*transport);
  const auto limit = static_cast<jint>(jnibridge::kInboxLimit);
  jmethodID flood = env->GetStaticMethodID(helper, "floodNative", "(I)V");
  // Ten more than fit: messages 0 to limit - 1 are kept and the ten newest are lost.
  env->CallStaticVoidMethod(helper, flood, limit + 10);
  ASSERT_FALSE(env->ExceptionCheck());
  EXPECT_TRUE(logged("dropping new ones"));
  transport->poll();
  ASSERT_EQ(delivered.size(), jnibridge::kInboxLimit);
  EXPECT_EQ(delivered.front(), "0");
  EXPECT_EQ(delivered.back(), std::to_string(limit - 1));

  // One poll empties the inbox, so new messages must be accepted again.
  delivered.clear();
  javaSends(u"after the game caught up");
  transport->poll();
  EXPECT_EQ(delivered, std::vector<std::string>{"after the game caught up"});
}

TEST_F(JniTransport, MessagesFromAnotherJavaThreadAreDeliveredInOrderOnThePollingThread) {
  auto transport = jnibridge::makeJniTransport(javaVm());
  std::vector<std::thread::id> threads;
  // Used instead of listen() to note the calling thread along with each message.
  transport->setReceiver([&](const std::string& e) {
    delivered.push_back(e);
    threads.push_back(std::this_thread::get_id());
  });

  jclass stringClass = env->FindClass("java/lang/String");
  const char16_t* texts[] = {u"one", u"two ✂", u"three"};
  jobjectArray array = env->NewObjectArray(3, stringClass, nullptr);
  for (jsize i = 0; i < 3; ++i) {
    std::u16string text = texts[i];
    jstring s = env->NewString(reinterpret_cast<const jchar*>(text.data()), text.size());
    env->SetObjectArrayElement(array, i, s);
    // The array keeps its own reference to the string, so the local one can go.
    env->DeleteLocalRef(s);
  }
  jmethodID fromThread =
      env->GetStaticMethodID(helper, "sendToNativeFromThread", "([Ljava/lang/String;)V");
  // The checks below count on this call returning only after the Java thread has sent its texts.
  env->CallStaticVoidMethod(helper, fromThread, array);
  ASSERT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(array);
  env->DeleteLocalRef(stringClass);

  EXPECT_TRUE(delivered.empty()) << "the Java thread must not call the game directly";
  transport->poll();
  EXPECT_EQ(delivered, (std::vector<std::string>{"one", u8s(u8"two ✂"), "three"}));
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

TEST_F(JniTransport, SendingFromAnUnattachedThreadAttachesForTheCallOnly) {
  auto transport = jnibridge::makeJniTransport(javaVm());
  bool sent = false;
  bool detachedAfter = false;
  // The thread only fills the two flags; they are read after join, which makes its writes visible,
  // so they need no lock.
  std::thread game([&] {
    sent = transport->send(u8s(u8"{\"from\":\"game thread 💅\"}"));
    void* threadEnv = nullptr;
    // An env that is still available here would mean that send left the thread attached.
    detachedAfter = javaVm()->GetEnv(&threadEnv, JNI_VERSION_1_6) == JNI_EDETACHED;
  });
  game.join();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(detachedAfter);
  EXPECT_EQ(takeReceived(), std::vector<std::u16string>{u"{\"from\":\"game thread 💅\"}"});
}

TEST_F(JniTransport, NoReceiverInJavaSendsNothingAndLeavesNoException) {
  struct Case {
    const char* what;
    JavaVM* vm;
    std::string helperClass;
    std::string logSays;
  };
  const Case cases[] = {
      {"missing class", javaVm(), "net/kestrelworks/Lumarelle/NoSuchHelper",
       "net/kestrelworks/Lumarelle/NoSuchHelper not found"},
      {"missing method", javaVm(), "java/lang/Object", "has no static RecieveCppMessage"},
      {"no VM", nullptr, jnibridge::kHelperClass, "no Java VM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto transport = jnibridge::makeJniTransport(c.vm, c.helperClass);
    // The failed lookup at creation must not leave an exception pending, since most JNI calls are
    // not allowed while one is.
    EXPECT_FALSE(env->ExceptionCheck());
    {
      // Clears what creation logged, so the text checked below has to come from send. The lock
      // sits in its own block because the log sink takes the same mutex, and holding it across
      // send would deadlock.
      std::lock_guard<std::mutex> lock(logMutex);
      logLines.clear();
    }
    EXPECT_FALSE(transport->send(R"({"calling_method_name":"hideAd"})"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(logged(c.logSays));
    EXPECT_TRUE(takeReceived().empty());
  }
}

TEST_F(JniTransport, AReceiverThatThrowsFailsThatSendOnly) {
  auto transport = jnibridge::makeJniTransport(javaVm());
  // The helper throws on this method name; send must clear the exception and return false, or the
  // next call into Java would run with it still pending.
  EXPECT_FALSE(transport->send(R"({"calling_method_name":"refuse"})"));
  EXPECT_FALSE(env->ExceptionCheck());
  EXPECT_TRUE(logged("threw"));
  EXPECT_TRUE(transport->send("after"));
  EXPECT_EQ(takeReceived(), std::vector<std::u16string>{u"after"});
}

TEST_F(JniTransport, AClassMissingAtCreationIsLookedUpAgainWhenSending) {
  const char* name = "net/kestrelworks/Lumarelle/LateHelper";
  auto transport = jnibridge::makeJniTransport(javaVm(), name);
  // The class does not exist yet, neither at creation nor at this send; the failure must not be
  // remembered.
  EXPECT_FALSE(transport->send("early"));

  std::ifstream file(LUMARELLE_JNI_TEST_LATE_CLASS, std::ios::binary);
  ASSERT_TRUE(file) << LUMARELLE_JNI_TEST_LATE_CLASS;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  jclass loaderClass = env->FindClass("java/lang/ClassLoader");
  jmethodID systemLoader =
      env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
  jobject loader = env->CallStaticObjectMethod(loaderClass, systemLoader);
  ASSERT_FALSE(env->ExceptionCheck());
  // Defined in the system class loader because FindClass searches that one when no Java method is
  // on the stack. The name has to match the one inside the class file.
  jclass late = env->DefineClass(name, loader, reinterpret_cast<const jbyte*>(bytes.data()),
                                 static_cast<jsize>(bytes.size()));
  ASSERT_NE(late, nullptr);

  EXPECT_TRUE(transport->send("now"));
  // The late: prefix shows that the message went through the new class and not straight to the
  // usual helper.
  EXPECT_EQ(takeReceived(), std::vector<std::u16string>{u"late:now"});
  env->DeleteLocalRef(late);
  env->DeleteLocalRef(loader);
  env->DeleteLocalRef(loaderClass);
}

// The conversions on their own, for the malformed forms the JVM cases above
// do not reach.
TEST(JniText, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* what;
    std::string in;
    std::u16string out;
  };
  // One U+FFFD stands for each broken sequence, not for each byte: E0 80 AF gives one, the two
  // encoded surrogates give two. A sequence cut short must not swallow what follows, so the z
  // after E2 82 stays. The upper limit is tested on both sides: F4 8F BF BF is U+10FFFF and valid,
  // F4 90 80 80 would be 110000 and is not.
  const Case cases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"cut off at the end", "a\xF0\x9F\x92", u"a\uFFFD"},
      {"cut off by ascii", "\xE2\x82z", u"\uFFFDz"},
      {"overlong NUL (modified UTF-8)", "\xC0\x80", u"\uFFFD"},
      {"overlong slash", "\xE0\x80\xAF", u"\uFFFD"},
      {"encoded surrogate (CESU)", "\xED\xA0\xBD\xED\xB2\x85", u"\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(jnibridge::utf8ToUtf16(c.in), c.out);
  }
}

TEST(JniText, UnpairedSurrogatesBecomeReplacementCharacters) {
  // A pair needs the high half first: D83D DC85 would be U+1F485, but in this order each half
  // stands alone and becomes its own EF BF BD.
  const std::u16string lowFirst = {0xDC85, 0xD83D, u'a'};
  // The literal is split before the a because \xBDa would be read as one hex escape.
  EXPECT_EQ(jnibridge::utf16ToUtf8(lowFirst), "\xEF\xBF\xBD\xEF\xBF\xBD"
                                              "a");
  // A high half as the last unit has nothing after it to pair with, so the converter must check
  // the length before looking ahead.
  const std::u16string highAtEnd = {u'a', 0xD83D};
  EXPECT_EQ(jnibridge::utf16ToUtf8(highAtEnd), "a\xEF\xBF\xBD");
}

} // namespace
