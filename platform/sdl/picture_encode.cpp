#include "platform/sdl/picture_encode.h"

#include "engine/temp_names.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

// Writes what the stream took and reports a failed write as libpng's path
// does: the system's reason when there is one.
bool writeBytes(std::FILE* out, const void* bytes, std::size_t size, std::string& why) {
  errno = 0;
  if (std::fwrite(bytes, 1, size, out) == size) return true;
  const int err = errno;
  why = err ? systemError("cannot be written", err) : std::string("cannot be written");
  return false;
}

void putBigEndian(std::uint8_t* at, std::uint32_t v) {
  at[0] = std::uint8_t(v >> 24), at[1] = std::uint8_t(v >> 16);
  at[2] = std::uint8_t(v >> 8), at[3] = std::uint8_t(v);
}

// A run of a chunk's data, with its own check when that is worked out
// already (a photo's band, on the thread that packed it).
struct Piece {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  const uLong* crc = nullptr;
};

// One chunk: its length, its type, its data (the pieces laid end to end) and
// the check over type and data. False with `why` when the data is too long
// for a chunk or cannot be written.
bool writeChunk(std::FILE* out, const char type[4], const std::vector<Piece>& pieces,
                std::string& why) {
  std::uint8_t head[8], tail[4];
  std::memcpy(head + 4, type, 4);
  uLong crc = ::crc32(0, head + 4, 4);
  std::size_t size = 0;
  auto add = [&](const Piece& p) {
    size += p.size;
    crc = p.crc ? ::crc32_combine(crc, *p.crc, z_off_t(p.size)) : ::crc32_z(crc, p.data, p.size);
  };
  for (const Piece& p : pieces) add(p);
  if (size > 0x7fffffffu) {
    why = "cannot be encoded: too large";
    return false;
  }
  putBigEndian(head, std::uint32_t(size));
  putBigEndian(tail, std::uint32_t(crc));
  if (!writeBytes(out, head, 8, why)) return false;
  for (const Piece& p : pieces)
    if (p.size && !writeBytes(out, p.data, p.size, why)) return false;
  return writeBytes(out, tail, 4, why);
}

// A band of rows deflated on its own: raw deflate, ended on a byte boundary
// (a sync flush) so that the bands laid end to end make one stream, the last
// band closing it.
constexpr int kMaxBands = 32, kMaxThreads = 8;

struct Band {
  int firstRow = 0, endRow = 0;
  bool last = false;
  std::vector<std::uint8_t> packed;
  uLong crc = 0;          // over `packed` alone
  uLong adler = 1;        // over this band's bytes alone
  std::size_t length = 0; // of those bytes
  bool ok = false;
};

// A thread's deflater and output room, kept from band to band and photo to
// photo: each is a few hundred kilobytes of fresh pages to fill otherwise.
struct Deflater {
  z_stream z{};
  bool ready = false;
  std::size_t room = 0;
  std::unique_ptr<std::uint8_t[]> packed;
  Deflater() { ready = deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // Runs a window's worth of bytes through it, so that its tables are in
  // memory before the first photo's bands.
  void warm() {
    if (!ready) return;
    static const std::uint8_t kZeros[32 * 1024] = {};
    std::uint8_t out[1024];
    z.next_in = const_cast<Bytef*>(kZeros);
    z.avail_in = sizeof kZeros;
    z.next_out = out;
    z.avail_out = sizeof out;
    deflate(&z, Z_FINISH);
    deflateReset(&z);
  }
};

void deflateBand(const PixelRows& rows, std::size_t rowBytes, Band& band, Deflater& d) {
  if (!d.ready || deflateReset(&d.z) != Z_OK) return;
  z_stream& z = d.z;
  const std::size_t count = std::size_t(band.endRow - band.firstRow);
  band.length = (rowBytes + 1) * count;
  // Only what the stream fills is ever touched of this.
  const std::size_t room = deflateBound(&z, uLong(band.length)) + 16;
  if (room > d.room) {
    d.packed.reset(new (std::nothrow) std::uint8_t[room]);
    d.room = d.packed ? room : 0;
    if (!d.packed) return;
  }
  std::uint8_t* packed = d.packed.get();
  z.next_out = packed;
  z.avail_out = uInt(room);
  // Each row goes in as PNG stores it, straight from the pixels: a filter
  // byte (none: the game's large flat areas pack best as they are), then the
  // row.
  static const Bytef kNoFilter = 0;
  bool ok = true;
  for (std::size_t y = 0; y < count && ok; ++y) {
    const Bytef* row = rows.pixels + (band.firstRow + y) * rows.pitch;
    band.adler = ::adler32(::adler32(band.adler, &kNoFilter, 1), row, uInt(rowBytes));
    const bool lastRow = y + 1 == count;
    z.next_in = const_cast<Bytef*>(&kNoFilter);
    z.avail_in = 1;
    ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
    z.next_in = const_cast<Bytef*>(row);
    z.avail_in = uInt(rowBytes);
    const int flush = !lastRow ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
    const int rc = ok ? deflate(&z, flush) : Z_STREAM_ERROR;
    ok = flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
  }
  band.ok = ok && z.avail_out > 0;
  band.packed.assign(packed, packed + z.total_out);
  band.crc = ::crc32_z(0, band.packed.data(), band.packed.size());
}

// The threads that deflate photos in bands, kept once started with their
// deflaters: starting them costs a photo about as much as a tenth of its
// encoding, and a fresh deflater as much again. They live as long as the
// process (a photo may still be written while it ends), idle but for a
// photo's bands.
class BandThreads {
public:
  static BandThreads& get() {
    static BandThreads* threads = new BandThreads; // never destroyed: see above
    return *threads;
  }
  // Starts threads up to `count`; false when none more can be had.
  bool start(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (started_ < count) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        return false;
      }
      ++started_;
    }
    return true;
  }
  using Work = std::function<void(Deflater&)>;
  // Runs `work` on up to `helpers` of the threads (as they come free), each
  // with its deflater; on the caller, with a deflater of its own, when
  // there are none. Returns when every run has returned.
  void run(const Work& work, int helpers) {
    std::unique_lock<std::mutex> lock(mutex_);
    helpers = std::min(helpers, started_);
    if (helpers == 0) {
      lock.unlock();
      Deflater own;
      work(own);
      return;
    }
    int left = helpers;
    for (int i = 0; i < helpers; ++i)
      tasks_.push_back([&work, &left, this](Deflater& d) {
        work(d);
        std::lock_guard<std::mutex> done(mutex_);
        if (--left == 0) finished_.notify_all();
      });
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    finished_.wait(lock, [&] { return left == 0; });
  }

