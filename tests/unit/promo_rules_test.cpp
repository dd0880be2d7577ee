/*
 * Checks how two kinds of server answer are cut into typed rules and which app ids and picture
 * addresses are accepted. Tables pair an input with its expected result, and one loop per table
 * runs every row through the function under test. Start answers are split at bars and exit answers
 * at commas, and both parsers must give a usable result for malformed text instead of failing. The
 * last test ties these together: it loads the demo server's templates, fills in an address, parses
 * them, and passes the results to the id and address checks and to a lookup of the picture files.
 */
#include "promo/promo_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using promo::ExitRules;
using promo::StartRules;
using namespace std::string_literals;

#ifdef LUMARELLE_SOURCE_DIR
const std::string kSourceDir = LUMARELLE_SOURCE_DIR;
#else
// Without the build's definition, paths are relative to the working directory, so the demo file
// test then passes only when run from the source root.
const std::string kSourceDir = ".";
#endif

// One start answer with the result expected from it. Members are filled by position in the table,
// so a new member or a changed order means editing every row.
struct StartCase {
  const char* name;
  std::string text;
  // Counts all the bar-separated pieces, including those beyond the ones kept. Empty text still
  // counts as 1, and a trailing bar adds an empty piece.
  std::size_t fieldCount;
  bool switchA;
  bool switchB;
  // Read as atoi does: leading whitespace and one sign are allowed, reading stops at the first
  // non-digit, and no digits gives 0. So "  -17 9" gives -17 and "+-4" gives 0. Values outside int
  // are clamped, as 2147483648 becomes INT_MAX.
  int useCase, load, show;
  // Positions are kept: "net.k.A,,net.k.C" leaves slots 1 and 3 empty, and a fifth id is dropped.
  std::array<std::string, 4> newAppIds;
  std::string newAppsImageUrl;
  std::string adId;
  std::string adImageUrl;
};

// Fills all nine positions, so text appended to it starts at the tenth. It must stay above the
// table, whose rows copy it during initialization, and that runs in order of definition.
const std::string kNine = "a=on|b=on|u=3|l=5|s=1|ids=net.k.A,net.k.B,net.k.C,net.k.D|"
                          "n=http://h/n.png|ad=net.k.Ad|p=http://h/p.png";

