// Pictures from files: only PNGs of a bounded size are decoded, each file
// once per run; a file that failed is not tried again until it changes.
#include "sdl_test_support.h"

#include "platform/sdl/picture_decode.h"
#include "platform/sdl/sdl_app.h"

#include "engine/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace sdltest;

namespace {

std::string bytesOf(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

std::string bigEndian(std::uint32_t v) {
  return bytesOf({int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)});
}

// A PNG signature and image header declaring w x h; nothing after it.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  return bytesOf({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}) + bigEndian(13) + "IHDR" +
         bigEndian(w) + bigEndian(h) + bytesOf({8, 6, 0, 0, 0}) + bigEndian(0);
}

std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class Pictures : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = makeTempFolder("lumarelle-pictures");
    writeFixtures(root_);
  }
  void TearDown() override {
    eng::setLogSink(nullptr);
    std::filesystem::remove_all(root_);
  }
  std::string path(const char* name) const { return (root_ / name).string(); }
  // A small window drawn in software: its renderer keeps the store as a
  // window does. No renderer where SDL's offscreen video driver is missing.
  struct Window {
    std::unique_ptr<sdl::SdlApp> app;
    std::unique_ptr<eng::Renderer> renderer;
    sdl::SdlRenderer* r = nullptr;
  };
  static Window smallWindow() {
    sdl::WindowOptions o;
    o.width = 64, o.height = 96;
    o.fitToScreen = false;
    o.accelerated = false;
    Window w;
    w.app = sdl::SdlApp::create(o);
    if (!w.app) return w;
    w.renderer = w.app->takeRenderer();
    w.r = static_cast<sdl::SdlRenderer*>(w.renderer.get());
    return w;
  }
  std::filesystem::path root_;
};

