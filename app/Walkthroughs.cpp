#include "app/Walkthroughs.h"

namespace autoplay {

std::vector<Walkthrough> collectWalkthroughs() {
  std::vector<Walkthrough> list;
  return list;
}

} // namespace autoplay
