// The SDL renderer: the engine's sorted, tinted quads and triangles drawn with
// SDL_RenderGeometry (the software renderer copies upright rectangles with
// SDL_RenderCopy instead, the same pixels for far less work; offscreen, one
// copied at its picture's own size is blitted straight from the decoded
// pixels, the same pixels again without making a texture), the 640 x 960
// design area stretched onto the output in both directions (exact fit: no
// bars, nothing cut off, at any aspect ratio). Drawing starts with the
// topmost opaque picture that covers the whole output: nothing under it
// could show.
//
// Two kinds: on a window (OpenGL, software as a fallback), drawn every frame;
// offscreen, for headless runs and tests, drawn only when a capture or a
// screenshot asks for it. The offscreen kind makes its drawing target on the
// first frame it draws: OpenGL on SDL's offscreen video driver where that can
// be made (it costs tens of milliseconds and of megabytes, so a run that never
// captures never pays), else SDL's software renderer on a memory surface,
// which needs no video device at all.
//
// Pictures are decoded once per run. The renderer keeps a store of decoded
// pictures (their textures once drawn) by path and file stamp, below the
// engine's texture cache: a screen that empties the cache and looks its
// pictures up again finds them here. Pictures nothing uses any more are kept
// up to a byte limit and dropped least recently used first. A file that
// failed to decode is remembered by path and stamp and not tried again.
//
// Pictures from outside (downloads, photos) are decoded whole before they are
// handed out, so a damaged one is refused at once. The content pack's are
// checked by their header when looked up and decoded on worker threads: a
// window starts at once, offscreen waits for the first frame that draws
// them. Either way a frame waits only for the pictures it draws.
//
// What it cannot do: shaders or render targets beyond the frame itself.
#pragma once

#include "platform/sdl/picture_decode.h"

#include "engine/render.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Window;

namespace sdl {

struct WindowHandle; // the window a renderer draws into (sdl_app.h)
class DecodeWorkers; // decodes prefetched pictures off the main thread

// One pixel of a rendered frame.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// What an offscreen renderer draws with.
enum class OffscreenKind {
  Automatic, // OpenGL on the offscreen video driver, else software
  OpenGl,    // OpenGL only: drawing fails where it cannot be made
  Software,  // SDL's software renderer on a memory surface
};

// Identifies one version of a file: a picture rewritten under the same name
// (a new photo) is a different picture.
struct FileStamp {
  std::int64_t size = -1, modified = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// A rectangle of a picture, in its pixels.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
};

class SdlRenderer : public eng::Renderer {
public:
  // Offscreen, of the given pixel size; the drawing target is made on the
  // first frame. nullptr (logged) for a size SDL cannot hold.
  static std::unique_ptr<SdlRenderer>
  createOffscreen(int pixelWidth = 640, int pixelHeight = 960,
                  OffscreenKind kind = OffscreenKind::Automatic);
  // On a window; the renderer keeps the window alive as long as it lives.
  // Accelerated: OpenGL, or nullptr (SDL_GetError says why) when it cannot
  // be made; otherwise SDL's software renderer.
  static std::unique_ptr<SdlRenderer> createForWindow(std::shared_ptr<WindowHandle> window,
                                                      bool accelerated = true);
  ~SdlRenderer() override;

  std::optional<eng::TextureInfo> loadTexture(const std::string& path) override;
  std::optional<eng::TextureInfo> loadContentTexture(const std::string& path) override;
  void prefetch(const std::vector<std::string>& paths) override;
  bool decodesAhead() const override { return !offscreen_; }
  // Offscreen: SDL2 is opened on a thread (sdl_api.h) and the pictures named
  // are decoded on the workers.
  void prepareForCapture(const std::vector<int>& pictures = {}) override;
  void releaseTexture(int id) override;
  void renderFrame(const std::vector<const eng::DrawCommand*>& commands) override;
  bool saveLastFrame(const std::string& path) override;
  // The pixels are copied now; a thread of its own encodes and writes them.
  std::future<eng::FrameSave> saveLastFrameLater(const std::string& path) override;
  int pixelWidth() const override;
  int pixelHeight() const override;
  bool drawsEveryFrame() const override { return !offscreen_; }