// Meaning comes from a field's position, not from the name before the equals sign:
// "on|off|12|x|-3" sets switchA, useCase 12 and show -3. The value is what follows the last equals
// sign, so "a=x=on" is on. In the byte row the literals are split so that a hex escape does not
// swallow the digit after it, and the s suffix keeps the text beyond the NUL; "5", NUL, "9" then
// reads as 5.
const StartCase kStartCases[] = {
    {"all nine fields",
     kNine,
     9,
     true,
     true,
     3,
     5,
     1,
     {"net.k.A", "net.k.B", "net.k.C", "net.k.D"},
     "http://h/n.png",
     "net.k.Ad",
     "http://h/p.png"},
    {"no bar is one field", "a=on", 1, true, false, 0, 0, 0, {}, "", "", ""},
    {"empty answer is one empty field", "", 1, false, false, 0, 0, 0, {}, "", "", ""},
    {"an error page", "<html>404 Not Found</html>", 1, false, false, 0, 0, 0, {}, "", "", ""},
    {"value after the last equals sign",
     "a=x=on|b==on|u=k=7|l=5|s==|ids=|n=|ad=a=b.c|p=",
     9,
     true,
     true,
     7,
     5,
     0,
     {},
     "",
     "b.c",
     ""},
    {"field without equals is its own value",
     "on|off|12|x|-3",
     5,
     true,
     false,
     12,
     0,
     -3,
     {},
     "",
     "",
     ""},
    {"switches need exactly on", "a=ON|b=on |u=1", 3, false, false, 1, 0, 0, {}, "", "", ""},
    {"fields past the ninth are ignored",
     kNine + "|extra=1|more=http://evil/x.png",
     11,
     true,
     true,
     3,
     5,
     1,
     {"net.k.A", "net.k.B", "net.k.C", "net.k.D"},
     "http://h/n.png",
     "net.k.Ad",
     "http://h/p.png"},
    {"trailing bar gives an empty tenth field",
     kNine + "|",
     10,
     true,
     true,
     3,
     5,
     1,
     {"net.k.A", "net.k.B", "net.k.C", "net.k.D"},
     "http://h/n.png",
     "net.k.Ad",
     "http://h/p.png"},
    {"empty fields", "||||||||", 9, false, false, 0, 0, 0, {}, "", "", ""},
    {"integers read like atoi",
     "a=|b=|u=\v\f\r \t\n+42abc|l=  -17 9|s=x12",
     5,
     false,
     false,
     42,
     -17,
     0,
     {},
     "",
     "",
     ""},
    {"integers clamp on overflow",
     "a=|b=|u=99999999999999999999|l=-99999999999999999999|s=2147483647",
     5,
     false,
     false,
     INT_MAX,
     INT_MIN,
     INT_MAX,
     {},
     "",
     "",
     ""},
    {"int range edges",
     "a=|b=|u=-2147483648|l=2147483648|s=-2147483649",
     5,
     false,
     false,
     INT_MIN,
     INT_MAX,
     INT_MIN,
     {},
     "",
     "",
     ""},
    {"sign alone or doubled reads 0",
     "a=|b=|u=-|l=+-4|s= ",
     5,
     false,
     false,
     0,
     0,
     0,
     {},
     "",
     "",
     ""},
    {"fewer than four new-app ids",
     "a=|b=|u=|l=|s=|ids=net.k.A,,net.k.C",
     6,
     false,
     false,
     0,
     0,
     0,
     {"net.k.A", "", "net.k.C", ""},
     "",
     "",
     ""},
    {"more than four new-app ids",
     "a=|b=|u=|l=|s=|ids=w.A,w.B,w.C,w.D,w.E",
     6,
     false,
     false,
     0,
     0,
     0,
     {"w.A", "w.B", "w.C", "w.D"},
     "",
     "",
     ""},
    {"trailing newline stays in the last value",
     "a=|b=|u=|l=|s=|i=|n=|ad=|p=http://h/p.png\n",
     9,
     false,
     false,
     0,
     0,
     0,
     {},
     "",
     "",
     "http://h/p.png\n"},
    {"non-UTF-8 and NUL bytes",
     "a=\xff\xfe|b=on|u=\x80"
     "5|l=5\x00"
     "9|s=\xc3"s,
     5,
     false,
     true,
     0,
     5,
     0,
     {},
     "",
     "",
     ""},
};

TEST(PromoRules, StartAnswersCutIntoFieldsAndValues) {
  for (const StartCase& c : kStartCases) {
    SCOPED_TRACE(c.name);
    const StartRules r = promo::parseStartRules(c.text);
    EXPECT_EQ(r.fieldCount, c.fieldCount);
    // The stored fields stop at kMaxRuleFields while fieldCount keeps the full number, so the two
    // differ for an 11-field answer. std::min needs both arguments of one type, so the constant
    // has to stay a std::size_t.
    EXPECT_EQ(r.fields.size(), std::min(c.fieldCount, promo::kMaxRuleFields));
    // Fields and values run in parallel: one value per kept field, at the same index.
    EXPECT_EQ(r.values.size(), r.fields.size());
    EXPECT_EQ(r.switchA, c.switchA);
    EXPECT_EQ(r.switchB, c.switchB);
    EXPECT_EQ(r.useCase, c.useCase);
    EXPECT_EQ(r.load, c.load);
    EXPECT_EQ(r.show, c.show);
    EXPECT_EQ(r.newAppIds, c.newAppIds);
    EXPECT_EQ(r.newAppsImageUrl, c.newAppsImageUrl);
    EXPECT_EQ(r.adId, c.adId);
    EXPECT_EQ(r.adImageUrl, c.adImageUrl);
  }
}

