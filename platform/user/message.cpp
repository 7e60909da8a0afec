// Message queues, sending across threads, loops, waits and timers.
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/rtl/clock.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/thread.h"
#include "platform/user/backend.h"
#include "platform/user/internal/window.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

struct TQueue;

struct TSent {
  HWND Wnd = nullptr;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  bool Done = false;    // under the receiver's lock
  bool Failed = false;  // the receiver ended before answering
  bool Notify = false;  // nobody waits for the answer
  std::shared_ptr<TQueue> Sender;
};
using PSent = std::shared_ptr<TSent>;

struct TTimer {
  HWND Wnd = nullptr;
  UINT_PTR Id = 0;
  UINT Interval = 0;
  uint64_t Due = 0;
  TIMERPROC Proc = nullptr;
};

struct TQueue {
  DWORD ThreadId = 0;
  HANDLE Event = nullptr;  // auto-reset: something arrived
  std::mutex Lock;
  std::deque<MSG> Posted;
  std::deque<PSent> Incoming;
  bool Quit = false;
  int QuitCode = 0;
  bool Alive = true;
  std::vector<TTimer> Timers;
  UINT_PTR NextThreadTimer = 1;
  DWORD NewBits = 0;  // kinds of messages arrived since the last look

  TQueue() { Event = CreateEvent(nullptr, FALSE, FALSE, nullptr); }
  ~TQueue() { CloseHandle(Event); }
  void Wake() {
    SetEvent(Event);
    // The main thread may be asleep in the desktop's event wait; one that
    // posts to itself is not, and looks at its queue before it waits.
    if (ThreadId == MainThreadID() && BackendRunsWaits() && GetCurrentThreadId() != ThreadId)
      Backend().WakeEvents();
  }
};
using PQueue = std::shared_ptr<TQueue>;

struct TQueues {
  std::mutex Lock;
  std::map<DWORD, PQueue> ByThread;
};
TQueues& Queues() {
  static TNeverDestroyed<TQueues> q;
  return *q;
}

PQueue QueueOf(DWORD threadId) {
  std::lock_guard lock(Queues().Lock);
  auto it = Queues().ByThread.find(threadId);
  return it == Queues().ByThread.end() ? nullptr : it->second;
}

// Ends a thread's queue with the thread: senders waiting on it are let go,
// and the thread's windows leave the table quietly. The main thread's ends
// only as the process exits, maybe from inside a call that holds the locks
// this would take, while other threads still post and send to it: it stays.
struct TQueueHolder {
  PQueue Queue;
  ~TQueueHolder() {
    if (!Queue || Queue->ThreadId == MainThreadID()) return;
    std::deque<PSent> pending;
    {
      std::lock_guard lock(Queues().Lock);
      Queues().ByThread.erase(Queue->ThreadId);
    }
    {
      std::lock_guard lock(Queue->Lock);
      Queue->Alive = false;
      pending.swap(Queue->Incoming);
      for (auto& s : pending) {
        s->Done = true;
        s->Failed = true;
      }
    }
    for (auto& s : pending)
      if (s->Sender) s->Sender->Wake();
    ThreadEnded(Queue->ThreadId);
  }
};

thread_local TQueueHolder tQueue;
// The cross-thread message being handled on this thread, if any.
thread_local TSent* tCurrentSent = nullptr;
thread_local DWORD tMessageTime = 0;
thread_local TPoint tMessagePos;

std::once_flag gWakeHookOnce;

TQueue& Current() {
  if (!tQueue.Queue) {
    auto q = std::make_shared<TQueue>();
    q->ThreadId = GetCurrentThreadId();
    {
      std::lock_guard lock(Queues().Lock);
      Queues().ByThread[q->ThreadId] = q;
    }
    tQueue.Queue = q;
    if (q->ThreadId == MainThreadID())
      std::call_once(gWakeHookOnce, [] {
        SetWakeMainThread([] {
          if (PQueue main = QueueOf(MainThreadID())) main->Wake();
        });
      });
  }
  return *tQueue.Queue;
}

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID(); }

