// Sound on SDL_mixer: background music (looped, with a volume, playing on
// across scene changes) and fire-and-forget effects on a pool of channels.
// Decoded effects are kept by path, up to a byte limit (a whole game's voices
// and effects decoded are some 30 MB): beyond it the effects played longest
// ago go, never one still playing. A file that cannot be opened or decoded
// plays nothing and is logged once.
#pragma once

#include "engine/services.h"

#include <list>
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
  // Decoded effects kept, and their bytes.
  std::size_t effectsKept() const { return recent_.size(); }
  std::size_t effectBytes() const { return chunkBytes_; }
  static constexpr std::size_t kEffectBytesLimit = 8u * 1024 * 1024;

private:
  SdlAudio() = default;
  Mix_Chunk* chunk(const std::string& path);
  void trimEffects();

  Mix_Music* music_ = nullptr;
  struct Effect {
    Mix_Chunk* chunk = nullptr; // nullptr: known to be unplayable
    std::list<std::string>::iterator recent;
  };
  std::map<std::string, Effect> chunks_;
  std::list<std::string> recent_; // decoded effects, played longest ago first
  std::size_t chunkBytes_ = 0;
};

} // namespace sdl
