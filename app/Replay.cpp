/*
 * Reads, writes and plays back recordings of player input, kept as one JSON object per line.
 * Parsing is strict: an optional run line comes first, then inputs in time order, then an optional
 * end line, and the first error stops it with its line number. Recording writes the same format as
 * inputs arrive. Playback hands out the inputs due at each frame and decides when the run is over.
 */
#include "app/Replay.h"

#include "engine/log.h"
#include "engine/trace.h"

#include <jansson.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace replay {

namespace {

constexpr double kSlack = 1.0 / 120; // a quarter frame: the 4-decimal `t` of a recorded frame

// Releases the root that json_loadb returns. Values from json_object_get are borrowed from that
// root and must not be released themselves.
struct JsonFree {
  void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonFree>;

const char* kindName(Kind k) {
  switch (k) {
  case Kind::Down:
    return "down";
  case Kind::Move:
    return "move";
  case Kind::Up:
    return "up";
  case Kind::Cancel:
    return "cancel";
  case Kind::Back:
    return "back";
  }
  return "?";
}

// Searches the names kindName gives, so reading and writing share one table. A new kind must be
// added to this list as well as to the switch.
bool kindFrom(const std::string& name, Kind& out) {
  for (Kind k : {Kind::Down, Kind::Move, Kind::Up, Kind::Cancel, Kind::Back})
    if (name == kindName(k)) return out = k, true;
  return false;
}

// One line's reading; `error` without the line number.
class LineReader {
public:
  // Keeps a borrowed object and a reference to the caller's error, so both must outlive the
  // reader.
  LineReader(json_t* object, std::string& error) : object_(object), error_(error) {}

  // Refusing unknown fields makes a misspelled key an error instead of a silently ignored one.
  bool onlyFields(std::initializer_list<const char*> known) {
    const char* key;
    json_t* value;
    json_object_foreach(object_, key, value) {
      bool ok = false;
      for (const char* k : known) ok |= std::string_view(k) == key;
      if (!ok) return fail("unknown field \"" + std::string(key) + "\"");
    }
    return true;
  }

  bool number(const char* key, double lo, double hi, double& out) {
    json_t* v = json_object_get(object_, key);
    if (!v) return fail(std::string("no \"") + key + "\"");
    if (!json_is_number(v)) return fail(std::string("\"") + key + "\" is not a number");
    // Written before the range check, so `out` can hold a refused value when this returns false.
    // Both limits are themselves allowed.
    out = json_number_value(v);
    if (!std::isfinite(out) || out < lo || out > hi)
      return fail(std::string("\"") + key + "\" is " + replay::number(out) + ", outside " +
                  replay::number(lo) + " … " + replay::number(hi));
    return true;
  }