// Answers a sent message and lets its sender go.
void Reply(TQueue& q, TSent& s, LRESULT result) {
  std::shared_ptr<TQueue> sender;
  {
    std::lock_guard lock(q.Lock);
    if (s.Done) return;
    s.Result = result;
    s.Done = true;
    sender = s.Sender;
  }
  if (sender) sender->Wake();
}

// Serves the messages other threads sent to this one. Returns whether any
// was served.
bool ServeSent() {
  TQueue& q = Current();
  bool any = false;
  for (;;) {
    PSent s;
    {
      std::lock_guard lock(q.Lock);
      if (q.Incoming.empty()) break;
      s = q.Incoming.front();
      q.Incoming.pop_front();
    }
    any = true;
    struct TGuard {
      TQueue& Q;
      PSent S;
      TSent* Saved;
      ~TGuard() {
        tCurrentSent = Saved;
        Reply(Q, *S, 0);  // an exception or a vanished window still frees the sender
      }
    } guard{q, s, tCurrentSent};
    tCurrentSent = s.get();
    PWnd w = FindWnd(s->Wnd);
    if (w && w->ThreadId == q.ThreadId) {
      CallHooksForSent(s->Wnd, s->Msg, s->WParam, s->LParam, true);
      LRESULT r = CallWndProc(w, s->Msg, s->WParam, s->LParam);
      Reply(q, *s, r);
    }
  }
  return any;
}

// The things every loop serves before it looks at its queue.
void ServeBackground() {
  ServeSent();
  if (OnMainThread()) CheckSynchronize();
  CaretTick();
}

bool MatchesWindow(HWND msgWnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return msgWnd == nullptr;
  return msgWnd == filter || IsChild(filter, msgWnd);
}

bool MatchesRange(UINT m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return m >= lo && m <= hi;
}

uint64_t Now() { return GetTickCount64(); }

// Milliseconds until the next timer of the queue is due, or the caret
// blinks (INFINITE: neither).
DWORD UntilNextTimer(TQueue& q) {
  DWORD caret = UntilCaretBlink();
  std::lock_guard lock(q.Lock);
  if (q.Timers.empty()) return caret;
  uint64_t now = Now();
  uint64_t next = UINT64_MAX;
  for (auto& t : q.Timers) next = std::min(next, t.Due);
  return std::min(caret, next <= now ? 0 : DWORD(std::min<uint64_t>(next - now, 0x7FFFFFFF)));
}

// Waits for the queue's event (and the handles, and the synchronisation
// event on the main thread) for at most timeout ms. Returns the index of a
// signalled handle, count for the queue, or WAIT_TIMEOUT.
DWORD WaitQueue(TQueue& q, DWORD count, const HANDLE* handles, DWORD timeout) {
  std::vector<HANDLE> all(handles, handles + count);
  all.push_back(q.Event);
  bool main = OnMainThread();
  if (main) all.push_back(SyncEvent());
  auto result = [count](DWORD r) {
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return r;
    DWORD i = r - WAIT_OBJECT_0;
    return i < count ? i : count;
  };
  if (!main || !BackendRunsWaits())
    return result(WaitForMultipleObjects(DWORD(all.size()), all.data(), FALSE, timeout));
  // The desktop's events arrive in its own wait. Queue wake-ups reach it
  // through WakeEvents; the caller's handles do not, so they are looked at
  // again every few milliseconds.
  TUserBackend& desktop = Backend();
  uint64_t deadline = timeout == INFINITE ? UINT64_MAX : Now() + timeout;
  for (;;) {
    desktop.PumpEvents();
    DWORD r = WaitForMultipleObjects(DWORD(all.size()), all.data(), FALSE, 0);
    if (r != WAIT_TIMEOUT) return result(r);
    uint64_t now = Now();
    if (now >= deadline) return WAIT_TIMEOUT;
    DWORD slice = deadline == UINT64_MAX ? INFINITE : DWORD(std::min<uint64_t>(deadline - now, 0x7FFFFFFF));
    if (count) slice = std::min<DWORD>(slice, 10);
    desktop.WaitEvents(slice);
  }
}