TEST_F(Pictures, OnlyBoundedPngsAreDecoded) {
  std::string quad = fileBytes(root_ / "quad.png");
  struct Case {
    const char* name;
    std::string bytes;
    const char* why; // empty: decodes
  };
  const Case cases[] = {
      {"png", quad, ""},
      {"svg named png",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"240\"><rect "
       "width=\"240\" height=\"240\"/></svg>",
       "not a PNG"},
      {"gif bomb", "GIF89a" + bytesOf({0xff, 0xff, 0xff, 0xff, 0, 0, 0}), "not a PNG"},
      {"bmp bomb", "BM" + std::string(16, '\0') + bigEndian(0x409c0000) + bigEndian(0x409c0000),
       "not a PNG"},
      {"16000 square", pngHeader(16000, 16000), "too large"},
      {"one side too long", pngHeader(2049, 1), "too large"},
      {"largest allowed", pngHeader(2048, 2048), "damaged"}, // passes the bound, has no data
      {"zero width", pngHeader(0, 10), "damaged"},
      {"cut short", quad.substr(0, quad.size() / 2), "damaged"},
      {"empty", "", "not a PNG"},
  };
  for (const Case& c : cases) {
    sdl::DecodedPicture out;
    std::string why;
    bool ok = sdl::decodePng(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(),
                             sdl::PictureBounds{}, out, why);
    EXPECT_EQ(ok, *c.why == 0) << c.name << ": " << why;
    if (ok) {
      ASSERT_EQ(out.width, 16);
      ASSERT_EQ(out.pixels.size(), 16u * 16 * 4);
      // Blue, green, red, alpha in memory: the top left quarter is red.
      EXPECT_EQ(out.pixels[0], 0);
      EXPECT_EQ(out.pixels[2], 255);
      EXPECT_EQ(out.pixels[3], 255);
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
  }
}

TEST_F(Pictures, AFileIsDecodedOncePerRunUntilItChanges) {
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  auto a = r->loadTexture(path("quad.png"));
  ASSERT_TRUE(a);
  r->releaseTexture(a->id);
  auto b = r->loadTexture(path("quad.png"));
  ASSERT_TRUE(b);
  EXPECT_NE(a->id, b->id);
  EXPECT_EQ(r->storeFigures().decoded, 1);
  EXPECT_EQ(r->storeFigures().reused, 1);

  // A new picture under the same name (a new photo) is decoded afresh; the
  // one still held keeps drawing until it is released.
  writePicture(root_ / "quad.png", 4, 2, [](int, int) { return kGreen; });
  auto c = r->loadTexture(path("quad.png"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->width, 4);
  EXPECT_EQ(r->storeFigures().decoded, 2);
  EXPECT_EQ(r->storeFigures().again, 1);
  EXPECT_EQ(r->storeFigures().bytes, std::size_t(16 * 16 * 4 + 4 * 2 * 4));
  r->releaseTexture(b->id);
  EXPECT_EQ(r->storeFigures().bytes, std::size_t(4 * 2 * 4));
  r->releaseTexture(c->id);
}

TEST_F(Pictures, PicturesWantedAgainOutlastThoseOneScreenUsed) {
  for (const char* name : {"shared.png", "first.png", "second.png"})
    writePicture(root_ / name, 8, 8, [](int, int) { return kGreen; });
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  auto use = [&](const char* name) {
    auto t = r->loadTexture(path(name));
    ASSERT_TRUE(t) << name;
    r->releaseTexture(t->id);
  };
  use("shared.png"); // one screen, then another: wanted again
  use("shared.png");
  use("first.png"); // used once each, and more lately
  use("second.png");
  EXPECT_EQ(r->storeFigures().decoded, 3);
  r->setStoreLimit(8 * 8 * 4);
  EXPECT_EQ(r->storeFigures().bytes, std::size_t(8 * 8 * 4));
  use("shared.png");
  EXPECT_EQ(r->storeFigures().decoded, 3);
  use("first.png");
  EXPECT_EQ(r->storeFigures().decoded, 4);
  EXPECT_EQ(r->storeFigures().again, 1); // first.png, dropped meanwhile
}

TEST_F(Pictures, ARefusedFileIsNotTriedAgainUntilItChanges) {
  std::vector<std::string> lines;
  eng::setLogSink([&](const std::string& l) { lines.push_back(l); });
  writeBytes(root_ / "ad.png", "GIF89a" + bytesOf({0xff, 0xff, 0xff, 0xff, 0, 0, 0}));
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(r->loadTexture(path("ad.png")));
  r->prefetch({path("ad.png")});
  EXPECT_FALSE(r->loadTexture(path("ad.png")));
  EXPECT_EQ(r->storeFigures().refused, 1);
  long said = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("ad.png") != std::string::npos;
  });
  EXPECT_EQ(said, 1);

  writePicture(root_ / "ad.png", 3, 3, [](int, int) { return kBlue; });
  auto fixed = r->loadTexture(path("ad.png"));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->width, 3);
}

// A window decodes ahead the pictures a screen is about to look up.
TEST_F(Pictures, PrefetchedPicturesAreTheOnesLoaded) {
  writeBytes(root_ / "cut.png", fileBytes(root_ / "quad.png").substr(0, 60));
  Window window = smallWindow();
  if (!window.r) GTEST_SKIP() << "SDL's offscreen video driver is not available";
  sdl::SdlRenderer* r = window.r;
  r->prefetch({path("quad.png"), path("white.png"), path("cut.png"), path("absent.png")});
  auto quad = r->loadTexture(path("quad.png"));
  auto white = r->loadTexture(path("white.png"));
  ASSERT_TRUE(quad && white);
  EXPECT_EQ(quad->width, 16);
  EXPECT_EQ(white->width, 8);
  EXPECT_FALSE(r->loadTexture(path("cut.png")));
  EXPECT_FALSE(r->loadTexture(path("absent.png")));
  EXPECT_EQ(r->storeFigures().decoded, 2);
  EXPECT_EQ(r->storeFigures().refused, 1);
}

