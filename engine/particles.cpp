/*
 * Reads emitter settings from a property list and turns them into a node that spawns, ages and
 * draws short-lived quads. create takes a configuration from the cache or parses the file, then
 * hands it to createWithConfig, which copies it into the new system. After that update spawns,
 * moves and drops particles, while draw works out size, colour and rotation from age over life and
 * stores nothing.
 */
#include "engine/particles.h"

#include "engine/director.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/trace.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace eng {

bool parseParticleConfig(const std::string& xml, ParticleConfig& c) {
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
  auto* plist = doc.FirstChildElement("plist");
  auto* dict = plist ? plist->FirstChildElement("dict") : doc.FirstChildElement("dict");
  if (!dict) return false;
  std::map<std::string, std::string> values;
  // Keys and values are siblings, so each key takes the element after it and the walk then skips
  // that value. A repeated key keeps its last value.
  for (auto* e = dict->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (std::string(e->Name()) != "key" || !e->GetText()) continue;
    auto* v = e->NextSiblingElement();
    if (!v) break;
    std::string name = v->Name();
    std::string text = v->GetText() ? v->GetText() : "";
    if (name == "true" || name == "false") text = name;
    values[e->GetText()] = text;
    e = v;
  }
  // A missing key, text that is no number, or an infinite or NaN value leaves the field as it was;
  // the rest is clamped, so a maxParticles of 5000 becomes 2000.
  auto num = [&](const char* k, double& out, double lo, double hi) {
    auto it = values.find(k);
    if (it == values.end()) return;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    if (end == it->second.c_str() || !std::isfinite(v)) return;
    out = std::clamp(v, lo, hi);
  };
  double maxP = c.maxParticles;
  num("maxParticles", maxP, 0, 2000);
  c.maxParticles = int(maxP);
  num("duration", c.duration, -1, 1e6);
  num("particleLifespan", c.life, 0, 1e4);
  num("particleLifespanVariance", c.lifeVar, 0, 1e4);
  num("angle", c.angle, -1e5, 1e5);
  num("angleVariance", c.angleVar, 0, 1e5);
  num("speed", c.speed, -1e5, 1e5);
  num("speedVariance", c.speedVar, 0, 1e5);
  num("gravityx", c.gravityX, -1e5, 1e5);
  num("gravityy", c.gravityY, -1e5, 1e5);
  num("sourcePositionVariancex", c.posVarX, 0, 1e5);
  num("sourcePositionVariancey", c.posVarY, 0, 1e5);
  num("startParticleSize", c.startSize, 0, 4096);
  num("startParticleSizeVariance", c.startSizeVar, 0, 4096);
  // The range lets -1 through as a mark for "same as the start size", resolved at the end once
  // startSize is known.
  num("finishParticleSize", c.endSize, -1, 4096);
  const char* comp[4] = {"Red", "Green", "Blue", "Alpha"};
  for (int i = 0; i < 4; ++i) {
    num((std::string("startColor") + comp[i]).c_str(), c.startColor[i], 0, 1);
    num((std::string("finishColor") + comp[i]).c_str(), c.endColor[i], 0, 1);
  }
  num("rotationStart", c.rotStart, -1e5, 1e5);
  num("rotationEnd", c.rotEnd, -1e5, 1e5);
  if (values.count("textureFileName")) c.texture = values["textureFileName"];
  double blendDst = 771;
  num("blendFuncDestination", blendDst, 0, 1e5);
  // Set even when the key is absent: only 1 gives additive blending, the default does not.
  c.additive = int(blendDst) == 1;
  if (c.endSize < 0) c.endSize = c.startSize;
  return true;
}

namespace {

// Each particle file is read once per run: the levels build the same glows
// and bursts at every entry. Only files that were read are kept; a missing
// or unreadable one is reported at every look-up. Kept to the process's end,
// as the scene files are.
std::map<std::string, ParticleConfig>& configCache() {
  static auto* cache = new std::map<std::string, ParticleConfig>;
  return *cache;
}

} // namespace

// Live systems keep running unchanged, since each holds its own copy of its configuration.
void clearParticleFileCache() {
  configCache().clear();
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& file) {
  ParticleConfig cfg;
  auto& files = Director::instance().files();
  const std::string path = files.fullPathForFilename(file);
  auto& cache = configCache();
  if (auto known = cache.find(path); !path.empty() && known != cache.end()) {
    cfg = known->second;
  } else if (std::string text = files.readText(file); text.empty()) {
    reportMissing("particles", file);
    // With a limit of 0 update emits nothing, so the caller still gets a usable node rather than
    // null.
    cfg.maxParticles = 0;
  } else if (!parseParticleConfig(text, cfg)) {
    logOnce("badplist:" + file, "particle file cannot be read: " + file);
    reportMissing("particles", file);
    cfg = ParticleConfig{};
    cfg.maxParticles = 0;
  } else {
    cache[path] = cfg;
  }
  auto p = createWithConfig(cfg);
  p->setName(file);
  return p;
}

