// SDL events through the translator into the director's listeners.
#include "sdl_test_support.h"

#include "platform/sdl/sdl_input.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"

#include <gtest/gtest.h>

using eng::Director;
using eng::TouchPhase;

namespace {

// One touch callback as the listener got it. The position is in design points, with y counted
// upwards from the bottom.
struct Seen {
  TouchPhase phase;
  int id;
  eng::Vec2 at;
};

// Positions are in window units with y downwards, as SDL reports them. SDL_TOUCH_MOUSEID as
// `which` marks an event that SDL made up from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Finger positions are fractions of the window from 0 to 1, unlike the mouse's window units.
// SDL_MOUSE_TOUCHID as the device marks a touch made up from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// `repeat` marks the extra key-down events that a held key produces.
SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

class InputTranslation : public ::testing::Test {
protected:
  static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_VIDEO); } // for mouse capture
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  void SetUp() override {
    root_ = sdltest::makeTempFolder("lumarelle-input");
    // A high-density window: 540 x 960 window units over 1080 x 1920 pixels.
    sdltest::resetOffscreen(root_, 1080, 1920);
    // The translator needs window units, not pixels, because the mouse is reported in them. With
    // 1080 here, x = 270 would land at 160 instead of 320 in the 640-point-wide design.
    input_.setWindowSize(540, 960);
    auto& d = Director::instance();
    d.runWithScene(eng::Scene::create());
    auto touches = eng::TouchListener::create();
    touches->onTouchBegan = [this](eng::Touch& t) {
      seen_.push_back({TouchPhase::Began, t.id, t.location});
      return true;
    };
    touches->onTouchMoved = [this](eng::Touch& t) {
      seen_.push_back({TouchPhase::Moved, t.id, t.location});
    };
    touches->onTouchEnded = [this](eng::Touch& t) {
      seen_.push_back({TouchPhase::Ended, t.id, t.location});
    };
    touches->onTouchCancelled = [this](eng::Touch& t) {
      seen_.push_back({TouchPhase::Cancelled, t.id, t.location});
    };
    d.getEventDispatcher().addEventListenerWithFixedPriority(touches, -1);
    auto keys = eng::KeyListener::create();
    keys->onKeyPressed = [this](eng::KeyCode k) { keys_.push_back({k, true}); };
    keys->onKeyReleased = [this](eng::KeyCode k) { keys_.push_back({k, false}); };
    d.getEventDispatcher().addEventListenerWithFixedPriority(keys, 3);
  }
  void TearDown() override {
    // The listeners hold a pointer to this fixture, so the director is reset before the fixture
    // goes away.
    Director::instance().reset({});
    std::filesystem::remove_all(root_);
  }
  // All events are handled before the single frame, as when several arrive between two frames. The
  // tests therefore also check that their order is kept and that none is lost.
  void feed(std::initializer_list<SDL_Event> events) {
    for (auto& e : events) input_.handle(e);
    Director::instance().stepFrame();
  }
  void expectSeen(std::vector<Seen> want) {
    // A surplus or missing touch fails here, and the early return keeps the loop below within both
    // lists.
    ASSERT_EQ(seen_.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(seen_[i].phase, want[i].phase) << i;
      EXPECT_EQ(seen_[i].id, want[i].id) << i;
      // The tolerance allows for expected values rounded to two decimals.
      EXPECT_NEAR(seen_[i].at.x, want[i].at.x, 0.01) << i;
      EXPECT_NEAR(seen_[i].at.y, want[i].at.y, 0.01) << i;
    }
  }

  std::filesystem::path root_;
  sdl::InputTranslator input_;
  std::vector<Seen> seen_;
  std::vector<std::pair<eng::KeyCode, bool>> keys_;
};

TEST_F(InputTranslation, MouseIsOneFingerInDesignPoints) {
  feed({mouseMotion(100, 100), // hovering is no touch
        mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480), mouseMotion(0, 0),
        mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT),
        mouseButton(SDL_MOUSEBUTTONUP, 540, 960), mouseMotion(5, 5)});
  // x is scaled by 640/540 and y is flipped: (270, 480) becomes (320, 480), the top left corner
  // (0, 960) and the bottom right (640, 0). The right button and the motion after the release add
  // nothing. The release brings its own position, without a move before it.
  expectSeen({{TouchPhase::Began, 0, {320, 480}},
              {TouchPhase::Moved, 0, {0, 960}},
              {TouchPhase::Ended, 0, {640, 0}}});
  EXPECT_FALSE(input_.mouseDown());
}

TEST_F(InputTranslation, MouseEventsMadeFromTouchesAreIgnored) {
  // SDL can report one touch both as a finger and as a mouse. The mouse copies here lie close to
  // the finger, so if they got through, a second touch with id 0 would show up.
  feed({finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f),
        mouseButton(SDL_MOUSEBUTTONDOWN, 135, 720, SDL_TOUCH_MOUSEID),
        mouseMotion(140, 700, SDL_TOUCH_MOUSEID), finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f),
        mouseButton(SDL_MOUSEBUTTONUP, 270, 480, SDL_TOUCH_MOUSEID),
        finger(SDL_FINGERUP, 77, 0.5f, 0.5f)});
  // The fraction 0.25 of 640 gives x = 160, and 0.75 from the top of 960 gives y = 240. Fingers
  // count from id 1, as 0 is the mouse.
  expectSeen({{TouchPhase::Began, 1, {160, 240}},
              {TouchPhase::Moved, 1, {320, 480}},
              {TouchPhase::Ended, 1, {320, 480}}});
}

