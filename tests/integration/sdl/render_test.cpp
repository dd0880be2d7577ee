// Scenes drawn by the offscreen SDL renderer, checked pixel by pixel.
#include "sdl_test_support.h"

#include "engine/director.h"
#include "engine/node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>

using namespace sdltest;
using eng::Director;

namespace sdl {
// Draws small scenes into an offscreen output of a chosen size and compares the pixels, the
// renderer's counters and saved pictures with values worked out by hand or drawn by plain SDL. The
// usual path is to write picture fixtures into a temporary folder, get a renderer from
// resetOffscreen, give a scene to the Director, draw it with renderNow or stepFrame, and then read
// pixelAt or the figures of the frame. Reading comes after drawing, since those values describe
// the last frame. The parameterised suites repeat their cases with OpenGL and software drawing.
// The Director is a single shared instance, so a test sets up its own renderer and scene and does
// not lean on what ran before.
inline std::ostream& operator<<(std::ostream& o, const Rgba& c) {
  return o << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
} // namespace sdl

namespace {

// Within rounding of the blending and the picture filtering.
bool near(sdl::Rgba a, sdl::Rgba b) {
  // Per channel, out of 255: 128 passes for an expected 127 or 132, but not for 133.
  const int tolerance = 4;
  // The channels are widened to int before the subtraction, so a negative difference does not
  // wrap. Alpha is not compared, so a wrong alpha passes here; OpaqueFrame looks at alpha by
  // itself.
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The scale multiplies the picture's own size, so the 8 x 8 white.png at scale 20 covers 160 x 160
// design points. The default anchor puts the middle of the picture at the given point; {0, 0} puts
// its bottom-left corner there and {1, 1} its top-right one.
std::shared_ptr<eng::Sprite> sprite(const std::string& file, eng::Vec2 at, double scale,
                                    eng::Vec2 anchor = {0.5, 0.5}) {
  auto s = eng::Sprite::create(file);
  s->setPosition(at);
  s->setScale(scale);
  s->setAnchorPoint(anchor);
  return s;
}

// A point to look at: in design points, or in output pixels when `pixel`.
struct Probe {
  // Design points run from the bottom left of a 640 x 960 area with y upwards; output pixels run
  // from the top left with y downwards.
  double x, y;
  sdl::Rgba expect;
  bool pixel = false;
};

struct SceneCase {
  const char* name;
  int width, height; // output pixels
  // Gets an empty scene and fills it before the director runs it.
  std::function<void(eng::Scene&)> build;
  std::vector<Probe> probes;
};

// GoogleTest finds this through the namespace of SceneCase and uses it to print the parameter. The
// struct holds a function object, so a dump of its bytes would tell a reader nothing.
void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.name;
}

} // namespace

namespace sdl {
// It has to stand in the enum's own namespace, because that is where GoogleTest's unqualified call
// looks for it.
void PrintTo(OffscreenKind k, std::ostream* os) {
  *os << sdltest::kindName(k);
}
} // namespace sdl

namespace {

// The parameter pairs a scene with a kind of drawing. The fixtures are written once for the suite,
// not once per pair, so the tests here must leave the folder's pictures as they found them.
class RenderScenes : public ::testing::TestWithParam<std::tuple<SceneCase, sdl::OffscreenKind>> {
protected:
  static void SetUpTestSuite() {
    root_ = makeTempFolder("lumarelle-render");
    writeFixtures(root_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
  // Static because SetUpTestSuite runs before there is a test object to hold it.
  static std::filesystem::path root_;
};
std::filesystem::path RenderScenes::root_;

// Builds the scene, draws one frame, and looks at each probe point of the case.
TEST_P(RenderScenes, PixelsAtChosenPoints) {
  const auto& [c, kind] = GetParam();
  // A machine without OpenGL skips these cases and still runs the software ones.
  if (kind == sdl::OffscreenKind::OpenGl && !offscreenGlAvailable())
    GTEST_SKIP() << "no OpenGL on the offscreen video driver";
  sdl::SdlRenderer* r = resetOffscreen(root_, c.width, c.height, kind);
  ASSERT_NE(r, nullptr);
  auto& d = Director::instance();
  auto scene = eng::Scene::create();
  // The tree is complete before the first frame, so one renderNow is enough to show it.
  c.build(*scene);
  d.runWithScene(scene);
  d.renderNow();
  // Keeps a case from passing under the name of one kind of drawing when the frame was made by the
  // other. It is asked after the frame is drawn.
  ASSERT_EQ(r->drawingWith(), kindName(kind));
  for (const Probe& p : c.probes) {
    // Scales points to the output: x 320 at a width of 1080 reads column 540. The cast drops the
    // fraction, and x has to stay below 640 to land inside the output.
    int px = p.pixel ? int(p.x) : int(p.x * c.width / 640.0);
    // Turns y over as well as scaling it: at a height of 960, y 250 reads row 960 - 250 = 710. A y
    // of 0 would give row 960, one past the last, so probes at the very edge are given in pixels
    // instead.
    int py = p.pixel ? int(p.y) : int((960.0 - p.y) * c.height / 960.0);
    // An EXPECT, so one wrong point does not keep the other points of the case from being
    // reported.
    EXPECT_PRED2(near, r->pixelAt(px, py), p.expect)
        << c.name << " at " << p.x << ", " << p.y << (p.pixel ? " px" : " pt");
  }
  // Drops this case's state from the shared director before the next case sets up its own.
  d.reset({});
}

const sdl::Rgba kBlack = kBlackOpaque, kWhite = kWhiteOpaque;

// Six scenes by two kinds of drawing make twelve tests. The expected colours are the same for both
// kinds, so the two ways of drawing are held to each other as well.
INSTANTIATE_TEST_SUITE_P(Render, RenderScenes,
                         ::
                             testing::
                                 Combine(::
                                             testing::
                                                 Values(
                                                     // 8 x 8 stretched to a 100 x 20 bar from its
                                                     // bottom-left corner at (200, 300), turned 90
                                                     // degrees clockwise: it hangs down from there.
                                                     SceneCase{"tinted_rotated_anchored",
                                                               640,
                                                               960,
                                                               [](eng::Scene& s) {
                                                                 // The scale of 1 given here is replaced below, as
                                                                 // the helper takes just one factor for both
                                                                 // directions.
                                                                 auto b =
                                                                     sprite("white.png", {200, 300},
                                                                            1, {0, 0});
                                                                 // 8 x 12.5 = 100 points wide and 8 x 2.5 = 20 high,
                                                                 // before the turn.
                                                                 b->setScale(100 / 8.0, 20 / 8.0);
                                                                 // Positive angles turn clockwise about the anchor.
                                                                 // The bar's length then points down and its height
                                                                 // to the right, so it covers x 200 to 220 and y 200
                                                                 // to 300, where the two green probes lie.
                                                                 b->setRotation(90);
                                                                 b->setColor({0, 255, 0});
                                                                 s.addChild(b);
                                                               },
                                                               {{210, 250, kGreen},
                                                                {215, 210, kGreen},
                                                                {250, 310,
                                                                 kBlack}, // where it lies unturned
                                                                {190, 350,
                                                                 kBlack}, // where it lies turned
                                                                          // the other way
                                                                {205, 340,
                                                                 kBlack}}}, // where a centred
                                                                            // anchor would put it
                                                     // Local z among siblings, and a global order
                                                     // that beats the tree.
                                                     SceneCase{"z_order_and_global_order",
                                                               640,
                                                               960,
                                                               [](eng::Scene& s) {
                                                                 // Three squares of 160 points overlap in a row: this
                                                                 // one covers x 220 to 380, the red one 280 to 440
                                                                 // and the green one 340 to 500. Each probe at an
                                                                 // overlap shows which was drawn later.
                                                                 auto back = sprite("white.png",
                                                                                    {300, 500}, 20);
                                                                 back->setColor({0, 0, 255});
                                                                 auto front = sprite(
                                                                     "white.png", {360, 500}, 20);
                                                                 front->setColor({255, 0, 0});
                                                                 // Added before the blue one on purpose: by order of
                                                                 // adding, blue would win at x 330, and it is the
                                                                 // higher local z that makes red win there.
                                                                 s.addChild(front, 1);
                                                                 s.addChild(back, 0);
                                                                 // Drawn first by the tree, last by
                                                                 // its global order.
                                                                 auto top = sprite("white.png",
                                                                                   {420, 500}, 20);
                                                                 top->setColor({0, 255, 0});
                                                                 // Sibling z of -5 would put this sprite under the
                                                                 // red one at x 400; the global order is compared
                                                                 // first, so green shows there.
                                                                 top->setGlobalZOrder(1);
                                                                 s.addChild(top, -5);
                                                               },
                                                               {{250, 500, kBlue},
                                                                {330, 500, kRed},
                                                                {400, 500, kGreen},
                                                                {470, 500, kGreen}}},
                                                     // A part of the four-colour picture, and the
                                                     // whole of it.
                                                     SceneCase{"texture_rectangle",
                                                               640,
                                                               960,
                                                               [](eng::Scene& s) {
                                                                 auto part = sprite("quad.png",
                                                                                    {160, 480}, 10);
                                                                 // The rectangle is in picture pixels from the top
                                                                 // left. It also sets the sprite's size: 8 x 8 at
                                                                 // scale 10 is 80 points, so the sprite covers x 120
                                                                 // to 200 and y 440 to 520. The two probes near
                                                                 // opposite corners would miss green if the full
                                                                 // picture were squeezed in.
                                                                 part->setTextureRect(
                                                                     {8, 0, 8,
                                                                      8}); // the top right quarter
                                                                 s.addChild(part);
                                                                 // The full 16 x 16 picture covers 160 points around
                                                                 // (480, 480), and one probe falls in each quarter,
                                                                 // which catches a picture drawn mirrored or upside
                                                                 // down.
                                                                 s.addChild(sprite("quad.png",
                                                                                   {480, 480}, 10));
                                                               },
                                                               {{130, 450, kGreen},
                                                                {190, 510, kGreen},
                                                                {440, 520, kRed},
                                                                {520, 520, kGreen},
                                                                {440, 440, kBlue},
                                                                {520, 440, kWhite}}},
                                                     SceneCase{"opacity_and_blending",
                                                               640,
                                                               960,
                                                               [](eng::Scene& s) {
                                                                 auto half = sprite("white.png",
                                                                                    {100, 100}, 10);
                                                                 // White at 128 of 255 over black gives about 128 in
                                                                 // each channel.
                                                                 half->setOpacity(128);
                                                                 s.addChild(half);
                                                                 // Opacity passes down to the
                                                                 // children.
                                                                 auto parent = eng::Node::create();
                                                                 // The two opacities multiply: 255 x 128/255 x
                                                                 // 128/255 is about 64, where the child's own opacity
                                                                 // alone would give 128.
                                                                 parent->setOpacity(128);
                                                                 auto child = sprite(
                                                                     "white.png", {300, 100}, 10);
                                                                 child->setOpacity(128);
                                                                 parent->addChild(child);
                                                                 s.addChild(parent);
                                                                 auto blue =
                                                                     eng::ColorLayer::create(
                                                                         {0, 0, 255}, 255,
                                                                         {100, 100});
                                                                 // A layer is placed by its bottom-left corner, so
                                                                 // this one covers 400 to 500 both ways. The probe at
                                                                 // (450, 410) lies below both small squares and shows
                                                                 // the bare blue.
                                                                 blue->setPosition(400, 400);
                                                                 s.addChild(blue);
                                                                 auto overRed = sprite(
                                                                     "white.png", {420, 450}, 5);
                                                                 overRed->setColor({255, 0, 0});
                                                                 // Half red over full blue mixes to 128 red and 255 -
                                                                 // 128 = 127 blue.
                                                                 overRed->setOpacity(128);
                                                                 s.addChild(overRed);
                                                                 auto glow = sprite("white.png",
                                                                                    {480, 450}, 5);
                                                                 glow->setColor({255, 0, 0});
                                                                 // Adding keeps what is underneath: red 255 joins
                                                                 // blue 255 as (255, 0, 255), where plain blending at
                                                                 // full opacity would leave red alone.
                                                                 glow->setAdditive(true);
                                                                 s.addChild(glow);
                                                               },
                                                               {{100, 100, {128, 128, 128, 255}},
                                                                {300, 100, {64, 64, 64, 255}},
                                                                {420, 450, {128, 0, 127, 255}},
                                                                {480, 450, {255, 0, 255, 255}},
                                                                {450, 410, kBlue}}},
                                                     // The design corners land on the output's
                                                     // corners, whatever its shape.
                                                     SceneCase{"stretch_1080x1920",
                                                               1080,
                                                               1920,
                                                               [](eng::Scene& s) {
                                                                 // A square of 20 points becomes 33.75 x 40 pixels
                                                                 // here, as the width is scaled by 1080/640 and the
                                                                 // height by 1920/960. Column 32 is therefore still
                                                                 // white and column 40 already black.
                                                                 s.addChild(sprite("white.png",
                                                                                   {0, 0}, 2.5,
                                                                                   {0, 0}));
                                                                 // Anchored by its top-right corner at the design's
                                                                 // top right, so it reaches exactly into the output's
                                                                 // last column and first row; its left edge falls at
                                                                 // 1080 - 33.75 = 1046.25, just before the probe at
                                                                 // 1047.
                                                                 auto tr =
                                                                     sprite("white.png", {640, 960},
                                                                            2.5, {1, 1});
                                                                 tr->setColor({255, 0, 0});
                                                                 s.addChild(tr);
                                                               },
                                                               {{0, 1919, kWhite, true},
                                                                {32, 1888, kWhite, true},
                                                                {1079, 0, kRed, true},
                                                                {1047, 32, kRed, true},
                                                                {40, 1870, kBlack, true},
                                                                {540, 960, kBlack, true}}},
                                                     SceneCase{
                                                         "stretch_1200x1600",
                                                         1200,
                                                         1600,
                                                         [](eng::Scene& s) {
                                                           // In this output 20 points are 37.5 pixels wide and
                                                           // 33.3 high, so the inner probes at column 35 and
                                                           // row 1568 lie just inside the square.
                                                           s.addChild(sprite("white.png", {0, 0},
                                                                             2.5, {0, 0}));
                                                           auto tr = sprite("white.png", {640, 960},
                                                                            2.5, {1, 1});
                                                           tr->setColor({255, 0, 0});
                                                           s.addChild(tr);
                                                           // A full-width strip: no bars at the
                                                           // sides.
                                                           auto strip = eng::ColorLayer::create(
                                                               {0, 0, 255}, 255, {640, 10});
                                                           // Covers y 475 to 485, which is about rows 792 to
                                                           // 808, around the probes at row 800. Scaling both
                                                           // ways by 1600/960 would make the strip 1067 pixels
                                                           // wide and leave black at columns 0 and 1199.
                                                           strip->setPosition(0, 475);
                                                           s.addChild(strip);
                                                         },
                                                         {{0, 1599, kWhite, true},
                                                          {35, 1568, kWhite, true},
                                                          {1199, 0, kRed, true},
                                                          {1164, 31, kRed, true},
                                                          {0, 800, kBlue, true},
                                                          {1199, 800, kBlue, true},
                                                          {45, 1550, kBlack, true}}}),
                                         ::testing::Values(sdl::OffscreenKind::OpenGl,
                                                           sdl::OffscreenKind::Software)),
                         [](const auto& info) {
                           // GoogleTest wants names that are unique and made of letters, digits
                           // and underscores; the kind at the end tells the two runs of a scene
                           // apart.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  kindName(std::get<1>(info.param));
                         });

// Unlike RenderScenes, each test gets a folder of its own, because tests here write further
// pictures into it.
class RenderDirector : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = makeTempFolder("lumarelle-render");
    writeFixtures(root_);
  }
  void TearDown() override {
    // Done in TearDown so that it also happens after a failed ASSERT, which leaves the test body
    // early. The director lets go before the folder is removed.
    Director::instance().reset({});
    std::filesystem::remove_all(root_);
  }
  // One colour over the full design area, so a probe at any place of the output reads it.
  std::shared_ptr<eng::Scene> plainScene(eng::Color3 colour) {
    auto s = eng::Scene::create();
    s->addChild(eng::ColorLayer::create(colour, 255, {640, 960}));
    return s;
  }
  std::filesystem::path root_;
};

// Follows one capture through the frames: asked for, drawn, answered once, and then read back from
// the file.
TEST_F(RenderDirector, CaptureWritesTheOutputSizedPicture) {
  sdl::SdlRenderer* r = resetOffscreen(root_, 360, 540);
  ASSERT_NE(r, nullptr);
  // An offscreen renderer has no one watching it, so tests that read pixels after a step ask for a
  // drawing themselves.
  EXPECT_FALSE(r->drawsEveryFrame());
  auto& d = Director::instance();
  d.runWithScene(plainScene({0, 0, 255}));
  // Taken by reference in the callback, so these have to outlive the frames that follow.
  int calls = 0;
  bool ok = false;
  std::string path;
  d.captureScreen("cap.png", [&](bool done, std::string p) {
    ++calls;
    ok = done;
    path = p;
  });
  // Drawn and handed to the writer in one frame, answered at the start of
  // the next with the file whole, however long the writing took.
  d.stepFrame();
  // The answer must not come within the frame that draws the picture.
  EXPECT_EQ(calls, 0);
  d.stepFrame();
  // An ASSERT, since path means nothing until the callback has run.
  ASSERT_EQ(calls, 1);
  EXPECT_TRUE(ok);
  // Two more frames give a repeated answer the chance to show itself.
  for (int i = 0; i < 2; ++i) d.stepFrame();
  EXPECT_EQ(calls, 1);
  // Uses the path handed to the callback, as the name asked for was a bare file name.
  SDL_Surface* img = IMG_Load(path.c_str());
  ASSERT_NE(img, nullptr) << IMG_GetError();
  EXPECT_EQ(img->w, 360);
  EXPECT_EQ(img->h, 540);
  // The loaded surface may have another pixel layout; RGBA32 fixes the bytes in the order red,
  // green, blue, alpha, which the indexing below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
  // The middle pixel, (180, 270). Rows are stepped by pitch, which is in bytes and may be more
  // than width x 4.
  auto* p = static_cast<std::uint8_t*>(rgba->pixels) + 270 * rgba->pitch + 180 * 4;
  EXPECT_PRED2(near, (sdl::Rgba{p[0], p[1], p[2], p[3]}), kBlue);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(img);
}

// A captured frame is opaque everywhere, even where a see-through picture
// was blended in (SDL's blending leaves less than 255 there), and its colours keep
// their channels, at a size whose rows are no multiple of any block.
// Each kind of drawing on its own (the OpenGL one runs without the leak
// check, as every test that draws with Mesa does).
class OpaqueFrame : public RenderDirector,
                    public ::testing::WithParamInterface<sdl::OffscreenKind> {};

// Puts half-seen white over red and blue halves, then checks alpha at every pixel and the colours
// near the four corners.
TEST_P(OpaqueFrame, IsOpaqueWithItsColoursInPlace) {
  writePicture(root_ / "glass.png", 8, 8, [](int, int) { return sdl::Rgba{255, 255, 255, 128}; });
  const sdl::OffscreenKind kind = GetParam();
  if (kind == sdl::OffscreenKind::OpenGl && !offscreenGlAvailable())
    GTEST_SKIP() << "no OpenGL on the offscreen video driver";
  // Both are odd, so the edge between the colours (18.5) and the edge of the glass (11.5) fall
  // inside a pixel. The corner probes keep well away from them.
  const int w = 37, h = 23;
  sdl::SdlRenderer* r = resetOffscreen(root_, w, h, kind);
  ASSERT_NE(r, nullptr);
  auto& d = Director::instance();
  auto scene = plainScene({0, 0, 255});
  // Added after the blue, so it covers the left half of it and leaves the right half blue.
  auto red = eng::ColorLayer::create({255, 0, 0}, 255, {320, 960});
  scene->addChild(red);
  auto glass = sprite("glass.png", {0, 0}, 1, {0, 0});
  // 8 x 80 = 640 and 8 x 60 = 480 points from the origin: full width, half the height.
  glass->setScale(80, 60); // the lower half, over both colours
  scene->addChild(glass);
  d.runWithScene(scene);
  d.renderNow();
  ASSERT_EQ(r->drawingWith(), kindName(kind));
  int seeThrough = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      sdl::Rgba c = r->pixelAt(x, y);
      // Stops at the first bad pixel; otherwise a frame with a wrong alpha could print 851
      // failures.
      ASSERT_EQ(c.a, 255) << x << ", " << y;
      // Counts pixels from row 23 / 2 + 1 = 12 down that have gained green. Neither red nor blue
      // has any, so green can only come from the white glass.
      seeThrough += y >= h / 2 + 1 && c.g > 100;
    }
  // Without this, the alpha check could pass on a frame where the glass was not drawn at all.
  EXPECT_GT(seeThrough, 0);
  EXPECT_PRED2(near, r->pixelAt(2, 2), kRed);
  EXPECT_PRED2(near, r->pixelAt(w - 2, 2), kBlue);
  // Half white over red: red stays 255, while green and blue rise from 0 to about 127.
  EXPECT_PRED2(near, r->pixelAt(2, h - 2), (sdl::Rgba{255, 127, 127, 255}));
  EXPECT_PRED2(near, r->pixelAt(w - 2, h - 2), (sdl::Rgba{127, 127, 255, 255}));
  d.reset({});
}

INSTANTIATE_TEST_SUITE_P(Render, OpaqueFrame,
                         ::testing::Values(sdl::OffscreenKind::Software,
                                           sdl::OffscreenKind::OpenGl),
                         [](const auto& info) { return std::string(kindName(info.param)); });

TEST_F(RenderDirector, CaptureIntoAMissingFolderReportsFailure) {
  resetOffscreen(root_, 64, 96);
  auto& d = Director::instance();
  d.runWithScene(plainScene({0, 0, 255}));
  // ok starts as true, so a false at the end must have come from the callback.
  bool called = false, ok = true;
  d.captureScreen("no/such/folder/cap.png", [&](bool done, std::string) {
    called = true;
    ok = done;
  });
  // The answer to a capture comes at the start of the frame after it, so two steps are needed for
  // failure just as for success.
  for (int i = 0; i < 2; ++i) d.stepFrame();
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
}

// Samples the middle pixel over twenty steps and finds the turning point by brightness, so the
// checks on either side follow it even when it is one frame early or late.
TEST_F(RenderDirector, SceneChangeFadesThroughBlack) {
  sdl::SdlRenderer* r = resetOffscreen(root_, 64, 96);
  auto& d = Director::instance();
  d.runWithScene(plainScene({255, 0, 0}));
  d.replaceScene(plainScene({0, 0, 255}));
  std::vector<sdl::Rgba> frames;
  for (int i = 0; i < 20; ++i) {
    d.stepFrame();
    // The step moves the fade on; the draw makes sure that pixelAt reads this step and not an
    // older frame.
    d.renderNow();
    frames.push_back(r->pixelAt(32, 48));
  }
  // Darkening red, then brightening blue; the frames at the middle of the
  // half-second fade are (all but) black.
  auto brightness = [](sdl::Rgba c) { return c.r + c.g + c.b; };
  int darkest = 0;
  // A strict comparison, so the first of equally dark frames is kept.
  for (int i = 1; i < int(frames.size()); ++i)
    if (brightness(frames[i]) < brightness(frames[darkest])) darkest = i;
  // The sum of three channels, so 24 of 765. Exact black may fall between two steps, which is why
  // it is not asked for.
  EXPECT_LE(brightness(frames[darkest]), 24) << frames[darkest];
  // The fade spans about fifteen steps, so its middle is at index 7.
  EXPECT_NEAR(darkest, 7, 1);
  // Up to the middle there must be no trace of the new scene, and red may stay level but not rise.
  // The last turn compares with the darkest frame itself.
  for (int i = 0; i < darkest; ++i) {
    EXPECT_EQ(frames[i].b, 0) << i;
    EXPECT_GE(frames[i].r, frames[i + 1].r) << i;
  }
  // The mirror of the loop above: no red left, and blue not falling. The darkest frame is not
  // checked for its colour, as it may belong to either side.
  for (int i = darkest + 1; i < 15; ++i) {
    EXPECT_EQ(frames[i].r, 0) << i;
    EXPECT_GE(frames[i].b, frames[i - 1].b) << i;
  }
  // Twenty steps reach past the end of the fade, so the last frame shows the new scene at full
  // strength.
  EXPECT_PRED2(near, frames.back(), kBlue);
}

TEST_F(RenderDirector, UnreadablePictureGivesNoTexture) {
  sdl::SdlRenderer* r = resetOffscreen(root_, 64, 96);
  std::filesystem::path bad = root_ / "bad.png";
  FILE* f = std::fopen(bad.string().c_str(), "wb");
  // Begins with the signature of a PNG file, so the file looks right by its first bytes and fails
  // in the decoding.
  std::fputs("\x89PNG\r\n\x1a\n not really", f);
  std::fclose(f);
  EXPECT_FALSE(r->loadTexture(bad.string()).has_value());
  EXPECT_FALSE(r->loadTexture((root_ / "absent.png").string()).has_value());
  // A good picture must still load after the two failures.
  auto ok = r->loadTexture((root_ / "quad.png").string());
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->width, 16);
  EXPECT_EQ(ok->height, 16);
  // Releasing twice, or an id never given out, is harmless.
  r->releaseTexture(ok->id);
  r->releaseTexture(ok->id);
  r->releaseTexture(12345);
}

} // namespace

