// Levels 5 and 7, the nail salon for the hands and then the feet: both
// played by their walkthroughs with the script's timings and the photo sent
// to the gallery; the photo that needs something on first, takes one
// capture at a time and gives the buttons back when the capture fails; the
// grid that is closed once it is hidden, its arrows with it; a second colour
// over nails already brushed far; level 5's payment hint; level 7's payment
// in turn and its brushes' places and pulse; home, next and the previous
// level's popup.
#include "capture_renderer.h"
#include "level_fixture.h"

#include "engine/render.h"
#include "engine/timeline.h"
#include "levels/GamePlayScenceFootNailColouring.h"
#include "levels/GamePlayScenceNailColouring.h"
#include "levels/Levels.h"
#include "screens/GamePlaySceneSelection.h"
#include "screens/LevelUp.h"
#include "screens/Policy.h"
#include "screens/Screens.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr double k4by3 = 4.0 / 3.0;

// What the two salons call their things.
struct Salon {
  int number;
  const char* voices;   // + category + ".mp3"
  const char* chooses;  // a category button's sound
  const char* firstPay; // the first payment row
  const char* polish;   // colour n of nail 0: polish + n + "/0.png"
  eng::Vec2 designBrushAt;
};
const Salon kHands{5,        "sounds/HandNail/",      "Makeselection.mp3",
                   "note 1", "nailpolish/RightHand/", {580, 191}};
const Salon kFeet{7,      "sounds/FootNail/", "sounds/selection.mp3",
                  "card", "nailpolish/leg1/", {580, 308}};

const Salon& salonOf(int number) {
  return number == 5 ? kHands : kFeet;
}

struct NailSalonTest : LevelTest<NailColouringLevel> {
  const Salon* salon = &kHands;
  std::map<std::string, double> offeredAt; // when a walkthrough step was first offered

  void start(int number, bool capturesSave = true) {
    h.reset();
    harness::Options o;
    o.renderer = std::make_unique<harness::CaptureRenderer>(capturesSave);
    h = std::make_unique<harness::Harness>(std::move(o));
    Policy::writeStartValues();
    salon = &salonOf(number);
    this->number = number;
    h->run(screens::level(number));
    h->step();
    walk.clear();
    done = 0;
    offeredAt.clear();
  }
  // Plays the walkthrough up to (not including) the step labelled so, each
  // step as soon as it is offered.
  void playTo(const std::string& label) {
    if (walk.empty()) walk = level()->walkthrough();
    for (; done < walk.size() && walk[done].label != label; ++done) {
      const autoplay::Step& s = walk[done];
      ASSERT_TRUE(h->advanceUntil([&] { return s.ready(level()); }, 60)) << s.label;
      offeredAt.emplace(s.label, now());
      ASSERT_TRUE(h->play(s, level())) << s.label;
    }
    ASSERT_LT(done, walk.size()) << "no step " << label;
    ASSERT_TRUE(h->advanceUntil([&] { return walk[done].ready(level()); }, 60)) << label;
  }
  eng::Node* cell(int c, int page, int place) {
    return level()->grid().cells[std::size_t(c)][std::size_t(page)][std::size_t(place)];
  }
  eng::Node* categoryButton(int c) { return row(NailColouringLevel::kCategory[c - 1]).node; }
  std::vector<eng::TraceRecord> savePhotos() {
    std::vector<eng::TraceRecord> out;
    for (auto& r : h->events("bridge-out"))
      if (r.str("envelope").find("savePhoto") != std::string::npos) out.push_back(r);
    return out;
  }
};

struct EachSalon : NailSalonTest, ::testing::WithParamInterface<int> {};

