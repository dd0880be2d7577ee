// The look a sound file gets before SDL_mixer decodes it: what the game
// plays is MP3 (MPEG audio frames, perhaps after an ID3v2 tag) and WAV
// (RIFF/WAVE with a format and a data chunk). Anything else, or a header that
// contradicts itself, is refused with a reason and the sound stays silent,
// so the decoders only ever see files that are what they claim to be.
//
// Nothing here uses SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sdl {

// How many bytes of a file's start (after its ID3 tag, which it wants whole)
// `checkSoundHeader` wants to see (more do no harm; fewer are enough for a
// short file).
constexpr std::size_t kSoundHeadBytes = 64 * 1024;

// Checks the start of a sound file: `head` holds its first `size` bytes and
// `fileSize` is the whole file's length. False with `why` when the file is
// neither a sound MPEG audio stream (after an ID3v2 tag whose frames fit it)
// nor a sound WAV.
bool checkSoundHeader(const std::uint8_t* head, std::size_t size, std::uint64_t fileSize,
                      std::string& why);

// Reads the start of the file and checks it; false with `why` also when the
// file cannot be read.
bool checkSoundFile(const std::string& path, std::string& why);

} // namespace sdl