// Keystrokes and mouse input: taking them moves the thread's key state.
bool IsInputMessage(const MSG& m) {
  return (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
         (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST);
}

// Called on the queue's own thread.
bool TakePosted(TQueue& q, MSG* msg, HWND filter, UINT lo, UINT hi, bool remove) {
  std::lock_guard lock(q.Lock);
  for (auto it = q.Posted.begin(); it != q.Posted.end();) {
    if (it->hwnd && !IsWindow(it->hwnd)) {  // its window is gone
      // A key or button released for a window that has gone is still up:
      // the keyboard's state does not depend on whom the input was for.
      MessageTaken(*it);
      it = q.Posted.erase(it);
      continue;
    }
    if (MatchesWindow(it->hwnd, filter) && MatchesRange(it->message, lo, hi)) {
      *msg = *it;
      if (remove) q.Posted.erase(it);
      return true;
    }
    ++it;
  }
  return false;
}

bool TakeTimer(TQueue& q, MSG* msg, HWND filter, UINT lo, UINT hi, bool remove) {
  if (!MatchesRange(WM_TIMER, lo, hi)) return false;
  TPoint pt = CursorPos();  // before the queue lock: the input lock is never taken under it
  std::lock_guard lock(q.Lock);
  uint64_t now = Now();
  TTimer* best = nullptr;
  for (auto& t : q.Timers)
    if (t.Due <= now && MatchesWindow(t.Wnd, filter) && (!best || t.Due < best->Due)) best = &t;
  if (!best) return false;
  msg->hwnd = best->Wnd;
  msg->message = WM_TIMER;
  msg->wParam = best->Id;
  msg->lParam = reinterpret_cast<LPARAM>(best->Proc);
  msg->time = DWORD(now);
  msg->pt = pt;
  if (remove) best->Due = now + best->Interval;  // missed periods make one message
  return true;
}

DWORD StatusBits(TQueue& q) {
  DWORD bits = 0;
  {
    std::lock_guard lock(q.Lock);
    if (!q.Incoming.empty()) bits |= QS_SENDMESSAGE;
    for (auto& m : q.Posted) {
      if (m.hwnd && IsInputMessage(m) && !IsWindow(m.hwnd)) continue;  // waits for its turn to go
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) bits |= QS_KEY;
      else if (m.message == WM_MOUSEMOVE) bits |= QS_MOUSEMOVE;
      else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) bits |= QS_MOUSEBUTTON;
      else bits |= QS_POSTMESSAGE;
    }
    if (q.Quit) bits |= QS_POSTMESSAGE;
    uint64_t now = Now();
    for (auto& t : q.Timers)
      if (t.Due <= now) bits |= QS_TIMER;
  }
  if (FindPaintWindow(q.ThreadId, nullptr)) bits |= QS_PAINT;
  return bits;
}

// Queues a message; at the front for translated characters.
BOOL PostTo(const PQueue& q, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
            bool front = false) {
  MSG m;
  m.hwnd = hWnd;
  m.message = Msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = CursorPos();
  {
    std::lock_guard lock(q->Lock);
    if (!q->Alive) return FALSE;
    if (front) q->Posted.push_front(m);
    else q->Posted.push_back(m);
    q->NewBits |= front ? DWORD(QS_KEY) : DWORD(QS_POSTMESSAGE);
  }
  q->Wake();
  return TRUE;
}

}  // namespace

void EnsureQueue() { Current(); }

void PostFront(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (PQueue q = QueueOf(GetWindowThreadProcessId(hWnd, nullptr)))
    PostTo(q, hWnd, msg, wParam, lParam, true);
}

void WakeThread(DWORD threadId) {
  if (PQueue q = QueueOf(threadId)) q->Wake();
}

void WindowGone(TWnd& w) {
  PQueue q = QueueOf(w.ThreadId);
  if (q) {
    std::lock_guard lock(q->Lock);
    auto& t = q->Timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const TTimer& x) { return x.Wnd == w.Handle; }),
            t.end());
    // Input for the window stays until its turn comes, when it goes
    // (TakePosted) moving the key state as taking it would have.
    auto& p = q->Posted;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const MSG& m) { return m.hwnd == w.Handle && !IsInputMessage(m); }),
            p.end());
  }
  InputWindowGone(w.Handle);
  CaretWindowGone(w.Handle);
}

}  // namespace plat::user

