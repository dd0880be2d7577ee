#include "platform/net/curl_api.h"

#include "engine/late_library.h"
#include "engine/log.h"

#include <cstdlib>
#include <mutex>

namespace curlnet {

const char* const kCurlMissing = "libcurl cannot be loaded";

namespace {

constexpr const char* kDefaultLibrary = "libcurl.so.4";

// Guarded by gLoadMutex: whether a load was tried, whether the process has
// begun to exit, and the table (filled only by a load that worked).
std::mutex gLoadMutex;
bool gTried = false;
bool gExiting = false;
CurlApi gTable;
const CurlApi* gApi = nullptr;

void reportMissing(const std::string& why) {
  eng::log("net: %s (%s); downloads and requests fail", kCurlMissing, why.c_str());
}

// Looks every function up.
template <class Lookup> void resolve(Lookup& lookup, CurlApi& api) {
  lookup.need(api.global_init, "curl_global_init");
  lookup.need(api.easy_init, "curl_easy_init");
  lookup.need(api.easy_cleanup, "curl_easy_cleanup");
  lookup.need(api.easy_setopt, "curl_easy_setopt");
  lookup.need(api.easy_getinfo, "curl_easy_getinfo");
  lookup.need(api.easy_strerror, "curl_easy_strerror");
  lookup.need(api.multi_init, "curl_multi_init");
  lookup.need(api.multi_cleanup, "curl_multi_cleanup");
  lookup.need(api.multi_setopt, "curl_multi_setopt");
  lookup.need(api.multi_add_handle, "curl_multi_add_handle");
  lookup.need(api.multi_remove_handle, "curl_multi_remove_handle");
  lookup.need(api.multi_perform, "curl_multi_perform");
  lookup.need(api.multi_poll, "curl_multi_poll");
  lookup.need(api.multi_wakeup, "curl_multi_wakeup");
  lookup.need(api.multi_info_read, "curl_multi_info_read");
}

const CurlApi* load() {
  const std::string file = eng::lateLibraryFile("LUMARELLE_LIBCURL", kDefaultLibrary);
  CurlApi& api = gTable;
  std::string why;
  if (!eng::openLateLibrary(file, why, [&api](auto& lookup) { resolve(lookup, api); })) {
    reportMissing(why);
    api = CurlApi{};
    return nullptr;
  }
  const CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) {
    reportMissing(file + " does not initialise: " + api.easy_strerror(rc));
    return nullptr; // left open: a half-made global state is not unloaded
  }
  return &api;
}

void stopLoading() {
  std::lock_guard<std::mutex> lock(gLoadMutex); // waits for a load under way
  gExiting = true;
}

} // namespace

const CurlApi* curlApi() {
  std::lock_guard<std::mutex> lock(gLoadMutex);
  if (!gTried && !gExiting) {
    gTried = true;
    gApi = load();
  }
  return gApi;
}

void guardCurlLoadingAtExit() {
  static const bool registered = std::atexit(stopLoading) == 0;
  (void)registered;
}

} // namespace curlnet
