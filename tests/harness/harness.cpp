/*
 * Runs the process-wide director headless for a test: the constructor gives it recording or null
 * services and a writable folder, and the destructor takes them away again. Touches and keys are
 * only queued, so each gesture pairs them with frame steps. Waiting and walkthroughs are loops
 * over such steps, bounded by game time or a count of moves. Queries read the global trace, which
 * the constructor clears and switches on. Director and trace are shared, so two harnesses must not
 * be alive at once.
 */
#include "harness.h"

#include "levels/Levels.h"

#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace harness {

std::string sourceDir() {
  return LUMARELLE_SOURCE_DIR;
}

namespace {
// A test keeps to the build tree: whatever a run saves in a home folder (a
// photo in the pictures folder, a library's own files) lands in the build's
// test home, never in the user's. Set before main, while no thread runs.
[[maybe_unused]] const bool kOwnHome = [] {
  const std::string home = LUMARELLE_TEST_HOME;
  std::error_code ec;
  // An error goes into ec and is ignored; the overload without it would throw before main and end
  // the test program.
  std::filesystem::create_directories(home, ec);
  ::setenv("HOME", home.c_str(), 1);
  // Where these are set they win over HOME, so the user's own values have to be replaced too.
  for (auto [name, sub] : {std::pair{"XDG_CONFIG_HOME", "/.config"},
                           {"XDG_DATA_HOME", "/.local/share"},
                           {"XDG_CACHE_HOME", "/.cache"},
                           {"XDG_STATE_HOME", "/.local/state"},
                           {"XDG_PICTURES_DIR", "/Pictures"}})
    ::setenv(name, (home + sub).c_str(), 1);
  return true;
}();
} // namespace

Harness::Harness(Options o) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/lumarelle-test-XXXXXX";
  char* dir = mkdtemp(tmpl);
  writable_ = dir ? std::string(dir) + "/" : "/tmp/";
  eng::Services s;
  s.contentRoot = o.content.empty() ? sourceDir() + "/content" : o.content;
  s.writablePath = writable_;
  auto audio = std::make_unique<headless::RecordingAudio>();
  // Kept before ownership moves to the director, so that audio() can still reach the recorder.
  audio_ = audio.get();
  s.audio = std::move(audio);
  s.renderer = std::move(o.renderer);
  s.settings = std::move(o.settings);
  s.http = std::move(o.http);
  s.downloader = std::move(o.downloader);
  s.java = std::move(o.java);
  s.urlOpener = std::make_unique<RecordedUrls>(&urls_);
  s.random = eng::makeSeededRandom(o.seed);
  eng::setLogQuiet(std::getenv("LUMARELLE_TEST_LOG") == nullptr);
  // Scene files read by an earlier harness in this process must not be reused, as o.content may
  // name another folder.
  eng::clearSceneFileCache();
  director().reset(std::move(s));
  if (o.searchPaths)
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
      director().files().addSearchPath(p);
  // Drops what the reset or an earlier harness recorded; the trace starts with what follows.
  eng::Trace::instance().clear();
  eng::Trace::instance().setRecording(true);
  levels::install();
}

Harness::~Harness() {
  // Must come before the members are destroyed: the URL opener held by the director points at
  // urls_.
  director().reset(eng::Services{});
  eng::Trace::instance().setRecording(false);
  eng::Trace::instance().clear();
  std::error_code ec;
  std::filesystem::remove_all(writable_, ec);
}

void Harness::run(std::shared_ptr<eng::Scene> scene) {
  director().runWithScene(std::move(scene));
}

void Harness::step(int frames) {
  for (int i = 0; i < frames && !director().hasEnded(); ++i) director().stepFrame();
}

void Harness::advance(double seconds) {
  // Rounds to the nearest frame: 0.1 s gives int(3.5) = 3 frames, 0.01 s gives int(0.8) = 0.
  int frames = int(seconds * 30.0 + 0.5);
  step(frames);
}

bool Harness::advanceUntil(const std::function<bool()>& done, double maxSeconds) {
  double end = director().getGameTime() + maxSeconds;
  // Tested before the limit, so a condition that already holds costs no frame and one met on the
  // last frame still counts.
  while (!done()) {
    if (director().getGameTime() >= end || director().hasEnded()) return false;
    director().stepFrame();
  }
  return true;
}

bool Harness::advanceUntilEvent(const std::string& event,
                                const std::function<bool(const eng::TraceRecord&)>& match,
                                double maxSeconds) {
  // Only records added after this call count; an earlier one of the same event does not end the
  // wait.
  std::size_t from = trace().size();
  return advanceUntil(
      [&] {
        auto& t = trace();
        for (std::size_t i = from; i < t.size(); ++i)
          if (t[i].event == event && (!match || match(t[i]))) return true;
        return false;
      },
      maxSeconds);
}

void Harness::touchBegin(eng::Vec2 p, int id) {
  director().queueTouch(eng::TouchPhase::Began, id, p);
}
void Harness::touchMove(eng::Vec2 p, int id) {
  director().queueTouch(eng::TouchPhase::Moved, id, p);
}
void Harness::touchEnd(eng::Vec2 p, int id) {
  director().queueTouch(eng::TouchPhase::Ended, id, p);
}