  // A window shows the frame drawn last only here; the run loop calls it once
  // per frame. Presenting waits until then so that a capture taken right
  // after drawing still reads the frame from the back buffer.
  void presentPending();
  // Waits until the frame drawn last is really drawn, by reading one of its
  // pixels back (a present on the offscreen driver does not wait, and a GPU
  // or llvmpipe may still be drawing). For timing that frame; before
  // presentPending.
  void waitForDrawing();
  // A pixel of the last rendered frame (top-left origin); offscreen only,
  // where every frame is kept. Transparent black outside or before any frame.
  Rgba pixelAt(int x, int y) const;
  // The design area mapped onto the output (default 640 x 960).
  void setDesignSize(double width, double height);
  bool isAccelerated() const { return accelerated_; }
  // "opengl", "software", or "" before an offscreen renderer's first frame.
  std::string drawingWith() const;
  // Decodes now every picture in use that is still waiting for its pixels
  // (benchmarks: a screen with all its pictures ready).
  void decodeAll();
  // The file a texture id was loaded from ("" for an unknown id); the
  // benchmarks replay draw lists with plain SDL from it.
  std::string pathOf(int id) const;

  // What the last frame drew: quads and triangles, and the pixels they
  // filled, in screens (1 = the whole output once); those it left out
  // because an opaque picture over the whole output hid them.
  struct FrameFigures {
    long drawnShapes = 0, hiddenShapes = 0;
    double drawnScreens = 0, hiddenScreens = 0;
  };
  FrameFigures lastFrameFigures() const { return frame_; }
  // Where the last frame's time went, in milliseconds: waiting for pictures
  // to decode, making textures of them (and how many), and the whole frame.
  struct FrameWork {
    double decodeMs = 0, uploadMs = 0, totalMs = 0;
    int uploads = 0;
  };
  FrameWork lastFrameWork() const { return work_; }

  // The picture store. The limit bounds the pictures nothing uses; pictures
  // in use are always kept.
  // Decoded counts every picture decoded; again, those among them decoded
  // once before in this run (the store had dropped them, or the file
  // changed).
  struct StoreFigures {
    std::size_t bytes = 0, limit = 0;
    long pictures = 0, decoded = 0, again = 0, reused = 0, refused = 0;
  };
  StoreFigures storeFigures() const;
  void setStoreLimit(std::size_t bytes);
  // A window keeps what the screens share, the screen that shows and the
  // next one's pictures decoded ahead while it shows (a level and the one
  // after it: with 24 MB the next level's were dropped before it was built
  // and decoded again); a whole game's pictures would be some 70 MB more.
  static constexpr std::size_t kDefaultStoreLimit = 48u * 1024 * 1024;
  // Offscreen frames are drawn only for captures and screenshots, so few
  // pictures are worth keeping once drawn.
  static constexpr std::size_t kOffscreenStoreLimit = 16u * 1024 * 1024;

private:
  SdlRenderer();
  struct Picture;
  using PicturePtr = std::shared_ptr<Picture>;

