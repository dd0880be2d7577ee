// The exit dialog's panel: the plain variant ("exitMenu.csb": "yes", "no")
// or the promotion variant ("exitMenuPort.csb": also "rateus" and two icons
// cut from the exit picture), all under the panel's child "text". The exit
// dialog and the more-games panel's own exit dialog both drive one.
#pragma once

#include "engine/node.h"
#include "engine/timeline.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace eng {
class KeyListener;
} // namespace eng

struct ExitPanel {
  static constexpr int kIconSize = 200;      // pixels of one icon of the exit picture
  static constexpr int kBackKeyPriority = 3; // fixed priority of the back key listener

  eng::Node* root = nullptr;
  eng::TimelinePtr timeline;
  eng::Node* text = nullptr;
  eng::Node* yes = nullptr;
  eng::Node* no = nullptr;
  eng::Node* rateus = nullptr;
  eng::Sprite* exitAd0 = nullptr;
  eng::Sprite* exitAd1 = nullptr;
  std::array<std::string, 4> ids; // the exit rules' apps: upper left to lower right
  int iconRow = 0;                // the half of the exit picture the icons show
  std::shared_ptr<eng::KeyListener> backKey;

  // Builds the variant of `file` on `parent`, replacing an earlier one: at
  // (320, 480), drawn at global order 20, its timeline paused at frame 0
  // (the closed state).
  void build(eng::Node* parent, const std::string& file);
  // The promotion variant: both icons show the exit picture and the apps
  // come from the stored exit answer. False, and nothing built, without a
  // picture (the caller builds the plain variant).
  bool buildPromotion(eng::Node* parent, eng::TexturePtr picture);
  bool exists() const { return root != nullptr; }
  // The back key (and backspace) at fixed priority 3, registered once; it
  // falls silent when `owner` is gone.
  void listenForBackKey(eng::Node* owner, std::function<void()> onBack);
  void stopListening();
  bool isPromotion() const { return exitAd0 != nullptr; }
  // A new random row of icons: row 0 shows apps 1 and 2, row 1 apps 3 and 4.
  void cropIcons();
  // The app shown by icon 0 or 1 in the current row.
  const std::string& iconApp(int icon) const { return ids[(iconRow == 0 ? 0 : 2) + icon]; }
  void play(const std::string& animation) {
    if (timeline) timeline->play(animation, false);
  }
};
