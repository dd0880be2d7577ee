#include "platform/sdl/picture_encode.h"

#include "engine/temp_names.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <system_error>
#include <unistd.h>
#include <vector>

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

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* body,
              std::size_t length) {
  putBigEndian(out, std::uint32_t(length));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body, body + length);
  putBigEndian(out, std::uint32_t(crc32(0, out.data() + start, uInt(length + 4))));
}

// One band of rows, unfiltered, as raw deflate blocks. A band before the
// last ends on a byte boundary without the final block, so the bands follow
// one another as a single stream; each starts afresh, with nothing to refer
// back to. Empty on failure.
struct Band {
  std::vector<std::uint8_t> deflated;
  uLong adler = 1;
  std::size_t rawLength = 0;
};

Band deflateBand(const PixelRows& rows, int y0, int y1, bool last) {
  const std::size_t rowBytes = std::size_t(rows.width) * (rows.alpha ? 4 : 3);
  Band band;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * std::size_t(y1 - y0));
  for (int y = y0; y < y1; ++y) {
    raw.push_back(0); // no filter
    const std::uint8_t* row = rows.pixels + std::size_t(y) * rows.pitch;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  band.rawLength = raw.size();
  band.adler = adler32(1, raw.data(), uInt(raw.size()));
  z_stream z{};
  // The level libpng's fast writing takes.
  if (deflateInit2(&z, 3, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  band.deflated.resize(deflateBound(&z, uLong(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = uInt(raw.size());
  z.next_out = band.deflated.data();
  z.avail_out = uInt(band.deflated.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  const bool whole = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  band.deflated.resize(whole ? band.deflated.size() - z.avail_out : 0);
  deflateEnd(&z);
  if (!whole) band.deflated.clear();
  return band;
}

// A picture taken while the game plays: its bands are compressed on threads
// of their own at once and joined into one PNG, unfiltered, as libpng's fast
// writing does. False when the picture is too small to be worth it or a band
// could not be made (then libpng writes it).
bool encodeInBands(const PixelRows& rows, std::vector<std::uint8_t>& png) {
  constexpr int kRowsPerBand = 64, kMostBands = 4;
  const int bands = std::min(kMostBands, rows.height / kRowsPerBand);
  const std::size_t rowBytes = std::size_t(rows.width) * (rows.alpha ? 4 : 3);
  if (bands < 2 || (rowBytes + 1) * std::size_t(rows.height) > 0x7fffffffu) return false;
  std::vector<std::future<Band>> later;
  std::vector<Band> done(static_cast<std::size_t>(bands));
  try {
    for (int b = 1; b < bands; ++b)
      later.push_back(std::async(std::launch::async, deflateBand, std::cref(rows),
                                 rows.height * b / bands, rows.height * (b + 1) / bands,
                                 b == bands - 1));
  } catch (const std::system_error&) {
    for (auto& f : later) f.wait();
    return false; // no threads to be had
  }
  done[0] = deflateBand(rows, 0, rows.height / bands, false);
  for (int b = 1; b < bands; ++b) done[std::size_t(b)] = later[std::size_t(b - 1)].get();
  std::vector<std::uint8_t> idat = {0x78, 0x5e}; // deflate, 32K window, a fast level
  uLong adler = 1;
  for (const Band& band : done) {
    if (band.deflated.empty()) return false;
    idat.insert(idat.end(), band.deflated.begin(), band.deflated.end());
    adler = adler32_combine(adler, band.adler, z_off_t(band.rawLength));
  }
  putBigEndian(idat, std::uint32_t(adler));
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  png.assign(kSignature, kSignature + 8);
  std::vector<std::uint8_t> header;
  putBigEndian(header, std::uint32_t(rows.width));
  putBigEndian(header, std::uint32_t(rows.height));
  header.insert(header.end(), {8, std::uint8_t(rows.alpha ? 6 : 2), 0, 0, 0});
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", idat.data(), idat.size());
  putChunk(png, "IEND", nullptr, 0);
  return true;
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
  if (rows.fast) {
    std::vector<std::uint8_t> png;
    if (encodeInBands(rows, png)) {
      errno = 0;
      if (std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fflush(out) != 0) {
        why = systemError("cannot be written", errno ? errno : EIO);
        return false;
      }
      return true;
    }
    image.flags |= PNG_IMAGE_FLAG_FAST;
  }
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
