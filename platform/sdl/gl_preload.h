// Loading the OpenGL driver is the slowest step in opening the window: a
// software driver such as Mesa's llvmpipe links LLVM, some 25 ms to load and
// relocate. A thread loads it while SDL starts its video; when SDL then asks
// for OpenGL, the driver is already in the process and is not loaded again.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace sdl {

// How SDL reaches OpenGL on X11: through EGL or through GLX.
enum class GlInterface { Egl, Glx };

// The libraries SDL will load for OpenGL on this machine, in load order:
// the GL library, the interface's libraries (the vendor-neutral one and
// Mesa's) and, where it can be told without asking the display, the driver
// Mesa will pick, last. Exposed for the tests; reads the environment
// (LIBGL_ALWAYS_SOFTWARE, MESA_LOADER_DRIVER_OVERRIDE, LIBGL_DRIVERS_PATH)
// and whether the machine has a GPU render node under `deviceFolder`.
std::vector<std::string> openGlLibrariesToPreload(GlInterface interface,
                                                  const std::string& deviceFolder = "/dev/dri");

class OpenGlPreload {
public:
  // Starts loading on a thread; nothing when `wanted` is false.
  OpenGlPreload(bool wanted, GlInterface interface);
  // Waits for the loading to end. A library that cannot be loaded is no
  // fault here: SDL tries it again itself and reports what fails.
  void wait();
  ~OpenGlPreload() { wait(); }
  OpenGlPreload(const OpenGlPreload&) = delete;
  OpenGlPreload& operator=(const OpenGlPreload&) = delete;

private:
  std::thread thread_;
};

} // namespace sdl
