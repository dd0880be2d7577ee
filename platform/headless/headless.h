// The headless backend: a virtual clock stepped frame by frame and audio
// that only records what was played. Time moves only when the loop steps it;
// while an HTTP request or a download is under way the loop paces game time
// to the wall clock, so a 4 s time-out is 4 s of game time, as on a phone.
//
// What it cannot do: show a window or make sound. Rendering for captures and
// screenshots comes from the renderer the program plugs in (the SDL
// software renderer on an offscreen surface, or the null renderer).
#pragma once

#include "engine/services.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace headless {

struct PlayedSound {
  std::string path;
  bool loop = false;
  bool music = false;
};

// Records every play and stop; plays nothing.
class RecordingAudio : public eng::AudioBackend {
public:
  void playMusic(const std::string& path, bool loop) override;
  void stopMusic() override;
  void setMusicVolume(float v) override { volume = v; }
  void playEffect(const std::string& path, bool loop) override;
  void stopAllEffects() override { ++stops; }
  std::vector<PlayedSound> played;
  std::string music;
  float volume = 1.0f;
  int stops = 0;
};

struct LoopOptions {
  double maxSeconds = -1;           // stop after this much game time (-1: no limit)
  std::function<bool()> shouldStop; // checked after every frame
};

// Steps the director until the game ends, `maxSeconds` pass or `shouldStop`
// says so. Returns the number of frames stepped.
long runLoop(const LoopOptions& options);

} // namespace headless