TEST(PromoRules, StartFieldsKeepTheirNamesAndValuesApart) {
  const StartRules r = promo::parseStartRules("first=one|second|x=y=z");
  // The whole field stays in fields, name included, while values holds only the part after the
  // last equals sign. The extra parentheses stop the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(r.fields, (std::vector<std::string>{"first=one", "second", "x=y=z"}));
  EXPECT_EQ(r.values, (std::vector<std::string>{"one", "second", "z"}));
}

struct ExitCase {
  const char* name;
  std::string text;
  // Counts comma-separated pieces of the entire answer, not just of the id list, so a comma in the
  // picture address raises it to 5.
  std::size_t tokenCount;
  std::array<std::string, 4> ids;
  std::string imageUrl;
};

// The text is cut at commas first and the markers are looked for afterwards. The first token loses
// everything up to its last opening ids marker; the fourth ends at its first closing one and also
// supplies the picture, taken from the last opening img marker to the last closing one. With only
// two tokens, the second therefore keeps its markup and the picture is empty. A comma in the
// address pushes the closing marker into a fifth token, which empties the picture as well.
const ExitCase kExitCases[] = {
    {"well formed",
     "<ids>a.B,c.D,e.F,g.H</ids><img>http://h/e.png</img>",
     4,
     {"a.B", "c.D", "e.F", "g.H"},
     "http://h/e.png"},
    {"text around the markers",
     "<rules>\n<ids>a.B,c.D,e.F,g.H</ids>\n<img>http://h/e.png</img>\n"
     "</rules>\n",
     4,
     {"a.B", "c.D", "e.F", "g.H"},
     "http://h/e.png"},
    {"no picture", "<ids>a.B,c.D,e.F,g.H</ids>", 4, {"a.B", "c.D", "e.F", "g.H"}, ""},
    {"picture not closed",
     "<ids>a.B,c.D,e.F,g.H</ids><img>http://h/e.png",
     4,
     {"a.B", "c.D", "e.F", "g.H"},
     ""},
    {"closing tag before the opening one",
     "<ids>a.B,c.D,e.F,g.H</ids></img><img>http://h/e.png",
     4,
     {"a.B", "c.D", "e.F", "g.H"},
     ""},
    {"empty picture", "<ids>a.B,c.D,e.F,g.H</ids><img></img>", 4, {"a.B", "c.D", "e.F", "g.H"}, ""},
    {"last markers win",
     "x<ids>y<ids>a.B,c.D,e.F,g.H</ids>q</ids><img>u<img>http://h/1</img>z</img>",
     4,
     {"a.B", "c.D", "e.F", "g.H"},
     "http://h/1</img>z"},
    {"fewer tokens leave ids empty",
     "<ids>a.B,c.D</ids><img>http://h/e.png</img>",
     2,
     {"a.B", "c.D</ids><img>http://h/e.png</img>", "", ""},
     ""},
    {"a comma in the address cuts it",
     "<ids>a.B,c.D,e.F,g.H</ids><img>http://h/e,1.png</img>",
     5,
     {"a.B", "c.D", "e.F", "g.H"},
     ""},
    {"tokens past the ninth are ignored",
     "<ids>a.B,c.D,e.F,g.H</ids>,5,6,7,8,9,10,11",
     11,
     {"a.B", "c.D", "e.F", "g.H"},
     ""},
    {"missing markers leave the tokens whole",
     "a.B,c.D,e.F,g.H<img>http://h/e.png</img>",
     4,
     {"a.B", "c.D", "e.F", "g.H<img>http://h/e.png</img>"},
     "http://h/e.png"},
    {"empty answer", "", 1, {}, ""},
    {"non-UTF-8 bytes",
     "<ids>\xff,\xc3\x28,\x80,\xfe</ids><img>\xe2\x82</img>",
     4,
     {"\xff", "\xc3\x28", "\x80", "\xfe"},
     "\xe2\x82"},
};

