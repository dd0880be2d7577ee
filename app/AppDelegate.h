// The application object: the launch sequence, and background/foreground.
#pragma once

class AppDelegate {
public:
  // Called by the platform once the library is loaded.
  static AppDelegate* nativeStart();
  static AppDelegate* get();

  // View, frame interval, design size and search paths; then the first scene
  // (the policy screen), unless `skipFirstScene`.
  bool applicationDidFinishLaunching(bool runFirstScene = true);
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
};
