// Pictures written as PNG files: what is saved reads back pixel for pixel
// through the game's own decoder and through libpng's, both as libpng writes
// it and as a photo taken while the game plays is written, and a save that fails says why and
// leaves no file behind (an older picture of the same name stays as it was).
#include "sdl_test_support.h"

#include "platform/sdl/picture_decode.h"
#include "platform/sdl/picture_encode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cstring>
#include <fstream>

using namespace sdltest;

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Rows of `w` x `h` pixels, each a colour of its own, `pitch` bytes apart;
// the bytes past a row's end are filler that must not reach the file.
struct Rows {
  int w, h;
  bool alpha;
  std::size_t pitch;
  std::vector<std::uint8_t> bytes;
  sdl::PixelRows view(bool fast = false) const { return {bytes.data(), w, h, pitch, alpha, fast}; }
};

sdl::Rgba colourAt(int x, int y, bool alpha) {
  return {std::uint8_t(40 * x + 1), std::uint8_t(70 * y + 2), std::uint8_t(13 * (x + y) + 3),
          alpha ? std::uint8_t((x * 85 + y * 51) % 256) : std::uint8_t(255)};
}

Rows makeRows(int w, int h, bool alpha, std::size_t pitch) {
  const std::size_t channels = alpha ? 4 : 3;
  Rows r{w, h, alpha, pitch, std::vector<std::uint8_t>(pitch * h, 0xab)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      sdl::Rgba c = colourAt(x, y, alpha);
      std::uint8_t* p = &r.bytes[y * pitch + x * channels];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      if (alpha) p[3] = c.a;
    }
  return r;
}

// The file's pixels as libpng itself reads them, red, green, blue, alpha.
std::vector<std::uint8_t> readWithLibpng(const fs::path& file, int& w, int& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  w = int(image.width), h = int(image.height);
  return pixels;
}

class PictureSave : public ::testing::Test {
protected:
  void SetUp() override { root_ = makeTempFolder("lumarelle-picture-save"); }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(PictureSave, WhatIsSavedReadsBackPixelForPixel) {
  struct Case {
    const char* name;
    Rows rows;
  };
  const Case cases[] = {
      // Alpha from fully clear to opaque, colours kept under clear pixels.
      {"rgba with transparency", makeRows(6, 4, true, 6 * 4)},
      {"odd width", makeRows(7, 3, true, 7 * 4)},
      {"pitch larger than width x 4", makeRows(5, 4, true, 5 * 4 + 12)},
      {"rgb, odd width and padded rows", makeRows(3, 5, false, 3 * 3 + 3)},
      {"one pixel", makeRows(1, 1, true, 4)},
      // Tall enough for a photo's rows to be deflated in several bands,
      // which must join into one stream.
      {"many rows", makeRows(33, 301, true, 33 * 4)},
      {"many rgb rows, padded", makeRows(21, 257, false, 21 * 3 + 5)},
      // More bands than threads: a thread deflates several in turn.
      {"bands enough for every thread twice", makeRows(9, 1100, true, 9 * 4)},
  };
  // Every case saves under the same name: from the second on, each replaces
  // the picture before it.
  const fs::path file = root_ / "shot.png";
  for (const Case& c : cases)
    for (bool fast : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fast ? ", fast" : ""));
      std::string why;
      ASSERT_TRUE(sdl::savePngFile(file.string(), c.rows.view(fast), why)) << why;
      EXPECT_EQ(namesIn(root_), std::vector<std::string>{"shot.png"});
      // Colour type in the image header: 6 with alpha, 2 without.
      std::string bytes = fileBytes(file);
      ASSERT_GT(bytes.size(), 25u);
      EXPECT_EQ(int(bytes[24]), 8);
      EXPECT_EQ(int(bytes[25]), c.rows.alpha ? 6 : 2);

      sdl::DecodedPicture out;
      ASSERT_TRUE(sdl::decodePngFile(file.string(), sdl::PictureBounds{}, out, why)) << why;
      ASSERT_EQ(out.width, c.rows.w);
      ASSERT_EQ(out.height, c.rows.h);
      int wrong = 0;
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
          const std::uint8_t* p = &out.pixels[(std::size_t(y) * out.width + x) * 4];
          sdl::Rgba got{p[2], p[1], p[0], p[3]}; // decoded as blue, green, red, alpha
          sdl::Rgba want = colourAt(x, y, c.rows.alpha);
          if (got.r != want.r || got.g != want.g || got.b != want.b || got.a != want.a) {
            if (++wrong <= 3)
              ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(got.r) << " " << int(got.g)
                            << " " << int(got.b) << " " << int(got.a) << ", want " << int(want.r)
                            << " " << int(want.g) << " " << int(want.b) << " " << int(want.a);
          }
        }
      EXPECT_EQ(wrong, 0);

      // libpng checks every chunk's and the stream's checksums on the way.
      int w = 0, h = 0;
      std::vector<std::uint8_t> theirs = readWithLibpng(file, w, h);
      ASSERT_EQ(w, c.rows.w);
      ASSERT_EQ(h, c.rows.h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::uint8_t* p = &theirs[(std::size_t(y) * w + x) * 4];
          sdl::Rgba want = colourAt(x, y, c.rows.alpha);
          if (p[0] != want.r || p[1] != want.g || p[2] != want.b || p[3] != want.a) {
            ADD_FAILURE() << "libpng reads pixel " << x << "," << y << " otherwise";
            y = h;
            break;
          }
        }
    }
}

TEST_F(PictureSave, AFailedSaveSaysWhyAndLeavesNoFile) {
  const Rows good = makeRows(4, 4, true, 16);
  fs::create_directory(root_ / "taken.png");
  const std::string older = "an older picture";
  std::ofstream(root_ / "older.png", std::ios::binary) << older;
  sdl::PixelRows tooNarrow = good.view();
  tooNarrow.pitch = 15;
  sdl::PixelRows empty = good.view();
  empty.height = 0;

  struct Case {
    const char* name;
    fs::path path;
    sdl::PixelRows rows;
    std::string why;
  };
  const Case cases[] = {
      {"folder that does not exist", root_ / "no" / "such" / "shot.png", good.view(),
       std::strerror(ENOENT)},
      {"name taken by a folder", root_ / "taken.png", good.view(), "cannot be put in place"},
      {"rows narrower than the picture", root_ / "older.png", tooNarrow, "no picture"},
      {"no rows", root_ / "older.png", empty, "no picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(sdl::savePngFile(c.path.string(), c.rows, why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(namesIn(root_), (std::vector<std::string>{"older.png", "taken.png"}));
    EXPECT_TRUE(fs::is_empty(root_ / "taken.png"));
    EXPECT_EQ(fileBytes(root_ / "older.png"), older);
  }
}

TEST_F(PictureSave, AFullDiskIsAWriteError) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  const Rows rows = makeRows(64, 64, true, 256);
  for (bool fast : {false, true}) {
    std::string why;
    EXPECT_FALSE(sdl::writePng(full, rows.view(fast), why)) << fast;
    EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
    std::clearerr(full);
  }
  std::fclose(full);
}

} // namespace
