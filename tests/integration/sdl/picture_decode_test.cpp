// Plain RGBA pictures are inflated whole and unfiltered by the game itself;
// they must come out as libpng gives them, whichever filters a writer chose,
// and a damaged one is refused as libpng refuses it.
#include "platform/sdl/picture_decode.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Written {
  std::vector<std::uint8_t> bytes;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Written*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + length);
}

void noFlush(png_structp) {}

// How a test picture is written.
struct Layout {
  int width = 37, height = 23;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int filters = PNG_ALL_FILTERS;
  std::size_t idatBytes = 8192; // the writer's buffer: a small one gives many IDAT chunks
  bool text = false, gamma = false;
};

// Pixels that exercise every filter: red and blue noise over gradients; in
// green and alpha, slopes on which Paeth's predictor meets its ties (left or
// above as near as the corner).
std::uint8_t sample(int x, int y, int c) {
  if (c == 1) return std::uint8_t(128 + x - 2 * y);
  if (c == 3) return std::uint8_t(128 + 2 * x - y);
  std::uint32_t v =
      std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(c) * 83492791u;
  return std::uint8_t((x * 17 + y * 5 + c * 60) + (v >> 13 & 15));
}

std::vector<std::uint8_t> writeWithLibpng(const Layout& l) {
  Written out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(l.width), png_uint_32(l.height), 8, l.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, l.filters);
  png_set_compression_buffer_size(png, l.idatBytes);
  if (l.gamma) png_set_gAMA(png, info, 1.0);
  if (l.text) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char*>("Software");
    t.text = const_cast<char*>("lumarelle content");
    png_set_text(png, info, &t, 1);
  }
  png_write_info(png, info);
  const int channels = l.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  std::vector<std::uint8_t> row(std::size_t(l.width) * channels);
  for (int y = 0; y < l.height; ++y) {
    for (int x = 0; x < l.width; ++x)
      for (int c = 0; c < channels; ++c) row[std::size_t(x * channels + c)] = sample(x, y, c);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.bytes;
}

int idatChunks(const std::vector<std::uint8_t>& png) {
  int n = 0;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = png_get_uint_32(&png[at]);
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) ++n;
    at += length + 12;
  }
  return n;
}

