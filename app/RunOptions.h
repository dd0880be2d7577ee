// The command line of the desktop program, and running the game with it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct RunOptions {
  bool headless = false;
  std::string content;     // the content pack ("" = next to the program)
  std::string data;        // the writable folder ("" = the user's data folder)
  std::string pictures;    // where saved photos go ("" = see runGame)
  std::string promoServer; // the promotion server ("" = none: plain variants)
  std::string privacyUrl;  // the privacy policy page ("" = the server's /privacy/)
  bool noAds = false;
  // Choices stored in the data folder, so later runs keep them; unset = as
  // stored. "parentalGate" on: links ask a grown-up first.
  std::optional<bool> parentalGate;
  int level = 0; // start at this level (0 = the start sequence)
  bool autoplay = false;
  double autoplayWait = 0;       // game seconds the walkthrough waits before each step
  std::optional<bool> idleHints; // stored "idleHints"; off: no idle nudge
  std::string until;             // a layer class, "levelup" or "endpanel"
  double seconds = -1;           // game seconds, -1 = no limit
  std::string trace;
  std::string shots;
  long monkey = 0;
  std::uint64_t seed = 1;
  bool seedGiven = false;
  std::string record;   // write the run's input here
  std::string replay;   // play the input of this file
  bool verbose = false; // debug lines on standard error too
  bool help = false;
  bool version = false;
  bool listWalkthroughs = false;
  // The options as given, by name ("--level" -> "3"; a switch -> ""): the
  // trace's run record and a recording's first line carry them.
  std::map<std::string, std::string> given;
};

// One command-line option. Parsing and --help both read the table, so an
// option is added in one place: a row in runOptionTable().
struct RunOption {
  const char* name;     // "--seconds"
  const char* value;    // the value's name in --help ("S"); nullptr: a switch
  const char* fallback; // the default as --help states it; nullptr: none stated
  const char* help;     // may hold '\n' for more lines
  // Sets the option from its value ("" for a switch); false with `error`
  // set when the value is not one the option takes.
  bool (*apply)(RunOptions& o, const std::string& value, std::string& error);
};
const std::vector<RunOption>& runOptionTable();

// Takes `--name value` and `--name=value`. On a wrong command line: false,
// with `error` one line saying what is wrong.
bool parseRunOptions(int argc, char** argv, RunOptions& out, std::string& error);
std::string runOptionsUsage();
const char* runVersion();

// Game time a headless run with --until and no --seconds may take before it
// gives up on the screen: the whole game from launch to the photo screen
// takes about 1000 s.
constexpr double kHeadlessUntilCapSeconds = 3600;

// Exit codes.
constexpr int kExitOk = 0;         // ended as asked (the player quit, a limit, --until reached)
constexpr int kExitFailed = 1;     // could not start, or --until was not reached
constexpr int kExitBadCommand = 2; // the command line is wrong

// Sets up the platform for the options, runs the game, returns the status.
int runGame(const RunOptions& options);
