#include "platform/sdl/sdl_app.h"

#include "platform/sdl/gl_preload.h"
#include "platform/sdl/resident_memory.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_audio.h"

#include "engine/director.h"
#include "engine/log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

namespace sdl {

WindowHandle::~WindowHandle() {
  if (window) SDL_DestroyWindow(window);
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void fitWindowSize(int usableWidth, int usableHeight, int& width, int& height) {
  if (width <= 0 || height <= 0 || usableWidth <= 0 || usableHeight <= 0) return;
  // Leave room for the title bar and the frame the window manager adds.
  double roomW = usableWidth * 0.96, roomH = usableHeight * 0.92;
  double scale = std::min({1.0, roomW / width, roomH / height});
  width = std::max(1, int(std::floor(width * scale)));
  height = std::max(1, int(std::floor(height * scale)));
}

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether a video driver is worth trying for a window someone can see. The
// offscreen and dummy drivers draw nowhere: SDL would fall back to them and
// the game would run unseen, so they count only when SDL_VIDEODRIVER names
// them. Wayland without a runtime folder cannot connect and only warns.
bool driverCanShowAWindow(const std::string& name) {
  if (name == "offscreen" || name == "dummy" || name == "evdev") return false;
  if (name == "x11") return envSet("DISPLAY");
  if (name == "wayland") {
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return envSet("XDG_RUNTIME_DIR") || (w && w[0] == '/');
  }
  return true;
}

// Starts the video subsystem on a driver that shows windows; false with the
// reason otherwise.
bool initVideo(std::string& why) {
  if (envSet("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    why = SDL_GetError();
    return false;
  }
  std::string tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string name = SDL_GetVideoDriver(i);
    if (!driverCanShowAWindow(name)) continue;
    // Above the environment: SDL_VIDEODRIVER set but empty counts as unset
    // here, and SDL would otherwise take it for "any driver", the ones that
    // draw nowhere included.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!ok) tried += (tried.empty() ? "" : "; ") + name + ": " + SDL_GetError();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (ok) return true;
  }
  if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY"))
    why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  else
    why = "no display can be opened (" + tried + ")";
  return false;
}

} // namespace

std::unique_ptr<SdlApp> SdlApp::create(const WindowOptions& options, std::string* why) {
  auto fail = [why](const std::string& reason) -> std::unique_ptr<SdlApp> {
    if (why)
      *why = reason;
    else
      eng::log("%s", reason.c_str());
    return nullptr;
  };
  std::string reason;
  if (!sdlAvailable(&reason)) return fail(reason);
  // Before the driver's and the decoders' threads start.
  tuneAllocatorForWindow();
  // OpenGL on X11 goes through EGL: SDL's GLX path first makes and drops a
  // throwaway window and context to list GLX's extensions, some 25 ms on the
  // way to the first frame with Mesa's software driver. GLX is the fallback
  // (a driver without EGL); SDL_VIDEO_X11_FORCE_EGL in the environment has
  // the last word, as SDL's hints in the environment always do.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool glOnX11 = options.accelerated && (!asked || !*asked || std::string(asked) == "x11") &&
                       envSet("DISPLAY");
  const char* eglAsked = std::getenv("SDL_VIDEO_X11_FORCE_EGL");
  bool egl = glOnX11 && (!eglAsked || !*eglAsked || std::string(eglAsked) != "0");
  if (egl) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // The OpenGL driver loads while the video starts. SDL's first subsystem
  // loads D-Bus; that goes first, so that the video's start does not wait on
  // the library loader while the driver loads.
  bool events = glOnX11 && SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  OpenGlPreload preload(glOnX11, egl ? GlInterface::Egl : GlInterface::Glx);
  bool video = initVideo(reason);
  if (events) SDL_QuitSubSystem(SDL_INIT_EVENTS); // the video holds its own
  if (!video) return fail(reason);
  if (options.whileOpening) options.whileOpening();
  // No OpenGL asked for: the window's pixels go straight to the screen too,
  // not through a GL texture.
  if (!options.accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto handle = std::make_shared<WindowHandle>();
  int w = options.width, h = options.height;
  if (options.fitToScreen) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) fitWindowSize(usable.w, usable.h, w, h);
  }
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  auto makeWindow = [&](Uint32 with) {
    handle->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, w, h, flags | with);
    return handle->window != nullptr;
  };
  auto dropWindow = [&] {
    if (handle->window) SDL_DestroyWindow(handle->window);
    handle->window = nullptr;
  };
  // A window and a renderer that draws with OpenGL, or neither. Made for
  // OpenGL from the start: otherwise SDL makes the window again when the
  // renderer asks for OpenGL, about 10 ms before the first frame.
  auto openWithGl = [&]() -> std::unique_ptr<SdlRenderer> {
    if (!makeWindow(SDL_WINDOW_OPENGL)) return nullptr;
    auto r = SdlRenderer::createForWindow(handle, true);
    if (!r) dropWindow();
    return r;
  };
  preload.wait();
  std::unique_ptr<SdlRenderer> renderer;
  if (options.accelerated) renderer = openWithGl();
  if (!renderer && egl) {
    // SDL keeps to EGL for as long as its video runs: GLX needs it started
    // again.
    eng::log("no OpenGL through EGL (%s); trying GLX", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    if (!initVideo(reason)) {
      handle->videoStarted = false;
      return fail(reason);
    }
    renderer = openWithGl();
  }
  // A display without OpenGL still gets a window, drawn in software.
  if (!renderer) {
    if (options.accelerated)
      eng::log("no accelerated renderer (%s); drawing in software, which is slow", SDL_GetError());
    if (!makeWindow(0)) return fail(std::string("cannot open a window: ") + SDL_GetError());
    renderer = SdlRenderer::createForWindow(handle, false);
  }
  if (!renderer) return fail(std::string("cannot draw into the window: ") + SDL_GetError());
  // The drawing states are compiled: what LLVM ran to start and to compile
  // them need not stay in memory. Reading the process's mappings takes some
  // 10 ms: a thread does it while the first frames are drawn.
  std::future<std::size_t> released;
  if (renderer->isAccelerated()) {
    try {
      released = std::async(std::launch::async, [] { return releaseLibraryPages("libLLVM"); });
    } catch (const std::system_error&) {
      // No thread to be had: the pages stay.
    }
  }

  std::unique_ptr<SdlApp> app(new SdlApp);
  app->handle_ = std::move(handle);
  app->renderer_ = std::move(renderer);
  app->released_ = std::move(released);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(app->handle_->window, &ww, &wh);
  app->input_.setWindowSize(ww, wh);
  eng::log("window %d x %d (%d x %d pixels)", ww, wh, app->renderer_->pixelWidth(),
           app->renderer_->pixelHeight());
  return app;
}

