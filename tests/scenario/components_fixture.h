// A bare layer for the level components' own tests: a running scene with one
// named layer, and the layer's sound, without any level around them.
#pragma once

#include "harness.h"

#include "base/Music.h"
#include "engine/node.h"
#include "screens/Policy.h"

#include <gtest/gtest.h>

#include <memory>

struct ComponentTest : ::testing::Test {
  std::unique_ptr<harness::Harness> h;
  std::unique_ptr<Music> music;
  eng::Node* layer = nullptr;

  void SetUp() override {
    h = std::make_unique<harness::Harness>();
    Policy::writeStartValues();
    auto scene = eng::Scene::create();
    auto l = eng::Layer::create();
    l->setName("ComponentLayer");
    scene->addChild(l);
    layer = l.get();
    h->run(scene);
    h->step();
    music = std::make_unique<Music>();
    h->clearTrace();
  }
  // A picture on the layer at a place.
  eng::Sprite* sprite(eng::Node* parent, const char* file, eng::Vec2 at) {
    auto s = eng::Sprite::create(file);
    s->setPosition(at);
    parent->addChild(s, 1);
    return s.get();
  }
  int count(const std::string& event) const { return int(h->events(event).size()); }
  int plays(const std::string& file) const {
    int n = 0;
    for (auto& r : h->events("sound"))
      if (r.str("file") == file) ++n;
    return n;
  }
};
