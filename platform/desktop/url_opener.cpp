/*
 * Sorts an address by its prefix, then acts on the kind. `open` drives the rest: a web address
 * becomes an argument vector for the spawn function held in the options, and a store address is
 * cut down to the text of a log line and notice. The display is tested for web addresses only
 * after the other kinds have returned, so those are logged with or without one. Failures end in
 * the log, as `open` returns nothing.
 */
#include "platform/desktop/url_opener.h"

#include "platform/desktop/overlay_nodes.h"

#include "engine/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace desktop {

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

constexpr std::size_t kMaxUrl = 4096;

} // namespace

UrlKind classifyUrl(const std::string& url) {
  if (url.empty() || url.size() > kMaxUrl) return UrlKind::Refused;
  // Unsigned, because bytes of non-ASCII UTF-8 would be negative as a signed char and fail the `<
  // 0x20` test.
  for (unsigned char ch : url)
    if (ch < 0x20 || ch == 0x7f) return UrlKind::Refused;
  if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) return UrlKind::Web;
  if (startsWithNoCase(url, "market://")) return UrlKind::Store;
  return UrlKind::Other;
}

std::optional<std::vector<std::string>> browserCommand(const std::string& url) {
  if (classifyUrl(url) != UrlKind::Web) return std::nullopt;
  return std::vector<std::string>{"xdg-open", url};
}

std::string storeTarget(const std::string& url) {
  std::string rest = url.size() >= 9 ? url.substr(9) : std::string();
  const std::string key = "id=";
  std::size_t q = rest.find('?');
  if (q != std::string::npos) {
    // Look for id= among the query's parameters.
    std::size_t at = q + 1;
    while (at < rest.size()) {
      std::size_t amp = rest.find('&', at);
      std::string param = rest.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
      if (param.compare(0, key.size(), key) == 0) return param.substr(key.size());
      if (amp == std::string::npos) break;
      at = amp + 1;
    }
  }
  return rest;
}

bool spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // These pointers borrow the strings in `argv`, which outlive the spawn call; the list must end
  // with a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end-of-file instead of sharing the game's standard input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so `rc` is what strerror gets, not errno.
  if (rc != 0) {
    eng::log("cannot start %s: %s", args[0], std::strerror(rc));
    return false;
  }
  // Reap exactly this child, so no zombie is left and nobody else's
  // children (or SIGCHLD handling) are touched.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // If waitpid fails, `status` is still 0 and nothing is logged; a child killed by a signal is
    // not reported either.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      eng::log("the browser opener exited with status %d", WEXITSTATUS(status));
  }).detach();
  return true;
}

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset.
  return (x && *x) || (wl && *wl);
}

void DesktopUrlOpener::open(const std::string& url) {
  UrlKind kind = classifyUrl(url);
  switch (kind) {
  case UrlKind::Refused:
    eng::log("address refused (empty, too long or with control characters)");
    return;
  case UrlKind::Other:
    eng::log("no handler on this desktop for %s", url.c_str());
    return;
  case UrlKind::Store: {
    std::string target = storeTarget(url);
    eng::log("store page on this desktop: %s", target.c_str());
    if (options_.display) showNotice("Store page: " + target, options_.noticeSeconds);
    return;
  }
  case UrlKind::Web:
    break;
  }
  if (!options_.display) {
    eng::log("no display; not opening %s", url.c_str());
    return;
  }
  auto argv = browserCommand(url);
  if (!argv || !options_.spawn) return;
  if (!options_.spawn(*argv)) eng::log("could not open %s in the browser", url.c_str());
}

} // namespace desktop
