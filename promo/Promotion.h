// The promotion data: fetches the promotion server's two rule files once per
// launch, keeps the answers in stored settings and downloads the pictures
// they name into the writable folder. Lives for the whole run.
#pragma once

#include <string>

class Promotion {
public:
  static Promotion* instance();
  void callForLinks();

private:
  Promotion() = default;
};
