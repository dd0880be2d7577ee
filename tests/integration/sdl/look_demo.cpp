// A look at what the SDL renderer draws: a few pictures of the content pack,
// a tinted and a turned sprite, a label, the desktop's store notice and
// banner placeholder, written as a PNG.
//
//   sdl_look_demo OUT.png [--content DIR] [--size WxH] [--window SECONDS]
//
// Offscreen by default; with --window it opens the real window for the given
// time (for instance under xvfb-run) and saves its last frame.
#include "platform/desktop/java_part.h"
#include "platform/desktop/overlay_nodes.h"
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_renderer.h"

#include "engine/action.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void buildScene(eng::Scene& scene) {
  auto bg = eng::Sprite::create("mainmenu/bg.png");
  bg->setPosition(320, 480);
  scene.addChild(bg, -1);
  auto title = eng::Sprite::create("mainmenu/title.png");
  title->setPosition(320, 800);
  scene.addChild(title);
  auto play = eng::Sprite::create("mainmenu/play.png");
  play->setPosition(320, 420);
  play->setRotation(-8);
  scene.addChild(play);
  auto star = eng::Sprite::create("selection/indiStar.png");
  star->setPosition(120, 260);
  star->setScale(1.5);
  star->setColor({255, 120, 120});
  scene.addChild(star);
  auto glow = eng::Sprite::create("selection/indiStar.png");
  glow->setPosition(520, 260);
  glow->setAdditive(true);
  glow->runAction(eng::repeatForever(eng::rotateBy(2, 360)));
  scene.addChild(glow);
  auto label = eng::Label::create("Lumarelle on SDL", 36);
  label->setPosition(320, 60);
  scene.addChild(label);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [--content DIR] [--size WxH] [--window SECONDS]\n",
                 argv[0]);
    return 2;
  }
  std::string out = argv[1], content = "content";
  int w = 640, h = 960;
  double windowSeconds = -1;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--content")
      content = v;
    else if (a == "--size")
      std::sscanf(v.c_str(), "%dx%d", &w, &h);
    else if (a == "--window")
      windowSeconds = std::atof(v.c_str());
  }

  std::unique_ptr<sdl::SdlApp> app;
  eng::Services services;
  if (windowSeconds >= 0) {
    app = sdl::SdlApp::create({});
    if (!app) return 1;
    services.renderer = app->takeRenderer();
  } else {
    services.renderer = sdl::SdlRenderer::createOffscreen(w, h);
  }
  if (!services.renderer) return 1;
  services.contentRoot = content;
  auto java = std::make_unique<desktop::DesktopJavaPart>(true);
  auto* javaPart = java.get();
  services.java = std::move(java);
  auto& d = eng::Director::instance();
  d.reset(std::move(services));
  for (const char* folder : {"misc", ""}) d.files().addSearchPath(folder);

  auto scene = eng::Scene::create();
  buildScene(*scene);
  d.runWithScene(scene);
  javaPart->send(R"({"calling_method_name":"loadAdMobBanner"})");
  javaPart->send(R"({"calling_method_name":"showAd"})");
  desktop::showNotice("Store page: net.kestrelworks.Lumarelle", 60);

  if (app) {
    // Stop by game time; the loop paces frames to the wall clock.
    scene->runAction(
        eng::seq(eng::delay(windowSeconds), eng::call([&] {
                   d.captureScreen("look_demo_window.png", [&](bool ok, std::string p) {
                     eng::log("window frame %s: %s", ok ? "saved" : "not saved", p.c_str());
                     std::rename(p.c_str(), out.c_str());
                     d.end(ok ? 0 : 1);
                   });
                 })));
    return app->run();
  }
  for (int i = 0; i < 10; ++i) d.stepFrame();
  bool ok = d.saveScreenshot(out);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", out.c_str());
  return ok ? 0 : 1;
}
