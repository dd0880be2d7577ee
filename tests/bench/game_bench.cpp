// The game's own figures: building each screen (factory to first frame), one
// frame of update and of offscreen rendering per screen, the whole game played
// headless (game seconds per wall second, peak memory of the process), and our
// renderer against plain SDL drawing the same sprites.
#include "harness.h"

#include "levels/Levels.h"

#include "engine/director.h"
#include "engine/node.h"
#include "engine/render.h"
#include "screens/Screens.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(HAVE_PLATFORM_SDL)
#include "platform/sdl/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#endif

namespace {

using Factory = std::function<std::shared_ptr<eng::Scene>()>;

struct Screen {
  std::string name;
  Factory make;
};

std::vector<Screen> screensToMeasure() {
  std::vector<Screen> out = {{"Policy", screens::policy},
                             {"Splash", screens::splash},
                             {"MainMenu", screens::mainMenu},
                             {"GamePlaySceneSelection", screens::selection},
                             {"GamePlaySceneSnapShot", screens::snapShot}};
  for (int n = 1; n <= 10; ++n)
    out.push_back({"L" + std::to_string(n) + "_" + levels::className(n),
                   [n] { return screens::level(n); }});
  return out;
}

// A screen still standing in for one being built says so in a label.
bool isPlaceholder(const eng::Node* n) {
  if (auto* label = dynamic_cast<const eng::Label*>(n))
    if (label->getString().find("still being built") != std::string::npos) return true;
  for (auto& c : n->getChildren())
    if (isPlaceholder(c.get())) return true;
  return false;
}

harness::Options offscreenOptions() {
  harness::Options o;
#if defined(HAVE_PLATFORM_SDL)
  if (auto r = sdl::SdlRenderer::createOffscreen(640, 960)) o.renderer = std::move(r);
#endif
  return o;
}

void buildScreen(benchmark::State& state, const Screen& screen) {
  bool placeholder = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto h = std::make_unique<harness::Harness>();
    state.ResumeTiming();
    auto scene = screen.make();
    h->run(scene);
    h->step(1);
    state.PauseTiming();
    placeholder = isPlaceholder(scene.get());
    scene.reset();
    h.reset();
    state.ResumeTiming();
  }
  if (placeholder) state.SetLabel("placeholder");
}

// The screen settled (past its opening second), then one frame at a time.
void updateScreen(benchmark::State& state, const Screen& screen) {
  harness::Harness h;
  auto scene = screen.make();
  h.run(scene);
  h.advance(1.0);
  long frames = 0, before = h.director().getFrameCount();
  for (auto _ : state) {
    h.step(1);
    if (++frames % 3000 == 0) h.clearTrace();
  }
  // A screen that ended the game (or left) steps nothing: say so.
  if (h.director().getFrameCount() - before < frames) state.SetLabel("game ended");
  if (isPlaceholder(scene.get())) state.SetLabel("placeholder");
}

void renderScreen(benchmark::State& state, const Screen& screen) {
  harness::Harness h(offscreenOptions());
  auto scene = screen.make();
  h.run(scene);
  h.advance(1.0);
  for (auto _ : state) h.director().renderNow();
  if (isPlaceholder(scene.get())) state.SetLabel("placeholder");
}

// ---------------------------------------------------------------- play-through

std::string tempFolder(const std::string& what) {
  std::string t = (std::filesystem::temp_directory_path() /
                   ("lumarelle-bench-" + what + "-" + std::to_string(::getpid())))
                      .string();
  std::filesystem::remove_all(t);
  std::filesystem::create_directories(t);
  return t;
}

// The game time of the trace's last line.
double lastTraceTime(const std::string& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  auto at = last.find("\"t\":");
  return at == std::string::npos ? 0 : std::atof(last.c_str() + at + 4);
}

// The layer class of the last scene the trace entered: where a run that did
// not reach the end stopped.
std::string lastSceneEntered(const std::string& file) {
  std::ifstream in(file);
  std::string line, name;
  const std::string key = "\"name\":\"";
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"scene\"") == std::string::npos ||
        line.find("\"phase\":\"enter\"") == std::string::npos)
      continue;
    auto at = line.find(key);
    if (at == std::string::npos) continue;
    auto end = line.find('"', at + key.size());
    if (end != std::string::npos) name = line.substr(at + key.size(), end - at - key.size());
  }
  return name;
}

