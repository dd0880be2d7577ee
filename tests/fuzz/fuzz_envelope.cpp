// Envelopes from the app's Java part: any text is parsed, dispatched to the
// registered answers or dropped, without a crash, a leak or a hang.
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/settings.h"
#include "base/NDKHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Stage {
  std::shared_ptr<eng::Scene> scene;
  Stage() {
    auto& d = eng::Director::instance();
    d.reset(eng::Services{});
    scene = eng::Scene::create();
    d.runWithScene(scene);
    d.stepFrame();
    // Answers of the kinds the game waits for; they only look at what came.
    for (const char* name : {"returnFromAD", "onCloseReturn", "returnFromBanner"}) {
      NDKHelper::AddSelector(
          std::string("fuzz-") + name, name,
          [](eng::Node*, const bridge::Value& params) {
            volatile std::size_t n = params.dict.size() + params.list.size();
            (void)n;
          },
          scene.get());
    }
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Stage stage;
  NDKHelper::receiveEnvelope(std::string(reinterpret_cast<const char*>(data), size));
  // Answers run as actions on their screen: let them run.
  eng::Director::instance().stepFrame();
  return 0;
}
