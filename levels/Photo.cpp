/*
 * Takes a photo in two halves joined by a screen capture that answers later. The tap clears the
 * screen and starts the capture; onScreenShot() brings the buttons back and, on success, hands the
 * path to photoSaved(). Between the two, hiddenForPhoto_ holds what was visible and capturing_
 * marks the wait.
 */
#include "levels/Photo.h"

#include "base/Music.h"
#include "base/NDKHelper.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "levels/ChoiceGrid.h"
#include "levels/LayerSpace.h"

void PhotoPath::forwardButtonTapped() {
  photoMusic_.playEffect("sounds/camera.mp3");
  hiddenForPhoto_.clear();
  auto hideForPhoto = [this](eng::Node* n) {
    if (!n) return;
    // Visibility is read before hiding, so a button already out of sight stays so after a failed
    // capture. A node belongs in the lists once: a second entry would record it as hidden and win
    // when the states are given back.
    hiddenForPhoto_.emplace_back(n, n->isVisible());
    n->setVisible(false);
  };
  for (eng::Node* n : photoButtons_) hideForPhoto(n);
  for (eng::Node* n : photoHidden_) hideForPhoto(n);
  hideForPhoto(photoGrid_.panel);
  if (photoFrame_) photoFrame_->setVisible(true);
  // No touch reaches the level while the capture is under way.
  capturing_ = true;
  // The capture answers in a later frame; the layer may be gone by then.
  std::weak_ptr<eng::Node> self = photoHost_.handle();
  eng::Director::instance().captureScreen("GalleryImageName.png",
                                          [self](bool ok, std::string path) {
                                            // An expired handle locks to null and the cast passes
                                            // null on, so an answer for a layer that is gone does
                                            // nothing.
                                            auto alive = self.lock();
                                            if (auto* photo = dynamic_cast<PhotoPath*>(alive.get()))
                                              photo->onScreenShot(ok, path);
                                          });
}

void PhotoPath::onScreenShot(bool succeeded, const std::string& path) {
  capturing_ = false;
  if (photoFrame_) photoFrame_->setVisible(false);
  photoReady_ = true;
  if (!succeeded) {
    eng::log("%s: the photo could not be taken; the level goes on", photoHost_.getName().c_str());
    for (auto& [node, wasShown] : hiddenForPhoto_) node->setVisible(wasShown);
    hiddenForPhoto_.clear();
    return;
  }
  // After a good capture every listed node is shown, whatever was recorded; the recorded states
  // serve the failed case.
  for (eng::Node* n : photoButtons_)
    if (n) n->setVisible(true);
  for (eng::Node* n : photoHidden_)
    if (n) n->setVisible(true);
  hiddenForPhoto_.clear();
  // The grid stays hidden, and so closed, after a photo.
  if (photoGrid_.panel) photoGrid_.panel->setVisible(false);
  photoSaved(path);
}

void PhotoPath::photoSaved(const std::string& /*path*/) {
  SendMessageWithParams("savePhoto");
}

autoplay::Step PhotoPath::photoStep(const std::string& label) {
  autoplay::Step s;
  s.label = label;
  s.ready = [](eng::Node* layer) {
    auto* photo = dynamic_cast<PhotoPath*>(layer);
    return photo && photo->takesTouches() && photo->isPhotoReady() && photo->photoAllowed() &&
           photo->photoButton() && photo->photoButton()->isVisible();
  };
  s.from = [](eng::Node* layer) {
    auto* photo = dynamic_cast<PhotoPath*>(layer);
    return layerspace::centreInWorld(photo ? photo->photoButton() : nullptr);
  };
  return s;
}
