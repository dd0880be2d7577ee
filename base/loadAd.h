// The base of every scene layer: `Animations` and `Music`, plus the
// interstitial loading screen that covers a level for its first seconds while
// the Java part loads and shows a full-screen advertisement.
#pragma once

#include "base/Animations.h"
#include "base/Music.h"
#include "engine/trace.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {
struct Texture;
class Menu;
class ProgressBar;
class FingerButtons;
} // namespace eng

// Traces a screen's common buttons as `button` records, `where` first (the
// level's number or the screen's name): the box each is drawn in and the
// one it takes taps in, for the content check.
void traceButtons(const std::pair<std::string, eng::TraceValue>& where,
                  const eng::FingerButtons& buttons,
                  std::initializer_list<std::pair<const char*, const eng::Node*>> named);

class loadAd : public Animations, public Music {
public:
  // Remembers the host and its menu (may be none) and builds the loading
  // screen on the host.
  void loadInterAd(eng::Node* host, eng::Menu* menu);
  void showImage();
  void onCloseReturn(eng::Node* node, const bridge::Value& params);
  void returnFromAD(eng::Node* node, const bridge::Value& params);

  bool isLoadingScreenShown() const { return !loadingBackground_.expired(); }

  // Starts decoding the loading screen's pictures in the background where
  // the renderer reads ahead: every level's first frames show them and
  // nothing under them, so a level about to be built wants them first.
  static void prefetchLoadingScreen();
  // The same, looked up now: while the textures returned are held, the
  // picture store keeps those pictures whatever else a level brings in.
  static std::vector<std::shared_ptr<eng::Texture>> holdLoadingScreen();

protected:
  // From the moment a screen asks for the next one it sounds no more.
  bool maySound() const override;
  void removeLoadingScreen();
  void enableHostMenu();

  eng::Node* adHost_ = nullptr;
  eng::Menu* adMenu_ = nullptr;
  std::weak_ptr<eng::Node> loadingBackground_;
  std::weak_ptr<eng::Node> progressBar_;
  eng::Vec2 stripPosition_, textBackgroundPosition_, publisherPosition_, titlePosition_;
};
