#include "platform/sdl/sdl_renderer.h"

#include "platform/sdl/picture_encode.h"
#include "platform/sdl/sdl_api.h"
#include "platform/sdl/sdl_app.h"

#include "engine/log.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace sdl {

namespace {

int findRenderDriver(const char* name) {
  int n = SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
  }
  return -1;
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa's OpenGL leaks at exit from a library it has already unloaded, which
// LeakSanitizer reports with no way to tell whose it is: sanitizer builds draw
// offscreen frames in software unless OpenGL is asked for by name.
constexpr bool kAutomaticTriesOpenGl = false;
#else
constexpr bool kAutomaticTriesOpenGl = true;
#endif

// The format pictures are decoded into and textures are made in: what both
// the OpenGL and the software renderer draw from without converting.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;

// Each of `words` 32-bit pixels of `from` converted into `to`, in blocks of
// a fixed size that the compiler turns into vector operations.
template <class Convert>
void convertWords(const std::uint8_t* from, std::uint8_t* to, std::size_t words, Convert convert) {
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= words; i += kBlock) {
    std::uint32_t block[kBlock];
    std::memcpy(block, from + i * 4, sizeof block);
    for (std::uint32_t& px : block) px = convert(px);
    std::memcpy(to + i * 4, block, sizeof block);
  }
  for (; i < words; ++i) {
    std::uint32_t px;
    std::memcpy(&px, from + i * 4, 4);
    px = convert(px);
    std::memcpy(to + i * 4, &px, 4);
  }
}

// Whether every pixel of a decoded picture (ARGB8888 words) is opaque: such
// a picture hides whatever it covers. Most pictures show their first
// transparent pixel early.
bool everyPixelOpaque(const DecodedPicture& p) {
  const std::size_t words = p.pixels.size() / 4;
  const std::uint8_t* bytes = p.pixels.data();
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  for (; i + kBlock <= words; i += kBlock) {
    std::uint32_t block[kBlock];
    std::memcpy(block, bytes + i * 4, sizeof block);
    std::uint32_t all = 0xff000000u;
    for (std::uint32_t px : block) all &= px;
    if ((all & 0xff000000u) != 0xff000000u) return false;
  }
  for (; i < words; ++i) {
    std::uint32_t px;
    std::memcpy(&px, bytes + i * 4, 4);
    if ((px >> 24) != 0xff) return false;
  }
  return words > 0;
}

// The alpha of a pixel of a decoded picture (ARGB8888 words).
std::uint8_t alphaAt(const DecodedPicture& p, int x, int y) {
  std::uint32_t px;
  std::memcpy(&px, &p.pixels[(std::size_t(y) * p.width + x) * 4], 4);
  return std::uint8_t(px >> 24);
}

// The wholly transparent rectangle around a large picture's centre (the hole
// of a frame), when it is a quarter of the picture or more; else empty. A
// copy leaves it out: blending adds nothing there.
PixelBox clearMiddleOf(const DecodedPicture& p) {
  const int w = p.width, h = p.height;
  if (w < 64 || h < 64 || p.pixels.size() != std::size_t(w) * h * 4) return {};
  const int cx = w / 2, cy = h / 2;
  if (alphaAt(p, cx, cy) != 0) return {};
  int x0 = cx, x1 = cx + 1, y0 = cy, y1 = cy + 1;
  while (x0 > 0 && alphaAt(p, x0 - 1, cy) == 0) --x0;
  while (x1 < w && alphaAt(p, x1, cy) == 0) ++x1;
  auto rowClear = [&](int y) {
    for (int x = x0; x < x1; ++x)
      if (alphaAt(p, x, y) != 0) return false;
    return true;
  };
  while (y0 > 0 && rowClear(y0 - 1)) --y0;
  while (y1 < h && rowClear(y1)) ++y1;
  if (std::int64_t(x1 - x0) * (y1 - y0) * 4 < std::int64_t(w) * h) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

FileStamp stampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return {std::int64_t(st.st_size),
          std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          std::int64_t(st.st_ino)};
}

// ------------------------------------------------------------ decode workers

// A few threads that decode the pictures a screen is about to look up, so
// that its build waits for the slowest picture rather than for all of them in
// turn. Only decoding happens here; textures are made on the main thread.
class DecodeWorkers {
public:
  struct Job {
    std::string path;
    FileStamp stamp;
    PictureBounds bounds;
    bool ahead = false; // asked for ahead of any look-up, not for a picture in the store
    bool done = false, ok = false, opaque = false;
    PixelBox clear;
    DecodedPicture picture;
    std::string why;
  };
  using JobPtr = std::shared_ptr<Job>;

  explicit DecodeWorkers(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~DecodeWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  bool has(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.count(path) != 0;
  }
  // `ahead`: decoded before anything looks it up; `room`: memory to decode
  // into (see DecodedPicture).
  void submit(const std::string& path, FileStamp stamp, PictureBounds bounds, bool ahead,
              std::vector<std::uint8_t>&& room = {}) {
    auto job = std::make_shared<Job>();
    job->path = path;
    job->stamp = stamp;
    job->bounds = bounds;
    job->ahead = ahead;
    job->picture.pixels = std::move(room);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.count(path)) return;
      jobs_[path] = job;
      queue_.push_back(job);
    }
    wake_.notify_one();
  }
  // Moves the queued jobs of these paths to the front of the queue, in this
  // order: a frame about to wait for them should not wait behind pictures
  // asked for ahead.
  void hurry(const std::vector<const std::string*>& paths) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = paths.size(); i-- > 0;) {
      auto it = jobs_.find(*paths[i]);
      if (it == jobs_.end() || it->second->done) continue;
      auto q = std::find(queue_.begin(), queue_.end(), it->second);
      if (q == queue_.end()) continue; // under way
      JobPtr job = *q;
      queue_.erase(q);
      queue_.push_front(std::move(job));
    }
  }
  // The job for a path, finished (waiting for it when it is under way or
  // still queued); nullptr when there is none.
  JobPtr take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = jobs_.find(path);
    if (it == jobs_.end()) return nullptr;
    JobPtr job = it->second;
    if (!job->done) {
      // Still queued: decode it here rather than wait behind others.
      auto q = std::find(queue_.begin(), queue_.end(), job);
      if (q != queue_.end()) {
        queue_.erase(q);
        lock.unlock();
        run(*job);
        lock.lock();
      }
      finished_.wait(lock, [&] { return job->done; });
    }
    jobs_.erase(path);
    return job;
  }
  // Every finished job nobody took yet.
  std::vector<JobPtr> takeFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<JobPtr> out;
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (it->second->done) {
        out.push_back(it->second);
        it = jobs_.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }

