/*
 * Builds one layer with a plain coloured background and three centred labels, and wires a touch
 * listener that answers the first tap by changing to the level map.
 */
#include "screens/Placeholder.h"

#include "base/loadAd.h"
#include "engine/director.h"
#include "engine/events.h"
#include "engine/node.h"
#include "screens/Screens.h"

namespace {
class PlaceholderLayer : public loadAd {
public:
  // className serves both as the layer's name and as the heading shown on screen.
  void build(const std::string& className, const std::string& message) {
    setName(className);
    auto bg = eng::ColorLayer::create({250, 214, 228}, 255, {640, 960});
    addChild(bg, -1);
    auto title = eng::Label::create(className, 28);
    title->setPosition(320, 540);
    title->setColor({120, 40, 90});
    addChild(title, 1);
    auto line = eng::Label::create(message, 24);
    line->setPosition(320, 480);
    line->setColor({120, 40, 90});
    addChild(line, 1);
    auto hint = eng::Label::create("Tap to go back to the map", 22);
    hint->setPosition(320, 400);
    hint->setColor({120, 40, 90});
    addChild(hint, 1);
    auto touch = eng::TouchListener::create();
    touch->onTouchBegan = [this](eng::Touch&) {
      // The first tap sets left_ and later ones return false, so the map is built and started only
      // once.
      if (left_) return false;
      left_ = true;
      // Listeners are removed before selection() builds the map, so those the map registers while
      // being built survive; in the other order they would go too.
      eng::Director::instance().getEventDispatcher().removeAllEventListeners();
      runScene(screens::selection());
      return true;
    };
    eng::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch,
                                                                                          this);
  }

private:
  bool left_ = false;
};
} // namespace

std::shared_ptr<eng::Scene> placeholderScene(const std::string& className,
                                             const std::string& message) {
  auto scene = eng::Scene::create();
  auto layer = std::make_shared<PlaceholderLayer>();
  layer->build(className, message);
  scene->addChild(layer);
  return scene;
}
