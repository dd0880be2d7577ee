// The photo screen: the capture stretched over the whole window, its two
// buttons, and the empty photo card when there is no usable capture.
#include "harness.h"

#include "engine/render.h"
#include "engine/ui.h"
#include "screens/GamePlaySceneSnapShot.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Each case runs fresh(), then capture() if it wants a photo, then start(). The screen pointer
// belongs to the running scene, so it dangles after the next fresh() until start() looks it up
// again.
struct SnapShotTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  GamePlaySceneSnapShot* screen = nullptr;

  void SetUp() override { fresh(); }
  // A window of 1080 × 1920 pixels, as on a large phone, unless told.
  void fresh(int windowWidth = 1080, int windowHeight = 1920) {
    h.reset(); // one harness at a time: it owns the director
    harness::Options o;
    o.renderer = eng::makeNullRenderer(windowWidth, windowHeight);
    // Plain assignment would build the new harness before destroying the old one, which is why h
    // is emptied beforehand.
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
  }
  std::string capturePath() { return h->writable() + "GalleryImageName.png"; }
  void capture(const std::string& fixture) {
    // Without overwrite_existing, copy_file throws when a capture is already there.
    fs::copy_file(harness::sourceDir() + "/tests/scenario/fixtures/" + fixture, capturePath(),
                  fs::copy_options::overwrite_existing);
  }
  void start() {
    h->run(screens::snapShot());
    h->step();
    // The cast gives null for a node of another type too, so the check below covers more than a
    // missing node.
    screen = dynamic_cast<GamePlaySceneSnapShot*>(h->find("GamePlaySceneSnapShot"));
    ASSERT_NE(screen, nullptr);
  }
  eng::Vec2 centre(const std::string& item) {
    return *h->worldCentre(h->find("GamePlaySceneSnapShot/menu/" + item));
  }
  // Names come in order of entry: index 0 is the photo screen itself, index 1 the screen a button
  // led to.
  std::vector<std::string> entered() {
    std::vector<std::string> out;
    for (auto& r : h->events("scene"))
      if (r.str("phase") == "enter") out.push_back(r.str("name"));
    return out;
  }
};

// The view stretches the 640 × 960 design area over the window, so the photo
// must cover that area in points whatever the window's pixels are.
TEST_F(SnapShotTest, PhotoCoversTheVisibleAreaAtAnyWindowSize) {
  struct Case {
    int windowWidth, windowHeight;
    const char* fixture;
    double scaleX, scaleY;
  };
  // Expected scales are design points over picture pixels, each axis alone: 640/1080 and 960/1920
  // = 0.5, or 640/480 = 960/720 = 4/3. The last case shares the first one's window yet expects
  // 640/540 and 960/960 = 1, so the scale must follow the picture, not the window.
  for (const Case& c : {Case{1080, 1920, "photo_1080x1920.png", 640.0 / 1080, 0.5},
                        Case{640, 960, "photo_640x960.png", 1, 1},
                        Case{480, 720, "photo_480x720.png", 4.0 / 3, 4.0 / 3},
                        // a capture of another size: each direction on its own
                        Case{1080, 1920, "photo_540x960.png", 640.0 / 540, 1}}) {
    SCOPED_TRACE(c.fixture + (" in a window of " + std::to_string(c.windowWidth)));
    fresh(c.windowWidth, c.windowHeight);
    capture(c.fixture);
    start();
    auto* photo = screen->photo();
    ASSERT_NE(photo, nullptr);
    EXPECT_DOUBLE_EQ(photo->getScaleX(), c.scaleX);
    EXPECT_DOUBLE_EQ(photo->getScaleY(), c.scaleY);
    // Scale times pixel size may round, so the box gets a small tolerance.
    eng::Rect box = photo->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 0, 1e-9);
    EXPECT_NEAR(box.origin.y, 0, 1e-9);
    EXPECT_NEAR(box.size.width, 640, 1e-9);
    EXPECT_NEAR(box.size.height, 960, 1e-9);
    // Photo and empty card exclude each other.
    EXPECT_EQ(h->find("GamePlaySceneSnapShot/noPhoto"), nullptr);
  }
}

