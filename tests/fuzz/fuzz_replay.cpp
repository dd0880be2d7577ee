// Replay files: any text is read or refused naming its line, never a crash, a
// leak or a hang. A file that reads plays into a director whose scene claims
// every touch (moves and ups of fingers that never went down included); what
// the frames deliver, written as a recording, reads back as the same input.
#include "app/Replay.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kFrames = 240; // 8 s of a file's input is plenty

struct Played {
  double t;
  eng::Director::Input input;
};

void playInto(const replay::File& file, std::vector<Played>& played) {
  auto& d = eng::Director::instance();
  d.reset(eng::Services{});
  auto scene = eng::Scene::create();
  d.runWithScene(scene);
  auto touches = eng::TouchListener::create();
  touches->onTouchBegan = [](eng::Touch&) { return true; };
  touches->onTouchMoved = [](eng::Touch& t) { fuzz::check(std::isfinite(t.location.x)); };
  touches->onTouchEnded = [](eng::Touch&) {};
  touches->onTouchCancelled = [](eng::Touch&) {};
  d.getEventDispatcher().addEventListenerWithSceneGraphPriority(touches, scene.get());
  auto keys = eng::KeyListener::create();
  keys->onKeyPressed = [](eng::KeyCode c) { fuzz::check(c == eng::KeyCode::Back); };
  d.getEventDispatcher().addEventListenerWithFixedPriority(keys, 3);

  replay::Player player(file);
  d.setInputSource(
      [&](std::vector<eng::Director::Input>& out) { player.fill(d.getGameTime(), out); });
  d.setInputObserver([&](const eng::Director::Input& in) {
    played.push_back({d.getGameTime(), in});
  });
  for (int i = 0; i < kFrames && !player.over(d.getGameTime()); ++i) d.stepFrame();
  d.shutdown();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  replay::File file;
  std::string error;
  if (!replay::parse(text, file, error)) {
    fuzz::check(error.rfind("line ", 0) == 0);
    return 0;
  }
  for (std::size_t i = 1; i < file.inputs.size(); ++i)
    fuzz::check(file.inputs[i - 1].t <= file.inputs[i].t);

  std::vector<Played> played;
  playInto(file, played);

  // Written down as --record does, the delivered input reads back the same.
  std::string recording;
  std::vector<const Played*> written;
  for (const Played& p : played) {
    std::string line = replay::inputLine(p.t, p.input);
    if (line.empty()) continue;
    recording += line + "\n";
    written.push_back(&p);
  }
  replay::File again;
  fuzz::check(replay::parse(recording, again, error));
  fuzz::check(again.inputs.size() == written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const replay::Input& in = again.inputs[i];
    const eng::Director::Input& was = written[i]->input;
    fuzz::check(std::fabs(in.t - written[i]->t) < 1e-4);
    fuzz::check(in.kind == replay::Kind::Back ? was.isKey : !was.isKey);
    if (was.isKey) continue;
    fuzz::check(in.point.x == was.point.x && in.point.y == was.point.y);
    fuzz::check(in.finger == was.id);
  }
  return 0;
}