  bool text(const char* key, std::string& out, bool required) {
    json_t* v = json_object_get(object_, key);
    // A missing optional field succeeds and leaves `out` as it was.
    if (!v) return !required || fail(std::string("no \"") + key + "\"");
    if (!json_is_string(v)) return fail(std::string("\"") + key + "\" is not a string");
    out.assign(json_string_value(v), json_string_length(v));
    return true;
  }

  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

private:
  json_t* object_;
  std::string& error_;
};

bool readRunLine(json_t* j, File& out, std::string& error) {
  LineReader r(j, error);
  if (!r.onlyFields({"event", "t", "seed", "version", "options"})) return false;
  if (json_t* seed = json_object_get(j, "seed")) {
    // Only a JSON integer passes: 5 is accepted, but 5.0 is a real number and is refused.
    if (!json_is_integer(seed) || json_integer_value(seed) < 0)
      return r.fail("\"seed\" is not a whole number from 0 up");
    out.hasSeed = true;
    out.seed = std::uint64_t(json_integer_value(seed));
  }
  if (!r.text("version", out.version, false)) return false;
  if (json_t* options = json_object_get(j, "options")) {
    if (!json_is_object(options)) return r.fail("\"options\" is not an object");
    const char* key;
    json_t* value;
    json_object_foreach(options, key, value) {
      // An option given as true has no value and is stored as an empty text; false is refused.
      if (json_is_true(value))
        out.options[key] = "";
      else if (json_is_string(value))
        out.options[key].assign(json_string_value(value), json_string_length(value));
      else
        return r.fail("option \"" + std::string(key) + "\" is neither a text nor true");
    }
  }
  return true;
}

// An input line, or the end line (`end` set).
bool readInputLine(json_t* j, Input& in, bool& end, std::string& error) {
  LineReader r(j, error);
  std::string kind;
  if (!r.text("kind", kind, true)) return false;
  if (!r.number("t", 0, kLatestTime, in.t)) return false;
  end = kind == "end";
  if (end) return r.onlyFields({"t", "kind", "note"});
  if (!kindFrom(kind, in.kind))
    return r.fail("\"kind\" is \"" + kind + "\"; it is one of down, move, up, cancel, back, end");
  std::string note;
  if (!r.text("note", note, false)) return false;
  // A back key has no position, so x, y or finger on such a line is an unknown field.
  if (in.kind == Kind::Back) return r.onlyFields({"t", "kind", "note"});
  if (!r.onlyFields({"t", "kind", "x", "y", "finger", "note"})) return false;
  if (!r.number("x", -kFarthestPoint, kFarthestPoint, in.point.x) ||
      !r.number("y", -kFarthestPoint, kFarthestPoint, in.point.y))
    return false;
  if (json_t* f = json_object_get(j, "finger")) {
    if (!json_is_integer(f) || json_integer_value(f) < 0 || json_integer_value(f) >= kFingers)
      return r.fail("\"finger\" is not a whole number from 0 to " + std::to_string(kFingers - 1));
    in.finger = int(json_integer_value(f));
  }
  return true;
}

} // namespace

// Gives the shortest text that reads back as the same double, and marks whole numbers as reals: 3
// becomes "3.0", while 0.25 stays as it is. The "e" and "n" in the search keep ".0" off exponents,
// "inf" and "nan".
std::string number(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0.0";
  std::string s(buf, end);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

bool parse(std::string_view text, File& out, std::string& error) {
  out = File{};
  std::size_t lineNumber = 0;
  bool sawLine = false;
  double last = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? nl : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are skipped but already counted, so error messages match the numbers an editor
    // shows.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(lineNumber) + ": " + why;
      return false;
    };
    if (out.hasEnd) return bad("input after the \"end\" line");
    json_error_t jerr;
    // The line is a view without a terminating zero, hence the call that takes a length. Repeated
    // keys are rejected, since otherwise the last one would quietly win.
    JsonPtr j(json_loadb(line.data(), line.size(), JSON_REJECT_DUPLICATES, &jerr));
    if (!j) return bad(std::string("not JSON (") + jerr.text + ")");
    if (!json_is_object(j.get())) return bad("not a JSON object");
    std::string why;
    if (json_object_get(j.get(), "event")) {
      json_t* event = json_object_get(j.get(), "event");
      if (!json_is_string(event) || std::string_view(json_string_value(event)) != "run")
        return bad("an \"event\" other than \"run\": is this a trace?");
      // Also catches a second run line. Blank lines before the first one are fine, as they do not
      // set sawLine.
      if (sawLine) return bad("the run line belongs on the first line");
      if (!readRunLine(j.get(), out, why)) return bad(why);
      sawLine = true;
      continue;
    }
    sawLine = true;
    Input in;
    bool end = false;
    if (!readInputLine(j.get(), in, end, why)) return bad(why);
    // Equal times are allowed, so several inputs can share a frame; they play in file order.
    if (in.t < last)
      return bad("\"t\" is " + number(in.t) + ", before the " + number(last) +
                 " of the line above (lines go in time order)");
    last = in.t;
    if (end) {
      out.hasEnd = true;
      out.end = in.t;
    } else {
      out.inputs.push_back(in);
    }
  }
  return true;
}

