// The parental gate: before a link leaves the game (a store page, the
// publisher's other apps, the privacy page) a grown-up's question, when the
// stored bool "parentalGate" is on (off when never written; the desktop
// program's --parental-gate writes it on, --no-parental-gate off).
//
// The question shows three digits written as words ("seven", "two",
// "five") over a keypad of digits: a child who cannot read yet cannot
// answer it. The right digits in order open the link; a wrong digit, the
// back button or the back key close the question and open nothing. While it
// is up it takes every touch and the back key, so nothing underneath reacts.
#pragma once

#include "engine/node.h"
#include "engine/timeline.h"

#include <array>
#include <functional>
#include <memory>

namespace eng {
class KeyListener;
} // namespace eng

class ParentalGate : public eng::Node {
public:
  static constexpr const char* kSettingKey = "parentalGate";
  static constexpr int kDigits = 3;

  static bool isOn();
  // Opens the link: at once when the gate is off; otherwise puts the
  // question over the running scene and opens it after the right answer.
  // `open` must hold what it needs by value: the screen that asked may be
  // gone by then.
  static void beforeLeaving(std::function<void()> open);
  // The question over the running scene, or none.
  static ParentalGate* shown();

  ~ParentalGate() override;

  // The digits to tap, in order (tests and the walkthrough read them).
  const std::array<int, kDigits>& answer() const { return answer_; }
  int entered() const { return entered_; }

  void keyTapped(int digit);
  void goBack();

private:
  bool init(std::function<void()> open);
  bool onTouchBegan(eng::Vec2 world);
  void close();

  std::function<void()> open_;
  std::array<int, kDigits> answer_{};
  int entered_ = 0;
  bool closed_ = false;
  eng::Node* board_ = nullptr;
  std::array<eng::Node*, 10> keys_{};
  eng::Node* back_ = nullptr;
  std::array<eng::Node*, kDigits> dots_{};
  eng::TimelinePtr timeline_;
  std::shared_ptr<eng::KeyListener> backKey_;
};
