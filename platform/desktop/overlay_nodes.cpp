/*
 * Draws a flat-coloured panel with rounded corners as one batch of triangles, and builds on it a
 * short text notice for the director's overlay. The notice is found again by its name, so a new
 * one replaces the old, and an action on the strip itself removes it when its time is up.
 */
#include "platform/desktop/overlay_nodes.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/render.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace desktop {

std::shared_ptr<RoundedPanel> RoundedPanel::create(eng::Color3 color, int opacity, eng::Size size,
                                                   double radius) {
  auto p = std::make_shared<RoundedPanel>();
  p->setColor(color);
  p->setOpacity(opacity);
  p->setContentSize(size);
  p->radius_ = std::max(0.0, radius);
  return p;
}

void RoundedPanel::draw(eng::DrawList& list, const eng::Affine& world, double opacity) const {
  double w = contentSize_.width, h = contentSize_.height;
  if (opacity <= 0 || w <= 0 || h <= 0) return;
  // A larger radius would make the corner circles overlap: on a 600 by 64 panel, 40 is cut to 32.
  double r = std::min({radius_, w / 2, h / 2});
  // The outline: a quarter circle at each corner, counter-clockwise.
  const int steps = 6;
  const double pi = 3.14159265358979323846;
  struct Corner {
    double cx, cy, start;
  } corners[4] = {{w - r, r, -pi / 2}, {w - r, h - r, 0}, {r, h - r, pi / 2}, {r, r, pi}};
  // Four corners of seven points give 28; the straight edges arise between one corner's last point
  // and the next one's first.
  std::vector<eng::Vec2> outline;
  for (const Corner& c : corners)
    for (int i = 0; i <= steps; ++i) {
      double a = c.start + (pi / 2) * i / steps;
      outline.push_back(world.apply({c.cx + r * std::cos(a), c.cy + r * std::sin(a)}));
    }
  auto alpha = std::uint8_t(std::clamp(std::lround(opacity * 255.0), 0L, 255L));
  auto vert = [&](eng::Vec2 p) {
    return eng::Vertex{float(p.x), float(p.y), 0, 0, color_.r, color_.g, color_.b, alpha};
  };
  eng::DrawCommand cmd;
  cmd.texture = 0;
  cmd.blend = eng::Blend::Normal;
  cmd.globalZ = list.currentGlobalZ;
  cmd.sequence = list.nextSequence++;
  eng::Vertex centre = vert(world.apply({w / 2, h / 2}));
  // A fan around the centre, which covers the panel because its outline is convex. The modulo
  // joins point 27 back to point 0.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    cmd.vertices.push_back(centre);
    cmd.vertices.push_back(vert(outline[i]));
    cmd.vertices.push_back(vert(outline[(i + 1) % outline.size()]));
  }
  list.commands.push_back(std::move(cmd));
}

// The result is null without an overlay; otherwise the overlay owns the strip, so the pointer is
// good only until the notice is removed.
eng::Node* showNotice(const std::string& text, double seconds) {
  eng::Node* overlay = eng::Director::instance().overlay();
  if (!overlay) return nullptr;
  if (eng::Node* old = overlay->getChildByName(kNoticeName)) old->removeFromParent();
  // The bitmap font has printable ASCII only.
  std::string shown;
  // Works on bytes: a two-byte UTF-8 letter becomes two question marks.
  for (unsigned char ch : text) shown += (ch >= 32 && ch < 127) ? char(ch) : '?';
  if (shown.size() > 60) shown = shown.substr(0, 57) + "...";

  auto strip = RoundedPanel::create({24, 24, 32}, 220, {600, 64}, 18);
  strip->setPosition(20, 120);
  auto label = eng::Label::create(shown, 24);
  label->setAnchorPoint({0.5, 0.5});
  label->setPosition(300, 32);
  strip->addChild(label);
  overlay->addChild(strip, 200, kNoticeName);
  strip->runAction(eng::seq(eng::delay(seconds), eng::removeSelf()));
  return strip.get();
}

} // namespace desktop