bool load(const std::string& path, File& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = std::string("cannot read it (") + std::strerror(errno) + ")", false;
  std::string text;
  char buf[1 << 16];
  // The last, short read fails but still delivers bytes, so gcount keeps the tail of the file. The
  // next read gives none and ends the loop.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    text.append(buf, std::size_t(f.gcount()));
    // Checked after each chunk of 64 KB, so an oversized file is refused without being read whole.
    if (text.size() > kLargestFile)
      return error = "larger than " + std::to_string(kLargestFile >> 20) + " MB", false;
  }
  if (f.bad()) return error = "cannot read it", false;
  return parse(text, out, error);
}

// ---------------------------------------------------------------- recording

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

bool Recorder::open(const std::string& path, const std::string& runRecord, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return error = "cannot write " + path, false;
  path_ = path;
  line(runRecord);
  return !failed_ || (error = "cannot write " + path, false);
}

void Recorder::line(const std::string& text) {
  if (!file_ || failed_) return;
  // Flushed line by line, so if the game crashes the recording still holds the input that led up
  // to it.
  if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF ||
      std::fflush(file_) != 0) {
    // Later lines are dropped from here on, so the file never continues after a gap.
    failed_ = true;
    eng::log("record: cannot write %s; the recording stops here", path_.c_str());
  }
}

std::string inputLine(double t, const eng::Director::Input& in) {
  char time[32];
  std::snprintf(time, sizeof time, "%.4f", t);
  std::string out = std::string("{\"t\":") + time + ",\"kind\":";
  // Only the press of the back key is recorded, because playback makes both press and release from
  // one line. Other keys and releases give an empty text, which Recorder::input skips.
  if (in.isKey) return in.key == eng::KeyCode::Back && in.pressed ? out + "\"back\"}" : "";
  Kind kind = in.phase == eng::TouchPhase::Began   ? Kind::Down
              : in.phase == eng::TouchPhase::Moved ? Kind::Move
              : in.phase == eng::TouchPhase::Ended ? Kind::Up
                                                   : Kind::Cancel;
  out += std::string("\"") + kindName(kind) + "\",\"x\":" + number(in.point.x) +
         ",\"y\":" + number(in.point.y);
  if (in.id != 0) out += ",\"finger\":" + std::to_string(in.id);
  return out + "}";
}

void Recorder::input(double t, const eng::Director::Input& in) {
  std::string text = inputLine(t, in);
  if (!text.empty()) line(text);
}

void Recorder::close(double t) {
  // A second call does nothing, and the destructor finds no file left to close.
  if (!file_) return;
  char time[32];
  std::snprintf(time, sizeof time, "%.4f", t);
  line(std::string("{\"t\":") + time + ",\"kind\":\"end\"}");
  std::fclose(file_);
  file_ = nullptr;
}

// ------------------------------------------------------------------ playing

void Player::fill(double now, std::vector<eng::Director::Input>& out) {
  // The slack absorbs rounding. A frame at 2/30 s is recorded as 0.0667, slightly later than
  // 0.066667, yet is still due in that frame; the next one, at 0.1, is beyond 0.075 and waits.
  for (; next_ < file_.inputs.size() && file_.inputs[next_].t <= now + kSlack; ++next_) {
    const Input& in = file_.inputs[next_];
    eng::Director::Input d;
    if (in.kind == Kind::Back) {
      d.isKey = true;
      d.key = eng::KeyCode::Back;
      d.pressed = true;
      out.push_back(d);
      d.pressed = false;
      out.push_back(d);
      continue;
    }
    d.phase = in.kind == Kind::Down   ? eng::TouchPhase::Began
              : in.kind == Kind::Move ? eng::TouchPhase::Moved
              : in.kind == Kind::Up   ? eng::TouchPhase::Ended
                                      : eng::TouchPhase::Cancelled;
    d.id = in.finger;
    d.point = in.point;
    out.push_back(d);
  }
}

bool Player::over(double now) const {
  // Inputs still to be played keep the run going. After them the end line decides, or without one
  // a tail of kTailSeconds after the last input, counted from 0 when there are no inputs.
  if (next_ < file_.inputs.size()) return false;
  if (file_.hasEnd) return now >= file_.end - kSlack;
  double last = file_.inputs.empty() ? 0 : file_.inputs.back().t;
  return now >= last + kTailSeconds - kSlack;
}

} // namespace replay
