/*
 * Steps the director in a plain loop, sleeping only when game time gets ahead of the wall clock
 * during network activity, and keeps sounds as entries in a list.
 */
#include "platform/headless/headless.h"

#include "engine/director.h"

#include <chrono>
#include <thread>

namespace headless {

void RecordingAudio::playMusic(const std::string& path, bool loop) {
  music = path;
  played.push_back({path, loop, true});
}

void RecordingAudio::stopMusic() {
  music.clear();
}

void RecordingAudio::playEffect(const std::string& path, bool loop) {
  played.push_back({path, loop, false});
}

long runLoop(const LoopOptions& options) {
  auto& d = eng::Director::instance();
  using clock = std::chrono::steady_clock;
  long frames = 0;
  // While the network is busy, game time may not run ahead of wall time.
  bool pacing = false;
  clock::time_point wallStart;
  double gameStart = 0;
  while (!d.hasEnded()) {
    // The tolerance absorbs rounding in summed frame times, which could otherwise cost one extra
    // frame at the limit.
    if (options.maxSeconds >= 0 && d.getGameTime() >= options.maxSeconds - 1e-9) break;
    bool busy = d.networkBusy();
    if (busy && !pacing) {
      pacing = true;
      // Each busy spell measures from its own start, so time stepped at full speed before it does
      // not count as being ahead.
      wallStart = clock::now();
      gameStart = d.getGameTime();
    } else if (!busy) {
      pacing = false;
    }
    if (pacing) {
      // With 0.05 s of game time and 0.02 s of wall time since the start, this sleeps 0.03 s.
      double ahead = (d.getGameTime() - gameStart) -
                     std::chrono::duration<double>(clock::now() - wallStart).count();
      if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
    }
    if (!d.isAnimating()) d.startAnimation(); // nothing sends a headless run to the background
    d.stepFrame();
    ++frames;
    if (options.shouldStop && options.shouldStop()) break;
  }
  return frames;
}

} // namespace headless
