// The HTTP client: asynchronous GETs with a tag, handed back from poll().
#include "platform/net/curl_http.h"

#include "engine/log.h"
#include "platform/net/curl_runner.h"

#include <cstdint>
#include <unordered_map>

namespace {

// Runs GETs on a worker thread and answers them from poll() on the main thread. get() files the
// callback under a fresh id and submits a transfer; the transfer gathers the body in memory and
// pushes a result with that id into the mailbox, where poll() finds it and calls the callback. The
// callbacks stay on the main thread's side, so cancelAll() can forget them at once and a late
// result finds no match.
struct HttpResult {
  std::uint64_t id = 0;
  eng::HttpResponse response;
};

using HttpMailbox = curlnet::Mailbox<HttpResult>;

class GetTransfer final : public curlnet::Transfer {
public:
  GetTransfer(std::uint64_t id, const eng::HttpRequest& request,
              std::shared_ptr<HttpMailbox> mailbox)
      : id_(id), request_(request), mailbox_(std::move(mailbox)) {}

  CURLcode begin() override {
    CURLcode rc = applyCommonOptions(request_.url, request_.connectTimeout, request_.totalTimeout);
    // A declared length over the cap fails before any of the body is read.
    if (rc == CURLE_OK && request_.maxBody > 0)
      rc = setOption(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request_.maxBody));
    if (rc == CURLE_OK) rc = setOption(CURLOPT_WRITEFUNCTION, &GetTransfer::onBody);
    if (rc == CURLE_OK) rc = setOption(CURLOPT_WRITEDATA, static_cast<void*>(this));
    return rc;
  }

  void finish(CURLcode code) override {
    HttpResult result;
    result.id = id_;
    result.response.url = request_.url;
    result.response.tag = request_.tag;
    // overCap_ is tested apart from code, which is only a write error when onBody() stops the
    // transfer.
    if (code == CURLE_OK && !overCap_) {
      result.response.succeeded = true;
      result.response.status = static_cast<int>(responseCode());
      result.response.body = std::move(body_);
    } else if (overCap_ || code == CURLE_FILESIZE_EXCEEDED) {
      result.response.error =
          "the answer is longer than " + std::to_string(request_.maxBody) + " bytes";
    } else {
      result.response.error = describe(code);
    }
    mailbox_->push(std::move(result));
  }

private:
  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<GetTransfer*>(self);
    std::size_t n = size * count;
    // body_ never outgrows maxBody, so the subtraction cannot wrap: with a cap of 100 and 90 held,
    // 10 bytes fit and 11 abort. A maxBody of 0 refuses any non-empty body.
    if (n > transfer->request_.maxBody - transfer->body_.size()) {
      transfer->overCap_ = true;
      return 0; // aborts the transfer at once
    }
    transfer->body_.append(data, n);
    return n;
  }

  std::uint64_t id_;
  eng::HttpRequest request_;
  std::shared_ptr<HttpMailbox> mailbox_;
  std::string body_;
  bool overCap_ = false;
};

class CurlHttpClient final : public eng::HttpClient {
public:
  void get(const eng::HttpRequest& request, eng::HttpCallback callback) override {
    std::uint64_t id = nextId_++;
    // Filed before the submit, so that the answer has an entry to match however soon it comes;
    // inFlight() counts the request from here on.
    callbacks_.emplace(id, std::move(callback));
    if (!curlnet::isFetchableUrl(request.url)) {
      // Refused here, but answered like any failure: on the next poll().
      HttpResult refused;
      refused.id = id;
      refused.response.url = request.url;
      refused.response.tag = request.tag;
      refused.response.error = "refused: only http:// and https:// addresses are fetched";
      mailbox_->push(std::move(refused));
      return;
    }
    runner_.submit(std::make_unique<GetTransfer>(id, request, mailbox_));
  }

  void poll() override {
    for (auto& result : mailbox_->take()) {
      // Gone when cancelAll() ran, possibly from an earlier callback of this
      // very loop.
      auto it = callbacks_.find(result.id);
      if (it == callbacks_.end()) continue;
      // Taken out of the table before the call: the callback may use get() or cancelAll(), either
      // of which can invalidate the iterator.
      eng::HttpCallback callback = std::move(it->second);
      callbacks_.erase(it);
      if (!result.response.succeeded)
        eng::log("http: %s failed: %s", result.response.url.c_str(), result.response.error.c_str());
      if (callback) callback(result.response);
    }
  }

  // A transfer still running may push after the clear; its id is gone from callbacks_, so poll()
  // skips the result.
  void cancelAll() override {
    callbacks_.clear();
    mailbox_->clear();
    runner_.dropAll();
  }

  std::size_t inFlight() const override { return callbacks_.size(); }

private:
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, eng::HttpCallback> callbacks_;
  std::shared_ptr<HttpMailbox> mailbox_ = std::make_shared<HttpMailbox>();
  curlnet::Runner runner_; // last: stopped first, before the callbacks go
};

} // namespace

std::unique_ptr<eng::HttpClient> makeCurlHttpClient() {
  return std::make_unique<CurlHttpClient>();
}
