/*
 * Takes JSON envelopes in through `send()`, which only parses and queues them, and does the work
 * in `poll()`: it handles the queued messages, ages a showing interstitial, then hands the
 * collected answers to the receiver. An answer made while a message is handled thus goes out in
 * the same poll. The drawn placeholders belong to the director's overlay and are held here by weak
 * pointers, so they may be gone by the next look. Saving a photo takes a path of its own: find the
 * pictures folder, copy under a temporary name, rename, show a notice.
 */
#include "platform/desktop/java_part.h"

#include "platform/desktop/overlay_nodes.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/temp_names.h"

#include <jansson.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace desktop {

// ------------------------------------------------------------ the gallery

namespace {

// An unset or empty HOME gives the current folder. A $HOME path in user-dirs.dirs then becomes
// relative, such as ./Pictures, and the absolute-path test there skips it.
std::string homeFolder() {
  const char* h = std::getenv("HOME");
  return h && *h ? h : ".";
}

// The XDG_PICTURES_DIR line of a user-dirs.dirs file: a shell-style
// assignment of a double-quoted path that may start with $HOME.
std::optional<fs::path> picturesFromUserDirs(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::string key = "XDG_PICTURES_DIR=";
    if (line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // Trailing blanks go before the quotes are looked at: in a file with CRLF line ends the
    // carriage return would otherwise hide the closing quote.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With HOME=/home/u, $HOME/Bilder turns into /home/u/Bilder.
    if (value.rfind("$HOME", 0) == 0) value = homeFolder() + value.substr(5);
    if (value.empty() || value[0] != '/') continue; // only absolute paths count
    return fs::path(value);
  }
  return std::nullopt;
}

} // namespace

fs::path picturesFolder() {
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && *env) return env;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path configDir = config && *config ? fs::path(config) : fs::path(homeFolder()) / ".config";
  if (auto p = picturesFromUserDirs(configDir / "user-dirs.dirs")) return *p;
  return fs::path(homeFolder()) / "Pictures";
}

