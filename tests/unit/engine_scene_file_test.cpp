// The scene-file loader: node kinds and common keys, nested files, missing
// pictures and files, and text that is not a scene file at all.
#include "harness.h"

#include "engine/particles.h"
#include "engine/scene_file.h"
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Loads scene files from the fixture folder, or parses text given in the test, and inspects the
// node trees and timelines that come out. Files go through loadSceneFile, which answers with a
// node even when the file is missing and leaves a "missing" record in the harness's trace. Text
// goes through parseSceneText and parseTimelineText, which can answer null. Parsed files stay in a
// cache shared between loads, so the tests that compare one load with another clear it first and
// again at the end.
harness::Options fixtureContent() {
  harness::Options o;
  o.content = harness::sourceDir() + "/tests/unit/fixtures";
  o.searchPaths = false;
  return o;
}

// Kind and name have to match in the same record; a picture and a scene file missing under other
// names do not add up to a hit.
bool tracedMissing(const harness::Harness& h, const std::string& kind, const std::string& name) {
  return bool(h.first("missing", [&](const eng::TraceRecord& r) {
    return r.str("kind") == kind && r.str("name") == name;
  }));
}

// Follows the first child only, which is enough for the single-file chains tested here. A node
// without children has depth 0.
int depthOf(const eng::Node* n) {
  int d = 0;
  while (!n->getChildren().empty()) {
    n = n->getChildren().front().get();
    ++d;
  }
  return d;
}

TEST(SceneFile, BuildsEveryKindOfNode) {
  harness::Harness h(fixtureContent());
  auto root = eng::loadSceneFile("scenes/Salon.csb");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "SalonRoot");
  EXPECT_EQ(root->getContentSize(), (eng::Size{640, 960}));

  auto* chip = dynamic_cast<eng::Sprite*>(root->getChildByName("Chip"));
  ASSERT_NE(chip, nullptr);
  ASSERT_NE(chip->getTexture(), nullptr);
  EXPECT_EQ(chip->getContentSize(), (eng::Size{10, 5})) << "the rect sets the size";
  EXPECT_EQ(chip->getAnchorPoint(), (eng::Vec2{0.5, 0.5}));
  EXPECT_EQ(chip->getLocalZOrder(), -1);

  auto* door = dynamic_cast<eng::Button*>(root->getChildByName("Door"));
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->getContentSize(), (eng::Size{40, 20})) << "the picture's size";
  EXPECT_EQ(door->getAnchorPoint(), (eng::Vec2{0, 0}));

  auto* tag = dynamic_cast<eng::Label*>(root->getChildByName("Tag"));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->getString(), "Hi");
  EXPECT_DOUBLE_EQ(tag->getContentSize().height, 30);

  auto* glow = dynamic_cast<eng::ParticleSystem*>(root->getChildByName("Glow"));
  ASSERT_NE(glow, nullptr);
  EXPECT_FALSE(glow->isActive()) << "autostart false";
  EXPECT_EQ(glow->config().maxParticles, 24);

  eng::Node* odd = root->getChildByName("Odd"); // an unknown type is a plain node
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->getPosition(), (eng::Vec2{9, 9}));
}

TEST(SceneFile, NestedFileBuildsItsTreeThenTakesItsOwnKeys) {
  harness::Harness h(fixtureContent());
  auto root = eng::loadSceneFile("scenes/Salon.csb");
  eng::Node* guest = root->getChildByName("Guest");
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->getPosition(), (eng::Vec2{50, 60}));
  EXPECT_EQ(guest->getContentSize(), (eng::Size{200, 300}));
  EXPECT_EQ(guest->getLocalZOrder(), 2);
  // The path goes from Guest straight to Body: the nested file's root becomes the Guest node
  // itself, with no extra node between them.
  eng::Node* arm = root->getChildByPath("Guest/Body/Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->getPosition(), (eng::Vec2{10, 40}));
  EXPECT_EQ(root->getChildByPath("Guest/Body")->getPosition(), (eng::Vec2{7, 7}));
}