// The --autoplay run of each salon: the opening, a bracelet or anklet and
// its photo once it has landed, a ring from the second page, a design and a
// colour brushed in, done, the payment and the thank-you popup, with the
// script's waits read from the trace.
TEST_P(EachSalon, WalkthroughDecoratesTakesAPhotoPaysAndEnds) {
  start(GetParam());
  playTo("level-up popup: next level");
  EXPECT_FALSE(h->first("missing")) << h->first("missing")->str("name");
  auto popups = h->events("popup");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].num("level"), salon->number);
  const bool hands = salon->number == 5;
  double t0 = readyTime();

  // The opening, up to the category buttons.
  if (hands) {
    EXPECT_AT(soundTimes("sounds/handNailstart.mp3").at(0), t0);
    EXPECT_GE(offeredAt.at("category 1"), t0 + 3 - 1e-6);
  } else {
    EXPECT_AT(soundTimes("sounds/FootNailstart.mp3").at(0), t0);
    double come = soundTimes("sounds/popup-come.mp3").at(0);
    EXPECT_AT(come, t0 + 3);
    double welcome = soundTimes("sounds/foot-spa/1.mp3").at(0);
    EXPECT_AT(welcome, come + k4by3);
    EXPECT_AT(offeredAt.at("start"), welcome + 2 + 1.5);
    EXPECT_AT(offeredAt.at("category 1"), offeredAt.at("start") + k4by3);
  }
  EXPECT_AT(soundTimes(salon->chooses).at(0), offeredAt.at("category 1"));

  // Each pick says its category; bracelets and rings land 0.7 s later.
  auto landed = soundTimes("Dressselection.mp3");
  ASSERT_EQ(landed.size(), 2u);
  for (int c = 1; c <= 4; ++c) {
    auto voice = soundTimes(salon->voices + std::to_string(c) + ".mp3");
    ASSERT_EQ(voice.size(), 1u) << c;
    if (c <= 2) {
      EXPECT_AT(landed[std::size_t(c - 1)], voice[0] + 0.7) << c;
    }
  }
  const int ring = hands ? 5 : 4, design = hands ? 3 : 6, colour = hands ? 1 : 3;
  auto* l = level();
  EXPECT_NE(picture(l->target(1)).find("AppledItem1/2.png"), std::string::npos);
  EXPECT_NE(picture(l->target(2)).find("AppledItem2/" + std::to_string(ring) + ".png"),
            std::string::npos);
  EXPECT_NE(picture(l->target(3)).find("AppledItem3/" + std::to_string(design) + ".png"),
            std::string::npos);
  EXPECT_EQ(l->target(3)->getOpacity(), 255);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(l->nail(i)->getOpacity(), 255) << "nail " << i;
  EXPECT_NE(picture(l->nail(0)).find(salon->polish + std::to_string(colour) + "/0.png"),
            std::string::npos);

  // The photo: the camera, one capture of the screen once the bracelet was
  // on, then the gallery.
  auto captures = h->events("capture");
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].str("file"), "GalleryImageName.png");
  EXPECT_TRUE(captures[0].flag("ok"));
  EXPECT_GE(captures[0].t, landed[0]);
  EXPECT_AT(soundTimes("sounds/camera.mp3").at(0), offeredAt.at("photo"));
  auto saved = savePhotos();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_GE(saved[0].t, captures[0].t);

  // Done: the counter comes, and its first thing is offered 4/3 + 1 + 4/3 s on.
  double doneAt = offeredAt.at("done");
  EXPECT_AT(offeredAt.at(salon->firstPay), doneAt + k4by3 + 1 + k4by3);

  // The payment and the thank-you popup.
  double paid = 0;
  if (hands) {
    auto drops = soundTimes("sounds/put-in-bin.mp3");
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_AT(offeredAt.at("note 2"), drops[0] + 1.5);
    EXPECT_AT(offeredAt.at("note 3"), drops[1] + 1.5);
    paid = drops[2] + 1.5;
  } else {
    EXPECT_AT(offeredAt.at("item 2"), offeredAt.at("card") + 1.5);
    for (int j = 2; j <= 5; ++j)
      EXPECT_AT(offeredAt.at("item " + std::to_string(j + 1)),
                offeredAt.at("item " + std::to_string(j)) + 1)
          << j;
    // After the last item: its own 1 s, then the ending's 1.5 s.
    paid = offeredAt.at("item 6") + 1 + 1.5;
  }
  double thanks = soundTimes("sounds/popup-come.mp3").back();
  EXPECT_AT(thanks, paid + 1 + 2);
  double bye = soundTimes("sounds/ThanksPop/1.mp3").at(0);
  EXPECT_AT(bye, thanks + k4by3);
  EXPECT_AT(popups[0].t, bye + 2 + 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, EachSalon, ::testing::Values(5, 7),
                         [](const auto& info) { return info.param == 5 ? "Hands" : "Feet"; });

