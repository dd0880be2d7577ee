// Sound for a scene layer: background music and effects through the engine's
// audio player, honouring the stored switches "soundState" (music) and
// "effectState" (effects), and the on/off sound button.
#pragma once

#include "engine/geometry.h"

#include <memory>
#include <string>

namespace eng {
class Node;
class Menu;
class MenuItemImage;
class UserDefault;
class FingerButtons;
} // namespace eng

class Music {
public:
  Music();
  virtual ~Music() = default;

  void playbackGroundMusic(const std::string& file);
  void stopbackGroundMusic();
  void setbackGroundMusicVolume(float volume);
  void playEffect(const std::string& file, bool loop = false);
  void stopAllEffect();

  // The sound button: a menu of its own at (0, 0) holding the on/off item at
  // the given position, added to the layer at z-order 2. Among `neighbours`
  // (the screen's other buttons beside it) it shares a finger's room.
  void addSoundButton(double x, double y, eng::Node* layer);
  void addSoundButton(eng::Vec2 position, eng::Node* layer,
                      std::shared_ptr<eng::FingerButtons> neighbours = nullptr);
  void hideSoundBtn();
  void toggleSound();
  void menuSoundCallback(eng::MenuItemImage* sender);

  bool isMusicOn() const { return musicOn_; }
  eng::MenuItemImage* soundButton() const { return soundButton_; }

protected:
  // Whether this screen may start a sound effect now. A screen that is
  // leaving keeps stepping through the fade; what it would start then
  // belongs to no one and could loop on in the next screen.
  virtual bool maySound() const { return true; }
  // A looped effect was started and no stop has come since.
  bool loopsPlaying() const { return loopsPlaying_; }

  bool musicOn_ = false;
  bool effectsOn_ = false;
  eng::MenuItemImage* soundButton_ = nullptr;
  eng::Menu* buttonMenu_ = nullptr;
  eng::UserDefault& store_;

private:
  bool loopsPlaying_ = false;
};
