// The command line of the desktop program, and running the game with it.
#pragma once

#include <cstdint>
#include <string>

struct RunOptions {
  bool headless = false;
  std::string content;     // the content pack ("" = next to the program)
  std::string data;        // the writable folder ("" = the user's data folder)
  std::string promoServer; // the promotion server ("" = none: plain variants)
  std::string privacyUrl;  // the privacy policy page ("" = the server's /privacy/)
  bool noAds = false;
  bool parentalGate = false; // store "parentalGate" = true: links ask a grown-up first
  int level = 0;             // start at this level (0 = the start sequence)
  bool autoplay = false;
  std::string until;   // a layer class, "levelup" or "endpanel"
  double seconds = -1; // game seconds, -1 = no limit
  std::string trace;
  std::string shots;
  long monkey = 0;
  std::uint64_t seed = 1;
  bool seedGiven = false;
  bool help = false;
  bool listWalkthroughs = false;
};

bool parseRunOptions(int argc, char** argv, RunOptions& out, std::string& error);
const char* runOptionsUsage();

// Sets up the platform for the options, runs the game, returns the status.
int runGame(const RunOptions& options);
