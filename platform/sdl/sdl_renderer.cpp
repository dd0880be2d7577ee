#include "platform/sdl/sdl_renderer.h"

#include "platform/sdl/sdl_app.h"

#include "engine/log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

namespace sdl {

namespace {

int findRenderDriver(const char* name) {
  int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
  }
  return -1;
}

} // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int w, int h) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    eng::log("offscreen renderer: bad size %d x %d, using 640 x 960", w, h);
    w = 640, h = 960;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    eng::log("offscreen renderer: no surface: %s", SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    eng::log("offscreen renderer: %s", SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  std::unique_ptr<SdlRenderer> out(new SdlRenderer);
  out->renderer_ = r;
  out->surface_ = surface;
  out->offscreen_ = true;
  return out;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(std::shared_ptr<WindowHandle> window,
                                                          bool accelerated) {
  if (!window || !window->window) return nullptr;
  SDL_Renderer* r = nullptr;
  bool gl = false;
  if (accelerated) {
    int gl_index = findRenderDriver("opengl");
    r = SDL_CreateRenderer(window->window, gl_index, SDL_RENDERER_ACCELERATED);
    if (r)
      gl = true;
    else
      eng::log("no accelerated renderer (%s); drawing in software, which is slow", SDL_GetError());
  }
  if (!r) r = SDL_CreateRenderer(window->window, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    eng::log("window renderer: %s", SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) == 0) eng::log("renderer: %s", info.name);
  std::unique_ptr<SdlRenderer> out(new SdlRenderer);
  out->renderer_ = r;
  out->window_ = std::move(window);
  out->window_->renderer = out.get();
  out->accelerated_ = gl;
  return out;
}

SdlRenderer::~SdlRenderer() {
  for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
  textures_.clear();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_ && window_->renderer == this) window_->renderer = nullptr;
}

void SdlRenderer::setDesignSize(double width, double height) {
  if (width > 0 && height > 0) designW_ = width, designH_ = height;
}

std::optional<eng::TextureInfo> SdlRenderer::loadTexture(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    eng::log("picture cannot be read: %s (%s)", path.c_str(), IMG_GetError());
    return std::nullopt;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    eng::log("picture cannot be converted: %s (%s)", path.c_str(), SDL_GetError());
    return std::nullopt;
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, rgba);
  int w = rgba->w, h = rgba->h;
  SDL_FreeSurface(rgba);
  if (!tex) {
    eng::log("picture cannot become a texture: %s (%s)", path.c_str(), SDL_GetError());
    return std::nullopt;
  }
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  int id = ++nextId_;
  textures_[id] = {tex, w, h};
  return eng::TextureInfo{id, w, h};
}

void SdlRenderer::releaseTexture(int id) {
  // Textures may outlive a renderer that was swapped out; ids we never gave
  // out are ignored.
  auto it = textures_.find(id);
  if (it == textures_.end()) return;
  SDL_DestroyTexture(it->second.texture);
  textures_.erase(it);
}

int SdlRenderer::pixelWidth() const {
  if (surface_) return surface_->w;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return int(designW_);
  return w;
}

int SdlRenderer::pixelHeight() const {
  if (surface_) return surface_->h;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return int(designH_);
  return h;
}

void SdlRenderer::renderFrame(const std::vector<const eng::DrawCommand*>& commands) {
  const float sx = float(pixelWidth() / designW_);
  const float sy = float(pixelHeight() / designH_);
  const float outH = float(pixelHeight());
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);

  std::vector<SDL_Vertex> verts;
  for (const eng::DrawCommand* cmd : commands) {
    if (!cmd || cmd->vertices.size() < 3) continue;
    SDL_Texture* tex = nullptr;
    if (cmd->texture != 0) {
      auto it = textures_.find(cmd->texture);
      if (it == textures_.end()) continue; // released meanwhile: draw nothing
      tex = it->second.texture;
    }
    SDL_BlendMode mode =
        cmd->blend == eng::Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (tex)
      SDL_SetTextureBlendMode(tex, mode);
    else
      SDL_SetRenderDrawBlendMode(renderer_, mode);

    std::size_t n = cmd->vertices.size() / 3 * 3;
    verts.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const eng::Vertex& v = cmd->vertices[i];
      // Design points have y up; the output has y down.
      verts[i].position = {v.x * sx, outH - v.y * sy};
      verts[i].color = {v.r, v.g, v.b, v.a};
      verts[i].tex_coord = {v.u, v.v};
    }
    if (SDL_RenderGeometry(renderer_, tex, verts.data(), int(n), nullptr, 0) != 0)
      eng::logOnce("sdl-geometry", std::string("drawing failed: ") + SDL_GetError());
  }

  if (offscreen_) {
    // Cheap on a memory surface, and it lets tests look at every frame.
    SDL_RenderFlush(renderer_);
    readFrame();
  } else {
    lastFrame_.clear(); // read on demand from the back buffer until presented
    presentDue_ = true;
  }
}

bool SdlRenderer::readFrame() {
  int w = pixelWidth(), h = pixelHeight();
  if (w <= 0 || h <= 0) return false;
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), w * 4) != 0) {
    eng::log("cannot read the frame back: %s", SDL_GetError());
    return false;
  }
  // A screen has no transparency, whatever the back buffer's alpha says.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  lastFrame_ = std::move(pixels);
  frameW_ = w;
  frameH_ = h;
  return true;
}

void SdlRenderer::presentPending() {
  if (!presentDue_) return;
  presentDue_ = false;
  SDL_RenderPresent(renderer_);
}

bool SdlRenderer::saveLastFrame(const std::string& path) {
  if (lastFrame_.empty()) {
    if (!presentDue_ || !readFrame()) {
      eng::log("no frame to save as %s", path.c_str());
      return false;
    }
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(lastFrame_.data(), frameW_, frameH_, 32,
                                                      frameW_ * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    eng::log("cannot save %s: %s", path.c_str(), SDL_GetError());
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    eng::log("cannot save %s: %s", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

Rgba SdlRenderer::pixelAt(int x, int y) const {
  if (lastFrame_.empty() || x < 0 || y < 0 || x >= frameW_ || y >= frameH_) return {};
  const std::uint8_t* p = &lastFrame_[(std::size_t(y) * frameW_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

} // namespace sdl
