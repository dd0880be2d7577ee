// The choice grid on its own, on a bare layer: its cells are built hidden
// with their pictures, one page shows at a time and the pages wrap, a touch
// turns the page or picks a cell (only while picking, only while open), a
// picked picture flies onto its target, and the walkthrough's steps wait for
// the cell they tap.
#include "components_fixture.h"

#include "levels/ChoiceGrid.h"

namespace {

struct ChoiceGridTest : ComponentTest {
  ChoiceGrid g;
  eng::Node* panel = nullptr;
  void SetUp() override {
    ComponentTest::SetUp();
    auto p = eng::Node::create();
    p->setPosition(300, 200);
    layer->addChild(p, 3);
    panel = p.get();
    for (const char* name : {"gridbtn1", "gridbtn2"}) {
      auto arrow = eng::Sprite::create("next.png");
      arrow->setName(name);
      arrow->setPosition(name[7] == '1' ? 200 : -100, 0);
      panel->addChild(arrow, 3);
    }
    g.layer = layer;
    g.music = music.get();
    g.build(panel, {"SuccessParty/AppledItem1/", "SuccessParty/AppledItem2/"}, 2,
            {{0, 0}, {0, 150}, {0, 300}});
    panel->setVisible(false); // closed until a category opens it
  }
  std::vector<bool> shown() {
    std::vector<bool> out;
    for (auto& c : g.cells)
      for (auto& p : c)
        for (auto* cell : p) out.push_back(cell->isVisible());
    return out;
  }
  eng::Vec2 at(eng::Node* n) { return layer->convertToNodeSpace(worldCentre(n)); }
  static eng::Vec2 worldCentre(eng::Node* n) {
    eng::Rect b = n->getBoundingBox();
    return n->getParent()->convertToWorldSpace({b.midX(), b.midY()});
  }
};

TEST_F(ChoiceGridTest, BuildsHiddenCellsWithTheirPicturesAndArrows) {
  ASSERT_EQ(g.cells.size(), 2u);
  ASSERT_EQ(g.pages(1), 2);
  EXPECT_EQ(shown(), std::vector<bool>(12, false));
  auto* fifth = dynamic_cast<eng::Sprite*>(g.cell(1, 5)); // category 1, page 1, place 1
  ASSERT_NE(fifth, nullptr);
  EXPECT_EQ(fifth, g.cells[1][1][1]);
  EXPECT_NE(fifth->getTexture()->path.find("AppledItem2/Small/5.png"), std::string::npos);
  EXPECT_EQ(g.cell(1, 7), nullptr);
  EXPECT_EQ(g.cell(2, 1), nullptr);
  EXPECT_EQ(g.arrows, (std::vector<eng::Node*>{panel->getChildByName("gridbtn1"),
                                               panel->getChildByName("gridbtn2")}));
  EXPECT_FALSE(h->first("missing"));
}

TEST_F(ChoiceGridTest, ShowsOnePageAndWrapsAround) {
  g.open(1);
  EXPECT_TRUE(g.isOpen());
  EXPECT_EQ(shown(), (std::vector<bool>{0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
  g.turnPage(-1);
  EXPECT_EQ(g.page, 1);
  EXPECT_EQ(shown(), (std::vector<bool>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  g.turnPage(+1);
  EXPECT_EQ(g.page, 0);
  g.close();
  EXPECT_FALSE(g.isOpen());
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(shown(), std::vector<bool>(12, false));
  g.turnPage(+1); // closed: nothing turns
  EXPECT_EQ(g.page, 0);
}

TEST_F(ChoiceGridTest, TouchTurnsThePageOrPicksWhilePicking) {
  ChoiceGrid::Pick pick;
  eng::Vec2 cell = at(g.cells[0][0][2]);
  EXPECT_EQ(g.touch(cell, pick), ChoiceGrid::Touch::None); // closed
  g.open(0);
  EXPECT_EQ(g.touch(at(g.arrows[0]), pick), ChoiceGrid::Touch::Arrow);
  EXPECT_EQ(g.page, 1);
  ASSERT_EQ(g.touch(at(g.cells[0][1][2]), pick), ChoiceGrid::Touch::Cell);
  EXPECT_EQ(pick.category, 0);
  EXPECT_EQ(pick.number, 6);
  EXPECT_EQ(pick.cell, g.cells[0][1][2]);
  // Not picking: the arrows still turn, the cells do not answer.
  g.picking = false;
  EXPECT_EQ(g.touch(at(g.cells[0][1][2]), pick), ChoiceGrid::Touch::None);
  EXPECT_EQ(g.touch(at(g.arrows[1]), pick), ChoiceGrid::Touch::Arrow);
  EXPECT_EQ(g.page, 0);
  // A hidden panel is a closed grid.
  g.picking = true;
  panel->setVisible(false);
  EXPECT_EQ(g.touch(at(g.arrows[0]), pick), ChoiceGrid::Touch::None);
  EXPECT_EQ(g.page, 0);
}

TEST_F(ChoiceGridTest, PickedPictureFliesOntoItsTargetOrStaysWhereTheCellWas) {
  eng::Sprite* target = sprite(layer, "home.png", {100, 700});
  target->setVisible(false);
  g.open(0);
  std::size_t before = layer->getChildren().size();
  g.place(0, "camera.png", g.cells[0][0][1], target);
  ASSERT_EQ(layer->getChildren().size(), before + 1);
  EXPECT_EQ(layer->getChildren().back()->getPosition(), eng::Vec2(300, 350));
  h->advance(0.8);
  EXPECT_TRUE(target->isVisible());
  EXPECT_NE(target->getTexture()->path.find("camera.png"), std::string::npos);
  EXPECT_EQ(plays("Dressselection.mp3"), 1);
  EXPECT_EQ(layer->getChildren().size(), before);
  // A category past the flying ones leaves its picture at the cell.
  g.flyingCategories = 1;
  g.place(1, "next.png", g.cells[1][0][0], target);
  h->advance(1);
  ASSERT_EQ(layer->getChildren().size(), before + 1);
  EXPECT_EQ(layer->getChildren().back()->getPosition(), eng::Vec2(300, 200));
  EXPECT_NE(target->getTexture()->path.find("camera.png"), std::string::npos);
}

TEST_F(ChoiceGridTest, WalkthroughStepsWaitForTheirCell) {
  bool offered = true;
  auto gridOf = [this](eng::Node*) { return &g; };
  auto takes = [&offered](eng::Node*) { return offered; };
  autoplay::Step fifth = ChoiceGrid::cellStep("picture 5", 1, 5, gridOf, takes);
  autoplay::Step middle = ChoiceGrid::shownCellStep("middle", 1, gridOf, takes);
  autoplay::Step next = ChoiceGrid::arrowStep("next page", +1, gridOf, takes);
  EXPECT_FALSE(fifth.ready(layer));
  EXPECT_FALSE(next.ready(layer));
  g.open(1);
  EXPECT_TRUE(next.ready(layer));
  EXPECT_FALSE(fifth.ready(layer)); // on the first page
  EXPECT_TRUE(middle.ready(layer));
  EXPECT_EQ(middle.from(layer), worldCentre(g.cells[1][0][1]));
  g.turnPage(+1);
  EXPECT_TRUE(fifth.ready(layer));
  EXPECT_EQ(fifth.from(layer), worldCentre(g.cells[1][1][1]));
  EXPECT_EQ(next.from(layer), worldCentre(g.arrows[0]));
  offered = false;
  EXPECT_FALSE(fifth.ready(layer));
  EXPECT_FALSE(next.ready(layer));
}

} // namespace