struct PhotoCase {
  int level;
  bool saves;
};
void PrintTo(const PhotoCase& c, std::ostream* os) {
  *os << "level " << c.level << (c.saves ? ", saved" : ", failed");
}
struct SalonPhoto : NailSalonTest, ::testing::WithParamInterface<PhotoCase> {};

// The camera does nothing until a picture is on; then one tap takes one
// photo, and nothing else answers until the capture is over. A saved one
// goes to the gallery and leaves the grid closed; one that failed gives back
// every button it hid, and the child can try again.
TEST_P(SalonPhoto, NeedsSomethingOnAndTakesOneCaptureAtATime) {
  start(GetParam().level, GetParam().saves);
  playTo("category 1");
  auto* l = level();
  eng::Vec2 camera = centre(l->photoButton());
  h->tap(camera);
  tapRow("category 1");
  ASSERT_TRUE(l->grid().isOpen());
  h->tap(camera); // the grid is open, but nothing is on yet
  EXPECT_FALSE(h->played("sounds/camera.mp3"));
  EXPECT_FALSE(h->first("capture"));

  h->tap(centre(cell(0, 0, 0)));
  ASSERT_TRUE(l->isSomethingApplied());
  h->advance(1);
  h->clearTrace();
  // Three taps in one frame: the camera, the camera again and category 2.
  h->touchBegin(camera, 1);
  h->touchEnd(camera, 1);
  h->touchBegin(camera, 2);
  h->touchEnd(camera, 2);
  h->touchBegin(centre(categoryButton(2)), 3);
  h->touchEnd(centre(categoryButton(2)), 3);
  h->step();
  EXPECT_TRUE(l->isCapturing());
  EXPECT_TRUE(l->photoFrame()->isVisible());
  h->step(3);
  EXPECT_EQ(soundTimes("sounds/camera.mp3").size(), 1u);
  EXPECT_EQ(h->events("capture").size(), 1u);
  EXPECT_FALSE(h->played(salon->chooses));
  EXPECT_EQ(l->grid().category, 0);

  EXPECT_FALSE(l->isCapturing());
  EXPECT_TRUE(l->isPhotoReady());
  EXPECT_FALSE(l->photoFrame()->isVisible());
  for (eng::Node* n : {l->homeButton(), l->nextButton(), l->photoButton(), categoryButton(1),
                       categoryButton(2), categoryButton(3), categoryButton(4)})
    EXPECT_TRUE(n->isVisible()) << n->getName();
  EXPECT_FALSE(l->grid().isOpen());
  EXPECT_EQ(savePhotos().size(), GetParam().saves ? 1u : 0u);
  // The camera works again.
  h->tap(camera);
  h->step(3);
  EXPECT_EQ(soundTimes("sounds/camera.mp3").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Captures, SalonPhoto,
                         ::testing::Values(PhotoCase{5, true}, PhotoCase{5, false},
                                           PhotoCase{7, true}, PhotoCase{7, false}),
                         [](const auto& info) {
                           return std::string(info.param.level == 5 ? "Hands" : "Feet") +
                                  (info.param.saves ? "Saved" : "Failed");
                         });

struct HiddenGridCase {
  int level;
  bool byPhoto; // else by the done button
};
void PrintTo(const HiddenGridCase& c, std::ostream* os) {
  *os << "level " << c.level << (c.byPhoto ? ", by a photo" : ", by done");
}
struct SalonHiddenGrid : NailSalonTest, ::testing::WithParamInterface<HiddenGridCase> {};

// The polish grid hidden by done or by a photo is closed: where its colours
// were, a tap picks none and brings no brush back, and where its arrow was
// the page does not turn.
TEST_P(SalonHiddenGrid, IsClosedAndItsArrowsWithIt) {
  start(GetParam().level);
  playTo("category 1");
  auto* l = level();
  if (GetParam().byPhoto) {
    tapRow("category 1");
    h->tap(centre(cell(0, 0, 0)));
    h->advance(1);
  }
  tapRow("category 4");
  ASSERT_TRUE(l->grid().isOpen());
  eng::Vec2 colour = centre(cell(3, 0, 0));
  eng::Vec2 arrow = centre(l->grid().arrows[0]);
  if (GetParam().byPhoto) {
    h->tap(centre(l->photoButton()));
    h->step(3);
    ASSERT_TRUE(h->first("capture"));
  } else {
    tapRow(NailColouringLevel::kDone);
    ASSERT_TRUE(h->advanceUntil([&] { return row(salon->firstPay).enabled; }, 5));
  }
  EXPECT_FALSE(l->grid().isOpen());
  h->clearTrace();
  h->tap(colour);
  h->tap(arrow);
  h->advance(1);
  EXPECT_FALSE(h->played(salon->voices + std::string("4.mp3")));
  EXPECT_FALSE(row(NailColouringLevel::kNailBrush).enabled);
  EXPECT_FALSE(l->nailBrush()->isVisible());
  EXPECT_EQ(l->grid().page, 0);
  EXPECT_FALSE(h->first("stop-effects"));
  if (!GetParam().byPhoto) {
    EXPECT_TRUE(row(salon->firstPay).enabled);
  }
}

INSTANTIATE_TEST_SUITE_P(Closers, SalonHiddenGrid,
                         ::testing::Values(HiddenGridCase{5, false}, HiddenGridCase{5, true},
                                           HiddenGridCase{7, false}, HiddenGridCase{7, true}),
                         [](const auto& info) {
                           return std::string(info.param.level == 5 ? "Hands" : "Feet") +
                                  (info.param.byPhoto ? "ByPhoto" : "ByDone");
                         });

// Home stores the level's number, so the map's hint stands at its row;
// next starts the level after it; and the level-up popup of the level
// before leads here.
TEST_P(EachSalon, HomeNextAndThePreviousPopup) {
  const int n = GetParam();
  start(n);
  ASSERT_TRUE(h->advanceUntil([&] { return level()->takesTouches(); }, 15));
  h->tap(centre(level()->homeButton()));
  EXPECT_EQ(h->settings().getIntegerForKey("HandPointerPosition", -1), n);
  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 2));
  auto* map = dynamic_cast<GamePlaySceneSelection*>(h->find("GamePlaySceneSelection"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->hintRow(), n);

  auto entered = [this](int number) {
    return bool(h->first("scene", [number](const eng::TraceRecord& r) {
      return r.str("name") == levels::className(number) && r.str("phase") == "enter";
    }));
  };
  start(n);
  ASSERT_TRUE(h->advanceUntil([&] { return level()->takesTouches(); }, 15));
  h->clearTrace();
  h->tap(centre(level()->nextButton()));
  h->advance(1);
  EXPECT_TRUE(entered(n + 1));

  h->clearTrace();
  h->run(screens::level(n - 1));
  h->advance(1);
  auto* before = dynamic_cast<LevelBase*>(h->find(levels::className(n - 1)));
  ASSERT_NE(before, nullptr);
  auto popup = LevelUp::createLevelUp(nullptr, before, n - 1);
  ASSERT_NE(popup, nullptr);
  before->addChild(popup, 20);
  popup->showLevel();
  h->advance(3);
  h->clearTrace();
  h->tap(centre(popup->panel()->getChildByName("next")));
  ASSERT_TRUE(h->advanceUntilEvent(
      "scene", [](const eng::TraceRecord& r) { return r.str("phase") == "ready"; }, 3));
  EXPECT_TRUE(entered(n));
  EXPECT_NE(level(), nullptr);
}

