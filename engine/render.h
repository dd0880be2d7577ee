// What the engine hands a rendering backend: textured, tinted triangles in
// design points, already sorted in drawing order. The backend maps the
// 640 x 960 design area onto its window (exact fit: stretched both ways).
#pragma once

#include "engine/geometry.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Vertex {
  float x, y; // design points
  float u, v; // 0..1 in the texture, top-left origin
  std::uint8_t r, g, b, a;
};

enum class Blend : std::uint8_t { Normal, Additive };

struct DrawCommand {
  int texture = 0; // 0: untextured (solid colour)
  Blend blend = Blend::Normal;
  double globalZ = 0;
  std::uint32_t sequence = 0; // visit order, keeps the sort stable
  // Quads of four corners each (bottom left, bottom right, top right, top
  // left), or triangles of three when `quads` is false.
  bool quads = false;
  std::vector<Vertex> vertices;
};

struct DrawList {
  std::vector<DrawCommand> commands;
  double currentGlobalZ = 0;
  std::uint32_t nextSequence = 0;
  // Adds a quad of four corners (bottom left, bottom right, top right, top
  // left) in world space with texture coordinates u0..u1, v0..v1.
  void addQuad(int texture, Blend blend, const Vec2 corners[4], float u0, float v0, float u1,
               float v1, Color3 color, double opacity);
};

// How writing a frame as a picture went: `why` (to be logged with the path)
// when it failed.
struct FrameSave {
  bool ok = false;
  std::string why;
};

struct TextureInfo {
  int id = 0;
  int width = 0, height = 0;
};

class Renderer {
public:
  virtual ~Renderer() = default;
  // Loads a PNG from a resolved path; nullopt when it cannot be read or
  // decoded. For pictures from outside the content pack (downloads, photos).
  virtual std::optional<TextureInfo> loadTexture(const std::string& path) = 0;
  // A picture of the content pack: a renderer may check only its header now
  // and decode it before the first frame that draws it (a damaged one then
  // draws nothing, logged once).
  virtual std::optional<TextureInfo> loadContentTexture(const std::string& path) {
    return loadTexture(path);
  }
  // Pictures about to be loaded (resolved paths): a renderer may start
  // decoding them ahead, off the main thread. loadTexture still decides.
  virtual void prefetch(const std::vector<std::string>& /*paths*/) {}
  // Whether prefetch does anything here: a screen need not read ahead what
  // the renderer would not decode ahead.
  virtual bool decodesAhead() const { return false; }
  // A capture is coming (a screen with a photo button is up): a renderer
  // that draws only for captures may get ready for it now, off the main
  // thread, so that the capture itself waits less; `pictures` (texture ids)
  // are drawn in it for sure. Runs that never capture never call it.
  virtual void prepareForCapture(const std::vector<int>& /*pictures*/ = {}) {}
  virtual void releaseTexture(int id) = 0;
  // Draws one frame: clears to black, draws the commands in order, presents.
  virtual void renderFrame(const std::vector<const DrawCommand*>& commands) = 0;
  // Writes the last rendered frame as a PNG. False on failure.
  virtual bool saveLastFrame(const std::string& path) = 0;
  // The same for a capture the game waits for: the frame's pixels are taken
  // before this returns, the encoding and the write may go on after it (off
  // the main thread); the future says how the write went. Written now unless
  // a renderer does better.
  virtual std::future<FrameSave> saveLastFrameLater(const std::string& path) {
    std::promise<FrameSave> done;
    done.set_value({saveLastFrame(path), ""});
    return done.get_future();
  }
  // Size of the drawable area in pixels.
  virtual int pixelWidth() const = 0;
  virtual int pixelHeight() const = 0;
  // Whether frames are drawn every step (a window) or only when a capture or
  // a screenshot asks for one (headless).
  virtual bool drawsEveryFrame() const { return true; }
};

// A renderer that draws nothing but knows picture sizes (it reads PNG
// headers). Unit tests and headless runs without any picture output.
std::unique_ptr<Renderer> makeNullRenderer(int pixelWidth = 640, int pixelHeight = 960);

} // namespace eng
