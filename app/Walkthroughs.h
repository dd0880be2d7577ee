// The screens that have a walkthrough, by layer class: the menus and every
// level that is built (`--list-walkthroughs` prints them; the content check
// plays each).
#pragma once

#include <string>
#include <vector>

namespace autoplay {
std::vector<std::string> playableScreens();
}
