// A level's table of player actions: one row for each thing the child does
// (tap the girl, drag a coin into the slot, rub the cream on, pick a grid
// cell, start a tool pass). The skeleton runs the touches over the rows, in
// table order, after the common gate; the walkthrough is made from the same
// rows. A level writes its rows once, as a static table of `ActionRow<L>` at
// the top of its file, with the chain (a member function of the level) that
// continues the story when the action is done.
#pragma once

#include "engine/geometry.h"
#include "engine/timeline.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace eng {
class Node;
}

enum class ActionKind {
  Tap,      // a tap on the node while the row is enabled
  Drag,     // picked up, follows the finger, dropped on its target
  Rub,      // picked up and moved over its target(s) until the rub is done
  GridCell, // a cell of a choice grid (taps; usually stays enabled)
  ToolPass, // one pass of a tool (a tap that runs the tool's working chain)
};

// How a rub changes what it is rubbed over. Each move of the item over a
// target (their boxes overlapping) counts once; distance and time do not.
struct RubRule {
  enum class Mode {
    Fill,  // opacity +step a move while below `limit`; then 255 and that target is done
    Clear, // opacity −step a move while above `limit`; then 0 and that target is done
    Grow,  // progress +`growStep` a move becomes the scale; opacity −1 while above 1;
           // the target is done once progress reaches 1 (tested as >= 1: 250 steps
           // of 0.004 land on 1.0000013 in float, never exactly on 1)
  };
  Mode mode = Mode::Fill;
  int limit = 250;
  // Fill and Clear: the opacity a counted move adds or takes away.
  int step = 1;
  // The rub's sound every Nth counted move (Fill and Clear); 0: none.
  int soundEvery = 40;
  const char* sound = "";
  // Started looped by the first rubbing move after each pick (Grow).
  const char* loopSound = "";
  float growStep = 0.004f;
  // Fill and Clear: every target the item meets counts a move, full or not,
  // and the count runs on across targets (the nail brush over ten nails);
  // otherwise only a move that changes a target counts, and a full target
  // starts the count again.
  bool countsEveryMeeting = false;
  // All sound effects stop when a target is done, and (Grow) on every move
  // that misses a target still growing.
  bool quiet = false;
};

// A rubbed target: the box that must be met and the node that changes (often
// the same node).
struct RubTarget {
  eng::Node* zone = nullptr;
  eng::Node* painted = nullptr;
  bool done = false;
  float progress = 0; // Grow
};

// One row, as it lives in the layer while the level runs.
struct PlayerAction {
  std::string label; // what the child does, in the game's words
  ActionKind kind = ActionKind::Tap;
  eng::Node* node = nullptr;
  // Drag: the first is the drop zone. Rub: every target, in test order.
  std::vector<RubTarget> targets;
  eng::Node* marker = nullptr;        // shown while the item is dragged
  eng::Timeline* container = nullptr; // held at the rest frame when touched
  int restFrame = -1;                 // -1: the container is left alone
  eng::Vec2 home;                     // where a let-go item glides back to
  std::string touchAnimation;         // played once on the container when touched
  std::string touchSound;             // played when touched ("" for none)
  std::string waitAnimation;          // looped on the container after a glide home
  std::string dropAnimation;          // Drag: played once on the container on the drop
  std::string dropSound;              // Drag: played on the drop
  bool endsTests = true;              // a hit ends the touch tests
  bool stays = false;                 // a tap leaves the row enabled (choose again)
  RubRule rub;
  std::function<void()> done;     // the story goes on: taps at once, drags and rubs when finished
  std::function<void()> picked;   // Drag and Rub: after the pick-up
  std::function<void()> released; // Drag and Rub: let go before finishing
  // The walkthrough: the step this row follows instead of its table place,
  // and how many times in a row it is taken (0: not at all).
  std::string walkAfter;
  int walks = 1;

  // Where the level is with this row.
  bool enabled = false;
  bool dragging = false;
  int rubCount = 0;         // counted moves, shared by the targets (the rub sound)
  bool loopPending = false; // Grow: the loop sound starts on the next rubbing move

  bool finished() const;
};

// A row as a level writes it in its table. Node paths go from the scene
// root ("MoneyDropBg/item1"), each name looked up under its own parent; ""
// for the container timeline is the scene root's own.

// A story chain: a member function of the level, with or without the row's
// number, called on the level that added the row. It must be a member of the
// row's own level (or of a class the level derives from): a member of
// another level does not convert, so such a row does not compile.
template <class L> struct StoryChain {
  std::function<void(L* level, int number)> fn;
  StoryChain() = default;
  StoryChain(void (L::*f)()) : fn([f](L* l, int) { (l->*f)(); }) {}
  StoryChain(void (L::*f)(int)) : fn([f](L* l, int n) { (l->*f)(n); }) {}
  explicit operator bool() const { return bool(fn); }
};

template <class L> struct ActionRow;

// A table written in parts (its own rows, a grid's rows made for it), in
// order.
template <class L>
std::vector<ActionRow<L>> joinRows(std::initializer_list<std::vector<ActionRow<L>>> parts) {
  std::vector<ActionRow<L>> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

template <class L> struct ActionRow {
  using Chain = StoryChain<L>;
  const char* label = "";
  ActionKind kind = ActionKind::Tap;
  const char* node = "";
  // Drop zone, or rubbed zones in test order; and, for a rub, what changes
  // where it is not the zone itself (same places).
  static constexpr int kMaxTargets = 10; // the ten nails
  const char* targets[kMaxTargets] = {};
  const char* painted[kMaxTargets] = {};
  const char* marker = "";
  const char* timeline = ""; // the node whose timeline is the container
  int rest = -1;
  eng::Vec2 home;
  const char* plays = ""; // touch animation
  const char* sound = "sounds/selection.mp3";
  const char* waits = ""; // wait animation, after a glide home
  const char* drops = ""; // drop animation
  const char* dropSound = "";
  bool endsTests = true;
  bool stays = false;
  RubRule rub;
  int number = 0; // handed to the chain (coin 3, sticker 2 …)
  Chain then;
  Chain picked;
  Chain released;
  // Where the walkthrough takes the row. It takes the rows in table order;
  // a row that names a step here is taken right after that step instead
  // (after the level's own steps placed there), and the rows that name this
  // one follow it in turn. `walks` is how many times in a row the
  // walkthrough takes it (0: the walkthrough leaves it out).
  const char* walkAfter = "";
  int walks = 1;
};