private:
  void run(Job& job) {
    DecodedPicture picture;
    picture.pixels = std::move(job.picture.pixels); // room given with the job
    std::string why;
    bool ok = decodePngFile(job.path, job.bounds, picture, why);
    bool opaque = ok && everyPixelOpaque(picture);
    PixelBox clear = ok && !opaque ? clearMiddleOf(picture) : PixelBox{};
    std::lock_guard<std::mutex> lock(mutex_);
    job.ok = ok;
    job.opaque = opaque;
    job.clear = clear;
    job.picture = std::move(picture);
    job.why = std::move(why);
    job.done = true;
    finished_.notify_all();
  }
  void work() {
    for (;;) {
      JobPtr job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        job = queue_.front();
        queue_.pop_front();
      }
      run(*job);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<JobPtr> queue_;
  std::unordered_map<std::string, JobPtr> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// ------------------------------------------------------------------ creation

SdlRenderer::SdlRenderer() = default;

SdlRenderer::Picture::~Picture() {
  if (texture) SDL_DestroyTexture(texture);
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int w, int h, OffscreenKind kind) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    eng::log("offscreen renderer: bad size %d x %d, using 640 x 960", w, h);
    w = 640, h = 960;
  }
  std::unique_ptr<SdlRenderer> out(new SdlRenderer);
  out->offscreen_ = true;
  out->storeLimit_ = kOffscreenStoreLimit;
  out->kind_ = kind;
  out->width_ = w;
  out->height_ = h;
  return out;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(std::shared_ptr<WindowHandle> window,
                                                          bool accelerated) {
  if (!window || !window->window) return nullptr;
  SDL_Renderer* r = accelerated ? SDL_CreateRenderer(window->window, findRenderDriver("opengl"),
                                                     SDL_RENDERER_ACCELERATED)
                                : SDL_CreateRenderer(window->window, -1, SDL_RENDERER_SOFTWARE);
  if (!r && accelerated) return nullptr;
  if (!r) {
    eng::log("window renderer: %s", SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) == 0) eng::log("renderer: %s", info.name);
  std::unique_ptr<SdlRenderer> out(new SdlRenderer);
  out->renderer_ = r;
  out->targetTried_ = true;
  out->window_ = std::move(window);
  out->window_->renderer = out.get();
  out->accelerated_ = accelerated;
  if (accelerated) out->compileDrawingStates();
  return out;
}

void SdlRenderer::compileDrawingStates() {
  // A software OpenGL such as Mesa's llvmpipe compiles the code for each
  // kind of drawing the first time it is asked for it, some 20 to 70 ms each
  // with a cold shader cache: a first fade, a popup's first picture or its
  // first glow would each stop the game for two frames. The kinds are few:
  // blended or additive; no picture, or a picture whose width and height are
  // each a power of two or not (the driver's code for a picture depends on
  // that); whole rectangles along the pixel grid, turned ones, translucent
  // and tinted corners. Every kind is drawn here once, into the back buffer
  // before the window shows anything, and cleared again.
  const auto start = std::chrono::steady_clock::now();
  std::vector<SDL_Texture*> pictures;
  for (auto [w, h] : {std::pair{64, 64}, {64, 96}, {96, 64}, {96, 96}}) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) continue;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 0x80);
    SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    pictures.push_back(t);
  }
  pictures.push_back(nullptr); // shapes of one colour
  // An upright rectangle over several of the driver's tiles, a small one
  // inside a tile, a turned one; opaque white, then translucent and tinted.
  const float upright[][2] = {{0, 0}, {300, 0}, {300, 300}, {0, 300}};
  const float small[][2] = {{8, 8}, {20, 8}, {20, 20}, {8, 20}};
  const float turned[][2] = {{150, 10}, {290, 150}, {150, 290}, {10, 150}};
  const SDL_Color colours[] = {{255, 255, 255, 255}, {250, 160, 40, 120}};
  const int quad[] = {0, 1, 3, 1, 2, 3};
  for (SDL_BlendMode mode : {SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD})
    for (SDL_Texture* t : pictures) {
      if (t)
        SDL_SetTextureBlendMode(t, mode);
      else
        SDL_SetRenderDrawBlendMode(renderer_, mode);
      for (const auto* corners : {upright, small, turned})
        for (const SDL_Color& colour : colours) {
          SDL_Vertex v[4];
          for (int k = 0; k < 4; ++k) {
            v[k].position = {corners[k][0], corners[k][1]};
            v[k].color = colour;
            v[k].tex_coord = {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f};
          }
          SDL_RenderGeometry(renderer_, t, v, 4, quad, 6);
        }
    }
  // Drawn to the end (the driver may compile more as it draws), then gone.
  waitForDrawing();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  for (SDL_Texture* t : pictures)
    if (t) SDL_DestroyTexture(t);
  eng::logDebug(
      "drawing states compiled in %.1f ms",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

SdlRenderer::~SdlRenderer() {
  if (targetAhead_.valid()) {
    // Made for a capture that never came: it goes with the rest.
    SoftwareTarget t = targetAhead_.get();
    if (!renderer_ && !surface_) {
      renderer_ = t.renderer;
      surface_ = t.surface;
      surfacePixels_ = std::move(t.pixels);
    } else {
      if (t.renderer) SDL_DestroyRenderer(t.renderer);
      if (t.surface) SDL_FreeSurface(t.surface);
    }
  }
  workers_.reset();
  // Textures go before the renderer that made them.
  unused_.clear();
  unusedShared_.clear();
  unusedAhead_.clear();
  byId_.clear();
  byPath_.clear();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (hiddenWindow_) SDL_DestroyWindow(hiddenWindow_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (window_ && window_->renderer == this) window_->renderer = nullptr;
}

bool SdlRenderer::ensureTarget() {
  if (renderer_) return true;
  if (targetTried_) return false;
  targetTried_ = true;
  if (targetAhead_.valid()) {
    SoftwareTarget t = targetAhead_.get();
    if (t.renderer) {
      surface_ = t.surface;
      surfacePixels_ = std::move(t.pixels);
      renderer_ = t.renderer;
      spareFrame_ = std::move(t.frame);
      targetHelper_ = std::move(t.helper);
      return true;
    }
    // Said here, on the game's thread; SDL2 missing is said below.
    if (!t.why.empty()) eng::log("offscreen renderer: %s", t.why.c_str());
  }
  if (!sdlAvailable()) return false;
  bool tryGl = kind_ == OffscreenKind::OpenGl ||
               (kind_ == OffscreenKind::Automatic && kAutomaticTriesOpenGl);
  if (tryGl && makeOffscreenGl()) return true;
  if (kind_ == OffscreenKind::OpenGl) return false;
  return makeOffscreenSoftware();
}

bool SdlRenderer::makeOffscreenGl() {
  // Only on SDL's offscreen video driver: a hidden window of a real display
  // does not reliably keep what is drawn into it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "offscreen") != 0) {
    eng::log("offscreen frames: the %s video driver is in use; drawing in software", driver);
    return false;
  }
  if (!driver) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) {
      eng::log("offscreen frames: no offscreen video driver (%s); drawing in software",
               SDL_GetError());
      return false;
    }
    ownsVideo_ = true;
  }
  hiddenWindow_ = SDL_CreateWindow("lumarelle offscreen", 0, 0, width_, height_,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  int index = findRenderDriver("opengl");
  if (hiddenWindow_ && index >= 0)
    renderer_ = SDL_CreateRenderer(hiddenWindow_, index, SDL_RENDERER_ACCELERATED);
  int w = 0, h = 0;
  if (renderer_ &&
      (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w != width_ || h != height_)) {
    eng::log("offscreen frames: OpenGL gave %d x %d for %d x %d", w, h, width_, height_);
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    eng::log("offscreen frames: no OpenGL (%s); drawing in software", SDL_GetError());
    if (hiddenWindow_) SDL_DestroyWindow(hiddenWindow_);
    hiddenWindow_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
    return false;
  }
  accelerated_ = true;
  eng::log("offscreen frames: drawn with OpenGL");
  return true;
}

