// The window and its loop on SDL's offscreen video driver: no display needed.
#include "sdl_test_support.h"

#include "platform/sdl/gl_preload.h"
#include "platform/sdl/resident_memory.h"
#include "platform/sdl/sdl_app.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using eng::Director;

namespace {

TEST(RenderWindowFit, ScalesDownToTheUsableAreaKeepingTheShape) {
  struct Case {
    int usableW, usableH, w, h, wantW, wantH;
  };
  for (const Case& c : {Case{1920, 1000, 640, 960, 613, 920}, Case{1280, 1024, 640, 960, 628, 942},
                        Case{3840, 2160, 640, 960, 640, 960}, Case{500, 2000, 640, 960, 480, 720},
                        Case{0, 0, 640, 960, 640, 960}}) {
    int w = c.w, h = c.h;
    sdl::fitWindowSize(c.usableW, c.usableH, w, h);
    EXPECT_NEAR(w, c.wantW, 1) << c.usableW << "x" << c.usableH;
    EXPECT_EQ(h, c.wantH) << c.usableW << "x" << c.usableH;
  }
}

// Which OpenGL libraries load ahead of the window: the interface's, and the
// software driver only where Mesa is sure to take it; a GPU's driver is left
// to Mesa to pick.
TEST(RenderWindowGlPreload, LoadsTheSoftwareDriverOnlyWhereMesaWillTakeIt) {
  namespace fs = std::filesystem;
  fs::path devices = fs::temp_directory_path() / ("lumarelle-dri-" + std::to_string(::getpid()));
  fs::path noGpu = devices / "none", gpu = devices / "gpu";
  fs::create_directories(noGpu);
  fs::create_directories(gpu);
  std::ofstream(gpu / "card0").put('\n');
  std::ofstream(gpu / "renderD128").put('\n');
  using sdl::GlInterface;
  struct Case {
    GlInterface interface;
    const char* software; // LIBGL_ALWAYS_SOFTWARE
    const char* override; // MESA_LOADER_DRIVER_OVERRIDE
    bool hasGpu;
    const char* driver; // the driver file expected last, or "" for none
  };
  const Case cases[] = {
      {GlInterface::Egl, nullptr, nullptr, false, "/drivers/swrast_dri.so"},
      {GlInterface::Glx, nullptr, nullptr, false, "/drivers/swrast_dri.so"},
      {GlInterface::Egl, nullptr, nullptr, true, ""},
      {GlInterface::Glx, "1", nullptr, true, "/drivers/swrast_dri.so"},
      {GlInterface::Egl, "0", nullptr, true, ""},
      {GlInterface::Egl, nullptr, "zink", true, "/drivers/zink_dri.so"},
      {GlInterface::Glx, nullptr, "../elsewhere/x", false, ""}, // a name, never a path
  };
  ::setenv("LIBGL_DRIVERS_PATH", "/drivers:/more-drivers", 1);
  for (const Case& c : cases) {
    auto set = [](const char* name, const char* value) {
      value ? ::setenv(name, value, 1) : ::unsetenv(name);
    };
    set("LIBGL_ALWAYS_SOFTWARE", c.software);
    set("MESA_LOADER_DRIVER_OVERRIDE", c.override);
    auto libraries = sdl::openGlLibrariesToPreload(c.interface, (c.hasGpu ? gpu : noGpu).string());
    bool egl = c.interface == GlInterface::Egl;
    SCOPED_TRACE(std::string(egl ? "egl " : "glx ") + (c.override ? c.override : "-") +
                 (c.hasGpu ? " gpu" : " no gpu"));
    std::vector<std::string> want{"libGL.so.1"};
    if (egl)
      want.insert(want.end(), {"libEGL.so.1", "libEGL_mesa.so.0"});
    else
      want.push_back("libGLX_mesa.so.0");
    if (*c.driver) want.push_back(c.driver);
    EXPECT_EQ(libraries, want);
  }
  for (const char* name :
       {"LIBGL_DRIVERS_PATH", "LIBGL_ALWAYS_SOFTWARE", "MESA_LOADER_DRIVER_OVERRIDE"})
    ::unsetenv(name);
  fs::remove_all(devices);
}

// Only the library's mappings that can never have been written are let go: a
// page the loader relocated (counted as anonymous) would come back from the
// file unrelocated.
TEST(RenderWindowLibraryPages, PicksOnlyReadOnlyPrivateMappingsWithNothingCopied) {
  std::istringstream smaps(R"(1000-3000 r-xp 00000000 08:01 11 /usr/lib/libLLVM-15.so.1
Size:                  8 kB
Rss:                   8 kB
Anonymous:             0 kB
VmFlags: rd ex mr mw me
3000-4000 r--p 00002000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:             0 kB
4000-5000 r--p 00003000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:             4 kB
5000-6000 rw-p 00004000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:             0 kB
6000-7000 r--s 00000000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:             0 kB
7000-8000 r-xp 00000000 08:01 12 /usr/lib/libc.so.6
Anonymous:             0 kB
8000-9000 r-xp 00000000 00:00 0
Anonymous:             0 kB
9000-a000 r-xp 00000000 08:01 13 /opt/libLLVM/lib/other.so
Anonymous:             0 kB
a000-b000 r-xp 00000000 08:01 11 /usr/lib/libLLVM-15.so.1
Rss:                   4 kB
zz-yy r-xp 00000000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:             0 kB
b000-c000 r-xp 00000000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:           bad kB
c000-e000 r--p 00000000 08:01 11 /usr/lib/libLLVM-15.so.1
Anonymous:             0 kB)");
  // Shared, writable, copied, another library, no file, a folder of that
  // name, no figure, an unreadable header or figure: kept.
  const std::vector<sdl::MappedRange> want = {{0x1000, 0x3000}, {0x3000, 0x4000}, {0xc000, 0xe000}};
  EXPECT_EQ(sdl::readOnlyCodeRanges(smaps, "libLLVM"), want);
  std::istringstream again(smaps.str());
  EXPECT_TRUE(sdl::readOnlyCodeRanges(again, "").empty());
}

// Letting a loaded library's pages go in this very process: its code and its
// relocated tables (virtual calls, exceptions, locales) still work after.
TEST(RenderWindowLibraryPages, ALibraryStillWorksAfterItsPagesAreLetGo) {
  std::ostringstream before;
  before << 12.5 << ' ' << std::hex << 255;
  EXPECT_GT(sdl::releaseLibraryPages("libstdc++"), 0u);
  std::ostringstream after;
  after << 12.5 << ' ' << std::hex << 255;
  EXPECT_EQ(after.str(), before.str());
  try {
    throw std::runtime_error("still thrown");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "still thrown");
  }
  EXPECT_EQ(sdl::releaseLibraryPages("no-such-library-here"), 0u);
}

