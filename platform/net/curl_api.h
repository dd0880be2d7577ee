// libcurl, loaded the first time a transfer runs rather than linked into the
// game. Private to platform/net.
//
// Why late: linking libcurl made the dynamic loader map and relocate some
// twenty-six more libraries (OpenSSL, GnuTLS, Kerberos, LDAP, libssh2,
// nghttp2 ...) before main on every launch, about 7 ms of the 150 ms in which
// the salon's first frame must show, and made every later dlopen (the OpenGL
// driver's) search a longer list of libraries. Nothing goes over the network
// before the first frame, so the game opens libcurl on a net worker thread
// when its first request or download starts, with its libraries kept out of
// the global scope.
//
// Only the functions below are used, each called through this table (the
// curl headers still give their types; the build does not link libcurl).
//
// When libcurl cannot be opened, or lacks one of these functions, or will not
// initialise, one log line says so ("net: libcurl cannot be loaded (...);
// downloads and requests fail") and every transfer fails through its callback;
// the game plays on without its network.
//
// LUMARELLE_LIBCURL, read once, names the library file to open instead of
// "libcurl.so.4" (a file name searched for as dlopen does, or a path); the
// tests use it to play a machine without libcurl.
#pragma once

#include <curl/curl.h>

#include <string>

namespace curlnet {

struct CurlApi {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_setopt) multi_setopt = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
};

// libcurl, opened, resolved and globally initialised on the first call (from
// any thread; later calls wait for the first); null when that failed, which
// was logged once, or when the process had begun to exit. Blocks while the
// libraries load: call it from a worker.
const CurlApi* curlApi();

// Makes the process's exit wait for a load under way and load nothing after
// it has begun: the game leaves its net threads running at exit, and exit
// tears down the libraries libcurl initialises (OpenSSL's state, for one)
// while a late first request could be in the middle of setting them up. Call
// it on the main thread before any transfer; calls after the first do nothing.
void guardCurlLoadingAtExit();

// What a transfer reports when curlApi() is null.
extern const char* const kCurlMissing;

} // namespace curlnet
