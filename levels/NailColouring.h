// The nail salon, shared by the hand (level 5) and foot (level 7) nail
// colouring levels: the free decoration with four categories of a choice
// grid (two pages of three cells each), where categories 1 and 2 fly a
// bracelet or ring onto its target, category 3's design is painted in with
// the design brush and category 4's colour onto the ten nails with the nail
// brush; the camera, which saves a photo to the gallery once something is
// applied; the done button, which ends the decoration and brings the
// payment; and the thank-you popup before the level-up popup.
//
// A level gives its node paths and values in a NailSalon, builds its nodes,
// calls buildSalon() and adds its own rows (the opening, the payment); it
// starts the decoration with decorationBegins() and ends the payment with
// thankYou().
#pragma once

#include "levels/LevelBase.h"

#include <array>
#include <string>
#include <vector>

struct NailSalon {
  // Node paths below the scene root.
  const char* designBrush = "Item1";
  const char* nailBrush = "Item2";
  const char* doneButton = "Item3";
  const char* grid = "grid";
  std::array<const char*, 3> targets{}; // "ApplyItem1" … "ApplyItem3"
  std::array<const char*, 4> categoryButtons{};
  std::array<const char*, 10> nails{};
  // The grid: a folder per category (cells under "Small/"), three places.
  std::array<const char*, 4> folders{};
  std::vector<eng::Vec2> places;
  // The polish of colour n for nail i: folder i < 5 ? 0 : 1, then n + "/" +
  // (i mod 5) + ".png".
  std::array<const char*, 2> polishFolders{};
  const char* categorySound = "Makeselection.mp3";
  const char* voice = ""; // + category (1 … 4) + ".mp3"
  // Where the brushes appear when their category is picked, glide back to
  // when let go, and rest (hidden) once finished.
  eng::Vec2 designBrushAt, designBrushHome;
  eng::Vec2 nailBrushAt, nailBrushHome, nailBrushRest;
  bool nailBrushPulses = false;   // the nail brush pulses while it waits
  bool quietWhenPainted = false;  // effects stop when the design or a nail is full
  const char* doneAnimation = ""; // played on the scene root by the done button
  // The walkthrough's decoration (categories 1 to 3, the design brush,
  // category 4, the nail brush, done) follows this step; "" for the table's
  // place.
  const char* walkFrom = "";
};

class NailColouringLevel : public LevelBase {
public:
  bool isSomethingApplied() const { return somethingApplied_; }
  eng::Node* designBrush() const { return designBrush_; }
  eng::Node* nailBrush() const { return nailBrush_; }
  eng::Node* nail(int i) const { return i >= 0 && i < 10 ? nails_[std::size_t(i)] : nullptr; }
  eng::Node* target(int n) const {
    return n >= 1 && n <= 3 ? targets_[std::size_t(n - 1)] : nullptr;
  }

  // Row labels, for the levels' walk orders and the tests.
  static const char* const kDesignBrush;
  static const char* const kNailBrush;
  static const char* const kDone;
  static const std::array<const char*, 4> kCategory;

protected:
  NailColouringLevel(LevelLayout layout, const NailSalon& salon)
      : LevelBase(std::move(layout)), salon_(salon) {}

  // Looks the salon's nodes up, builds the grid and adds the shared rows.
  void buildSalon();
  // The category buttons and the done button come.
  Step decorationBegins(const eng::TimelinePtr& buttons);
  // The payment is over: the panel goes, the thank-you popup speaks, then
  // the level-up popup.
  std::vector<Step> thankYou();
  // The done button's chain ends here: the level's payment begins.
  virtual void paymentBegins() = 0;

  bool photoAllowed() const override { return somethingApplied_; }
  bool levelTouchBegan(eng::Vec2 point) override;

  // Walkthrough steps for one pick, after its category's button: its grid's
  // page when the picture is on page 2, and the cell (whose label comes
  // back). The picks are given in the walkthrough's order.
  std::string walkPick(int category, int number);
  // The walkthrough's photo after the step `after`, once the picture of
  // category 1 or 2 just picked has landed, so that the photo shows it on
  // the hand or foot.
  void walkPhoto(int category, const std::string& after);

private:
  void chooseCategory(int n);
  void cellPicked(const ChoiceGrid::Pick& pick);
  void doneTapped();
  void designPainted();
  void nailsPainted();
  void brushPicked(int n);
  void brushReleased(int n);
  void pulseNailBrush();
  void putAway(eng::Node* brush);

  NailSalon salon_;
  eng::Node* designBrush_ = nullptr;
  eng::Node* nailBrush_ = nullptr;
  eng::Node* doneButton_ = nullptr;
  std::array<eng::Node*, 3> targets_{};
  std::array<eng::Node*, 10> nails_{};
  bool somethingApplied_ = false;
  bool touchClaimed_ = true; // cleared by a touch that only chose or turned the grid
  int walkPage_ = 0;         // the grid's page when the walkthrough's next pick comes
};