// The whole game from the start sequence, played by the walkthroughs, in a
// child process of its own so that its peak memory is its own.
void BM_PlayThrough(benchmark::State& state) {
  std::string data = tempFolder("play");
  std::string trace = data + "/trace.jsonl";
  double gameSeconds = 0, wallSeconds = 0, peakMb = 0;
  bool reachedEnd = false;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      std::string logFile = data + "/log.txt";
      if (!std::freopen(logFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
        std::_Exit(126);
      ::execl(LUMARELLE_BINARY, LUMARELLE_BINARY, "--headless", "--no-ads", "--autoplay", "--until",
              "endpanel", "--seconds", "3600", "--seed", "1", "--data", data.c_str(), "--trace",
              trace.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wallSeconds);
    peakMb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    gameSeconds = lastTraceTime(trace);
    reachedEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!reachedEnd) state.SetLabel("stopped in " + lastSceneEntered(trace));
  }
  state.counters["game_s"] = gameSeconds;
  state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  state.counters["peak_rss_MB"] = peakMb;
  state.counters["reached_end"] = reachedEnd;
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_PlayThrough)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------- our renderer and plain SDL

#if defined(HAVE_PLATFORM_SDL)

constexpr int kSprites = 300;
constexpr const char* kPicture = "soundOn.png";

struct SpritePlace {
  double x, y, rotation;
};

SpritePlace placeOf(int i) {
  return {double((i % 20) * 32 + 16), double((i / 20) * 60 + 30), double((i * 7) % 360)};
}

void BM_RenderSpritesEngine(benchmark::State& state) {
  harness::Harness h(offscreenOptions());
  auto scene = eng::Scene::create();
  for (int i = 0; i < kSprites; ++i) {
    auto s = eng::Sprite::create(kPicture);
    SpritePlace p = placeOf(i);
    s->setPosition(p.x, p.y);
    s->setRotation(p.rotation);
    s->setOpacity(200);
    scene->addChild(s);
  }
  h.run(scene);
  h.step(1);
  for (auto _ : state) h.director().renderNow();
  state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_RenderSpritesEngine)->Unit(benchmark::kMicrosecond);

// The same sprites with SDL_RenderCopyEx on the same kind of offscreen
// software renderer, read back after each frame as ours is.
void BM_RenderSpritesPlainSdl(benchmark::State& state) {
  harness::Harness h; // for the content's search paths
  std::string path = h.director().files().fullPathForFilename(kPicture);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  SDL_Texture* tex = r ? IMG_LoadTexture(r, path.c_str()) : nullptr;
  if (!tex) {
    state.SkipWithError("no SDL software renderer or picture");
    if (r) SDL_DestroyRenderer(r);
    if (surface) SDL_FreeSurface(surface);
    return;
  }
  int w = 0, hgt = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &w, &hgt);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(tex, 200);
  std::vector<std::uint8_t> pixels(640 * 960 * 4);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (int i = 0; i < kSprites; ++i) {
      SpritePlace p = placeOf(i);
      SDL_FRect dst{float(p.x - w / 2.0), float(960 - p.y - hgt / 2.0), float(w), float(hgt)};
      SDL_RenderCopyExF(r, tex, nullptr, &dst, p.rotation, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(r);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), 640 * 4);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["sprites"] = kSprites;
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_RenderSpritesPlainSdl)->Unit(benchmark::kMicrosecond);

#endif

// Per-screen benchmarks, named after the screens.
const bool kRegistered = [] {
  for (const Screen& s : screensToMeasure()) {
    benchmark::RegisterBenchmark(("BM_BuildScreen/" + s.name).c_str(), buildScreen, s)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
    benchmark::RegisterBenchmark(("BM_ScreenUpdate/" + s.name).c_str(), updateScreen, s)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
#if defined(HAVE_PLATFORM_SDL)
    benchmark::RegisterBenchmark(("BM_ScreenRender/" + s.name).c_str(), renderScreen, s)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
#endif
  }
  return true;
}();

} // namespace
