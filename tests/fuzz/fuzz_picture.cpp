// Picture files through the checked decode path: any bytes are either
// refused with a reason or decode into exactly the pixels their header
// declares, within the bounds, the same pixels whichever path decodes them.
#include "platform/sdl/picture_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sdl::PictureBounds bounds;
  sdl::DecodedPicture out;
  std::string why;
  if (!sdl::decodePng(data, size, bounds, out, why)) {
    if (why.empty()) std::abort(); // a refusal always says why
    return 0;
  }
  int w = 0, h = 0;
  std::string headerWhy;
  if (!sdl::readPngSize(data, size, w, h, headerWhy) || w != out.width || h != out.height ||
      w > bounds.maxSide || h > bounds.maxSide ||
      out.pixels.size() != std::size_t(w) * std::size_t(h) * 4)
    std::abort();
  // The whole-stream path and libpng's agree on every pixel of a file both take.
  sdl::DecodedPicture reference;
  if (sdl::decodePngWithLibpng(data, size, bounds, reference, why) &&
      reference.pixels != out.pixels)
    std::abort();
  return 0;
}
