// Pictures written to files: screenshots, photos of the screen, the shots of
// a walkthrough. PNG, 8 bits a channel, with libpng (as the decoder beside
// this file); a photo taken while the game plays deflated by zlib in bands on
// several threads.
//
// A file is written under a temporary name in the target's folder and only
// renamed into place once it is whole, so a failed write (no such folder,
// disk full) never leaves a half picture behind, nor spoils an older one of
// the same name.
//
// Nothing here uses SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sdl {

// Pixels to write: rows top to bottom, `pitch` bytes from one row's start to
// the next (at least width x channels). With `alpha`, four bytes a pixel:
// red, green, blue, alpha; without, three: red, green, blue.
struct PixelRows {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::size_t pitch = 0;
  bool alpha = true;
  // Speed before size: a photo taken while the game plays is left unfiltered
  // and deflated at zlib's fastest level on several threads, several times
  // quicker than libpng's best, into a somewhat larger file.
  bool fast = false;
};

// Starts the threads a photo taken while the game plays is deflated on
// (else its first write starts them), for a photo that is coming.
void startPhotoThreads();

// Writes the PNG to an open stream, flushed but left open. False with `why`
// when the rows make no picture or the stream cannot take the bytes.
bool writePng(std::FILE* out, const PixelRows& rows, std::string& why);

// Writes the PNG as the file `path`, in place of any file of that name. False
// with `why` (to be logged with the path) when the folder is missing or not
// writable, the disk is full, or the name cannot be taken; nothing is left
// then but what was there before.
bool savePngFile(const std::string& path, const PixelRows& rows, std::string& why);

} // namespace sdl