SdlRenderer::SoftwareTarget SdlRenderer::makeSoftwareTarget(int width, int height,
                                                            TargetPixels pixels) {
  SoftwareTarget t;
  if (pixels) {
    t.surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), width, height, 32, width * 4,
                                                   SDL_PIXELFORMAT_ARGB8888);
    if (t.surface) t.pixels = std::move(pixels);
  } else {
    t.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  }
  if (!t.surface) {
    t.why = std::string("no surface: ") + SDL_GetError();
    return t;
  }
  t.renderer = SDL_CreateSoftwareRenderer(t.surface);
  if (!t.renderer) {
    t.why = SDL_GetError();
    SDL_FreeSurface(t.surface);
    t.surface = nullptr;
  }
  return t;
}

bool SdlRenderer::makeOffscreenSoftware() {
  SoftwareTarget t = makeSoftwareTarget(width_, height_);
  if (!t.renderer) {
    eng::log("offscreen renderer: %s", t.why.c_str());
    return false;
  }
  surface_ = t.surface;
  renderer_ = t.renderer;
  return true;
}

std::string SdlRenderer::drawingWith() const {
  if (!renderer_) return "";
  return accelerated_ ? "opengl" : "software";
}

void SdlRenderer::decodeAll() {
  std::vector<Picture*> waiting;
  for (auto& [id, p] : byId_)
    if (p->state == Picture::Pending) waiting.push_back(p.get());
  for (Picture* p : waiting) submit(*p);
  for (Picture* p : waiting) resolve(*p);
}

std::string SdlRenderer::pathOf(int id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? "" : it->second->path;
}

void SdlRenderer::setDesignSize(double width, double height) {
  if (width > 0 && height > 0) designW_ = width, designH_ = height;
}

// ------------------------------------------------------------------ pictures

PictureBounds SdlRenderer::bounds() const {
  // A photo of the screen is as large as the output, whatever that is.
  PictureBounds b;
  b.maxSide = std::max({b.maxSide, pixelWidth(), pixelHeight()});
  b.maxPixels = std::max(b.maxPixels, std::int64_t(pixelWidth()) * pixelHeight());
  return b;
}

void SdlRenderer::refuse(const std::string& path, FileStamp stamp, const std::string& why) {
  eng::log("picture %s refused: %s", path.c_str(), why.c_str());
  failed_[path] = stamp;
  ++refused_;
}

std::size_t SdlRenderer::bytesOf(const Picture& p) {
  return p.state == Picture::Failed ? 0 : std::size_t(p.width) * p.height * 4;
}

SdlRenderer::PicturePtr SdlRenderer::enter(const std::string& path, FileStamp stamp, int width,
                                           int height) {
  auto p = std::make_shared<Picture>();
  p->path = path;
  p->stamp = stamp;
  p->width = width;
  p->height = height;
  storeBytes_ += bytesOf(*p);
  if (auto old = byPath_.find(path); old != byPath_.end()) {
    // An older version: it goes now if unused, else when its last user does.
    Picture* o = old->second.get();
    o->inStore = false;
    if (o->users == 0) {
      dropUnused(*o);
      storeBytes_ -= bytesOf(*o);
    }
  }
  byPath_[path] = p;
  keepUnused(*p);
  return p;
}

void SdlRenderer::settle(Picture& p, DecodedPicture&& decoded, bool opaque, PixelBox clear) {
  if (decoded.width != p.width || decoded.height != p.height) {
    fail(p, "changed while it was read");
    return;
  }
  p.opaque = opaque;
  p.clear = clear;
  p.pixels = std::move(decoded.pixels);
  p.state = Picture::Ready;
  ++decoded_;
  if (!everDecoded_.insert(std::hash<std::string>{}(p.path)).second) {
    ++again_;
    eng::logDebug("picture %s decoded again", p.path.c_str());
  }
}

void SdlRenderer::fail(Picture& p, const std::string& why) {
  if (p.inStore || p.users > 0) storeBytes_ -= bytesOf(p);
  p.state = Picture::Failed;
  p.pixels.clear();
  refuse(p.path, p.stamp, why);
}

void SdlRenderer::startWorkers() {
  if (workers_) return;
  unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  workers_ = std::make_unique<DecodeWorkers>(int(std::min(4u, cores - 1)));
}

void SdlRenderer::submit(const Picture& p, bool ahead, std::vector<std::uint8_t>&& room) {
  startWorkers();
  workers_->submit(p.path, p.stamp, bounds(), ahead, std::move(room));
}

void SdlRenderer::resolve(Picture& p) {
  if (p.state != Picture::Pending) return;
  auto job = workers_ ? workers_->take(p.path) : nullptr;
  if (job && job->stamp == p.stamp) {
    if (job->ok)
      settle(p, std::move(job->picture), job->opaque, job->clear);
    else
      fail(p, job->why);
    return;
  }
  DecodedPicture decoded;
  std::string why;
  if (decodePngFile(p.path, bounds(), decoded, why)) {
    bool opaque = everyPixelOpaque(decoded);
    PixelBox clear = opaque ? PixelBox{} : clearMiddleOf(decoded);
    settle(p, std::move(decoded), opaque, clear);
  } else
    fail(p, why);
}

void SdlRenderer::collectPrefetched() {
  if (!workers_) return;
  for (auto& job : workers_->takeFinished()) {
    auto it = byPath_.find(job->path);
    if (it != byPath_.end() && it->second->stamp == job->stamp) {
      Picture& p = *it->second;
      if (p.state != Picture::Pending) continue;
      if (job->ok)
        settle(p, std::move(job->picture), job->opaque, job->clear);
      else
        fail(p, job->why);
    } else if (it == byPath_.end()) {
      // A picture of the store dropped before its pixels came: nothing
      // wants them now.
      if (!job->ahead) continue;
      if (!job->ok) {
        refuse(job->path, job->stamp, job->why);
        continue;
      }
      auto p = enter(job->path, job->stamp, job->picture.width, job->picture.height);
      settle(*p, std::move(job->picture), job->opaque, job->clear);
    }
  }
}

void SdlRenderer::prepareForCapture(const std::vector<int>& pictures) {
  // Offscreen, SDL2 is opened for the first captured frame: a capture on its
  // way has it opened on a thread meanwhile, and what it draws for sure is
  // decoded meanwhile too. (Decoding every picture in use ahead was
  // measured: the capture took as long, for a third more CPU time, as most
  // of them are not in the photo.)
  if (!offscreen_) return;
  // While a thread opens SDL2, the dynamic loader holds a lock that every
  // new thread takes: one started on the game's thread meanwhile (such as
  // the decoders', for the pictures below) would stop the game until SDL2
  // is open. They are started first.
  if (!renderer_) startWorkers();
  if (!renderer_ && !targetTried_ && kind_ == OffscreenKind::Software && !targetAhead_.valid()) {
    // The software target is made on a thread with SDL2, and handed over
    // whole to the first frame that draws.
    auto room = std::make_shared<std::promise<std::vector<std::uint8_t>>>();
    try {
      roomAhead_ = room->get_future();
      targetAhead_ = std::async(std::launch::async, makeTargetAhead, width_, height_, room);
    } catch (const std::system_error&) {
      roomAhead_ = {};
      openSdlAhead(); // no thread to be had for the target: SDL2 alone
    }
  } else if (!renderer_ && !targetAhead_.valid()) {
    openSdlAhead();
  }
  for (int id : pictures)
    if (auto it = byId_.find(id); it != byId_.end() && it->second->state == Picture::Pending)
      submit(*it->second);
}

