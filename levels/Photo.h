// The photo path of the levels with a photo button: the buttons and tools
// go, the frame shows, the screen is captured, and the level gets its
// buttons back. A saved photo goes to the gallery (or wherever the level
// sends it); a capture that fails gives back everything the photo hid, so
// the child can go on.
#pragma once

#include "base/Autoplay.h"

#include <string>
#include <utility>
#include <vector>

class Music;
struct ChoiceGrid;
namespace eng {
class Node;
}

class PhotoPath {
public:
  // The photo is taken of `host`, with its sound through `music`; it hides
  // the grid's panel too.
  PhotoPath(eng::Node& host, Music& music, const ChoiceGrid& grid)
      : photoHost_(host), photoMusic_(music), photoGrid_(grid) {}
  virtual ~PhotoPath() = default;

  eng::Node* photoButton() const { return photoButton_; }
  eng::Node* photoFrame() const { return photoFrame_; }
  bool isPhotoReady() const { return photoReady_; }
  bool isCapturing() const { return capturing_; }

  // The photo button was tapped: everything it hides goes, the frame shows
  // and the capture starts.
  void forwardButtonTapped();
  // The capture's answer.
  virtual void onScreenShot(bool succeeded, const std::string& path);

  // The walkthrough's tap on the photo button once a photo may be taken.
  static autoplay::Step photoStep(const std::string& label);

protected:
  // The photo may be taken now (besides photo ready).
  virtual bool photoAllowed() const { return true; }
  // What a saved capture does (default: the Java part stores it in the
  // gallery).
  virtual void photoSaved(const std::string& path);
  // Whether a touch would reach the level now (the walkthrough's tap waits
  // for it).
  virtual bool takesTouches() = 0;

  // The level's buttons a photo hides first (next, home and the photo
  // button), and what it hides besides (tool and category buttons).
  std::vector<eng::Node*> photoButtons_;
  std::vector<eng::Node*> photoHidden_;
  eng::Node* photoButton_ = nullptr;
  eng::Node* photoFrame_ = nullptr;
  bool photoReady_ = true;
  bool capturing_ = false;

private:
  eng::Node& photoHost_;
  Music& photoMusic_;
  const ChoiceGrid& photoGrid_;
  // What the photo hid, with whether each was shown, to give back when the
  // capture fails.
  std::vector<std::pair<eng::Node*, bool>> hiddenForPhoto_;
};
