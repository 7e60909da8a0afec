// TCursorScope: the screen's cursor set for a scope (the hourglass of a
// long operation) and given back at its end, also when the scope is left by
// an exception. Does nothing while no screen exists.
#pragma once

#include "platform/forms/forms.h"

namespace plat {

class TCursorScope {
 public:
  explicit TCursorScope(TCursor Cursor) {
    if (Screen == nullptr) return;
    FSaved = Screen->GetCursor();
    Screen->SetCursor(Cursor);
    FSet = true;
  }
  ~TCursorScope() {
    if (FSet && Screen != nullptr) Screen->SetCursor(FSaved);
  }
  TCursorScope(const TCursorScope&) = delete;
  TCursorScope& operator=(const TCursorScope&) = delete;

 private:
  TCursor FSaved = crDefault;
  bool FSet = false;
};

}  // namespace plat
