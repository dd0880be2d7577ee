// Sound on SDL_mixer: background music (looped, with a volume, playing on
// across scene changes) and fire-and-forget effects on a pool of channels.
// Decoded effects are kept by path. A file that cannot be opened or decoded
// plays nothing and is logged once.
#pragma once

#include "engine/services.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace sdl {

// The audio drivers worth trying when SDL_AUDIODRIVER names none, in SDL's
// order: never the disk or dummy ones, and ALSA (and sndio, which falls back
// to it) only with a device to open.
std::vector<std::string> audioDriversToTry(const std::vector<std::string>& available,
                                           bool alsaDevice);
// Whether ALSA has a sound card or a configured device here, and whether a
// sndio server may answer.
bool alsaHasADevice();
bool sndioServerRuns();

class SdlAudio : public eng::AudioBackend {
public:
  // Opens the default audio device. Without one (no sound card, CI) it
  // returns the silent player and logs why, in one line, within a few
  // milliseconds.
  static std::unique_ptr<eng::AudioBackend> create(int channels = 16);
  ~SdlAudio() override;

  void playMusic(const std::string& path, bool loop) override;
  void stopMusic() override;
  void setMusicVolume(float volume) override;
  void playEffect(const std::string& path, bool loop) override;
  void stopAllEffects() override;

  // What SDL_mixer reports (tests and diagnostics).
  bool musicPlaying() const;
  float musicVolume() const;
  int effectsPlaying() const;

private:
  SdlAudio() = default;
  Mix_Chunk* chunk(const std::string& path);

  Mix_Music* music_ = nullptr;
  std::map<std::string, Mix_Chunk*> chunks_; // nullptr: known to be unplayable
};

} // namespace sdl