std::shared_ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleConfig& cfg) {
  auto p = std::make_shared<ParticleSystem>();
  p->config_ = cfg;
  p->setAnchorPoint({0.5, 0.5});
  // Otherwise texture_ stays null and draw falls back to id 0, a solid-coloured quad.
  if (!cfg.texture.empty() && Director::instance().files().isFileExist(cfg.texture))
    p->texture_ = Director::instance().textures().get(cfg.texture);
  p->scheduleUpdate();
  return p;
}

// The generator has a fixed seed, so equal configurations stepped alike give equal particles;
// adding or reordering calls changes all later ones.
double ParticleSystem::rand11() {
  return std::uniform_real_distribution<double>(-1, 1)(rng_);
}

void ParticleSystem::start() {
  active_ = true;
  elapsed_ = 0;
}

void ParticleSystem::stop() {
  active_ = false;
}

// Unlike start, this also drops living particles and the emission carry. The generator is not
// rewound, so a second run differs from the first.
void ParticleSystem::resetSystem() {
  particles_.clear();
  active_ = true;
  elapsed_ = 0;
  emitCarry_ = 0;
}

void ParticleSystem::update(double dt) {
  const auto& c = config_;
  if (active_ && c.maxParticles > 0 && c.life > 0) {
    // Fills the limit in one lifespan: 50 particles living 1 s are 50 a second. A frame of 1/30 s
    // adds 1.67, so one is emitted and 0.67 waits in emitCarry_.
    double rate = c.maxParticles / c.life;
    emitCarry_ += rate * dt;
    while (emitCarry_ >= 1 && int(particles_.size()) < c.maxParticles) {
      emitCarry_ -= 1;
      Particle p;
      p.pos = {c.posVarX * rand11(), c.posVarY * rand11()};
      double a = (c.angle + c.angleVar * rand11()) * 3.14159265358979 / 180.0;
      double s = c.speed + c.speedVar * rand11();
      p.vel = {std::cos(a) * s, std::sin(a) * s};
      // The floor keeps life above zero when the variance exceeds it, as draw divides by it.
      p.life = std::max(0.05, c.life + c.lifeVar * rand11());
      p.age = 0;
      p.size0 = std::max(0.0, c.startSize + c.startSizeVar * rand11());
      p.size1 = c.endSize;
      p.rot0 = c.rotStart;
      p.rot1 = c.rotEnd;
      particles_.push_back(p);
    }
    // At the limit the carry would keep growing and burst out as soon as places came free.
    if (emitCarry_ > 1) emitCarry_ = 1;
    elapsed_ += dt;
    // Frames of 1/30 s do not add up exactly: 15 of them are half a second.
    if (c.duration >= 0 && elapsed_ >= c.duration - 1e-7) active_ = false;
  }
  // Runs when stopped too, so living particles finish.
  for (auto& p : particles_) {
    p.vel.x += c.gravityX * dt;
    p.vel.y += c.gravityY * dt;
    p.pos = p.pos + p.vel * dt;
    p.age += dt;
  }
  // Survivors have age below life, which keeps the fraction in draw under 1 and its blends between
  // start and end values.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.life; }),
                   particles_.end());
}

void ParticleSystem::draw(DrawList& list, const Affine& world, double opacity) const {
  for (auto& p : particles_) {
    double f = p.age / p.life;
    double size = p.size0 + (p.size1 - p.size0) * f;
    double h = size / 2;
    auto lerp = [&](int i) {
      return config_.startColor[i] + (config_.endColor[i] - config_.startColor[i]) * f;
    };
    Color3 col{std::uint8_t(lerp(0) * 255), std::uint8_t(lerp(1) * 255),
               std::uint8_t(lerp(2) * 255)};
    double rot = (p.rot0 + (p.rot1 - p.rot0) * f) * 3.14159265358979 / 180.0;
    // The negated angle makes positive rotation clockwise: at 90 degrees the corner (h, h) lands
    // on (h, -h).
    double cs = std::cos(-rot), sn = std::sin(-rot);
    Vec2 off[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    Vec2 corners[4];
    for (int i = 0; i < 4; ++i) {
      Vec2 r{off[i].x * cs - off[i].y * sn, off[i].x * sn + off[i].y * cs};
      // Positions are in the node's own space, so moving or scaling the node carries its living
      // particles along.
      corners[i] = world.apply(p.pos + r);
    }
    list.addQuad(texture_ ? texture_->id : 0, config_.additive ? Blend::Additive : Blend::Normal,
                 corners, 0, 0, 1, 1, col, opacity * lerp(3));
  }
}

} // namespace eng
