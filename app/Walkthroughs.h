// Gathers the walkthroughs of every screen that has one. Each screen's
// source defines its own `...Walkthrough()` function; this list names them.
#pragma once

#include "app/Autoplay.h"

#include <vector>

namespace autoplay {
std::vector<Walkthrough> collectWalkthroughs();
}
