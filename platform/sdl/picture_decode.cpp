#include "platform/sdl/picture_decode.h"

#include <libdeflate.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace sdl {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndian(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

bool withinBounds(int w, int h, const PictureBounds& bounds, std::string& why) {
  if (w > bounds.maxSide || h > bounds.maxSide || std::int64_t(w) * h > bounds.maxPixels) {
    why = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too large";
    return false;
  }
  return true;
}

// The plain layout the content generator writes: 8-bit RGBA, not
// interlaced, nothing that changes pixels (no gamma, colour profile,
// significant bits or transparency chunk). Such a file is inflated whole in
// one call and unfiltered here, several times faster than row by row through
// libpng; anything else, and any file this path finds damaged (a chunk's
// checksum, the stream's, a filter, too little or too much data), goes to
// libpng, which gives the same pixels or says what is wrong.
bool chunkLeavesPixelsAlone(const std::uint8_t* type) {
  static const char* const kHarmless[] = {"tEXt", "zTXt", "iTXt", "pHYs", "tIME"};
  for (const char* t : kHarmless)
    if (std::memcmp(type, t, 4) == 0) return true;
  return false;
}

// Filters undo byte by byte within a channel (the byte a pixel to the left,
// the one above, the one above-left), so pixels can be handled four lanes at
// once, and their channels may be reordered before unfiltering.
using Lanes16 = std::uint8_t __attribute__((vector_size(16)));
using Lanes4 = std::int16_t __attribute__((vector_size(8)));
using Pixels4 = std::uint32_t __attribute__((vector_size(16)));

std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void store32(std::uint8_t* p, std::uint32_t v) {
  std::memcpy(p, &v, 4);
}

// Byte-wise sums without carries between the bytes.
std::uint32_t addBytes(std::uint32_t a, std::uint32_t b) {
  return ((a & 0x7f7f7f7fu) + (b & 0x7f7f7f7fu)) ^ ((a ^ b) & 0x80808080u);
}

// Byte-wise floor((a + b) / 2).
std::uint32_t averageBytes(std::uint32_t a, std::uint32_t b) {
  return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}

using Bytes4 = std::uint8_t __attribute__((vector_size(4)));

Lanes4 widen(std::uint32_t v) {
  Bytes4 b;
  std::memcpy(&b, &v, 4);
  return __builtin_convertvector(b, Lanes4);
}

// The low byte of each lane.
std::uint32_t narrow(Lanes4 v) {
  Bytes4 b = __builtin_convertvector(v, Bytes4);
  std::uint32_t out;
  std::memcpy(&out, &b, 4);
  return out;
}

Lanes4 absolute(Lanes4 v) {
  Lanes4 sign = v >> 15;
  return (v ^ sign) - sign;
}

// Paeth's predictor for the four bytes of a pixel, in lanes: of left, up
// and corner, the one nearest to left + up - corner, ties going in that
// order.
Lanes4 paeth(Lanes4 a, Lanes4 b, Lanes4 c) {
  Lanes4 pa = absolute(b - c), pb = absolute(a - c), pc = absolute(a + b - c - c);
  Lanes4 takeA = (pa <= pb) & (pa <= pc);
  Lanes4 takeB = ~takeA & (pb <= pc);
  return (takeA & a) | (takeB & b) | (~(takeA | takeB) & c);
}

// Red and blue of every pixel of a row trade places.
void swapRedBlue(std::uint8_t* row, std::size_t stride) {
  auto swapped = [](auto px) {
    return (px & 0xff00ff00u) | ((px >> 16) & 0xffu) | ((px & 0xffu) << 16);
  };
  std::size_t i = 0;
  for (; i + 16 <= stride; i += 16) {
    Pixels4 v;
    std::memcpy(&v, row + i, 16);
    v = swapped(v);
    std::memcpy(row + i, &v, 16);
  }
  for (; i < stride; i += 4) store32(row + i, swapped(load32(row + i)));
}

