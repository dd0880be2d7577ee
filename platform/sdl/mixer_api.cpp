/*
 * Turns a library file name into a filled function table: mixerApi() picks the name, loadMixer()
 * opens the file and resolve() looks up each entry. The first call's outcome, table or null, is
 * kept for the rest of the process.
 */
#include "platform/sdl/mixer_api.h"

#include "engine/late_library.h"
#include "engine/log.h"

#include <string>

namespace sdl {

namespace {

constexpr const char* kDefaultLibrary = "libSDL2_mixer-2.0.so.0";

// Looks every function up.
template <class Lookup> void resolve(Lookup& lookup, MixerApi& api) {
  // The compiler cannot check a name against its member, so a mismatched pair would still build.
  lookup.need(api.OpenAudio, "Mix_OpenAudio");
  lookup.need(api.CloseAudio, "Mix_CloseAudio");
  lookup.need(api.Init, "Mix_Init");
  lookup.need(api.Quit, "Mix_Quit");
  lookup.need(api.AllocateChannels, "Mix_AllocateChannels");
  lookup.need(api.LoadWAV_RW, "Mix_LoadWAV_RW");
  lookup.need(api.FreeChunk, "Mix_FreeChunk");
  lookup.need(api.PlayChannelTimed, "Mix_PlayChannelTimed");
  lookup.need(api.HaltChannel, "Mix_HaltChannel");
  lookup.need(api.Playing, "Mix_Playing");
  lookup.need(api.GetChunk, "Mix_GetChunk");
  lookup.need(api.LoadMUS, "Mix_LoadMUS");
  lookup.need(api.FreeMusic, "Mix_FreeMusic");
  lookup.need(api.PlayMusic, "Mix_PlayMusic");
  lookup.need(api.HaltMusic, "Mix_HaltMusic");
  lookup.need(api.PlayingMusic, "Mix_PlayingMusic");
  lookup.need(api.VolumeMusic, "Mix_VolumeMusic");
}

} // namespace

bool loadMixer(const std::string& file, MixerApi& into) {
  std::string why;
  if (!eng::openLateLibrary(file, why, [&into](auto& lookup) { resolve(lookup, into); })) {
    eng::log("audio: SDL_mixer cannot be loaded (%s)", why.c_str());
    // A lookup failing part-way may leave some entries set; this nulls them all again.
    into = MixerApi{};
    return false;
  }
  return true; // stays open: sounds may still be playing at exit
}

const MixerApi* mixerApi() {
  static MixerApi table;
  // The initialiser runs once, so a failure is kept too: later calls return null without another
  // try.
  static const MixerApi* api = [] {
    return loadMixer(eng::lateLibraryFile("LUMARELLE_LIBMIXER", kDefaultLibrary), table) ? &table
                                                                                         : nullptr;
  }();
  return api;
}

} // namespace sdl
