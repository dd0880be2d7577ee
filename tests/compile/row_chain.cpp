// Whose member a row's chain may be: the row's own level's, or one of a class
// the level derives from. The RowChains test compiles this once for each
// ROW_CHAIN; a member of another level must not compile.
#include "levels/ActionTable.h"

struct Shared {
  void tidy() {}
};
struct LevelA : Shared {
  void done() {}
  void coin(int) {}
};
struct LevelB {
  void done() {}
};

const ActionRow<LevelA> row{.label = "coin", .then = ROW_CHAIN};