// Undoes one row's filter from `raw` into `row`, `prior` being the row above
// (already undone; nullptr on the first row). `row` may start before `raw`
// in the same buffer: each step reads its bytes before it writes. False for
// a filter PNG does not know.
bool unfilterRow(int filter, const std::uint8_t* raw, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t stride) {
  static const std::uint8_t kNone[4] = {0, 0, 0, 0};
  if (!prior && filter == 2) filter = 0; // up from nothing
  if (!prior && filter == 4) filter = 1; // Paeth picks the left when nothing is above
  switch (filter) {
  case 0:
    std::memmove(row, raw, stride);
    return true;
  case 1: {
    std::uint32_t left = 0;
    for (std::size_t i = 0; i < stride; i += 4)
      store32(row + i, left = addBytes(load32(raw + i), left));
    return true;
  }
  case 2: {
    std::size_t i = 0;
    for (; i + 16 <= stride; i += 16) {
      Lanes16 a, b;
      std::memcpy(&a, raw + i, 16);
      std::memcpy(&b, prior + i, 16);
      a += b;
      std::memcpy(row + i, &a, 16);
    }
    for (; i < stride; i += 4) store32(row + i, addBytes(load32(raw + i), load32(prior + i)));
    return true;
  }
  case 3: {
    std::uint32_t left = 0;
    for (std::size_t i = 0; i < stride; i += 4) {
      std::uint32_t up = load32(prior ? prior + i : kNone);
      store32(row + i, left = addBytes(load32(raw + i), averageBytes(left, up)));
    }
    return true;
  }
  case 4: {
    // Left and corner stay in lanes from pixel to pixel: only what is
    // stored is packed into bytes again.
    Lanes4 left{}, corner{};
    for (std::size_t i = 0; i < stride; i += 4) {
      const Lanes4 up = widen(load32(prior + i));
      left = (widen(load32(raw + i)) + paeth(left, up, corner)) & 0xff;
      store32(row + i, narrow(left));
      corner = up;
    }
    return true;
  }
  default:
    return false;
  }
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// True with the pixels when the file has the plain layout and is whole;
// false (nothing said) when libpng is to decide.
bool decodePlainPng(const std::uint8_t* data, std::size_t size, int w, int h, DecodedPicture& out) {
  // IHDR's fields after width and height: depth 8, colour type 6 (RGBA),
  // compression 0, filter method 0, not interlaced.
  if (size < 33 || data[24] != 8 || data[25] != 6 || data[26] != 0 || data[27] != 0 ||
      data[28] != 0)
    return false;
  std::vector<std::uint8_t> stream;
  const std::uint8_t* idat = nullptr; // the one IDAT chunk, when there is only one
  std::size_t idatSize = 0;
  int idatChunks = 0;
  bool ended = false, afterIdat = false;
  for (std::size_t at = 8; at + 12 <= size;) {
    std::uint32_t length = bigEndian(data + at);
    if (length > 0x7fffffffu || length > size - at - 12) return false;
    const std::uint8_t* type = data + at + 4;
    const std::uint8_t* body = data + at + 8;
    if (libdeflate_crc32(0, type, length + 4) != bigEndian(body + length)) return false;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (afterIdat) return false; // IDAT chunks must follow one another
      if (++idatChunks == 1) {
        idat = body;
        idatSize = length;
      } else {
        if (idatChunks == 2) stream.assign(idat, idat + idatSize);
        stream.insert(stream.end(), body, body + length);
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
      break;
    } else if (at == 8) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
    } else if (chunkLeavesPixelsAlone(type)) {
      afterIdat = idatChunks > 0;
    } else {
      return false;
    }
    at += std::size_t(length) + 12;
  }
  if (!ended || idatChunks == 0) return false;
  if (idatChunks > 1) {
    idat = stream.data();
    idatSize = stream.size();
  }
  const std::size_t stride = std::size_t(w) * 4;
  const std::size_t rawSize = (stride + 1) * std::size_t(h);
  // Room the caller gave (memory already in use is quicker to fill than
  // fresh pages) serves when it is large enough.
  std::vector<std::uint8_t> pixels = std::move(out.pixels);
  pixels.clear();
  pixels.resize(rawSize);
  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) return false;
  std::size_t got = 0;
  if (libdeflate_zlib_decompress(inflater.get(), idat, idatSize, pixels.data(), rawSize, &got) !=
          LIBDEFLATE_SUCCESS ||
      got != rawSize)
    return false;
  // Row r is undone into its place in the picture, which starts r + 1 bytes
  // before its filtered bytes: writing never overtakes reading.
  for (std::size_t r = 0; r < std::size_t(h); ++r) {
    std::uint8_t* filtered = pixels.data() + r * (stride + 1);
    std::uint8_t* row = pixels.data() + r * stride;
    // Stored RGBA; the renderer's layout is blue, green, red, alpha.
    swapRedBlue(filtered + 1, stride);
    if (!unfilterRow(filtered[0], filtered + 1, row, r ? row - stride : nullptr, stride))
      return false;
  }
  pixels.resize(stride * std::size_t(h));
  out.width = w;
  out.height = h;
  out.pixels = std::move(pixels);
  return true;
}

} // namespace