class RenderWindowLoop : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl::WindowOptions o;
    o.accelerated = false; // the offscreen driver may have no GL
    o.fitToScreen = false;
    app_ = sdl::SdlApp::create(o);
    if (!app_) GTEST_SKIP() << "SDL's offscreen video driver is not available";
    eng::Services s;
    s.renderer = app_->takeRenderer();
    renderer_ = s.renderer.get();
    Director::instance().reset(std::move(s));
  }
  void TearDown() override {
    Director::instance().reset({});
    app_.reset();
  }
  std::unique_ptr<sdl::SdlApp> app_;
  eng::Renderer* renderer_ = nullptr;
};

TEST_F(RenderWindowLoop, RunsUntilTheGameEndsAndFollowsTheWindowSize) {
  auto& d = Director::instance();
  EXPECT_TRUE(renderer_->drawsEveryFrame());
  EXPECT_EQ(renderer_->pixelWidth(), 640);
  EXPECT_EQ(renderer_->pixelHeight(), 960);
  EXPECT_EQ(app_->takeRenderer(), nullptr); // handed out once

  SDL_SetWindowSize(app_->window(), 300, 600);
  auto scene = eng::Scene::create();
  scene->addChild(eng::ColorLayer::create({0, 0, 255}, 255, {640, 960}));
  // A few frames, then the game ends with its own status.
  scene->runAction(eng::seq(eng::delay(0.1), eng::call([&] { d.end(3); })));
  d.runWithScene(scene);
  EXPECT_EQ(app_->run(), 3);
  EXPECT_GE(d.getFrameCount(), 3);
  EXPECT_EQ(renderer_->pixelWidth(), 300);
  EXPECT_EQ(renderer_->pixelHeight(), 600);
  // The exact fit follows: the window's corner is the design area's corner.
  eng::Vec2 corner = d.pixelToDesign(300, 0);
  EXPECT_DOUBLE_EQ(corner.x, 640);
  EXPECT_DOUBLE_EQ(corner.y, 960);
}

TEST_F(RenderWindowLoop, TheCloseButtonEndsTheGameCleanly) {
  auto& d = Director::instance();
  d.runWithScene(eng::Scene::create());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(app_->run(), 0);
  EXPECT_TRUE(d.hasEnded());
}

} // namespace