SdlRenderer::SoftwareTarget
SdlRenderer::makeTargetAhead(int w, int h,
                             std::shared_ptr<std::promise<std::vector<std::uint8_t>>> room) {
  // Plain memory, made while SDL2 opens: a background as large as the
  // output, as decoded before its rows are undone (it starts decoding before
  // SDL2 is open); the target's pixels; the frame read back.
  struct Memory {
    TargetPixels pixels;
    std::shared_ptr<std::vector<std::uint8_t>> frame;
  };
  const std::size_t frameBytes = std::size_t(w) * h * 4;
  auto memory = std::make_shared<std::promise<Memory>>();
  std::future<Memory> made = memory->get_future();
  auto makeMemory = [w, h, frameBytes, room, memory] {
    std::vector<std::uint8_t> bytes;
    Memory m;
    try {
      bytes.resize((std::size_t(w) * 4 + 1) * h);
      m.frame = std::make_shared<std::vector<std::uint8_t>>(frameBytes);
    } catch (const std::bad_alloc&) {
      // decoded and read into room of their own then
    }
    room->set_value(std::move(bytes));
    m.pixels.reset(static_cast<std::uint8_t*>(std::malloc(frameBytes)));
    if (m.pixels) std::memset(m.pixels.get(), 0, frameBytes); // in memory now, not when drawn
    memory->set_value(std::move(m));
  };
  // The helper starts before SDL2 is opened: while the dynamic loader opens
  // it, a new thread waits for it. It then starts the photo's encoders.
  std::future<void> helper;
  try {
    helper = std::async(std::launch::async, [makeMemory] {
      makeMemory();
      startPhotoThreads();
    });
  } catch (const std::system_error&) {
    makeMemory(); // the encoders start with the first photo
  }
  std::string why;
  SoftwareTarget t;
  // SDL2 missing: the first frame says so, as without this.
  if (sdlAvailable(&why)) {
    Memory m = made.get();
    t = makeSoftwareTarget(w, h, std::move(m.pixels));
    if (t.renderer) t.frame = std::move(m.frame);
  }
  t.helper = std::move(helper);
  return t;
}

void SdlRenderer::takeRoomAhead() {
  if (roomAhead_.valid()) spareRoom_ = roomAhead_.get();
}

void SdlRenderer::decodeWhileTargetComes(const std::vector<const eng::DrawCommand*>& commands,
                                         float sx, float sy, float outH) {
  // Every picture the frame draws on the output, largest first, whether or
  // not something opaque turns out to cover it: that is known only once
  // the pictures are decoded, and a photo's frame seldom has a cover.
  std::vector<Picture*>& pending = pendingFrom(commands, 0, sx, sy, outH);
  if (pending.empty()) return;
  takeRoomAhead();
  if (!spareRoom_.empty()) submit(*pending.front(), false, std::move(spareRoom_));
  if (pending.size() == 1)
    submit(*pending.front());
  else
    hurry(pending);
}

FileStamp SdlRenderer::stampNow(const std::string& path) {
  // A window's screen is built between two frames: a scene file's pictures
  // are asked for ahead and then looked up one by one, so each file is read
  // from the disk once in that time. Offscreen frames are far apart: every
  // look-up reads the file's stamp.
  if (offscreen_) return stampOf(path);
  auto [it, added] = stampsSinceFrame_.try_emplace(path);
  if (added) it->second = stampOf(path);
  return it->second;
}

void SdlRenderer::prefetch(const std::vector<std::string>& paths) {
  // Offscreen, pictures are decoded only for a frame that draws them.
  if (offscreen_) return;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    FileStamp stamp = stampNow(path);
    if (stamp.size < 0) continue;
    if (auto it = byPath_.find(path); it != byPath_.end() && it->second->stamp == stamp) continue;
    if (auto f = failed_.find(path); f != failed_.end() && f->second == stamp) continue;
    Picture p;
    p.path = path;
    p.stamp = stamp;
    submit(p, true);
  }
}

std::optional<eng::TextureInfo> SdlRenderer::load(const std::string& path, bool whole) {
  trimStore();
  collectPrefetched();
  FileStamp stamp = stampNow(path);
  if (stamp.size < 0) {
    eng::log("picture cannot be read: %s", path.c_str());
    return std::nullopt;
  }
  if (auto f = failed_.find(path); f != failed_.end() && f->second == stamp) return std::nullopt;
  PicturePtr p;
  std::shared_ptr<const std::vector<std::uint8_t>> photo;
  int photoW = 0, photoH = 0;
  if (auto it = byPath_.find(path); it != byPath_.end() && it->second->stamp == stamp) {
    p = it->second;
    ++reused_;
  } else if (takeWritten(path, stamp, photo, photoW, photoH)) {
    p = enter(path, stamp, photoW, photoH);
    p->opaque = true; // a frame is opaque throughout
    p->written = std::move(photo);
    p->state = Picture::Ready;
    ++decoded_;
  } else {
    // The header first: anything that is no PNG, or too large, goes no
    // further.
    int w = 0, h = 0;
    std::string why;
    if (!readPngFileSize(path, bounds(), w, h, why)) {
      refuse(path, stamp, why);
      return std::nullopt;
    }
    p = enter(path, stamp, w, h);
    // A window draws it soon: decode it in the background now. Offscreen it
    // waits for the first frame that draws it, if any.
    if (!whole && !offscreen_) submit(*p);
  }
  if (whole) resolve(*p);
  if (p->state == Picture::Failed) return std::nullopt;
  if (p->users++ == 0) {
    dropUnused(*p);
    ++p->stretches;
  }
  int id = ++nextId_;
  byId_[id] = p;
  return eng::TextureInfo{id, p->width, p->height};
}

std::optional<eng::TextureInfo> SdlRenderer::loadTexture(const std::string& path) {
  return load(path, true);
}

std::optional<eng::TextureInfo> SdlRenderer::loadContentTexture(const std::string& path) {
  return load(path, false);
}

bool SdlRenderer::takeWritten(const std::string& path, FileStamp stamp,
                              std::shared_ptr<const std::vector<std::uint8_t>>& rgba, int& w,
                              int& h) {
  {
    std::lock_guard<std::mutex> lock(written_->mutex);
    if (!written_->pixels || written_->path != path || !(written_->stamp == stamp)) return false;
    rgba = std::move(written_->pixels);
    written_->pixels.reset();
    w = written_->width;
    h = written_->height;
  }
  PictureBounds b = bounds();
  if (w <= 0 || h <= 0 || w > b.maxSide || h > b.maxSide || std::int64_t(w) * h > b.maxPixels ||
      rgba->size() != std::size_t(w) * h * 4)
    return false; // the file decides, as for any other picture
  return true;
}

void SdlRenderer::unpackWritten(Picture& p) {
  if (!p.written) return;
  p.pixels.resize(p.written->size());
  // RGBA bytes to the texture format's words, alpha kept: red and blue
  // trade places.
  auto convert = [](std::uint32_t px) {
    if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN)
      return (px & 0xff00ff00u) | ((px & 0xffu) << 16) | ((px >> 16) & 0xffu);
    else
      return (px >> 8) | (px << 24);
  };
  convertWords(p.written->data(), p.pixels.data(), p.pixels.size() / 4, convert);
  p.written.reset();
}

void SdlRenderer::unuse(const PicturePtr& p) {
  if (--p->users > 0) return;
  if (!p->inStore) {
    storeBytes_ -= bytesOf(*p);
    return; // replaced on disk: gone with its last user
  }
  keepUnused(*p);
}

