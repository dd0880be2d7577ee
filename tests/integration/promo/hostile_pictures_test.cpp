// The program against a promotion server whose three pictures are hostile:
// not PNGs at all, or PNGs of a size no phone could hold. The game refuses
// them before decoding, shows the plain variants, reaches the main menu at
// its usual time and plays on, in bounded memory.
#include "net/fault_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fade to the main menu starts 0.4 + 5 + 1 s after launch.
constexpr double kMainMenuAt = 6.4;

struct ProgramRun {
  int status = -1;
  bool signalled = false;
  double peakMb = 0;
  std::vector<std::string> trace;
};

// The program headless for `seconds` of game time, playing by itself.
ProgramRun play(const std::string& server, const fs::path& dir, double seconds) {
  fs::create_directories(dir);
  std::string data = (dir / "data").string(), trace = (dir / "trace.jsonl").string();
  std::string secs = std::to_string(seconds);
  ProgramRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen((dir / "log.txt").c_str(), "w", stderr) ||
        !std::freopen("/dev/null", "w", stdout))
      ::_exit(126);
    ::unsetenv("LUMARELLE_PROMO_SERVER");
    ::execl(LUMARELLE_BINARY, LUMARELLE_BINARY, "--headless", "--no-ads", "--autoplay", "--seconds",
            secs.c_str(), "--seed", "3", "--promo-server", server.c_str(), "--data", data.c_str(),
            "--trace", trace.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.signalled = WIFSIGNALED(status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMb = usage.ru_maxrss / 1024.0;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) run.trace.push_back(line);
  return run;
}

bool has(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

TEST(PromoHostilePictures, AreRefusedAndTheGamePlaysOnInBoundedMemory) {
  FaultServer server;
  ASSERT_TRUE(server.start()) << "the fault server did not start";
  char tmpl[] = "/tmp/lumarelle-hostile-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  for (const char* kind : {"svg", "gif-bomb", "png-16000", "bmp-bomb"}) {
    SCOPED_TRACE(kind);
    ProgramRun run = play(server.url(std::string("/hostile/") + kind), root / kind, 12);
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 0);
    EXPECT_LT(run.peakMb, 300);

    double mainMenuAt = -1;
    bool mapAfterwards = false;
    std::set<std::string> arrived, refused;
    for (const std::string& line : run.trace) {
      if (has(line, R"("event":"scene","name":"MainMenu","phase":"enter")"))
        mainMenuAt = std::atof(line.c_str() + 5);
      if (mainMenuAt >= 0 && has(line, R"("name":"GamePlaySceneSelection","phase":"ready")"))
        mapAfterwards = true;
      for (const char* picture : {"newImage.png", "adImage.png", "exitImage.png"}) {
        if (has(line, R"("event":"download")") && has(line, picture) && has(line, R"("ok":true)"))
          arrived.insert(picture);
        if (has(line, R"("event":"missing","kind":"picture")") && has(line, picture))
          refused.insert(picture);
      }
    }
    EXPECT_NEAR(mainMenuAt, kMainMenuAt, 0.05);
    EXPECT_TRUE(mapAfterwards);
    // The pictures arrived and were looked at, and none was shown.
    EXPECT_EQ(arrived.size(), 3u);
    EXPECT_EQ(refused.size(), 3u);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

} // namespace
