#include "levels/SpaTools.h"

#include "engine/node.h"

namespace {
constexpr double kToolStarts = 0.5;    // after the tap, before the tool works
constexpr double kToolWorks = 4.6666;  // the tool loop
constexpr double kToolSound = 0.6666;  // one snip or stroke of the repeating sound
constexpr double kNextPassAfter = 1.0; // after the stars
constexpr double kAfterNails = 3.0;    // after the last filing's stars
} // namespace

void SpaLevel::buildNailTools() {
  eng::Node* tray = lookup(sceneRoot_, "NailCuttingBg");
  nailTray_ = attachTimeline(tray, tools_.trayFile);
  cutterTimeline_ = attachTimeline(lookup(tray, "NailCutter"), "SpaNailCutter.csb");
  fillerTimeline_ = attachTimeline(lookup(tray, "NailFiller"), "SpaNailFiller.csb");
}

LevelBase::Step SpaLevel::offerCutter(const std::string& callSound) {
  return then([this, callSound] {
    playEffect(callSound);
    nailTray_->play("NailCutterAni1", true);
    offer(action(kCutter1));
  });
}

LevelBase::Step SpaLevel::rinse(std::vector<eng::Node*> washedOff, eng::Node* wet) {
  return then([washedOff, wet] {
    for (eng::Node* n : washedOff)
      if (n) n->runAction(eng::fadeTo(3, 0));
    if (wet) wet->runAction(eng::fadeTo(3, 255));
  });
}

void SpaLevel::toolPass(int pass) {
  const bool cutter = pass <= 2;
  const eng::TimelinePtr& tool = cutter ? cutterTimeline_ : fillerTimeline_;
  const std::string toolAnimation = cutter ? "NailCutterAni" : "NailFillerAni";
  const std::string toolSound = cutter ? tools_.cutterSound : tools_.fillerSound;
  const int i = pass - 1;
  // A replayed pass starts over: what its last run had still to do goes.
  passes_[i].stop();
  toolLoops_[i].stop();
  // The cutter is put away once the filing starts; while the cutter works
  // the filing is not offered.
  if (pass == 3) offer(action(kCutter2), false);
  if (pass == 2) offer(action(kFiller1), false);

  std::vector<Step> steps = {
      wait(kToolStarts), then([this, i, tool, toolAnimation, toolSound] {
        tool->play(toolAnimation, true);
        toolLoops_[i] = runForever({sound(toolSound), wait(kToolSound), stopEffects()});
      }),
      wait(kToolWorks), then([this, i, tool] {
        tool->pause();
        tool->gotoFrameAndPause(0);
        toolLoops_[i].stop();
      }),
      starBursts()};
  switch (pass) {
  case 1:
    steps.insert(steps.end(),
                 {wait(kNextPassAfter), playLooped(nailTray_, "NailCutterAni2"), enable(kCutter2)});
    break;
  case 2:
    steps.insert(steps.end(), {wait(kNextPassAfter), playOnce(nailTray_, "NailFillerComing"),
                               enable(kCutter2), wait(1), sound(tools_.fillerComes),
                               playLooped(nailTray_, "NailFillerAni1"), enable(kFiller1)});
    break;
  case 3:
    steps.insert(steps.end(),
                 {wait(kNextPassAfter), playLooped(nailTray_, "NailFillerAni2"), enable(kFiller2)});
    break;
  default: {
    steps.push_back(wait(kAfterNails));
    auto rest = afterNails();
    steps.insert(steps.end(), rest.begin(), rest.end());
  }
  }
  passes_[i] = runChain(std::move(steps));
}
