#include "platform/sdl/picture_encode.h"

#include "engine/temp_names.h"

#include <png.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sdl {

namespace {

std::string systemError(const char* what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

// A fresh temporary file beside `path`, made exclusively under the shared
// temporary name (engine/temp_names.h), so the start-up clean-up knows what a
// save killed part-way left. -1 with errno set when none can be made.
int createTemporaryBeside(const std::string& path, std::string& part) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    part = eng::temporaryNameBeside(path);
    // As fopen would make it: readable and writable as the umask allows.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

} // namespace

bool writePng(std::FILE* out, const PixelRows& rows, std::string& why) {
  const std::size_t channels = rows.alpha ? 4 : 3;
  if (!rows.pixels || rows.width <= 0 || rows.height <= 0 ||
      rows.pitch < std::size_t(rows.width) * channels || rows.pitch > std::size_t(INT_MAX)) {
    why = "no picture to write";
    return false;
  }
  // libpng's simplified writer keeps its error jumps inside libpng itself:
  // nothing of ours lies between its setjmp and longjmp.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(rows.width);
  image.height = png_uint_32(rows.height);
  image.format = rows.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (rows.fast) image.flags |= PNG_IMAGE_FLAG_FAST;
  // The row stride counts components, one byte each at 8 bits.
  errno = 0;
  const int written =
      png_image_write_to_stdio(&image, out, 0, rows.pixels, png_int_32(rows.pitch), nullptr);
  const int writeErr = errno;
  if (!written || std::ferror(out)) {
    if (!std::ferror(out))
      why = std::string("cannot be encoded: ") + image.message;
    else
      why = writeErr ? systemError("cannot be written", writeErr)
                     : std::string("cannot be written: ") + image.message;
    return false;
  }
  // A full disk may only show when the last buffered bytes go out.
  if (std::fflush(out) != 0) {
    why = systemError("cannot be written", errno);
    return false;
  }
  return true;
}

bool savePngFile(const std::string& path, const PixelRows& rows, std::string& why) {
  std::string part;
  const int fd = createTemporaryBeside(path, part);
  if (fd < 0) {
    why = systemError("cannot be created", errno);
    return false;
  }
  std::FILE* out = ::fdopen(fd, "wb");
  if (!out) {
    why = systemError("cannot be created", errno);
    ::close(fd);
    ::unlink(part.c_str());
    return false;
  }
  bool ok = writePng(out, rows, why);
  if (std::fclose(out) != 0 && ok) {
    why = systemError("cannot be written", errno);
    ok = false;
  }
  if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
    why = systemError("cannot be put in place", errno);
    ok = false;
  }
  if (!ok) ::unlink(part.c_str());
  return ok;
}

} // namespace sdl
