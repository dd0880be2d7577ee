// A level's story runs as timed chains: small steps (wait, a sound, show a
// node, play an animation) in order, run on the level's layer so that
// leaving the level stops them. `StoryChains` is the one place chains are
// started; the handle it gives stops that one chain (a tool's repeating
// sound, a girl's dance) without stopping the rest of the story.
#pragma once

#include "engine/action.h"
#include "engine/timeline.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Music;
namespace eng {
class Node;
class ParticleSystem;
} // namespace eng

class ChainHandle {
public:
  ChainHandle() = default;
  void stop();
  bool running() const;

private:
  friend class StoryChains;
  std::weak_ptr<eng::Action> action_;
  std::weak_ptr<eng::Node> host_;
};

class StoryChains {
public:
  using Step = eng::FinitePtr;

  // The chains run on `host`; their sounds go through `music`.
  StoryChains(eng::Node& host, Music& music) : chainHost_(host), chainMusic_(music) {}
  virtual ~StoryChains() = default;

  // Runs the steps in order on the host (so leaving stops them); the handle
  // stops this one chain.
  ChainHandle runChain(std::vector<Step> steps);
  ChainHandle runForever(std::vector<Step> steps);
  // Every six seconds one of the three expression sounds, picked at random.
  void startExpressionLoop();

  // ---- steps of a timed chain
  static Step wait(double seconds) { return eng::delay(seconds); }
  static Step then(std::function<void()> fn) { return eng::call(std::move(fn)); }
  Step sound(const std::string& file);
  Step loopedSound(const std::string& file);
  Step stopEffects();
  static Step show(eng::Node* node);
  static Step hide(eng::Node* node);
  // Starts a fade of the node to `opacity` over `seconds`; the chain goes on at once.
  static Step fade(eng::Node* node, double seconds, int opacity);
  static Step restart(eng::ParticleSystem* particles);
  static Step playOnce(const eng::TimelinePtr& tl, const std::string& animation);
  static Step playLooped(const eng::TimelinePtr& tl, const std::string& animation);
  // Stops what the timeline plays and holds the frame.
  static Step holdFrame(const eng::TimelinePtr& tl, int frame);

private:
  eng::Node& chainHost_;
  Music& chainMusic_;
};
