// The desktop benchmarks' wait for the program: its own loop runs until a
// condition holds, as the program's Run does, the idle step (OnIdle, then
// the actions brought up to date) after every burst of messages, sleeping
// between them so waiting costs no processor time.
#pragma once

#include <cstdint>

#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/user/queue.h"

namespace deskbench {

// Runs the program's loop until Done, at most Ms milliseconds; false when
// the time ran out first.
template <class TDone>
bool RunUntil(TDone Done, plat::DWORD Ms) {
  const uint64_t End = plat::GetTickCount64() + Ms;
  for (;;) {
    plat::Application->ProcessMessages();
    // An idle handler that asks to be called again is, before any wait.
    const bool Idle = plat::Application->DoIdle();
    if (Done()) return true;
    const uint64_t Now = plat::GetTickCount64();
    if (Now >= End) return false;
    if (Idle)
      plat::MsgWaitForMultipleObjects(0, nullptr, plat::FALSE, plat::DWORD(End - Now),
                                      plat::QS_ALLINPUT);
  }
}

}  // namespace deskbench