std::optional<fs::path> copyPhotoInto(const fs::path& source, const fs::path& folder,
                                      std::time_t when) {
  // Opened before the folder is made, so a missing photo leaves no empty folder behind.
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    eng::log("no photo to save: %s", source.string().c_str());
    return std::nullopt;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    eng::log("cannot make the pictures folder %s: %s", folder.string().c_str(),
             ec.message().c_str());
    return std::nullopt;
  }
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // The copy is made under a temporary name and only then given its final
  // one, so a copy killed part-way leaves no half photo among the user's
  // pictures, only a temporary file that the next start removes.
  const fs::path stem = folder / ("Lumarelle-" + std::string(stamp) + ".png");
  std::string part;
  int fd = -1;
  // O_EXCL makes the open fail with EEXIST when the name is taken, and only then is another name
  // asked for; any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    part = eng::temporaryNameBeside(stem.string());
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    eng::log("cannot write into %s: %s", folder.string().c_str(), std::strerror(errno));
    return std::nullopt;
  }
  char buf[1 << 15];
  bool ok = true;
  // The last read usually comes up short and sets the stream's fail bit, so the loop goes by
  // gcount: 40000 bytes arrive as 32768, then 7232, then 0.
  while (ok && in.read(buf, sizeof buf).gcount() > 0) {
    std::streamsize n_read = in.gcount();
    // write may take only part of the buffer, so `done` moves on by what it took. After EINTR the
    // same bytes are tried again; a result of 0 counts as a failure, or the loop could spin
    // forever.
    for (std::streamsize done = 0; done < n_read;) {
      ssize_t w = ::write(fd, buf + done, std::size_t(n_read - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
  }
  // close can report a write error that write itself did not, so its result counts too.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    eng::log("cannot write %s", part.c_str());
    ::unlink(part.c_str());
    return std::nullopt;
  }
  // With -1 and -2 taken, two rounds end in EEXIST and the third names the photo -3.
  for (int n = 1; n < 10000; ++n) {
    fs::path target =
        folder / ("Lumarelle-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    // Never over an existing file, even one that appears between our look
    // and the rename. A file system that cannot rename so takes a hard link.
    int rc = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // link also fails with EEXIST on a taken name, so the fallback overwrites nothing either, and
    // its errno feeds the same tests below. After a successful link the file has two names, and
    // the temporary one is dropped.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      rc = ::link(part.c_str(), target.c_str());
      if (rc == 0) ::unlink(part.c_str());
    }
    if (rc == 0) return target;
    if (errno == EEXIST) continue;
    eng::log("cannot write %s: %s", target.string().c_str(), std::strerror(errno));
    ::unlink(part.c_str());
    return std::nullopt;
  }
  ::unlink(part.c_str());
  eng::log("no free photo name in %s", folder.string().c_str());
  return std::nullopt;
}

// ------------------------------------------------------------ the Java part

DesktopJavaPart::DesktopJavaPart(bool answerAds, fs::path pictures)
    : answerAds_(answerAds), pictures_(std::move(pictures)) {}

// The overlay and the event dispatcher can outlive this object, and what it left there would stay:
// the placeholders on screen, the listener taking touches.
DesktopJavaPart::~DesktopJavaPart() {
  if (auto b = banner_.lock()) b->removeFromParent();
  if (auto i = interstitial_.lock()) i->removeFromParent();
  if (swallow_ && swallow_->isRegistered())
    eng::Director::instance().getEventDispatcher().removeEventListener(swallow_.get());
}

bool DesktopJavaPart::send(const std::string& envelope) {
  json_error_t error;
  json_t* root = json_loads(envelope.c_str(), 0, &error);
  // Whatever comes, it was received; a bad one is just dropped.
  if (!root) {
    eng::log("desktop Java part: not JSON (line %d: %s)", error.line, error.text);
    return true;
  }
  if (!json_is_object(root)) {
    eng::log("desktop Java part: an envelope that is no JSON object");
    json_decref(root);
    return true;
  }
  Message m;
  // json_object_get only lends its result, and json_string_value gives null for anything but a
  // string, so a missing or mistyped field stays empty. The strings are copied into `m` before
  // root is released, which frees the originals.
  if (const char* name = json_string_value(json_object_get(root, "calling_method_name")))
    m.name = name;
  json_t* params = json_object_get(root, "calling_method_params");
  if (json_is_object(params))
    if (const char* id = json_string_value(json_object_get(params, "bundleid"))) m.bundleId = id;
  json_decref(root);
  if (m.name.empty()) {
    eng::log("desktop Java part: an envelope without a name");
    return true;
  }
  inbox_.push_back(std::move(m));
  return true;
}

// Only queues the envelope; `poll()` delivers it. The _new setters take over the values they are
// given, so releasing root frees the whole tree, while the text from json_dumps is the caller's to
// free.
void DesktopJavaPart::answer(const std::string& name, const std::string& bundleId) {
  json_t* root = json_object();
  json_object_set_new(root, "calling_method_name", json_string(name.c_str()));
  if (!bundleId.empty()) {
    json_t* params = json_object();
    json_object_set_new(params, "bundleid", json_string(bundleId.c_str()));
    json_object_set_new(root, "calling_method_params", params);
  }
  char* text = json_dumps(root, JSON_COMPACT | JSON_ENSURE_ASCII);
  json_decref(root);
  if (text) {
    outbox_.push_back(text);
    std::free(text);
  }
}

void DesktopJavaPart::poll() {
  // The game may send more while it handles an answer: those wait for the
  // next frame.
  auto messages = std::move(inbox_);
  inbox_.clear();
  for (const Message& m : messages) handle(m);

  // Runs after the messages, so an interstitial opened in this poll gets its countdown text at
  // once, and before the outbox is taken, so the answer of one that closes goes out below.
  if (interstitialShowing()) {
    double now = eng::Director::instance().getGameTime();
    double left = interstitialUntil_ - now;
    // The small margin absorbs rounding in the game time. With 2.4 s left the label says 3, with
    // exactly 2 s it says 2, and it never says 0, since the page closes first.
    if (left <= 1e-6) {
      closeInterstitial();
    } else if (countdown_ && !interstitial_.expired()) {
      countdown_->setString("Closes in " + std::to_string(int(std::ceil(left - 1e-6))));
    }
  }

  auto answers = std::move(outbox_);
  outbox_.clear();
  for (const std::string& a : answers)
    if (receiver_) receiver_(a);
}

void DesktopJavaPart::handle(const Message& m) {
  if (m.name == "savePhoto") {
    savePhoto();
    return;
  }
  if (!answerAds_) return; // the --no-ads desktop: no advertising at all
  auto& d = eng::Director::instance();
  if (m.name == "loadAdMobBanner") {
    int outH = int(d.getFrameSize().height);
    // An output 1280 pixels high gives 128. The result is kept at 1 or more because 0 means that
    // no banner is loaded, and `updateBanner()` would draw none.
    bannerPixels_ = std::max(1, int(std::lround(outH * kBannerShare)));
    answer("returnFromBanner", std::to_string(bannerPixels_));
    updateBanner();
  } else if (m.name == "showAd") {
    // May come before the banner is loaded: the wish is remembered, and loading the banner calls
    // `updateBanner()` again.
    showAd_ = true;
    updateBanner();
  } else if (m.name == "hideAd") {
    showAd_ = false;
    updateBanner();
  } else if (m.name == "requestAdMobInterstitial") {
    interstitialRequested_ = true;
  } else if (m.name == "loadAdMobInterstitial") {
    if (!interstitialRequested_) {
      eng::log("desktop Java part: interstitial shown without a request; ignored");
      return;
    }
    // A load that arrives while the page is up returns before the request is used up, so a newer
    // request stays good for the next load.
    if (interstitialShowing()) return;
    interstitialRequested_ = false;
    openInterstitial();
  } else {
    eng::logOnce("desktop-java:" + m.name, "desktop Java part: nothing to do for " + m.name);
  }
}

bool DesktopJavaPart::bannerShowing() const {
  return !banner_.expired();
}

// Brings the overlay in line with showAd_ and bannerPixels_, so it is called after a change to
// either. A strip that already stands is left alone: a repeated showAd adds no second one.
void DesktopJavaPart::updateBanner() {
  auto& d = eng::Director::instance();
  bool want = showAd_ && bannerPixels_ > 0;
  auto existing = banner_.lock();
  if (!want) {
    if (existing) existing->removeFromParent();
    banner_.reset();
    return;
  }
  if (existing || !d.overlay()) return;
  // The strip is as tall in design points as the banner is in pixels.
  eng::Size design = d.getDesignSize();
  double outH = d.getFrameSize().height;
  // 128 pixels of an output 1280 high make 96 points in a design 960 high.
  double h = outH > 0 ? bannerPixels_ * design.height / outH : 0;
  auto strip = eng::ColorLayer::create({236, 236, 228}, 255, {design.width, h});
  strip->setPosition(0, design.height - h);
  auto frame = eng::ColorLayer::create({150, 150, 140}, 255, {design.width, 2});
  strip->addChild(frame);
  auto label = eng::Label::create("Banner ad", std::min(32.0, h * 0.5));
  label->setColor({60, 60, 60});
  label->setAnchorPoint({0.5, 0.5});
  label->setPosition(design.width / 2, h / 2);
  strip->addChild(label);
  d.overlay()->addChild(strip, 50, "bannerPlaceholder");
  banner_ = strip;
}

void DesktopJavaPart::openInterstitial() {
  auto& d = eng::Director::instance();
  if (!d.overlay()) return;
  eng::Size design = d.getDesignSize();
  auto page = eng::ColorLayer::create({30, 36, 60}, 255, design);
  auto card = RoundedPanel::create({236, 236, 228}, 255, {520, 300}, 24);
  card->setPosition((design.width - 520) / 2, (design.height - 300) / 2);
  page->addChild(card);
  auto title = eng::Label::create("Advertisement", 44);
  title->setColor({40, 40, 60});
  title->setAnchorPoint({0.5, 0.5});
  title->setPosition(260, 190);
  card->addChild(title);
  auto countdown = eng::Label::create("Closes in 3", 28);
  countdown->setColor({90, 90, 110});
  countdown->setAnchorPoint({0.5, 0.5});
  countdown->setPosition(260, 100);
  card->addChild(countdown);
  // A bare pointer to a label that the page's tree owns, so `poll()` checks that interstitial_ has
  // not expired before it writes through it.
  countdown_ = countdown.get();
  d.overlay()->addChild(page, 100, "interstitialPlaceholder");
  interstitial_ = page;
  interstitialUntil_ = d.getGameTime() + kInterstitialSeconds;

  // Before every other listener: the game underneath gets no touches.
  swallow_ = eng::TouchListener::create();
  swallow_->setSwallowTouches(true);
  // Returning true claims the touch, and with swallowing on it goes no further.
  swallow_->onTouchBegan = [](eng::Touch&) { return true; };
  d.getEventDispatcher().addEventListenerWithFixedPriority(swallow_, kInterstitialTouchPriority);
}

// Works even when the page has already left the overlay: the lock then gives null, but the
// listener is still removed and the game still gets its answer.
void DesktopJavaPart::closeInterstitial() {
  if (auto page = interstitial_.lock()) page->removeFromParent();
  interstitial_.reset();
  countdown_ = nullptr;
  interstitialUntil_ = -1;
  if (swallow_ && swallow_->isRegistered())
    eng::Director::instance().getEventDispatcher().removeEventListener(swallow_.get());
  swallow_.reset();
  answer("onCloseReturn");
}

// The capture must be in the writable folder by the time the envelope is handled; without it the
// copy fails and the notice says so.
void DesktopJavaPart::savePhoto() {
  fs::path source =
      fs::path(eng::Director::instance().files().getWritablePath()) / "GalleryImageName.png";
  auto saved =
      copyPhotoInto(source, pictures_.empty() ? picturesFolder() : pictures_, std::time(nullptr));
  if (saved) eng::log("photo saved to %s", saved->string().c_str());
  // What the phone's gallery says as a short message: the child sees the
  // photo went somewhere (the capture itself shows the frame for one frame).
  showNotice(saved ? kPhotoSavedNotice : kPhotoNotSavedNotice, kPhotoNoticeSeconds);
}

} // namespace desktop
