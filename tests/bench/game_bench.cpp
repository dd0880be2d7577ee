// The game's own figures, each saying which renderer it used: building each
// screen with the real renderer (first entry in a run and entry again, each
// timed to the frame actually drawn), one frame of update per screen, one
// captured frame per screen on OpenGL and on software against plain SDL
// drawing the same draw list (and how many screens of pixels it fills), what
// the picture store holds, and the program headless (each level, the whole
// game and a monkey: game seconds per wall second and peak memory). Timed
// figures are medians of their iterations.
#include "harness.h"

#include "levels/Levels.h"

#include "engine/director.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/scene_file.h"
#include "screens/Screens.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(HAVE_PLATFORM_SDL)
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#endif

namespace {

using Factory = std::function<std::shared_ptr<eng::Scene>()>;

struct Screen {
  std::string name;
  Factory make;
  int level = 0; // the level's number, 0 for another screen
};

std::vector<Screen> screensToMeasure() {
  std::vector<Screen> out = {{"Policy", screens::policy},
                             {"Splash", screens::splash},
                             {"MainMenu", screens::mainMenu},
                             {"GamePlaySceneSelection", screens::selection},
                             {"GamePlaySceneSnapShot", screens::snapShot}};
  for (int n = 1; n <= 10; ++n)
    out.push_back({"L" + std::to_string(n) + "_" + levels::className(n),
                   [n] { return screens::level(n); }, n});
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The screen settled (past its opening second), then one frame at a time.
void updateScreen(benchmark::State& state, const Screen& screen) {
  harness::Harness h;
  auto scene = screen.make();
  h.run(scene);
  h.advance(1.0);
  long frames = 0, before = h.director().getFrameCount();
  std::vector<double> us;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    h.step(1);
    us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (++frames % 3000 == 0) h.clearTrace();
  }
  state.counters["median_us"] = median(us);
  // A screen that ended the game (or left) steps nothing: say so.
  if (h.director().getFrameCount() - before < frames) state.SetLabel("game ended");
}

#if defined(HAVE_PLATFORM_SDL)

// The real renderer: OpenGL in a window, as the game draws, here on SDL's
// offscreen video driver so that no display is needed.
std::unique_ptr<sdl::SdlApp> openWindow() {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  sdl::WindowOptions o;
  o.fitToScreen = false;
  return sdl::SdlApp::create(o);
}

harness::Options realRendererOptions(std::unique_ptr<sdl::SdlApp>& app) {
  harness::Options o;
  app = openWindow();
  if (app) o.renderer = app->takeRenderer();
  return o;
}

sdl::SdlRenderer* sdlRenderer(harness::Harness& h) {
  return static_cast<sdl::SdlRenderer*>(h.director().renderer());
}

std::string windowLabel(harness::Harness& h) {
  return sdlRenderer(h)->isAccelerated() ? "opengl window" : "software window";
}

// A fresh OpenGL context compiles its shaders on the first frames it draws;
// in a run that happened long before any screen is built (the window shows
// frames from launch on), so the benchmarks draw those first.
void warmUp(harness::Harness& h) {
  auto scene = eng::Scene::create();
  scene->addChild(eng::ColorLayer::create({0, 0, 255}, 128, {640, 960}));
  auto plain = eng::Sprite::create("particles/star.png");
  auto glow = eng::Sprite::create("particles/star.png");
  glow->setAdditive(true);
  scene->addChild(plain);
  scene->addChild(glow);
  h.run(scene);
  h.step(2);
  h.run(eng::Scene::create());
  h.step(1);
  eng::clearSceneFileCache();
}

// A screen entered with no fade, so that the frame that enters it also draws
// it: the cost of a screen's build and its first drawn frame together. The
// stage is settled first (no fade under way, which would hold the new screen
// back), untimed.
void settle(harness::Harness& h) {
  for (int i = 0; i < 300 && (h.director().isInTransition() || h.director().capturePending()); ++i)
    h.step(1);
}

// A harness drawing into a window of its own on the offscreen driver, warmed
// up and settled on its first screen; nullptr (the run skipped) without one.
std::unique_ptr<harness::Harness> settledWindowHarness(benchmark::State& state,
                                                       std::unique_ptr<sdl::SdlApp>& app) {
  auto h = std::make_unique<harness::Harness>(realRendererOptions(app));
  if (!app) {
    state.SkipWithError("no window on the offscreen video driver");
    return nullptr;
  }
  warmUp(*h);
  settle(*h);
  return h;
}
// How long the step that enters and draws the screen took, and the wait for
// its pixels after it (the driver drawing them).
struct Entered {
  double stepMs = 0, pixelsMs = 0;
};
Entered enterDrawn(harness::Harness& h, std::shared_ptr<eng::Scene> scene) {
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  h.director().replaceScene(std::move(scene), 1e-6);
  h.step(1);
  auto t1 = clock::now();
  sdlRenderer(h)->waitForDrawing();
  auto t2 = clock::now();
  sdlRenderer(h)->presentPending();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
          std::chrono::duration<double, std::milli>(t2 - t1).count()};
}

