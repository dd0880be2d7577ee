// The photo screen drawn by the real renderer into windows of other sizes than
// the design's: the capture covers every pixel, corner to corner.
//
// LUMARELLE_TEST_SHOTS=DIR also keeps the drawn frames there to look at.
#include "harness.h"

#include "platform/sdl/sdl_renderer.h"
#include "screens/GamePlaySceneSnapShot.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

bool near(sdl::Rgba a, sdl::Rgba b) {
  const int tolerance = 6;
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The fixtures are sky blue above 70 % of their height and pink below, with
// a yellow sun in the upper middle.
constexpr sdl::Rgba kSky{120, 200, 255, 255}, kPink{255, 170, 200, 255};

TEST(PhotoScreenPixels, TheCaptureCoversTheWholeWindow) {
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1080, 1920}, Case{480, 720}}) {
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    auto renderer = sdl::SdlRenderer::createOffscreen(c.width, c.height);
    ASSERT_NE(renderer, nullptr);
    sdl::SdlRenderer* raw = renderer.get();
    harness::Options o;
    o.renderer = std::move(renderer);
    harness::Harness h(std::move(o));
    Policy::writeStartValues();
    fs::copy_file(harness::sourceDir() + "/tests/scenario/fixtures/photo_" + size + ".png",
                  h.writable() + GamePlaySceneSnapShot::kPhotoFile,
                  fs::copy_options::overwrite_existing);
    h.run(screens::snapShot());
    h.step();
    ASSERT_NE(h.find("GamePlaySceneSnapShot/photo"), nullptr);
    std::string shown = h.writable() + "shown.png";
    ASSERT_TRUE(h.director().saveScreenshot(shown));
    if (const char* keep = std::getenv("LUMARELLE_TEST_SHOTS"))
      fs::copy_file(shown, fs::path(keep) / ("photo-screen-" + size + ".png"),
                    fs::copy_options::overwrite_existing);

    int w = c.width, ht = c.height;
    struct Probe {
      int x, y;
      sdl::Rgba expect;
    };
    for (const Probe& p : {Probe{2, 2, kSky}, Probe{w - 3, 2, kSky}, Probe{w - 3, ht - 3, kPink},
                           Probe{w / 2, ht - 3, kPink}, Probe{w - 3, ht * 65 / 100, kSky},
                           Probe{w - 3, ht * 75 / 100, kPink}}) {
      sdl::Rgba got = raw->pixelAt(p.x, p.y);
      EXPECT_TRUE(near(got, p.expect)) << "pixel (" << p.x << ", " << p.y << ") is " << int(got.r)
                                       << "," << int(got.g) << "," << int(got.b);
    }
  }
}

} // namespace
