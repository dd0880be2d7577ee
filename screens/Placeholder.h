// A screen that is not built yet: a plain layer named after the screen's
// class with a line saying so. Tapping it goes back to the level selection.
#pragma once

#include <memory>
#include <string>

namespace eng {
class Scene;
}

std::shared_ptr<eng::Scene> placeholderScene(const std::string& className,
                                             const std::string& message);
