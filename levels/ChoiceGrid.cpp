/*
 * Turns touches on a panel into a picked picture and carries that picture to its target. The build
 * step fills a table of hidden sprites, and the current category and page select which of them
 * showPage makes visible. Node visibility is then read back as state: hit tests and walkthrough
 * steps go by what is shown, so a change of category or page takes effect only once showPage has
 * run. The table holds plain pointers to children of the panel, so it is good only as long as
 * those nodes live. Until a panel is set, the grid counts as closed.
 */
#include "levels/ChoiceGrid.h"

#include "base/Music.h"
#include "engine/action.h"
#include "engine/node.h"
#include "levels/LayerSpace.h"

bool ChoiceGrid::isOpen() const {
  return panel && autoplay::isShown(panel);
}

void ChoiceGrid::showPage() {
  // Hides the whole table instead of just the last page, so nothing has to remember what was shown
  // before. An out-of-range category or page then leaves every cell hidden.
  for (auto& c : cells)
    for (auto& p : c)
      for (eng::Node* cell : p)
        if (cell) cell->setVisible(false);
  if (category < 0 || category >= int(cells.size())) return;
  auto& shown = cells[std::size_t(category)];
  if (page < 0 || page >= int(shown.size())) return;
  for (eng::Node* cell : shown[std::size_t(page)]) {
    if (music) music->stopAllEffect();
    if (cell) cell->setVisible(true);
  }
}

// Leaves category and page as they are, so a later open() comes back to the same page number.
void ChoiceGrid::close() {
  for (auto& c : cells)
    for (auto& p : c)
      for (eng::Node* cell : p)
        if (cell) cell->setVisible(false);
  if (panel) panel->setVisible(false);
}

void ChoiceGrid::turnPage(int delta) {
  if (!isOpen()) return;
  int count = pages(category);
  if (count <= 0) return;
  // The second modulo is for negative steps, because % keeps the sign in C++: with 3 pages, page 0
  // and delta -1 give -1, then 2, the last page.
  page = ((page + delta) % count + count) % count;
  showPage();
}

eng::Node* ChoiceGrid::cell(int c, int number) const {
  if (c < 0 || c >= int(cells.size()) || number < 1) return nullptr;
  const auto& ps = cells[std::size_t(c)];
  if (ps.empty() || ps[0].empty()) return nullptr;
  // The first page's size stands for all pages, which holds for a table made by build(). With 3
  // places, number 5 has index 4, so page 1, place 1.
  std::size_t perPage = ps[0].size();
  std::size_t pg = std::size_t(number - 1) / perPage, k = std::size_t(number - 1) % perPage;
  return pg < ps.size() && k < ps[pg].size() ? ps[pg][k] : nullptr;
}

bool ChoiceGrid::cellAt(eng::Vec2 p, int& c, int& pg, int& k) const {
  if (!isOpen()) return false;
  int cat = category;
  if (cat < 0 || cat >= int(cells.size())) return false;
  const auto& ps = cells[std::size_t(cat)];
  for (std::size_t i = 0; i < ps.size(); ++i)
    for (std::size_t j = 0; j < ps[i].size(); ++j) {
      eng::Node* n = ps[i][j];
      // All pages of the category are scanned, and the visibility test is what limits hits to the
      // page on show. The out parameters are written only on a hit.
      if (n && n->isVisible() && layerspace::hits(layer, n, p)) {
        c = cat;
        pg = int(i);
        k = int(j);
        return true;
      }
    }
  return false;
}

ChoiceGrid::Touch ChoiceGrid::touch(eng::Vec2 p, Pick& pick) {
  if (!isOpen()) return Touch::None;
  // Arrows are tried before cells, so an arrow lying over a cell wins, and they work even while
  // picking is off.
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    eng::Node* arrow = arrows[i];
    if (arrow && arrow->isVisible() && layerspace::hits(layer, arrow, p)) {
      turnPage(i == 0 ? +1 : -1);
      return Touch::Arrow;
    }
  }
  int c = 0, pg = 0, k = 0;
  if (!picking || !cellAt(p, c, pg, k)) return Touch::None;
  const auto& shown = cells[std::size_t(c)][std::size_t(pg)];
  pick.category = c;
  // The reverse of cell(): page 1, place 1 with 3 cells a page gives 3 * 1 + 1 + 1 = 5. On any
  // result but Cell, pick stays untouched.
  pick.number = int(shown.size()) * pg + k + 1;
  pick.cell = shown[std::size_t(k)];
  return Touch::Cell;
}

void ChoiceGrid::fly(const std::string& path, eng::Node* from, eng::Node* to,
                     std::function<void()> landed) {
  // With a node missing, nothing flies and landed never runs, so nothing that must happen may
  // depend on it alone.
  if (!from || !to || !layer) return;
  auto flying = eng::Sprite::create(path);
  flying->setPosition(layerspace::positionIn(layer, from));
  flying->setScale(1.0);
  layer->addChild(flying, 5);
  // The action captures a plain pointer, since a shared one would let the sprite's own action keep
  // the sprite alive.
  eng::Node* f = flying.get();
  f->runAction(
      eng::seq(eng::easeCubicInOut(eng::together(
                   eng::moveTo(0.7, layerspace::positionIn(layer, to)), eng::scaleTo(0.7, 1.0))),
               eng::call([f, landed] {
                 if (landed) landed();
                 // Removal comes last, so landed can show the target before the flying picture
                 // disappears.
                 f->removeFromParent();
               })));
}

