// Menus with image items, and editor buttons from scene files.
#pragma once

#include "engine/events.h"
#include "engine/node.h"

#include <functional>
#include <memory>
#include <string>

namespace eng {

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
// an enabled, visible item, and swallows it.
class Menu : public Node {
public:
  static std::shared_ptr<Menu> create();
  static std::shared_ptr<Menu> createWithItems(std::vector<std::shared_ptr<MenuItemImage>> items);
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void onEnter() override;
  void onExit() override;
  MenuItemImage* itemAt(Vec2 world) const;

private:
  bool enabled_ = true;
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
