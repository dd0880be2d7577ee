// The pieces the desktop stand-ins draw over the game in the director's
// overlay: a rounded panel and a short-lived notice.
#pragma once

#include "engine/node.h"

#include <memory>
#include <string>

namespace desktop {

// A solid rectangle with rounded corners (radius in design points).
class RoundedPanel : public eng::Node {
public:
  static std::shared_ptr<RoundedPanel> create(eng::Color3 color, int opacity, eng::Size size,
                                              double radius);
  void draw(eng::DrawList& list, const eng::Affine& world, double opacity) const override;
  double radius() const { return radius_; }

private:
  double radius_ = 0;
};

// Name of the notice node in the overlay; a new notice replaces the old one.
inline constexpr const char* kNoticeName = "platformNotice";

// A line of text on a dark rounded strip near the bottom of the screen,
// added to the director's overlay and removed after `seconds` of game time.
// Returns the strip (owned by the overlay).
eng::Node* showNotice(const std::string& text, double seconds = 3.0);

} // namespace desktop