TEST(PictureDecode, EveryFilterAndLayoutGivesLibpngsPixels) {
  struct Case {
    const char* name;
    Layout layout;
  };
  auto with = [](auto change) {
    Layout l;
    change(l);
    return l;
  };
  const Case cases[] = {
      {"no filter", with([](Layout& l) { l.filters = PNG_FILTER_NONE; })},
      {"sub", with([](Layout& l) { l.filters = PNG_FILTER_SUB; })},
      {"up", with([](Layout& l) { l.filters = PNG_FILTER_UP; })},
      {"average", with([](Layout& l) { l.filters = PNG_FILTER_AVG; })},
      {"paeth", with([](Layout& l) { l.filters = PNG_FILTER_PAETH; })},
      {"chosen per row", Layout{}},
      {"one pixel wide", with([](Layout& l) { l.width = 1, l.height = 6; })},
      {"one row", with([](Layout& l) { l.height = 1, l.filters = PNG_FILTER_PAETH; })},
      {"wide, many IDAT chunks",
       with([](Layout& l) { l.width = 301, l.height = 40, l.idatBytes = 256; })},
      {"with a text chunk", with([](Layout& l) { l.text = true; })},
      // Not the plain layout: libpng decodes these, the same as ever.
      {"gamma chunk", with([](Layout& l) { l.gamma = true; })},
      {"no alpha", with([](Layout& l) { l.colourType = PNG_COLOR_TYPE_RGB; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> png = writeWithLibpng(c.layout);
    ASSERT_FALSE(png.empty());
    if (c.layout.idatBytes < 1024) {
      ASSERT_GT(idatChunks(png), 1);
    }
    sdl::DecodedPicture ours, reference;
    std::string why;
    ASSERT_TRUE(sdl::decodePng(png.data(), png.size(), {}, ours, why)) << why;
    ASSERT_TRUE(sdl::decodePngWithLibpng(png.data(), png.size(), {}, reference, why)) << why;
    EXPECT_EQ(ours.width, c.layout.width);
    EXPECT_EQ(ours.height, c.layout.height);
    EXPECT_EQ(ours.pixels, reference.pixels);
    // Blue, green, red, alpha in memory.
    if (c.layout.colourType == PNG_COLOR_TYPE_RGB_ALPHA && !c.layout.gamma) {
      EXPECT_EQ(ours.pixels[0], sample(0, 0, 2));
      EXPECT_EQ(ours.pixels[2], sample(0, 0, 0));
      EXPECT_EQ(ours.pixels[3], sample(0, 0, 3));
    }
  }
}

// A picture decoded into room it was given (left over from other pixels,
// smaller or larger than it needs) comes out as one decoded afresh.
TEST(PictureDecode, RoomGivenToDecodeIntoChangesNothing) {
  Layout l;
  l.width = 61, l.height = 19;
  const std::vector<std::uint8_t> png = writeWithLibpng(l);
  ASSERT_FALSE(png.empty());
  sdl::DecodedPicture fresh;
  std::string why;
  ASSERT_TRUE(sdl::decodePng(png.data(), png.size(), {}, fresh, why)) << why;
  const std::size_t exact = std::size_t(l.width) * l.height * 4;
  for (std::size_t room : {exact / 3, exact, exact + l.height, exact * 2}) {
    SCOPED_TRACE(room);
    sdl::DecodedPicture given;
    given.pixels.assign(room, 0xab);
    ASSERT_TRUE(sdl::decodePng(png.data(), png.size(), {}, given, why)) << why;
    EXPECT_EQ(given.width, l.width);
    EXPECT_EQ(given.pixels, fresh.pixels);
  }
}

// The chunk's checksum made right again after a change, so that only the
// stream inside it is wrong.
void fixCrc(std::vector<std::uint8_t>& png, std::size_t chunk) {
  std::uint32_t length = png_get_uint_32(&png[chunk]);
  std::uint32_t crc = libdeflate_crc32(0, &png[chunk + 4], length + 4);
  for (int i = 0; i < 4; ++i) png[chunk + 8 + length + i] = std::uint8_t(crc >> (24 - 8 * i));
}

std::size_t firstIdat(const std::vector<std::uint8_t>& png) {
  for (std::size_t at = 8; at + 8 <= png.size();) {
    std::uint32_t length = png_get_uint_32(&png[at]);
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) return at;
    at += length + 12;
  }
  return 0;
}

TEST(PictureDecode, DamagedPlainPicturesAreRefusedWithAReason) {
  const std::vector<std::uint8_t> good = writeWithLibpng(Layout{});
  const std::size_t idat = firstIdat(good);
  ASSERT_GT(idat, 0u);
  struct Case {
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&, std::size_t idat);
  };
  const Case cases[] = {
      {"checksum of the data wrong", [](auto& p, std::size_t at) { p[at + 8 + 4] ^= 0x55; }},
      {"stream wrong, checksum right",
       [](auto& p, std::size_t at) {
         p[at + 8 + 6] ^= 0x55;
         fixCrc(p, at);
       }},
      {"no end chunk", [](auto& p, std::size_t) { p.resize(p.size() - 12); }},
      {"cut inside the data", [](auto& p, std::size_t at) { p.resize(at + 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> png = good;
    c.damage(png, idat);
    sdl::DecodedPicture out;
    std::string why;
    bool ok = sdl::decodePng(png.data(), png.size(), {}, out, why);
    sdl::DecodedPicture reference;
    std::string referenceWhy;
    bool referenceOk =
        sdl::decodePngWithLibpng(png.data(), png.size(), {}, reference, referenceWhy);
    // Whatever libpng makes of it, the game makes the same.
    EXPECT_EQ(ok, referenceOk);
    EXPECT_EQ(why, referenceWhy);
    if (ok) {
      EXPECT_EQ(out.pixels, reference.pixels);
    }
  }
  // A stream damaged behind a right checksum is refused by both.
  std::vector<std::uint8_t> png = good;
  png[idat + 8 + 6] ^= 0x55;
  fixCrc(png, idat);
  sdl::DecodedPicture out;
  std::string why;
  EXPECT_FALSE(sdl::decodePng(png.data(), png.size(), {}, out, why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

} // namespace
