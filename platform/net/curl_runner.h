// The worker that both the HTTP client and the downloader run their transfers
// on: one thread, one curl multi handle. Private to platform/net.
#pragma once

#include "platform/net/curl_api.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace curlnet {

// One transfer. Made on the main thread, which never touches its curl handle:
// attach(), begin(), finish() and drop() run on the worker thread, and so does
// the destructor of a transfer that was attached. It reports its result
// through a mailbox of its owner, never through user callbacks (those stay on
// the main thread).
class Transfer {
public:
  Transfer() = default;
  virtual ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Makes the curl handle; false when curl could not make one.
  bool attach(const CurlApi& api);
  // Configures the handle. A code other than CURLE_OK ends the transfer at
  // once: finish() is called with it.
  virtual CURLcode begin() = 0;
  // The transfer ended: CURLE_OK or the reason it failed. Also called, with
  // CURLE_FAILED_INIT and no handle, when libcurl is missing.
  virtual void finish(CURLcode code) = 0;
  // Dropped by cancelAll() or shutdown: clean up, report nothing.
  virtual void drop() {}

  CURL* easy() const { return easy_; }

protected:
  // Options every transfer shares: protocols, redirects, time-outs, signals.
  CURLcode applyCommonOptions(const std::string& url, double connectTimeout, double totalTimeout);
  template <typename T> CURLcode setOption(CURLoption option, T value) {
    return api_->easy_setopt(easy_, option, value);
  }
  // The answer's status so far; 0 before one arrived or without a handle.
  long responseCode() const;
  // The most useful description of a failure.
  std::string describe(CURLcode code) const;

  const CurlApi* api_ = nullptr;
  CURL* easy_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

// A queue the worker fills and the main thread empties in poll().
template <typename T> class Mailbox {
public:
  void push(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
  }
  std::vector<T> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<T> out;
    out.swap(items_);
    return out;
  }
  void clear() { take(); }

private:
  std::mutex mutex_;
  std::vector<T> items_;
};

// Runs transfers on its own thread, started with the first transfer: the
// thread loads libcurl (see curl_api.h) and makes its multi handle then, so
// start-up never waits for curl and a run that fetches nothing has no thread.
class Runner {
public:
  Runner();
  ~Runner(); // stops and joins the thread; transfers under way are dropped
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  void submit(std::unique_ptr<Transfer> transfer);
  // Drops every transfer submitted before this call.
  void dropAll();

private:
  struct Command {
    std::unique_ptr<Transfer> transfer; // null: drop everything under way
  };
  void run();
  void runWithCurl(const CurlApi& api, CURLM* multi);
  void runWithoutCurl(const CurlApi* api);

  std::mutex mutex_;
  std::condition_variable wake_; // until the multi handle is there
  std::deque<Command> commands_;
  bool stopping_ = false;
  // Set by the thread once it runs curl's loop, cleared before it ends it;
  // read under mutex_ to wake curl_multi_poll.
  const CurlApi* api_ = nullptr;
  CURLM* multi_ = nullptr;
  std::thread thread_; // started by the first submit()
};

// A time-out in seconds from outside, made usable: not a number, zero or
// negative gives `fallback`; longer than an hour is cut to an hour.
long timeoutMs(double seconds, double fallback);

// Whether the address is plain http:// or https:// with no spaces or control
// characters.
bool isFetchableUrl(const std::string& url);

} // namespace curlnet
