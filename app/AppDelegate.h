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
  // Runs level n (1 … 10) as the first scene, from the stored state the
  // start sequence would have left: the policy's start values and the
  // splash's reset of the promotion data (the level's exit dialog fetches it).
  static void startAtLevel(int level);
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
};