TEST(SceneFile, MissingPictureStillBuildsTheNode) {
  harness::Harness h(fixtureContent());
  auto root = eng::loadSceneFile("scenes/Salon.csb");
  auto* ghost = dynamic_cast<eng::Sprite*>(root->getChildByName("Ghost"));
  ASSERT_NE(ghost, nullptr);
  // Without its picture the sprite has no texture, yet all the other keys of its entry must still
  // be applied.
  EXPECT_EQ(ghost->getTexture(), nullptr);
  EXPECT_EQ(ghost->getPosition(), (eng::Vec2{1, 2}));
  EXPECT_DOUBLE_EQ(ghost->getScaleX(), 2);
  EXPECT_DOUBLE_EQ(ghost->getScaleY(), 2);
  EXPECT_DOUBLE_EQ(ghost->getRotation(), 15);
  EXPECT_EQ(ghost->getOpacity(), 100);
  EXPECT_EQ(ghost->getColor(), (eng::Color3{10, 20, 30}));
  EXPECT_FALSE(ghost->isVisible());
  EXPECT_TRUE(tracedMissing(h, "picture", "pics/none.png"));
}

TEST(SceneFile, MissingFilesGiveEmptyNodes) {
  harness::Harness h(fixtureContent());
  auto root = eng::loadSceneFile("scenes/Salon.csb");
  eng::Node* lost = root->getChildByName("Lost");
  ASSERT_NE(lost, nullptr);
  EXPECT_TRUE(lost->getChildren().empty());
  EXPECT_EQ(lost->getPosition(), (eng::Vec2{3, 4}));
  EXPECT_TRUE(tracedMissing(h, "scene-file", "scenes/NotThere.csb"));

  // A missing file at the top level gives an empty node, not null, so callers can add the result
  // without a check. Text that is no scene is different: parseSceneText returns null for it.
  auto none = eng::loadSceneFile("scenes/Absent.csb");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->getChildren().empty());
  EXPECT_TRUE(tracedMissing(h, "scene-file", "scenes/Absent.csb"));
}

// A screen entered again asks ahead for the same pictures, nested files'
// included; a nested file that cannot be read is reported at every load.
TEST(SceneFile, EveryLoadAsksAheadForTheSamePicturesAndReportsWhatIsMissing) {
  // Both containers are declared before the harness because its renderer keeps pointers to them
  // and must not outlive them.
  std::set<std::string> prefetched;
  std::map<std::string, long> loaded;
  harness::Options o = fixtureContent();
  o.renderer = std::make_unique<harness::NotingRenderer>(&prefetched, &loaded);
  harness::Harness h(std::move(o));
  eng::clearSceneFileCache();
  auto missingOnes = [&] { return h.events("missing").size(); };
  std::vector<std::set<std::string>> asked;
  std::vector<std::size_t> missing;
  for (int i = 0; i < 2; ++i) {
    prefetched.clear();
    // Dropping the textures and the noted names puts the second load in the position of the first;
    // only the parsed files stay cached.
    h.director().textures().removeAllTextures();
    eng::loadSceneFile("scenes/Salon.csb");
    asked.push_back(prefetched);
    // This is a running total, so with 3 reports a load the two entries would be 3 and 6, which is
    // why the second must be twice the first.
    missing.push_back(missingOnes());
  }
  EXPECT_EQ(asked[0], asked[1]);
  EXPECT_EQ(asked[0].count(harness::sourceDir() + "/tests/unit/fixtures/pics/chip.png"), 1u);
  EXPECT_EQ(missing[1], 2 * missing[0]);
  eng::clearSceneFileCache();
}

// A tree as text: each node's name and kind, its children in brackets.
std::string shapeOf(const eng::Node* n) {
  // A root A with one sprite B reads "A[B:sprite,]". Every child is followed by a comma, the last
  // one too.
  std::string out = n->getName();
  if (dynamic_cast<const eng::Sprite*>(n)) out += ":sprite";
  if (dynamic_cast<const eng::Button*>(n)) out += ":button";
  if (n->getChildren().empty()) return out;
  out += "[";
  for (const auto& c : n->getChildren()) out += shapeOf(c.get()) + ",";
  return out + "]";
}