// A cover over the whole output: what lies under it is left out only when
// nothing of it could show, and the pixels are what drawing everything gives.
struct CoverCase {
  const char* name;
  // Called after the cover has been made blue, opaque and as large as the design, so a case
  // changes just what it is about. An empty function leaves the plain cover.
  std::function<void(eng::Sprite&)> shape; // the cover, white.png from the origin
  bool hides;
};

// The pictures are shared by the suite's cases and are not changed by them, so one folder is made
// for all.
class HiddenByACover : public ::testing::TestWithParam<std::tuple<CoverCase, sdl::OffscreenKind>> {
protected:
  static void SetUpTestSuite() {
    root_ = makeTempFolder("lumarelle-cover");
    writeFixtures(root_);
    // One pixel in 64 is empty. It is enough to forbid hiding, and easily missed if a picture were
    // judged by its corners or edges.
    writePicture(root_ / "holed.png", 8, 8,
                 [](int x, int y) { return x == 3 && y == 3 ? sdl::Rgba{} : kWhiteOpaque; });
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
  static std::filesystem::path root_;
};
std::filesystem::path HiddenByACover::root_;

// Four shapes are stacked: a red layer and a small sprite below, then the cover, then a half-seen
// sprite above. The counters tell whether the two below were left out.
TEST_P(HiddenByACover, LeavesOutOnlyWhatCannotShow) {
  const auto& [c, kind] = GetParam();
  if (kind == sdl::OffscreenKind::OpenGl && !offscreenGlAvailable())
    GTEST_SKIP() << "no OpenGL on the offscreen video driver";
  sdl::SdlRenderer* r = resetOffscreen(root_, 360, 540, kind);
  ASSERT_NE(r, nullptr);
  auto& d = Director::instance();
  auto scene = eng::Scene::create();
  scene->addChild(eng::ColorLayer::create({255, 0, 0}, 255, {640, 960}));
  scene->addChild(sprite("white.png", {100, 100}, 10)); // under the cover
  auto cover = eng::Sprite::create("white.png");
  cover->setAnchorPoint({0, 0});
  // 8 x 80 = 640 and 8 x 120 = 960 points: exactly the design area, with nothing to spare.
  cover->setScale(640 / 8.0, 960 / 8.0);
  cover->setColor({0, 0, 255});
  c.shape(*cover);
  scene->addChild(cover);
  auto above = sprite("white.png", {320, 480}, 5);
  // Half seen, so what was drawn beneath it shows through and its colour proves that the cover is
  // there.
  above->setOpacity(128);
  scene->addChild(above);
  d.runWithScene(scene);
  d.renderNow();
  auto f = r->lastFrameFigures();
  if (c.hides) {
    // The red layer and the small sprite. The sprite above the cover must not be counted.
    EXPECT_EQ(f.hiddenShapes, 2);
    // Measured in full outputs: the layer is 1, and the sprite of 80 x 80 points adds 6400 /
    // 614400, about 0.0104.
    EXPECT_NEAR(f.hiddenScreens, 1.0 + 80.0 * 80 / (640 * 960), 1e-3);
    EXPECT_EQ(f.drawnShapes, 2);
    EXPECT_PRED2(near, r->pixelAt(50, 480), kBlue);
    EXPECT_PRED2(near, r->pixelAt(56, 484), kBlue); // where the hidden sprite lies
    // The middle of the output, where half white lies over the blue cover: 128, 128 and a blue
    // that stays 255.
    EXPECT_PRED2(near, r->pixelAt(180, 270), (sdl::Rgba{128, 128, 255, 255}));
  } else {
    // When the cover lets anything through, both lower shapes must be drawn, which makes all four.
    EXPECT_EQ(f.hiddenShapes, 0);
    EXPECT_EQ(f.drawnShapes, 4);
  }
}

// Three covers hide and four do not. The four each miss by one property: an opacity of 254, a
// strip of 10 points left open at the top, a single hole, or light added to what is below.
INSTANTIATE_TEST_SUITE_P(
    Render, HiddenByACover,
    ::testing::Combine(
        ::testing::Values(
            CoverCase{"opaque_over_everything", [](eng::Sprite&) {}, true},
            CoverCase{"larger_than_the_output",
                      [](eng::Sprite& s) {
                        // Reaches from -20 to 680 and from -30 to 970, past every edge, so
                        // covering is judged by the output and not by an exact fit.
                        s.setPosition(-20, -30);
                        s.setScale(700 / 8.0, 1000 / 8.0);
                      },
                      true},
            CoverCase{"mirrored", [](eng::Sprite& s) { s.setFlippedX(true); }, true},
            CoverCase{"not_quite_opaque", [](eng::Sprite& s) { s.setOpacity(254); }, false},
            CoverCase{"short_of_the_top", [](eng::Sprite& s) { s.setScale(640 / 8.0, 950 / 8.0); },
                      false},
            CoverCase{"a_picture_with_a_hole", [](eng::Sprite& s) { s.setTexture("holed.png"); },
                      false},
            CoverCase{"added_light", [](eng::Sprite& s) { s.setAdditive(true); }, false}),
        ::testing::Values(sdl::OffscreenKind::OpenGl, sdl::OffscreenKind::Software)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + kindName(std::get<1>(info.param));
    });

// A picture under a cover already drawn waits to be decoded until a frame
// shows it.
TEST_F(RenderDirector, APictureUnderACoverIsDecodedWhenItShows) {
  sdl::SdlRenderer* r = resetOffscreen(root_, 64, 96, sdl::OffscreenKind::Software);
  auto& d = Director::instance();
  auto scene = eng::Scene::create();
  auto cover = sprite("white.png", {0, 0}, 1, {0, 0});
  cover->setScale(640 / 8.0, 960 / 8.0);
  // A z of 1 leaves room for the picture that is added later at 0, which goes under the cover even
  // though it comes after it.
  scene->addChild(cover, 1);
  d.runWithScene(scene);
  d.renderNow();
  // The cover's own picture.
  EXPECT_EQ(r->storeFigures().decoded, 1);
  scene->addChild(sprite("quad.png", {320, 480}, 10), 0);
  d.renderNow();
  // The hidden picture is part of the scene now, yet the count has not moved.
  EXPECT_EQ(r->storeFigures().decoded, 1);
  EXPECT_EQ(r->lastFrameFigures().hiddenShapes, 1);
  // Takes the cover out of the drawing, so the next frame needs the picture and must decode it
  // there and then.
  cover->setVisible(false);
  d.renderNow();
  EXPECT_EQ(r->storeFigures().decoded, 2);
  // At a tenth of the design size the picture covers columns 24 to 40 and rows 40 to 56; (28, 44)
  // lies in its top left quarter.
  EXPECT_PRED2(near, r->pixelAt(28, 44), kRed); // the picture's top left quarter
}

// Built in one go, a cover and what lies under it come to the same first
// frame undecoded: the cover is decoded first, and when it turns out opaque
// nothing under it is waited for; when it lets something through, that is
// decoded and drawn in the same frame.
TEST_F(RenderDirector, AFirstFrameDecodesItsCoverBeforeWhatItMightHide) {
  // Half-transparent everywhere, which becomes known when the picture is decoded, not from the
  // scene.
  writePicture(root_ / "veil.png", 8, 8, [](int, int) { return sdl::Rgba{255, 255, 255, 128}; });
  struct Case {
    const char* cover;
    long decoded;
    long hidden;
  };
  // The opaque cover needs one decoding and hides one shape; the veil needs two and hides none.
  for (const Case& c : {Case{"white.png", 1, 1}, Case{"veil.png", 2, 0}}) {
    SCOPED_TRACE(c.cover);
    // A new setup for each cover, as the counts expected below are for one scene alone.
    sdl::SdlRenderer* r = resetOffscreen(root_, 64, 96, sdl::OffscreenKind::Software);
    auto& d = Director::instance();
    auto scene = eng::Scene::create();
    // Added first and drawn first, so decoding in drawing order would take this one before its
    // cover and give a count of 2 in the first case.
    scene->addChild(sprite("quad.png", {320, 480}, 10), 0);
    auto cover = sprite(c.cover, {0, 0}, 1, {0, 0});
    cover->setScale(640 / 8.0, 960 / 8.0);
    scene->addChild(cover, 1);
    d.runWithScene(scene);
    d.renderNow();
    EXPECT_EQ(r->storeFigures().decoded, c.decoded);
    EXPECT_EQ(r->lastFrameFigures().hiddenShapes, c.hidden);
    if (c.hidden == 0) {
      // Red under a white veil of half strength.
      sdl::Rgba px = r->pixelAt(28, 44);
      // Half white over red leaves red at 255 and lifts green from 0 to about 128. Without the
      // picture under the veil, red would be only about 128.
      EXPECT_NEAR(px.r, 255, 3);
      EXPECT_NEAR(px.g, 128, 3);
    }
  }
}

namespace {

// A picture drawn at its own size: what the software frame gives must be
// what SDL's software renderer draws with a texture of the same picture,
// byte for byte, blended, tinted, added, clipped at the edges, opaque or not,
// and in order with a stretched copy.
struct OwnSizeCopy {
  const char* picture;
  eng::Vec2 at; // bottom-left corner, design points (= output pixels here)
  // At 1 a picture pixel falls on one output pixel; another value makes it the stretched copy.
  double scale = 1;
  eng::Color3 tint{255, 255, 255};
  int opacity = 255;
  bool additive = false;
};

// Draws one list of copies through the engine and once through plain SDL calls, then compares the
// two outputs pixel by pixel with no tolerance.
TEST_F(RenderDirector, OwnSizeCopiesMatchSdlsOwnDrawing) {
  // The sizes must match those written below: SDL_UpdateTexture reads as many rows as the texture
  // has, and would run past the picture if the size here were larger.
  const std::pair<const char*, SDL_Point> pictures[] = {
      {"shade.png", {40, 30}}, {"solid.png", {20, 24}}, {"framed.png", {80, 72}}};
  // Colour and alpha change from pixel to pixel, so a copy that is off by one column or row
  // differs nearly everywhere.
  ASSERT_TRUE(writePicture(root_ / "shade.png", 40, 30, [](int x, int y) {
    return sdl::Rgba{std::uint8_t(x * 6), std::uint8_t(255 - y * 8), std::uint8_t(x * y % 256),
                     std::uint8_t((x * 7 + y * 5) % 256)};
  }));
  // A frame: a border of shades around a wholly transparent middle.
  ASSERT_TRUE(writePicture(root_ / "framed.png", 80, 72, [](int x, int y) {
    // The four sides have different widths (9 left, 11 top, 7 right, 12 bottom), so a mix-up of
    // sides shows. The empty middle is 64 x 49.
    const bool border = x < 9 || y < 11 || x >= 80 - 7 || y >= 72 - 12;
    // The border's alpha runs from 60 to 249, so it is neither empty nor opaque. The middle keeps
    // a strong red at alpha 0, which would show at once if it were drawn.
    return border ? sdl::Rgba{std::uint8_t(x * 3), 40, std::uint8_t(y * 3),
                              std::uint8_t(60 + (x + y) % 190)}
                  : sdl::Rgba{200, 10, 10, 0};
  }));
  ASSERT_TRUE(writePicture(root_ / "solid.png", 20, 24, [](int x, int y) {
    // Blue goes below zero for large x * y and wraps when cast: 200 - 19 x 23 = -237 becomes 19.
    // It is the same at every run, so it does no harm to the comparison.
    return sdl::Rgba{std::uint8_t(x * 12), std::uint8_t(y * 10), std::uint8_t(200 - x * y), 255};
  }));
  // The order matters, as both drawings go through the list from top to bottom and many copies
  // overlap around (100, 100). A copy drawn out of turn changes the pixels there.
  const std::vector<OwnSizeCopy> copies = {
      {"shade.png", {100, 100}},
      {"shade.png", {120, 110}, 1, {200, 100, 50}, 128},        // over the first, tinted, half seen
      {"shade.png", {130, 120}, 1, {255, 255, 255}, 255, true}, // added light
      {"shade.png", {-10, -8}},                                 // off the left and the bottom
      {"shade.png", {620, 945}},                                // off the right and the top
      {"shade.png", {300, 300}, 2},                             // stretched: a texture
      {"shade.png", {310, 310}},                                // over the stretched one
      {"solid.png", {110, 105}},                                // opaque over translucent ones
      {"solid.png", {140, 112}, 1, {90, 255, 30}},              // opaque, tinted
      {"solid.png", {150, 118}, 1, {255, 255, 255}, 100},       // opaque, half seen
      {"shade.png", {112, 108}},                                // over the opaque one
      {"framed.png", {95, 95}},                                 // a frame around them
      {"framed.png", {600, 500}, 1, {255, 255, 255}, 160},      // half seen, off the right
      {"framed.png", {-30, 920}, 1, {255, 255, 255}, 255, true}, // added, off two edges
  };
  // Drawn as ever, and as a photo's first frame is: its target made ahead
  // on a thread, its pictures decoded while that comes.
  auto draw = [&](bool ahead) {
    // An output as large as the design, so points and pixels are the same and a scale of 1 really
    // is the picture's own size.
    sdl::SdlRenderer* r = resetOffscreen(root_, 640, 960, sdl::OffscreenKind::Software);
    // Asked for before the scene is run, so that the first frame meets a target already on its
    // way.
    if (ahead) r->prepareForCapture();
    auto& d = Director::instance();
    auto scene = eng::Scene::create();
    // The same colour that the plain drawing is cleared to further down; the two have to change
    // together.
    scene->addChild(eng::ColorLayer::create({60, 90, 120}, 255, {640, 960}));
    for (const OwnSizeCopy& c : copies) {
      // Anchored at the bottom left, as the positions in the list are meant.
      auto s = sprite(c.picture, c.at, c.scale, {0, 0});
      s->setColor(c.tint);
      s->setOpacity(c.opacity);
      s->setAdditive(c.additive);
      scene->addChild(s);
    }
    d.runWithScene(scene);
    d.renderNow();
    EXPECT_EQ(r->drawingWith(), "software");
    return r;
  };

  // The same with plain SDL.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  // Draws straight into the target surface, so the surface has to outlive this renderer.
  SDL_Renderer* plain = SDL_CreateSoftwareRenderer(target);
  ASSERT_TRUE(target && plain);
  std::map<std::string, SDL_Texture*> textures;
  for (const auto& [name, size] : pictures) {
    SDL_Surface* file = IMG_Load((root_ / name).string().c_str());
    ASSERT_NE(file, nullptr);
    // Brought to the texture's format first, because SDL_UpdateTexture copies bytes and does not
    // convert them.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Texture* t = SDL_CreateTexture(plain, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       size.x, size.y);
    SDL_UpdateTexture(t, nullptr, argb->pixels, argb->pitch);
    // Matters for the stretched copy, where it sets how neighbouring pixels are mixed.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(file);
    textures[name] = t;
  }
  SDL_SetRenderDrawColor(plain, 60, 90, 120, 255);
  SDL_RenderClear(plain);
  for (const OwnSizeCopy& c : copies) {
    SDL_Texture* t = textures[c.picture];
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    // Blend mode, tint and alpha stay on the texture, and copies of one picture share it. All
    // three are set for every copy, or one copy's tint would carry over to the next.
    SDL_SetTextureBlendMode(t, c.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(t, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(t, std::uint8_t(c.opacity));
    // SDL places a picture by its top-left corner with y downwards: the first copy, 30 high at y
    // 100, starts at row 960 - 100 - 30 = 830.
    SDL_FRect to{float(c.at.x), float(960 - c.at.y - h * c.scale), float(w * c.scale),
                 float(h * c.scale)};
    SDL_RenderCopyF(plain, t, nullptr, &to);
  }
  // SDL may hold drawing commands back in a batch; this carries them out before the surface's
  // pixels are read.
  SDL_RenderFlush(plain);
  // Both ways of making the target are held to the same plain drawing, so they must also agree
  // with each other.
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "target made ahead" : "target made by the frame");
    sdl::SdlRenderer* r = draw(ahead);
    int differ = 0;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 640; ++x) {
        std::uint32_t px;
        // Copied out as one 32-bit value. ARGB8888 is defined on that value, so the shifts below
        // give the right channels whatever the byte order of the machine.
        std::memcpy(&px, static_cast<std::uint8_t*>(target->pixels) + y * target->pitch + x * 4, 4);
        // The target's own alpha is dropped and 255 expected, as blending can leave less there
        // while the renderer's frame is opaque.
        sdl::Rgba want{std::uint8_t(px >> 16), std::uint8_t(px >> 8), std::uint8_t(px), 255};
        // The count goes up for each differing pixel, but just the first five are printed, so a
        // shifted picture does not flood the log.
        if (r->pixelAt(x, y) != want && differ++ < 5)
          ADD_FAILURE() << "at " << x << ", " << y << ": " << r->pixelAt(x, y) << " for " << want;
      }
    EXPECT_EQ(differ, 0);
  }
  // Textures belong to their renderer and go before it, and the surface goes last because the
  // renderer draws into it.
  for (auto& [name, t] : textures) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(plain);
  SDL_FreeSurface(target);
}

} // namespace