void SdlRenderer::keepUnused(Picture& p) {
  // A picture wanted again after a time unused (the buttons, the loading
  // screen, what several screens share) is worth more than one a single
  // screen used: those go first. Pictures decoded ahead and not used yet go
  // last: the screen they were decoded for is about to be built (a level
  // decoded while the one before still shows, whose pictures are released
  // after them).
  p.unusedList = p.stretches == 0 ? &unusedAhead_ : p.stretches == 1 ? &unused_ : &unusedShared_;
  auto& list = *p.unusedList;
  p.unused = list.insert(list.end(), &p);
}

void SdlRenderer::dropUnused(Picture& p) {
  p.unusedList->erase(p.unused);
}

void SdlRenderer::releaseTexture(int id) {
  // Textures may outlive a renderer that was swapped out; ids we never gave
  // out are ignored.
  auto it = byId_.find(id);
  if (it == byId_.end()) return;
  PicturePtr p = it->second;
  byId_.erase(it);
  unuse(p);
}

void SdlRenderer::trimStore(bool all) {
  while (storeBytes_ > storeLimit_ &&
         (!unused_.empty() || !unusedShared_.empty() || !unusedAhead_.empty())) {
    if (!offscreen_ && !all) {
      if (dropsLeft_ <= 0) break;
      --dropsLeft_;
    }
    auto& list = !unused_.empty() ? unused_ : !unusedShared_.empty() ? unusedShared_ : unusedAhead_;
    Picture* p = list.front();
    list.pop_front();
    storeBytes_ -= bytesOf(*p);
    byPath_.erase(p->path); // the last owner: the picture goes here
  }
}

void SdlRenderer::setStoreLimit(std::size_t bytes) {
  storeLimit_ = bytes;
  trimStore(true);
}

SdlRenderer::StoreFigures SdlRenderer::storeFigures() const {
  StoreFigures f;
  f.bytes = storeBytes_;
  f.limit = storeLimit_;
  f.pictures = long(byPath_.size());
  f.decoded = decoded_;
  f.again = again_;
  f.reused = reused_;
  f.refused = refused_;
  return f;
}

SDL_Texture* SdlRenderer::textureOf(Picture& p) {
  unpackWritten(p);
  if (p.texture || p.state != Picture::Ready || p.pixels.empty()) return p.texture;
  const auto start = std::chrono::steady_clock::now();
  struct Timed {
    FrameWork& work;
    std::chrono::steady_clock::time_point start;
    ~Timed() {
      work.uploadMs +=
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      ++work.uploads;
    }
  } timed{work_, start};
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
  if (!t || SDL_UpdateTexture(t, nullptr, p.pixels.data(), p.width * 4) != 0) {
    eng::logOnce("sdl-texture:" + p.path,
                 "picture " + p.path + " cannot become a texture: " + SDL_GetError());
    if (t) SDL_DestroyTexture(t);
    p.pixels.clear(); // drawn as nothing from now on
    p.pixels.shrink_to_fit();
    p.state = Picture::Unusable;
    return nullptr;
  }
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  p.texture = t;
  // The renderer keeps its own copy now.
  p.pixels.clear();
  p.pixels.shrink_to_fit();
  return t;
}

// ------------------------------------------------------------------- drawing

int SdlRenderer::pixelWidth() const {
  if (offscreen_) return width_;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return int(designW_);
  return w;
}

int SdlRenderer::pixelHeight() const {
  if (offscreen_) return height_;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return int(designH_);
  return h;
}

namespace {

// Whether four corners in output pixels bound a rectangle whose sides run
// along the pixel grid (turned by a multiple of 90 degrees or not at all).
bool alongTheGrid(const SDL_Vertex* q) {
  auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
  return (same(q[0].position.y, q[1].position.y) && same(q[2].position.y, q[3].position.y) &&
          same(q[0].position.x, q[3].position.x) && same(q[1].position.x, q[2].position.x)) ||
         (same(q[0].position.x, q[1].position.x) && same(q[2].position.x, q[3].position.x) &&
          same(q[0].position.y, q[3].position.y) && same(q[1].position.y, q[2].position.y));
}

// A quad along the grid as a plain copy draws it: where it goes in the
// output, which part of the picture, mirrored or not. Only a quad of one
// colour at all corners whose picture is upright or mirrored (not turned by
// a quarter) is one.
struct Rectangle {
  SDL_Rect source;
  SDL_FRect target;
  int flip = SDL_FLIP_NONE;
  SDL_Color colour;
};

bool asRectangle(const SDL_Point* picture, const SDL_Vertex* c, Rectangle& out) {
  for (int k = 1; k < 4; ++k)
    if (std::memcmp(&c[k].color, &c[0].color, sizeof(SDL_Color)) != 0) return false;
  float x0 = c[0].position.x, x1 = x0, y0 = c[0].position.y, y1 = y0;
  for (int k = 1; k < 4; ++k) {
    x0 = std::min(x0, c[k].position.x), x1 = std::max(x1, c[k].position.x);
    y0 = std::min(y0, c[k].position.y), y1 = std::max(y1, c[k].position.y);
  }
  if (!(x1 > x0) || !(y1 > y0)) return false;
  out.target = {x0, y0, x1 - x0, y1 - y0};
  out.colour = c[0].color;
  if (!picture) return true;
  const SDL_Vertex *topLeft = nullptr, *topRight = nullptr, *bottomLeft = nullptr;
  for (int k = 0; k < 4; ++k) {
    bool left = c[k].position.x == x0, top = c[k].position.y == y0;
    if (left && top) topLeft = &c[k];
    if (!left && top) topRight = &c[k];
    if (left && !top) bottomLeft = &c[k];
  }
  if (!topLeft || !topRight || !bottomLeft) return false;
  // Upright or mirrored: u runs along x, v along y.
  if (topRight->tex_coord.y != topLeft->tex_coord.y ||
      bottomLeft->tex_coord.x != topLeft->tex_coord.x)
    return false;
  const int w = picture->x, h = picture->y;
  float u0 = topLeft->tex_coord.x, u1 = topRight->tex_coord.x;
  float v0 = topLeft->tex_coord.y, v1 = bottomLeft->tex_coord.y;
  if (u0 > u1) std::swap(u0, u1), out.flip |= SDL_FLIP_HORIZONTAL;
  if (v0 > v1) std::swap(v0, v1), out.flip |= SDL_FLIP_VERTICAL;
  int sx0 = int(std::lround(u0 * w)), sx1 = int(std::lround(u1 * w));
  int sy0 = int(std::lround(v0 * h)), sy1 = int(std::lround(v1 * h));
  if (sx1 <= sx0 || sy1 <= sy0 || sx0 < 0 || sy0 < 0 || sx1 > w || sy1 > h) return false;
  out.source = {sx0, sy0, sx1 - sx0, sy1 - sy0};
  return true;
}

} // namespace

// The area of a quad or a triangle in output pixels, as a share of the
// output; a rectangle along the grid counts only what lies on the output.
double areaOf(const eng::Vertex* v, int corners, float sx, float sy, double w, double h) {
  double twice = 0, x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  for (int k = 0; k < corners; ++k) {
    const eng::Vertex& a = v[k];
    const eng::Vertex& b = v[(k + 1) % corners];
    twice += double(a.x) * b.y - double(b.x) * a.y;
    x0 = std::min(x0, double(a.x)), x1 = std::max(x1, double(a.x));
    y0 = std::min(y0, double(a.y)), y1 = std::max(y1, double(a.y));
  }
  double area = std::fabs(twice) / 2;
  if (corners == 4 && std::fabs(area - (x1 - x0) * (y1 - y0)) < 1e-3 * std::max(1.0, area)) {
    auto clip = [](double lo, double hi, double size) {
      return std::max(0.0, std::min(hi, size) - std::max(lo, 0.0));
    };
    area = clip(x0 * sx, x1 * sx, w) * clip(y0 * sy, y1 * sy, h);
  } else {
    area *= double(sx) * sy;
  }
  return w > 0 && h > 0 ? area / (w * h) : 0;
}