// ---------------------------------------------------------------- level 5

// The brush is held so that it overlaps one nail only: nail 0 from its
// left, nail 9 from its right. Each call is one move over it.
struct NailBrushing : NailSalonTest {
  eng::Vec2 over(int nail) {
    auto* l = level();
    eng::Rect n = l->boxInLayer(l->nail(nail));
    eng::Rect b = l->boxInLayer(l->nailBrush());
    eng::Vec2 at = l->nailBrush()->getPosition();
    double dx = nail == 0 ? n.minX() + 2 - b.maxX() : n.maxX() - 2 - b.minX();
    return {at.x + dx, at.y + (n.midY() - b.midY())};
  }
  void brush(int nail, int moves) {
    eng::Vec2 p = over(nail);
    for (int i = 0; i < moves; ++i) {
      h->touchMove(p + eng::Vec2{0, double(i % 2)});
      h->step();
    }
  }
};

// Moves are counted, two points of opacity each: 100 moves take nail 0 to
// 200, 50 take nail 9 to 100. A second colour then goes only on the nails
// below 200; nail 0 keeps the first, and is full after 115 moves in all and
// one more.
TEST_F(NailBrushing, SecondColourKeepsTheNailsBrushedFarEnough) {
  start(5);
  playTo("category 1");
  auto* l = level();
  tapRow("category 4");
  h->tap(centre(cell(3, 0, 0)));
  ASSERT_TRUE(l->nailBrush()->isVisible());
  h->touchBegin(centre(l->nailBrush()));
  h->step();
  brush(0, 100);
  brush(9, 50);
  h->touchEnd(over(9));
  h->step();
  EXPECT_EQ(l->nail(0)->getOpacity(), 200);
  EXPECT_EQ(l->nail(9)->getOpacity(), 100);
  for (int i = 1; i < 9; ++i) EXPECT_EQ(l->nail(i)->getOpacity(), 0) << i;

  tapRow("category 4");
  EXPECT_FALSE(l->nailBrush()->isVisible());
  h->tap(centre(cell(3, 0, 1)));
  EXPECT_NE(picture(l->nail(0)).find("RightHand/1/0.png"), std::string::npos);
  EXPECT_EQ(l->nail(0)->getOpacity(), 200);
  EXPECT_NE(picture(l->nail(9)).find("leftHand/2/4.png"), std::string::npos);
  EXPECT_EQ(l->nail(9)->getOpacity(), 0);
  EXPECT_NE(picture(l->nail(5)).find("leftHand/2/0.png"), std::string::npos);

  h->advance(0.5);
  h->touchBegin(centre(l->nailBrush()));
  h->step();
  brush(0, 15);
  EXPECT_EQ(l->nail(0)->getOpacity(), 230);
  brush(0, 1);
  EXPECT_EQ(l->nail(0)->getOpacity(), 255);
  h->touchEnd(over(0));
  h->step();
}