// The next screen's pictures are decoded while the last one still shows.
// The last one's, released after them, go first when the next screen's build
// needs room.
TEST_F(Pictures, PicturesDecodedAheadOutlastThoseReleasedAfterThem) {
  for (const char* name : {"next1.png", "next2.png", "last.png", "other.png"})
    writePicture(root_ / name, 16, 16, [](int, int) { return kRed; });
  const std::size_t one = 16 * 16 * 4;
  Window window = smallWindow();
  if (!window.r) GTEST_SKIP() << "SDL's offscreen video driver is not available";
  sdl::SdlRenderer* r = window.r;
  r->setStoreLimit(3 * one);
  auto last = r->loadTexture(path("last.png")); // the screen that shows
  ASSERT_TRUE(last);
  r->prefetch({path("next1.png"), path("next2.png")});
  // The workers' pictures enter the store at a frame once decoded.
  for (int i = 0; i < 100000 && r->storeFigures().pictures < 3; ++i) {
    r->renderFrame({});
    std::this_thread::yield();
  }
  ASSERT_EQ(r->storeFigures().pictures, 3);
  r->releaseTexture(last->id);
  // The next screen is built: a picture of its own that was not decoded
  // ahead, and those that were.
  auto other = r->loadTexture(path("other.png"));
  ASSERT_TRUE(other);
  r->renderFrame({}); // the store is trimmed between frames
  EXPECT_EQ(r->storeFigures().bytes, 3 * one);
  for (const char* name : {"next1.png", "next2.png"}) {
    auto t = r->loadTexture(path(name));
    ASSERT_TRUE(t) << name;
    r->releaseTexture(t->id);
  }
  EXPECT_EQ(r->storeFigures().decoded, 4);
  EXPECT_EQ(r->storeFigures().again, 0);
  r->releaseTexture(r->loadTexture(path("last.png"))->id); // dropped: decoded again
  EXPECT_EQ(r->storeFigures().again, 1);
  r->releaseTexture(other->id);
}

// A picture dropped from the store before its pixels came back from the
// workers stays out: only pictures decoded ahead of any look-up come in
// unasked.
TEST_F(Pictures, ADroppedPictureDoesNotComeBackWithItsPixels) {
  writePicture(root_ / "dropped.png", 8, 8, [](int, int) { return kRed; });
  writePicture(root_ / "ahead.png", 512, 512, [](int x, int) { return x % 2 ? kRed : kGreen; });
  Window window = smallWindow();
  if (!window.r) GTEST_SKIP() << "SDL's offscreen video driver is not available";
  sdl::SdlRenderer* r = window.r;
  auto t = r->loadContentTexture(path("dropped.png")); // decoding on a worker
  ASSERT_TRUE(t);
  r->releaseTexture(t->id);
  r->setStoreLimit(0);
  EXPECT_EQ(r->storeFigures().pictures, 0);
  r->setStoreLimit(sdl::SdlRenderer::kDefaultStoreLimit);
  // A larger picture asked for after it comes back after it.
  r->prefetch({path("ahead.png")});
  for (int i = 0; i < 100000 && r->storeFigures().pictures < 1; ++i) {
    r->renderFrame({});
    std::this_thread::yield();
  }
  r->renderFrame({});
  EXPECT_EQ(r->storeFigures().pictures, 1);
  EXPECT_EQ(r->storeFigures().bytes, std::size_t(512 * 512 * 4));
}

