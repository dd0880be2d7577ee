// Sound files: our look at the header refuses anything that is not an MP3 or
// a WAV, always with a reason; what it lets through goes on to SDL_mixer, as
// in the game (the mixer is opened once, on SDL's dummy audio driver), and
// neither crashes nor hangs.
#include "platform/sdl/sound_check.h"

#include "tests/fuzz/fuzz_support.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
using fuzz::check;
bool mixerOpen = false;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  mixerOpen =
      SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
  if (mixerOpen)
    Mix_Init(MIX_INIT_MP3);
  else
    std::fprintf(stderr, "fuzz_sound_header: no mixer (%s); the header check alone\n",
                 SDL_GetError());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  if (!sdl::checkSoundHeader(data, size, size, why)) {
    check(!why.empty());
    return 0;
  }
  if (!mixerOpen) return 0;
  // An effect is decoded whole; music is opened and read as it plays.
  if (Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1))
    Mix_FreeChunk(chunk);
  if (Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromConstMem(data, int(size)), 1))
    Mix_FreeMusic(music);
  return 0;
}
