// SDL_mixer on the dummy audio driver: real decoding and channels, no sound.
#include "sdl_test_support.h"

#include "platform/sdl/mixer_api.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sound_check.h"

#include "engine/log.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace {

// A short mono 16-bit WAV of a quiet square wave.
void writeWav(const std::filesystem::path& file, double seconds) {
  const int rate = 22050;
  // The sample count drops any fraction. Two seconds give 44100 samples, which at two bytes each
  // make 88200 bytes of sound data.
  const std::uint32_t samples = std::uint32_t(seconds * rate);
  std::ofstream out(file, std::ios::binary);
  // These write the number's bytes as the machine holds them, which matches the little-endian
  // fields of a WAV on a little-endian machine.
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36, then two bytes for each sample.
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  // The order is fixed by the format: chunk size 16, encoding 1 (PCM), one channel, samples per
  // second, bytes per second, bytes per sample block, bits per sample. The comma operator keeps
  // the writes in that order.
  u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  out.write("data", 4);
  u32(samples * 2);
  // The sign changes every 50 samples, so one wave is 100 samples long, about 220 Hz at this rate.
  // The cast keeps the bit pattern of -2000, which a reader takes as a signed sample again.
  for (std::uint32_t i = 0; i < samples; ++i) u16(std::uint16_t((i / 50) % 2 ? 2000 : -2000));
}