// A screen that lets many pictures go past the store's limit (a level left
// after a long game) does not free them all within one frame: a window lets
// a few go each frame until the store is back within its limit.
TEST_F(Pictures, AWindowLetsPicturesGoAFewAFrame) {
  Window window = smallWindow();
  if (!window.r) GTEST_SKIP() << "SDL's offscreen video driver is not available";
  sdl::SdlRenderer* r = window.r;
  r->setStoreLimit(0);
  std::vector<int> ids;
  for (int i = 0; i < 20; ++i) {
    std::string name = "many" + std::to_string(i) + ".png";
    writePicture(root_ / name, 4, 4, [](int, int) { return kRed; });
    auto t = r->loadTexture(path(name.c_str()));
    ASSERT_TRUE(t);
    ids.push_back(t->id);
  }
  r->renderFrame({});
  ASSERT_EQ(r->storeFigures().pictures, 20); // all in use
  for (int id : ids) r->releaseTexture(id);
  std::vector<long> left;
  for (int frame = 0; frame < 4; ++frame) {
    r->renderFrame({});
    left.push_back(r->storeFigures().pictures);
  }
  EXPECT_EQ(left, (std::vector<long>{12, 4, 0, 0}));
  r->setStoreLimit(0); // a new limit takes effect at once
  EXPECT_EQ(r->storeFigures().pictures, 0);
}

// A window reads each file's stamp once between two frames (a screen's
// build asks for its pictures ahead and then one by one); a file rewritten
// after a frame is a new picture.
TEST_F(Pictures, AWindowSeesAFileRewrittenSinceTheLastFrame) {
  Window window = smallWindow();
  if (!window.r) GTEST_SKIP() << "SDL's offscreen video driver is not available";
  sdl::SdlRenderer* r = window.r;
  r->prefetch({path("quad.png")});
  auto a = r->loadContentTexture(path("quad.png"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 16);
  r->renderFrame({});
  writePicture(root_ / "quad.png", 4, 2, [](int, int) { return kGreen; });
  auto b = r->loadContentTexture(path("quad.png"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 4);
  r->releaseTexture(a->id);
  r->releaseTexture(b->id);
}

// A whole-screen quad of one picture.
eng::DrawCommand fullScreen(int texture) {
  eng::DrawList list;
  const eng::Vec2 corners[4] = {{0, 0}, {640, 0}, {640, 960}, {0, 960}};
  list.addQuad(texture, eng::Blend::Normal, corners, 0, 0, 1, 1, {255, 255, 255}, 1);
  return list.commands.front();
}

TEST_F(Pictures, ContentPicturesAreCheckedAtOnceAndDecodedForTheFrameThatDrawsThem) {
  std::vector<std::string> lines;
  eng::setLogSink([&](const std::string& l) { lines.push_back(l); });
  writeBytes(root_ / "cut.png", fileBytes(root_ / "quad.png").substr(0, 60));
  writeBytes(root_ / "svg.png", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  EXPECT_FALSE(r->loadContentTexture(path("svg.png"))); // no PNG header: refused now
  auto quad = r->loadContentTexture(path("quad.png"));
  auto cut = r->loadContentTexture(path("cut.png")); // its header is fine
  ASSERT_TRUE(quad && cut);
  EXPECT_EQ(cut->width, 16);
  EXPECT_EQ(r->storeFigures().decoded, 0); // offscreen: nothing drawn yet

  eng::DrawCommand damaged = fullScreen(cut->id), picture = fullScreen(quad->id);
  r->renderFrame({&damaged});
  EXPECT_EQ(r->pixelAt(8, 8), kBlackOpaque); // the damaged picture draws nothing
  r->renderFrame({&picture});
  EXPECT_EQ(r->pixelAt(8, 8), kRed);
  EXPECT_EQ(r->pixelAt(56, 88), kWhiteOpaque);
  EXPECT_EQ(r->storeFigures().decoded, 1);
  // The damaged file is remembered: looked up again, it is refused at once.
  EXPECT_FALSE(r->loadContentTexture(path("cut.png")));
  long said = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("cut.png") != std::string::npos;
  });
  EXPECT_EQ(said, 1);
}

// A popup parked beyond an edge until it slides in draws nothing: the frame
// neither waits for its picture nor changes a pixel for it.
TEST_F(Pictures, PicturesWhollyOutsideTheOutputWaitUntilTheyComeIntoIt) {
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  auto white = r->loadContentTexture(path("white.png"));
  auto quad = r->loadContentTexture(path("quad.png"));
  ASSERT_TRUE(white && quad);
  eng::DrawCommand under = fullScreen(white->id);
  auto at = [&](float x0, float y0, float x1, float y1) {
    eng::DrawList list;
    const eng::Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    list.addQuad(quad->id, eng::Blend::Normal, corners, 0, 0, 1, 1, {255, 255, 255}, 1);
    return list.commands.front();
  };
  const eng::DrawCommand outside[] = {at(0, 960, 640, 1200), at(-300, 0, 0, 960),
                                      at(640, 100, 900, 300), at(0, -500, 640, -1)};
  for (const eng::DrawCommand& c : outside) {
    r->renderFrame({&under, &c});
    EXPECT_EQ(r->pixelAt(0, 0), kWhiteOpaque);
    EXPECT_EQ(r->pixelAt(63, 95), kWhiteOpaque);
  }
  EXPECT_EQ(r->storeFigures().decoded, 1);
  // Over the edge by a little: waited for and drawn.
  eng::DrawCommand edge = at(-620, 0, 20, 960);
  r->renderFrame({&under, &edge});
  EXPECT_EQ(r->storeFigures().decoded, 2);
  EXPECT_EQ(r->pixelAt(0, 95), kWhiteOpaque); // the quad's white bottom right quarter
  EXPECT_EQ(r->pixelAt(0, 0), kGreen);
}

TEST_F(Pictures, UnusedPicturesAreDroppedLeastRecentlyUsedFirst) {
  for (const char* name : {"a.png", "b.png", "c.png"})
    writePicture(root_ / name, 16, 16, [](int, int) { return kRed; });
  const std::size_t one = 16 * 16 * 4;
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  r->setStoreLimit(2 * one);
  auto held = r->loadTexture(path("quad.png")); // in use: kept beyond the limit
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    auto t = r->loadTexture(path(name));
    ASSERT_TRUE(t);
    r->releaseTexture(t->id);
  }
  r->renderFrame({}); // the store is trimmed between frames
  EXPECT_EQ(r->storeFigures().bytes, 2 * one);
  EXPECT_EQ(r->storeFigures().decoded, 4);
  r->releaseTexture(r->loadTexture(path("c.png"))->id); // still there
  EXPECT_EQ(r->storeFigures().decoded, 4);
  EXPECT_EQ(r->storeFigures().again, 0);
  r->releaseTexture(r->loadTexture(path("a.png"))->id); // dropped first
  EXPECT_EQ(r->storeFigures().decoded, 5);
  ASSERT_TRUE(held);
}

} // namespace

