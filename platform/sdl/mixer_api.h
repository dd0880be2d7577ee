// SDL_mixer, opened when a window's sound starts rather than linked into the
// game. Private to platform/sdl.
//
// Why late: SDL_mixer links the decoders of every format it knows (FluidSynth
// with GLib, libsndfile, JACK and readline; ModPlug, FLAC, Vorbis, Opus,
// mpg123), and linking it made the dynamic loader map and relocate some
// twenty of them before main in every process: about 8 ms of each launch,
// also of every headless run and test, which play silently and never use
// them. The library is opened with its decoders kept out of the global scope
// that later dlopens (the OpenGL driver's) search.
//
// Only the functions below are used, each through this table (SDL_mixer's
// header still gives their types; the game does not link it).
//
// When SDL_mixer cannot be opened or lacks one of these functions, one log line
// says so and the game plays silently. LUMARELLE_LIBMIXER, read once, names
// the library file to open instead of "libSDL2_mixer-2.0.so.0"; the tests use
// it to play a machine without SDL_mixer.
#pragma once

#include <SDL_mixer.h>

#include <string>

namespace sdl {

struct MixerApi {
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_Init) Init = nullptr;
  decltype(&Mix_Quit) Quit = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
  decltype(&Mix_GetChunk) GetChunk = nullptr;
  decltype(&Mix_LoadMUS) LoadMUS = nullptr;
  decltype(&Mix_FreeMusic) FreeMusic = nullptr;
  decltype(&Mix_PlayMusic) PlayMusic = nullptr;
  decltype(&Mix_HaltMusic) HaltMusic = nullptr;
  decltype(&Mix_PlayingMusic) PlayingMusic = nullptr;
  decltype(&Mix_VolumeMusic) VolumeMusic = nullptr;
};

// SDL_mixer, opened and resolved on the first call (the main thread's); null
// when that failed, which was logged once.
const MixerApi* mixerApi();

// Opens the library `file` (a name searched for as dlopen does, or a path) and
// fills `into` with its functions; false, with one log line saying why, when
// it cannot be opened or lacks one of them.
bool loadMixer(const std::string& file, MixerApi& into);

} // namespace sdl
