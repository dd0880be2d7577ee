// HTTP GETs and batch file downloads on libcurl. Each object owns one worker
// thread that drives curl's multi interface; `get()`, `startBatch()`,
// `poll()`, `cancelAll()` and the destructor are for the main thread only, and
// every callback runs on the main thread from inside `poll()`.
//
// Rules every transfer follows:
// - only http:// and https:// addresses, also across redirects (at most 3);
//   any other address fails through the callback on the next `poll()`;
// - the connect time-out of the request, and a bound on the whole exchange
//   (the request's total time-out; 10 minutes for a download, which also
//   fails when under 1 byte per second arrives for 30 s);
// - no signals; certificates are checked.
//
// GET results: `succeeded` is true only when a complete answer arrived, of any
// status. A transfer that did not complete (refused, timed out, cut short, or
// an answer longer than `maxBody`, which is aborted as soon as the cap is
// passed) has `succeeded` false, `status` 0, an empty body and `error` saying
// why, so "status 200" always means a whole, capped body.
//
// Downloads: each unit is fetched into a fresh temporary file beside its
// storage path ("<path>.part-XXXXXX", see engine/temp_names.h), must answer status 200 within
// `maxFileSize` bytes, and is then synced and renamed into place. A failed
// unit leaves no temporary file and never touches the final name. A storage
// path with a ".." component or without a file name is refused; no folder is
// ever created. A batch with no units reports its batch success on the next
// `poll()`. `inFlight()` counts the units not yet reported.
//
// Destroying a client or downloader stops its thread, drops what is under way
// (temporary files included) and runs no callback. It must not be destroyed
// from inside one of its own callbacks.
#pragma once

#include "engine/services.h"

#include <cstddef>
#include <memory>
#include <string>

std::unique_ptr<eng::HttpClient> makeCurlHttpClient();
std::unique_ptr<eng::Downloader> makeCurlDownloader();
