// The game's audio player: background music with a volume that keeps playing
// across scene changes, and fire-and-forget effects. Names are looked up
// through the search paths; every play and stop goes to the trace.
#pragma once

#include "engine/services.h"

#include <string>

namespace eng {

class FileUtils;

class AudioPlayer {
public:
  AudioPlayer(AudioBackend& backend, FileUtils& files) : backend_(backend), files_(files) {}
  void playBackgroundMusic(const std::string& file, bool loop);
  void stopBackgroundMusic();
  void setBackgroundMusicVolume(float volume);
  float getBackgroundMusicVolume() const { return musicVolume_; }
  const std::string& currentMusic() const { return music_; }
  void playEffect(const std::string& file, bool loop = false);
  // Records an effect that was asked for while effects are switched off.
  void traceMutedEffect(const std::string& file, bool loop);
  void stopAllEffects();

private:
  AudioBackend& backend_;
  FileUtils& files_;
  float musicVolume_ = 1.0f;
  std::string music_;
};

} // namespace eng
