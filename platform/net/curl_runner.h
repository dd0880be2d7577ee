// The worker that both the HTTP client and the downloader run their transfers
// on: one thread, one curl multi handle. Private to platform/net.
#pragma once

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace curlnet {

// One transfer. Made on the main thread; begin(), finish() and drop() run on
// the worker thread. It reports its result through a mailbox of its owner,
// never through user callbacks (those stay on the main thread).
class Transfer {
public:
  Transfer();
  virtual ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Configures the handle. A code other than CURLE_OK ends the transfer at
  // once: finish() is called with it.
  virtual CURLcode begin() = 0;
  // The transfer ended: CURLE_OK or the reason it failed.
  virtual void finish(CURLcode code) = 0;
  // Dropped by cancelAll() or shutdown: clean up, report nothing.
  virtual void drop() {}

  CURL* easy() const { return easy_; }

protected:
  // Options every transfer shares: protocols, redirects, time-outs, signals.
  CURLcode applyCommonOptions(const std::string& url, double connectTimeout, double totalTimeout);
  // The most useful description of a failure.
  std::string describe(CURLcode code) const;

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

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::deque<Command> commands_;
  bool stopping_ = false;
  std::thread thread_;
};

// A time-out in seconds from outside, made usable: not a number, zero or
// negative gives `fallback`; longer than an hour is cut to an hour.
long timeoutMs(double seconds, double fallback);

// Whether the address is plain http:// or https:// with no spaces or control
// characters.
bool isFetchableUrl(const std::string& url);

} // namespace curlnet