// The photo screen opens the photo just taken: the picture is the one
// written, pixel for pixel, and a file put in its place afterwards is read
// from disk.
TEST_F(Pictures, APhotoOpenedAgainShowsWhatWasWrittenUntilTheFileChanges) {
  auto r = sdl::SdlRenderer::createOffscreen(64, 96, sdl::OffscreenKind::Software);
  auto quad = r->loadContentTexture(path("quad.png"));
  ASSERT_TRUE(quad);
  eng::DrawCommand scene = fullScreen(quad->id);
  r->renderFrame({&scene});
  ASSERT_TRUE(r->saveLastFrameLater(path("photo.png")).get().ok);

  auto photo = r->loadTexture(path("photo.png"));
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->width, 64);
  EXPECT_EQ(photo->height, 96);
  r->releaseTexture(quad->id);
  eng::DrawCommand shown = fullScreen(photo->id);
  r->renderFrame({&shown});
  const struct {
    int x, y;
    sdl::Rgba colour;
  } spots[] = {{4, 4, kRed}, {60, 4, kGreen}, {4, 92, kBlue}, {60, 92, kWhiteOpaque}};
  for (const auto& s : spots) EXPECT_EQ(r->pixelAt(s.x, s.y), s.colour) << s.x << "," << s.y;

  std::filesystem::remove(root_ / "photo.png");
  std::filesystem::copy_file(root_ / "white.png", root_ / "photo.png");
  auto replaced = r->loadTexture(path("photo.png"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->width, 8);
}
