// Particle files and particle systems: the keys read from a property list,
// text that is not one, and how many particles live after start, stop and
// restart.
#include "harness.h"

#include "engine/particles.h"
#include "engine/scene_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Checks which particle property lists are accepted, and how many particles a running system holds
// over time. The parsing tests pass text straight to parseParticleConfig. The system tests put
// nodes on a scene run by a harness, step it a number of frames, 30 to a second of game time, and
// count what lives. Content comes from the fixture folder, except in the last test, which writes
// its own file and clears the scene file cache before, between and after its edits.
harness::Options fixtureContent() {
  harness::Options o;
  o.content = harness::sourceDir() + "/tests/unit/fixtures";
  o.searchPaths = false;
  return o;
}

// A file that cannot be opened gives an empty string, which the parser refuses, so the ASSERT on
// the parse result is what reports a lost fixture.
std::string readFixture(const std::string& name) {
  std::ifstream in(harness::sourceDir() + "/tests/unit/fixtures/" + name);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ParticleFile, ReadsTheDocumentedKeys) {
  eng::ParticleConfig c;
  ASSERT_TRUE(eng::parseParticleConfig(readFixture("particles/sparkle.plist"), c));
  EXPECT_EQ(c.maxParticles, 24);
  EXPECT_DOUBLE_EQ(c.duration, -1);
  EXPECT_DOUBLE_EQ(c.life, 0.8);
  EXPECT_DOUBLE_EQ(c.lifeVar, 0.1);
  EXPECT_DOUBLE_EQ(c.angle, 45);
  EXPECT_DOUBLE_EQ(c.angleVar, 10);
  EXPECT_DOUBLE_EQ(c.speed, 120);
  EXPECT_DOUBLE_EQ(c.speedVar, 20);
  EXPECT_DOUBLE_EQ(c.gravityX, -5);
  EXPECT_DOUBLE_EQ(c.gravityY, -50);
  EXPECT_DOUBLE_EQ(c.posVarX, 12);
  EXPECT_DOUBLE_EQ(c.posVarY, 4);
  EXPECT_DOUBLE_EQ(c.startSize, 20);
  EXPECT_DOUBLE_EQ(c.startSizeVar, 3);
  EXPECT_DOUBLE_EQ(c.endSize, 2);
  // The four channels differ within each colour, so two swapped channels fail, and the printed
  // index tells which.
  const double start[4] = {1, 0.5, 0.25, 0.9}, finish[4] = {0.1, 0.2, 0.3, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(c.startColor[i], start[i]) << i;
    EXPECT_DOUBLE_EQ(c.endColor[i], finish[i]) << i;
  }
  EXPECT_DOUBLE_EQ(c.rotStart, -30);
  EXPECT_DOUBLE_EQ(c.rotEnd, 90);
  EXPECT_EQ(c.texture, "pics/chip.png");
  EXPECT_TRUE(c.additive);
}

TEST(ParticleFile, AbsentAndUnreadableValuesKeepTheDefaults) {
  eng::ParticleConfig c;
  // Each entry fails in its own way: a word for a number, a NaN, a number far too large, and a key
  // with no value after it. None of them makes the parse as a whole fail.
  ASSERT_TRUE(eng::parseParticleConfig(R"(<plist><dict>
      <key>speed</key><real>fast</real>
      <key>particleLifespan</key><real>nan</real>
      <key>maxParticles</key><real>1e9</real>
      <key>blendFuncDestination</key><integer>771</integer>
      <key>angle</key>
    </dict></plist>)",
                                       c));
  // Comparing with a fresh config instead of literals keeps the test valid when the defaults
  // change.
  const eng::ParticleConfig d;
  EXPECT_DOUBLE_EQ(c.speed, d.speed);
  EXPECT_DOUBLE_EQ(c.life, d.life);
  EXPECT_DOUBLE_EQ(c.angle, d.angle);
  // A readable number that is too large is capped, not dropped: 1e9 becomes 2000.
  EXPECT_EQ(c.maxParticles, 2000) << "bounded";
  EXPECT_FALSE(c.additive);
  EXPECT_DOUBLE_EQ(c.endSize, d.endSize);
}

TEST(ParticleFile, GarbageIsRefused) {
  const char* cases[] = {
      "",
      "particles, please",
      "<plist><array/></plist>",
      "<plist><dict><key>maxParticles</key><real>5",
      "<?xml version=\"1.0\"?>",
      "<plist version=\"1.0\"></plist>",
      "<a><b></a></b>",
  };
  for (const char* text : cases) {
    eng::ParticleConfig c;
    EXPECT_FALSE(eng::parseParticleConfig(text, c)) << text;
    // Refused text must leave the config as it was. The truncated case names a maxParticles of 5
    // before it breaks off, so a parser that stored values as it went would show here.
    EXPECT_EQ(c.maxParticles, eng::ParticleConfig{}.maxParticles) << text;
  }
}

// A running layer to put particle systems on.
struct Stage {
  // Members are built in this order and destroyed in reverse, so the harness is there before the
  // scene is created and outlives the stage's own reference to it.
  harness::Harness h{fixtureContent()};
  std::shared_ptr<eng::Scene> scene = eng::Scene::create();
  Stage() { h.run(scene); }
  std::shared_ptr<eng::ParticleSystem> add(const eng::ParticleConfig& c) {
    auto p = eng::ParticleSystem::createWithConfig(c);
    scene->addChild(p);
    return p;
  }
};

