// The windowed desktop program around the director: the window, its renderer
// and audio, the event pump and the frame loop.
//
// The program's start-up does, in this order:
//
//   eng::Services services;
//   options.whileOpening = [&] {...settings, http, Java part...};
//   auto app = sdl::SdlApp::create(options);   // the window (nullptr: no display)
//   services.renderer = app->takeRenderer();   // drawn into the window
//   services.audio = app->makeAudio();         // SDL_mixer, or silent
//   eng::Director::instance().reset(std::move(services));
//   ...run the first scene...
//   return app->run();                         // until the game ends
//
// Input: the mouse is one finger (id 0), touch screens give fingers 1, 2, ...;
// Escape and Backspace are the back key. Minimising or losing focus stops the
// director (nothing advances) and restoring starts it again; the window's
// close button ends the game with status 0.
#pragma once

#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_renderer.h"

#include "engine/services.h"

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>

struct SDL_Window;

namespace sdl {

// Owns the SDL window and the video subsystem; shared by the app and the
// renderer so that whichever goes last closes the window.
struct WindowHandle {
  SDL_Window* window = nullptr;
  SdlRenderer* renderer = nullptr; // the renderer drawing into it, if any
  bool videoStarted = true;        // the video subsystem is ours to quit
  ~WindowHandle();
};

struct WindowOptions {
  std::string title = "Lumarelle";
  int width = 640, height = 960; // the size before fitting to the screen
  bool fitToScreen = true;       // scaled down to the display's usable area
  bool resizable = true;
  bool accelerated = true; // OpenGL; software when false or unavailable
  // Called once the display is known to work, before the window is made,
  // while the OpenGL driver loads on its own thread: the program's other
  // start-up work fits in that wait.
  std::function<void()> whileOpening;
};

// The window's size scaled down, keeping its aspect, so that it fits in the
// usable area with room for the title bar. Never scaled up.
void fitWindowSize(int usableWidth, int usableHeight, int& width, int& height);

class SdlApp {
public:
  // nullptr when no window can be opened: the reason goes to `why` when one
  // is given, to the log otherwise. Without SDL_VIDEODRIVER naming them, the
  // offscreen and dummy video drivers do not count: a window nobody can see
  // is no window.
  static std::unique_ptr<SdlApp> create(const WindowOptions& options = {},
                                        std::string* why = nullptr);
  ~SdlApp();

  // The renderer for the services; the first call only, nullptr later.
  std::unique_ptr<eng::Renderer> takeRenderer();
  // SDL_mixer audio, or the silent player when no device can be opened.
  std::unique_ptr<eng::AudioBackend> makeAudio();
  // Runs frames until the director ends; returns its exit status.
  int run();
  InputTranslator& input() { return input_; }
  SDL_Window* window() const { return handle_->window; }

private:
  SdlApp() = default;
  void pumpEvents(bool wait);
  void handleEvent(const SDL_Event& e);
  std::shared_ptr<WindowHandle> handle_;
  std::unique_ptr<SdlRenderer> renderer_;
  InputTranslator input_;
  std::future<std::size_t> released_; // library pages let go on a thread (bytes)
};

} // namespace sdl