// Building a screen the first time in a run: nothing decoded yet, no scene
// file read yet. Factory to the first frame drawn and presented; with
// AllDecoded, until every picture it holds is decoded too (the first frame
// waits only for those it draws, the rest decode in the background); with
// FromMap, after the level map has been up for the three seconds its touches
// are blocked, every frame drawn (what a child who picks a level gets: the
// map reads ahead only the level its hint points at, level 1 here).
// The frame counts as drawn when one of its pixels has been read back.
enum class Before { Nothing, AllDecoded, FromMap };
void buildFirst(benchmark::State& state, const Screen& screen, Before before) {
  const bool allDecoded = before == Before::AllDecoded;
  std::string label;
  std::vector<double> ms, built, decode, upload;
  for (auto _ : state) {
    std::unique_ptr<sdl::SdlApp> app;
    auto h = settledWindowHarness(state, app);
    if (!h) return;
    std::shared_ptr<eng::Scene> map;
    if (before == Before::FromMap) {
      map = screens::selection();
      h->director().replaceScene(map, 1e-6);
      for (int i = 0; i < 90; ++i) {
        h->step(1);
        sdlRenderer(*h)->presentPending();
      }
    }
    sdlRenderer(*h)->waitForDrawing();
    auto t0 = std::chrono::steady_clock::now();
    auto scene = screen.make();
    auto t1 = std::chrono::steady_clock::now();
    enterDrawn(*h, scene);
    auto work = sdlRenderer(*h)->lastFrameWork();
    if (allDecoded) sdlRenderer(*h)->decodeAll();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(took);
    ms.push_back(took * 1e3);
    // Where the time went: the factory, the drawn frame's wait for its
    // pictures and its making textures of them.
    built.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    decode.push_back(work.decodeMs);
    upload.push_back(work.uploadMs);
    label = windowLabel(*h);
    scene.reset();
    map.reset();
    h.reset();
    app.reset();
  }
  state.counters["median_ms"] = median(ms);
  state.counters["factory_ms"] = median(built);
  state.counters["decode_wait_ms"] = median(decode);
  state.counters["upload_ms"] = median(upload);
  state.SetLabel(label);
}