TEST(PromoRules, ExitAnswersGiveFourIdsAndThePicture) {
  for (const ExitCase& c : kExitCases) {
    SCOPED_TRACE(c.name);
    const ExitRules r = promo::parseExitRules(c.text);
    EXPECT_EQ(r.tokenCount, c.tokenCount);
    // Exit tokens share the start parser's limit: 11 tokens are counted, but only the first
    // kMaxRuleFields are stored.
    EXPECT_EQ(r.tokens.size(), std::min(c.tokenCount, promo::kMaxRuleFields));
    EXPECT_EQ(r.ids, c.ids);
    EXPECT_EQ(r.imageUrl, c.imageUrl);
  }
}

// Accepted ids have at least two dot-separated parts, each starting with a letter and continuing
// with ASCII letters, digits or underscores. The last two rows fix the length limit: "a." plus 253
// letters makes 255 characters and passes, 256 fails. The row with a NUL needs its s suffix, since
// otherwise the string would end at "net.app", a valid id.
TEST(PromoRules, AppIdsMustBeStorePackageNames) {
  const struct {
    std::string id;
    bool ok;
  } cases[] = {
      {"net.kestrelworks.Lumarelle", true},
      {"a.b", true},
      {"com.example.my_app2", true},
      {"A1.B_2.c3", true},
      {"", false},
      {"Lumarelle", false},
      {"net.", false},
      {".net.app", false},
      {"net..app", false},
      {"net.kestrelworks.", false},
      {"net.2app", false},
      {"net._app", false},
      {"net.kestrel works", false},
      {" net.app", false},
      {"net.app\n", false},
      {"net.app;rm -rf x", false},
      {"net.$(reboot)", false},
      {"net.`id`", false},
      {"net.app\"", false},
      {"net.app'", false},
      {"net.app&x=1", false},
      {"net.app/../x", false},
      {"net.caf\xc3\xa9", false},
      {"net.\xff", false},
      {"net.app\0x"s, false},
      {"a." + std::string(253, 'b'), true},
      {"a." + std::string(254, 'b'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(promo::isWellFormedAppId(c.id), c.ok);
    // The address builder has to apply the same check itself, giving an empty string for a refused
    // id instead of a partial address.
    EXPECT_EQ(promo::storeAddressFor(c.id), c.ok ? "market://details?id=" + c.id : "");
  }
}

TEST(PromoRules, OnlyPlainWebAddressesAreFetched) {
  const struct {
    std::string url;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:8080/kestrelworks_extra/pictures/exit_apps.png", true},
      {"https://example.com/a%20b.png?x=1&y=2#f", true},
      {"HTTP://EXAMPLE.COM/A.PNG", true},
      {"HtTpS://h", true},
      {"http://[::1]:80/x.png", true},
      {"", false},
      {"http://", false},
      {"http:///x.png", false},
      {"http://:80/x.png", false},
      {"http://user:secret@h/x.png", false},
      {"ftp://h/x.png", false},
      {"file:///etc/passwd", false},
      {"market://details?id=a.b", false},
      {"//h/x.png", false},
      {"h/x.png", false},
      {" http://h/x.png", false},
      {"http://h/x y.png", false},
      {"http://h/x.png\n", false},
      {"http://h/x.png\r\nHost: evil", false},
      {"http://h/\t.png", false},
      {"http://h/x\x7f.png", false},
      {"http://h/\"x\".png", false},
      {"http://h/`id`.png", false},
      {"http://h/<x>.png", false},
      {"http://h/x\\y.png", false},
      {"http://h/caf\xc3\xa9.png", false},
      {"http://h/x\0.png"s, false},
      {"http://h/" + std::string(promo::kMaxImageUrlLength - 9, 'a'), true},
      {"http://h/" + std::string(promo::kMaxImageUrlLength - 8, 'a'), false},
  };
  for (const auto& c : cases) {
    // Shortened so that a failure in the rows built to the length limit does not print the whole
    // address.
    SCOPED_TRACE(c.url.substr(0, 80));
    EXPECT_EQ(promo::isFetchableImageUrl(c.url), c.ok);
  }
}

// The demo server's rule files, with the server address filled in as the start script does.
std::string readDemoRules(const std::string& name, const std::string& server) {
  const std::string path = kSourceDir + "/server/kestrelworks_extra/universal/" + name + ".in";
  // Binary mode keeps line endings as stored, so the parsers see the same bytes on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // here and empty text goes back; the caller's expectations then run against an empty answer.
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  const std::string marker = "@SERVER@";
  // The search resumes behind the inserted address, not behind the old marker. With a 22-character
  // address and a marker at 10, it goes on from 32, so inserted text is never scanned again and
  // the loop ends.
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + server.size())) {
    text.replace(at, marker.size(), server);
  }
  return text;
}