namespace plat {

using namespace user;

// Sending -----------------------------------------------------------------------

namespace {

LRESULT SendCore(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool notify,
                 bool* ok) {
  *ok = false;
  PWnd w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  TQueue& self = Current();
  if (w->ThreadId == self.ThreadId) {
    CallHooksForSent(hWnd, Msg, wParam, lParam, false);
    LRESULT r = CallWndProc(w, Msg, wParam, lParam);
    *ok = true;
    return r;
  }
  PQueue target = QueueOf(w->ThreadId);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto s = std::make_shared<TSent>();
  s->Wnd = hWnd;
  s->Msg = Msg;
  s->WParam = wParam;
  s->LParam = lParam;
  s->Notify = notify;
  if (!notify) s->Sender = tQueue.Queue;
  {
    std::lock_guard lock(target->Lock);
    if (!target->Alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target->Incoming.push_back(s);
    target->NewBits |= QS_SENDMESSAGE;
  }
  target->Wake();
  if (notify) {
    *ok = true;
    return 0;
  }
  uint64_t deadline = timeout == INFINITE ? UINT64_MAX : Now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(target->Lock);
      if (s->Done) {
        *ok = !s->Failed;
        if (s->Failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return s->Result;
      }
    }
    // Serve what others send meanwhile, so two threads sending to each
    // other never lock up.
    ServeBackground();
    {
      std::lock_guard lock(target->Lock);
      if (s->Done) continue;
    }
    uint64_t now = Now();
    if (now >= deadline) {
      std::lock_guard lock(target->Lock);
      if (s->Done) continue;
      s->Sender = nullptr;  // the answer, if any, goes nowhere
      s->Done = true;
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
    DWORD wait = deadline == UINT64_MAX ? INFINITE : DWORD(deadline - now);
    WaitQueue(self, 0, nullptr, wait);
  }
}

}  // namespace

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  bool ok;
  if (hWnd == HWND_BROADCAST) {
    std::vector<HWND> list;
    {
      std::lock_guard lock(TreeLock());
      list = DesktopLocked()->Children;
    }
    for (HWND h : list) SendCore(h, Msg, wParam, lParam, INFINITE, false, &ok);
    return 0;
  }
  return SendCore(hWnd, Msg, wParam, lParam, INFINITE, false, &ok);
}

LRESULT SendMessageTimeout(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                           UINT uTimeout, DWORD_PTR* lpdwResult) {
  bool ok;
  LRESULT r = SendCore(hWnd, Msg, wParam, lParam, uTimeout, false, &ok);
  if (lpdwResult) *lpdwResult = DWORD_PTR(r);
  return ok;
}

BOOL SendNotifyMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  bool ok;
  SendCore(hWnd, Msg, wParam, lParam, INFINITE, true, &ok);
  return ok;
}

BOOL InSendMessage() { return tCurrentSent != nullptr; }

BOOL ReplyMessage(LRESULT lResult) {
  if (!tCurrentSent) return FALSE;
  Reply(Current(), *tCurrentSent, lResult);
  return TRUE;
}

// Posting ------------------------------------------------------------------------

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return PostThreadMessage(GetCurrentThreadId(), Msg, wParam, lParam);
  if (hWnd == HWND_BROADCAST) {
    std::vector<HWND> list;
    {
      std::lock_guard lock(TreeLock());
      list = DesktopLocked()->Children;
    }
    for (HWND h : list) PostMessage(h, Msg, wParam, lParam);
    return TRUE;
  }
  DWORD thread;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndOrFailLocked(hWnd);
    if (!w) return FALSE;
    thread = w->ThreadId;
  }
  PQueue q = QueueOf(thread);
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostTo(q, hWnd, Msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (idThread == GetCurrentThreadId()) Current();
  PQueue q = QueueOf(idThread);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(q, nullptr, Msg, wParam, lParam);
}

