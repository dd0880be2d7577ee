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

void LevelBase::turnGridPage(int delta) {
  if (!isGridOpen()) return;
  int count = grid_.pages(grid_.category);
  if (count <= 0) return;
  grid_.page = ((grid_.page + delta) % count + count) % count;
  gridFun();
}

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

void LevelBase::flyPicture(const std::string& path, eng::Node* from, eng::Node* to,
                           std::function<void()> landed) {
  if (!from || !to) return;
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
    addChild(still, 5);
    return;
  }
  auto* picture = dynamic_cast<eng::Sprite*>(target);
  flyPicture(path, cell, target, [this, picture, target, path] {
    if (picture) picture->setTexture(path);
    target->setVisible(true);
    playEffect("Dressselection.mp3");
  });
}
