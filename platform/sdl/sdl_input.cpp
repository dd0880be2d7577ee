#include "platform/sdl/sdl_input.h"

#include "engine/director.h"
#include "engine/log.h"

#include <algorithm>

namespace sdl {

using eng::Director;
using eng::TouchPhase;

void InputTranslator::setWindowSize(int width, int height) {
  windowW_ = width;
  windowH_ = height;
}

eng::Vec2 InputTranslator::mouseToDesign(int x, int y) const {
  auto& d = Director::instance();
  eng::Size out = d.getFrameSize();
  double px = x, py = y;
  if (windowW_ > 0 && windowH_ > 0) {
    px = x * out.width / windowW_;
    py = y * out.height / windowH_;
  }
  return d.pixelToDesign(px, py);
}

int InputTranslator::fingerSlot(SDL_FingerID id, bool allocate) {
  auto it = fingers_.find(id);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // The smallest free id from 1 on; 0 belongs to the mouse.
  int slot = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == slot; }))
    ++slot;
  fingers_[id] = slot;
  return slot;
}

void InputTranslator::handle(const SDL_Event& e) {
  auto& d = Director::instance();
  switch (e.type) {
  case SDL_QUIT:
    d.end(0);
    break;

  case SDL_MOUSEBUTTONDOWN:
    // Touch screens also produce mouse events; the finger events carry them.
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
    if (mouseDown_) break;
    mouseDown_ = true;
    lastMouse_ = mouseToDesign(e.button.x, e.button.y);
    // Keep the mouse while the button is held, so a release outside the
    // window still arrives and ends the touch.
    SDL_CaptureMouse(SDL_TRUE);
    d.queueTouch(TouchPhase::Began, kMouseFinger, lastMouse_);
    break;
  case SDL_MOUSEMOTION:
    if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
    lastMouse_ = mouseToDesign(e.motion.x, e.motion.y);
    d.queueTouch(TouchPhase::Moved, kMouseFinger, lastMouse_);
    break;
  case SDL_MOUSEBUTTONUP:
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
    if (!mouseDown_) break;
    mouseDown_ = false;
    SDL_CaptureMouse(SDL_FALSE);
    lastMouse_ = mouseToDesign(e.button.x, e.button.y);
    d.queueTouch(TouchPhase::Ended, kMouseFinger, lastMouse_);
    break;

  case SDL_FINGERDOWN:
  case SDL_FINGERMOTION:
  case SDL_FINGERUP: {
    // Touches that SDL makes up from the mouse are already handled above.
    if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
    eng::Size design = d.getDesignSize();
    eng::Vec2 p{e.tfinger.x * design.width, (1.0 - e.tfinger.y) * design.height};
    int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
    if (slot < 0) break; // a finger that went down before we were listening
    if (e.type == SDL_FINGERDOWN) {
      d.queueTouch(TouchPhase::Began, slot, p);
    } else if (e.type == SDL_FINGERMOTION) {
      d.queueTouch(TouchPhase::Moved, slot, p);
    } else {
      d.queueTouch(TouchPhase::Ended, slot, p);
      fingers_.erase(e.tfinger.fingerId);
    }
    break;
  }

  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    SDL_Keycode k = e.key.keysym.sym;
    if (k != SDLK_ESCAPE && k != SDLK_BACKSPACE && k != SDLK_AC_BACK) break;
    if (e.key.repeat) break;
    d.queueKey(eng::KeyCode::Back, e.type == SDL_KEYDOWN);
    break;
  }

  case SDL_APP_WILLENTERBACKGROUND:
    d.stopAnimation();
    break;
  case SDL_APP_DIDENTERFOREGROUND:
    d.startAnimation();
    break;

  case SDL_WINDOWEVENT:
    switch (e.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (mouseDown_) {
        // The button may come up where we never hear of it.
        mouseDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        d.queueTouch(TouchPhase::Cancelled, kMouseFinger, lastMouse_);
      }
      d.stopAnimation();
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      d.startAnimation();
      break;
    case SDL_WINDOWEVENT_LEAVE:
      // Left the window with the button already up (no capture on this
      // system): the touch ends where it left.
      if (mouseDown_ && !(SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK)) {
        mouseDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        d.queueTouch(TouchPhase::Ended, kMouseFinger, lastMouse_);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      d.end(0);
      break;
    default:
      break;
    }
    break;

  default:
    break;
  }
}

} // namespace sdl