TEST_F(SnapShotTest, ExitDialogIsDrawnAboveThePhoto) {
  capture("photo_540x960.png");
  start();
  auto* dialog = h->find("GamePlaySceneSnapShot/exitMenu");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->getLocalZOrder(), 30);
  EXPECT_DOUBLE_EQ(dialog->getGlobalZOrder(), 10);
}

TEST_F(SnapShotTest, NoUsableCaptureShowsTheEmptyPhotoCardAndBothButtons) {
  struct Case {
    const char* name;
    const char* bytes; // nullptr: no file at all
  };
  // The last case is the eight-byte PNG signature with nothing after it, so a check of the
  // signature alone would accept it.
  for (const Case& c : {Case{"missing", nullptr}, Case{"not a picture", "this is no PNG"},
                        Case{"cut short", "\x89PNG\r\n\x1a\n"}}) {
    SCOPED_TRACE(c.name);
    fresh(480, 720);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // start(). Binary mode keeps the line-end bytes of the signature unchanged.
    if (c.bytes) std::ofstream(capturePath(), std::ios::binary) << c.bytes;
    start();
    EXPECT_EQ(screen->photo(), nullptr);
    auto* card = dynamic_cast<eng::Sprite*>(h->find("GamePlaySceneSnapShot/noPhoto"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->getTexture(), nullptr);
    EXPECT_NE(card->getTexture()->path.find(GamePlaySceneSnapShot::kNoPhotoPicture),
              std::string::npos);
    eng::Rect box = card->getBoundingBox();
    EXPECT_NEAR(box.size.width, 640, 1e-9);
    EXPECT_NEAR(box.size.height, 960, 1e-9);
    // Only a record naming the card's own picture fails here; one about the capture would be no
    // surprise.
    EXPECT_FALSE(h->first("missing", [](const eng::TraceRecord& r) {
      return r.str("name") == GamePlaySceneSnapShot::kNoPhotoPicture;
    }));
    for (const char* item : {"home", "replay"}) {
      auto* button = h->find(std::string("GamePlaySceneSnapShot/menu/") + item);
      ASSERT_NE(button, nullptr) << item;
      EXPECT_TRUE(button->isVisible()) << item;
    }
    // The buttons still lead on.
    h->tap(centre("home"));
    h->advance(1);
    EXPECT_NE(h->find("MainMenu"), nullptr);
  }
}

TEST_F(SnapShotTest, ButtonsLeadOnOnceEach) {
  struct Case {
    const char* item;
    const char* next;
  };
  for (const Case& c : {Case{"home", "MainMenu"}, Case{"replay", "GamePlaySceneSuccessParty"}}) {
    SCOPED_TRACE(c.item);
    fresh();
    capture("photo_540x960.png");
    start();
    auto* item = dynamic_cast<eng::MenuItemImage*>(
        h->find(std::string("GamePlaySceneSnapShot/menu/") + c.item));
    ASSERT_NE(item, nullptr);
    // Taken once, before the first tap, so both taps land on the same spot whatever the first one
    // changes.
    eng::Vec2 at = *h->worldCentre(item);
    h->tap(at);
    h->tap(at);
    auto stop = h->first("stop-effects");
    auto click = h->first(
        "sound", [](const eng::TraceRecord& r) { return r.str("file") == "sounds/selection.mp3"; });
    ASSERT_TRUE(stop && click);
    // Stopping the effects after the click had started would silence it. Equal times pass, as both
    // can fall in one step.
    EXPECT_LE(stop->t, click->t);
    EXPECT_FALSE(item->isEnabled()); // still alive: the old scene goes when the fade ends
    h->advance(1);
    auto scenes = entered();
    // The photo screen plus one successor: a second tap that got through would add a third entry.
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1], c.next);
  }
}

} // namespace
