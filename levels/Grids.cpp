// The category/page choice grid: one panel, the cells of the current
// category and page shown, arrows that turn the page with wrap-around, and a
// picked picture that flies onto its target. A grid whose panel is hidden is
// closed: no cell or arrow of it reacts.
#include "levels/LevelBase.h"

#include "base/Autoplay.h"
#include "engine/node.h"

bool LevelBase::isGridOpen() const {
  return grid_.panel && autoplay::isShown(grid_.panel);
}

// Every cell is hidden before the ranges are checked, so a category or page out of range leaves
// the panel with no cell showing rather than the previous page.
void LevelBase::gridFun() {
  for (auto& category : grid_.cells)
    for (auto& page : category)
      for (eng::Node* cell : page)
        if (cell) cell->setVisible(false);
  if (grid_.category < 0 || grid_.category >= int(grid_.cells.size())) return;
  auto& pages = grid_.cells[std::size_t(grid_.category)];
  if (grid_.page < 0 || grid_.page >= int(pages.size())) return;
  for (eng::Node* cell : pages[std::size_t(grid_.page)]) {
    stopAllEffect();
    if (cell) cell->setVisible(true);
  }
}

void LevelBase::gridFunOut() {
  for (auto& category : grid_.cells)
    for (auto& page : category)
      for (eng::Node* cell : page)
        if (cell) cell->setVisible(false);
  if (grid_.panel) grid_.panel->setVisible(false);
}

// Needs an open grid and at least one page; otherwise the current page stays as it is.
void LevelBase::turnGridPage(int delta) {
  if (!isGridOpen()) return;
  int count = grid_.pages(grid_.category);
  if (count <= 0) return;
  // In C++ the remainder of a negative number is negative, hence the added count and second
  // remainder: with 2 pages, going back from page 0 gives -1, then 1, the last page.
  grid_.page = ((grid_.page + delta) % count + count) % count;
  gridFun();
}

// Pages that aren't showing are ruled out by the visibility that gridFun sets, not by grid_.page.
// The three outputs are written only on a hit.
bool LevelBase::gridCellAt(eng::Vec2 p, int& category, int& page, int& place) const {
  if (!isGridOpen()) return false;
  int c = grid_.category;
  if (c < 0 || c >= int(grid_.cells.size())) return false;
  const auto& pages = grid_.cells[std::size_t(c)];
  for (std::size_t pg = 0; pg < pages.size(); ++pg)
    for (std::size_t k = 0; k < pages[pg].size(); ++k) {
      eng::Node* cell = pages[pg][k];
      if (cell && cell->isVisible() && hits(cell, p)) {
        category = c;
        page = int(pg);
        place = int(k);
        return true;
      }
    }
  return false;
}

// Nothing flies and landed is not called when either end is null. The destination is worked out
// once at the start, so a target that moves during the 0.7 seconds is not followed.
void LevelBase::flyPicture(const std::string& path, eng::Node* from, eng::Node* to,
                           std::function<void()> landed) {
  if (!from || !to) return;
  // A node's position is in its parent's space, and the two ends may have different parents; both
  // are brought into this layer's space, where the flying picture lives.
  auto toLayer = [this](const eng::Node* n) {
    eng::Vec2 world =
        n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
    return convertToNodeSpace(world);
  };
  auto flying = eng::Sprite::create(path);
  flying->setPosition(toLayer(from));
  flying->setScale(1.0);
  addChild(flying, 5);
  eng::Node* fly = flying.get();
  fly->runAction(eng::seq(
      eng::easeCubicInOut(eng::together(eng::moveTo(0.7, toLayer(to)), eng::scaleTo(0.7, 1.0))),
      eng::call([fly, landed] {
        // The callback runs before the flying picture is removed, so the target can already show
        // the new picture and no gap is seen.
        if (landed) landed();
        fly->removeFromParent();
      })));
}

void LevelBase::updateTexture(int category, const std::string& path, eng::Node* cell,
                              eng::Node* target) {
  if (!cell || !target) return;
  // Only the first `flyingCategories` categories (counted from 0) fly; the
  // others leave the picture where the cell was, as the level paints it in.
  if (category < 0 || category >= grid_.flyingCategories) {
    auto still = eng::Sprite::create(path);
    eng::Vec2 world = cell->getParent()
                          ? cell->getParent()->convertToWorldSpace(cell->getPosition())
                          : cell->getPosition();
    still->setPosition(convertToNodeSpace(world));
    // Added to the layer and not the panel, so closing the grid does not hide it. The target is
    // left untouched on this path.
    addChild(still, 5);
    return;
  }
  // A target that is no sprite gives null here; it is then only made visible when the picture
  // lands.
  auto* picture = dynamic_cast<eng::Sprite*>(target);
  flyPicture(path, cell, target, [this, picture, target, path] {
    if (picture) picture->setTexture(path);
    target->setVisible(true);
    playEffect("Dressselection.mp3");
  });
}

