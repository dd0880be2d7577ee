#include "platform/sdl/mixer_api.h"

#include "engine/log.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <type_traits>

namespace sdl {

namespace {

constexpr const char* kDefaultLibrary = "libSDL2_mixer-2.0.so.0";

// Looks every function up; the name of the first one missing, or empty.
std::string resolve(void* library, MixerApi& api) {
  std::string missing;
  auto need = [&](auto& slot, const char* name) {
    if (!missing.empty()) return;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
    if (!slot) missing = name;
  };
  need(api.OpenAudio, "Mix_OpenAudio");
  need(api.CloseAudio, "Mix_CloseAudio");
  need(api.Init, "Mix_Init");
  need(api.Quit, "Mix_Quit");
  need(api.AllocateChannels, "Mix_AllocateChannels");
  need(api.LoadWAV_RW, "Mix_LoadWAV_RW");
  need(api.FreeChunk, "Mix_FreeChunk");
  need(api.PlayChannelTimed, "Mix_PlayChannelTimed");
  need(api.HaltChannel, "Mix_HaltChannel");
  need(api.Playing, "Mix_Playing");
  need(api.GetChunk, "Mix_GetChunk");
  need(api.LoadMUS, "Mix_LoadMUS");
  need(api.FreeMusic, "Mix_FreeMusic");
  need(api.PlayMusic, "Mix_PlayMusic");
  need(api.HaltMusic, "Mix_HaltMusic");
  need(api.PlayingMusic, "Mix_PlayingMusic");
  need(api.VolumeMusic, "Mix_VolumeMusic");
  return missing;
}

} // namespace

bool loadMixer(const std::string& file, MixerApi& into) {
  void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    eng::log("audio: SDL_mixer cannot be loaded (%s)", why ? why : file.c_str());
    return false;
  }
  const std::string missing = resolve(library, into);
  if (!missing.empty()) {
    eng::log("audio: SDL_mixer cannot be loaded (%s has no %s)", file.c_str(), missing.c_str());
    into = MixerApi{};
    ::dlclose(library);
    return false;
  }
  return true; // stays open: sounds may still be playing at exit
}

const MixerApi* mixerApi() {
  static MixerApi table;
  static const MixerApi* api = [] {
    const char* named = std::getenv("LUMARELLE_LIBMIXER");
    return loadMixer(named && *named ? named : kDefaultLibrary, table) ? &table : nullptr;
  }();
  return api;
}

} // namespace sdl