  bool ensureTarget(); // offscreen: makes the drawing target on first use
  // A software target's pixels when they are ours (made ahead, in memory
  // already), else SDL's.
  struct FreePixels {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  using TargetPixels = std::unique_ptr<std::uint8_t[], FreePixels>;
  // The software target, made on a thread of its own once a capture is
  // coming (SDL2 opened there first); `why` when it could not be made.
  struct SoftwareTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string why;
    TargetPixels pixels; // the surface's, when made ahead
    // Room for the frame read back, already in memory: filling fresh pages
    // would cost the capture as much again as reading.
    std::shared_ptr<std::vector<std::uint8_t>> frame;
    std::future<void> helper; // what made that memory, until it is done
  };
  static SoftwareTarget makeSoftwareTarget(int width, int height, TargetPixels pixels = nullptr);
  // What the target thread makes: SDL2 opened and the target on it, while
  // a helper makes the memory the capture uses.
  static SoftwareTarget
  makeTargetAhead(int width, int height,
                  std::shared_ptr<std::promise<std::vector<std::uint8_t>>> room);
  void compileDrawingStates(); // a window's OpenGL: every kind of drawing once
  bool makeOffscreenGl();
  bool makeOffscreenSoftware();
  bool readFrame(); // copies the drawn frame into lastFrame_
  SDL_Texture* textureOf(Picture& p);
  // Offscreen software: pictures copied at their own size are drawn from
  // their pixels, without a texture.
  bool copiesPixels() const;
  // Whether a picture can be drawn now: its texture, or its pixels where
  // they are copied.
  bool drawable(Picture& p);
  PictureBounds bounds() const;
  FileStamp stampNow(const std::string& path); // as on the disk since the last frame
  std::optional<eng::TextureInfo> load(const std::string& path, bool whole);
  PicturePtr enter(const std::string& path, FileStamp stamp, int width, int height);
  void settle(Picture& p, DecodedPicture&& decoded, bool opaque, PixelBox clear = {});
  void fail(Picture& p, const std::string& why);
  void refuse(const std::string& path, FileStamp stamp, const std::string& why);
  // To the decode workers: ahead of any look-up or not, with memory to
  // decode into if any.
  void submit(const Picture& p, bool ahead = false, std::vector<std::uint8_t>&& room = {});
  void resolve(Picture& p); // decoded or failed by the time it returns
  void collectPrefetched();
  void unuse(const PicturePtr& p);
  void keepUnused(Picture& p);
  void dropUnused(Picture& p);
  static std::size_t bytesOf(const Picture& p);
  // Drops unused pictures while the store is over its limit. A window drops
  // at most kDropsPerFrame a frame (`all`: as many as it takes).
  void trimStore(bool all = false);
  // The picture of a photo this renderer wrote, when `path` is still that
  // file (same stamp) and within the bounds: the pixels it was written from
  // (RGBA bytes), as decoding the file would give them. Taken once.
  bool takeWritten(const std::string& path, FileStamp stamp,
                   std::shared_ptr<const std::vector<std::uint8_t>>& rgba, int& width, int& height);
  // A written photo's pixels in the texture format, made when it is first
  // drawn (a photo screen that is left at once never pays for them).
  static void unpackWritten(Picture& p);
  // Where drawing starts: the command and the quad in it of the topmost
  // opaque picture over the whole output (0, 0 when there is none).
  struct Hidden {
    std::size_t command = 0, quad = 0;
  };
  // With `decodeCovers`, a picture not decoded yet that would cover the
  // output is decoded to see whether it is opaque.
  Hidden hiddenBelow(const std::vector<const eng::DrawCommand*>& commands, float sx, float sy,
                     float outH, bool decodeCovers = false);
  // The last quad of a command that covers the whole output along the grid
  // with opaque corners, or kNoQuad.
  static constexpr std::size_t kNoQuad = std::size_t(-1);
  std::size_t coveringQuad(const eng::DrawCommand& cmd, float sx, float sy, float w, float outH);
  // The pictures still to be decoded that the commands from `from` on draw
  // on the output, largest first (in a scratch list reused every frame).
  std::vector<Picture*>& pendingFrom(const std::vector<const eng::DrawCommand*>& commands,
                                     std::size_t from, float sx, float sy, float outH);
  // Such pictures (two or more) queued for the workers ahead of anything
  // asked for ahead.
  void hurry(const std::vector<Picture*>& pending);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;     // offscreen software target
  TargetPixels surfacePixels_;         // its pixels when they are ours
  std::future<void> targetHelper_;     // done once the memory made ahead is
  SDL_Window* hiddenWindow_ = nullptr; // offscreen OpenGL target
  bool ownsVideo_ = false;
  std::shared_ptr<WindowHandle> window_;
  bool offscreen_ = false;
  OffscreenKind kind_ = OffscreenKind::Automatic;
  bool targetTried_ = false;
  std::future<SoftwareTarget> targetAhead_; // being made for a capture to come
  // Room for the capture's largest picture (its background) to be decoded
  // into, made first on the same thread: that picture starts decoding
  // before SDL2 is open.
  std::future<std::vector<std::uint8_t>> roomAhead_;
  void takeRoomAhead();
  void startWorkers(); // the decoders' threads, once
  // A capture's first frame while its target is still being made: the
  // pictures it draws start decoding meanwhile.
  void decodeWhileTargetComes(const std::vector<const eng::DrawCommand*>& commands, float sx,
                              float sy, float outH);
  int width_ = 640, height_ = 960; // offscreen size
  bool accelerated_ = false;
  bool presentDue_ = false;
  double designW_ = 640, designH_ = 960;