TEST_F(InputTranslation, FingersGetTheirOwnIdsAndMadeUpTouchesAreIgnored) {
  // SDL's finger ids can be any number, so they are mapped to small ones: 500 becomes 1 and 900
  // becomes 2. When 500 lifts, 1 is free again and goes to 42, while 900 still holds 2.
  feed({finger(SDL_FINGERDOWN, 500, 0.0f, 0.0f), finger(SDL_FINGERDOWN, 900, 1.0f, 1.0f),
        finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
        finger(SDL_FINGERMOTION, 12345, 0.5f, 0.5f), // never went down
        finger(SDL_FINGERUP, 500, 0.0f, 0.0f), finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f)});
  expectSeen({{TouchPhase::Began, 1, {0, 960}},
              {TouchPhase::Began, 2, {640, 0}},
              {TouchPhase::Ended, 1, {0, 960}},
              {TouchPhase::Began, 1, {320, 480}}}); // the freed id is used again
}

TEST_F(InputTranslation, LeavingTheWindowWithTheButtonUpEndsTheTouch) {
  // The button press exists only as an event, so SDL itself reports the button as up when the
  // pointer leaves. That stands for a release outside the window that was not reported.
  feed({mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480), mouseMotion(530, 480),
        window(SDL_WINDOWEVENT_LEAVE)});
  // A leave event has no position, so the touch ends where it was last seen: 530 * 640 / 540 =
  // 628.15.
  expectSeen({{TouchPhase::Began, 0, {320, 480}},
              {TouchPhase::Moved, 0, {628.15, 480}},
              {TouchPhase::Ended, 0, {628.15, 480}}});
  EXPECT_FALSE(input_.mouseDown());
}

TEST_F(InputTranslation, EscapeAndBackspaceAreTheBackKey) {
  feed({key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_ESCAPE, true),
        key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYUP, SDLK_a),
        key(SDL_KEYDOWN, SDLK_BACKSPACE), key(SDL_KEYUP, SDLK_BACKSPACE)});
  using K = eng::KeyCode;
  // Seven events leave four entries: the repeated key-down is dropped, so holding the key is one
  // press, and the letter key is not passed on.
  std::vector<std::pair<K, bool>> want{
      {K::Back, true}, {K::Back, false}, {K::Back, true}, {K::Back, false}};
  EXPECT_EQ(keys_, want);
}

TEST_F(InputTranslation, MinimiseAndFocusStopAndStartTheDirector) {
  auto& d = Director::instance();
  struct Step {
    SDL_Event event;
    bool animating;
  };
  SDL_Event background{}, foreground{};
  background.type = SDL_APP_WILLENTERBACKGROUND;
  foreground.type = SDL_APP_DIDENTERFOREGROUND;
  // Each stop is followed by its matching start, so every step begins from the opposite state and
  // must really change it.
  for (const Step& s : {Step{window(SDL_WINDOWEVENT_MINIMIZED), false},
                        Step{window(SDL_WINDOWEVENT_RESTORED), true},
                        Step{window(SDL_WINDOWEVENT_FOCUS_LOST), false},
                        Step{window(SDL_WINDOWEVENT_FOCUS_GAINED), true}, Step{background, false},
                        Step{foreground, true}}) {
    // Fed straight to the translator with no frame after it, so the director has to stop or start
    // at once.
    input_.handle(s.event);
    EXPECT_EQ(d.isAnimating(), s.animating)
        << int(s.event.type) << "/" << int(s.event.window.event);
  }

  // A chain that was running continues where it stopped.
  auto node = eng::Node::create();
  d.getRunningScene()->addChild(node);
  node->runAction(eng::moveTo(1.0, {300, 0}));
  // The 15 frames here and the 16 after the restore must together cover the one-second move. The
  // 30 frames in between must not count.
  for (int i = 0; i < 15; ++i) d.stepFrame();
  double x = node->getPosition().x;
  input_.handle(window(SDL_WINDOWEVENT_MINIMIZED));
  double t = d.getGameTime();
  for (int i = 0; i < 30; ++i) d.stepFrame();
  // Compared exactly, since a stopped director must not move the node or the clock even by a
  // rounding error.
  EXPECT_EQ(node->getPosition().x, x);
  EXPECT_EQ(d.getGameTime(), t);
  input_.handle(window(SDL_WINDOWEVENT_RESTORED));
  for (int i = 0; i < 16; ++i) d.stepFrame();
  EXPECT_NEAR(node->getPosition().x, 300, 1e-6);
}

TEST_F(InputTranslation, LosingFocusMidTouchCancelsIt) {
  // The focus comes back before the frame is stepped, so the director is running again by then.
  // The touch must still end as cancelled, at its last position, and not resume or end normally.
  feed({mouseButton(SDL_MOUSEBUTTONDOWN, 270, 480), window(SDL_WINDOWEVENT_FOCUS_LOST),
        window(SDL_WINDOWEVENT_FOCUS_GAINED)});
  expectSeen({{TouchPhase::Began, 0, {320, 480}}, {TouchPhase::Cancelled, 0, {320, 480}}});
}

TEST_F(InputTranslation, ClosingTheWindowEndsTheGameCleanly) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // No frame follows, so the end must be marked as soon as the event is handled. Status 0 tells a
  // player's closing of the window from a failure.
  input_.handle(quit);
  EXPECT_TRUE(Director::instance().hasEnded());
  EXPECT_EQ(Director::instance().exitStatus(), 0);
}

} // namespace
