#include "platform/sdl/sdl_audio.h"

#include "engine/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace sdl {

std::unique_ptr<eng::AudioBackend> SdlAudio::create(int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    eng::log("no audio (%s); playing silently", SDL_GetError());
    return eng::makeSilentAudio();
  }
  int decoders = Mix_Init(MIX_INIT_MP3);
  if (!(decoders & MIX_INIT_MP3)) eng::log("audio: no MP3 decoder (%s)", Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    eng::log("no audio device (%s); playing silently", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return eng::makeSilentAudio();
  }
  Mix_AllocateChannels(std::max(1, channels));
  return std::unique_ptr<eng::AudioBackend>(new SdlAudio);
}

SdlAudio::~SdlAudio() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [path, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = Mix_LoadMUS(path.c_str());
  if (!music_) {
    eng::logOnce("music:" + path, "music cannot be played: " + path + " (" + Mix_GetError() + ")");
    return;
  }
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0)
    eng::logOnce("music-play:" + path,
                 "music cannot be played: " + path + " (" + Mix_GetError() + ")");
}

void SdlAudio::stopMusic() {
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
}

void SdlAudio::setMusicVolume(float volume) {
  float v = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  Mix_VolumeMusic(int(std::lround(v * MIX_MAX_VOLUME)));
}

Mix_Chunk* SdlAudio::chunk(const std::string& path) {
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) eng::log("sound cannot be played: %s (%s)", path.c_str(), Mix_GetError());
  chunks_[path] = c;
  return c;
}

void SdlAudio::playEffect(const std::string& path, bool loop) {
  Mix_Chunk* c = chunk(path);
  if (!c) return;
  if (Mix_PlayChannel(-1, c, loop ? -1 : 0) < 0)
    eng::logOnce("sound-channels", std::string("no free sound channel: ") + Mix_GetError());
}

void SdlAudio::stopAllEffects() {
  Mix_HaltChannel(-1);
}

bool SdlAudio::musicPlaying() const {
  return Mix_PlayingMusic() != 0;
}

float SdlAudio::musicVolume() const {
  return float(Mix_VolumeMusic(-1)) / MIX_MAX_VOLUME;
}

int SdlAudio::effectsPlaying() const {
  return Mix_Playing(-1);
}

} // namespace sdl
