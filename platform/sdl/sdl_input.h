// SDL events turned into what the director understands: touches in design
// points, the back key, background and foreground, the end of the game.
#pragma once

#include "engine/geometry.h"

#include <SDL.h>

#include <map>

namespace sdl {

class InputTranslator {
public:
  // The window's size in SDL's window coordinates (what mouse events carry).
  // Mouse positions are scaled from it to output pixels before they become
  // design points, so high-density displays map right. Until it is set,
  // window coordinates are taken as output pixels.
  void setWindowSize(int width, int height);
  // Hands one event to the director (touches and keys are queued there and
  // delivered at the next frame).
  void handle(const SDL_Event& event);
  bool mouseDown() const { return mouseDown_; }

  static constexpr int kMouseFinger = 0;

private:
  eng::Vec2 mouseToDesign(int x, int y) const;
  int fingerSlot(SDL_FingerID id, bool allocate);

  int windowW_ = 0, windowH_ = 0;
  bool mouseDown_ = false;
  eng::Vec2 lastMouse_;
  std::map<SDL_FingerID, int> fingers_;
};

} // namespace sdl
