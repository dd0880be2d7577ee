// Menus with image items, and editor buttons from scene files.
#pragma once

#include "engine/events.h"
#include "engine/node.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class MenuItemImage;

// A rectangle of `from`'s own space as `space` sees it: the box round its
// four corners through every parent between them (the world for no space).
Rect rectIn(const Node* space, const Node* from, const Rect& rect);
// A node's bounding box as `space` sees it.
Rect boxIn(const Node* space, const Node* node);
// boxIn for many nodes while nothing moves: the space's own transform is
// worked out once, the same boxes come out.
class BoxesIn {
public:
  explicit BoxesIn(const Node* space);
  Rect of(const Node* node) const;

private:
  const Node* space_;
  Affine toSpace_;
};

// Buttons that stand side by side and share a finger's room. A tap on what
// one of them draws reaches that one (or nothing, when it takes no tap now);
// a tap beside them reaches, of those that take a tap now and whose
// kFingerBox box round the middle holds it, the one whose middle is nearest,
// unless something else drawn there takes it. Boxes are seen from one node
// (the screen's layer).
class FingerButtons {
public:
  explicit FingerButtons(const Node* space) : space_(space) {}
  // `live`: whether the button takes a tap now (without one: while shown).
  void add(Node* button, std::function<bool()> live = {});
  // A menu's item: it takes a tap while it and its menu are enabled and shown.
  void addItem(MenuItemImage* item);
  // Where a tap beside the buttons belongs to another target drawn there.
  void setTakenElsewhere(std::function<bool(Vec2 world)> taken) { taken_ = std::move(taken); }
  Node* reached(Vec2 world) const;
  Rect drawnBox(const Node* button) const { return boxIn(space_, button); }
  Rect hitBox(const Node* button) const { return grownRound(drawnBox(button)); }

private:
  struct Member {
    Node* node;
    std::function<bool()> live;
  };
  const Node* space_;
  std::vector<Member> members_;
  std::function<bool(Vec2)> taken_;
};

// A menu item showing a picture (another while pressed). Its callback runs
// when a touch that began on it is released on it.
class MenuItemImage : public Sprite {
public:
  using Callback = std::function<void(MenuItemImage* sender)>;
  static std::shared_ptr<MenuItemImage> create(const std::string& normal,
                                               const std::string& pressed, Callback callback);
  void setCallback(Callback cb) { callback_ = std::move(cb); }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void setNormalImage(const std::string& file);
  void setSelectedImage(const std::string& file);
  void selected();
  void unselected();
  void activate();

private:
  Callback callback_;
  bool enabled_ = true;
  TexturePtr normal_, pressed_;
};

// Holds menu items and routes touches to them. Claims a touch that begins on
// an enabled, visible item, or beside it within a finger's room, and
// swallows it. Its items share that room among themselves, or with the
// other buttons of a FingerButtons the menu is given.
class Menu : public Node {
public:
  static std::shared_ptr<Menu> create();
  static std::shared_ptr<Menu> createWithItems(std::vector<std::shared_ptr<MenuItemImage>> items);
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void onEnter() override;
  void onExit() override;
  MenuItemImage* itemAt(Vec2 world) const;
  // Buttons this menu's items stand among (they are members of it).
  void setFingerButtons(std::shared_ptr<FingerButtons> buttons) { buttons_ = std::move(buttons); }

private:
  bool enabled_ = true;
  std::shared_ptr<FingerButtons> buttons_;
  MenuItemImage* active_ = nullptr;
  std::shared_ptr<TouchListener> listener_;
};

// An editor button: reports every touch that begins on it, and that touch's
// moves, end and cancel, to its callback.
class Button : public Sprite {
public:
  using Callback = std::function<void(Button* sender, TouchPhase phase)>;
  static std::shared_ptr<Button> create(const std::string& normal, const std::string& pressed);
  void setTouchCallback(Callback cb) { callback_ = std::move(cb); }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void onEnter() override;
  void onExit() override;

private:
  Callback callback_;
  bool enabled_ = true;
  TexturePtr normal_, pressed_;
  std::shared_ptr<TouchListener> listener_;
};

} // namespace eng
