/*
 * Fetches two rule texts, stores them in the settings and downloads the pictures they name,
 * leaving flags and paths there for the screens. callForLinks sends the requests; each answer
 * handler checks, stores and parses its answer, then starts downloads through
 * downloadImageFromUrl. The batch name given there is what successCallback matches to raise the
 * right flag. Members of the singleton limit each picture to one attempt per run, while the stored
 * flags decide what a later callForLinks asks for.
 */
#include "promo/Promotion.h"

#include "base/ParentalGate.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/trace.h"
#include "promo/PromoConfig.h"

#include <cstdint>
#include <utility>

namespace {

// Both paths begin with '/', since serverAddress() has no trailing one.
constexpr const char* kStartRulesPath =
    "/kestrelworks_extra/universal/start_universal_portrait.txt";
constexpr const char* kExitRulesPath = "/kestrelworks_extra/universal/back_exit.xml";

eng::UserDefault& settings() {
  return eng::Director::instance().settings();
}

// Cuts a whole run of line ends, so "abc\r\n" becomes "abc"; trailing spaces stay.
std::string trimLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

} // namespace

// ------------------------------------------------------------- helpers

namespace promo {

StartRules readStartRules(const std::string& text) {
  StartRules rules = parseStartRules(text);
  for (auto& id : rules.newAppIds) id = trimLineEnd(id);
  rules.newAppsImageUrl = trimLineEnd(rules.newAppsImageUrl);
  rules.adId = trimLineEnd(rules.adId);
  rules.adImageUrl = trimLineEnd(rules.adImageUrl);
  return rules;
}

bool answerCounts(const eng::HttpResponse& r) {
  if (!(r.succeeded && r.status == 200)) return false;
  // An empty answer would turn every stored rule into "" and every timing
  // into 0; it is a failed request, not rules.
  return r.body.find_first_not_of(" \t\r\n") != std::string::npos;
}

// Meaningful only after answerCounts returned false: a successful 200 is then taken to be blank
// without looking at the body again.
const char* whyNotCounted(const eng::HttpResponse& r) {
  if (r.succeeded && r.status == 200) return "an empty answer";
  return r.succeeded ? "an error status" : "no answer";
}

void traceHttp(const eng::HttpResponse& r) {
  eng::trace("http", {{"url", r.url}, {"tag", r.tag}, {"status", std::int64_t(r.status)}});
}

void traceDownload(const std::string& url, const std::string& path, bool ok) {
  eng::trace("download", {{"url", url}, {"path", path}, {"ok", ok}});
}

void openStorePage(const std::string& id, const char* what) {
  std::string address = storeAddressFor(id);
  if (address.empty()) {
    eng::log("%s: application id '%s' is not a store package name; nothing opened", what,
             id.c_str());
    return;
  }
  // The address is captured by value, because the gate may run the action after this function has
  // returned.
  ParentalGate::beforeLeaving([address] { eng::Director::instance().openUrl(address); });
}

} // namespace promo

// ------------------------------------------------------------ Promotion

Promotion* Promotion::instance() {
  // The request and download callbacks below capture a bare `this`, which holds only because this
  // object is never deleted.
  static Promotion* p = new Promotion(); // never destroyed while the app runs
  return p;
}

void Promotion::startNewRun() {
  // Swapped with a fresh one, so what the last run held is freed now (an
  // assignment would keep the old strings' storage).
  Promotion fresh;
  // The contents are swapped but the object keeps its address, so instance() and callbacks already
  // handed out still point at it.
  std::swap(*this, fresh);
}

std::string Promotion::startRulesUrl() {
  const std::string& server = promo::serverAddress();
  return server.empty() ? "" : server + kStartRulesPath;
}

std::string Promotion::exitRulesUrl() {
  const std::string& server = promo::serverAddress();
  return server.empty() ? "" : server + kExitRulesPath;
}