// A screen entered the first time in a run as the game enters it: built in
// the frame that asks for it, then the fade, the new screen first shown
// halfway through. Every frame drawn (and read back one pixel) and
// presented: the longest of those frames, from the build to the end of the
// fade.
// With `ahead`, as a level is entered from the level-up popup or the map
// before it: its pictures were asked for a second earlier, as those screens
// ask for them, and decoded meanwhile.
void entryFrames(benchmark::State& state, const Screen& screen, bool ahead) {
  std::string label;
  std::vector<double> longest, build;
  for (auto _ : state) {
    std::unique_ptr<sdl::SdlApp> app;
    auto h = settledWindowHarness(state, app);
    if (!h) return;
    if (ahead) {
      screens::prefetchLevel(screen.level);
      for (int i = 0; i < 30; ++i) {
        h->step(1);
        sdlRenderer(*h)->waitForDrawing();
        sdlRenderer(*h)->presentPending();
      }
    }
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    auto scene = screen.make(); // in the old screen's frame, as a button's answer
    h->run(scene);
    double worst = 0, first = 0;
    for (int i = 0; i < 60; ++i) {
      h->step(1);
      sdlRenderer(*h)->waitForDrawing();
      sdlRenderer(*h)->presentPending();
      auto t1 = clock::now();
      double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
      if (i == 0) first = ms;
      worst = std::max(worst, ms);
      t0 = t1;
      if (!h->director().isInTransition()) break;
    }
    state.SetIterationTime(worst / 1e3);
    longest.push_back(worst);
    build.push_back(first);
    label = windowLabel(*h);
    scene.reset();
    h.reset();
    app.reset();
  }
  state.counters["median_ms"] = median(longest);
  state.counters["build_frame_ms"] = median(build);
  state.SetLabel(label);
}

// Entering the screen again in the same run: its pictures are in the store.
void buildAgain(benchmark::State& state, const Screen& screen) {
  std::unique_ptr<sdl::SdlApp> app;
  harness::Harness h(realRendererOptions(app));
  if (!app) {
    state.SkipWithError("no window on the offscreen video driver");
    return;
  }
  auto first = screen.make();
  h.run(first);
  h.step(1);
  first.reset();
  std::vector<double> ms, built, drawing, stepped, waited;
  double fill = 0;
  for (auto _ : state) {
    settle(h);
    sdlRenderer(h)->waitForDrawing();
    auto t0 = std::chrono::steady_clock::now();
    auto scene = screen.make();
    auto t1 = std::chrono::steady_clock::now();
    Entered entered = enterDrawn(h, scene);
    stepped.push_back(entered.stepMs);
    waited.push_back(entered.pixelsMs);
    fill = sdlRenderer(h)->lastFrameFigures().drawnScreens;
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(took);
    ms.push_back(took * 1e3);
    // The factory; the step that enters and draws it, the renderer's part of
    // that (handing the frame over); the wait for its pixels (the driver
    // drawing them), and how many screens of pixels it fills.
    built.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    drawing.push_back(sdlRenderer(h)->lastFrameWork().totalMs);
    // The screen goes, as when the player leaves it.
    h.director().replaceScene(eng::Scene::create(), 1e-6);
    scene.reset();
    h.step(1);
  }
  state.counters["median_ms"] = median(ms);
  state.counters["factory_ms"] = median(built);
  state.counters["render_call_ms"] = median(drawing);
  state.counters["step_ms"] = median(stepped);
  state.counters["pixels_wait_ms"] = median(waited);
  state.counters["fill_screens"] = fill;
  state.counters["store_MB"] = sdlRenderer(h)->storeFigures().bytes / 1048576.0;
  state.SetLabel(windowLabel(h));
}

