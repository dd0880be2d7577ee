// lumarelle: the game on a desktop, in a window or headless.
#include "app/RunOptions.h"

#include <cstdio>

int main(int argc, char** argv) {
  RunOptions options;
  std::string error;
  if (!parseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "lumarelle: %s (lumarelle --help lists the options)\n", error.c_str());
    return kExitBadCommand;
  }
  if (options.help) {
    std::fputs(runOptionsUsage().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("lumarelle %s\n", runVersion());
    return kExitOk;
  }
  return runGame(options);
}