void Promotion::callForLinks() {
  if (promo::serverAddress().empty()) {
    eng::logOnce("promotion:no-server", "no promotion server configured: the plain variants");
    return;
  }
  auto& s = settings();
  auto& http = eng::Director::instance().http();
  // A setting never written reads as false, so a first launch with a server asks for both rule
  // files.
  if (!s.getBoolForKey("downloadExitImageComplete", false)) {
    eng::HttpRequest r;
    r.url = exitRulesUrl();
    r.tag = "exitRules";
    r.connectTimeout = kConnectTimeout;
    http.get(r, [this](const eng::HttpResponse& a) { onHttpRequestCompleted(a); });
  }
  // Both flags must be true to skip the request. "laodingImages" is shared: starting any picture
  // batch sets it and a failed answer of either kind clears it. So after a failed exit answer the
  // start rules are asked for again at the next call, even with the ad picture on disk.
  if (!(s.getBoolForKey("downloadAdImageComplete", false) &&
        s.getBoolForKey("laodingImages", false))) {
    eng::HttpRequest r;
    r.url = startRulesUrl();
    r.tag = "startRules";
    r.connectTimeout = kConnectTimeout;
    http.get(r, [this](const eng::HttpResponse& a) { onHttpRequestCompleted2(a); });
  }
}

void Promotion::onHttpRequestCompleted(const eng::HttpResponse& r) {
  promo::traceHttp(r);
  auto& s = settings();
  // A failed answer returns before anything is stored or parsed, so the rules text of an earlier
  // launch stays usable.
  if (!promo::answerCounts(r)) {
    eng::log("exit rules not fetched (%s, status %d): %s", promo::whyNotCounted(r), r.status,
             r.error.c_str());
    s.setBoolForKey("laodingImages", false);
    return;
  }
  // Stored first, then parsed from the setting, so this run works from the same text that
  // ExitPanel::buildPromotion reads later.
  s.setStringForKey("rulesExitMetaResponce", r.body);
  promo::ExitRules rules =
      promo::parseExitRules(s.getStringForKey("rulesExitMetaResponce", "NULL"));
  if (rules.tokenCount > promo::kMaxRuleFields)
    eng::log("exit rules: %zu tokens, the ones after the ninth are ignored", rules.tokenCount);
  exitTokens_ = rules.tokens;
  exitIds_ = rules.ids;
  exitImageUrl_ = rules.imageUrl;
  exitParsed_ = true;
  downLoadImageExit();
}

void Promotion::onHttpRequestCompleted2(const eng::HttpResponse& r) {
  promo::traceHttp(r);
  auto& s = settings();
  if (!promo::answerCounts(r)) {
    eng::log("start rules not fetched (%s, status %d): %s", promo::whyNotCounted(r), r.status,
             r.error.c_str());
    s.setBoolForKey("laodingImages", false);
    return;
  }
  s.setStringForKey("rulesMetaResponce", r.body);
  // start_ must be filled before the downloads below, which take their addresses from it.
  start_ = promo::readStartRules(s.getStringForKey("rulesMetaResponce", "NULL"));
  if (start_.fieldCount > promo::kMaxRuleFields)
    eng::log("start rules: %zu fields, the ones after the ninth are ignored", start_.fieldCount);
  // The three numbers also get keys of their own, so they can be read without parsing the rules
  // text again.
  s.setIntegerForKey("useCase", start_.useCase);
  s.setIntegerForKey("load", start_.load);
  s.setIntegerForKey("show", start_.show);
  if (!start_.newAppsImageUrl.empty()) downLoadImageThumb();
  startParsed_ = true;
  if (!start_.adImageUrl.empty()) downLoadImagePro();
}

void Promotion::downLoadImageExit() {
  if (exitStarted_) return;
  // Set before the outcome is known and cleared only by startNewRun, so a failed picture is not
  // tried again in this run.
  exitStarted_ = true;
  auto& s = settings();
  // Lowered before the download begins and raised only by successCallback. A run that ends halfway
  // leaves it false, and the next launch asks for the exit rules again.
  s.setBoolForKey("downloadExitImageComplete", false);
  // The path is stored before the file exists, so the flag, not the path, says whether the picture
  // has arrived.
  s.setStringForKey("exitImagePath",
                    eng::Director::instance().files().getWritablePath() + "exitImage.png");
  downloadImageFromUrl({exitImageUrl_}, {"exitImage.png"}, "exitLoader");
}

// Follows the same steps as downLoadImageExit: mark as started, lower the flag, store the path,
// then fetch. Needs start_ from a parsed start answer.
void Promotion::downLoadImagePro() {
  if (adStarted_) return;
  adStarted_ = true;
  auto& s = settings();
  s.setBoolForKey("downloadAdImageComplete", false);
  s.setStringForKey("adImagePath",
                    eng::Director::instance().files().getWritablePath() + "adImage.png");
  downloadImageFromUrl({start_.adImageUrl}, {"adImage.png"}, "promotionLoader");
}

