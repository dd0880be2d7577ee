// The walkthroughs: for each screen, the steps a player takes, in order.
// `--autoplay` plays them; the scenario tests play the same ones.
#pragma once

#include "engine/geometry.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Node;
}

namespace autoplay {

struct Step {
  enum class Kind { Tap, Drag, Back };
  std::string label;
  Kind kind = Kind::Tap;
  // The player waits until the step is offered (the layer is passed in).
  std::function<bool(eng::Node* layer)> ready;
  // World points: where to tap, or where a drag starts and ends.
  std::function<eng::Vec2(eng::Node* layer)> from;
  std::function<eng::Vec2(eng::Node* layer)> to;
};

struct Walkthrough {
  std::string screen; // the layer class
  std::vector<Step> steps;
};

// Every walkthrough the game has.
const std::vector<Walkthrough>& all();
const Walkthrough* find(const std::string& screen);

// The centre of a node's content rectangle in world coordinates, or nothing.
bool centreOf(const eng::Node* node, eng::Vec2& out);
bool isShown(const eng::Node* node); // the node and its ancestors visible

// Plays walkthroughs as the screens come: a frame hook of the director.
class Player {
public:
  // `onStep(screen, index, label)` runs after each step is performed.
  explicit Player(std::function<void(const std::string&, int, const std::string&)> onStep = {});
  void frame();

private:
  enum class Phase { Waiting, Pressing, Moving, Releasing };
  std::string screen_;
  std::size_t index_ = 0;
  Phase phase_ = Phase::Waiting;
  int moveFrame_ = 0;
  eng::Vec2 from_, to_;
  std::function<void(const std::string&, int, const std::string&)> onStep_;
};

// The running scene's layer (its first named child) and its class name.
eng::Node* runningLayer();

} // namespace autoplay
