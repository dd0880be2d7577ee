#include "platform/sdl/resident_memory.h"

#include <fstream>
#include <mutex>
#include <sstream>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sdl {

void tuneAllocatorForWindow() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    // A picture of 64 x 64 is 16 KB, a whole screen's 2.4 MB: blocks from a
    // quarter of a megabyte on are pictures, textures, sounds and frames.
    // Setting the limit also keeps glibc from raising it each time such a
    // block is freed, and the heap is trimmed from its default threshold.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The decode workers and the driver's threads allocate little of their
    // own that lives; two arenas serve them.
    mallopt(M_ARENA_MAX, 2);
  });
#endif
}

namespace {

// "7f00-7f80 r-xp 00000000 08:01 1234   /usr/lib/libX.so": the range, the
// permissions and the path of a mapping; false for any other line.
bool readHeader(const std::string& line, MappedRange& range, std::string& perms,
                std::string& path) {
  std::istringstream in(line);
  std::string span, offset, device, inode;
  if (!(in >> span >> perms >> offset >> device >> inode)) return false;
  auto dash = span.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == span.size() || perms.size() != 4)
    return false;
  try {
    std::size_t used = 0;
    range.begin = std::stoull(span.substr(0, dash), &used, 16);
    if (used != dash) return false;
    range.end = std::stoull(span.substr(dash + 1), &used, 16);
    if (used != span.size() - dash - 1) return false;
  } catch (const std::exception&) {
    return false;
  }
  std::getline(in >> std::ws, path);
  return range.end > range.begin;
}

} // namespace

std::vector<MappedRange> readOnlyCodeRanges(std::istream& smaps, const std::string& library) {
  std::vector<MappedRange> out;
  MappedRange current;
  bool candidate = false; // the current mapping is one of the library's, read-only, private
  long anonymousKb = -1;  // -1: its figure not seen (yet)
  auto finish = [&] {
    if (candidate && anonymousKb == 0) out.push_back(current);
    candidate = false;
    anonymousKb = -1;
  };
  std::string line;
  while (std::getline(smaps, line)) {
    // Figures are "Name: value"; any other line starts a mapping, which
    // counts only when its header can be read.
    const auto colon = line.find(':'), space = line.find_first_of(" \t");
    if (colon == std::string::npos || (space != std::string::npos && space < colon)) {
      finish();
      MappedRange range;
      std::string perms, path;
      if (!readHeader(line, range, perms, path)) continue;
      current = range;
      const auto slash = path.rfind('/');
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      candidate = !library.empty() && !path.empty() && path[0] == '/' &&
                  name.find(library) != std::string::npos && perms[1] != 'w' && perms[3] == 'p';
      continue;
    }
    if (line.rfind("Anonymous:", 0) == 0) {
      std::istringstream in(line.substr(10));
      long kb = -1;
      anonymousKb = (in >> kb) && kb >= 0 ? kb : 1; // unreadable: keep the mapping
    }
  }
  finish();
  return out;
}

std::size_t releaseLibraryPages(const std::string& library) {
#if defined(__linux__)
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return 0;
  std::size_t bytes = 0;
  for (const MappedRange& r : readOnlyCodeRanges(smaps, library))
    if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0)
      bytes += r.end - r.begin;
  return bytes;
#else
  (void)library;
  return 0;
#endif
}

} // namespace sdl
