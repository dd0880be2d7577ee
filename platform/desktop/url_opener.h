// Opening addresses on a desktop. Web pages go to the desktop's browser
// through xdg-open, started without a shell: the address is one argument,
// whatever characters it holds, and addresses with control characters are
// refused. Store pages ("market://") have no handler here: the player sees a
// short notice naming the app instead. Anything else is logged and ignored.
// Without a display every address is only logged.
#pragma once

#include "engine/services.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

enum class UrlKind { Web, Store, Other, Refused };

// What kind of address this is. Refused: empty, overlong or with control
// characters.
UrlKind classifyUrl(const std::string& url);

// The argument vector that opens a web address in the browser, or nothing
// when the address must not be opened.
std::optional<std::vector<std::string>> browserCommand(const std::string& url);

// The app id of a store address ("market://details?id=net.kestrelworks.X"
// gives "net.kestrelworks.X"); for any other store address what follows
// "market://".
std::string storeTarget(const std::string& url);

// Starts a program from an argument vector (looked up in PATH, no shell)
// without waiting for it; the child is reaped in the background. False when
// it could not be started.
bool spawnDetached(const std::vector<std::string>& argv);

// Whether a graphical session is there to open a browser in.
bool hasDisplay();

using SpawnFunction = std::function<bool(const std::vector<std::string>& argv)>;

class DesktopUrlOpener : public eng::UrlOpener {
public:
  struct Options {
    bool display = hasDisplay();
    SpawnFunction spawn = spawnDetached;
    double noticeSeconds = 3.0;
  };
  DesktopUrlOpener() : DesktopUrlOpener(Options{}) {}
  explicit DesktopUrlOpener(Options options) : options_(std::move(options)) {}
  void open(const std::string& url) override;

private:
  Options options_;
};

} // namespace desktop
