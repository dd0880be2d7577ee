#include "platform/sdl/sound_check.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace sdl {

namespace {

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}

// ------------------------------------------------------------------- MPEG

struct FrameHeader {
  int version = 0; // 1: MPEG 1, 2: MPEG 2, 25: MPEG 2.5
  int layer = 0;   // 1, 2, 3
  int sampleRate = 0;
  std::size_t length = 0; // bytes, the header included
};

// One MPEG audio frame header (four bytes); false when the bytes cannot be
// one (no sync, a reserved version, layer, rate or emphasis, a free-format
// or bad bitrate).
bool readFrameHeader(const std::uint8_t* p, FrameHeader& h) {
  if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0) return false;
  static const int kVersions[4] = {25, 0, 2, 1};
  h.version = kVersions[(p[1] >> 3) & 3];
  h.layer = 4 - ((p[1] >> 1) & 3);
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  const int padding = (p[2] >> 1) & 1;
  if (h.version == 0 || h.layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
      (p[3] & 3) == 2)
    return false;
  static const int kBitrates[5][14] = {
      {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1, layer I
      {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1, layer II
      {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1, layer III
      {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2, layer I
      {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2, II and III
  };
  static const int kRates[3][3] = {
      {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  const int table = h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
  const long bitrate = kBitrates[table][bitrateIndex - 1] * 1000L;
  h.sampleRate = kRates[h.version == 1 ? 0 : h.version == 2 ? 1 : 2][rateIndex];
  if (h.layer == 1)
    h.length = std::size_t((12 * bitrate / h.sampleRate + padding) * 4);
  else if (h.layer == 3 && h.version != 1)
    h.length = std::size_t(72 * bitrate / h.sampleRate + padding);
  else
    h.length = std::size_t(144 * bitrate / h.sampleRate + padding);
  return h.length >= 4;
}

// How far a stream may start after its tag: some encoders leave padding.
constexpr std::size_t kFrameSearch = 4096;

// MPEG audio at the start of `p` (within the first few kilobytes): a frame
// header whose frame fits the stream and, when the stream goes on, is
// followed by another of the same kind.
bool checkMpegStream(const std::uint8_t* p, std::size_t size, std::uint64_t streamSize,
                     std::string& why) {
  const std::size_t searchEnd = size < kFrameSearch ? size : kFrameSearch;
  for (std::size_t at = 0; at + 4 <= searchEnd; ++at) {
    FrameHeader first;
    if (!readFrameHeader(p + at, first)) continue;
    if (at + first.length > streamSize) continue; // a frame longer than the file: not one
    // The stream, or the bytes read, end within this frame or right after
    // it: the one frame stands on its own.
    const std::size_t next = at + first.length;
    if (next + 4 > streamSize || next + 4 > size) return true;
    FrameHeader second;
    if (readFrameHeader(p + next, second) && second.version == first.version &&
        second.layer == first.layer && second.sampleRate == first.sampleRate)
      return true;
  }
  why = "no MPEG audio frame where the sound should start";
  return false;
}

// A tag longer than this is not a sound's: cover art is a few hundred
// kilobytes.
constexpr std::uint64_t kMaxTag = 4 * 1024 * 1024;

// The length of an ID3v2 tag at the start (0 when there is none); false
// when its header contradicts itself or it is longer than the file.
bool id3Length(const std::uint8_t* p, std::size_t size, std::uint64_t fileSize,
               std::uint64_t& length, std::string& why) {
  length = 0;
  if (size < 3 || std::memcmp(p, "ID3", 3) != 0) return true;
  if (size < 10) {
    why = "an ID3 tag cut short";
    return false;
  }
  if (p[3] < 2 || p[3] > 4 || p[4] == 0xff) {
    why = "an ID3 tag of an unknown version";
    return false;
  }
  std::uint64_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (p[i] & 0x80) {
      why = "an ID3 tag with a bad size";
      return false;
    }
    body = body << 7 | p[i];
  }
  length = 10 + body + ((p[5] & 0x10) ? 10 : 0);
  if (length >= fileSize) {
    why = "an ID3 tag with no sound after it";
    return false;
  }
  if (length > kMaxTag) {
    why = "an ID3 tag of " + std::to_string(length) + " bytes";
    return false;
  }
  return true;
}

// The frames of an ID3v2 tag (all of it in `p`, `length` bytes): each one's
// header names it and its size keeps it inside the tag, up to the padding.
// The decoders read these sizes as they stand.
bool checkId3Frames(const std::uint8_t* p, std::uint64_t length, std::string& why) {
  const int version = p[3];
  const std::uint8_t flags = p[5];
  if (flags & 0x80) {
    why = "an ID3 tag written unsynchronised, which the game does not read";
    return false;
  }
  std::uint64_t at = 10;
  const std::uint64_t end = length - ((flags & 0x10) ? 10 : 0);
  auto syncsafe = [](const std::uint8_t* q, std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (q[i] & 0x80) return false;
      v = v << 7 | q[i];
    }
    return true;
  };
  auto be = [](const std::uint8_t* q, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | q[i];
    return v;
  };
  if (version > 2 && (flags & 0x40)) { // an extended header first
    if (at + 4 > end) {
      why = "an ID3 extended header cut short";
      return false;
    }
    std::uint64_t ext = 0;
    if (version == 3) {
      ext = be(p + at, 4) + 4; // the size leaves itself out
    } else if (!syncsafe(p + at, ext)) {
      why = "an ID3 extended header with a bad size";
      return false;
    }
    if (ext < 4 || at + ext > end) {
      why = "an ID3 extended header that does not fit its tag";
      return false;
    }
    at += ext;
  }
  const int idLength = version == 2 ? 3 : 4;
  const int headerLength = version == 2 ? 6 : 10;
  while (at + std::uint64_t(headerLength) <= end) {
    const std::uint8_t* f = p + at;
    if (f[0] == 0) return true; // padding to the end of the tag
    for (int i = 0; i < idLength; ++i)
      if (!((f[i] >= 'A' && f[i] <= 'Z') || (f[i] >= '0' && f[i] <= '9'))) {
        why = "an ID3 frame with a bad name";
        return false;
      }
    std::uint64_t frame = 0;
    if (version == 2)
      frame = be(f + 3, 3);
    else if (version == 3)
      frame = be(f + 4, 4);
    else if (!syncsafe(f + 4, frame)) {
      why = "an ID3 frame with a bad size";
      return false;
    }
    if (frame == 0 || at + headerLength + frame > end) {
      why = "an ID3 frame that does not fit its tag";
      return false;
    }
    at += headerLength + frame;
  }
  return true;
}

// -------------------------------------------------------------------- WAV

bool checkWavFormat(const std::uint8_t* f, std::uint32_t size, std::string& why) {
  if (size < 16) {
    why = "a WAV format chunk cut short";
    return false;
  }
  std::uint16_t tag = le16(f);
  const unsigned channels = le16(f + 2);
  const std::uint32_t rate = le32(f + 4);
  const std::uint32_t byteRate = le32(f + 8);
  const unsigned blockAlign = le16(f + 12);
  const unsigned bits = le16(f + 14);
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000 || blockAlign == 0) {
    why = "a WAV of " + std::to_string(channels) + " channels at " + std::to_string(rate) +
          " Hz, block " + std::to_string(blockAlign);
    return false;
  }
  if (tag == 0xfffe) { // extensible: the real format in the sub-format's first two bytes
    if (size < 40 || le16(f + 16) < 22) {
      why = "an extensible WAV format chunk cut short";
      return false;
    }
    tag = le16(f + 24);
  }
  switch (tag) {
  case 1: // integer samples
  case 3: // floating-point samples
    if (!(tag == 1 ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                   : (bits == 32 || bits == 64)) ||
        blockAlign != channels * bits / 8 || byteRate != rate * blockAlign) {
      why = "a WAV whose sample size, block and byte rate do not agree";
      return false;
    }
    return true;
  case 2:    // Microsoft ADPCM
  case 0x11: // IMA ADPCM
    if (bits != 4) {
      why = "an ADPCM WAV that is not four bits a sample";
      return false;
    }
    return true;
  default:
    why = "a WAV of format " + std::to_string(tag) + ", which the game does not play";
    return false;
  }
}

bool checkWav(const std::uint8_t* p, std::size_t size, std::uint64_t fileSize, std::string& why) {
  bool haveFormat = false;
  std::uint64_t at = 12;
  while (at + 8 <= size) {
    const std::uint8_t* chunk = p + at;
    const std::uint32_t length = le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        why = "a WAV with its sound before its format";
        return false;
      }
      if (at + 8 >= fileSize || length == 0) {
        why = "a WAV with no sound in it";
        return false;
      }
      // SDL reads the sound whole, allocating what the chunk claims.
      if (at + 8 + length > fileSize) {
        why = "a WAV whose sound is longer than the file";
        return false;
      }
      return true;
    }
    if (at + 8 + length > fileSize) {
      why = "a WAV chunk that runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (haveFormat) {
        why = "a WAV with two format chunks";
        return false;
      }
      if (at + 8 + length > size) {
        why = "a WAV format chunk past the bytes read";
        return false;
      }
      if (!checkWavFormat(chunk + 8, length, why)) return false;
      haveFormat = true;
    }
    at += 8 + std::uint64_t(length) + (length & 1);
  }
  why = haveFormat ? "a WAV with no data chunk" : "a WAV with no format chunk";
  return false;
}

} // namespace

