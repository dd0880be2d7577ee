// The HTTP client against a real loopback server with bad answers on purpose.
#include "platform/net/curl_http.h"

#include "fault_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const std::string kOkBody = "hello from the salon\n";

// Each test has its own client, while the server is shared by the suite. Most callbacks refer to
// locals of the test body, which are gone when the fixture destroys client_, so destruction must
// not run a callback.
class CurlHttp : public FaultServerSuite {
protected:
  // Defaults for a request that should finish well inside its limits. Tests that are about a limit
  // change that field on the returned copy.
  eng::HttpRequest request(const std::string& url, const std::string& tag = "Get Response") {
    eng::HttpRequest r;
    r.url = url;
    r.tag = tag;
    r.connectTimeout = 2;
    r.totalTimeout = 10;
    r.maxBody = 4096;
    return r;
  }

  bool pollUntilIdle(std::chrono::milliseconds limit, int* polls = nullptr) {
    return pollUntil([&] { client_->poll(); }, [&] { return client_->inFlight() == 0; }, limit,
                     polls);
  }

  std::unique_ptr<eng::HttpClient> client_ = makeCurlHttpClient();
};

TEST_F(CurlHttp, CompleteAnswersCarryTheirStatusAndBody) {
  struct Case {
    std::string path;
    int status;
    std::string body;
    double connectTimeout = 2;
  };
  const std::vector<Case> cases = {
      {"/ok", 200, kOkBody},
      {"/404", 404, "not here\n"},
      {"/500", 500, "broken\n"},
      {"/redirect-ok", 200, kOkBody},
      {"/ok", 200, kOkBody, -1}, // a nonsense time-out falls back
                                 // to the default
      {"/ok", 200, kOkBody, NAN},
  };
  // The requests run side by side and may finish in any order, so results are filed by tag. Calls
  // are counted apart from the stored response because a second callback would simply overwrite
  // the first.
  std::map<std::string, int> calls;
  std::map<std::string, eng::HttpResponse> responses;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = request(server_->url(cases[i].path), "tag" + std::to_string(i));
    r.connectTimeout = cases[i].connectTimeout;
    client_->get(r, [&](const eng::HttpResponse& response) {
      ++calls[response.tag];
      responses[response.tag] = response;
    });
  }
  // Nothing has been polled yet, so all of them still count, even one whose answer may already
  // have arrived.
  EXPECT_EQ(client_->inFlight(), cases.size());
  ASSERT_TRUE(pollUntilIdle(5s));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string tag = "tag" + std::to_string(i);
    SCOPED_TRACE(cases[i].path + " " + tag);
    // A tag that was never called back is created here with 0, so a lost callback fails this check
    // just as a doubled one does.
    EXPECT_EQ(calls[tag], 1);
    const auto& response = responses[tag];
    // Success means that a whole answer arrived, whatever its status: 404 and 500 succeed too.
    EXPECT_TRUE(response.succeeded) << response.error;
    EXPECT_EQ(response.status, cases[i].status);
    EXPECT_EQ(response.body, cases[i].body);
    // The url is the one asked for, not the target of a redirect.
    EXPECT_EQ(response.url, server_->url(cases[i].path));
  }
}

TEST_F(CurlHttp, IncompleteOrForbiddenAnswersFailWithoutStatus) {
  struct Case {
    std::string url;
    std::string errorPart; // a piece of the error text, or empty
    // The /truncated case raises this to 1 << 20, or 1048576 bytes, so that the broken connection
    // ends it and not the cap.
    std::size_t maxBody = 4096;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(closedPort()) + "/ok", ""},
      {server_->url("/redirect-file"), ""},
      {server_->url("/redirect-loop"), ""},
      // Streams without end: only aborting at the cap ends it before the deadline.
      {server_->url("/huge"), "longer than 4096"},
      {server_->url("/huge-length"), "longer than 4096"},
      {server_->url("/truncated"), "closed", 1 << 20}, // cut short below the cap
      {"file:///etc/passwd", "refused"},
      {"ftp://127.0.0.1/", "refused"},
      {"FILE:///etc/passwd", "refused"},
      {"http://", "refused"},
      {"", "refused"},
      {"http://127.0.0.1/ space", "refused"},
  };
  std::map<std::string, int> calls;
  std::map<std::string, eng::HttpResponse> responses;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = request(cases[i].url, "tag" + std::to_string(i));
    r.maxBody = cases[i].maxBody;
    client_->get(r, [&](const eng::HttpResponse& response) {
      ++calls[response.tag];
      responses[response.tag] = response;
    });
  }
  ASSERT_TRUE(pollUntilIdle(5s));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string tag = "tag" + std::to_string(i);
    SCOPED_TRACE(cases[i].url);
    EXPECT_EQ(calls[tag], 1);
    const auto& response = responses[tag];
    EXPECT_FALSE(response.succeeded);
    // A failure reports 0 even where the server did send a status line, as with a redirect or a
    // body over the cap. The reason is in the error text alone.
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.empty());
    EXPECT_FALSE(response.error.empty());
    // An empty errorPart is found at position 0 of any text, so those cases rely on the check
    // above that some error is given.
    EXPECT_NE(response.error.find(cases[i].errorPart), std::string::npos) << response.error;
    EXPECT_EQ(response.body.find("root:"), std::string::npos);
  }
}