// A picture address of the demo rules must name a file that the server folder holds.
void expectServedPicture(const std::string& url, const std::string& server) {
  EXPECT_TRUE(promo::isFetchableImageUrl(url)) << url;
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. It must be fatal because substr below throws when the address is shorter than the server
  // part. It leaves only this helper; the calling test carries on.
  ASSERT_EQ(url.rfind(server + "/", 0), 0u) << url;
  // The remainder keeps its leading slash, so the address path maps directly onto the server
  // folder.
  const std::string path = kSourceDir + "/server" + url.substr(server.size());
  EXPECT_TRUE(std::ifstream(path, std::ios::binary).good()) << "no picture at " << path;
}

TEST(PromoRules, DemoServerFilesNameOurAppsAndPictures) {
  // Nothing connects to this address; it only has to be the same text in the templates and in the
  // expected results.
  const std::string server = "http://127.0.0.1:40123";

  const StartRules start =
      promo::parseStartRules(readDemoRules("start_universal_portrait.txt", server));
  // Exactly nine, so a stray bar in the template, even at its end, fails here.
  EXPECT_EQ(start.fieldCount, 9u);
  EXPECT_TRUE(start.switchA);
  EXPECT_FALSE(start.switchB);
  EXPECT_EQ(start.useCase, 1);
  EXPECT_EQ(start.load, 4);
  EXPECT_EQ(start.show, 2);
  EXPECT_EQ(start.newAppIds, (std::array<std::string, 4>{"net.kestrelworks.TrainTown",
                                                         "net.kestrelworks.DinoDentist",
                                                         "net.kestrelworks.RainbowKitchen",
                                                         "net.kestrelworks.PicnicPals"}));
  EXPECT_EQ(start.newAppsImageUrl, server + "/kestrelworks_extra/pictures/new_apps.png");
  EXPECT_EQ(start.adId, "net.kestrelworks.PonySalon");
  EXPECT_EQ(start.adImageUrl, server + "/kestrelworks_extra/pictures/ad_poster.png");
  for (const std::string& id : start.newAppIds) EXPECT_TRUE(promo::isWellFormedAppId(id)) << id;
  EXPECT_TRUE(promo::isWellFormedAppId(start.adId));
  expectServedPicture(start.newAppsImageUrl, server);
  expectServedPicture(start.adImageUrl, server);

  // The exit template must keep its picture in the same comma-separated token as the fourth id, or
  // imageUrl comes back empty.
  const ExitRules exitRules = promo::parseExitRules(readDemoRules("back_exit.xml", server));
  EXPECT_EQ(exitRules.ids, (std::array<std::string, 4>{
                               "net.kestrelworks.PuppyParlor", "net.kestrelworks.BakeryBuddies",
                               "net.kestrelworks.StarGarden", "net.kestrelworks.OceanBubbles"}));
  EXPECT_EQ(exitRules.imageUrl, server + "/kestrelworks_extra/pictures/exit_apps.png");
  expectServedPicture(exitRules.imageUrl, server);
}

} // namespace
