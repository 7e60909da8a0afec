// The progress record every codec receives, and the codecs' contract with
// it: report Trunc(RowCounter x PerRow) only when a handler is assigned,
// test the abort flag between rows and stop once it is set, and signal a
// failure by setting the flag rather than by raising.
#pragma once

#include <cmath>

#include "imaging/core/px_types.h"

namespace imaging {

struct TPxCodecProgress {
  TPxProgressEvent OnProgress;  // the component's OnProgress, or empty
  TObject* Sender = nullptr;    // the component; empty in parameters-only reads
  Integer RowCounter = 0;       // rows (or other units) done, kept by the codec
  double PerRow = 0;            // percent one row is worth (100 / rows)
  double PerStrip = 0;          // percent one strip is worth, for strip readers
  bool* AbortFlag = nullptr;    // the component's abort flag

  // The flag may be raised from another thread while a background call
  // runs (TPictorIO::WaitThreads), hence the atomic access.
  bool Aborting() const {
    return AbortFlag != nullptr && AbortFlagSet(*AbortFlag);
  }
  // Raises the flag; the flag is never cleared by a codec.
  void Abort() const {
    if (AbortFlag != nullptr) SetAbortFlag(*AbortFlag, true);
  }
  void DoProgress(Integer Per) const {
    if (OnProgress) OnProgress(Sender, Per);
  }
  // Reports Trunc(RowCounter x PerRow).
  void DoRowProgress() const { DoProgress(static_cast<Integer>(std::trunc(RowCounter * PerRow))); }
};

}  // namespace imaging
