// What the level skeleton gives the levels with a photo button and choice
// grids (levels 5, 7 and 10), on a small level of its own: the photo hides
// the buttons and the grid behind the frame and brings them back only when
// the capture worked; the grid shows one page at a time, wraps its pages,
// and flies a picked picture onto its target.
#include "capture_renderer.h"
#include "harness.h"

#include "engine/render.h"
#include "levels/LevelBase.h"
#include "screens/Policy.h"

#include <gtest/gtest.h>

namespace {

LevelLayout photoLayout() {
  LevelLayout l;
  l.number = 5;
  l.photoButton = true;
  l.photoPosition = {180, 870};
  l.nextPosition = {250, 870};
  l.homePosition = {40, 870};
  l.soundPosition = {110, 870};
  l.hintHand = false;
  l.completionEffect = false;
  return l;
}

// Two categories of two pages of three cells, a tool button and a target.
class PhotoLevel : public LevelBase {
public:
  PhotoLevel() : LevelBase(photoLayout()) {}
  bool init(eng::PhysicsWorld* world) {
    setName("PhotoLevel");
    initLevel(world);
    auto panel = eng::Node::create();
    panel->setPosition(500, 300);
    addChild(panel, 3);
    grid_.panel = panel.get();
    grid_.cells.assign(2, std::vector<std::vector<eng::Node*>>(2));
    for (int c = 0; c < 2; ++c)
      for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 3; ++k) {
          auto cell = eng::Sprite::create("home.png");
          cell->setPosition(0, 150.0 * k);
          panel->addChild(cell, 2);
          grid_.cells[std::size_t(c)][std::size_t(p)].push_back(cell.get());
        }
    auto tool = eng::Sprite::create("next.png");
    tool->setPosition(600, 100);
    addChild(tool, 2);
    photoHidden_.push_back(tool.get());
    toolButton = tool.get();
    auto t = eng::Sprite::create("next.png");
    t->setPosition(200, 400);
    t->setVisible(false);
    addChild(t, 2);
    target = t.get();
    LoadButton();
    return true;
  }
  using LevelBase::forwardButtonTapped;
  eng::Node* toolButton = nullptr;
  eng::Sprite* target = nullptr;
};

struct LevelBaseTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  PhotoLevel* level = nullptr;

  void start(bool captureSaves = true) {
    h.reset();
    harness::Options o;
    o.renderer = std::make_unique<harness::CaptureRenderer>(captureSaves);
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
    h->run(LevelBase::makeLevelScene<PhotoLevel>());
    level = dynamic_cast<PhotoLevel*>(h->find("PhotoLevel"));
    ASSERT_NE(level, nullptr);
    h->advance(7); // past the loading screen
  }
  std::vector<bool> shown() {
    std::vector<bool> out;
    for (auto& c : level->grid().cells)
      for (auto& p : c)
        for (auto* cell : p) out.push_back(cell->isVisible());
    return out;
  }
};

// A photo hides the buttons, the tools and the grid behind the frame, and no
// touch reaches the level while the capture is under way. A saved capture
// gives the buttons back and goes to the gallery; one that failed gives back
// everything it hid, as it was, so the child can go on.
TEST_F(LevelBaseTest, PhotoHidesTheButtonsAndGivesThemBackEvenWhenTheCaptureFails) {
  for (bool saves : {true, false}) {
    SCOPED_TRACE(saves ? "saved" : "failed");
    start(saves);
    level->grid().panel->setVisible(true);
    h->clearTrace();
    h->touchBegin(LevelBase::centreInWorld(level->photoButton()));
    h->step();
    EXPECT_TRUE(h->played("sounds/camera.mp3"));
    EXPECT_FALSE(level->isPhotoReady());
    EXPECT_TRUE(level->isCapturing());
    EXPECT_TRUE(level->photoFrame()->isVisible());
    for (eng::Node* n : {level->homeButton(), level->nextButton(), level->photoButton(),
                         level->toolButton, level->grid().panel})
      EXPECT_FALSE(n->isVisible());
    h->touchEnd(LevelBase::centreInWorld(level->photoButton()));
    h->step(3);
    auto capture = h->first("capture");
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->str("file"), "GalleryImageName.png");
    EXPECT_EQ(capture->flag("ok"), saves);

    EXPECT_TRUE(level->isPhotoReady());
    EXPECT_FALSE(level->isCapturing());
    EXPECT_FALSE(level->photoFrame()->isVisible());
    for (eng::Node* n :
         {level->homeButton(), level->nextButton(), level->photoButton(), level->toolButton})
      EXPECT_TRUE(n->isVisible());
    // After a saved photo the grid stays closed; a failed one puts it back.
    EXPECT_EQ(level->grid().panel->isVisible(), !saves);
    EXPECT_EQ(bool(h->first("bridge-out",
                            [](auto& r) {
                              return r.str("envelope").find("savePhoto") != std::string::npos;
                            })),
              saves);
    // And the level answers touches again: a second photo can be taken.
    h->clearTrace();
    h->tap(LevelBase::centreInWorld(level->photoButton()));
    EXPECT_TRUE(h->played("sounds/camera.mp3"));
  }
}

TEST_F(LevelBaseTest, GridShowsOnePageAndWrapsAround) {
  start();
  auto& g = level->grid();
  g.category = 1;
  g.page = 0;
  level->grid().showPage();
  // category 1, page 0 is the third group of three cells
  EXPECT_EQ(shown(), (std::vector<bool>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
  level->grid().turnPage(+1);
  EXPECT_EQ(g.page, 1);
  level->grid().turnPage(+1);
  EXPECT_EQ(g.page, 0);
  level->grid().turnPage(-1);
  EXPECT_EQ(g.page, 1);
  EXPECT_EQ(shown(), (std::vector<bool>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  level->grid().close();
  EXPECT_EQ(shown(), std::vector<bool>(12, false));
  EXPECT_FALSE(g.panel->isVisible());
}

TEST_F(LevelBaseTest, PickedPictureFliesOntoItsTarget) {
  start();
  eng::Node* cell = level->grid().cells[0][0][2];
  std::size_t before = level->getChildren().size();
  level->grid().place(0, "camera.png", cell, level->target);
  ASSERT_EQ(level->getChildren().size(), before + 1);
  eng::Node* flying = level->getChildren().back().get();
  EXPECT_EQ(flying->getPosition(), eng::Vec2(500, 600)); // the cell, in the layer's space
  h->advance(0.4);
  EXPECT_FALSE(level->target->isVisible());
  h->advance(0.4);
  EXPECT_TRUE(level->target->isVisible());
  EXPECT_NE(level->target->getTexture()->path.find("camera.png"), std::string::npos);
  EXPECT_TRUE(h->played("Dressselection.mp3"));
  EXPECT_EQ(level->getChildren().size(), before); // the flying picture is gone

  // The painted categories only place the picture; nothing flies.
  level->grid().place(2, "home.png", cell, level->target);
  h->advance(1);
  EXPECT_NE(level->target->getTexture()->path.find("camera.png"), std::string::npos);
}

} // namespace
