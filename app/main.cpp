// lumarelle: the game on a desktop, in a window or headless.
#include "app/AppDelegate.h"
#include "base/Autoplay.h"
#include "app/RunOptions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/trace.h"

#include <cstdio>

int main(int argc, char** argv) {
  RunOptions options;
  std::string error;
  if (!parseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "lumarelle: %s\n%s", error.c_str(), runOptionsUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(runOptionsUsage(), stdout);
    return 0;
  }
  return runGame(options);
}
