// Pictures read from files: PNG only, checked before anything is decoded.
//
// Every picture the game draws goes through here, from the content pack and
// from the promotion server alike. A file must carry the PNG signature and
// an image header whose size is within the bounds; only then is it inflated,
// straight into the layout the renderer's textures use (SDL's ARGB8888: the
// bytes blue, green, red, alpha in memory), so no conversion follows.
//
// Nothing here uses SDL: the fuzz target links this file alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sdl {

// The largest picture accepted. The promotion pictures are 240 x 240 and
// 400 x 400 and the content's largest 960 x 960; a photo of the screen is as
// large as the window.
struct PictureBounds {
  int maxSide = 2048;
  std::int64_t maxPixels = 16ll * 1024 * 1024;
  std::size_t maxFileBytes = 64u * 1024 * 1024;
};

struct DecodedPicture {
  int width = 0, height = 0;
  // width * height * 4 bytes, rows top to bottom. Decoding into a picture
  // whose vector already holds room fills that room when it is large enough
  // (its contents do not matter).
  std::vector<std::uint8_t> pixels;
};

// The size in a PNG's image header; false with `why` when the bytes are no
// PNG or the header is damaged.
bool readPngSize(const std::uint8_t* data, std::size_t size, int& width, int& height,
                 std::string& why);

// Decodes a PNG held in memory. False with `why` when it is no PNG, is larger
// than the bounds allow, or is damaged anywhere.
bool decodePng(const std::uint8_t* data, std::size_t size, const PictureBounds& bounds,
               DecodedPicture& out, std::string& why);

// The same through libpng alone, row by row: what the quicker whole-stream
// path for plain RGBA files must agree with, pixel for pixel.
bool decodePngWithLibpng(const std::uint8_t* data, std::size_t size, const PictureBounds& bounds,
                         DecodedPicture& out, std::string& why);

// Only the size from a file's header, checked against the bounds.
bool readPngFileSize(const std::string& path, const PictureBounds& bounds, int& width, int& height,
                     std::string& why);

// The same for a file (read whole, up to the bounds' file size).
bool decodePngFile(const std::string& path, const PictureBounds& bounds, DecodedPicture& out,
                   std::string& why);

} // namespace sdl