void PostQuitMessage(int nExitCode) {
  TQueue& q = Current();
  {
    std::lock_guard lock(q.Lock);
    q.Quit = true;
    q.QuitCode = nExitCode;
  }
  q.Wake();
}

// Getting ----------------------------------------------------------------------------

BOOL PeekMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  TQueue& q = Current();
  if (BackendRunsWaits() && OnMainThread()) Backend().PumpEvents();
  ServeBackground();
  bool remove = wRemoveMsg & PM_REMOVE;
  {
    std::lock_guard lock(q.Lock);
    q.NewBits = 0;
  }
  bool got = false;
  while (!got) {
    got = TakePosted(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove);
    if (!got) break;
    // A keystroke the keyboard hook eats never reaches the caller, but the
    // key still went down or up: the thread's key state follows it, as it
    // does for every keystroke taken from the queue.
    if (remove && !FilterInputMessage(*lpMsg)) {
      MessageTaken(*lpMsg);
      got = false;
    } else {
      break;
    }
  }
  if (!got) {
    std::lock_guard lock(q.Lock);
    if (q.Quit) {
      *lpMsg = MSG{};
      lpMsg->message = WM_QUIT;
      lpMsg->wParam = WPARAM(q.QuitCode);
      lpMsg->time = GetTickCount();
      if (remove) q.Quit = false;
      got = true;
    }
  }
  if (!got && MatchesRange(WM_PAINT, wMsgFilterMin, wMsgFilterMax)) {
    if (HWND p = FindPaintWindow(q.ThreadId, hWnd == reinterpret_cast<HWND>(-1) ? nullptr : hWnd);
        p && hWnd != reinterpret_cast<HWND>(-1)) {
      *lpMsg = MSG{};
      lpMsg->hwnd = p;
      lpMsg->message = WM_PAINT;
      lpMsg->time = GetTickCount();
      lpMsg->pt = CursorPos();
      got = true;
    }
  }
  if (!got) got = TakeTimer(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove);
  if (got && remove) {
    tMessageTime = lpMsg->time;
    tMessagePos = lpMsg->pt;
    MessageTaken(*lpMsg);
  }
  return got;
}

BOOL GetMessage(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) return -1;
  if (hWnd && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  TQueue& q = Current();
  for (;;) {
    if (PeekMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
      return lpMsg->message != WM_QUIT;
    WaitQueue(q, 0, nullptr, UntilNextTimer(q));
  }
}

BOOL WaitMessage() {
  TQueue& q = Current();
  for (;;) {
    ServeBackground();
    DWORD bits;
    {
      std::lock_guard lock(q.Lock);
      bits = q.NewBits;
      q.NewBits = 0;
    }
    if (bits & ~QS_SENDMESSAGE) return TRUE;
    if (StatusBits(q) & (QS_TIMER | QS_PAINT)) return TRUE;
    WaitQueue(q, 0, nullptr, UntilNextTimer(q));
  }
}

DWORD GetMessageTime() { return tMessageTime; }
DWORD GetMessagePos() { return MAKELONG(WORD(tMessagePos.X), WORD(tMessagePos.Y)); }
LPARAM GetMessageExtraInfo() { return 0; }

LRESULT DispatchMessage(const MSG* lpMsg) {
  if (!lpMsg) return 0;
  if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
    // Only the procedure of a live timer of this thread is called, never an
    // address that came in a posted message.
    TQueue& q = Current();
    TIMERPROC proc = nullptr;
    {
      std::lock_guard lock(q.Lock);
      for (auto& t : q.Timers)
        if (t.Wnd == lpMsg->hwnd && t.Id == lpMsg->wParam &&
            reinterpret_cast<LPARAM>(t.Proc) == lpMsg->lParam)
          proc = t.Proc;
    }
    if (proc) proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
    return 0;
  }
  PWnd w = FindWnd(lpMsg->hwnd);
  if (!w || w->ThreadId != GetCurrentThreadId()) return 0;
  return CallWndProc(w, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

bool ProcessPendingMessages() {
  bool any = false;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    any = true;
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));  // for the loop outside
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return any;
}

