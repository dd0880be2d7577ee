// The Android path of the Java-part transport: envelopes go to the app's Java
// helper class through JNI, and come back through the native entry that the
// helper declares (`CPPNativeCallHandler`).
//
// Class lookup: on Android, FindClass called from a thread that native code
// attached itself searches only the system class loader, which does not know
// the app's classes. So make the transport where the app's loader is in
// reach — in `JNI_OnLoad`, or on a thread the Java part called in on — and it
// looks the helper class up at once and keeps it. If that first lookup fails,
// every `send` tries again, and logs while it cannot find it.
//
// `send` returns false when the helper class or its receiver is missing, and
// also when the receiver throws (the exception is cleared and logged).
//
// Threads: `send` and `poll` run on the game's main thread; `send` attaches a
// thread that is not attached for the one call and detaches it again. The
// native entry may be called on any Java thread: it only queues the text, and
// `poll` hands the queued envelopes to the receiver, in arrival order.
//
// Incoming messages go to the newest transport alive (the game makes one);
// with none alive they are logged and dropped.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>
#include <string>

#include "engine/services.h"

namespace jnibridge {

// The Java part's helper class and its static receiver.
inline constexpr const char* kHelperClass = "net/kestrelworks/Lumarelle/AndroidNDKHelper";
inline constexpr const char* kReceiveMethod = "RecieveCppMessage";
inline constexpr const char* kReceiveSignature = "(Ljava/lang/String;)V";

// Envelopes waiting for `poll` beyond this many are dropped (logged): a Java
// part that floods the game while its main thread stalls cannot eat memory.
inline constexpr std::size_t kInboxLimit = 4096;

// `helperClass` is the JNI name of the class that receives the envelopes; the
// game always uses the default. A null `vm` gives a transport that sends
// nothing (logged) but still receives.
std::unique_ptr<eng::JavaTransport> makeJniTransport(JavaVM* vm,
                                                     const std::string& helperClass = kHelperClass);

} // namespace jnibridge

// The native entry the Java part calls with one envelope (any thread).
extern "C" JNIEXPORT void JNICALL
Java_net_kestrelworks_Lumarelle_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass,
                                                                      jstring envelope);
