// Settings reads and writes as the game sees them, and the trace records and
// lines they produce.
#include "harness.h"

#include "engine/geometry.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct WriteCase {
  const char* name;
  std::function<void(eng::UserDefault&)> write;
  const char* key;
  const char* type;
  eng::TraceValue value;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SettingWrite, IsTracedWithKeyTypeAndValue) {
  const auto& c = GetParam();
  harness::Harness h;
  h.step(3);
  c.write(h.settings());
  auto records = h.events("setting");
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r.str("key"), c.key);
  EXPECT_EQ(r.str("type"), c.type);
  ASSERT_TRUE(r.has("value"));
  EXPECT_EQ(*r.find("value"), c.value);
  EXPECT_NEAR(r.t, 0.1, 1e-9);
}

const WriteCase kWriteCases[] = {
    {"Bool", [](eng::UserDefault& s) { s.setBoolForKey("soundOn", false); }, "soundOn", "bool",
     false},
    {"Integer", [](eng::UserDefault& s) { s.setIntegerForKey("levelReached", -7); }, "levelReached",
     "int", std::int64_t(-7)},
    {"String", [](eng::UserDefault& s) { s.setStringForKey("name", "Lu \"Ma\"\n"); }, "name",
     "string", std::string("Lu \"Ma\"\n")},
    {"EmptyString", [](eng::UserDefault& s) { s.setStringForKey("", ""); }, "", "string",
     std::string()},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingRead, ReturnsWhatWasWrittenAndDefaultsOtherwise) {
  harness::Harness h;
  auto& s = h.settings();
  s.setBoolForKey("flag", true);
  s.setIntegerForKey("count", 42);
  s.setStringForKey("text", "salon");

  EXPECT_TRUE(s.getBoolForKey("flag", false));
  EXPECT_EQ(s.getIntegerForKey("count", 1), 42);
  EXPECT_EQ(s.getStringForKey("text", "d"), "salon");

  // Absent keys and keys of another type give the default (both defaults
  // tried, so a value that merely converts would show).
  for (const char* k : {"absent", "count", "text"}) {
    EXPECT_TRUE(s.getBoolForKey(k, true)) << k;
    EXPECT_FALSE(s.getBoolForKey(k, false)) << k;
  }
  for (const char* k : {"absent", "flag", "text"}) {
    EXPECT_EQ(s.getIntegerForKey(k, 9), 9) << k;
    EXPECT_EQ(s.getIntegerForKey(k, 0), 0) << k;
  }
  for (const char* k : {"absent", "flag", "count"}) {
    EXPECT_EQ(s.getStringForKey(k, "dflt"), "dflt") << k;
    EXPECT_EQ(s.getStringForKey(k, ""), "") << k;
  }

  // A key written again with another type takes that type.
  s.setStringForKey("count", "many");
  EXPECT_EQ(s.getIntegerForKey("count", 5), 5);
  EXPECT_EQ(s.getStringForKey("count", ""), "many");
}

TEST(TraceLine, IsOneJsonObjectWithEscapedText) {
  eng::TraceRecord r;
  r.t = 1.5;
  r.event = "setting";
  r.fields = {{"key", std::string("a\"b\\c\nd\x01")},
              {"type", std::string("int")},
              {"value", std::int64_t(-3)},
              {"on", true},
              {"ratio", 0.25}};
  EXPECT_EQ(r.json(), R"({"t":1.5000,"event":"setting","key":"a\"b\\c\nd\u0001",)"
                      R"("type":"int","value":-3,"on":true,"ratio":0.25})");
}

TEST(TraceLine, FileGetsOneLinePerRecordAsItHappens) {
  harness::Harness h;
  std::string path = h.writable() + "trace.jsonl";
  ASSERT_TRUE(eng::Trace::instance().openFile(path));
  h.settings().setIntegerForKey("coins", 12);
  std::vector<std::string> lines;
  {
    std::ifstream in(path); // flushed already, before the file is closed
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  h.step(30);
  h.settings().setBoolForKey("soundOn", true);
  eng::Trace::instance().closeFile();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"({"t":0.0000,"event":"setting","key":"coins","type":"int","value":12})");
  std::ifstream in(path);
  lines.clear();
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            R"({"t":1.0000,"event":"setting","key":"soundOn","type":"bool","value":true})");
}

} // namespace