// Waits ------------------------------------------------------------------------------------

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                  DWORD dwWakeMask, DWORD dwFlags) {
  if (nCount > MAXIMUM_WAIT_OBJECTS - 2 || (nCount && !pHandles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  TQueue& q = Current();
  bool waitAll = dwFlags & MWMO_WAITALL;
  uint64_t deadline = dwMilliseconds == INFINITE ? UINT64_MAX : Now() + dwMilliseconds;
  for (;;) {
    bool served = ServeSent();
    if (OnMainThread()) CheckSynchronize();
    CaretTick();
    if (served && (dwWakeMask & QS_SENDMESSAGE)) return WAIT_OBJECT_0 + nCount;
    DWORD bits;
    {
      std::lock_guard lock(q.Lock);
      bits = q.NewBits;
    }
    if (dwFlags & MWMO_INPUTAVAILABLE) bits |= StatusBits(q);
    else bits |= StatusBits(q) & (QS_TIMER | QS_PAINT);
    if (bits & dwWakeMask & ~QS_SENDMESSAGE) {
      std::lock_guard lock(q.Lock);
      q.NewBits = 0;
      return WAIT_OBJECT_0 + nCount;
    }
    if (nCount) {
      DWORD r = WaitForMultipleObjects(nCount, pHandles, waitAll, 0);
      if (r == WAIT_FAILED) return WAIT_FAILED;
      if (r != WAIT_TIMEOUT) return r;
    }
    uint64_t now = Now();
    if (now >= deadline) return WAIT_TIMEOUT;
    DWORD wait = deadline == UINT64_MAX ? INFINITE : DWORD(deadline - now);
    wait = std::min(wait, (dwWakeMask & QS_TIMER) ? UntilNextTimer(q) : UntilCaretBlink());
    if (waitAll) {
      WaitQueue(q, 0, nullptr, std::min<DWORD>(wait, 10));
    } else {
      DWORD r = WaitQueue(q, nCount, pHandles, wait);
      if (r < nCount) return WAIT_OBJECT_0 + r;
    }
  }
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                DWORD dwMilliseconds, DWORD dwWakeMask) {
  return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask,
                                     fWaitAll ? DWORD(MWMO_WAITALL) : 0u);
}

DWORD GetQueueStatus(UINT flags) {
  TQueue& q = Current();
  DWORD now = StatusBits(q) & flags;
  DWORD fresh;
  {
    std::lock_guard lock(q.Lock);
    fresh = q.NewBits & flags;
    q.NewBits = 0;
  }
  return MAKELONG(WORD(fresh), WORD(now));
}

// Timers -------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (hWnd) {
    PWnd w = FindWnd(hWnd);
    if (!w || w->ThreadId != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  TQueue& q = Current();
  uElapse = std::max<UINT>(uElapse, 10);
  std::lock_guard lock(q.Lock);
  if (!hWnd) {
    bool known = false;
    for (auto& t : q.Timers) known |= !t.Wnd && t.Id == nIDEvent;
    if (!known) nIDEvent = q.NextThreadTimer++;
  }
  auto& v = q.Timers;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const TTimer& t) { return t.Wnd == hWnd && t.Id == nIDEvent; }),
          v.end());
  v.push_back(TTimer{hWnd, nIDEvent, uElapse, Now() + uElapse, lpTimerFunc});
  q.NewBits |= QS_TIMER;
  return nIDEvent ? nIDEvent : UINT_PTR(1);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  TQueue& q = Current();
  std::lock_guard lock(q.Lock);
  auto& v = q.Timers;
  auto end = std::remove_if(v.begin(), v.end(),
                            [&](const TTimer& t) { return t.Wnd == hWnd && t.Id == uIDEvent; });
  bool found = end != v.end();
  v.erase(end, v.end());
  auto& p = q.Posted;
  p.erase(std::remove_if(p.begin(), p.end(),
                         [&](const MSG& m) {
                           return m.message == WM_TIMER && m.hwnd == hWnd && m.wParam == uIDEvent;
                         }),
          p.end());
  return found;
}

}  // namespace plat
