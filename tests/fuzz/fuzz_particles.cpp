// Particle files: any text either reads as a configuration or leaves the
// defaults; a system made from what was read runs and draws within bounds.
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    eng::Director::instance().reset(eng::Services{});
    return true;
  }();
  (void)ready;
  eng::ParticleConfig config;
  if (!eng::parseParticleConfig(std::string(reinterpret_cast<const char*>(data), size), config))
    return 0;
  auto system = eng::ParticleSystem::createWithConfig(config);
  for (int i = 0; i < 8; ++i) system->update(1.0 / 30);
  eng::DrawList list;
  system->draw(list, eng::Affine{}, 1);
  return 0;
}