private:
  void serve() {
    Deflater own;
    own.warm();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !tasks_.empty(); });
      Work task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task(own);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Work> tasks_;
  int started_ = 0;
};

// The photo taken while the game plays: rows unfiltered, deflated at zlib's
// fastest level in bands on several threads at once, the bands one stream
// in a single IDAT chunk. About a quarter of the time of libpng's fast path
// for the game's screens, into a file a few per cent larger.
bool writeFastPng(std::FILE* out, const PixelRows& rows, std::size_t channels, std::string& why) {
  const std::size_t rowBytes = std::size_t(rows.width) * channels;
  if (rowBytes + 1 > std::size_t(UINT_MAX) / std::size_t(rows.height)) {
    why = "cannot be encoded: too large";
    return false;
  }
  // Bands of at least 32 rows, at most 32 of them, taken in turn by a few
  // threads: a screen's busy parts (faces, glitter) pack several times
  // slower than its flat ones, and small bands keep the threads about
  // equally busy.
  const int bands = std::clamp(rows.height / 32, 1, kMaxBands);
  std::vector<Band> band(static_cast<std::size_t>(bands));
  for (int i = 0; i < bands; ++i) {
    band[i].firstRow = rows.height * i / bands;
    band[i].endRow = rows.height * (i + 1) / bands;
    band[i].last = i == bands - 1;
  }
  std::atomic<int> next{0};
  auto work = [&](Deflater& d) {
    for (int i; (i = next.fetch_add(1)) < bands;) deflateBand(rows, rowBytes, band[i], d);
  };
  const int helpers = std::min(bands, kMaxThreads);
  BandThreads& threads = BandThreads::get();
  threads.start(helpers); // no more to be had: the bands are done by those there are
  threads.run(work, helpers);
  // The bands go out as they are, in one IDAT chunk between the stream's
  // header and its check: the chunk's check is put together from theirs.
  static const std::uint8_t kZlibHeader[2] = {0x78, 0x01}; // deflate, 32 KiB window, fastest
  uLong adler = 1;
  std::vector<Piece> stream = {{kZlibHeader, sizeof kZlibHeader}};
  stream.reserve(band.size() + 2);
  for (const Band& b : band) {
    if (!b.ok) {
      why = "cannot be encoded: out of memory";
      return false;
    }
    adler = ::adler32_combine(adler, b.adler, z_off_t(b.length));
    stream.push_back({b.packed.data(), b.packed.size(), &b.crc});
  }
  std::uint8_t check[4];
  putBigEndian(check, std::uint32_t(adler));
  stream.push_back({check, 4});
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::uint8_t header[13];
  putBigEndian(header, std::uint32_t(rows.width));
  putBigEndian(header + 4, std::uint32_t(rows.height));
  header[8] = 8;                            // bits a channel
  header[9] = rows.alpha ? 6 : 2;           // colour type: RGBA or RGB
  header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, not interlaced
  return writeBytes(out, kSignature, 8, why) && writeChunk(out, "IHDR", {{header, 13}}, why) &&
         writeChunk(out, "IDAT", stream, why) && writeChunk(out, "IEND", {}, why);
}

// The picture through libpng's simplified writer, at its usual compression.
bool writeWithLibpng(std::FILE* out, const PixelRows& rows, std::string& why) {
  // libpng's simplified writer keeps its error jumps inside libpng itself:
  // nothing of ours lies between its setjmp and longjmp.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(rows.width);
  image.height = png_uint_32(rows.height);
  image.format = rows.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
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
  return true;
}

} // namespace

void startPhotoThreads() {
  BandThreads::get().start(kMaxThreads);
}

bool writePng(std::FILE* out, const PixelRows& rows, std::string& why) {
  const std::size_t channels = rows.alpha ? 4 : 3;
  if (!rows.pixels || rows.width <= 0 || rows.height <= 0 ||
      rows.pitch < std::size_t(rows.width) * channels || rows.pitch > std::size_t(INT_MAX)) {
    why = "no picture to write";
    return false;
  }
  if (rows.fast) {
    if (!writeFastPng(out, rows, channels, why)) return false;
  } else if (!writeWithLibpng(out, rows, why)) {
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