class AudioOnDummyDevice : public ::testing::Test {
protected:
  void SetUp() override {
    // SDL reads this when the audio device is opened, so it has to be set before a test calls
    // create(). A test that wants another driver overwrites it first.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    root_ = sdltest::makeTempFolder("lumarelle-audio");
    // The sink takes the same lock as linesMentioning(), so a line logged from another thread
    // cannot change the vector while it is being counted.
    eng::setLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it is taken out before the fixture's members
    // are destroyed.
    eng::setLogSink(nullptr);
    std::filesystem::remove_all(root_);
  }
  int linesMentioning(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // Each matching line adds one, however often the text occurs in it. The tests use this to tell
    // "logged once" from "logged at every try".
    for (auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }
  std::filesystem::path root_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The game opens SDL_mixer itself when its sound starts: a machine without it,
// or with a library that lacks a function the game calls, gets one line that
// says which, and the game plays silently.
TEST_F(AudioOnDummyDevice, AMixerLibraryThatCannotServeIsRefusedWithItsReason) {
  // The two ways to fail: a file that does not exist, where the reason must at least name it, and
  // the C maths library, which opens well but has none of the mixer's functions, so the reason
  // must name the missing one.
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {{"libno-such-mixer.so.0", "libno-such-mixer.so.0"},
               {"libm.so.6", "libm.so.6 has no Mix_OpenAudio"}};
  for (const auto& c : cases) {
    sdl::MixerApi table;
    EXPECT_FALSE(sdl::loadMixer(c.file, table)) << c.file;
    // A refused library must not leave a function pointer behind that a caller could take for a
    // usable one.
    EXPECT_EQ(table.OpenAudio, nullptr) << c.file;
    EXPECT_EQ(linesMentioning(std::string("SDL_mixer cannot be loaded (") + c.reason), 1) << c.file;
  }
  sdl::MixerApi table;
  EXPECT_TRUE(sdl::loadMixer("libSDL2_mixer-2.0.so.0", table));
  EXPECT_NE(table.VolumeMusic, nullptr);
}

TEST_F(AudioOnDummyDevice, EffectsPlayAndStopTogether) {
  auto backend = sdl::SdlAudio::create();
  // create() returns a backend even when no device opens, so a null check alone would not do. The
  // cast tells the real mixer backend from the silent one.
  auto* audio = dynamic_cast<sdl::SdlAudio*>(backend.get());
  ASSERT_NE(audio, nullptr) << "the dummy driver should open";
  // Two seconds is long enough for the effect that does not loop to be still playing when the
  // channels are counted.
  writeWav(root_ / "tick.wav", 2.0);
  std::string tick = (root_ / "tick.wav").string();
  audio->playEffect(tick, false);
  audio->playEffect(tick, true); // the same decoded sound on a second channel
  EXPECT_EQ(audio->effectsPlaying(), 2);
  audio->stopAllEffects();
  EXPECT_EQ(audio->effectsPlaying(), 0);
}

// A whole game's effects do not all stay decoded: those played longest ago
// go beyond the limit, but never one still playing.
TEST_F(AudioOnDummyDevice, DecodedEffectsStayWithinTheirLimitAndNoneThatPlaysGoes) {
  auto backend = sdl::SdlAudio::create();
  auto* audio = dynamic_cast<sdl::SdlAudio*>(backend.get());
  ASSERT_NE(audio, nullptr) << "the dummy driver should open";
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    files.push_back((root_ / ("effect" + std::to_string(i) + ".wav")).string());
    writeWav(files.back(), 12.0);
  }
  // This sound was played longest ago in every later round, so by age alone it would be the first
  // to go. Only the fact that it still plays keeps it.
  audio->playEffect(files[0], true); // on the first channel all along
  // The decoded size is measured, not worked out from the WAV, because the mixer converts sounds
  // to the device's own format.
  std::size_t one = audio->effectBytes();
  ASSERT_GT(one, 0u);
  for (std::size_t i = 1; i < files.size(); ++i) {
    audio->playEffect(files[i], false);
    // Passing -1 only asks for the number of channels. Halting all but channel 0 leaves the looped
    // effect as the one sound in use, so the others may be dropped in the next round.
    for (int ch = 1; ch < Mix_AllocateChannels(-1); ++ch) Mix_HaltChannel(ch);
    // The looped sound and the one just started are both playing and cannot go, so two sounds are
    // allowed even if they alone exceed the limit.
    EXPECT_LE(audio->effectBytes(), std::max(sdl::SdlAudio::kEffectBytesLimit, 2 * one));
  }
  // Proves that something was really dropped, since the byte check would also pass if all twelve
  // sounds fitted.
  EXPECT_LT(audio->effectsKept(), files.size());
  EXPECT_EQ(audio->effectsPlaying(), 1); // the looped one plays on
  // One that went is decoded again when played again.
  audio->playEffect(files[1], false);
  EXPECT_EQ(audio->effectsPlaying(), 2);
}

TEST_F(AudioOnDummyDevice, MissingOrBrokenFilesPlayNothingAndAreLoggedOnce) {
  auto backend = sdl::SdlAudio::create();
  auto* audio = dynamic_cast<sdl::SdlAudio*>(backend.get());
  ASSERT_NE(audio, nullptr);
  std::string missing = (root_ / "missing.mp3").string();
  std::string broken = (root_ / "broken.mp3").string();
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // played. It starts like an ID3 tag but holds no audio.
  std::ofstream(broken) << "ID3 this is no sound at all";
  // Three rounds show that a failure is remembered. The missing file is tried both as an effect
  // and as music, and each kind logs its own single line.
  for (int i = 0; i < 3; ++i) {
    audio->playEffect(missing, false);
    audio->playEffect(broken, true);
    audio->playMusic(missing, true);
  }
  EXPECT_EQ(audio->effectsPlaying(), 0);
  EXPECT_FALSE(audio->musicPlaying());
  EXPECT_EQ(linesMentioning("sound cannot be played: " + missing), 1);
  EXPECT_EQ(linesMentioning("sound cannot be played: " + broken), 1);
  EXPECT_EQ(linesMentioning("music cannot be played: " + missing), 1);
}

// The look at a sound's header before SDL_mixer sees it: every sound of the
// content pack passes, and so do a plain MP3 and WAV; files that are not what
// they claim are refused with a reason.
TEST(SoundHeaders, SoundFilesPassAndOthersAreRefusedWithAReason) {
  using Bytes = std::string;
  // MPEG 1 layer III, 128 kbit/s, 44.1 kHz: 417-byte frames.
  auto frames = [](int n, Bytes header = "\xff\xfb\x90\x64") {
    // A frame is 144 * 128000 / 44100 = 417 bytes, rounded down: 4 of header and 413 of filler.
    // The filler has no 0xff byte, so it cannot be mistaken for the start of a frame.
    Bytes out;
    for (int i = 0; i < n; ++i) out += header + Bytes(413, '\x55');
    return out;
  };
  // The explicit length keeps the zero bytes, which would otherwise end the string. The body is 20
  // bytes, so a size of 00 00 00 14 fits it exactly.
  auto id3 = [](Bytes size) { return Bytes("ID3\x04\x00\x00", 6) + size + Bytes(20, '\0'); };
  auto u32 = [](std::uint32_t v) { return Bytes(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return Bytes(reinterpret_cast<const char*>(&v), 2); };
  auto fmt = [&](std::uint16_t tag, std::uint16_t channels, std::uint16_t block,
                 std::uint16_t bits) {
    return "fmt " + u32(16) + u16(tag) + u16(channels) + u32(22050) + u32(22050u * block) +
           u16(block) + u16(bits);
  };
  auto wav = [&](Bytes chunks) {
    // The size counts the four letters "WAVE" and the chunks, but not the 8 bytes before them.
    return "RIFF" + u32(std::uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
  };
  const Bytes data = "data" + u32(8) + Bytes(8, '\x10');

  struct Case {
    const char* what;
    Bytes bytes;
    const char* why; // nullptr: a sound
  };
  // Each bad entry breaks one rule. ID3 sizes use seven bits a byte, so 0x80 is invalid. Header
  // byte 0xf9 selects the reserved layer and 0xf0 the forbidden bitrate index 15. Two 16-bit
  // channels need blocks of 4 bytes, not 2. A data size of 0xfffffff0 would wrap round if added to
  // an offset in 32 bits. A lone frame passes because the file ends right after it, while a frame
  // followed by other bytes does not.
  const std::vector<Case> cases = {
      {"MP3 frames", frames(3), nullptr},
      {"MP3 after an ID3 tag", id3(Bytes("\x00\x00\x00\x14", 4)) + frames(2), nullptr},
      {"one MP3 frame alone", frames(1), nullptr},
      {"WAV", wav(fmt(1, 1, 2, 16) + data), nullptr},
      {"nothing", "", "too short"},
      {"text", "this is no sound at all", "neither an MP3 nor a WAV"},
      {"an ID3 tag with a bad size", id3(Bytes("\x00\x00\x80\x14", 4)) + frames(2), "bad size"},
      {"an ID3 frame that runs past its tag",
       Bytes("ID3\x04\x00\x00\x00\x00\x00\x0aTIT2\x00\xf8\xff\xff\x00\x00", 16) + frames(2),
       "bad size"},
      {"an ID3 frame longer than its tag",
       Bytes("ID3\x03\x00\x00\x00\x00\x00\x0aTIT2\x00\x00\x01\x00\x00\x00", 16) + frames(2),
       "does not fit"},
      {"an ID3 tag and nothing after", id3(Bytes("\x00\x00\x00\x14", 4)), "no sound after"},
      {"an ID3 tag and text", id3(Bytes("\x00\x00\x00\x14", 4)) + "no frames here, just words",
       "no MPEG audio frame"},
      {"a reserved layer", frames(3, "\xff\xf9\x90\x64"), "neither"},
      {"a bad bitrate", frames(3, "\xff\xfb\xf0\x64"), "neither"},
      {"a frame followed by no frame",
       Bytes("\xff\xfb\x90\x64") + Bytes(413, '\x55') + Bytes(900, 'x'), "neither"},
      {"RIFF but not WAVE", "RIFF" + u32(4) + "AVI ", "not a WAV"},
      {"a FLAC with MP3 frames further on", "fLaC" + Bytes(40, '\0') + frames(3), "\"fLaC\""},
      {"WAV data before its format", wav(data + fmt(1, 1, 2, 16)), "before its format"},
      {"WAV block that does not fit its samples", wav(fmt(1, 2, 2, 16) + data), "do not agree"},
      {"WAV of no channels", wav(fmt(1, 0, 2, 16) + data), "0 channels"},
      {"WAV of another encoding", wav(fmt(0x55, 1, 2, 16) + data), "does not play"},
      {"WAV chunk past the end", wav("LIST" + u32(5000) + "abcd" + data), "past the end"},
      {"WAV without data", wav(fmt(1, 1, 2, 16)), "no data chunk"},
      {"WAV claiming more sound than it holds",
       wav(fmt(1, 1, 2, 16) + "data" + u32(0xfffffff0u) + Bytes(8, '\x10')),
       "longer than the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const bool ok = sdl::checkSoundHeader(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                          c.bytes.size(), c.bytes.size(), why);
    if (!c.why) {
      EXPECT_TRUE(ok) << why;
    } else {
      EXPECT_FALSE(ok);
      // Only a fragment has to match, so a message can be reworded around it.
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }

  int sounds = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(LUMARELLE_SOURCE_DIR "/content")) {
    const auto ext = e.path().extension();
    if (ext != ".mp3" && ext != ".wav") continue;
    ++sounds;
    std::string why;
    EXPECT_TRUE(sdl::checkSoundFile(e.path().string(), why)) << e.path() << ": " << why;
  }
  // Without this the loop would pass even if it found no sound at all.
  EXPECT_GT(sounds, 0);
}

TEST_F(AudioOnDummyDevice, MusicLoopsWithItsVolume) {
  auto backend = sdl::SdlAudio::create();
  auto* audio = dynamic_cast<sdl::SdlAudio*>(backend.get());
  ASSERT_NE(audio, nullptr);
  writeWav(root_ / "tune.wav", 1.0);
  // Set before the music starts: a volume of zero must neither keep it from starting nor count as
  // stopped.
  audio->setMusicVolume(0.0f);
  audio->playMusic((root_ / "tune.wav").string(), true);
  EXPECT_TRUE(audio->musicPlaying());
  EXPECT_FLOAT_EQ(audio->musicVolume(), 0.0f); // still playing, silently
  audio->setMusicVolume(1.0f);
  EXPECT_FLOAT_EQ(audio->musicVolume(), 1.0f);
  audio->setMusicVolume(0.5f);
  // SDL_mixer keeps volumes as whole steps from 0 to 128, so a value read back may be off by up to
  // a step, about 0.008.
  EXPECT_NEAR(audio->musicVolume(), 0.5f, 0.01f);
  audio->setMusicVolume(7.0f); // out of range: clamped
  // The volume was 0.5 before, so reading 1 shows that the value was clamped and not ignored.
  EXPECT_FLOAT_EQ(audio->musicVolume(), 1.0f);
  audio->stopMusic();
  EXPECT_FALSE(audio->musicPlaying());
}

TEST_F(AudioOnDummyDevice, NoDeviceMeansSilentAudio) {
  // Replaces the dummy driver chosen in SetUp(), in time for create().
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto backend = sdl::SdlAudio::create();
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(dynamic_cast<sdl::SdlAudio*>(backend.get()), nullptr);
  EXPECT_EQ(linesMentioning("playing silently"), 1);
  backend->playEffect((root_ / "x.mp3").string(), false); // harmless
  backend->setMusicVolume(0.3f);
}

} // namespace

// Which drivers a machine without SDL_AUDIODRIVER tries: never the ones that
// play nowhere, and none that would go to ALSA without a device to open (it
// prints its own errors and makes giving up slow).
TEST(AudioDrivers, OnlyThoseThatCanPlaySomewhere) {
  const std::vector<std::string> sdlOrder = {"pulseaudio", "alsa", "sndio", "pipewire",
                                             "dsp",        "disk", "dummy"};
  EXPECT_EQ(sdl::audioDriversToTry(sdlOrder, true),
            (std::vector<std::string>{"pulseaudio", "alsa", "sndio", "pipewire", "dsp"}));
  // Without an ALSA device both "alsa" and "sndio" drop out as well. The rest keep SDL's order.
  EXPECT_EQ(sdl::audioDriversToTry(sdlOrder, false),
            (std::vector<std::string>{"pulseaudio", "pipewire", "dsp"}));
  // When nothing is left the list stays empty; it does not fall back to the dummy driver.
  EXPECT_TRUE(sdl::audioDriversToTry({"disk", "dummy"}, true).empty());
}