// Files parsed ahead on other threads build the same trees, ask ahead for
// the same pictures and report the same missing files as files read when
// they are loaded; a file that includes itself still ends.
TEST(SceneFile, FilesReadAheadLoadAsFilesReadWhenLoaded) {
  const std::vector<std::string> files = {"scenes/Salon.csb", "scenes/Loop.csb",
                                          "scenes/Absent.csb"};
  struct Loaded {
    std::vector<std::string> shapes;
    std::set<std::string> prefetched;
    std::vector<std::string> missing;
  };
  // Each run gets its own harness and starts from an empty cache, so the second cannot profit from
  // what the first has parsed.
  auto load = [&](bool ahead) {
    Loaded out;
    std::map<std::string, long> pixels;
    harness::Options o = fixtureContent();
    o.renderer = std::make_unique<harness::NotingRenderer>(&out.prefetched, &pixels);
    harness::Harness h(std::move(o));
    eng::clearSceneFileCache();
    // This is the only difference between the two runs; everything after it must come out the
    // same.
    if (ahead) eng::readSceneFilesAhead(files);
    for (const std::string& f : files) out.shapes.push_back(shapeOf(eng::loadSceneFile(f).get()));
    for (const auto& r : h.events("missing")) out.missing.push_back(r.str("name"));
    eng::clearSceneFileCache();
    return out;
  };
  Loaded plain = load(false), ahead = load(true);
  EXPECT_EQ(ahead.shapes, plain.shapes);
  EXPECT_EQ(ahead.prefetched, plain.prefetched);
  // Compared as lists, so the order of the reports and repeated names count as well.
  EXPECT_EQ(ahead.missing, plain.missing);
  // Two runs that both built or reported nothing would also be equal; these checks rule that out.
  EXPECT_NE(plain.shapes[0].find("Guest"), std::string::npos);
  EXPECT_FALSE(plain.missing.empty());
}

TEST(SceneFile, FileThatIncludesItselfEnds) {
  harness::Harness h(fixtureContent());
  auto root = eng::loadSceneFile("scenes/Loop.csb");
  ASSERT_NE(root, nullptr);
  // The inclusion is followed for some levels and then cut, so the depth must be more than 1 but
  // stay below 100.
  EXPECT_GT(depthOf(root.get()), 1);
  EXPECT_LT(depthOf(root.get()), 100);
}

// One level gives {"root":{"name":"n","children":[{}]}}, so the depth below the root equals the
// number of levels.
std::string nestedChildren(int levels) {
  std::string s = R"({"root":)";
  for (int i = 0; i < levels; ++i) s += R"({"name":"n","children":[)";
  s += "{}";
  for (int i = 0; i < levels; ++i) s += "]}";
  return s + "}";
}

struct GarbageCase {
  const char* name;
  // Held as a std::string because one case has a NUL byte inside, where a C string would end
  // early.
  std::string text;
  bool isObject; // a JSON object, just not a scene: it has no timeline either
};
// GoogleTest prints a parameter through this when a test fails; the name stands in for texts that
// can be thousands of brackets long or not valid UTF-8.
void PrintTo(const GarbageCase& c, std::ostream* os) {
  *os << c.name;
}

class SceneFileGarbage : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(SceneFileGarbage, IsNotASceneFile) {
  const auto& c = GetParam();
  harness::Harness h;
  std::string error;
  // Refusal has two parts: a null result and a message for the caller to show.
  EXPECT_EQ(eng::parseSceneText(c.text, "garbage", &error), nullptr);
  EXPECT_FALSE(error.empty());
  auto timeline = eng::parseTimelineText(c.text, "garbage");
  // For the timeline reader an object without a timeline is not an error: it yields data with no
  // animations. Text that is not a JSON object yields null.
  EXPECT_EQ(timeline != nullptr, c.isObject);
  if (timeline) {
    EXPECT_TRUE(timeline->animations.empty());
  }
}

// An array, not a pointer, so that sizeof counts the bytes past the inner NUL. The table takes one
// off for the terminator at the end.
const char kNulInside[] = "{\"root\": {\"name\": \"a\0b\"}}";

