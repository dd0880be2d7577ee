// What a level says and shows the child over its scene: the hint hand that
// points at what to do next, the spoken popups (a girl in a bubble who comes
// in, speaks with her lips moving and goes out), the five star bursts, and
// the level-up popup at the end.
#pragma once

#include "levels/Chains.h"

#include "engine/geometry.h"
#include "engine/timeline.h"

#include <functional>
#include <string>
#include <vector>

// Runs a timeline file on a node and keeps it where rows can name it by the
// node's path (the level's attachTimeline).
using AttachTimeline = std::function<eng::TimelinePtr(eng::Node*, const std::string&)>;

// The hint hand: "HandPointer", tapping for ever, unseen until a step shows
// it. The one place the hint is shown, hidden and moved.
class HintHand {
public:
  eng::Node* hintHand() const { return hand_; }
  // The point where the hand's finger taps, in world points.
  eng::Vec2 hintTip() const;
  // Where the hand comes from: its picture turned round the fingertip
  // (clockwise degrees), so the tip stays where it is.
  static constexpr double kHintFromAbove = 0, kHintFromBelowRight = 145, kHintFromBelowLeft = -145;

protected:
  // Takes the hand and its timeline: hidden, its tapping looped.
  void placeHintHand(eng::Node* hand, eng::TimelinePtr timeline);
  // The hint shown or hidden, or moved, now; the steps below do the same in
  // a chain.
  void setHintShown(bool shown);
  void setHintAt(eng::Vec2 position);
  // Turns the hand (see above).
  void setHintTurn(double degrees);
  StoryChains::Step showHint();
  StoryChains::Step hideHint();
  StoryChains::Step moveHint(eng::Vec2 position);
  StoryChains::Step moveHint(eng::Vec2 position, double turn);

  eng::Node* hintHost_ = nullptr; // where "HandPointer" is looked up (the scene root by default)
  eng::Node* hand_ = nullptr;
  eng::TimelinePtr handTimeline_;
};

class Popups {
public:
  // Popups and bursts go on `host`; their sounds through `music`; the bursts
  // run as a chain of `chains`; the level-up popup says level `level`.
  Popups(eng::Node& host, Music& music, StoryChains& chains, int level)
      : popupHost_(host), popupMusic_(music), popupChains_(chains), popupLevel_(level) {}

  eng::Node* popupBackground() const { return popupBg_; }
  // The five stars, one a second.
  void ExplosionParticalPlay();

protected:
  // The popup background `file` at (320, 480) and z `z`, holding popups
  // "Pop1" … "Pop<count>", popup N's timeline `prefix` + N + ".csb".
  void buildPopups(const std::string& file, int z, const std::string& prefix, int count,
                   const AttachTimeline& attach);
  // "CompletionEffect.csb" with its five stars, stopped.
  void buildCompletionEffect();

  // A spoken line: popup N comes in; its voice with a lip animation looped;
  // it stops at `frame` and goes out; it changes its text.
  StoryChains::Step popupCome(int n);
  StoryChains::Step popupSpeak(int n, const std::string& voice, const std::string& lipAnimation);
  StoryChains::Step popupOut(int n, int frame);
  StoryChains::Step popupText(int n, const std::string& animation);
  StoryChains::Step starBursts();
  StoryChains::Step showLevelUp();

  eng::Node* popupBg_ = nullptr;
  eng::TimelinePtr popupBgTimeline_;
  std::vector<eng::Node*> popups_;
  std::vector<eng::TimelinePtr> popupTimelines_;
  eng::Node* completion_ = nullptr;
  eng::ParticleSystem* stars_[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

private:
  eng::Node& popupHost_;
  Music& popupMusic_;
  StoryChains& popupChains_;
  int popupLevel_;
};