void Promotion::downLoadImageThumb() {
  if (thumbStarted_) return;
  thumbStarted_ = true;
  auto& s = settings();
  s.setBoolForKey("downloadThumbImageComplete", false);
  s.setStringForKey("newImagePath",
                    eng::Director::instance().files().getWritablePath() + "newImage.png");
  downloadImageFromUrl({start_.newAppsImageUrl}, {"newImage.png"}, "thumbLoader");
}

// Pairs addresses with file names by index and ignores the surplus of the longer list: three
// addresses with two names give two files. The batch is all or nothing, so one refused address
// among several means none of them is fetched.
void Promotion::downloadImageFromUrl(const std::vector<std::string>& addresses,
                                     const std::vector<std::string>& fileNames,
                                     const std::string& batchName) {
  settings().setBoolForKey("laodingImages", true);
  auto& d = eng::Director::instance();
  const std::string folder = d.files().getWritablePath();
  std::vector<eng::DownloadUnit> units;
  std::vector<eng::DownloadError> refused;
  for (std::size_t i = 0; i < addresses.size() && i < fileNames.size(); ++i) {
    const std::string path = folder + fileNames[i];
    if (!promo::isFetchableImageUrl(addresses[i])) {
      // Only plain http(s) addresses are fetched; anything else fails like a
      // download that found nothing.
      refused.push_back(
          {addresses[i], path, addresses[i], batchName, 0, "not an http or https picture address"});
      continue;
    }
    units.push_back({addresses[i], path, addresses[i]});
  }
  // Refusals are reported through the same callback as real download errors, but right here,
  // before the function returns; other failures come later from the downloader.
  for (auto& e : refused) {
    eng::log("promotion picture '%s' refused: %s", e.sourceUrl.c_str(), e.message.c_str());
    errorCallback(e);
  }
  if (!refused.empty()) return; // a batch with a failed file never succeeds
  eng::DownloadCallbacks cb;
  cb.onSuccess = [this](const std::string& src, const std::string& path, const std::string& name) {
    successCallback(src, path, name);
  };
  cb.onError = [this](const eng::DownloadError& e) { errorCallback(e); };
  cb.onProgress = [this](double received, double total, const std::string& src,
                         const std::string& id) { progressCallback(received, total, src, id); };
  d.downloader().startBatch(units, batchName, kConnectTimeout, std::move(cb));
}

// `name` is compared with the batch names given to downloadImageFromUrl, so a new batch needs its
// own branch here or its flag never goes up. A report without a source address is counted and can
// raise a flag, but leaves no trace record.
void Promotion::successCallback(const std::string& sourceUrl, const std::string& storagePath,
                                const std::string& name) {
  ++callbackCount_;
  if (!sourceUrl.empty()) promo::traceDownload(sourceUrl, storagePath, true);
  auto& s = settings();
  if (name == "exitLoader") {
    s.setBoolForKey("downloadExitImageComplete", true);
  } else if (name == "promotionLoader") {
    s.setBoolForKey("downloadAdImageComplete", true);
  } else if (name == "thumbLoader") {
    // The flag stays true: the more-games panel shows the new-apps picture
    // only while it is set.
    s.setBoolForKey("downloadThumbImageComplete", true);
  }
}

void Promotion::errorCallback(const eng::DownloadError& e) {
  ++callbackCount_;
  promo::traceDownload(e.sourceUrl, e.storagePath, false);
  eng::log("promotion picture %s failed (%s): %s", e.sourceUrl.c_str(), e.batchName.c_str(),
           e.message.c_str());
  auto& s = settings();
  if (callbackCount_ == 1) {
    s.setStringForKey("rulesExitMetaResponce", "NULL");
    s.setBoolForKey("downloadExitImageComplete", false);
  } else if (callbackCount_ == 2) {
    s.setStringForKey("rulesMetaResponce", "NULL");
    s.setBoolForKey("downloadAdImageComplete", false);
  }
}

// Progress is not shown anywhere, so these reports are dropped.
void Promotion::progressCallback(double, double, const std::string&, const std::string&) {}