void Harness::tap(eng::Vec2 p) {
  touchBegin(p);
  // Without this frame, press and release would be queued together.
  step();
  touchEnd(p);
  step();
}

void Harness::drag(eng::Vec2 from, eng::Vec2 to, int steps) {
  touchBegin(from);
  step();
  for (int i = 1; i <= steps; ++i) {
    // Eight steps from x = 0 to 80 move to 10, 20 and so on up to exactly 80; zero steps skip the
    // loop and its division.
    double f = double(i) / steps;
    touchMove(from + (to - from) * f);
    step();
  }
  touchEnd(to);
  step();
}

eng::Node* Harness::find(const std::string& path) {
  if (!scene()) return nullptr;
  return scene()->getChildByPath(path);
}

std::optional<eng::Vec2> Harness::worldCentre(const eng::Node* n) const {
  if (!n) return std::nullopt;
  eng::Size s = n->getContentSize();
  return n->convertToWorldSpace({s.width / 2, s.height / 2});
}

bool Harness::play(const autoplay::Step& s, eng::Node* layer, double maxSeconds) {
  if (s.ready && !advanceUntil([&] { return s.ready(layer); }, maxSeconds)) return false;
  using Kind = autoplay::Step::Kind;
  if (s.kind == Kind::Back) {
    back();
    return true;
  }
  // Positions are asked for only now, after the wait, so they fit the layer as it is when the step
  // is ready.
  eng::Vec2 from = s.from ? s.from(layer) : eng::Vec2{320, 480};
  if (s.kind == Kind::Tap) {
    tap(from);
    return true;
  }
  eng::Vec2 to = s.to ? s.to(layer) : from;
  if (s.kind == Kind::Drag) {
    drag(from, to);
    return true;
  }
  // A rub: onto the target, then small strokes over it until done.
  touchBegin(from);
  step();
  for (int i = 1; i <= 8; ++i) {
    touchMove(from + (to - from) * (i / 8.0));
    step();
  }
  // The limit ends a rub whose step has no done test or does not get done; play still returns true
  // then.
  for (int i = 0; i < autoplay::Player::kMaxRubMoves && !(s.done && s.done(layer)); ++i) {
    // Asked again for each stroke, so the rub follows a target that moves.
    to = s.to ? s.to(layer) : to;
    // Offsets repeat every four moves: (6, 3), (-6, 3), (6, -3), (-6, -3).
    touchMove(to + eng::Vec2{i % 2 ? -6.0 : 6.0, i % 4 < 2 ? 3.0 : -3.0});
    step();
  }
  touchEnd(to);
  step();
  return true;
}

bool Harness::playUntil(eng::Node* layer, const std::string& label) {
  auto* playable = dynamic_cast<autoplay::Playable*>(layer);
  if (!playable) return false;
  for (const autoplay::Step& s : playable->walkthrough()) {
    if (!label.empty() && s.label == label) return true;
    if (!play(s, layer)) return false;
  }
  // Getting here with a label means no step carried it, which is a failure; with "" the whole
  // walkthrough was played.
  return label.empty();
}

bool Harness::tapNode(const std::string& path) {
  auto c = worldCentre(find(path));
  if (!c) return false;
  tap(*c);
  return true;
}

void Harness::back() {
  director().queueKey(eng::KeyCode::Back, true);
  director().queueKey(eng::KeyCode::Back, false);
  step();
}

std::vector<eng::TraceRecord> Harness::events(const std::string& event) const {
  std::vector<eng::TraceRecord> out;
  for (auto& r : trace())
    if (r.event == event) out.push_back(r);
  return out;
}

std::optional<eng::TraceRecord>
Harness::first(const std::string& event,
               const std::function<bool(const eng::TraceRecord&)>& match) const {
  for (auto& r : trace())
    if (r.event == event && (!match || match(r))) return r;
  return std::nullopt;
}

bool Harness::played(const std::string& file) const {
  for (auto& r : trace())
    if (r.event == "sound" && r.str("file") == file) return true;
  return false;
}

std::vector<eng::Rect> boxesOf(const eng::TraceRecord& r, const std::string& field) {
  std::vector<eng::Rect> out;
  const auto* v = r.find(field);
  const auto* j = v ? std::get_if<eng::TraceJson>(v) : nullptr;
  if (!j) return out;
  // Each innermost "[" starts a box.
  const std::string& text = j->text;
  for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
    // In "[[1,2,3,4],[5,6,7,8]]" the first bracket is skipped here and the next two each give a
    // box.
    if (at + 1 < text.size() && text[at + 1] == '[') continue;
    eng::Rect b;
    if (std::sscanf(text.c_str() + at, "[%lf,%lf,%lf,%lf]", &b.origin.x, &b.origin.y, &b.size.width,
                    &b.size.height) == 4)
      out.push_back(b);
  }
  return out;
}

} // namespace harness
