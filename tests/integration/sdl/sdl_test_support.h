// Shared by the SDL backend tests: a temporary content folder with small
// pictures drawn in the test itself, and a director running on an offscreen
// renderer of a chosen size.
#pragma once

#include "platform/sdl/sdl_renderer.h"

#include "engine/director.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace sdltest {

// No display and no sound card needed: SDL's offscreen video and dummy audio
// drivers, unless the environment names others.
inline const bool kDriversChosen = [] {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

inline std::filesystem::path makeTempFolder(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

// A picture of `w` x `h` whose pixel colour comes from `at(x, y)` (top-left
// origin), written as PNG.
template <class F> bool writePicture(const std::filesystem::path& file, int w, int h, F at) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      sdl::Rgba c = at(x, y);
      auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
  bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

constexpr sdl::Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhiteOpaque{255, 255, 255, 255}, kBlackOpaque{0, 0, 0, 255};

// The fixture pictures: "white.png" (8 x 8), and "quad.png" (16 x 16 in four
// quarters: red top left, green top right, blue bottom left, white bottom
// right).
inline void writeFixtures(const std::filesystem::path& root) {
  writePicture(root / "white.png", 8, 8, [](int, int) { return kWhiteOpaque; });
  writePicture(root / "quad.png", 16, 16, [](int x, int y) {
    if (y < 8) return x < 8 ? kRed : kGreen;
    return x < 8 ? kBlue : kWhiteOpaque;
  });
}

// Resets the director onto an offscreen renderer of the given size; returns
// the renderer, which the director owns.
inline sdl::SdlRenderer* resetOffscreen(const std::filesystem::path& root, int w, int h,
                                        sdl::OffscreenKind kind = sdl::OffscreenKind::Automatic) {
  auto r = sdl::SdlRenderer::createOffscreen(w, h, kind);
  sdl::SdlRenderer* raw = r.get();
  eng::Services s;
  s.renderer = std::move(r);
  s.contentRoot = root.string();
  s.writablePath = root.string();
  eng::Director::instance().reset(std::move(s));
  return raw;
}

// Whether OpenGL can be made on the offscreen video driver here (tried once).
inline bool offscreenGlAvailable() {
  static const bool available = [] {
    auto r = sdl::SdlRenderer::createOffscreen(8, 8, sdl::OffscreenKind::OpenGl);
    r->renderFrame({});
    return r->drawingWith() == "opengl";
  }();
  return available;
}

inline const char* kindName(sdl::OffscreenKind k) {
  return k == sdl::OffscreenKind::OpenGl ? "opengl" : "software";
}

} // namespace sdltest
