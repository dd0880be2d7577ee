// Particle systems read from property-list files (the keys we read are listed
// in docs/content-format.md). Simulated once per frame while on the stage.
#pragma once

#include "engine/node.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace eng {

struct ParticleConfig {
  int maxParticles = 50;
  double duration = -1;
  double life = 1, lifeVar = 0;
  double angle = 90, angleVar = 0;
  double speed = 100, speedVar = 0;
  double gravityX = 0, gravityY = 0;
  double posVarX = 0, posVarY = 0;
  double startSize = 16, startSizeVar = 0, endSize = 16;
  double startColor[4] = {1, 1, 1, 1};
  double endColor[4] = {1, 1, 1, 1};
  double rotStart = 0, rotEnd = 0;
  std::string texture;
  bool additive = false;
};

// Parses a property list. Returns false (and leaves defaults) when the text
// is not a readable property list.
bool parseParticleConfig(const std::string& xml, ParticleConfig& out);

// Forgets the particle files read so far (with the scene files).
void clearParticleFileCache();

class ParticleSystem : public Node {
public:
  // A missing or unreadable file gives a system that shows nothing (logged).
  static std::shared_ptr<ParticleSystem> create(const std::string& plistFile);
  static std::shared_ptr<ParticleSystem> createWithConfig(const ParticleConfig& config);
  void start();       // resumes emitting
  void stop();        // no new particles; the alive ones finish
  void resetSystem(); // clears and starts again ("restart")
  bool isActive() const { return active_; }
  std::size_t particleCount() const { return particles_.size(); }
  void update(double dt) override;
  void draw(DrawList& list, const Affine& world, double opacity) const override;
  const ParticleConfig& config() const { return config_; }

private:
  struct Particle {
    Vec2 pos, vel;
    double life, age, size0, size1, rot0, rot1;
  };
  ParticleConfig config_;
  TexturePtr texture_;
  std::vector<Particle> particles_;
  bool active_ = true;
  double elapsed_ = 0, emitCarry_ = 0;
  std::mt19937 rng_{12345};
  double rand11();
};

} // namespace eng
