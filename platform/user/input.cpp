// Input state shared by the queues: the pointer position, the key state,
// translation of keystrokes into characters, and the thread hooks.
#include <array>
#include <atomic>
#include <mutex>

#include "platform/user/internal/window.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

std::mutex gInputLock;
TPoint gCursor{0, 0};

}  // namespace

TPoint CursorPos() {
  std::lock_guard lock(gInputLock);
  return gCursor;
}

void CallHooksForSent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool otherThread) {}

bool FilterInputMessage(const MSG& msg) { return true; }

void MessageTaken(const MSG& msg) {}

void InputWindowGone(HWND hWnd) {}

}  // namespace plat::user

namespace plat {

BOOL TranslateMessage(const MSG* lpMsg) {
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  return FALSE;
}

}  // namespace plat
