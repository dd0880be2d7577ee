// Every level played by its walkthrough to its end, as a child would see it:
// each thing the level offers to touch is on screen the frame touching it
// starts to work.
#include "capture_renderer.h"
#include "level_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct EveryLevel : LevelTest<LevelBase>, ::testing::WithParamInterface<int> {
  void SetUp() override {
    number = GetParam();
    harness::Options o;
    o.renderer = std::make_unique<harness::CaptureRenderer>(true);
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
    h->run(screens::level(number));
  }
};

TEST_P(EveryLevel, OffersOnlyWhatTheChildCanSee) {
  std::set<std::string> offeredUnseen;
  const bool last = number == levels::kCount;
  ASSERT_TRUE(autoplayTo(last ? "endpanel" : "popup", 600, offeredUnseen));
  if (!last) {
    EXPECT_EQ(h->first("popup")->num("level"), number);
  }
  EXPECT_FALSE(h->first("missing")) << h->first("missing")->str("name");
  for (const std::string& label : offeredUnseen) ADD_FAILURE() << "offered unseen: " << label;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, levels::kCount + 1));

} // namespace