SdlApp::~SdlApp() {
  if (released_.valid())
    eng::logDebug("code pages of LLVM let go: %.1f MB mapped", released_.get() / 1048576.0);
}

std::unique_ptr<eng::Renderer> SdlApp::takeRenderer() {
  return std::move(renderer_);
}

std::unique_ptr<eng::AudioBackend> SdlApp::makeAudio() {
  return SdlAudio::create();
}

void SdlApp::handleEvent(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
    input_.setWindowSize(e.window.data1, e.window.data2);
  input_.handle(e);
  // A stopped game draws no frames; a window uncovered meanwhile gets the
  // current picture again (no time passes for it).
  auto& d = eng::Director::instance();
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED && !d.isAnimating() &&
      !d.hasEnded() && handle_->renderer) {
    d.renderNow();
    handle_->renderer->presentPending();
  }
}

void SdlApp::pumpEvents(bool wait) {
  SDL_Event e;
  // A stopped game sleeps in the event queue instead of spinning; the time
  // out keeps the end of the game noticed.
  if (wait) {
    if (!SDL_WaitEventTimeout(&e, 200)) return;
    handleEvent(e);
  }
  while (SDL_PollEvent(&e)) handleEvent(e);
}

namespace {

// With LUMARELLE_FRAME_LOG=FILE the loop writes how long each frame's work
// took (events, stepping, drawing, presenting), when each ended and when the
// first frame was shown, on the steady clock; the benchmarks read it. Each
// frame also says where its time went: the step (the game's update and the
// drawing), the drawing alone, within it the wait for pictures to decode and
// the textures made (how many), and the present; and what the picture store
// holds after it (megabytes, pictures) and how many pictures were decoded so
// far, and of those how many for a second time; and the screens of pixels
// the frame filled, and how many pictures it drew.
class FrameLog {
public:
  FrameLog() {
    if (const char* f = std::getenv("LUMARELLE_FRAME_LOG"); f && *f) file_ = std::fopen(f, "w");
  }
  ~FrameLog() {
    if (file_) std::fclose(file_);
  }
  bool on() const { return file_ != nullptr; }
  struct Parts {
    double stepMs = 0, presentMs = 0;
    SdlRenderer::FrameWork drawing;
    SdlRenderer::StoreFigures store;
    SdlRenderer::FrameFigures fill;
  };
  void frame(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end,
             double gameTime, const Parts& parts) {
    if (!file_) return;
    const long long endNs = static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count());
    if (first_) {
      first_ = false;
      std::fprintf(file_, "{\"first_frame_shown_ns\":%lld}\n", endNs);
    }
    const auto& d = parts.drawing;
    const auto& s = parts.store;
    std::fprintf(file_,
                 "{\"t\":%.4f,\"ms\":%.3f,\"end_ns\":%lld,\"step_ms\":%.3f,\"draw_ms\":%.3f,"
                 "\"decode_ms\":%.3f,\"upload_ms\":%.3f,\"uploads\":%d,\"present_ms\":%.3f,"
                 "\"store_mb\":%.2f,\"store_pictures\":%ld,\"decoded\":%ld,\"decoded_again\":%ld,"
                 "\"fill_screens\":%.2f,\"shapes\":%ld}\n",
                 gameTime, std::chrono::duration<double, std::milli>(end - start).count(), endNs,
                 parts.stepMs, d.totalMs, d.decodeMs, d.uploadMs, d.uploads, parts.presentMs,
                 double(s.bytes) / 1048576.0, s.pictures, s.decoded, s.again,
                 parts.fill.drawnScreens, parts.fill.drawnShapes);
  }

private:
  std::FILE* file_ = nullptr;
  bool first_ = true;
};

} // namespace