// One captured frame of a settled screen (drawing and reading the pixels
// back, as a capture does before it writes the file), against a plain SDL
// program drawing the same frame's draw list on the same kind of renderer
// the fastest plain way: its own textures and everything made beforehand;
// on OpenGL one SDL_RenderGeometry call a command, in software each upright
// rectangle a SDL_RenderCopy (SDL_RenderCopyEx when mirrored), the rest as
// triangles; the pixels read back the same way. Ours also builds the draw
// list from the scene each frame. Both run alternately in one process.
class PlainReplay {
public:
  PlainReplay(sdl::OffscreenKind kind, const std::vector<const eng::DrawCommand*>& order,
              sdl::SdlRenderer& ours) {
    if (kind == sdl::OffscreenKind::OpenGl) {
      window_ = SDL_CreateWindow("plain", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      int index = -1;
      for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") index = i;
      }
      if (window_ && index >= 0) r_ = SDL_CreateRenderer(window_, index, SDL_RENDERER_ACCELERATED);
    } else {
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
      if (surface_) r_ = SDL_CreateSoftwareRenderer(surface_);
    }
    if (!r_) return;
    const float sx = kW / 640.0f, sy = kH / 960.0f;
    for (const eng::DrawCommand* cmd : order) {
      Command c;
      c.blend = cmd->blend == eng::Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
      if (cmd->texture != 0) c.texture = textureFor(ours.pathOf(cmd->texture));
      if (cmd->texture != 0 && !c.texture) continue;
      for (const eng::Vertex& v : cmd->vertices)
        c.vertices.push_back({{v.x * sx, kH - v.y * sy}, {v.r, v.g, v.b, v.a}, {v.u, v.v}});
      if (!cmd->quads) {
        commands_.push_back(std::move(c));
        continue;
      }
      for (std::size_t q = 0; q + 3 < c.vertices.size(); q += 4) {
        SDL_Vertex* k = &c.vertices[q];
        bool square = std::fabs(k[0].position.y - k[1].position.y) < 1e-3f &&
                      std::fabs(k[0].position.x - k[3].position.x) < 1e-3f &&
                      std::fabs(k[1].position.x - k[2].position.x) < 1e-3f &&
                      std::fabs(k[2].position.y - k[3].position.y) < 1e-3f;
        if (square)
          for (int i = 0; i < 4; ++i)
            k[i].position = {std::round(k[i].position.x), std::round(k[i].position.y)};
        if (square && kind == sdl::OffscreenKind::Software && copyOf(c, k)) continue;
        int b = int(q);
        c.indices.insert(c.indices.end(), {b, b + 1, b + 3, b + 1, b + 2, b + 3});
      }
      if (!c.indices.empty() || !c.copies.empty()) commands_.push_back(std::move(c));
    }
    pixels_.resize(std::size_t(kW) * kH * 4);
  }
  ~PlainReplay() {
    for (auto& [path, t] : textures_)
      if (t) SDL_DestroyTexture(t);
    if (r_) SDL_DestroyRenderer(r_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ready() const { return r_ != nullptr; }
  void frame() {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    for (const Command& c : commands_) {
      if (c.texture)
        SDL_SetTextureBlendMode(c.texture, c.blend);
      else
        SDL_SetRenderDrawBlendMode(r_, c.blend);
      for (const Copy& k : c.copies) {
        if (c.texture) {
          SDL_SetTextureColorMod(c.texture, k.colour.r, k.colour.g, k.colour.b);
          SDL_SetTextureAlphaMod(c.texture, k.colour.a);
          if (k.flip == SDL_FLIP_NONE)
            SDL_RenderCopyF(r_, c.texture, &k.source, &k.target);
          else
            SDL_RenderCopyExF(r_, c.texture, &k.source, &k.target, 0, nullptr, k.flip);
        } else {
          SDL_SetRenderDrawColor(r_, k.colour.r, k.colour.g, k.colour.b, k.colour.a);
          SDL_RenderFillRectF(r_, &k.target);
        }
      }
      if (c.copies.empty() || !c.indices.empty()) {
        if (c.texture && !c.copies.empty()) {
          SDL_SetTextureColorMod(c.texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(c.texture, 255);
        }
        SDL_RenderGeometry(r_, c.texture, c.vertices.data(), int(c.vertices.size()),
                           c.indices.empty() ? nullptr : c.indices.data(), int(c.indices.size()));
      }
    }
    SDL_RenderFlush(r_);
    SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(), kW * 4);
    // A captured frame is opaque, as the game's is.
    sdl::makeOpaque(pixels_.data(), pixels_.size());
    benchmark::DoNotOptimize(pixels_.data());
  }

private:
  static constexpr int kW = 640, kH = 960;
  struct Copy {
    SDL_Rect source;
    SDL_FRect target;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color colour;
  };
  // A command's rectangles go as copies, its other quads as triangles (a
  // peer's order within a command does not change the work).
  struct Command {
    SDL_Texture* texture = nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Copy> copies;
  };
  // An upright or mirrored rectangle of one colour as a copy.
  static bool copyOf(Command& c, const SDL_Vertex* k) {
    for (int i = 1; i < 4; ++i)
      if (std::memcmp(&k[i].color, &k[0].color, sizeof(SDL_Color)) != 0) return false;
    // Corners: bottom left, bottom right, top right, top left.
    const SDL_Vertex &bl = k[0], &br = k[1], &tl = k[3];
    Copy out;
    out.colour = k[0].color;
    float x0 = std::min(bl.position.x, br.position.x), x1 = std::max(bl.position.x, br.position.x);
    float y0 = std::min(tl.position.y, bl.position.y), y1 = std::max(tl.position.y, bl.position.y);
    if (!(x1 > x0) || !(y1 > y0)) return false;
    out.target = {x0, y0, x1 - x0, y1 - y0};
    if (c.texture) {
      int w = 0, h = 0;
      SDL_QueryTexture(c.texture, nullptr, nullptr, &w, &h);
      float u0 = bl.tex_coord.x, u1 = br.tex_coord.x, v0 = tl.tex_coord.y, v1 = bl.tex_coord.y;
      int flip = SDL_FLIP_NONE;
      if ((u0 > u1) != (bl.position.x > br.position.x)) flip |= SDL_FLIP_HORIZONTAL;
      if ((v0 > v1) != (tl.position.y > bl.position.y)) flip |= SDL_FLIP_VERTICAL;
      out.flip = SDL_RendererFlip(flip);
      if (u0 > u1) std::swap(u0, u1);
      if (v0 > v1) std::swap(v0, v1);
      out.source = {int(std::lround(u0 * w)), int(std::lround(v0 * h)),
                    int(std::lround((u1 - u0) * w)), int(std::lround((v1 - v0) * h))};
      if (out.source.w <= 0 || out.source.h <= 0) return false;
    }
    c.copies.push_back(out);
    return true;
  }
  SDL_Texture* textureFor(const std::string& path) {
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    SDL_Texture* t = nullptr;
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
      // The renderer's own layout, so that drawing converts nothing.
      if (SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0)) {
        t = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
      }
      SDL_FreeSurface(loaded);
    }
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    textures_[path] = t;
    return t;
  }
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* r_ = nullptr;
  std::map<std::string, SDL_Texture*> textures_;
  std::vector<Command> commands_;
  std::vector<std::uint8_t> pixels_;
};