// The payment hint shows the first note's way as the counter comes, hides
// while a note is held, plays that note's way again after a miss, and the
// next note's 1.5 s after a drop. Notes out of turn stay put.
TEST_F(NailSalonTest, PaymentHintShowsEachNotesWay) {
  start(5);
  playTo("done");
  auto* l = dynamic_cast<GamePlayScenceNailColouring*>(level());
  ASSERT_NE(l, nullptr);
  eng::Node* hint = l->paymentHint();
  tapRow("done");
  ASSERT_TRUE(h->advanceUntil([&] { return row("note 1").enabled; }, 5));
  EXPECT_TRUE(autoplay::isShown(hint));
  EXPECT_EQ(l->hintTimeline()->currentAnimation(), "HandAni1");
  EXPECT_TRUE(l->hintTimeline()->isPlaying());

  eng::Node* note2 = row("note 2").node;
  eng::Vec2 slot2 = centre(row("note 2").targets.at(0).zone);
  h->drag(centre(note2), slot2);
  EXPECT_FALSE(h->played("sounds/put-in-bin.mp3"));
  EXPECT_TRUE(note2->isVisible());

  // A miss: held, the hint hides; let go, home in 0.3 s and its way again.
  eng::Node* note1 = row("note 1").node;
  h->touchBegin(centre(note1));
  h->step();
  EXPECT_FALSE(hint->isVisible());
  h->touchMove({320, 250});
  h->step();
  h->touchEnd({320, 250});
  h->step();
  h->advance(0.2);
  EXPECT_FALSE(hint->isVisible());
  h->advance(0.2);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(l->hintTimeline()->currentAnimation(), "HandAni1");
  EXPECT_NEAR(note1->getPosition().x, 551.23, 1e-6);
  EXPECT_NEAR(note1->getPosition().y, 447.54, 1e-6);

  // Paid: the hint goes, and comes with the second note's way 1.5 s later.
  h->drag(centre(note1), centre(row("note 1").targets.at(0).zone));
  ASSERT_TRUE(h->played("sounds/put-in-bin.mp3"));
  double drop = soundTimes("sounds/put-in-bin.mp3").at(0);
  EXPECT_FALSE(hint->isVisible());
  EXPECT_FALSE(l->hintTimeline()->isPlaying());
  ASSERT_TRUE(h->advanceUntil([&] { return row("note 2").enabled; }, 3));
  EXPECT_AT(now(), drop + 1.5);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(l->hintTimeline()->currentAnimation(), "HandAni2");
}

