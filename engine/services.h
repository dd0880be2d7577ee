// The platform services the engine and the game call. Each is an interface
// with one implementation per backend (desktop, headless, phone); the engine
// never sees SDL, curl, SQLite or JNI types.
//
// Threading: every method is called on the main thread, and every callback is
// delivered on the main thread from inside `poll()`, which the director calls
// once per frame. A backend that works on other threads queues its results and
// hands them over in `poll()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// ---------------------------------------------------------------- settings

// A persistent key/value store of typed values. A value written as one type
// and read as another reads as absent. Every successful write is durable when
// the call returns (it survives the process being killed right after).
class SettingsStore {
public:
  virtual ~SettingsStore() = default;
  virtual std::optional<bool> readBool(const std::string& key) = 0;
  virtual std::optional<int> readInt(const std::string& key) = 0;
  virtual std::optional<std::string> readString(const std::string& key) = 0;
  // Return false when the value could not be stored (logged by the backend).
  virtual bool writeBool(const std::string& key, bool value) = 0;
  virtual bool writeInt(const std::string& key, int value) = 0;
  virtual bool writeString(const std::string& key, const std::string& value) = 0;
  // Why the values no longer outlive the run (the store went on in memory),
  // or empty while they do.
  virtual std::string memoryReason() const { return {}; }
};

// A store that lives in memory only: for tests and as the fallback when the
// settings file cannot be opened at all.
std::unique_ptr<SettingsStore> makeMemorySettingsStore();

// -------------------------------------------------------------------- http

struct HttpRequest {
  std::string url;               // only http:// and https:// are fetched
  std::string tag;               // handed back in the response
  double connectTimeout = 4;     // seconds
  double totalTimeout = 15;      // seconds, the whole exchange
  std::size_t maxBody = 1 << 20; // a longer answer is a failure
};

struct HttpResponse {
  std::string url;
  std::string tag;
  bool succeeded = false; // an HTTP answer arrived (any status)
  int status = 0;         // 0 when no answer
  std::string body;
  std::string error; // why it failed, for the log
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
public:
  virtual ~HttpClient() = default;
  // Starts an asynchronous GET. The callback runs later from `poll()`, never
  // from inside `get()` itself, even for an address that is refused at once.
  virtual void get(const HttpRequest& request, HttpCallback callback) = 0;
  // Delivers finished requests. Main thread, once per frame.
  virtual void poll() = 0;
  // "Destroy the shared client": drops every request under way; none of
  // their callbacks will run. The client stays usable for new requests.
  virtual void cancelAll() = 0;
  virtual std::size_t inFlight() const = 0;
};

// --------------------------------------------------------------- downloads

struct DownloadUnit {
  std::string sourceUrl;   // http or https only
  std::string storagePath; // absolute path of the final file
  std::string customId;    // handed back in the callbacks
};

struct DownloadError {
  std::string sourceUrl;
  std::string storagePath;
  std::string customId;
  std::string batchName;
  int httpStatus = 0;
  std::string message;
};

struct DownloadCallbacks {
  // Once per file that arrived complete (name = the unit's custom id), then
  // once for the whole batch when every file arrived (source and path empty,
  // name = the batch name).
  std::function<void(const std::string& sourceUrl, const std::string& storagePath,
                     const std::string& name)>
      onSuccess;
  // Once per file that failed. A batch with a failed file reports no batch
  // success.
  std::function<void(const DownloadError&)> onError;
  // Bytes received so far and expected in total (0 when unknown).
  std::function<void(double received, double total, const std::string& sourceUrl,
                     const std::string& customId)>
      onProgress;
};

class Downloader {
public:
  virtual ~Downloader() = default;
  // Each file is written under a temporary name and renamed into place only
  // when complete, so a failure never leaves a partial file under the final
  // name. Files over `maxFileSize` bytes fail.
  virtual void startBatch(const std::vector<DownloadUnit>& units, const std::string& batchName,
                          double connectTimeout, DownloadCallbacks callbacks) = 0;
  virtual void poll() = 0;
  virtual void cancelAll() = 0;
  virtual std::size_t inFlight() const = 0;
  std::size_t maxFileSize = 8u << 20;
};

// ------------------------------------------------------------------- audio

// What actually makes sound. Paths are already resolved through the search
// paths; a file that cannot be opened or decoded plays nothing (the backend
// logs it once).
class AudioBackend {
public:
  virtual ~AudioBackend() = default;
  virtual void playMusic(const std::string& path, bool loop) = 0;
  virtual void stopMusic() = 0;
  virtual void setMusicVolume(float volume) = 0; // 0.0 … 1.0
  virtual void playEffect(const std::string& path, bool loop) = 0;
  virtual void stopAllEffects() = 0;
};

// Plays nothing. The headless backend and machines without an audio device.
std::unique_ptr<AudioBackend> makeSilentAudio();

// ------------------------------------------------------- open-url and quit

class UrlOpener {
public:
  virtual ~UrlOpener() = default;
  virtual void open(const std::string& url) = 0;
};

// -------------------------------------------------- the Java-part transport

// Carries envelopes (JSON texts) between the game and the app's Java part.
// Messages from Java may arrive on any thread; the transport queues them and
// hands them to the receiver from `poll()` on the main thread.
class JavaTransport {
public:
  virtual ~JavaTransport() = default;
  // Returns false when nothing could receive it (no class, no method).
  virtual bool send(const std::string& envelope) = 0;
  virtual void poll() = 0;
  void setReceiver(std::function<void(const std::string& envelope)> receiver) {
    receiver_ = std::move(receiver);
  }

protected:
  std::function<void(const std::string&)> receiver_;
};

// ------------------------------------------------------------------ random

class RandomSource {
public:
  virtual ~RandomSource() = default;
  virtual std::uint32_t next() = 0; // uniformly distributed
};

std::unique_ptr<RandomSource> makeSeededRandom(std::uint64_t seed);

} // namespace eng
