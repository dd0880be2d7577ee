// The photo screen: the picture the last level captured, full window, with a
// home button (main menu) and a replay button (the last level again).
#pragma once

#include "base/loadAd.h"

namespace eng {
class Menu;
class MenuItemImage;
} // namespace eng

class GamePlaySceneSnapShot : public loadAd {
public:
  // The capture the last level wrote into the writable folder.
  static constexpr const char* kPhotoFile = "GalleryImageName.png";
  // Shown in its place when there is no usable capture.
  static constexpr const char* kNoPhotoPicture = "SnapShot/noPhoto.png";

  // A plain scene holding one new layer.
  static std::shared_ptr<eng::Scene> createScene();

  bool init();
  // The one handler of both buttons, told apart by the sender.
  void eventHandler(eng::MenuItemImage* sender);

  eng::Sprite* photo() const { return photo_; }

private:
  void showPhoto();
  void showNoPhoto();
  static void fillView(eng::Node* picture);

  eng::MenuItemImage* homeItem_ = nullptr;
  eng::MenuItemImage* replayItem_ = nullptr;
  eng::Menu* menu_ = nullptr;
  eng::Sprite* photo_ = nullptr;
};
