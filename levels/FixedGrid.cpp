// Fixed-cell grids at work: opening and closing one, and putting a choice's
// picture on a node.
#include "levels/FixedGrid.h"

#include "levels/LevelBase.h"

#include "engine/log.h"
#include "engine/node.h"

#include <deque>

// With 4 choices, cells 1 to 4 get the label plus their number, and cell 5 gets "done".
std::string FixedGrid::cellLabel(int n) const {
  return std::string(label) + (n > choices ? " done" : " " + std::to_string(n));
}

std::string FixedGrid::cellPath(int n) const {
  return std::string(panel) + "/" + cellPrefix + std::to_string(n);
}

std::string FixedGrid::picture(int n) const {
  return std::string(pictures) + std::to_string(n) + ".png";
}

bool FixedGrid::shows(const eng::Node* node, int n) const {
  // Tested before the cast, so it holds even for a null node or one that is no sprite.
  if (n == 0) return true;
  auto* sprite = dynamic_cast<const eng::Sprite*>(node);
  if (!sprite || !sprite->getTexture()) return false;
  const std::string& path = sprite->getTexture()->path;
  const std::string want = picture(n);
  // Only the end of the path is compared, so a texture path may have a directory in front. The
  // size check keeps the unsigned subtraction from wrapping.
  return path.size() >= want.size() &&
         path.compare(path.size() - want.size(), want.size(), want) == 0;
}

void waitOnCells(std::vector<autoplay::Step>& steps, std::initializer_list<const FixedGrid*> grids,
                 const std::function<bool(eng::Node* layer)>& landed) {
  for (autoplay::Step& s : steps)
    for (const FixedGrid* g : grids)
      for (int n = 1; n <= g->choices + 1; ++n)
        if (s.label == g->cellLabel(n))
          s.ready = [ready = s.ready, landed](eng::Node* layer) {
            return ready(layer) && landed(layer);
          };
}

const char* keepName(const std::string& name) {
  // A deque keeps its elements in place when it grows at the end, so pointers handed out earlier
  // stay good. In a vector, growth could move short strings and leave those pointers dangling.
  static std::deque<std::string> names; // never moves what it holds
  for (const std::string& s : names)
    if (s == name) return s.c_str();
  names.push_back(name);
  return names.back().c_str();
}

void LevelBase::setGridOpen(const FixedGrid& g, bool open) {
  for (int n = 1; n <= g.choices + 1; ++n) offer(action(g.cellLabel(n)), open);
}

// The grid is captured by reference and opened when the chain reaches this step, so it must
// outlive the chain. closeGrid, by contrast, acts at once.
LevelBase::Step LevelBase::openGrid(const FixedGrid& g) {
  return eng::call([this, &g] { setGridOpen(g, true); });
}

void LevelBase::closeGrid(const FixedGrid& g) {
  setGridOpen(g, false);
}

void LevelBase::showChoice(const FixedGrid& g, eng::Node* node, int n) {
  auto* picture = dynamic_cast<eng::Sprite*>(node);
  if (!picture) return;
  // Choice 0, nothing chosen yet, is also refused here: the node keeps its picture and the call is
  // logged.
  if (n < 1 || n > g.choices) {
    eng::log("%s: %s has no choice %d", getName().c_str(), g.label, n);
    return;
  }
  picture->setTexture(g.picture(n));
}

// The choice is read when the step runs, not when the chain is built: if it is 0 at building and 3
// by then, picture 3 shows. The variable must therefore outlive the chain.
LevelBase::Step LevelBase::showChoiceHeld(const FixedGrid& g, eng::Node* node, const int& chosen) {
  return eng::call([this, &g, node, &chosen] { showChoice(g, node, chosen); });
}

// Clears the rub count and every target's progress too, so the row starts from nothing again
// instead of from where its last use ended.
void LevelBase::reoffer(const std::string& label) {
  PlayerAction& a = action(label);
  offer(a);
  a.rubCount = 0;
  for (RubTarget& t : a.targets) {
    t.done = false;
    t.progress = 0;
  }
}