void frameAgainstPlainSdl(benchmark::State& state, const Screen& screen, sdl::OffscreenKind kind) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  harness::Options o;
  o.renderer = sdl::SdlRenderer::createOffscreen(640, 960, kind);
  harness::Harness h(std::move(o));
  auto scene = screen.make();
  h.run(scene);
  h.advance(1.0);
  auto& d = h.director();
  d.renderNow(); // makes the drawing target and the textures
  const char* want = kind == sdl::OffscreenKind::OpenGl ? "opengl" : "software";
  if (sdlRenderer(h)->drawingWith() != want) {
    state.SkipWithError("this renderer cannot be made here");
    return;
  }
  eng::DrawList list;
  d.buildDrawList(list);
  std::vector<const eng::DrawCommand*> order;
  for (auto& c : list.commands) order.push_back(&c);
  std::stable_sort(
      order.begin(), order.end(), [](const eng::DrawCommand* a, const eng::DrawCommand* b) {
        return a->globalZ != b->globalZ ? a->globalZ < b->globalZ : a->sequence < b->sequence;
      });
  PlainReplay plain(kind, order, *sdlRenderer(h));
  if (!plain.ready()) {
    state.SkipWithError("plain SDL cannot make this renderer here");
    return;
  }
  plain.frame();
  using clock = std::chrono::steady_clock;
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    auto t0 = clock::now();
    d.renderNow();
    auto t1 = clock::now();
    plain.frame();
    auto t2 = clock::now();
    ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["ours_ms"] = median(ours);
  state.counters["plain_ms"] = median(theirs);
  state.counters["ratio"] = median(ours) / std::max(1e-9, median(theirs));
  state.counters["commands"] = double(order.size());
  // Screens of pixels filled by the last frame, and what drawing everything
  // would fill.
  auto f = sdlRenderer(h)->lastFrameFigures();
  state.counters["fill_screens"] = f.drawnScreens;
  state.counters["fill_all_screens"] = f.drawnScreens + f.hiddenScreens;
  state.SetLabel(want);
}

