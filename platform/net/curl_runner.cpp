#include "platform/net/curl_runner.h"

#include "engine/log.h"

#include <cctype>
#include <cmath>
#include <map>
#include <system_error>

namespace curlnet {

namespace {

constexpr long kMaxRedirects = 3;

} // namespace

long timeoutMs(double seconds, double fallback) {
  if (!std::isfinite(seconds) || seconds <= 0) seconds = fallback;
  if (seconds > 3600) seconds = 3600;
  long ms = std::lround(seconds * 1000);
  return ms < 1 ? 1 : ms;
}

bool isFetchableUrl(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  auto startsWith = [&](const char* prefix) {
    std::size_t n = std::char_traits<char>::length(prefix);
    if (url.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// ----------------------------------------------------------------- transfer

Transfer::~Transfer() {
  if (easy_) api_->easy_cleanup(easy_);
}

bool Transfer::attach(const CurlApi& api) {
  api_ = &api;
  easy_ = api.easy_init();
  return easy_ != nullptr;
}

CURLcode Transfer::applyCommonOptions(const std::string& url, double connectTimeout,
                                      double totalTimeout) {
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = setOption(option, value);
  };
  set(CURLOPT_ERRORBUFFER, errorBuffer_);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_CONNECTTIMEOUT_MS, timeoutMs(connectTimeout, 4));
  set(CURLOPT_TIMEOUT_MS, timeoutMs(totalTimeout, 15));
  set(CURLOPT_USERAGENT, "Lumarelle/1.0");
  set(CURLOPT_URL, url.c_str());
  return rc;
}

long Transfer::responseCode() const {
  long status = 0;
  if (easy_) api_->easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::string Transfer::describe(CURLcode code) const {
  if (!api_) return kCurlMissing;
  std::string text = errorBuffer_[0] ? errorBuffer_ : api_->easy_strerror(code);
  return text + " (curl " + std::to_string(static_cast<int>(code)) + ")";
}

// ------------------------------------------------------------------- runner

Runner::Runner() {
  guardCurlLoadingAtExit();
}

Runner::~Runner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    if (multi_) api_->multi_wakeup(multi_);
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
  // Never attached: no curl handle among them.
  for (auto& command : commands_)
    if (command.transfer) command.transfer->drop();
}

void Runner::submit(std::unique_ptr<Transfer> transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Most runs never fetch anything: the thread comes with the first
  // transfer, and a run without one neither starts nor joins it.
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      eng::log("net: no thread for the transfers; this one fails");
      transfer->finish(CURLE_FAILED_INIT);
      return;
    }
  }
  commands_.push_back(Command{std::move(transfer)});
  // Under the lock: the thread clears multi_ under it before cleaning up.
  if (multi_)
    api_->multi_wakeup(multi_);
  else
    wake_.notify_one();
}

void Runner::dropAll() {
  std::deque<Command> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (multi_) {
      commands_.push_back(Command{});
      api_->multi_wakeup(multi_);
      return;
    }
    // Not running curl's loop (yet, or ever): nothing is under way, and what
    // is queued was never attached. Dropping it here keeps a cancel (the one
    // at shutdown, say) from loading libcurl for nothing.
    dropped.swap(commands_);
  }
  for (auto& command : dropped)
    if (command.transfer) command.transfer->drop();
}

void Runner::run() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || !commands_.empty(); });
    if (stopping_) return;
  }
  // The first transfer: load libcurl here, off the main thread. The commands
  // stay queued until curl's loop (or the failing one) takes them.
  const CurlApi* api = curlApi();
  CURLM* multi = api ? api->multi_init() : nullptr;
  if (!multi) {
    if (api) eng::log("net: curl multi handle could not be made; transfers fail");
    runWithoutCurl(api);
    return;
  }
  api->multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 8L);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    api_ = api;
    multi_ = multi;
  }
  runWithCurl(*api, multi);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    multi_ = nullptr;
  }
  api->multi_cleanup(multi);
}

void Runner::runWithoutCurl(const CurlApi* api) {
  for (;;) {
    std::deque<Command> commands;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !commands_.empty(); });
      if (stopping_) return;
      commands.swap(commands_);
    }
    for (auto& command : commands) {
      if (!command.transfer) continue;
      Transfer& transfer = *command.transfer;
      // No handle: finish() sees the failure and, without libcurl, says so.
      if (api) transfer.attach(*api);
      transfer.finish(CURLE_FAILED_INIT);
    }
  }
}

void Runner::runWithCurl(const CurlApi& api, CURLM* multi) {
  std::map<CURL*, std::unique_ptr<Transfer>> active;
  auto dropActive = [&] {
    for (auto& [easy, transfer] : active) {
      api.multi_remove_handle(multi, easy);
      transfer->drop();
    }
    active.clear();
  };

  for (;;) {
    std::deque<Command> commands;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      commands.swap(commands_);
    }
    for (auto& command : commands) {
      if (!command.transfer) {
        dropActive();
        continue;
      }
      std::unique_ptr<Transfer> transfer = std::move(command.transfer);
      CURLcode code = transfer->attach(api) ? transfer->begin() : CURLE_FAILED_INIT;
      if (code == CURLE_OK && api.multi_add_handle(multi, transfer->easy()) != CURLM_OK)
        code = CURLE_FAILED_INIT;
      if (code != CURLE_OK) {
        transfer->finish(code);
        continue;
      }
      CURL* easy = transfer->easy();
      active.emplace(easy, std::move(transfer));
    }

    int running = 0;
    api.multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = api.multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = active.find(message->easy_handle);
      if (it == active.end()) continue;
      CURLcode code = message->data.result;
      api.multi_remove_handle(multi, it->first);
      it->second->finish(code);
      active.erase(it);
    }
    // Wakes up early for curl's own timers, for socket activity and for
    // submit()/dropAll()/shutdown.
    api.multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  dropActive();
}

} // namespace curlnet