void ChoiceGrid::place(int c, const std::string& path, eng::Node* cell, eng::Node* target) {
  if (!cell || !target || !layer) return;
  // Only the first `flyingCategories` categories (counted from 0) fly; the
  // others leave the picture where the cell was, as the level paints it in.
  if (c < 0 || c >= flyingCategories) {
    auto still = eng::Sprite::create(path);
    still->setPosition(layerspace::positionIn(layer, cell));
    layer->addChild(still, 5);
    return;
  }
  // A target that is no sprite gets no new texture but is still made visible on landing.
  auto* picture = dynamic_cast<eng::Sprite*>(target);
  Music* m = music;
  // The callback runs when the flight ends, so target and the music object must still exist then.
  // It copies the music pointer and does not touch the grid itself.
  fly(path, cell, target, [m, picture, target, path] {
    if (picture) picture->setTexture(path);
    target->setVisible(true);
    if (m) m->playEffect("Dressselection.mp3");
  });
}

void ChoiceGrid::build(eng::Node* p, const std::vector<std::string>& folders, int pageCount,
                       const std::vector<eng::Vec2>& places) {
  panel = p;
  cells.assign(folders.size(), std::vector<std::vector<eng::Node*>>(std::size_t(pageCount)));
  // The order matters: touch() and arrowStep() take index 0 as next and index 1 as previous.
  arrows = {layerspace::lookup(p, "gridbtn1"), layerspace::lookup(p, "gridbtn2")};
  if (!p) return;
  for (std::size_t c = 0; c < folders.size(); ++c)
    for (int pg = 0; pg < pageCount; ++pg)
      for (std::size_t k = 0; k < places.size(); ++k) {
        int n = int(places.size()) * pg + int(k) + 1;
        auto cell = eng::Sprite::create(folders[c] + "Small/" + std::to_string(n) + ".png");
        cell->setPosition(places[k]);
        cell->setVisible(false);
        p->addChild(cell, 2);
        cells[c][std::size_t(pg)].push_back(cell.get());
      }
}

// The page is not reset, so a category opens on whichever page number was current.
void ChoiceGrid::open(int c) {
  category = c;
  if (panel) panel->setVisible(true);
  showPage();
}

autoplay::Step ChoiceGrid::arrowStep(const std::string& label, int delta, GridOf gridOf,
                                     Offered offered) {
  autoplay::Step s;
  s.label = label;
  // The grid is looked up from the layer at every call instead of being captured, so the step can
  // be made before any grid exists.
  s.ready = [gridOf, offered](eng::Node* layer) {
    ChoiceGrid* g = gridOf(layer);
    return g && offered(layer) && g->isOpen();
  };
  s.from = [gridOf, delta](eng::Node* layer) {
    ChoiceGrid* g = gridOf(layer);
    std::size_t i = delta > 0 ? 0 : 1;
    return layerspace::centreInWorld(g && i < g->arrows.size() ? g->arrows[i] : nullptr);
  };
  return s;
}

autoplay::Step ChoiceGrid::cellStep(const std::string& label, int category, int number,
                                    GridOf gridOf, Offered offered) {
  autoplay::Step s;
  s.label = label;
  s.ready = [gridOf, offered, category, number](eng::Node* layer) {
    ChoiceGrid* g = gridOf(layer);
    // The step does not turn pages: it waits until its category is current and the cell's page is
    // shown.
    if (!g || !offered(layer) || !g->isOpen() || g->category != category) return false;
    eng::Node* c = g->cell(category, number);
    return c && c->isVisible();
  };
  s.from = [gridOf, category, number](eng::Node* layer) {
    ChoiceGrid* g = gridOf(layer);
    return layerspace::centreInWorld(g ? g->cell(category, number) : nullptr);
  };
  return s;
}

eng::Node* ChoiceGrid::shownCell(int place) const {
  if (category < 0 || category >= int(cells.size())) return nullptr;
  const auto& ps = cells[std::size_t(category)];
  if (page < 0 || page >= int(ps.size())) return nullptr;
  const auto& shown = ps[std::size_t(page)];
  return place >= 0 && place < int(shown.size()) ? shown[std::size_t(place)] : nullptr;
}

// Unlike cellStep, this names a place and not a picture, so what it taps depends on the category
// and page current at that moment.
autoplay::Step ChoiceGrid::shownCellStep(const std::string& label, int place, GridOf gridOf,
                                         Offered offered) {
  autoplay::Step s;
  s.label = label;
  s.ready = [gridOf, offered, place](eng::Node* layer) {
    ChoiceGrid* g = gridOf(layer);
    return g && offered(layer) && autoplay::isShown(g->shownCell(place));
  };
  s.from = [gridOf, place](eng::Node* layer) {
    ChoiceGrid* g = gridOf(layer);
    return layerspace::centreInWorld(g ? g->shownCell(place) : nullptr);
  };
  return s;
}
