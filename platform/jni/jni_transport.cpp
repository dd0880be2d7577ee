#include "platform/jni/jni_transport.h"

#include <deque>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "platform/jni/utf16.h"

static_assert(sizeof(jchar) == sizeof(char16_t), "a Java char is one UTF-16 unit");

namespace jnibridge {

namespace {

// Envelopes from the Java part waiting for the main thread.
class Inbox {
public:
  void push(std::string envelope) {
    bool overflowed = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.size() >= kInboxLimit) {
        overflowed = !overflowLogged_;
        overflowLogged_ = true;
      } else {
        queue_.push_back(std::move(envelope));
      }
    }
    if (overflowed)
      eng::log("java bridge: %zu messages from the Java part are waiting; dropping new ones until "
               "the game takes them",
               kInboxLimit);
  }

  std::deque<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    overflowLogged_ = false;
    return std::exchange(queue_, {});
  }

private:
  std::mutex mutex_;
  std::deque<std::string> queue_;
  bool overflowLogged_ = false;
};

// The inboxes of the transports alive, newest last. Never destroyed, so a
// Java thread that calls in while the process exits still finds it.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Inbox>> live;
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

void clearPendingException(JNIEnv* env) {
  if (env->ExceptionCheck()) env->ExceptionClear();
}

// The JNI environment of the calling thread; attaches the thread for the
// lifetime of this object when it was not attached yet.
class ThreadEnv {
public:
  explicit ThreadEnv(JavaVM* vm) : vm_(vm) {
    void* env = nullptr;
    const jint status = vm_->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK) {
      env_ = static_cast<JNIEnv*>(env);
      return;
    }
    if (status != JNI_EDETACHED) return;
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("lumarelle-bridge"), nullptr};
    JNIEnv* attached = nullptr;
#if defined(__ANDROID__)
    const jint result = vm_->AttachCurrentThread(&attached, &args);
#else
    const jint result = vm_->AttachCurrentThread(reinterpret_cast<void**>(&attached), &args);
#endif
    if (result == JNI_OK) {
      env_ = attached;
      attachedHere_ = true;
    }
  }
  ~ThreadEnv() {
    if (attachedHere_) vm_->DetachCurrentThread();
  }
  ThreadEnv(const ThreadEnv&) = delete;
  ThreadEnv& operator=(const ThreadEnv&) = delete;

  JNIEnv* get() const {
    return env_;
  }

private:
  JavaVM* vm_;
  JNIEnv* env_ = nullptr;
  bool attachedHere_ = false;
};

class JniTransport final : public eng::JavaTransport {
public:
  JniTransport(JavaVM* vm, std::string helperClass)
      : vm_(vm), helperClass_(std::move(helperClass)), inbox_(std::make_shared<Inbox>()) {
    {
      auto& r = registry();
      std::lock_guard<std::mutex> lock(r.mutex);
      r.live.push_back(inbox_);
    }
    if (!vm_) {
      eng::log("java bridge: no Java VM; messages to the Java part will not be sent");
      return;
    }
    ThreadEnv env(vm_);
    std::string why;
    if (!env.get())
      eng::log("java bridge: cannot attach to the Java VM; will try again when sending");
    else if (!findReceiver(env.get(), why))
      eng::log("java bridge: %s; will try again when sending", why.c_str());
  }

  ~JniTransport() override {
    {
      auto& r = registry();
      std::lock_guard<std::mutex> lock(r.mutex);
      std::erase(r.live, inbox_);
    }
    if (helper_) {
      ThreadEnv env(vm_);
      if (env.get()) env.get()->DeleteGlobalRef(helper_);
    }
  }

