// The desktop stand-in for the app's Java part: any envelope text the game
// could send (one per input line) is parsed, answered or dropped; the banner
// and interstitial placeholders come and go in the overlay; the answers it
// hands back are JSON objects. No crash, leak or hang.
#include "platform/desktop/java_part.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render.h"

#include "tests/fuzz/fuzz_support.h"

#include <jansson.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using fuzz::check;

namespace fs = std::filesystem;

const std::string& folder() {
  static const std::string dir = fuzz::makeScratchFolder("fuzz-desktop");
  return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::setLogQuiet(true);
  // Saved photos go to a folder of the fuzzer's own, emptied after each input.
  ::setenv("XDG_PICTURES_DIR", (folder() + "/pictures").c_str(), 1);
  std::ofstream(folder() + "/GalleryImageName.png") << "\x89PNG\r\n\x1a\n";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const bool ads = size == 0 || (data[0] & 1) == 0;

  auto& d = eng::Director::instance();
  eng::Services s;
  s.writablePath = folder();
  s.renderer = eng::makeNullRenderer(1080, 1920);
  auto part = std::make_unique<desktop::DesktopJavaPart>(ads);
  auto* java = part.get();
  s.java = std::move(part);
  d.reset(std::move(s));
  d.runWithScene(eng::Scene::create());
  java->setReceiver([](const std::string& answer) {
    json_error_t error;
    json_t* root = json_loadb(answer.data(), answer.size(), 0, &error);
    check(root && json_is_object(root));
    json_decref(root);
  });

  for (int n = 0; n < 64 && !rest.empty(); ++n) {
    std::size_t end = rest.find('\n');
    std::string envelope(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    check(java->send(envelope));
    d.stepFrame();
    d.stepFrame();
  }
  // Long enough for an interstitial to close by itself.
  if (java->interstitialShowing())
    for (int i = 0; i < 95; ++i) d.stepFrame();
  check(!java->interstitialShowing());

  d.reset(eng::Services{});
  std::error_code ec;
  fs::remove_all(folder() + "/pictures", ec);
  return 0;
}
