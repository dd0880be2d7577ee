#include "platform/net/curl_runner.h"

#include "engine/log.h"

#include <cctype>
#include <cmath>
#include <map>

namespace curlnet {

namespace {

constexpr long kMaxRedirects = 3;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      eng::log("net: curl could not be initialised; every transfer will fail");
  });
}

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

Transfer::Transfer() {
  initCurlOnce();
  easy_ = curl_easy_init();
}

Transfer::~Transfer() {
  if (easy_) curl_easy_cleanup(easy_);
}

CURLcode Transfer::applyCommonOptions(const std::string& url, double connectTimeout,
                                      double totalTimeout) {
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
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

std::string Transfer::describe(CURLcode code) const {
  std::string text = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
  return text + " (curl " + std::to_string(static_cast<int>(code)) + ")";
}

// ------------------------------------------------------------------- runner

Runner::Runner() {
  initCurlOnce();
  multi_ = curl_multi_init();
  if (multi_) {
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, 8L);
    thread_ = std::thread([this] { run(); });
  } else {
    eng::log("net: curl multi handle could not be made; transfers will fail");
  }
}

Runner::~Runner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (multi_) curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
  for (auto& command : commands_)
    if (command.transfer) command.transfer->drop();
  if (multi_) curl_multi_cleanup(multi_);
}

void Runner::submit(std::unique_ptr<Transfer> transfer) {
  if (!multi_) {
    transfer->finish(CURLE_FAILED_INIT);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(Command{std::move(transfer)});
  }
  curl_multi_wakeup(multi_);
}

void Runner::dropAll() {
  if (!multi_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(Command{});
  }
  curl_multi_wakeup(multi_);
}

void Runner::run() {
  std::map<CURL*, std::unique_ptr<Transfer>> active;
  auto dropActive = [&] {
    for (auto& [easy, transfer] : active) {
      curl_multi_remove_handle(multi_, easy);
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
      CURLcode code = transfer->easy() ? transfer->begin() : CURLE_FAILED_INIT;
      if (code == CURLE_OK && curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK)
        code = CURLE_FAILED_INIT;
      if (code != CURLE_OK) {
        transfer->finish(code);
        continue;
      }
      CURL* easy = transfer->easy();
      active.emplace(easy, std::move(transfer));
    }

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = active.find(message->easy_handle);
      if (it == active.end()) continue;
      CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_, it->first);
      it->second->finish(code);
      active.erase(it);
    }
    // Wakes up early for curl's own timers, for socket activity and for
    // submit()/dropAll()/shutdown.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  dropActive();
}

} // namespace curlnet
