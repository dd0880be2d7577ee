// The ten levels in story order: the one table of level numbers, layer
// classes and scene factories. The screens start levels through
// screens::level(n); `install()` hands them this table.
#pragma once

#include <memory>
#include <string>

namespace eng {
class Scene;
}

namespace levels {

constexpr int kCount = 10;

// A new scene of level n (1 … 10); nullptr for another number, or when the
// level cannot be set up.
std::shared_ptr<eng::Scene> create(int n);
// The layer class of level n ("" for another number).
std::string className(int n);
// Gives the screens this table (the start-up and the test harness call it).
void install();

} // namespace levels
