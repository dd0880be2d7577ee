// Scene files: any text either gives a node tree and a timeline or a clear
// error; a timeline that loads can be played over the tree it came with.
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/render.h"
#include "engine/scene_file.h"
#include "engine/settings.h"
#include "engine/timeline.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void stepTree(eng::Node* n, double dt) {
  n->stepActions(dt);
  if (n->isUpdateScheduled()) n->update(dt);
  for (auto& c : n->getChildren()) stepTree(c.get(), dt);
}

void drawTree(const eng::Node* n, eng::DrawList& list, const eng::Affine& parent, double opacity) {
  if (!n->isVisible()) return;
  eng::Affine world = parent * n->nodeToParentTransform();
  double o = opacity * n->getOpacity() / 255.0;
  n->draw(list, world, o);
  for (auto& c : n->getChildren()) drawTree(c.get(), list, world, o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    eng::Director::instance().reset(eng::Services{});
    return true;
  }();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto root = eng::parseSceneText(text, "fuzz.csb", &error);
  auto timeline = eng::parseTimelineText(text, "fuzz.csb", &error);
  if (!root || !timeline) return 0;

  auto scene = eng::Scene::create();
  scene->addChild(root);
  int last = timeline->duration;
  for (int frame : {0, 1, last / 2, last, last + 1, -1})
    eng::Timeline::applyFrame(*timeline, root.get(), frame);

  // On the stage for a few frames with every animation looping in turn.
  scene->onEnter();
  for (auto& [name, range] : timeline->animations) {
    auto tl = std::make_shared<eng::Timeline>(timeline);
    root->runAction(tl);
    tl->play(name, true);
    for (int i = 0; i < 4; ++i) stepTree(root.get(), 1.0 / 30);
    root->stopAllActions();
  }
  eng::DrawList list;
  drawTree(root.get(), list, eng::Affine{}, 1);
  scene->onExit();
  return 0;
}
