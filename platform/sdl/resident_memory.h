// What a window's run keeps in memory beyond its own data.
//
// The allocator: pictures and textures are large blocks that come and go
// screen by screen. glibc by default serves blocks it has freed once from its
// heap thereafter, where the gaps they leave are seldom given back; and every
// thread that allocates may get a heap (an arena) of its own. A window's run
// gives large blocks their own mappings, returned to the system when freed,
// and keeps to a few arenas.
//
// Library code: Mesa's software OpenGL links LLVM, whose start-up (its global
// constructors, spread over the whole library) and first compilations touch
// some 50 MB of its code. Those pages stay counted in the process's memory
// although most are never run again. Once the drawing states are compiled,
// the pages of its read-only mappings are let go; whatever runs again is
// mapped again from the page cache. Only mappings that can never have been
// written (no private copy of any page) are let go, so nothing changes but
// where the pages are read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace sdl {

// Large blocks in mappings of their own, at most a few arenas. Once per
// process, before the window's threads start; later calls do nothing.
void tuneAllocatorForWindow();

struct MappedRange {
  std::uintptr_t begin = 0, end = 0;
  bool operator==(const MappedRange&) const = default;
};

// From the text of /proc/PID/smaps: the private mappings of files whose name
// contains `library` that are not writable and hold no private copy of a page
// (no "Anonymous" kilobytes), so that letting their pages go loses nothing.
// Lines it cannot read are skipped.
std::vector<MappedRange> readOnlyCodeRanges(std::istream& smaps, const std::string& library);

// Lets this process's resident pages of those mappings go; returns the bytes
// of the ranges let go (0 where the system has no such file or call).
std::size_t releaseLibraryPages(const std::string& library);

} // namespace sdl
