// The levels in story order: the one table of level numbers, layer classes,
// scene factories, their first scene files and the level map's hint spots (levels/Levels.cpp). The
// count and the last level come from it; the screens start levels through
// screens::level(n) and learn the rest from `install()`, which hands them
// this table; the content tools read it too (tools/content/levels.py).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {
class Scene;
}

namespace levels {

// How many levels the story has; the last level is number kCount.
extern const int kCount;

// A new scene of level n (1 … kCount); nullptr for another number, or when
// the level cannot be set up.
std::shared_ptr<eng::Scene> create(int n);
// The layer class of level n ("" for another number).
std::string className(int n);
// The scene files level n loads first (none for another number).
std::vector<std::string> sceneFiles(int n);
// Gives the screens this table (the start-up and the test harness call it).
void install();

} // namespace levels
