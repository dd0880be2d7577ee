// Building a scene of 300 nodes from a scene file, and one frame of update
// and of drawing it.
#include "harness.h"

#include "engine/action.h"
#include "engine/scene_file.h"
#include "engine/timeline.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A scene file of `count` sprites in a grid, with a timeline moving them.
std::string writeBigScene(const std::string& folder, int count) {
  std::filesystem::create_directories(folder);
  std::ostringstream s;
  s << "{\"format\":\"lumarelle-scene\",\"version\":1,\"root\":{\"name\":\"Big\",\"size\":[640,960]"
       ","
       "\"children\":[";
  // Twenty sprites to a row, 32 apart across and 60 down, so 300 of them fit the 640 by 960 root:
  // the last, i = 299, lands at (19 * 32 + 16, 14 * 60 + 30) = (624, 870).
  for (int i = 0; i < count; ++i) {
    if (i) s << ",";
    s << "{\"name\":\"n" << i << "\",\"type\":\"sprite\",\"picture\":\"soundOn.png\",\"position\":["
      << (i % 20) * 32 + 16 << "," << (i / 20) * 60 + 30 << "],\"rotation\":" << (i * 7) % 360
      << ",\"opacity\":200}";
  }
  s << "]},\"timeline\":{\"duration\":120,\"animations\":[{\"name\":\"wave\",\"start\":0,\"end\":"
       "120}],"
       "\"tracks\":[";
  // Each track finds its sprite by name, so the "n" and number here must match those written in
  // the children above.
  for (int i = 0; i < count; ++i) {
    if (i) s << ",";
    s << "{\"node\":\"n" << i
      << "\",\"property\":\"scale\",\"keys\":[{\"frame\":0,\"value\":[1,1]},"
      << "{\"frame\":120,\"value\":[1.5,1.5]}]}";
  }
  s << "]}}";
  std::string path = folder + "/Big.csb";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before a caller loads it.
  std::ofstream(path) << s.str();
  return path;
}

struct BigScene {
  std::unique_ptr<harness::Harness> h;
  std::string file;
  BigScene() {
    // The harness comes first because its writable folder is where the scene file goes.
    h = std::make_unique<harness::Harness>();
    file = writeBigScene(h->writable() + "scenes", 300);
  }
};

void BM_BuildScene300(benchmark::State& state) {
  BigScene b;
  for (auto _ : state) {
    // The file is read anew each time round, and root is released before the next, so both count
    // in the time.
    auto root = eng::loadSceneFile(b.file);
    benchmark::DoNotOptimize(root.get());
  }
}
BENCHMARK(BM_BuildScene300)->Unit(benchmark::kMicrosecond);

void BM_FrameUpdate300(benchmark::State& state) {
  BigScene b;
  auto scene = eng::Scene::create();
  auto layer = eng::Layer::create();
  layer->setName("Bench");
  scene->addChild(layer);
  auto root = eng::loadSceneFile(b.file);
  layer->addChild(root);
  // The same file gives the nodes and the timeline that moves them.
  auto tl = eng::loadTimeline(b.file);
  root->runAction(tl);
  tl->play("wave", true);
  b.h->run(scene);
  for (auto _ : state) b.h->step(1);
}
BENCHMARK(BM_FrameUpdate300)->Unit(benchmark::kMicrosecond);

void BM_DrawList300(benchmark::State& state) {
  BigScene b;
  auto scene = eng::Scene::create();
  auto root = eng::loadSceneFile(b.file);
  scene->addChild(root);
  b.h->run(scene);
  for (auto _ : state) {
    // A fresh list each time keeps commands from piling up; no step runs here, so updating stays
    // out of the measurement.
    eng::DrawList list;
    b.h->director().buildDrawList(list);
    benchmark::DoNotOptimize(list.commands.data());
  }
}
BENCHMARK(BM_DrawList300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
