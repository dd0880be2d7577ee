// libcurl is opened by the net threads when the first transfer starts, and a
// machine without a usable libcurl plays on with every transfer failing.
//
// Loading happens once a process, so each case needs a process of its own:
// ctest runs every test in one. Run together in one process, the cases after
// the first are skipped.
#include "platform/net/curl_http.h"

#include "engine/log.h"
#include "fault_server.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool gTransferred = false; // this process has asked for libcurl

bool isOpen(const std::string& library) {
  void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

class CurlLoading : public FaultServerSuite {
protected:
  void SetUp() override {
    if (gTransferred) GTEST_SKIP() << "needs a process of its own (ctest gives it one)";
    gTransferred = true;
    eng::setLogSink([this](const std::string& line) {
      if (line.rfind("net: ", 0) == 0) netLines_.push_back(line);
    });
    std::string pattern = (fs::path(::testing::TempDir()) / "curl-loading-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    http_.reset();
    downloader_.reset();
    eng::setLogSink(nullptr);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  eng::HttpRequest request(const std::string& path) {
    eng::HttpRequest r;
    r.url = server_->url(path);
    r.tag = path;
    r.connectTimeout = 2;
    r.totalTimeout = 10;
    r.maxBody = 4096;
    return r;
  }

  bool pollUntilIdle() {
    return pollUntil(
        [&] {
          http_->poll();
          downloader_->poll();
        },
        [&] { return http_->inFlight() == 0 && downloader_->inFlight() == 0; }, 10s);
  }

  fs::path dir_;
  std::vector<std::string> netLines_;
  std::unique_ptr<eng::HttpClient> http_ = makeCurlHttpClient();
  std::unique_ptr<eng::Downloader> downloader_ = makeCurlDownloader();
};

TEST_F(CurlLoading, OpensLibcurlWithTheFirstTransferNotBefore) {
  ASSERT_EQ(std::getenv("LUMARELLE_LIBCURL"), nullptr);
  // Made, cancelled (as at shutdown) and made again: nothing asked for curl.
  http_->cancelAll();
  downloader_->cancelAll();
  makeCurlHttpClient()->cancelAll();
  pollUntil([&] { http_->poll(); }, [] { return false; }, 50ms);
  EXPECT_FALSE(isOpen("libcurl.so.4")) << "libcurl was linked or opened before any transfer";

  std::optional<eng::HttpResponse> answer;
  http_->get(request("/ok"), [&](const eng::HttpResponse& r) { answer = r; });
  ASSERT_TRUE(pollUntilIdle());
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->succeeded) << answer->error;
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(isOpen("libcurl.so.4"));
  EXPECT_EQ(netLines_, std::vector<std::string>{});
}

// What LUMARELLE_LIBCURL names in place of libcurl, and what the log line says.
struct Unusable {
  const char* name;
  std::string library;
  std::string why;
};

void PrintTo(const Unusable& c, std::ostream* out) {
  *out << c.name;
}

class CurlUnusable : public CurlLoading, public ::testing::WithParamInterface<Unusable> {};

TEST_P(CurlUnusable, EveryTransferFailsThroughItsCallbackAndOneLineSaysWhy) {
  const Unusable& c = GetParam();
  ::setenv("LUMARELLE_LIBCURL", c.library.c_str(), 1);

  // A live server: only the missing libcurl can make these fail.
  std::vector<eng::HttpResponse> answers;
  auto record = [&](const eng::HttpResponse& r) { answers.push_back(r); };
  http_->get(request("/ok"), record);
  http_->get(request("/404"), record);
  std::vector<eng::DownloadError> errors;
  int successes = 0;
  eng::DownloadCallbacks callbacks;
  callbacks.onSuccess = [&](const std::string&, const std::string&, const std::string&) {
    ++successes;
  };
  callbacks.onError = [&](const eng::DownloadError& e) { errors.push_back(e); };
  const std::string target = (dir_ / "adImage.png").string();
  downloader_->startBatch({{server_->url("/png"), target, "ad"}}, "promotionLoader", 2, callbacks);
  ASSERT_TRUE(pollUntilIdle()) << "a transfer never finished";

  ASSERT_EQ(answers.size(), 2u);
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.tag);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.body, "");
    EXPECT_NE(answer.error.find("libcurl cannot be loaded"), std::string::npos) << answer.error;
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("libcurl cannot be loaded"), std::string::npos);
  EXPECT_EQ(errors[0].httpStatus, 0);
  EXPECT_EQ(successes, 0) << "neither the file nor its batch succeeded";
  EXPECT_TRUE(fs::is_empty(dir_)) << "no file, no temporary file";

  // Both threads found it unusable; the log says so once, with the reason.
  ASSERT_EQ(netLines_.size(), 1u);
  EXPECT_EQ(netLines_[0].rfind("net: libcurl cannot be loaded (", 0), 0u) << netLines_[0];
  EXPECT_NE(netLines_[0].find(c.why), std::string::npos) << netLines_[0];
  EXPECT_NE(netLines_[0].find("); downloads and requests fail"), std::string::npos);

  // Later requests fail the same way, promptly.
  answers.clear();
  http_->get(request("/ok"), record);
  ASSERT_TRUE(pollUntilIdle());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].succeeded);
  EXPECT_EQ(netLines_.size(), 1u);
  EXPECT_FALSE(isOpen("libcurl.so.4"));
}

INSTANTIATE_TEST_SUITE_P(
    , CurlUnusable,
    ::testing::Values(Unusable{"Missing", "libcurl-absent.so.4", "libcurl-absent.so.4"},
                      Unusable{"TooOld", OLD_LIBCURL, "has no curl_multi_poll"}),
    [](const ::testing::TestParamInfo<Unusable>& info) { return std::string(info.param.name); });

} // namespace
