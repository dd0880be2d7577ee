/*
 * Defines the SDL functions under their own names, each forwarding through a table of function
 * pointers that is filled once from a library opened at run time. One macro list drives
 * everything: it is expanded into the table's slots, into the lookups that fill them and into the
 * forwarding functions, so the three cannot drift apart. A call reads gTable; while that is null
 * it goes through sdlAvailable, which runs Library::openOnce and publishes the table if every step
 * worked. Failure is remembered too: calls then give the list's last column, and the library is
 * not tried again.
 */
#include "platform/sdl/sdl_api.h"

#include "engine/late_library.h"
#include "engine/log.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

// Every SDL function the backend calls: its result, name, parameters, the
// arguments passed on, and what it gives when SDL2 could not be opened (what
// SDL itself gives for a failure, so a caller's usual check holds).
#define LUMARELLE_SDL_FUNCTIONS(F)                                                                 \
  F(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)                                           \
  F(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())                                      \
  F(const char*, SDL_GetError, (void), (), "SDL2 is not loaded")                                   \
  F(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)        \
  F(SDL_bool, SDL_SetHintWithPriority,                                                             \
    (const char* name, const char* value, SDL_HintPriority priority), (name, value, priority),     \
    SDL_FALSE)                                                                                     \
  F(SDL_bool, SDL_ResetHint, (const char* name), (name), SDL_FALSE)                                \
  F(int, SDL_GetNumVideoDrivers, (void), (), 0)                                                    \
  F(const char*, SDL_GetVideoDriver, (int index), (index), nullptr)                                \
  F(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)                                   \
  F(int, SDL_GetNumAudioDrivers, (void), (), 0)                                                    \
  F(const char*, SDL_GetAudioDriver, (int index), (index), nullptr)                                \
  F(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect), -1) \
  F(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),  \
    (title, x, y, w, h, flags), nullptr)                                                           \
  F(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())                              \
  F(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), void())        \
  F(int, SDL_PollEvent, (SDL_Event * event), (event), 0)                                           \
  F(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)              \
  F(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled), -1)                                      \
  F(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y), 0u)                                 \
  F(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode), nullptr)       \
  F(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size), nullptr)             \
  F(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat,                                                  \
    (Uint32 flags, int width, int height, int depth, Uint32 format),                               \
    (flags, width, height, depth, format), nullptr)                                                \
  F(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,                                              \
    (void* pixels, int width, int height, int depth, int pitch, Uint32 format),                    \
    (pixels, width, height, depth, pitch, format), nullptr)                                        \
  F(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), void())                             \
  F(int, SDL_SetSurfaceColorMod, (SDL_Surface * surface, Uint8 r, Uint8 g, Uint8 b),               \
    (surface, r, g, b), -1)                                                                        \
  F(int, SDL_SetSurfaceAlphaMod, (SDL_Surface * surface, Uint8 alpha), (surface, alpha), -1)       \
  F(int, SDL_SetSurfaceBlendMode, (SDL_Surface * surface, SDL_BlendMode blendMode),                \
    (surface, blendMode), -1)                                                                      \
  F(int, SDL_UpperBlit,                                                                            \
    (SDL_Surface * src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),             \
    (src, srcrect, dst, dstrect), -1)                                                              \
  F(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)                                  \
  F(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface), void())                           \
  F(int, SDL_GetNumRenderDrivers, (void), (), 0)                                                   \
  F(int, SDL_GetRenderDriverInfo, (int index, SDL_RendererInfo* info), (index, info), -1)          \
  F(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),             \
    (window, index, flags), nullptr)                                                               \
  F(SDL_Renderer*, SDL_CreateSoftwareRenderer, (SDL_Surface * surface), (surface), nullptr)        \
  F(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())                      \
  F(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo * info),                  \
    (renderer, info), -1)                                                                          \
  F(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h),   \
    -1)                                                                                            \
  F(SDL_Texture*, SDL_CreateTexture,                                                               \
    (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),                            \
    (renderer, format, access, w, h), nullptr)                                                     \
  F(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())                          \
  F(int, SDL_UpdateTexture,                                                                        \
    (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),                  \
    (texture, rect, pixels, pitch), -1)                                                            \
  F(int, SDL_QueryTexture, (SDL_Texture * texture, Uint32 * format, int* access, int* w, int* h),  \
    (texture, format, access, w, h), -1)                                                           \
  F(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode),                \
    (texture, scaleMode), -1)                                                                      \
  F(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode blendMode),                \
    (texture, blendMode), -1)                                                                      \
  F(int, SDL_SetTextureColorMod, (SDL_Texture * texture, Uint8 r, Uint8 g, Uint8 b),               \
    (texture, r, g, b), -1)                                                                        \
  F(int, SDL_SetTextureAlphaMod, (SDL_Texture * texture, Uint8 alpha), (texture, alpha), -1)       \
  F(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer * renderer, SDL_BlendMode blendMode),           \
    (renderer, blendMode), -1)                                                                     \
  F(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),    \
    (renderer, r, g, b, a), -1)                                                                    \
  F(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)                               \
  F(int, SDL_RenderGeometry,                                                                       \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Vertex* vertices, int num_vertices, \
     const int* indices, int num_indices),                                                         \
    (renderer, texture, vertices, num_vertices, indices, num_indices), -1)                         \
  F(int, SDL_RenderCopyF,                                                                          \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect,                      \
     const SDL_FRect* dstrect),                                                                    \
    (renderer, texture, srcrect, dstrect), -1)                                                     \
  F(int, SDL_RenderCopyExF,                                                                        \
    (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect,                      \
     const SDL_FRect* dstrect, const double angle, const SDL_FPoint* center,                       \
     const SDL_RendererFlip flip),                                                                 \
    (renderer, texture, srcrect, dstrect, angle, center, flip), -1)                                \
  F(int, SDL_RenderFillRectF, (SDL_Renderer * renderer, const SDL_FRect* rect), (renderer, rect),  \
    -1)                                                                                            \
  F(int, SDL_RenderFlush, (SDL_Renderer * renderer), (renderer), -1)                               \
  F(int, SDL_RenderReadPixels,                                                                     \
    (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),       \
    (renderer, rect, format, pixels, pitch), -1)                                                   \
  F(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())

