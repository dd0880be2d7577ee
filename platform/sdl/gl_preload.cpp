#include "platform/sdl/gl_preload.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sdl {

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

bool hasRenderNode(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// Where Mesa looks for its drivers: LIBGL_DRIVERS_PATH's first folder, or
// the "dri" folder beside its libraries.
std::string driverFolder(const char* mesaLibrary) {
  if (const char* p = std::getenv("LIBGL_DRIVERS_PATH"); p && *p) {
    std::string first(p);
    return first.substr(0, first.find(':'));
  }
  void* mesa = dlopen(mesaLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (!mesa) mesa = dlopen(mesaLibrary, RTLD_LAZY);
  if (!mesa) return {};
  char origin[4096] = {};
  std::string folder;
  if (dlinfo(mesa, RTLD_DI_ORIGIN, origin) == 0 && origin[0]) folder = std::string(origin) + "/dri";
  dlclose(mesa);
  return folder;
}

} // namespace

std::vector<std::string> openGlLibrariesToPreload(GlInterface interface,
                                                  const std::string& deviceFolder) {
  // SDL takes its GL functions from libGL.so.1 either way.
  std::vector<std::string> libraries{"libGL.so.1"};
  if (interface == GlInterface::Egl) {
    libraries.push_back("libEGL.so.1");
    libraries.push_back("libEGL_mesa.so.0");
  } else {
    libraries.push_back("libGLX_mesa.so.0");
  }
  // Which hardware driver Mesa takes depends on the GPU and the display
  // server; only the software driver's choice is plain from here: asked for,
  // or no GPU to render with.
  std::string driver;
  if (const char* o = std::getenv("MESA_LOADER_DRIVER_OVERRIDE"); o && *o)
    driver = o;
  else if (envSet("LIBGL_ALWAYS_SOFTWARE") || !hasRenderNode(deviceFolder))
    driver = "swrast";
  if (!driver.empty() && driver.find('/') == std::string::npos) {
    std::string folder = driverFolder(libraries.back().c_str());
    if (!folder.empty()) libraries.push_back(folder + "/" + driver + "_dri.so");
  }
  return libraries;
}

OpenGlPreload::OpenGlPreload(bool wanted, GlInterface interface) {
  // LUMARELLE_NO_GL_PRELOAD=1 leaves the loading to SDL (the benchmark
  // compares the two).
  if (!wanted || envSet("LUMARELLE_NO_GL_PRELOAD")) return;
  thread_ = std::thread([interface] {
    // Kept loaded for the whole run: SDL and Mesa hold their own references
    // once they open the same files, and unloading LLVM is not worth its cost.
    // The same flags as their own loaders use: the GL libraries local, the
    // driver global.
    for (const std::string& library : openGlLibrariesToPreload(interface)) {
      bool driver = library.size() > 7 && library.compare(library.size() - 7, 7, "_dri.so") == 0;
      if (!dlopen(library.c_str(), RTLD_NOW | (driver ? RTLD_GLOBAL : RTLD_LOCAL))) break;
    }
  });
}

void OpenGlPreload::wait() {
  if (thread_.joinable()) thread_.join();
}

} // namespace sdl