// Every screen built once, then once more: what the store holds and how
// often a picture was decoded, with the window's limit and with others.
void BM_PictureStore(benchmark::State& state) {
  std::unique_ptr<sdl::SdlApp> app;
  harness::Harness h(realRendererOptions(app));
  if (!app) {
    state.SkipWithError("no window on the offscreen video driver");
    return;
  }
  if (state.range(0) > 0) sdlRenderer(h)->setStoreLimit(std::size_t(state.range(0)) << 20);
  long decodedOnce = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const Screen& s : screensToMeasure()) {
        auto scene = s.make();
        h.run(scene);
        h.step(1);
      }
      if (pass == 0) decodedOnce = sdlRenderer(h)->storeFigures().decoded;
    }
  }
  h.run(eng::Scene::create());
  h.step(1);
  auto f = sdlRenderer(h)->storeFigures();
  state.counters["store_MB"] = f.bytes / 1048576.0;
  state.counters["limit_MB"] = f.limit / 1048576.0;
  state.counters["pictures"] = double(f.pictures);
  state.counters["decoded_first_pass"] = double(decodedOnce);
  state.counters["decoded_both_passes"] = double(f.decoded);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0; // this process alone in bench.sh
  state.SetLabel(windowLabel(h));
}
BENCHMARK(BM_PictureStore)
    ->Arg(0)
    ->Arg(96)
    ->Arg(64)
    ->Arg(32)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#endif

// ---------------------------------------------------------------- play-through