const GarbageCase kGarbageCases[] = {
    {"Empty", "", false},
    {"Array", "[]", false},
    {"Null", "null", false},
    {"Number", "42", false},
    {"Truncated", R"({"root": {"name": "A", "children": [)", false},
    {"TrailingComma", R"({"root": {"name": "A",}})", false},
    {"NoRoot", R"({"format": "lumarelle-scene", "version": 1})", true},
    {"RootIsNumber", R"({"root": 5})", true},
    {"RootIsArray", R"({"root": [{"name": "A"}]})", true},
    {"NotUtf8", "{\"root\": {\"name\": \"\xff\xfe\"}}", false},
    {"NulInside", std::string(kNulInside, sizeof kNulInside - 1), false},
    {"DeepArrays", std::string(10000, '[') + std::string(10000, ']'), false},
    {"DeepChildren", nestedChildren(10000), false},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Table, SceneFileGarbage, ::testing::ValuesIn(kGarbageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting that the JSON reader accepts is still cut off at a sane depth.
TEST(SceneFile, DeepButReadableNestingIsCut) {
  harness::Harness h;
  // A thousand levels are still read, where the 10000 of the DeepChildren case are refused
  // outright. The tree must come back, but shallower than the text.
  auto root = eng::parseSceneText(nestedChildren(1000), "deep");
  ASSERT_NE(root, nullptr);
  EXPECT_LT(depthOf(root.get()), 1000);
}

// Wrong types fall back to the defaults, key by key.
TEST(SceneFile, WrongTypesFallBackToDefaults) {
  harness::Harness h;
  auto root = eng::parseSceneText(R"({"root": {
      "name": 5, "type": ["sprite"], "position": "left", "anchor": [0.5],
      "size": [-5, "q"], "scale": [2], "rotation": "r", "opacity": 1e10,
      "color": [1], "visible": "yes", "picture": 3,
      "children": [7, "x", {"name": "Kid", "z": 1e12, "opacity": -1e12},
                   {"name": "Sib", "type": "file", "file": 9}]}})",
                                  "types");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getName(), "");
  EXPECT_EQ(root->getPosition(), (eng::Vec2{0, 0}));
  EXPECT_EQ(root->getAnchorPoint(), (eng::Vec2{0, 0}));
  EXPECT_EQ(root->getContentSize(), (eng::Size{0, 0}));
  EXPECT_DOUBLE_EQ(root->getScaleX(), 1);
  EXPECT_DOUBLE_EQ(root->getRotation(), 0);
  EXPECT_EQ(root->getOpacity(), 255);
  EXPECT_EQ(root->getColor(), eng::kWhite);
  EXPECT_TRUE(root->isVisible());
  // The 7 and the "x" among the children are skipped, which leaves Kid and Sib.
  ASSERT_EQ(root->getChildren().size(), 2u);
  eng::Node* kid = root->getChildByName("Kid");
  ASSERT_NE(kid, nullptr);
  // Numbers out of range are brought to the nearest bound: -1e12 becomes an opacity of 0.
  EXPECT_EQ(kid->getOpacity(), 0);
  // 1e12 does not fit a 32-bit int; the order has to stay positive and not wrap round to a
  // negative one.
  EXPECT_GT(kid->getLocalZOrder(), 0);
  // A nested file whose file key is not text still leaves its node in the tree, under its own
  // name.
  EXPECT_NE(root->getChildByName("Sib"), nullptr);
}

TEST(SceneFile, TimelineWithWrongTypesIsReadSafely) {
  harness::Harness h;
  auto data = eng::parseTimelineText(R"({"timeline": {
      "duration": 1e12, "animations": [5, {"name": "A", "start": -5, "end": 1e12}, {"start": 1}],
      "tracks": [{"node": 1, "property": "position",
                  "keys": [{"frame": "a", "value": {}}, 7, {"frame": 1e15, "value": [1, "y"]}]},
                 {"property": "size", "keys": [{"frame": 0}]},
                 {"node": "X", "property": "visible", "keys": "none"}]}})",
                                     "types");
  ASSERT_NE(data, nullptr);
  EXPECT_GT(data->duration, 0);
  ASSERT_EQ(data->animations.count("A"), 1u);
  // The start of -5 is raised to 0, while the end of 1e12 only has to stay positive.
  EXPECT_EQ(data->animations["A"].start, 0);
  EXPECT_GT(data->animations["A"].end, 0);
  // The bare 5 and the entry without a name are dropped, which leaves A.
  EXPECT_EQ(data->animations.size(), 1u);
  ASSERT_EQ(data->tracks.size(), 1u);
  // One track of three is kept, and its key count shows that it is the first: of its three entries
  // only the 7 is skipped.
  ASSERT_EQ(data->tracks[0].keys.size(), 2u);
  // A frame that is no number counts as 0, and the 1e15 of the other key must not overflow into a
  // negative one.
  EXPECT_EQ(data->tracks[0].keys[0].frame, 0);
  EXPECT_GT(data->tracks[0].keys[1].frame, 0);

  auto n = eng::Node::create();
  eng::Timeline timeline(data);
  timeline.startWithTarget(n.get());
  timeline.play("A", true);
  // The timeline is stepped by hand, without the director, to show that data read from such text
  // can also be played on a node.
  for (int i = 0; i < 10; ++i) timeline.step(1.0 / 30);
  EXPECT_TRUE(timeline.isPlaying());
}

} // namespace