namespace sdl {

namespace {

// The versioned run-time name, which names SDL2's binary interface; the bare "libSDL2.so" usually
// comes only with development packages.
constexpr const char* kDefaultLibrary = "libSDL2-2.0.so.0";

// One pointer per listed function, named like the function itself. The leading :: makes decltype
// take the type from the declaration in SDL.h, not from the member being declared, so a slot
// always has the signature of the SDL headers this was built with.
struct Table {
#define LUMARELLE_SDL_SLOT(result, name, params, args, failed) decltype(&::name) name = nullptr;
  LUMARELLE_SDL_FUNCTIONS(LUMARELLE_SDL_SLOT)
#undef LUMARELLE_SDL_SLOT
};

// Opens `file` and fills `into`; the reason when it cannot serve, else empty.
// The library stays open for the whole run (SDL's own threads and atexit
// handlers live in it).
std::string open(const std::string& file, Table& into) {
  std::string why;
  // The lookup's type is left to openLateLibrary, hence auto. For each entry the slot is handed
  // over together with its name as a string: SDL_PollEvent gives lookup.need(into.SDL_PollEvent,
  // "SDL_PollEvent").
  auto fill = [&into](auto& lookup) {
#define LUMARELLE_SDL_NEED(result, name, params, args, failed) lookup.need(into.name, #name);
    LUMARELLE_SDL_FUNCTIONS(LUMARELLE_SDL_NEED)
#undef LUMARELLE_SDL_NEED
  };
  if (eng::openLateLibrary(file, why, fill)) return "";
  // A library that lacks one function may already have filled the slots before it. Clearing them
  // all keeps the table either complete or empty, with no pointers left from a library that was
  // turned down.
  into = Table{};
  return why;
}

// The one opening of the run's SDL2, on whichever thread comes first.
struct Library {
  // Makes the opening happen once and makes latecomers wait for it, whether it was begun by
  // openSdlAhead's thread or by a direct call.
  std::once_flag once;
  // Written only inside openOnce. gTable points straight at this member, so the Library must not
  // be moved or copied; library() keeps it in one static place.
  Table table;
  // Empty after a successful opening, else the reason. It has no lock of its own: read it only
  // after openOnce has returned, since call_once makes the write visible to that thread.
  std::string why;
  // Guards `ahead` alone, so that two callers of openSdlAhead cannot both start a thread. The
  // table and the reason are covered by `once` and gTable.
  std::mutex aheadMutex;
  std::thread ahead;
  // Destroying a std::thread that is still joinable ends the program, so a run that finishes
  // before the opening does waits for it here. The thread also uses this object's members, which
  // must outlive it.
  ~Library() {
    if (ahead.joinable()) ahead.join();
  }
  void openOnce();
};

// A static inside the function is built on first use, and by one thread only, so SDL calls made
// during another file's static initialisation find it ready.
Library& library() {
  static Library l;
  return l;
}

// The table once SDL2 is open: what every call below reads first.
std::atomic<const Table*> gTable{nullptr};

void Library::openOnce() {
  std::call_once(once, [this] {
    why = open(eng::lateLibraryFile("LUMARELLE_LIBSDL", kDefaultLibrary), table);
    // Stored last and with release order: a thread that reads the pointer with acquire sees every
    // slot filled. After a failure it stays null, which is how the other functions here tell that
    // there is no SDL2.
    if (why.empty()) gTable.store(&table, std::memory_order_release);
  });
}

// Once SDL2 is open this costs a single atomic load per SDL call. Before that, the first SDL call
// opens the library by itself, so callers need not ask sdlAvailable first. Null means it could not
// be opened; as no `why` is passed, the reason then goes to the log.
const Table* table() {
  if (const Table* t = gTable.load(std::memory_order_acquire)) return t;
  return sdlAvailable() ? gTable.load(std::memory_order_acquire) : nullptr;
}

} // namespace

bool sdlAvailable(std::string* why) {
  Library& l = library();
  l.openOnce();
  // Asks the published pointer rather than the outcome of this call, so the first caller and those
  // that come after get the same answer, success or failure.
  if (gTable.load(std::memory_order_acquire)) return true;
  const std::string reason = "SDL2 cannot be loaded (" + l.why + ")";
  if (why)
    *why = reason;
  else
    eng::logOnce("sdl-library", reason);
  return false;
}

// Returns without waiting for the library. A failure on the thread is not logged there: the reason
// stays in Library::why until sdlAvailable is called, directly or through an SDL call.
void openSdlAhead() {
  if (gTable.load(std::memory_order_acquire)) return;
  Library& l = library();
  std::lock_guard<std::mutex> lock(l.aheadMutex);
  // A thread that has finished stays joinable until it is joined, so this also holds after the
  // opening is over: once a thread was started, later calls do nothing.
  if (l.ahead.joinable()) return;
  try {
    // Runs openOnce and not sdlAvailable, which would log a failure at once and leave no say to a
    // caller that wants the reason in `why`. If the thread cannot start, `ahead` stays empty and a
    // later call may try again.
    l.ahead = std::thread([&l] { l.openOnce(); });
  } catch (const std::system_error&) {
    // No thread to be had: it is opened when first needed.
  }
}

} // namespace sdl

// The SDL functions themselves, for the backend's calls.
#define LUMARELLE_SDL_CALL(result, name, params, args, failed)                                     \
  extern "C" result name params {                                                                  \
    const sdl::Table* t = sdl::table();                                                            \
    return t ? t->name args : failed;                                                              \
  }
LUMARELLE_SDL_FUNCTIONS(LUMARELLE_SDL_CALL)
#undef LUMARELLE_SDL_CALL
