// Message queues: one per thread, made on first use. Sending, posting,
// peeking, getting, translating and dispatching; nested loops; timers on the
// runtime's clock. Every loop and every message wait serves the same things:
// messages other threads send, synchronised calls of worker threads (on the
// main thread), due timers and pending paints.
#pragma once

#include <functional>

#include "platform/user/user.h"

namespace plat {

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};
using TMsg = MSG;

// Framework messages.
enum : UINT {
  CM_BASE = 0xB000,
  CM_ACTIVATE = CM_BASE + 0,
  CM_DEACTIVATE = CM_BASE + 1,
  CM_MOUSEENTER = CM_BASE + 0x13,
  CM_MOUSELEAVE = CM_BASE + 0x14,
  CN_BASE = 0xBC00,
};

// Same thread: calls the procedure at once. Another thread's window: waits
// until that thread serves the message in a loop or message wait, serving
// the messages sent to this thread meanwhile. 0 for a window that is gone or
// whose thread has ended.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Like SendMessage, with a limit in clock time; FALSE on time-out or failure.
enum : UINT { SMTO_NORMAL = 0, SMTO_BLOCK = 1, SMTO_ABORTIFHUNG = 2 };
LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                           UINT uTimeout, DWORD_PTR* lpdwResult);
// Does not wait for the answer.
BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Whether the message being handled was sent from another thread.
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT lResult);

// Never block; safe from any thread. FALSE for a window that is gone.
// HWND_BROADCAST posts to every top-level window.
BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);

enum : UINT {
  PM_NOREMOVE = 0x0000,
  PM_REMOVE = 0x0001,
  PM_NOYIELD = 0x0002,
};
// Order: sent messages are served first; then posted messages (and input),
// WM_QUIT, WM_PAINT for a window with an update region, WM_TIMER for a due
// timer. hWnd limits to a window and its children (nil: any, including
// thread messages); the range to message numbers (0, 0: all). WM_QUIT is
// returned whatever the filter.
BOOL PeekMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// 0 for WM_QUIT, -1 for a window filter that is not a window.
BOOL GetMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Key messages give WM_CHAR or WM_SYSCHAR posted at the front of the queue.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the procedure of the message's window; a WM_TIMER with a TIMERPROC
// in lParam calls that instead.
LRESULT DispatchMessage(const MSG* lpMsg);
// Waits until something arrives for the thread.
BOOL WaitMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();
LPARAM GetMessageExtraInfo();

enum : DWORD {
  QS_KEY = 0x0001,
  QS_MOUSEMOVE = 0x0002,
  QS_MOUSEBUTTON = 0x0004,
  QS_POSTMESSAGE = 0x0008,
  QS_TIMER = 0x0010,
  QS_PAINT = 0x0020,
  QS_SENDMESSAGE = 0x0040,
  QS_HOTKEY = 0x0080,
  QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON,
  QS_INPUT = QS_MOUSE | QS_KEY,
  QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY,
  QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE,
};
enum : DWORD { MWMO_WAITALL = 1, MWMO_ALERTABLE = 2, MWMO_INPUTAVAILABLE = 4 };
// Waits for the handles or for queue activity of the kinds in dwWakeMask;
// WAIT_OBJECT_0 + nCount means the queue. Messages sent by other threads
// are served inside the wait (they never end it unless QS_SENDMESSAGE is
// asked), and so are synchronised calls on the main thread.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                DWORD dwMilliseconds, DWORD dwWakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                  DWORD dwWakeMask, DWORD dwFlags);
// The kinds of messages waiting (high word: all, low word: new).
DWORD GetQueueStatus(UINT flags);

// Timers. A window timer delivers WM_TIMER with its id; SetTimer on an
// existing id restarts it. A thread timer (nil window) gets a new id and
// calls its TIMERPROC through DispatchMessage. Intervals under 10 ms count
// as 10.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// Also removes a WM_TIMER of the timer that waits in the queue.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Serves everything waiting (sent, posted, paints, due timers, synchronised
// calls) without blocking; returns whether anything was handled.
bool ProcessPendingMessages();

}  // namespace plat