// 20 particles of 1 s: 20 are born each second, so about 10 live after half
// a second and at most 20 ever.
eng::ParticleConfig twentyForASecond() {
  eng::ParticleConfig c;
  c.maxParticles = 20;
  c.life = 1;
  return c;
}

TEST(ParticleSystem, StartStopAndRestart) {
  Stage s;
  auto p = s.add(twentyForASecond());
  // 15 frames are half a second, so 20 births a second give 10; the bounds leave one particle of
  // slack on either side.
  s.h.step(15);
  EXPECT_GE(p->particleCount(), 9u);
  EXPECT_LE(p->particleCount(), 11u);
  // Two more seconds, checked at every frame, so that even a short overshoot of the maximum is
  // caught.
  for (int i = 0; i < 60; ++i) {
    s.h.step(1);
    ASSERT_LE(p->particleCount(), 20u);
  }
  EXPECT_GE(p->particleCount(), 17u);

  p->stop();
  EXPECT_FALSE(p->isActive());
  s.h.step(5);
  EXPECT_GT(p->particleCount(), 0u) << "the alive ones finish their lives";
  // With the 5 frames before, this makes 31 since the stop, one more than the 30 of a one-second
  // life, so the last particle born has died too.
  s.h.step(26);
  EXPECT_EQ(p->particleCount(), 0u);
  // A further second shows that a stopped system gives birth to nothing more.
  s.h.step(30);
  EXPECT_EQ(p->particleCount(), 0u);

  p->start();
  s.h.step(5);
  EXPECT_GT(p->particleCount(), 0u);

  s.h.step(30);
  // Unlike stop, a reset drops the living particles at once, without a step, and leaves the system
  // emitting. The count half a second later is that of a fresh start.
  p->resetSystem();
  EXPECT_EQ(p->particleCount(), 0u);
  EXPECT_TRUE(p->isActive());
  s.h.step(15);
  EXPECT_GE(p->particleCount(), 9u);
  EXPECT_LE(p->particleCount(), 11u);
}

TEST(ParticleSystem, EmitsForItsDurationOnly) {
  Stage s;
  auto c = twentyForASecond();
  c.duration = 0.5;
  auto p = s.add(c);
  // The duration of 0.5 s is 15 frames: still active after the 14th, finished with the 15th.
  s.h.step(14);
  EXPECT_TRUE(p->isActive());
  s.h.step(1);
  EXPECT_FALSE(p->isActive());
  s.h.step(31);
  EXPECT_EQ(p->particleCount(), 0u);
}

TEST(ParticleSystem, SimulatesOnlyOnTheStage) {
  Stage s;
  auto loose = eng::ParticleSystem::createWithConfig(twentyForASecond());
  s.h.step(30);
  EXPECT_EQ(loose->particleCount(), 0u);
}

TEST(ParticleSystem, FromAFileAndFromAMissingOne) {
  Stage s;
  auto sparkle = eng::ParticleSystem::create("particles/sparkle.plist");
  EXPECT_EQ(sparkle->config().maxParticles, 24);
  // A missing file still gives a node that can be added and stepped; it just holds no particles.
  auto missing = eng::ParticleSystem::create("particles/none.plist");
  s.scene->addChild(sparkle);
  s.scene->addChild(missing);
  s.h.step(30);
  EXPECT_GT(sparkle->particleCount(), 0u);
  EXPECT_EQ(missing->particleCount(), 0u);
  auto traced = s.h.first("missing");
  ASSERT_TRUE(traced);
  EXPECT_EQ(traced->str("kind"), "particles");
  EXPECT_EQ(traced->str("name"), "particles/none.plist");
}

// The levels build the same systems at every entry: a file is read once a
// run (until the scene files are forgotten), and a missing one is reported
// at every look-up, as the trace's rules count them.
TEST(ParticleSystem, AFileIsReadOnceAndAMissingOneReportedEachTime) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("particles-" + std::to_string(::getpid()));
  fs::create_directories(folder / "particles");
  auto write = [&](int count) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the next create reads it.
    std::ofstream(folder / "particles/glow.plist")
        << "<plist><dict><key>maxParticles</key><real>" << count << "</real></dict></plist>";
  };
  write(7);
  {
    harness::Options o;
    o.content = folder.string();
    o.searchPaths = false;
    harness::Harness h(std::move(o));
    eng::clearSceneFileCache();
    EXPECT_EQ(eng::ParticleSystem::create("particles/glow.plist")->config().maxParticles, 7);
    // The file now says 9, but the next create must still answer 7 from the cache; only clearing
    // it brings the 9.
    write(9);
    EXPECT_EQ(eng::ParticleSystem::create("particles/glow.plist")->config().maxParticles, 7);
    eng::clearSceneFileCache();
    EXPECT_EQ(eng::ParticleSystem::create("particles/glow.plist")->config().maxParticles, 9);
    for (int i = 0; i < 2; ++i) eng::ParticleSystem::create("particles/none.plist");
    EXPECT_EQ(h.events("missing").size(), 2u);
    eng::clearSceneFileCache();
  }
  fs::remove_all(folder);
}

} // namespace