// ---------------------------------------------------------------- level 7

// Each payment item answers once and only in its turn; the hint hand hides
// at each tap and stands over the next item when it shows again.
TEST_F(NailSalonTest, FootPaymentItemsAnswerOnceInTurn) {
  start(7);
  playTo("card");
  auto* l = level();
  using Feet = GamePlayScenceFootNailColouring;
  tapRow(Feet::kPay[3]); // before its turn
  tapRow(Feet::kPay[1]);
  EXPECT_FALSE(row(Feet::kPay[1]).enabled);
  h->advance(1.4);
  EXPECT_FALSE(row(Feet::kPay[2]).enabled);
  EXPECT_FALSE(row(Feet::kPay[3]).enabled);
  ASSERT_TRUE(h->advanceUntil([&] { return row(Feet::kPay[2]).enabled; }, 1));
  EXPECT_TRUE(l->hintHand()->isVisible());

  const eng::Vec2 next[6] = {{}, {}, {90, 426}, {88, 451}, {262, 441}, {266, 387}};
  for (int j = 2; j <= 5; ++j) {
    SCOPED_TRACE(j);
    tapRow(Feet::kPay[j]);
    EXPECT_FALSE(row(Feet::kPay[j]).enabled);
    EXPECT_FALSE(l->hintHand()->isVisible());
    EXPECT_NEAR(l->hintHand()->getPosition().x, next[j].x, 1e-6);
    EXPECT_NEAR(l->hintHand()->getPosition().y, next[j].y, 1e-6);
    tapRow(Feet::kPay[j]); // again: nothing
    ASSERT_TRUE(h->advanceUntil([&] { return row(Feet::kPay[j + 1]).enabled; }, 2));
    EXPECT_TRUE(l->hintHand()->isVisible());
    EXPECT_FALSE(row(Feet::kPay[j]).enabled);
  }
}

// The design brush comes at (580, 308) but goes back to (580, 191); a new
// design picked while it glides puts it at its place again. The nail brush
// pulses alone, however quickly it is let go twice.
TEST_F(NailSalonTest, FootBrushesWaitWhereTheyShouldAndPulseOnce) {
  start(7);
  playTo("category 1");
  auto* l = level();
  auto at = [](eng::Node* n, eng::Vec2 p) {
    return std::abs(n->getPosition().x - p.x) < 1e-6 && std::abs(n->getPosition().y - p.y) < 1e-6;
  };
  eng::Node* design = l->designBrush();
  tapRow("category 3");
  h->tap(centre(cell(2, 0, 0)));
  EXPECT_TRUE(at(design, {580, 308}));
  h->touchBegin(centre(design));
  h->step();
  h->touchEnd(centre(design));
  h->step();
  tapRow("category 3"); // mid-glide
  h->tap(centre(cell(2, 0, 1)));
  h->advance(0.5);
  EXPECT_TRUE(design->isVisible());
  EXPECT_TRUE(at(design, {580, 308}));
  h->tap(centre(design));
  h->advance(0.5);
  EXPECT_TRUE(at(design, {580, 191}));

  eng::Node* brush = l->nailBrush();
  tapRow("category 4");
  EXPECT_FALSE(design->isVisible());
  h->tap(centre(cell(3, 0, 0)));
  EXPECT_TRUE(at(brush, {320.75, 325.35}));
  EXPECT_EQ(brush->getNumberOfRunningActions(), 1u); // the pulse
  h->touchBegin(centre(brush));
  h->step();
  EXPECT_EQ(brush->getNumberOfRunningActions(), 0u);
  EXPECT_DOUBLE_EQ(brush->getScale(), 1.0);
  h->touchEnd(centre(brush));
  h->step();
  h->tap(centre(brush)); // let go again within the glide's 0.3 s
  h->advance(1);
  EXPECT_TRUE(at(brush, {320.75, 325.35}));
  EXPECT_EQ(brush->getNumberOfRunningActions(), 1u);
  for (int i = 0; i < 20; ++i) {
    h->step();
    EXPECT_GE(brush->getScale(), 1.0 - 1e-9);
    EXPECT_LE(brush->getScale(), 1.1 + 1e-9);
  }
}

} // namespace