int SdlApp::run() {
  auto& d = eng::Director::instance();
  using clock = std::chrono::steady_clock;
  FrameLog frameLog;
  auto next = clock::now();
  while (!d.hasEnded()) {
    if (!d.isAnimating()) {
      pumpEvents(true);
      next = clock::now();
      continue;
    }
    auto workStart = clock::now();
    pumpEvents(false);
    if (d.hasEnded()) break;
    FrameLog::Parts parts;
    auto stepStart = clock::now();
    d.stepFrame();
    auto presentStart = clock::now();
    if (handle_->renderer) handle_->renderer->presentPending();
    auto workEnd = clock::now();
    if (frameLog.on()) {
      parts.stepMs = std::chrono::duration<double, std::milli>(presentStart - stepStart).count();
      parts.presentMs = std::chrono::duration<double, std::milli>(workEnd - presentStart).count();
      if (handle_->renderer) {
        parts.drawing = handle_->renderer->lastFrameWork();
        parts.store = handle_->renderer->storeFigures();
        parts.fill = handle_->renderer->lastFrameFigures();
      }
    }
    frameLog.frame(workStart, workEnd, d.getGameTime(), parts);

    auto interval = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(std::max(0.001, d.getAnimationInterval())));
    next += interval;
    auto now = clock::now();
    if (next < now - interval) next = now; // fell far behind: do not try to catch up
    if (next > now) std::this_thread::sleep_until(next);
  }
  return d.exitStatus();
}

} // namespace sdl
