// The program's command line: any arguments are either taken, with every
// value within what the game can run with, or refused with a reason; never a
// crash, and never a run that cannot end.
//
// Input: the arguments after the program's name, each ended by a NUL byte
// (at most 64 of them).
#include "app/RunOptions.h"

#include "tests/fuzz/fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
using fuzz::check;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The parser reads these when no option names the server: not from here.
  ::unsetenv("LUMARELLE_PROMO_SERVER");
  ::unsetenv("LUMARELLE_PRIVACY_URL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"lumarelle"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() <= 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  if (!word.empty() && words.size() <= 64) words.push_back(word);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  RunOptions o;
  std::string error;
  const bool ok = parseRunOptions(int(words.size()), argv.data(), o, error);
  if (!ok) {
    check(!error.empty());
    return 0;
  }
  check(o.level >= 0 && o.level <= 10);
  check(o.seconds == -1 || (std::isfinite(o.seconds) && o.seconds >= 0));
  check(o.monkey >= 0);
  check(o.promoServer.empty() || o.promoServer.rfind("http://", 0) == 0 ||
        o.promoServer.rfind("https://", 0) == 0);
  // Headless time runs as fast as it can: a headless run needs an end (a
  // replay ends with its file).
  if (o.headless && !o.help && !o.version && !o.listWalkthroughs)
    check(o.seconds >= 0 || !o.until.empty() || o.monkey > 0 || !o.replay.empty());
  return 0;
}