  // The store: by path the newest version of each picture, by id what the
  // engine holds. A picture replaced on disk lives on while ids use it.
  struct Picture {
    std::string path;
    FileStamp stamp;
    int width = 0, height = 0;
    // Pending: its header was read, its pixels are to come. Failed: it
    // could not be decoded (it draws nothing). Unusable: SDL refused the
    // texture (it draws nothing).
    enum State { Pending, Ready, Failed, Unusable } state = Pending;
    bool opaque = false;              // every pixel: it hides what it covers
    PixelBox clear;                   // wholly transparent inside (a frame's hole), if large
    std::vector<std::uint8_t> pixels; // until it becomes a texture
    // A photo this renderer wrote: its RGBA bytes, until first drawn.
    std::shared_ptr<const std::vector<std::uint8_t>> written;
    SDL_Texture* texture = nullptr;
    int users = 0;
    bool inStore = true;
    std::list<Picture*>::iterator unused;      // in an unused list while users == 0
    int stretches = 0;                         // times it went from unused to used
    std::list<Picture*>* unusedList = nullptr; // which unused list it is in
    ~Picture();
  };
  std::unordered_map<std::string, PicturePtr> byPath_;
  std::map<int, PicturePtr> byId_;
  // Unused pictures, least recently used first: those used once, those
  // wanted again after a time unused (kept longer), and those decoded ahead
  // for a screen about to be built and not used yet (kept longest: dropping
  // one only means decoding it again a moment later).
  std::list<Picture*> unused_, unusedShared_, unusedAhead_;
  std::unordered_map<std::string, FileStamp> failed_;
  std::unordered_map<std::string, FileStamp> stampsSinceFrame_;
  std::size_t storeBytes_ = 0, storeLimit_ = kDefaultStoreLimit;
  // Freeing a picture's texture costs a window about a fifth of a
  // millisecond: a level entered after a long game would let some fifty of
  // the last level's go in its first frame. The rest go in the frames after.
  static constexpr int kDropsPerFrame = 8;
  int dropsLeft_ = kDropsPerFrame;
  long decoded_ = 0, again_ = 0, reused_ = 0, refused_ = 0;
  std::unordered_set<std::size_t> everDecoded_; // hashes of the paths decoded so far
  std::unique_ptr<DecodeWorkers> workers_;

  // Ids are unique across renderers, so a picture that outlives a renderer
  // swapped out can never release another renderer's texture.
  static inline std::atomic<int> nextId_{0};

  std::vector<SDL_Vertex> vertexScratch_; // reused from frame to frame
  std::vector<int> indexScratch_;
  std::vector<Picture*> pendingScratch_;
  FrameFigures frame_;
  FrameWork work_;
  // RGBA, top-left origin; shared with a photo's writer while it runs.
  std::shared_ptr<std::vector<std::uint8_t>> lastFrame_;
  std::shared_ptr<std::vector<std::uint8_t>> spareFrame_; // made ahead with the target
  std::vector<std::uint8_t> spareRoom_;                   // from roomAhead_
  int frameW_ = 0, frameH_ = 0;
  // The photo written last (the photo screen shows it next): its file's
  // stamp once written, and its pixels. Shared with the writers; a writer
  // records only if no later photo was asked for meanwhile, which might
  // have replaced the file before the stamp was read.
  struct Written {
    std::mutex mutex;
    long asked = 0; // photos asked for so far
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    int width = 0, height = 0;
  };
  std::shared_ptr<Written> written_ = std::make_shared<Written>();
};

// The file's stamp; size -1 when it cannot be read.
FileStamp stampOf(const std::string& path);

// Sets the alpha of every pixel of an RGBA32 frame to opaque: a screen has
// no transparency, whatever its back buffer's alpha says (blending into it
// can leave less than 255).
void makeOpaque(std::uint8_t* rgba, std::size_t bytes);

} // namespace sdl
