/*
 * Plays music and effects through the director's one audio player, gated by two switches read from
 * the settings store on construction. Music is muted by volume, while effects are decided at each
 * start. The sound button's tap runs through the callback into the toggle, which updates store,
 * member, volume and pictures together.
 */
#include "base/Music.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/ui.h"

namespace {
eng::AudioPlayer& audio() {
  return eng::Director::instance().audio();
}
} // namespace

// A switch never written counts as off. Constructing even a short-lived object sets the shared
// player's volume.
Music::Music() : store_(eng::Director::instance().settings()) {
  musicOn_ = store_.getBoolForKey("soundState", false);
  effectsOn_ = store_.getBoolForKey("effectState", false);
  audio().setBackgroundMusicVolume(musicOn_ ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const std::string& file) {
  if (musicOn_) audio().playBackgroundMusic(file, true);
}

void Music::stopbackGroundMusic() {
  if (musicOn_) audio().stopBackgroundMusic();
}

void Music::setbackGroundMusicVolume(float volume) {
  audio().setBackgroundMusicVolume(volume);
}

void Music::playEffect(const std::string& file, bool loop) {
  if (!maySound()) {
    eng::logDebug("a leaving screen does not start %s", file.c_str());
    return;
  }
  // Set even when effects are muted, so the flag tells of a loop requested, not one heard.
  if (loop) loopsPlaying_ = true;
  if (effectsOn_)
    audio().playEffect(file, loop);
  else
    audio().traceMutedEffect(file, loop);
}

void Music::stopAllEffect() {
  loopsPlaying_ = false;
  audio().stopAllEffects();
}

void Music::addSoundButton(double x, double y, eng::Node* layer) {
  addSoundButton({x, y}, layer);
}

void Music::addSoundButton(eng::Vec2 position, eng::Node* layer,
                           std::shared_ptr<eng::FingerButtons> neighbours) {
  // The pointer is not reset on hiding, so a later call adds no second button.
  if (!layer || soundButton_) return;
  const char* picture = musicOn_ ? "soundOn.png" : "soundOff.png";
  auto item = eng::MenuItemImage::create(picture, picture,
                                         [this](eng::MenuItemImage* s) { menuSoundCallback(s); });
  item->setPosition(position);
  item->setName("soundButton");
  auto menu = eng::Menu::create();
  menu->setPosition(0, 0);
  menu->setName("soundMenu");
  // Plain pointers keep nothing alive: they hold good only while the layer's tree keeps the menu.
  soundButton_ = item.get();
  buttonMenu_ = menu.get();
  menu->addChild(item);
  if (neighbours) {
    // The item must join before the move below, which leaves `neighbours` empty.
    neighbours->addItem(item.get());
    menu->setFingerButtons(std::move(neighbours));
  }
  layer->addChild(menu, 2);
}

void Music::hideSoundBtn() {
  if (!buttonMenu_) return;
  buttonMenu_->setVisible(false);
  buttonMenu_->setEnabled(false);
}

void Music::toggleSound() {
  // Dead while the scene has its touches switched off (a dialog is open).
  if (!store_.getBoolForKey("touchState", true)) return;
  if (musicOn_) {
    store_.setBoolForKey("soundState", false);
    musicOn_ = false;
    // Only the volume drops; the track is not stopped, so switching back on needs no file name.
    audio().setBackgroundMusicVolume(0.0f);
    if (soundButton_) {
      soundButton_->setNormalImage("soundOff.png");
      soundButton_->setSelectedImage("soundOff.png");
    }
  } else {
    store_.setBoolForKey("soundState", true);
    musicOn_ = true;
    audio().setBackgroundMusicVolume(1.0f);
    if (soundButton_) {
      soundButton_->setNormalImage("soundOn.png");
      soundButton_->setSelectedImage("soundOn.png");
    }
  }
}

void Music::menuSoundCallback(eng::MenuItemImage* sender) {
  // Without the null check, a null sender would match a button not yet created.
  if (sender && sender == soundButton_) toggleSound();
}