// Whether every shape of a command lies beyond one edge of the output.
static bool whollyOutside(const eng::DrawCommand& cmd, float sx, float sy, float outW, float outH) {
  if (cmd.vertices.empty()) return true;
  float x0 = cmd.vertices[0].x, x1 = x0, y0 = cmd.vertices[0].y, y1 = y0;
  for (const eng::Vertex& v : cmd.vertices) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  return x1 * sx <= 0 || x0 * sx >= outW || y1 * sy <= 0 || y0 * sy >= outH;
}

SdlRenderer::Hidden SdlRenderer::hiddenBelow(const std::vector<const eng::DrawCommand*>& commands,
                                             float sx, float sy, float outH, bool decodeCovers) {
  const float w = float(pixelWidth());
  for (std::size_t ci = commands.size(); ci-- > 0;) {
    const eng::DrawCommand* cmd = commands[ci];
    if (!cmd || !cmd->quads || cmd->blend != eng::Blend::Normal) continue;
    Picture* picture = nullptr;
    if (cmd->texture != 0) {
      auto it = byId_.find(cmd->texture);
      if (it == byId_.end()) continue;
      picture = it->second.get();
      unpackWritten(*picture);
      bool waiting = decodeCovers && picture->state == Picture::Pending;
      if (!waiting && (picture->state != Picture::Ready || !picture->opaque)) continue;
    }
    const std::size_t q = coveringQuad(*cmd, sx, sy, w, outH);
    if (q == kNoQuad) continue;
    if (picture) {
      if (picture->state == Picture::Pending) {
        // Whether it hides the rest is known once it is decoded: it first,
        // and what lies above it on the workers meanwhile.
        if (!spareRoom_.empty()) submit(*picture, false, std::move(spareRoom_));
        hurry(pendingFrom(commands, ci + 1, sx, sy, outH));
        resolve(*picture);
      }
      if (picture->state != Picture::Ready || !picture->opaque || !drawable(*picture)) continue;
    }
    return {ci, q};
  }
  return {};
}

std::size_t SdlRenderer::coveringQuad(const eng::DrawCommand& cmd, float sx, float sy, float w,
                                      float outH) {
  for (std::size_t q = cmd.vertices.size() / 4; q-- > 0;) {
    const eng::Vertex* v = &cmd.vertices[q * 4];
    SDL_Vertex c[4];
    bool opaque = true;
    for (int k = 0; k < 4; ++k) {
      opaque = opaque && v[k].a == 255;
      c[k].position = {v[k].x * sx, outH - v[k].y * sy};
    }
    if (!opaque || !alongTheGrid(c)) continue;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (const SDL_Vertex& k : c) {
      x0 = std::min(x0, std::round(k.position.x)), x1 = std::max(x1, std::round(k.position.x));
      y0 = std::min(y0, std::round(k.position.y)), y1 = std::max(y1, std::round(k.position.y));
    }
    if (x0 <= 0 && y0 <= 0 && x1 >= w && y1 >= outH) return q;
  }
  return kNoQuad;
}

std::vector<SdlRenderer::Picture*>&
SdlRenderer::pendingFrom(const std::vector<const eng::DrawCommand*>& commands, std::size_t from,
                         float sx, float sy, float outH) {
  std::vector<Picture*>& out = pendingScratch_;
  out.clear();
  for (std::size_t ci = from; ci < commands.size(); ++ci) {
    const eng::DrawCommand* cmd = commands[ci];
    if (!cmd || cmd->texture == 0) continue;
    auto it = byId_.find(cmd->texture);
    if (it != byId_.end() && it->second->state == Picture::Pending &&
        !whollyOutside(*cmd, sx, sy, float(pixelWidth()), outH) &&
        std::find(out.begin(), out.end(), it->second.get()) == out.end())
      out.push_back(it->second.get());
  }
  // The largest first: the frame then waits for about the largest, not for
  // one that came last to a busy worker.
  std::stable_sort(out.begin(), out.end(), [](const Picture* a, const Picture* b) {
    return std::int64_t(a->width) * a->height > std::int64_t(b->width) * b->height;
  });
  return out;
}

void SdlRenderer::hurry(const std::vector<Picture*>& pending) {
  // One picture alone is decoded where it is waited for.
  if (pending.size() < 2) return;
  std::vector<const std::string*> paths;
  for (Picture* p : pending) {
    submit(*p);
    paths.push_back(&p->path);
  }
  workers_->hurry(paths);
}

bool SdlRenderer::copiesPixels() const {
  return offscreen_ && !accelerated_ && surface_;
}

bool SdlRenderer::drawable(Picture& p) {
  return copiesPixels() ? !p.pixels.empty() || p.texture : textureOf(p) != nullptr;
}

namespace {

// What SDL's software renderer does with a texture copied at its own size,
// done from a picture's own pixels (the texture format's words): a blit onto
// the target with the texture's blending, tint and alpha, after whatever the
// renderer has queued. A part of the picture that is wholly transparent
// (`clear`) is left out: blended or added, such pixels leave the target as it
// is.
int copyPixels(SDL_Renderer* renderer, SDL_Surface* target, const std::vector<std::uint8_t>& pixels,
               int width, int height, const SDL_Rect& source, const SDL_FRect& to,
               SDL_BlendMode mode, SDL_Color colour, const PixelBox& clear) {
  SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(pixels.data()), width, height, 32, width * 4, kTextureFormat);
  if (!from) return -1;
  SDL_RenderFlush(renderer);
  SDL_SetSurfaceColorMod(from, colour.r, colour.g, colour.b);
  SDL_SetSurfaceAlphaMod(from, colour.a);
  SDL_SetSurfaceBlendMode(from, mode);
  const SDL_Rect dst{int(to.x), int(to.y), int(to.w), int(to.h)};
  auto blit = [&](int x0, int y0, int x1, int y1) {
    if (x1 <= x0 || y1 <= y0) return 0;
    SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
    SDL_Rect at{dst.x + (x0 - source.x), dst.y + (y0 - source.y), part.w, part.h};
    return SDL_BlitSurface(from, &part, target, &at);
  };
  const int sx0 = source.x, sy0 = source.y, sx1 = source.x + source.w, sy1 = source.y + source.h;
  // The hole within the source.
  const int kx0 = std::max(sx0, clear.x), ky0 = std::max(sy0, clear.y);
  const int kx1 = std::min(sx1, clear.x + clear.w), ky1 = std::min(sy1, clear.y + clear.h);
  int rc = 0;
  if (mode == SDL_BLENDMODE_NONE || kx1 <= kx0 || ky1 <= ky0) {
    rc = blit(sx0, sy0, sx1, sy1);
  } else {
    // Above, below, left and right of the hole.
    for (int part : {blit(sx0, sy0, sx1, ky0), blit(sx0, ky1, sx1, sy1), blit(sx0, ky0, kx0, ky1),
                     blit(kx1, ky0, sx1, ky1)})
      if (part != 0) rc = part;
  }
  SDL_FreeSurface(from);
  return rc;
}

} // namespace

