// The scene-touch flag, scene changes with a fade, and small animation
// helpers shared by every screen.
#pragma once

#include "base/loadBanner.h"
#include "engine/timeline.h"

#include <memory>
#include <string>

namespace eng {
class Scene;
}

class Animations : public loadBanner {
public:
  Animations(); // every new screen starts with touches on
  // An overlay built over a screen (the level-up popup) leaves the screen's
  // touch flag as it is: an exit dialog open underneath keeps it off.
  struct KeepSceneTouch {};
  explicit Animations(KeepSceneTouch) {}

  // The stored scene-touch flag. Calls from a screen that is being replaced
  // change nothing: the flag is the incoming screen's by then.
  void enableSceneTouch();
  void disableSceneTouch();
  bool isSceneTouchEnable();

  // The new scene replaces the running one through a fade (0.5 s unless
  // the screen says otherwise).
  void runScene(std::shared_ptr<eng::Scene> scene, double fadeSeconds = 0.5);
  void runWithInterScene(std::shared_ptr<eng::Scene> scene, double fadeSeconds = 0.5);

  // The child's box in the container's space, its origin moved through the
  // container's node-to-parent transform (width and height unchanged).
  eng::Rect getChildRect(eng::Node* container, eng::Node* child);
  // A pulse for ever: wait, scale to scale1, wait, scale to scale2, each
  // `duration` long, bounce-eased.
  void scaleUpDown(eng::Node* node, double duration, double scale1, double scale2);
  // Stops the node's actions, tints it white and sets its scale to 1.
  void reSetNode(eng::Node* node);
  // Frame animation of prefix + i + ".png", i = 1 … frameCount − 1; a repeat
  // count of −1 means for ever.
  void playAnimation(eng::Node* node, int frameCount, const std::string& prefix, double delay,
                     int repeats, bool reverse);

private:
  bool touchFlagIsMine(const char* change);
};

// Loads the timeline of a scene file, runs it on the node and holds its first
// frame, so the node shows its first pose. Without a node the timeline comes
// back unattached (the caller's plays then do nothing).
eng::TimelinePtr holdTimeline(eng::Node* node, const std::string& file);

// Switches the accelerometer on for a screen that does nothing with it.
void ignoreAccelerometer(eng::Node* layer);