bool readPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 std::string& why) {
  // Signature, then the first chunk: length 13, "IHDR", width, height.
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    why = "not a PNG file";
    return false;
  }
  if (size < 24 || bigEndian(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0) {
    why = "damaged PNG header";
    return false;
  }
  std::uint32_t w = bigEndian(data + 16), h = bigEndian(data + 20);
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
    why = "damaged PNG header";
    return false;
  }
  width = int(w);
  height = int(h);
  return true;
}

bool decodePng(const std::uint8_t* data, std::size_t size, const PictureBounds& bounds,
               DecodedPicture& out, std::string& why) {
  int w = 0, h = 0;
  if (!readPngSize(data, size, w, h, why) || !withinBounds(w, h, bounds, why)) return false;
  if (decodePlainPng(data, size, w, h, out)) return true;
  return decodePngWithLibpng(data, size, bounds, out, why);
}

bool decodePngWithLibpng(const std::uint8_t* data, std::size_t size, const PictureBounds& bounds,
                         DecodedPicture& out, std::string& why) {
  int w = 0, h = 0;
  if (!readPngSize(data, size, w, h, why) || !withinBounds(w, h, bounds, why)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    why = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  // The decoder's header is the one that counts from here on.
  if (int(image.width) != w || int(image.height) != h) {
    why = "damaged PNG header";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    why = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  out.width = w;
  out.height = h;
  out.pixels = std::move(pixels);
  return true;
}

bool readPngFileSize(const std::string& path, const PictureBounds& bounds, int& width, int& height,
                     std::string& why) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    why = "cannot be opened";
    return false;
  }
  std::uint8_t head[24];
  std::size_t got = std::fread(head, 1, sizeof head, f.get());
  return readPngSize(head, got, width, height, why) && withinBounds(width, height, bounds, why);
}

bool decodePngFile(const std::string& path, const PictureBounds& bounds, DecodedPicture& out,
                   std::string& why) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    why = "cannot be opened";
    return false;
  }
  // The header first: a file that is no PNG, or too large a picture, is
  // refused before the rest of it is read.
  std::uint8_t head[24];
  std::size_t got = std::fread(head, 1, sizeof head, f.get());
  int w = 0, h = 0;
  if (!readPngSize(head, got, w, h, why) || !withinBounds(w, h, bounds, why)) return false;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) {
    why = "cannot be read";
    return false;
  }
  long length = std::ftell(f.get());
  if (length < 0 || std::size_t(length) > bounds.maxFileBytes) {
    why = length < 0 ? "cannot be read" : "file too large";
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  std::rewind(f.get());
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    why = "cannot be read";
    return false;
  }
  return decodePng(bytes.data(), bytes.size(), bounds, out, why);
}

} // namespace sdl