void SdlRenderer::renderFrame(const std::vector<const eng::DrawCommand*>& commands) {
  using clock = std::chrono::steady_clock;
  const auto frameStart = clock::now();
  work_ = {};
  stampsSinceFrame_.clear();
  collectPrefetched();
  dropsLeft_ = kDropsPerFrame;
  trimStore();
  const float sx = float(pixelWidth() / designW_);
  const float sy = float(pixelHeight() / designH_);
  const float outH = float(pixelHeight());
  // The first captured frame offscreen waits for SDL2 and its target, made
  // on a thread since the level was built: its pictures decode meanwhile.
  if (!renderer_ && targetAhead_.valid()) decodeWhileTargetComes(commands, sx, sy, outH);
  if (!ensureTarget()) {
    eng::logOnce("sdl-no-target", "no drawing target: frames stay empty");
    return;
  }
  takeRoomAhead();
  // The pictures this frame is the first to draw are decoded together; those
  // under a cover already known (a loading screen over a level just built)
  // wait in the background for a frame that shows them.
  // Nor does it wait for pictures wholly outside the output (a popup parked
  // above the screen until it slides in): they draw nothing yet.
  // A cover still to be decoded (a loading screen built with the level
  // under it) is decoded first, so that what it hides is not waited for.
  const Hidden known = hiddenBelow(commands, sx, sy, outH, true);
  std::vector<Picture*>& firsts = pendingFrom(commands, known.command, sx, sy, outH);
  // The largest (a background) goes into the room made ahead with the
  // target, if any: fresh memory would cost it about as much again.
  if (firsts.size() > 1 && !spareRoom_.empty())
    submit(*firsts.front(), false, std::move(spareRoom_));
  hurry(firsts);
  for (Picture* p : firsts) resolve(*p);
  work_.decodeMs = std::chrono::duration<double, std::milli>(clock::now() - frameStart).count();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);

  // What lies wholly under the topmost opaque picture that covers the whole
  // output cannot be seen: drawing starts with that picture (the same one as
  // above, or one higher up among those just decoded).
  const Hidden hidden = firsts.empty() ? known : hiddenBelow(commands, sx, sy, outH);
  const float outW = float(pixelWidth());
  frame_ = {};
  std::vector<SDL_Vertex>& verts = vertexScratch_;
  std::vector<int>& indices = indexScratch_;
  for (std::size_t ci = 0; ci < commands.size(); ++ci) {
    const eng::DrawCommand* cmd = commands[ci];
    if (!cmd) continue;
    const std::size_t firstQuad = ci == hidden.command ? hidden.quad : 0;
    if (ci < hidden.command || firstQuad > 0) {
      const std::size_t per = cmd->quads ? 4 : 3;
      const std::size_t until = ci < hidden.command ? cmd->vertices.size() / per : firstQuad;
      for (std::size_t q = 0; q < until; ++q)
        frame_.hiddenScreens += areaOf(&cmd->vertices[q * per], int(per), sx, sy, outW, outH);
      frame_.hiddenShapes += long(until);
      if (ci < hidden.command) continue;
    }
    SDL_BlendMode mode =
        cmd->blend == eng::Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    SDL_Texture* tex = nullptr;
    Picture* picture = nullptr;
    SDL_Point pictureSize{0, 0};
    if (cmd->texture != 0) {
      auto it = byId_.find(cmd->texture);
      if (it == byId_.end()) continue; // released meanwhile: draw nothing
      picture = it->second.get();
      pictureSize = {picture->width, picture->height};
      unpackWritten(*picture);
      // In software a picture copied at its own size is copied from its
      // pixels; its texture is made only when something else needs it.
      if (!copiesPixels() || picture->pixels.empty()) {
        tex = textureOf(*picture);
        if (!tex) continue;
        SDL_SetTextureBlendMode(tex, mode);
      } else if (picture->state != Picture::Ready) {
        continue;
      }
    } else {
      SDL_SetRenderDrawBlendMode(renderer_, mode);
    }
    auto needTexture = [&] {
      if (!tex && picture && (tex = textureOf(*picture))) SDL_SetTextureBlendMode(tex, mode);
      return tex != nullptr;
    };

    const std::size_t per = cmd->quads ? 4 : 3;
    const std::size_t n = cmd->vertices.size() / per * per;
    if (n == 0) continue;
    verts.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const eng::Vertex& v = cmd->vertices[i];
      // Design points have y up; the output has y down.
      verts[i].position = {v.x * sx, outH - v.y * sy};
      verts[i].color = {v.r, v.g, v.b, v.a};
      verts[i].tex_coord = {v.u, v.v};
    }
    for (std::size_t q = firstQuad; q < n / per; ++q)
      frame_.drawnScreens += areaOf(&cmd->vertices[q * per], int(per), sx, sy, outW, outH);
    frame_.drawnShapes += long(n / per - firstQuad);
    if (!cmd->quads) {
      if (picture && !needTexture()) continue;
      if (SDL_RenderGeometry(renderer_, tex, verts.data(), int(n), nullptr, 0) != 0)
        eng::logOnce("sdl-geometry", std::string("drawing failed: ") + SDL_GetError());
      continue;
    }
    // Four corners and six indices a quad. Corners of quads along the grid
    // sit on whole pixels, so that pictures laid side by side at any output
    // size meet without a gap or an overlap, and a picture that reaches the
    // edge fills the last row and column. The software renderer copies such
    // a quad as a rectangle (a plain stretched copy, far cheaper than two
    // triangles); the others, and every quad on OpenGL, go as triangles,
    // in runs that keep the drawing order.
    indices.clear();
    bool tinted = false; // a copy tints the picture; triangles carry their own colour
    auto flush = [&](std::size_t upTo) {
      if (indices.empty()) return;
      if (picture && !needTexture()) {
        indices.clear();
        return;
      }
      if (tinted) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        tinted = false;
      }
      if (SDL_RenderGeometry(renderer_, tex, verts.data(), int(upTo), indices.data(),
                             int(indices.size())) != 0)
        eng::logOnce("sdl-geometry", std::string("drawing failed: ") + SDL_GetError());
      indices.clear();
    };
    for (std::size_t q = firstQuad; q < n / 4; ++q) {
      SDL_Vertex* c = &verts[q * 4];
      if (alongTheGrid(c)) {
        for (int k = 0; k < 4; ++k)
          c[k].position = {std::round(c[k].position.x), std::round(c[k].position.y)};
        Rectangle r;
        if (!accelerated_ && asRectangle(picture ? &pictureSize : nullptr, c, r)) {
          flush(q * 4);
          int rc;
          if (picture && !tex && r.flip == SDL_FLIP_NONE && r.source.w == int(r.target.w) &&
              r.source.h == int(r.target.h)) {
            // An opaque picture blended untinted covers what is there: its
            // rows are copied as they are (what lies below never shows through,
            // and the frame's alpha is made opaque when read).
            const bool covers = picture->opaque && mode == SDL_BLENDMODE_BLEND &&
                                r.colour.r == 255 && r.colour.g == 255 && r.colour.b == 255 &&
                                r.colour.a == 255;
            rc = copyPixels(renderer_, surface_, picture->pixels, picture->width, picture->height,
                            r.source, r.target, covers ? SDL_BLENDMODE_NONE : mode, r.colour,
                            picture->clear);
          } else if (picture) {
            if (!needTexture()) continue;
            SDL_SetTextureColorMod(tex, r.colour.r, r.colour.g, r.colour.b);
            SDL_SetTextureAlphaMod(tex, r.colour.a);
            tinted = true;
            rc = r.flip == SDL_FLIP_NONE ? SDL_RenderCopyF(renderer_, tex, &r.source, &r.target)
                                         : SDL_RenderCopyExF(renderer_, tex, &r.source, &r.target,
                                                             0, nullptr, SDL_RendererFlip(r.flip));
          } else {
            SDL_SetRenderDrawColor(renderer_, r.colour.r, r.colour.g, r.colour.b, r.colour.a);
            rc = SDL_RenderFillRectF(renderer_, &r.target);
          }
          if (rc != 0) eng::logOnce("sdl-copy", std::string("drawing failed: ") + SDL_GetError());
          continue;
        }
      }
      int b = int(q * 4);
      indices.insert(indices.end(), {b, b + 1, b + 3, b + 1, b + 2, b + 3});
    }
    flush(n);
    if (tinted && tex) {
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
  }

  if (offscreen_) {
    // Every offscreen frame is read back: it is drawn only for a capture or
    // a screenshot, and tests look at its pixels.
    SDL_RenderFlush(renderer_);
    readFrame();
  } else {
    lastFrame_.reset(); // read on demand from the back buffer until presented
    presentDue_ = true;
  }
  work_.totalMs = std::chrono::duration<double, std::milli>(clock::now() - frameStart).count();
}