TEST_F(CurlHttp, ARefusedAddressIsAnsweredFromPollNotFromGet) {
  int calls = 0;
  client_->get(request("file:///etc/passwd"), [&](const eng::HttpResponse&) { ++calls; });
  EXPECT_EQ(calls, 0);
  // A refused request counts as in flight until poll() has delivered its failure, so a loop that
  // waits for zero cannot miss it.
  EXPECT_EQ(client_->inFlight(), 1u);
  // One call is enough, as the failure does not depend on any network traffic.
  client_->poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(client_->inFlight(), 0u);
}

TEST_F(CurlHttp, ASilentServerEndsByTheTimeOutWhileTheLoopKeepsPolling) {
  auto r = request(server_->url("/hang"), "hang");
  // Only this request gets the short limits; the /ok request beside it keeps the helper's longer
  // ones.
  r.connectTimeout = 1;
  r.totalTimeout = 1;
  std::optional<eng::HttpResponse> hang;
  std::optional<eng::HttpResponse> ok;
  int pollsWhenOkArrived = 0;
  int polls = 0;
  client_->get(r, [&](const eng::HttpResponse& response) { hang = response; });
  client_->get(request(server_->url("/ok")), [&](const eng::HttpResponse& response) {
    ok = response;
    // The counter goes up after each poll() returns, so this holds the number of polls completed
    // before the delivering one: 0 if the first poll brings the answer.
    pollsWhenOkArrived = polls;
  });

  ASSERT_TRUE(pollUntil([&] { client_->poll(); }, [&] { return hang.has_value(); }, 4s, &polls));
  EXPECT_FALSE(hang->succeeded);
  EXPECT_EQ(hang->status, 0);
  EXPECT_FALSE(hang->error.empty());
  // The answer took many frames, and the other request was not held up by it.
  EXPECT_GT(polls, 20);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->status, 200);
  EXPECT_LT(pollsWhenOkArrived, polls);
}

TEST_F(CurlHttp, CancelAllDropsEveryCallbackEvenOfFinishedRequests) {
  int calls = 0;
  auto count = [&](const eng::HttpResponse&) { ++calls; };
  client_->get(request(server_->url("/hang")), count);
  client_->get(request(server_->url("/ok")), count);
  client_->get(request("file:///etc/passwd"), count); // its failure is already queued
  // Let the /ok answer arrive (without delivering it) by waiting for another
  // client's round trip to the same server.
  {
    // Only the other client is polled here, so whatever client_ has received stays undelivered.
    auto other = makeCurlHttpClient();
    bool done = false;
    other->get(request(server_->url("/ok")), [&](const eng::HttpResponse&) { done = true; });
    ASSERT_TRUE(pollUntil([&] { other->poll(); }, [&] { return done; }, 5s));
  }
  client_->cancelAll();
  EXPECT_EQ(client_->inFlight(), 0u);
  // Polls for the full 300 ms, so that a callback that survived the cancel would have time to run.
  pollUntil([&] { client_->poll(); }, [] { return false; }, 300ms);
  EXPECT_EQ(calls, 0);

  // Still usable afterwards.
  std::optional<int> status;
  client_->get(request(server_->url("/ok")),
               [&](const eng::HttpResponse& response) { status = response.status; });
  ASSERT_TRUE(pollUntilIdle(5s));
  // An optional without a value is unequal to 200, so a callback that never came fails here too.
  EXPECT_EQ(status, 200);
  EXPECT_EQ(calls, 0);
}

// Both requests are refused addresses, so both failures are due in the same poll. The first
// callback cancels while poll() is still running, and the second must then be dropped.
TEST_F(CurlHttp, CancelAllFromACallbackDropsTheRestOfThatPoll) {
  int calls = 0;
  auto cancelling = [&](const eng::HttpResponse&) {
    ++calls;
    client_->cancelAll();
  };
  client_->get(request("ftp://127.0.0.1/a"), cancelling);
  client_->get(request("ftp://127.0.0.1/b"), cancelling);
  client_->poll();
  // A second poll would reveal a callback that was only put off and not dropped.
  client_->poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(client_->inFlight(), 0u);
}

TEST_F(CurlHttp, DestroyingTheClientRunsNoCallback) {
  // Each callback holds its own share of the counter, so the use count shows whether the client
  // still keeps any of them. After the reset only the test's share may remain.
  auto calls = std::make_shared<int>(0);
  client_->get(request(server_->url("/hang")), [calls](const eng::HttpResponse&) { ++*calls; });
  client_->get(request(server_->url("/ok")), [calls](const eng::HttpResponse&) { ++*calls; });
  client_->get(request("file:///x"), [calls](const eng::HttpResponse&) { ++*calls; });
  // The client was never polled, so a hanging, a possibly finished and a refused request are all
  // undelivered at this point.
  client_.reset();
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(calls.use_count(), 1) << "the callbacks were released with the client";
}

} // namespace
