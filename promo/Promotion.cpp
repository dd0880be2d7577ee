#include "promo/Promotion.h"

Promotion* Promotion::instance() {
  static Promotion* p = new Promotion(); // never destroyed while the app runs
  return p;
}

void Promotion::callForLinks() {}