std::string tempFolder(const std::string& what, bool inMemory = false) {
  std::string base = inMemory && std::filesystem::is_directory("/dev/shm")
                         ? std::string("/dev/shm")
                         : std::filesystem::temp_directory_path().string();
  std::string t =
      (std::filesystem::path(base) / ("lumarelle-bench-" + what + "-" + std::to_string(::getpid())))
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

// The program headless in a child process of its own, so that its peak
// memory is its own: game seconds per wall second and the peak.
void runProgram(benchmark::State& state, const std::string& what, std::vector<std::string> extra,
                bool dataInMemory = false, bool openGl = false) {
  std::string data = tempFolder(what, dataInMemory);
  std::string trace = data + "/trace.jsonl";
  double gameSeconds = 0, peakMb = 0;
  std::vector<double> walls, cpus; // the median run gives the speed
  bool reached = false;
  for (auto _ : state) {
    std::vector<std::string> args = {LUMARELLE_BINARY, "--headless", "--no-ads", "--seed", "1",
                                     "--data",         data,         "--trace",  trace};
    args.insert(args.end(), extra.begin(), extra.end());
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      std::string logFile = data + "/log.txt";
      if (!std::freopen(logFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
        std::_Exit(126);
      ::unsetenv("LUMARELLE_PROMO_SERVER");
      if (openGl)
        ::setenv("LUMARELLE_OFFSCREEN", "opengl", 1);
      else
        ::unsetenv("LUMARELLE_OFFSCREEN");
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(LUMARELLE_BINARY, argv.data());
      std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    walls.push_back(wall);
    cpus.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    peakMb = std::max(peakMb, usage.ru_maxrss / 1024.0); // kilobytes on Linux
    gameSeconds = lastTraceTime(trace);
    reached = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!reached) break;
  }
  double wallSeconds = median(walls);
  state.counters["runs"] = double(walls.size());
  state.counters["game_s"] = gameSeconds;
  state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
  double cpuSeconds = median(cpus);
  state.counters["game_s_per_cpu_s"] = cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0;
  state.counters["peak_rss_MB"] = peakMb;
  state.counters["reached_end"] = reached;
  // Headless runs draw only their captures (the photo screen, the monkey's
  // photo buttons), in software unless OpenGL is asked for.
  std::string label =
      openGl ? "headless, captures on opengl offscreen" : "headless, captures in software";
  if (dataInMemory) label += ", data folder in memory";
  if (!reached) label += "; stopped in " + lastSceneEntered(trace);
  state.SetLabel(label);
  std::filesystem::remove_all(data);
}

// The whole game from the start sequence, played by the walkthroughs.
void BM_PlayThrough(benchmark::State& state) {
  runProgram(state, "play", {"--autoplay", "--until", "endpanel", "--seconds", "3600"});
}
BENCHMARK(BM_PlayThrough)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the captures drawn by OpenGL on the offscreen video driver:
// what Mesa's llvmpipe adds to the time and the memory.
void BM_PlayThroughOpenGlCaptures(benchmark::State& state) {
  runProgram(state, "play-gl", {"--autoplay", "--until", "endpanel", "--seconds", "3600"}, false,
             true);
}
BENCHMARK(BM_PlayThroughOpenGlCaptures)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole game again with the settings store in memory (a disk's durable
// writes are the disk's time, not the game's).
void BM_PlayThroughDataInMemory(benchmark::State& state) {
  runProgram(state, "play-mem", {"--autoplay", "--until", "endpanel", "--seconds", "3600"}, true);
}
BENCHMARK(BM_PlayThroughDataInMemory)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each level on its own, from its start to its level-up popup (the last
// level to the photo screen it ends on), start-up included; the settings
// store in memory.
void playLevel(benchmark::State& state, int n) {
  runProgram(state, "level" + std::to_string(n),
             {"--level", std::to_string(n), "--autoplay", "--until",
              n == 10 ? "GamePlaySceneSnapShot" : "levelup", "--seconds", "900"},
             true);
}

// 20,000 random touches, drags and back keys from the start sequence on.
void BM_Monkey20000(benchmark::State& state) {
  runProgram(state, "monkey", {"--monkey", "20000"});
}
BENCHMARK(BM_Monkey20000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the settings store in memory: every setting the monkey
// changes is written durably, and on a disk those writes take most of the
// time. This shows what the game itself costs.
void BM_Monkey20000DataInMemory(benchmark::State& state) {
  runProgram(state, "monkey-mem", {"--monkey", "20000"}, true);
}
BENCHMARK(BM_Monkey20000DataInMemory)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Per-screen benchmarks, named after the screens.
const bool kRegistered = [] {
  for (int n = 1; n <= 10; ++n)
    benchmark::RegisterBenchmark(("BM_PlayLevel/" + std::to_string(n)).c_str(), playLevel, n)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  for (const Screen& s : screensToMeasure()) {
    benchmark::RegisterBenchmark(("BM_ScreenUpdate/" + s.name).c_str(), updateScreen, s)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
#if defined(HAVE_PLATFORM_SDL)
    benchmark::RegisterBenchmark(("BM_BuildFirst/" + s.name).c_str(), buildFirst, s,
                                 Before::Nothing)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(("BM_BuildFirstAllDecoded/" + s.name).c_str(), buildFirst, s,
                                 Before::AllDecoded)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    if (s.level > 0)
      benchmark::RegisterBenchmark(("BM_BuildFirstFromMap/" + s.name).c_str(), buildFirst, s,
                                   Before::FromMap)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5);
    benchmark::RegisterBenchmark(("BM_EntryLongestFrame/" + s.name).c_str(), entryFrames, s, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    if (s.level > 0)
      benchmark::RegisterBenchmark(("BM_EntryLongestFrameDecodedAhead/" + s.name).c_str(),
                                   entryFrames, s, true)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(5);
    benchmark::RegisterBenchmark(("BM_BuildAgain/" + s.name).c_str(), buildAgain, s)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2);
    for (auto kind : {sdl::OffscreenKind::OpenGl, sdl::OffscreenKind::Software}) {
      std::string k = kind == sdl::OffscreenKind::OpenGl ? "opengl" : "software";
      benchmark::RegisterBenchmark(("BM_Frame/" + s.name + "/" + k).c_str(), frameAgainstPlainSdl,
                                   s, kind)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->MinTime(0.3);
    }
#endif
  }
  return true;
}();

} // namespace
