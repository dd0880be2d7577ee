#include "platform/sdl/picture_decode.h"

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
