// TCursorScope: the screen's cursor set for a scope and given back at its
// end, also when the scope is left by an exception.
#pragma once

#include "platform/forms/forms.h"

namespace editor {

class TCursorScope {
 public:
  explicit TCursorScope(plat::TCursor Cursor) {
    if (plat::Screen == nullptr) return;
    FSaved = plat::Screen->GetCursor();
    plat::Screen->SetCursor(Cursor);
    FSet = true;
  }
  ~TCursorScope() {
    if (FSet && plat::Screen != nullptr) plat::Screen->SetCursor(FSaved);
  }
  TCursorScope(const TCursorScope&) = delete;
  TCursorScope& operator=(const TCursorScope&) = delete;

 private:
  plat::TCursor FSaved = plat::crDefault;
  bool FSet = false;
};

}  // namespace editor