  bool send(const std::string& envelope) override {
    if (!vm_) {
      eng::log("java bridge: no Java VM; not sent: %.200s", envelope.c_str());
      return false;
    }
    ThreadEnv thread(vm_);
    JNIEnv* env = thread.get();
    if (!env) {
      eng::log("java bridge: cannot attach to the Java VM; not sent: %.200s", envelope.c_str());
      return false;
    }
    std::string why;
    if (!findReceiver(env, why)) {
      eng::log("java bridge: %s; not sent: %.200s", why.c_str(), envelope.c_str());
      return false;
    }
    const std::u16string text = utf8ToUtf16(envelope);
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
      eng::log("java bridge: a message of %zu bytes is too long for a Java string; not sent",
               envelope.size());
      return false;
    }
    // A thread that native code keeps attached never returns to Java, so its
    // local references would pile up without a frame of their own.
    if (env->PushLocalFrame(4) != JNI_OK) {
      clearPendingException(env);
      eng::log("java bridge: out of Java local references; not sent: %.200s", envelope.c_str());
      return false;
    }
    bool sent = false;
    jstring string = env->NewString(reinterpret_cast<const jchar*>(text.data()),
                                    static_cast<jsize>(text.size()));
    if (!string) {
      clearPendingException(env);
      eng::log("java bridge: could not make a Java string; not sent: %.200s", envelope.c_str());
    } else {
      env->CallStaticVoidMethod(helper_, receive_, string);
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
        eng::log("java bridge: %s.%s threw on: %.200s", helperClass_.c_str(), kReceiveMethod,
                 envelope.c_str());
      } else {
        sent = true;
      }
    }
    env->PopLocalFrame(nullptr);
    return sent;
  }

  void poll() override {
    if (!receiver_) return;    // kept until the game listens
    auto receiver = receiver_; // a receiver may replace itself while it runs
    for (const std::string& envelope : inbox_->take()) receiver(envelope);
  }

private:
  // Finds and keeps the helper class and its receiver; on failure leaves no
  // Java exception pending and says why in `why`.
  bool findReceiver(JNIEnv* env, std::string& why) {
    std::lock_guard<std::mutex> lock(lookupMutex_);
    if (helper_) return true;
    jclass local = env->FindClass(helperClass_.c_str());
    if (!local) {
      clearPendingException(env);
      why = "Java class " + helperClass_ + " not found";
      return false;
    }
    jmethodID method = env->GetStaticMethodID(local, kReceiveMethod, kReceiveSignature);
    if (!method) {
      clearPendingException(env);
      env->DeleteLocalRef(local);
      why = "Java class " + helperClass_ + " has no static " + kReceiveMethod + kReceiveSignature;
      return false;
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!global) {
      clearPendingException(env);
      why = "no global reference for Java class " + helperClass_;
      return false;
    }
    receive_ = method;
    helper_ = global;
    return true;
  }

  JavaVM* vm_;
  const std::string helperClass_;
  std::shared_ptr<Inbox> inbox_;
  std::mutex lookupMutex_;
  jclass helper_ = nullptr; // a global reference once found
  jmethodID receive_ = nullptr;
};

// Hands an envelope from the Java part to the newest transport alive.
void deliverFromJava(std::string envelope) {
  std::shared_ptr<Inbox> inbox;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.live.empty()) inbox = r.live.back();
  }
  if (!inbox) {
    eng::log("java bridge: no transport to take a message from the Java part; dropped: %.200s",
             envelope.c_str());
    return;
  }
  inbox->push(std::move(envelope));
}

} // namespace

std::unique_ptr<eng::JavaTransport> makeJniTransport(JavaVM* vm, const std::string& helperClass) {
  return std::make_unique<JniTransport>(vm, helperClass);
}

} // namespace jnibridge

// Lives in the same object file as `makeJniTransport`, so any program that
// makes the transport also links (and exports) the entry.
extern "C" JNIEXPORT void JNICALL
Java_net_kestrelworks_Lumarelle_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass,
                                                                      jstring envelope) {
  if (!envelope) {
    eng::log("java bridge: a null message from the Java part, ignored");
    return;
  }
  const jsize length = env->GetStringLength(envelope);
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  env->GetStringRegion(envelope, 0, length, reinterpret_cast<jchar*>(units.data()));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    eng::log("java bridge: could not read a message from the Java part, ignored");
    return;
  }
  jnibridge::deliverFromJava(jnibridge::utf16ToUtf8(units));
}