void makeOpaque(std::uint8_t* bytes, std::size_t size) {
  // This runs on every captured frame: words of four bytes (RGBA32 keeps
  // alpha in the last byte), in blocks of a fixed size that the compiler
  // turns into vector operations.
  const std::uint32_t opaque = SDL_BYTEORDER == SDL_LIL_ENDIAN ? 0xff000000u : 0x000000ffu;
  constexpr std::size_t kBlock = 16;
  const std::size_t words = size / 4;
  std::size_t i = 0;
  for (; i + kBlock <= words; i += kBlock) {
    std::uint32_t block[kBlock];
    std::memcpy(block, bytes + i * 4, sizeof block);
    for (std::uint32_t& px : block) px |= opaque;
    std::memcpy(bytes + i * 4, block, sizeof block);
  }
  for (; i < words; ++i) bytes[i * 4 + 3] = 255;
}

namespace {

// One row of the software target (ARGB8888 words) as opaque RGBA32 bytes:
// SDL's read-back and the opaque pass above in one go.
void opaqueRgbaRow(const std::uint8_t* from, std::uint8_t* to, int width) {
  auto convert = [](std::uint32_t px) {
    if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN)
      return 0xff000000u | ((px & 0xffu) << 16) | (px & 0xff00u) | ((px >> 16) & 0xffu);
    else
      return (px << 8) | 0xffu;
  };
  convertWords(from, to, std::size_t(width), convert);
}

} // namespace

bool SdlRenderer::readFrame() {
  int w = pixelWidth(), h = pixelHeight();
  if (w <= 0 || h <= 0 || !renderer_) return false;
  // A frame still being written out keeps its pixels; this one gets its own.
  if (!lastFrame_ || lastFrame_.use_count() > 1)
    lastFrame_ =
        spareFrame_ ? std::move(spareFrame_) : std::make_shared<std::vector<std::uint8_t>>();
  std::vector<std::uint8_t>& frame = *lastFrame_;
  frame.resize(std::size_t(w) * h * 4);
  if (surface_ && surface_->w == w && surface_->h == h &&
      surface_->format->format == SDL_PIXELFORMAT_ARGB8888 && SDL_LockSurface(surface_) == 0) {
    // The software renderer draws straight into our surface: its rows are
    // read here in one pass rather than converted by SDL and then made
    // opaque. Whatever is still queued is drawn first.
    SDL_RenderFlush(renderer_);
    const auto* rows = static_cast<const std::uint8_t*>(surface_->pixels);
    for (int y = 0; y < h; ++y)
      opaqueRgbaRow(rows + std::size_t(y) * surface_->pitch, &frame[std::size_t(y) * w * 4], w);
    SDL_UnlockSurface(surface_);
  } else {
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, frame.data(), w * 4) !=
        0) {
      eng::log("cannot read the frame back: %s", SDL_GetError());
      lastFrame_.reset();
      return false;
    }
    makeOpaque(frame.data(), frame.size());
  }
  frameW_ = w;
  frameH_ = h;
  return true;
}

void SdlRenderer::waitForDrawing() {
  if (!renderer_) return;
  std::uint8_t pixel[4];
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, pixel, 4);
}

void SdlRenderer::presentPending() {
  if (!presentDue_) return;
  presentDue_ = false;
  SDL_RenderPresent(renderer_);
}

bool SdlRenderer::saveLastFrame(const std::string& path) {
  if (!lastFrame_) {
    if (!presentDue_ || !readFrame()) {
      eng::log("no frame to save as %s", path.c_str());
      return false;
    }
  }
  // Red, green, blue, alpha as read back; the alpha channel stays in the
  // file (all opaque).
  std::string why;
  if (!savePngFile(path, {lastFrame_->data(), frameW_, frameH_, std::size_t(frameW_) * 4, true},
                   why)) {
    eng::log("cannot save %s: %s", path.c_str(), why.c_str());
    return false;
  }
  return true;
}

std::future<eng::FrameSave> SdlRenderer::saveLastFrameLater(const std::string& path) {
  if (!lastFrame_ && (!presentDue_ || !readFrame())) {
    std::promise<eng::FrameSave> none;
    none.set_value({false, "no frame to save"});
    return none.get_future();
  }
  // A window reads its frame from the back buffer for each save and keeps
  // nothing of it; offscreen frames stay for pixelAt, shared with the
  // writer (the next frame is read into pixels of its own meanwhile).
  std::shared_ptr<const std::vector<std::uint8_t>> pixels = lastFrame_;
  if (!offscreen_) lastFrame_.reset();
  const int w = frameW_, h = frameH_;
  // Offscreen, the written frame's pixels are kept anyway, so the photo
  // screen that opens it next takes them as they are; a window would hold
  // a whole frame more for it, and decodes the file instead.
  std::shared_ptr<Written> written = offscreen_ ? written_ : nullptr;
  long asked = 0;
  if (written) {
    std::lock_guard<std::mutex> lock(written->mutex);
    asked = ++written->asked;
  }
  auto write = [pixels, w, h, path, written, asked] {
    eng::FrameSave saved;
    saved.ok = savePngFile(path, {pixels->data(), w, h, std::size_t(w) * 4, true, true}, saved.why);
    if (saved.ok && written) {
      FileStamp stamp = stampOf(path);
      std::lock_guard<std::mutex> lock(written->mutex);
      if (written->asked == asked && stamp.size >= 0) {
        written->path = path;
        written->stamp = stamp;
        written->pixels = pixels;
        written->width = w;
        written->height = h;
      }
    }
    return saved;
  };
  try {
    return std::async(std::launch::async, write);
  } catch (const std::system_error&) {
    // No thread to be had: written here, as before.
    return std::async(std::launch::deferred, write);
  }
}

Rgba SdlRenderer::pixelAt(int x, int y) const {
  if (!lastFrame_ || x < 0 || y < 0 || x >= frameW_ || y >= frameH_) return {};
  const std::uint8_t* p = &(*lastFrame_)[(std::size_t(y) * frameW_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

} // namespace sdl
