// The category/page choice grid: one panel, the cells of the current
// category and page shown, arrows that turn the page with wrap-around, and a
// picked picture that flies onto its target. Categories count from 0 here
// (category 0 is the level's first, "btn1"); the first `flyingCategories` of
// them fly the picked picture onto its target. A grid whose panel is not
// shown is closed: no cell or arrow reacts.
#pragma once

#include "base/Autoplay.h"
#include "engine/geometry.h"

#include <functional>
#include <string>
#include <vector>

class Music;
namespace eng {
class Node;
}

struct ChoiceGrid {
  // The layer the grid's touches and flying pictures are in, and the sound.
  eng::Node* layer = nullptr;
  Music* music = nullptr;

  eng::Node* panel = nullptr;
  std::vector<std::vector<std::vector<eng::Node*>>> cells; // [category][page][place]
  std::vector<eng::Node*> arrows;                          // next page, previous page
  int category = 0;
  int page = 0;
  int flyingCategories = 2;
  // Whether a touch may pick a cell now; the arrows turn the page whenever
  // the grid is open.
  bool picking = true;

  int pages(int c) const {
    return c >= 0 && c < int(cells.size()) ? int(cells[std::size_t(c)].size()) : 0;
  }
  bool isOpen() const;

  // Builds the cells on the panel: for category c (from 0) and page p, place
  // k shows folders[c] + "Small/" + n + ".png", n = places.size() * p + k + 1
  // (the picture's number, from 1), a hidden child of the panel at z 2 at
  // places[k]. The panel's "gridbtn1" turns to the next page, "gridbtn2" to
  // the previous one.
  void build(eng::Node* panel, const std::vector<std::string>& folders, int pages,
             const std::vector<eng::Vec2>& places);
  // Shows the panel with the cells of category c (from 0) on the current page.
  void open(int category);
  // Shows the cells of the current category and page, and only those.
  void showPage();
  // Hides every cell and the panel.
  void close();
  void turnPage(int delta);
  // The cell of picture `number` (from 1) of category c, or nothing.
  eng::Node* cell(int category, int number) const;
  // The cell under the point (layer space), only while the grid is open:
  // its category, page and place, or false.
  bool cellAt(eng::Vec2 point, int& category, int& page, int& place) const;

  // A touch on the grid, only while it is open: a shown arrow turns the page,
  // else (while picking) the first shown cell of the current category under
  // the point is picked (its category from 0, its picture number from 1, the
  // cell).
  enum class Touch { None, Arrow, Cell };
  struct Pick {
    int category = -1;
    int number = 0;
    eng::Node* cell = nullptr;
  };
  Touch touch(eng::Vec2 point, Pick& pick);

  // A picked picture of `path` for the target: the flying categories fly it
  // from the cell onto the target, which then shows it; the others leave it
  // where the cell was, as the level paints it in.
  void place(int category, const std::string& path, eng::Node* cell, eng::Node* target);
  // Flies a new picture of `path` from `from`'s place to `to`'s, a cubic
  // ease-in-out of 0.7 s with a scale to 1.0; then `landed` runs and the
  // flying picture goes.
  void fly(const std::string& path, eng::Node* from, eng::Node* to, std::function<void()> landed);

  // Walkthrough steps, given the layer's grid (nothing when the layer has
  // none) and whether the layer takes touches now: an arrow of the open grid
  // (+1 next page, −1 previous), and the cell of picture `number` of
  // category c (from 0) once its page shows.
  using GridOf = std::function<ChoiceGrid*(eng::Node* layer)>;
  using Offered = std::function<bool(eng::Node* layer)>;
  static autoplay::Step arrowStep(const std::string& label, int delta, GridOf gridOf,
                                  Offered offered);
  static autoplay::Step cellStep(const std::string& label, int category, int number, GridOf gridOf,
                                 Offered offered);
  // The cell at `place` of the page the grid shows, whichever it is.
  static autoplay::Step shownCellStep(const std::string& label, int place, GridOf gridOf,
                                      Offered offered);
  // The cell at `place` of the current category and page, or nothing.
  eng::Node* shownCell(int place) const;
};
