// The photo button: the buttons and tools go, the frame shows, the screen is
// captured, and the level gets its buttons back. A saved photo goes to the
// gallery (or wherever the level sends it); a capture that fails gives back
// everything the photo hid, so the child can go on.
#include "levels/LevelBase.h"

#include "base/NDKHelper.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"

void LevelBase::forwardButtonTapped() {
  playEffect("sounds/camera.mp3");
  hiddenForPhoto_.clear();
  auto hideForPhoto = [this](eng::Node* n) {
    if (!n) return;
    hiddenForPhoto_.emplace_back(n, n->isVisible());
    n->setVisible(false);
  };
  for (eng::Node* n : {nextButton_, homeButton_, photoButton_}) hideForPhoto(n);
  for (eng::Node* n : photoHidden_) hideForPhoto(n);
  hideForPhoto(grid_.panel);
  if (photoFrame_) photoFrame_->setVisible(true);
  // No touch reaches the level while the capture is under way.
  capturing_ = true;
  // The capture answers in a later frame; the layer may be gone by then.
  std::weak_ptr<eng::Node> self = handle();
  eng::Director::instance().captureScreen("GalleryImageName.png",
                                          [self](bool ok, std::string path) {
                                            auto alive = self.lock();
                                            if (auto* level = dynamic_cast<LevelBase*>(alive.get()))
                                              level->onScreenShot(ok, path);
                                          });
}

void LevelBase::onScreenShot(bool succeeded, const std::string& path) {
  capturing_ = false;
  if (photoFrame_) photoFrame_->setVisible(false);
  photoReady_ = true;
  if (!succeeded) {
    eng::log("%s: the photo could not be taken; the level goes on", getName().c_str());
    for (auto& [node, wasShown] : hiddenForPhoto_) node->setVisible(wasShown);
    hiddenForPhoto_.clear();
    return;
  }
  for (eng::Node* n : {nextButton_, homeButton_, photoButton_})
    if (n) n->setVisible(true);
  for (eng::Node* n : photoHidden_)
    if (n) n->setVisible(true);
  hiddenForPhoto_.clear();
  // The grid stays hidden, and so closed, after a photo.
  if (grid_.panel) grid_.panel->setVisible(false);
  photoSaved(path);
}

void LevelBase::photoSaved(const std::string& /*path*/) {
  SendMessageWithParams("savePhoto");
}
