// A renderer for headless tests of photos: draws nothing, and its captures
// are "saved", or fail, as told (the null renderer's always fail).
#pragma once

#include "engine/render.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace harness {

class CaptureRenderer : public eng::Renderer {
public:
  explicit CaptureRenderer(bool saves) : saves_(saves), null_(eng::makeNullRenderer()) {}
  std::optional<eng::TextureInfo> loadTexture(const std::string& path) override {
    return null_->loadTexture(path);
  }
  void releaseTexture(int id) override { null_->releaseTexture(id); }
  void renderFrame(const std::vector<const eng::DrawCommand*>&) override {}
  bool saveLastFrame(const std::string&) override { return saves_; }
  int pixelWidth() const override { return 640; }
  int pixelHeight() const override { return 960; }
  bool drawsEveryFrame() const override { return false; }

private:
  bool saves_;
  std::unique_ptr<eng::Renderer> null_;
};

} // namespace harness