void LevelBase::buildGrid(eng::Node* panel, const std::vector<std::string>& folders, int pages,
                          const std::vector<eng::Vec2>& places) {
  grid_.panel = panel;
  // The pages exist, though empty, even without a panel, so lookups by category and page stay in
  // range.
  grid_.cells.assign(folders.size(), std::vector<std::vector<eng::Node*>>(std::size_t(pages)));
  grid_.arrows = {lookup(panel, "gridbtn1"), lookup(panel, "gridbtn2")};
  if (!panel) return;
  for (std::size_t c = 0; c < folders.size(); ++c)
    for (int p = 0; p < pages; ++p)
      for (std::size_t k = 0; k < places.size(); ++k) {
        // Picture numbers start at 1 and run on across pages: with 3 places, page 1 begins at 3 *
        // 1 + 0 + 1 = 4.
        int n = int(places.size()) * p + int(k) + 1;
        auto cell = eng::Sprite::create(folders[c] + "Small/" + std::to_string(n) + ".png");
        cell->setPosition(places[k]);
        cell->setVisible(false);
        panel->addChild(cell, 2);
        grid_.cells[c][std::size_t(p)].push_back(cell.get());
      }
}

// The page is not reset, so a category opens at the page last shown. The category must be set
// before gridFun reads it.
void LevelBase::openGrid(int category) {
  grid_.category = category;
  if (grid_.panel) grid_.panel->setVisible(true);
  gridFun();
}

LevelBase::GridTouch LevelBase::touchGrid(eng::Vec2 p, GridPick& pick) {
  if (!isGridOpen()) return GridTouch::None;
  // Arrows are tested before cells, so an arrow lying over a cell takes the touch. The pick is
  // filled in only for a cell.
  for (std::size_t i = 0; i < grid_.arrows.size(); ++i) {
    eng::Node* arrow = grid_.arrows[i];
    if (arrow && arrow->isVisible() && hits(arrow, p)) {
      touchedSomething_ = true;
      turnGridPage(i == 0 ? +1 : -1);
      return GridTouch::Arrow;
    }
  }
  int c = 0, page = 0, place = 0;
  if (!gridCellAt(p, c, page, place)) return GridTouch::None;
  touchedSomething_ = true;
  const auto& cells = grid_.cells[std::size_t(c)][std::size_t(page)];
  pick.category = c;
  // Undoes the numbering of buildGrid, and relies on each page holding the same number of cells:
  // page 1, place 2 of 3 gives 6.
  pick.number = int(cells.size()) * page + place + 1;
  pick.cell = cells[std::size_t(place)];
  return GridTouch::Cell;
}

namespace {
LevelBase* asLevel(eng::Node* layer) {
  return dynamic_cast<LevelBase*>(layer);
}
bool offered(LevelBase* level) {
  return level && level->takesTouches();
}
} // namespace

autoplay::Step LevelBase::gridArrowStep(const std::string& label, int delta) {
  autoplay::Step s;
  s.label = label;
  s.ready = [](eng::Node* layer) {
    LevelBase* level = asLevel(layer);
    return offered(level) && level->isGridOpen();
  };
  // Uses the level without a null check, so it must run only after ready has returned true. The
  // arrow chosen matches touchGrid: the first turns forward, the second back.
  s.from = [delta](eng::Node* layer) {
    LevelBase* level = asLevel(layer);
    auto& arrows = level->grid().arrows;
    std::size_t i = delta > 0 ? 0 : 1;
    return centreInWorld(i < arrows.size() ? arrows[i] : nullptr);
  };
  return s;
}

autoplay::Step LevelBase::gridCellStep(const std::string& label, int category, int number) {
  // The cell's page and place.
  auto cellOf = [category, number](LevelBase* level) -> eng::Node* {
    ChoiceGrid& g = level->grid();
    if (category < 0 || category >= int(g.cells.size()) || number < 1) return nullptr;
    const auto& pages = g.cells[std::size_t(category)];
    if (pages.empty() || pages[0].empty()) return nullptr;
    std::size_t perPage = pages[0].size();
    // The reverse of the numbering in touchGrid: with 3 per page, number 5 gives page 4 / 3 = 1
    // and place 4 % 3 = 1.
    std::size_t page = std::size_t(number - 1) / perPage, place = std::size_t(number - 1) % perPage;
    return page < pages.size() && place < pages[page].size() ? pages[page][place] : nullptr;
  };
  autoplay::Step s;
  s.label = label;
  s.ready = [category, cellOf](eng::Node* layer) {
    LevelBase* level = asLevel(layer);
    if (!offered(level) || !level->isGridOpen() || level->grid().category != category) return false;
    eng::Node* cell = cellOf(level);
    // A cell on another page is hidden, so the step is not ready until the grid has been turned to
    // its page.
    return cell && cell->isVisible();
  };
  s.from = [cellOf](eng::Node* layer) { return centreInWorld(cellOf(asLevel(layer))); };
  return s;
}
