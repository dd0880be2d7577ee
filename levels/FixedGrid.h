// A grid of fixed cells: choices 1 … k that the child may pick as often as
// she likes, and a done cell k + 1 that ends the choosing (the sandal's heels
// and ribbons, the magazine's designs and colours). Every cell is a row of
// the level's table (kind GridCell): a choice row stays enabled after its
// tap, the done row does not. The level opens the grid by enabling all its
// rows (LevelBase::openGrid) and closes it from its done chain
// (LevelBase::closeGrid). Choice n's picture is `pictures` + n + ".png";
// LevelBase::showChoice puts it on a picture node.
#pragma once

#include "base/Autoplay.h"
#include "levels/ActionTable.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct FixedGrid {
  const char* label = "";      // rows "<label> 1" … "<label> k", and "<label> done"
  const char* panel = "";      // the grid node, a path below the scene root
  const char* cellPrefix = ""; // cell n is "<panel>/<cellPrefix>n"
  int choices = 0;             // k
  const char* pictures = "";   // choice n's picture: pictures + n + ".png"
  const char* sound = "sounds/selection.mp3"; // played by a tap on any cell
  bool endsTests = false;                     // a hit ends the touch tests

  // Cell n's row label and node path; n = choices + 1 is the done cell.
  std::string cellLabel(int n) const;
  std::string cellPath(int n) const;
  std::string picture(int n) const;
  // Whether a picture node shows choice n's picture; n = 0 (nothing chosen
  // yet) holds for any node.
  bool shows(const eng::Node* node, int n) const;
};

// The walkthrough's taps on the grids' cells wait, besides their own
// readiness, until `landed` holds (the choice before has reached its place),
// so that each choice is seen to land.
void waitOnCells(std::vector<autoplay::Step>& steps, std::initializer_list<const FixedGrid*> grids,
                 const std::function<bool(eng::Node* layer)>& landed);

// Keeps a name made while the tables are built for the rest of the run (the
// rows hold plain C strings).
const char* keepName(const std::string& name);

// The rows of a grid's cells, in cell order: choice n runs `chosen` with n,
// the done cell runs `done`. The walkthrough picks the choices `walked` (in
// cell order) and then done.
template <class L>
std::vector<ActionRow<L>> fixedGridRows(const FixedGrid& g, typename ActionRow<L>::Chain chosen,
                                        typename ActionRow<L>::Chain done,
                                        std::initializer_list<int> walked) {
  std::vector<ActionRow<L>> rows;
  for (int n = 1; n <= g.choices + 1; ++n) {
    ActionRow<L> r;
    r.label = keepName(g.cellLabel(n));
    r.kind = ActionKind::GridCell;
    r.node = keepName(g.cellPath(n));
    r.sound = g.sound;
    r.endsTests = g.endsTests;
    r.stays = n <= g.choices;
    r.number = n;
    r.then = n <= g.choices ? chosen : done;
    r.walks = n > g.choices || std::find(walked.begin(), walked.end(), n) != walked.end() ? 1 : 0;
    rows.push_back(std::move(r));
  }
  return rows;
}
