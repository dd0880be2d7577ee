// SDL2 itself, opened when the backend first needs it rather than linked into
// the game. Private to platform/sdl.
//
// Why late: SDL2 links the libraries of every sound server and display it can
// talk to (ALSA, PulseAudio with libsndfile and its codecs, systemd and
// libgcrypt, X11, Wayland, DRM, GBM, libdecor), and linking it made the
// dynamic loader map and relocate some forty-five of them before main in
// every process: about 9 ms of each launch, most of a headless run that never
// draws a frame. A window opens SDL2 first thing; a headless run opens it for
// its first captured frame, or ahead on a thread once it knows a capture is
// coming (openSdlAhead).
//
// The backend's sources call SDL as usual: each function they use is defined
// in sdl_api.cpp as a call through a table filled from the opened library.
// A function added there must be added to that list too (the link says which
// is missing). Programs that link SDL2 themselves (the tests) get the same
// library: opening it again finds the one already loaded.
//
// LUMARELLE_LIBSDL, read once, names the library file to open instead of
// "libSDL2-2.0.so.0"; the tests use it to run a machine without SDL2.
#pragma once

#include <string>

namespace sdl {

// Whether SDL2 is open (opening it now, on the first call, unless a thread
// is already doing so: then this waits for it). False when it cannot be
// opened or lacks a function the backend calls: `why`, when given, says why;
// without it one log line does (once a run).
bool sdlAvailable(std::string* why = nullptr);

// Starts opening SDL2 on a thread, for a run that will draw soon; nothing
// when it is open or being opened already. The next sdlAvailable waits for
// it. While SDL2 opens, the dynamic loader holds a lock that every new
// thread takes as it starts: threads the run needs meanwhile are best
// started before.
void openSdlAhead();

} // namespace sdl
