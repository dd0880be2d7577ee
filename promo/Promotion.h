// The promotion data: fetches the promotion server's two rule files once per
// launch, keeps the answers in stored settings and downloads the pictures
// they name into the writable folder. Lives for the whole run.
//
// Everything runs on the main thread: the requests start from the screens,
// the answers and the downloader's reports arrive inside a frame. The
// downloader and the HTTP client are the director's (the platform's shared
// ones), looked up at each use, so a new director keeps working with the same
// singleton.
#pragma once

#include "engine/services.h"
#include "promo/promo_rules.h"

#include <array>
#include <string>
#include <vector>

class Promotion {
public:
  static Promotion* instance();

  // Asks for the exit rules unless the exit picture is on disk, and for the
  // start rules unless the ad picture is on disk and pictures are still being
  // fetched. Without a configured server nothing is asked.
  void callForLinks();

  // Answers of the exit and the start rules request.
  void onHttpRequestCompleted(const eng::HttpResponse& response);
  void onHttpRequestCompleted2(const eng::HttpResponse& response);

  // One picture download each, at most once per run.
  void downLoadImageExit();
  void downLoadImagePro();
  void downLoadImageThumb();
  void downloadImageFromUrl(const std::vector<std::string>& addresses,
                            const std::vector<std::string>& fileNames,
                            const std::string& batchName);

  // The downloader's reports.
  void successCallback(const std::string& sourceUrl, const std::string& storagePath,
                       const std::string& name);
  void errorCallback(const eng::DownloadError& error);
  void progressCallback(double received, double total, const std::string& sourceUrl,
                        const std::string& customId);

  // Forgets everything this run fetched and started. The game never calls
  // it (one run per process); tests begin each case with it.
  void startNewRun();

  // The rule files' addresses on the configured server ("" without one).
  static std::string startRulesUrl();
  static std::string exitRulesUrl();

  // What the answers held, for the screens' tests.
  int callbackCount() const { return callbackCount_; }
  bool exitParsed() const { return exitParsed_; }
  bool startParsed() const { return startParsed_; }
  const std::array<std::string, 4>& exitIds() const { return exitIds_; }
  const std::string& exitImageUrl() const { return exitImageUrl_; }
  const promo::StartRules& startRules() const { return start_; }

  static constexpr double kConnectTimeout = 4; // seconds

private:
  Promotion() = default;

  int callbackCount_ = 0;
  bool adStarted_ = false;
  bool thumbStarted_ = false;
  bool exitStarted_ = false;

  std::vector<std::string> exitTokens_;
  std::array<std::string, 4> exitIds_;
  std::string exitImageUrl_;
  promo::StartRules start_;
  bool exitParsed_ = false;
  bool startParsed_ = false;
};

namespace promo {

// A start answer read for use: the values that are addresses or ids lose a
// trailing CR/LF (a rule file saved with a final line break still works).
StartRules readStartRules(const std::string& text);

// A rule answer counts only with status 200 and a body that is not blank;
// anything else is a failed request. `whyNotCounted` says which, for the log.
bool answerCounts(const eng::HttpResponse& response);
const char* whyNotCounted(const eng::HttpResponse& response);

// Trace records of finished requests and downloaded files.
void traceHttp(const eng::HttpResponse& response);
void traceDownload(const std::string& url, const std::string& path, bool ok);

// Opens the store page of an application id from the server, if the id is
// well-formed (after the parental gate's question when it is on); otherwise logs
// and does nothing. `what` names the link.
void openStorePage(const std::string& id, const char* what);

} // namespace promo
