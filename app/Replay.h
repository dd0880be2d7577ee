// Recording a run's input and playing it back, so that a fault found by hand
// (or by the monkey) can be played again, frame for frame.
//
// A replay file is JSON Lines, one object a line:
//
//   {"event":"run","seed":S,"version":V,"options":{...}}  the first line, optional
//   {"t":12.3667,"kind":"down","x":320.0,"y":480.0}       one line per input
//   {"t":19.5,"kind":"end"}                               the last line, optional
//
// The first line is the run record of the recorded run's trace (without its
// `t`): its seed, and the options that shape the run (--level, --no-ads,
// --until), which a replay takes unless its own command line names them.
// `t` is the game time in seconds of the frame that delivers the input (the
// time of the input's trace records); an input plays in the first frame at or
// after its `t`, so a recorded file plays at its own frames and a hand-written
// one at the next frame. Lines go in time order. Kinds: "down", "move", "up"
// (a finger at design point x, y), "cancel" (the touch was taken away: the
// window lost focus, the monkey cut a drag), "back" (the back key; no x, y)
// and "end" (the recorded run ended here). "finger" (0 … 9, default 0) tells
// fingers apart; "note" is free text for whoever reads the file.
#pragma once

#include "engine/director.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

enum class Kind { Down, Move, Up, Cancel, Back };

struct Input {
  double t = 0;
  Kind kind = Kind::Down;
  eng::Vec2 point;
  int finger = 0;
};

struct File {
  bool hasSeed = false;
  std::uint64_t seed = 0;
  std::string version; // "" when the file does not say
  // The recorded command line's options by name; a switch's value is "".
  std::map<std::string, std::string> options;
  std::vector<Input> inputs;
  bool hasEnd = false;
  double end = 0;
};

constexpr double kLatestTime = 24 * 3600;       // a `t` past a day of play is a mistake
constexpr double kFarthestPoint = 1e6;          // design points; the screen is 640 × 960
constexpr int kFingers = 10;                    // "finger" 0 … 9
constexpr std::size_t kLargestFile = 256 << 20; // bytes

// Reads a replay file's text. On a bad line: false, with `error` naming the
// line ("line 3: ...").
bool parse(std::string_view text, File& out, std::string& error);
// Reads the file at `path`; `error` also covers a file that cannot be read.
bool load(const std::string& path, File& out, std::string& error);

// The line for an input as the frame at game time `t` delivers it; "" for
// what a replay file leaves out (back-key releases: the game reacts to the
// press, and a replay sends both; other keys).
std::string inputLine(double t, const eng::Director::Input& in);

// Writes the input of a run as a replay file, a line at once (a run that
// crashes leaves every input up to the crash).
class Recorder {
public:
  ~Recorder();
  // `runRecord` is the JSON object of the first line.
  bool open(const std::string& path, const std::string& runRecord, std::string& error);
  // An input as the frame at game time `t` delivers it (see inputLine).
  void input(double t, const eng::Director::Input& in);
  // The "end" line.
  void close(double t);

private:
  void line(const std::string& text);
  std::FILE* file_ = nullptr;
  std::string path_;
  bool failed_ = false;
};

// Feeds a file's input to the director (its input source), frame by frame.
class Player {
public:
  // A file without an end line plays on this long after its last input
  // before the run ends.
  static constexpr double kTailSeconds = 10;

  explicit Player(File file) : file_(std::move(file)) {}
  // The input of the frame whose game time is `now` (before it steps).
  void fill(double now, std::vector<eng::Director::Input>& out);
  // Every input played and the file's end (or the tail) reached.
  bool over(double now) const;
  const File& file() const { return file_; }

private:
  File file_;
  std::size_t next_ = 0;
};

// The JSON number for a value, shortest form that reads back the same
// ("320.0", "123.25").
std::string number(double v);

} // namespace replay