bool checkSoundHeader(const std::uint8_t* head, std::size_t size, std::uint64_t fileSize,
                      std::string& why) {
  if (size > fileSize) size = std::size_t(fileSize);
  if (size < 4) {
    why = "too short to be a sound";
    return false;
  }
  if (std::memcmp(head, "RIFF", 4) == 0) {
    if (size < 12 || std::memcmp(head + 8, "WAVE", 4) != 0) {
      why = "a RIFF file that is not a WAV";
      return false;
    }
    return checkWav(head, size, fileSize, why);
  }
  // The mixer picks its decoder by the first bytes, so a file of another kind
  // with MPEG-looking bytes further on would reach that decoder: refuse the
  // kinds it knows by their mark (FLAC, Ogg, MIDI, AIFF).
  for (const char* mark : {"fLaC", "OggS", "MThd", "FORM"})
    if (std::memcmp(head, mark, 4) == 0) {
      why = std::string("a \"") + mark + "\" file, neither an MP3 nor a WAV";
      return false;
    }
  std::uint64_t tag = 0;
  if (!id3Length(head, size, fileSize, tag, why)) return false;
  if (tag >= size) {
    why = "the sound after the ID3 tag is past the bytes read";
    return false;
  }
  if (tag > 0 && !checkId3Frames(head, tag, why)) return false;
  if (!checkMpegStream(head + tag, size - std::size_t(tag), fileSize - tag, why)) {
    if (tag == 0) why = "neither an MP3 nor a WAV";
    return false;
  }
  return true;
}

bool checkSoundFile(const std::string& path, std::string& why) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  const std::uint64_t fileSize = std::uint64_t(in.tellg());
  in.seekg(0);
  // The tag, when there is one, and the first frames after it.
  std::uint8_t start[10] = {};
  in.read(reinterpret_cast<char*>(start), std::streamsize(fileSize < 10 ? fileSize : 10));
  std::uint64_t tag = 0;
  if (!in || !id3Length(start, std::size_t(fileSize < 10 ? fileSize : 10), fileSize, tag, why)) {
    if (!in) why = "cannot be read";
    return false;
  }
  const std::uint64_t wanted = tag + kSoundHeadBytes;
  std::vector<std::uint8_t> head(std::size_t(fileSize < wanted ? fileSize : wanted));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
  if (!in) {
    why = "cannot be read";
    return false;
  }
  return checkSoundHeader(head.data(), head.size(), fileSize, why);
}

} // namespace sdl