// A trace line stays valid JSON whatever bytes a server sent.
TEST(TraceJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"a\xff"
       "b",
       "\"a\\ufffdb\""},
      {"\xc3", "\"\\ufffd\""},                       // cut short
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // a lone surrogate
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},          // the euro sign
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::jsonQuote(c.in), c.out) << c.out;
}

// A box in a trace record reads as printf's "%.1f" would print it, the
// halfway cases and the sizes no screen has included: walkthrough traces of
// old and new builds are compared byte for byte.
TEST(TraceJson, BoxesPrintAsOneDecimalPlaceRoundedToNearest) {
  struct Case {
    eng::Rect box;
    std::string out;
  };
  const double big = 1e300;
  const Case cases[] = {
      {{0, 0, 640, 960}, "[0.0,0.0,640.0,960.0]"},
      {{0.25, 0.35, 0.75, 2.05}, "[0.2,0.3,0.8,2.0]"}, // as the doubles really are
      {{-0.04, -12.96, 1e-9, 99.95}, "[-0.0,-13.0,0.0,100.0]"},
      {{big, -big, 0, 0}, ""},
  };
  for (const auto& c : cases) {
    char want[2048];
    std::snprintf(want, sizeof want, "[%.1f,%.1f,%.1f,%.1f]", c.box.origin.x, c.box.origin.y,
                  c.box.size.width, c.box.size.height);
    if (!c.out.empty()) {
      EXPECT_EQ(want, c.out);
    }
    EXPECT_EQ(eng::rectJson(c.box).text, want);
  }
}

// A log line quotes server answers and bridge messages: nothing in it may
// reach the terminal as a control sequence or break the line.
TEST(LogLine, ControlCharactersFromOutsideAreEscaped) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text, \"quoted\" and \\ slashes", "plain text, \"quoted\" and \\ slashes"},
      {"id \x1b]0;owned\x07 end", "id \\x1b]0;owned\\x07 end"},
      {"two\nlines\r\tand tab", "two\\nlines\\r\\tand tab"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\x85", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x92\x85"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 \\xc2\\x9b31m"}, // CSI as a C1 control
      {"raw \x9b"
       "31m",
       "raw \\x9b31m"}, // CSI as a lone byte
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::printableLogText(c.in), c.out) << c.out;

  std::vector<std::string> lines;
  eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
  eng::log("answer: %s", "\x1b[2J");
  eng::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "answer: \\x1b[2J");
}

// A store that refuses a write: the trace says what the game reads now, not
// what it tried to write.
TEST(SettingWriteRefused, IsTracedWithTheValueReadBack) {
  struct Refusing : eng::SettingsStore {
    std::optional<bool> readBool(const std::string&) override { return true; }
    std::optional<int> readInt(const std::string&) override { return std::nullopt; }
    std::optional<std::string> readString(const std::string&) override { return "old"; }
    bool writeBool(const std::string&, bool) override { return false; }
    bool writeInt(const std::string&, int) override { return false; }
    bool writeString(const std::string&, const std::string&) override { return false; }
  };
  harness::Options o;
  o.settings = std::make_unique<Refusing>();
  harness::Harness h(std::move(o));
  h.settings().setBoolForKey("touchState", false);
  h.settings().setIntegerForKey("useCase", 3);
  h.settings().setStringForKey("adImagePath", "new");
  auto records = h.events("setting");
  ASSERT_EQ(records.size(), 3u);
  for (const auto& r : records) EXPECT_TRUE(r.has("stored") && !r.flag("stored")) << r.json();
  EXPECT_EQ(*records[0].find("value"), eng::TraceValue(true));
  EXPECT_FALSE(records[1].has("value")) << "nothing to read back";
  EXPECT_EQ(records[2].str("value"), "old");
}
