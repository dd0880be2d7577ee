// Level 1's room drawn at the sizes of large phone screens, by every way we
// draw (offscreen and in a window, OpenGL and software), matches the room at
// the design size: no seams between pictures laid side by side, no parts
// drawn twice or in the wrong place.
#include "harness.h"
#include "sdl_test_support.h"

#include "platform/sdl/sdl_app.h"

#include "engine/node.h"
#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace sdltest;

namespace {

struct Target {
  const char* name;
  bool window, gl;
};

void PrintTo(const Target& t, std::ostream* os) {
  *os << t.name;
}

struct Frame {
  int width = 0, height = 0;
  std::vector<sdl::Rgba> pixels;
  sdl::Rgba at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// The room with everyone in it, as the scene file lays it out (no timeline).
std::shared_ptr<eng::Scene> room() {
  auto scene = eng::Scene::create();
  scene->addChild(eng::loadSceneFile("CollectMoneyScene1.csb"));
  return scene;
}

// Draws the room on the target at w x h and reads the frame back through a
// saved picture, as a capture does. Empty when the target cannot be made.
Frame drawRoom(const Target& t, int w, int h, const std::filesystem::path& folder) {
  harness::Options o;
  std::unique_ptr<sdl::SdlApp> app;
  if (t.window) {
    sdl::WindowOptions wo;
    wo.width = w, wo.height = h;
    wo.fitToScreen = false;
    wo.accelerated = t.gl;
    app = sdl::SdlApp::create(wo);
    if (!app) return {};
    auto taken = app->takeRenderer();
    if (static_cast<sdl::SdlRenderer*>(taken.get())->isAccelerated() != t.gl) return {};
    o.renderer = std::move(taken);
  } else {
    if (t.gl && !offscreenGlAvailable()) return {};
    o.renderer = sdl::SdlRenderer::createOffscreen(
        w, h, t.gl ? sdl::OffscreenKind::OpenGl : sdl::OffscreenKind::Software);
  }
  auto* r = static_cast<sdl::SdlRenderer*>(o.renderer.get());
  harness::Harness harness(std::move(o));
  harness.run(room());
  harness.director().renderNow();
  std::string file = (folder / (std::string(t.name) + std::to_string(w) + ".png")).string();
  Frame f;
  if (!r->saveLastFrame(file)) return f;
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) return f;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  f.width = rgba->w, f.height = rgba->h;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      auto* p = static_cast<std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
      f.pixels.push_back({p[0], p[1], p[2], p[3]});
    }
  SDL_FreeSurface(rgba);
  return f;
}

// The share of design pixels whose colour at the same place of the larger
// frame is far off. Edges differ by a little filtering; a seam, a picture
// drawn twice or in the wrong place differs by a lot over many pixels.
double shareOff(const Frame& design, const Frame& large) {
  long off = 0;
  for (int y = 0; y < design.height; ++y)
    for (int x = 0; x < design.width; ++x) {
      sdl::Rgba a = design.at(x, y);
      sdl::Rgba b = large.at(int((x + 0.5) * large.width / design.width),
                             int((y + 0.5) * large.height / design.height));
      int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      if (d > 64) ++off;
    }
  return double(off) / (double(design.width) * design.height);
}

class RenderSizes : public ::testing::TestWithParam<Target> {
protected:
  void SetUp() override { folder_ = makeTempFolder("lumarelle-sizes"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_P(RenderSizes, TheRoomAtLargerSizesMatchesTheDesignSize) {
  const Target& t = GetParam();
  Frame design = drawRoom(t, 640, 960, folder_);
  if (design.pixels.empty()) GTEST_SKIP() << t.name << " cannot be made here";
  for (auto [w, h] : {std::pair{960, 1440}, {1080, 1920}}) {
    Frame large = drawRoom(t, w, h, folder_);
    ASSERT_EQ(large.width, w) << t.name;
    ASSERT_EQ(large.height, h) << t.name;
    EXPECT_LT(shareOff(design, large), 0.01) << t.name << " at " << w << " x " << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, RenderSizes,
                         ::testing::Values(Target{"offscreen_opengl", false, true},
                                           Target{"offscreen_software", false, false},
                                           Target{"window_opengl", true, true},
                                           Target{"window_software", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
