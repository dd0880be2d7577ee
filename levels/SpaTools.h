// What the two spa levels (the hand spa and the foot spa) share: the nail
// cutter and nail filler on their close-up tray, two passes each; the rubs
// of the spa (a cream filled in, a towel or cotton clearing a mask away, a
// gel or scrub growing in); and the shower that rinses masks off while a
// wet one fades in.
//
// Tool passes, in the order the touches test them: cutter pass 1, filler
// pass 1, cutter pass 2, filler pass 2. The tray is held at the pass's rest
// frame (80, 320, 610, 840) and plays the pass's working animation; the tool
// snips or files to its repeating sound for 4.6666 s, the stars follow and
// the next pass is offered. While the cutter is in use its second pass may
// be replayed (it is offered again when the filler comes in); it is taken
// away once the filler starts, so the filing, and what follows it, run once.
#pragma once

#include "levels/LevelBase.h"

namespace spa {

// Mask cream: each move over a mask below 250 fills it by one, with the
// rub's sound every 40th move; then it is full (255).
inline RubRule creamOn(const char* sound, bool quiet) {
  return {.mode = RubRule::Mode::Fill, .limit = 250, .sound = sound, .quiet = quiet};
}
// Towel and cotton: each move over the mask above 20 clears it by one; then
// it is gone (0). After the shower 235 moves take the towel's mask from 255
// to 20 and the 236th ends the rub.
inline RubRule clearOff(const char* sound, bool quiet) {
  return {.mode = RubRule::Mode::Clear, .limit = 20, .sound = sound, .quiet = quiet};
}
// Gel and scrub: each move over a mask grows it by 0.004 (the scale), until
// it reaches full size after 250 moves; the rubbing sound loops from the
// first move after a pick and every sound stops when the item leaves a mask
// still growing.
inline RubRule growIn(const char* loopSound) {
  return {.mode = RubRule::Mode::Grow, .soundEvery = 0, .loopSound = loopSound, .quiet = true};
}

} // namespace spa

// The values of one level's nail tools.
struct NailTools {
  const char* trayFile = "";    // the tray's timeline, run on "NailCuttingBg"
  const char* cutterSound = ""; // repeated while the cutter snips
  const char* fillerSound = "sounds/nail-foil.mp3";
  const char* fillerComes = ""; // 1 s after the filler comes in
};

class SpaLevel : public LevelBase {
public:
  // The rows' labels of the four passes.
  static constexpr const char* kCutter1 = "cutter pass 1";
  static constexpr const char* kCutter2 = "cutter pass 2";
  static constexpr const char* kFiller1 = "filler pass 1";
  static constexpr const char* kFiller2 = "filler pass 2";

  // The four rows, for a level's table (they follow its items); the
  // walkthrough takes the passes in order right after the step `walkAfter`.
  template <class L> static std::vector<ActionRow<L>> toolRows(const char* walkAfter);

protected:
  SpaLevel(LevelLayout layout, NailTools tools) : LevelBase(std::move(layout)), tools_(tools) {}

  // Looks up the tray with its cutter and filler and runs their timelines
  // (after the scene root is loaded).
  void buildNailTools();
  // The first pass is offered: "sounds/…" is the level's call to cut.
  Step offerCutter(const std::string& sound);
  // A pass (1 cutter 1, 2 cutter 2, 3 filler 1, 4 filler 2).
  void toolPass(int pass);
  // What follows the last filing, 3 s after its stars.
  virtual std::vector<Step> afterNails() = 0;
  // The shower: the masks fade out and the wet one fades in, over 3 s.
  static Step rinse(std::vector<eng::Node*> washedOff, eng::Node* wet);

  eng::TimelinePtr nailTray_;

private:
  NailTools tools_;
  eng::TimelinePtr cutterTimeline_;
  eng::TimelinePtr fillerTimeline_;
  ChainHandle passes_[4];    // each pass's chain (a replayed pass stops the one before)
  ChainHandle toolLoops_[4]; // each pass's repeating tool sound
};

template <class L> std::vector<ActionRow<L>> SpaLevel::toolRows(const char* walkAfter) {
  using enum ActionKind;
  auto row = [](const char* label, const char* node, int rest, const char* plays, int pass,
                const char* after) {
    return ActionRow<L>{.label = label,
                        .kind = ToolPass,
                        .node = node,
                        .timeline = "NailCuttingBg",
                        .rest = rest,
                        .plays = plays,
                        .sound = "",
                        .number = pass,
                        .then = &SpaLevel::toolPass,
                        .walkAfter = after};
  };
  return {row(kCutter1, "NailCuttingBg/NailCutter", 80, "NailCutterWorking1", 1, walkAfter),
          row(kFiller1, "NailCuttingBg/NailFiller", 610, "NailFillerWorking1", 3, kCutter2),
          row(kCutter2, "NailCuttingBg/NailCutter", 320, "NailCutterWorking2", 2, kCutter1),
          row(kFiller2, "NailCuttingBg/NailFiller", 840, "NailFillerWorking2", 4, kFiller1)};
}
