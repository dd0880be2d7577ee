// The SDL renderer: the engine's sorted, tinted triangles drawn with
// SDL_RenderGeometry, the 640 x 960 design area stretched onto the output in
// both directions (exact fit: no bars, nothing cut off, at any aspect ratio).
//
// Two kinds: on a window (OpenGL, software as a fallback), drawn every frame;
// offscreen on a memory surface with SDL's software renderer, for headless
// runs and tests, drawn only when a capture or a screenshot asks for it. The
// offscreen kind needs no video device at all.
//
// What it cannot do: shaders or render targets beyond the frame itself.
#pragma once

#include "engine/render.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace sdl {

struct WindowHandle; // the window a renderer draws into (sdl_app.h)

// One pixel of a rendered frame.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

class SdlRenderer : public eng::Renderer {
public:
  // Offscreen: a software renderer on a surface of the given pixel size.
  // nullptr (logged) when SDL cannot make one.
  static std::unique_ptr<SdlRenderer> createOffscreen(int pixelWidth = 640, int pixelHeight = 960);
  // On a window; the renderer keeps the window alive as long as it lives.
  static std::unique_ptr<SdlRenderer> createForWindow(std::shared_ptr<WindowHandle> window,
                                                      bool accelerated = true);
  ~SdlRenderer() override;

  std::optional<eng::TextureInfo> loadTexture(const std::string& path) override;
  void releaseTexture(int id) override;
  void renderFrame(const std::vector<const eng::DrawCommand*>& commands) override;
  bool saveLastFrame(const std::string& path) override;
  int pixelWidth() const override;
  int pixelHeight() const override;
  bool drawsEveryFrame() const override { return !offscreen_; }

  // A window shows the frame drawn last only here; the run loop calls it once
  // per frame. Presenting waits until then so that a capture taken right
  // after drawing still reads the frame from the back buffer.
  void presentPending();
  // A pixel of the last rendered frame (top-left origin); offscreen only,
  // where every frame is kept. Transparent black outside or before any frame.
  Rgba pixelAt(int x, int y) const;
  // The design area mapped onto the output (default 640 x 960).
  void setDesignSize(double width, double height);
  bool isAccelerated() const { return accelerated_; }

private:
  SdlRenderer() = default;
  bool readFrame(); // copies the drawn frame into lastFrame_

  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr; // offscreen target
  std::shared_ptr<WindowHandle> window_;
  bool offscreen_ = false;
  bool accelerated_ = false;
  bool presentDue_ = false;
  double designW_ = 640, designH_ = 960;

  struct Tex {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  std::map<int, Tex> textures_;
  // Ids are unique across renderers, so a picture that outlives a renderer
  // swapped out can never release another renderer's texture.
  static inline std::atomic<int> nextId_{0};

  std::vector<std::uint8_t> lastFrame_; // RGBA, top-left origin
  int frameW_ = 0, frameH_ = 0;
};

} // namespace sdl
