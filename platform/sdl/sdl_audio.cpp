#include "platform/sdl/sdl_audio.h"

#include "engine/log.h"
#include "platform/sdl/mixer_api.h"
#include "platform/sdl/sound_check.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sdl {

namespace {
// The mixer's functions; only called once `SdlAudio::create` found them.
const MixerApi& mix() {
  return *mixerApi();
}
} // namespace

bool alsaHasADevice() {
  std::error_code ec;
  // A card shows as a PCM node; a configuration file may name devices
  // without one (a plug-in, a network sink).
  for (const char* config : {"/etc/asound.conf"})
    if (std::filesystem::exists(config, ec)) return true;
  if (const char* home = std::getenv("HOME"); home && *home)
    if (std::filesystem::exists(std::filesystem::path(home) / ".asoundrc", ec)) return true;
  for (auto it = std::filesystem::directory_iterator("/dev/snd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().rfind("pcm", 0) == 0) return true;
  return false;
}

bool sndioServerRuns() {
  std::error_code ec;
  if (const char* device = std::getenv("AUDIODEVICE"); device && *device) return true;
  return std::filesystem::exists("/tmp/sndio", ec);
}

std::vector<std::string> audioDriversToTry(const std::vector<std::string>& available,
                                           bool alsaDevice) {
  std::vector<std::string> out;
  for (const auto& name : available) {
    if (name == "disk" || name == "dummy") continue; // only when asked for
    // sndio goes to ALSA too when no sndiod runs, with the same errors.
    if ((name == "alsa" || name == "sndio") && !alsaDevice) continue;
    out.push_back(name);
  }
  return out;
}

namespace {

// Opens the mixer on the driver SDL_AUDIODRIVER names, or on the first of
// ours that works. Without a sound card ALSA would print its own errors and
// make quitting the subsystem wait for SDL's hot-plug thread, so it is not
// tried then; a driver that fails is quit at once only when that is cheap.
bool openMixer(std::string& why) {
  auto open = [&why] {
    if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
    why = Mix_GetError();
    return false;
  };
  if (const char* asked = std::getenv("SDL_AUDIODRIVER"); asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    if (open()) return true;
    return false; // the subsystem stays up: quitting it can take 100 ms
  }
  std::vector<std::string> available;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) available.push_back(SDL_GetAudioDriver(i));
  bool card = alsaHasADevice() || sndioServerRuns();
  auto drivers = audioDriversToTry(available, card);
  std::string tried;
  for (const auto& name : drivers) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, name.c_str());
    bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!up) {
      tried += (tried.empty() ? "" : "; ") + name + ": " + SDL_GetError();
      continue;
    }
    if (open()) return true;
    tried += (tried.empty() ? "" : "; ") + name + ": " + why;
    if (name == "alsa") break; // its hot-plug thread makes quitting slow: stay on it, silent
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Without a card the drivers' own reasons say nothing more than that.
  why = card ? "no sound device (" + tried + ")" : "no sound card or sound server";
  return false;
}

} // namespace

std::unique_ptr<eng::AudioBackend> SdlAudio::create(int channels) {
  if (!mixerApi()) {
    eng::log("audio: playing silently");
    return eng::makeSilentAudio();
  }
  std::string why;
  if (!openMixer(why)) {
    eng::log("%s: playing silently", why.c_str());
    return eng::makeSilentAudio();
  }
  int decoders = mix().Init(MIX_INIT_MP3);
  if (!(decoders & MIX_INIT_MP3)) eng::log("audio: no MP3 decoder (%s)", Mix_GetError());
  mix().AllocateChannels(std::max(1, channels));
  return std::unique_ptr<eng::AudioBackend>(new SdlAudio);
}

SdlAudio::~SdlAudio() {
  mix().HaltChannel(-1);
  mix().HaltMusic();
  if (music_) mix().FreeMusic(music_);
  for (auto& [path, e] : chunks_)
    if (e.chunk) mix().FreeChunk(e.chunk);
  mix().CloseAudio();
  mix().Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
  mix().HaltMusic();
  if (music_) mix().FreeMusic(music_);
  music_ = nullptr;
  std::string why;
  if (!checkSoundFile(path, why)) {
    eng::logOnce("music:" + path, "music cannot be played: " + path + " (" + why + ")");
    return;
  }
  music_ = mix().LoadMUS(path.c_str());
  if (!music_) {
    eng::logOnce("music:" + path, "music cannot be played: " + path + " (" + Mix_GetError() + ")");
    return;
  }
  if (mix().PlayMusic(music_, loop ? -1 : 1) != 0)
    eng::logOnce("music-play:" + path,
                 "music cannot be played: " + path + " (" + Mix_GetError() + ")");
}

void SdlAudio::stopMusic() {
  mix().HaltMusic();
  if (music_) mix().FreeMusic(music_);
  music_ = nullptr;
}

void SdlAudio::setMusicVolume(float volume) {
  float v = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  mix().VolumeMusic(int(std::lround(v * MIX_MAX_VOLUME)));
}

Mix_Chunk* SdlAudio::chunk(const std::string& path) {
  auto it = chunks_.find(path);
  if (it != chunks_.end()) {
    if (it->second.chunk) recent_.splice(recent_.end(), recent_, it->second.recent);
    return it->second.chunk;
  }
  // Our own look at the header first: the decoders only see files that are
  // what they claim to be.
  std::string why;
  Mix_Chunk* c = nullptr;
  if (!checkSoundFile(path, why))
    eng::log("sound cannot be played: %s (%s)", path.c_str(), why.c_str());
  else if (!(c = mix().LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1)))
    eng::log("sound cannot be played: %s (%s)", path.c_str(), Mix_GetError());
  Effect& e = chunks_[path];
  e.chunk = c;
  if (!c) return nullptr;
  e.recent = recent_.insert(recent_.end(), path);
  chunkBytes_ += c->alen;
  trimEffects();
  return c;
}

void SdlAudio::trimEffects() {
  if (chunkBytes_ <= kEffectBytesLimit) return;
  const int channels = mix().AllocateChannels(-1);
  auto playing = [&](Mix_Chunk* c) {
    for (int ch = 0; ch < channels; ++ch)
      if (mix().Playing(ch) && mix().GetChunk(ch) == c) return true;
    return false;
  };
  // The newest (about to be played) stays whatever its size.
  for (auto it = recent_.begin();
       chunkBytes_ > kEffectBytesLimit && std::next(it) != recent_.end();) {
    auto found = chunks_.find(*it);
    Mix_Chunk* c = found->second.chunk;
    if (playing(c)) {
      ++it;
      continue;
    }
    chunkBytes_ -= c->alen;
    mix().FreeChunk(c);
    chunks_.erase(found);
    it = recent_.erase(it);
  }
}

void SdlAudio::playEffect(const std::string& path, bool loop) {
  Mix_Chunk* c = chunk(path);
  if (!c) return;
  if (mix().PlayChannelTimed(-1, c, loop ? -1 : 0, -1) < 0)
    eng::logOnce("sound-channels", std::string("no free sound channel: ") + Mix_GetError());
}

void SdlAudio::stopAllEffects() {
  mix().HaltChannel(-1);
}

bool SdlAudio::musicPlaying() const {
  return mix().PlayingMusic() != 0;
}

float SdlAudio::musicVolume() const {
  return float(mix().VolumeMusic(-1)) / MIX_MAX_VOLUME;
}

int SdlAudio::effectsPlaying() const {
  return mix().Playing(-1);
}

} // namespace sdl
