// The desktop stand-in for the app's Java part: it receives the game's
// envelopes and answers the way the phone's advertising and gallery code
// does, with placeholders drawn in the director's overlay.
//
// - "loadAdMobBanner": answers "returnFromBanner" with a banner height of a
//   tenth of the output height in pixels; a labelled "Banner ad" strip of that
//   height shows at the top while "showAd" is in force ("hideAd" hides it).
// - "requestAdMobInterstitial" then "loadAdMobInterstitial": a full-screen
//   "Advertisement" with a countdown for 3 s of game time, which takes every
//   touch meanwhile, then the answer "onCloseReturn". A load without a request
//   shows nothing and answers nothing.
// - "savePhoto": copies "GalleryImageName.png" from the writable folder into
//   the pictures folder (the one given, else the user's) under a new name,
//   and says so (or that it could not) in a notice at the bottom of the
//   screen for 2 s.
//
// Without advertising (`answerAds` false, the --no-ads run) nothing is drawn
// or answered; photos are still saved. Answers are handed over from `poll()`
// only, never from inside `send()`. Nothing here writes to the trace: the
// game's bridge records both directions.
#pragma once

#include "engine/events.h"
#include "engine/node.h"
#include "engine/services.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The user's pictures folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR
// line of user-dirs.dirs in the configuration folder, else ~/Pictures.
std::filesystem::path picturesFolder();

// Copies `source` into `folder` (made when missing) as
// "Lumarelle-YYYYMMDD-HHMMSS-N.png" for the given local time, with the first
// N from 1 that names no existing file; an existing file is never
// overwritten. The new file's path, or nothing (logged) on failure.
std::optional<std::filesystem::path> copyPhotoInto(const std::filesystem::path& source,
                                                   const std::filesystem::path& folder,
                                                   std::time_t when);

class DesktopJavaPart : public eng::JavaTransport {
public:
  // `pictures`: where saved photos go; empty: the user's pictures folder,
  // looked up at each save.
  explicit DesktopJavaPart(bool answerAds = true, std::filesystem::path pictures = {});
  ~DesktopJavaPart() override;

  bool send(const std::string& envelope) override;
  void poll() override;

  static constexpr double kInterstitialSeconds = 3.0;
  static constexpr double kBannerShare = 0.10; // of the output height
  static constexpr int kInterstitialTouchPriority = -1000000;
  static constexpr const char* kPhotoSavedNotice = "Photo saved to Pictures";
  static constexpr const char* kPhotoNotSavedNotice = "The photo could not be saved";
  static constexpr double kPhotoNoticeSeconds = 2.0;

  bool bannerShowing() const;
  bool interstitialShowing() const { return interstitialUntil_ >= 0; }
  int bannerHeightPixels() const { return bannerPixels_; }

private:
  struct Message {
    std::string name;
    std::string bundleId; // the "bundleid" parameter, when there is one
  };
  void handle(const Message& m);
  void answer(const std::string& name, const std::string& bundleId = "");
  void updateBanner();
  void openInterstitial();
  void closeInterstitial();
  void savePhoto();

  bool answerAds_;
  std::filesystem::path pictures_;
  std::vector<Message> inbox_;
  std::vector<std::string> outbox_;

  int bannerPixels_ = 0; // 0: no banner loaded
  bool showAd_ = false;
  std::weak_ptr<eng::Node> banner_;

  bool interstitialRequested_ = false;
  double interstitialUntil_ = -1; // game time it closes; -1: not showing
  std::weak_ptr<eng::Node> interstitial_;
  eng::Label* countdown_ = nullptr;
  std::shared_ptr<eng::TouchListener> swallow_;
};

} // namespace desktop
