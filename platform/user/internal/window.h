// Internal to the window system: the window record, the handle table and
// the helpers the parts of the library share.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/gdi_pixels.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace plat::user {

struct TWndClass {
  std::string Name;
  ATOM Atom = 0;
  UINT Style = 0;
  WNDPROC Proc = nullptr;
  int ClsExtra = 0;
  int WndExtra = 0;
  HINSTANCE Instance = nullptr;
  HICON Icon = nullptr;
  HICON IconSm = nullptr;
  HCURSOR Cursor = nullptr;
  HBRUSH Background = nullptr;
  std::string MenuName;
  std::vector<uint8_t> Extra;
};

struct TScrollBar {
  int Min = 0, Max = 100, Page = 0, Pos = 0, TrackPos = 0;
  UINT Disabled = 0;  // ESB_DISABLE_* arrows
};

struct TWnd {
  HWND Handle = nullptr;
  DWORD ThreadId = 0;
  std::shared_ptr<TWndClass> Class;
  WNDPROC Proc = nullptr;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  LONG_PTR Id = 0;
  LONG_PTR UserData = 0;
  HINSTANCE Instance = nullptr;
  HWND Parent = nullptr;  // the desktop for top-level windows
  HWND Owner = nullptr;
  std::vector<HWND> Children;  // z-order, topmost first
  TRect Rect;                  // in the parent's client coordinates
  TRect Client;                // in the parent's client coordinates
  std::string Text;
  HRGN Region = nullptr;
  std::vector<uint8_t> Extra;
  bool Dead = false;
  bool Destroying = false;
  bool HiddenWithOwner = false;
  TRect NormalRect;  // where a minimised or maximised window restores to
  bool Redraw = true;
  // The update region in client coordinates (nil: nothing to paint) and
  // whether the background is to be erased in the next paint.
  HRGN Update = nullptr;
  bool UpdateErase = false;
  bool NcUpdate = false;
  bool InPaint = false;
  // Top-level windows: the backing store of the whole window, and what of
  // it was drawn on since a desktop backend last took the changes (store
  // coordinates; StoreRemade: all of it).
  std::shared_ptr<gdi::TSurface> Store;  // a view of StoreBlock's rows
  std::shared_ptr<gdi::TSurface> StoreBlock;
  std::vector<TRect> StoreChanged;
  bool StoreRemade = false;
  TScrollBar Bars[2];  // the window's own horizontal and vertical bars
  HICON IconBig = nullptr, IconSmall = nullptr;
  bool NcActive = false;  // the caption is drawn in the active colours
};
using PWnd = std::shared_ptr<TWnd>;

// The lock of the window tree. Held briefly by every structural change and
// query; never held while a window procedure runs.
std::recursive_mutex& TreeLock();

// The live window of a handle (nil for a stale, unknown or destroyed one).
PWnd FindWnd(HWND hWnd);
// The same, under the tree lock already held.
TWnd* FindWndLocked(HWND hWnd);
// The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
TWnd* FindWndOrFailLocked(HWND hWnd);
TWnd* DesktopLocked();
HWND DesktopHandle();

// Screen position of a window's client origin and window origin.
TPoint ClientOriginLocked(const TWnd& w);
TPoint WindowOriginLocked(const TWnd& w);
bool VisibleLocked(const TWnd& w);
// The window under hWnd at a screen point, where a transparent window
// passes the point: the next visible sibling below it that holds the point
// (its deepest child), else its parent; nil above the desktop.
HWND WindowBelow(HWND hWnd, TPoint Point);
// The window under a screen point inside a given top-level window (its
// deepest child there), or by the whole z-order when the point is not in it.
HWND WindowFromPointIn(HWND top, TPoint point);

// Calls the window's procedure with the record kept alive for the call.
LRESULT CallWndProc(const PWnd& w, UINT msg, WPARAM wParam, LPARAM lParam);

// Keeps the top-level order sound: top-most windows first, every owned
// window above its owner.
void FixTopLevelOrderLocked();

// The work area of the monitor nearest to a screen point.
TRect WorkAreaNear(TPoint p);

// After a move, size or show change: what has to be repainted.
void WindowMoved(HWND hWnd, const TRect& oldRect, const TRect& oldClient, UINT flags);

// System colour changes reach every top-level window from the first window on.
void InstallSettingsHooks();

// The default handling of painting and input messages.
LRESULT DefWindowProcMore(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The screen must be composed again (a top-level window changed or went,
// or something was drawn on a window).
void ScreenChanged();
// Forgets what the screen's own DC drew (a fresh screen).
void ClearScreenOverlay();
// Grows with every change of what the screen's own DC drew.
uint64_t OverlayGeneration();
// What the screen's own DC drew and still shows, for a desktop backend
// that shows it above the windows: false when nothing. Else the screen's
// rectangle, its composed pixels (rgb32 rows, top down, the marks in them)
// and, per pixel, whether a mark changed it.
bool ScreenOverlay(TRect& screen, std::vector<uint32_t>& rgb, std::vector<uint8_t>& cover);
// Grows with every such change; a desktop backend shows the backing stores
// again when it moved.
uint64_t StoreGeneration();
// Whether window DCs are out: drawing on them changes backing stores with
// no change counted, so a desktop backend looks at the pixels themselves.
bool WindowDCsOut();
// The pixels of a window (nil: the screen) as rgb32 rows, top down.
bool CapturePixels(HWND hWnd, int& width, int& height, std::vector<uint32_t>& rgb);
// What of a top-level window's backing store changed since the last call
// (store coordinates, the caret's blinks included; DCs still out count as
// changing all they reach): false when nothing did. whole: the store was
// made anew, every pixel counts.
bool TakeStoreChanges(HWND top, std::vector<TRect>& rects, bool& whole);
// A rectangle of a top-level window's backing store (store coordinates,
// inside it) as rgb32 rows with the caret laid over them, into out (stride
// in pixels).
bool ReadStore(HWND top, const TRect& r, uint32_t* out, int stride);

// Message-system hooks the window code needs.
void WindowGone(TWnd& w);  // timers, posted messages, focus of a destroyed window
// Makes sure the calling thread has its message queue.
void EnsureQueue();
// A window of the thread that waits for WM_PAINT and passes the filter (a
// window and its children; nil: any), or nil.
HWND FindPaintWindow(DWORD threadId, HWND filter);
// Where the pointer is, in screen coordinates.
TPoint CursorPos();
// A thread's queue has ended: its windows leave the table without messages.
void ThreadEnded(DWORD threadId);
// The call-window hooks of the receiving thread see every sent message.
void CallHooksForSent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool otherThread);
// A message leaves the queue: input goes through the hooks (false: a hook
// discarded it).
bool FilterInputMessage(const MSG& msg);
// A message was taken: the key state becomes that of the message.
void MessageTaken(const MSG& msg);
// Input state (focus, capture, tracking) that names a destroyed window.
void InputWindowGone(HWND hWnd);
// Posts at the front of the window's queue (translated characters).
void PostFront(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A top-level window was shown or hidden: activation follows unless the
// flags say otherwise.
void ShowActivation(HWND hWnd, bool shown, UINT flags);

// Wakes a thread's message loop (something to paint).
void WakeThread(DWORD threadId);

// Non-client defaults: scroll bars, cursors, the move and size loop.
LRESULT DefWindowProcNonClient(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Draws the window scroll bars and the size grip into a window DC.
void DrawWindowScrollBars(HWND hWnd, HDC dc);
// A window went: its caret with it.
void CaretWindowGone(HWND hWnd);
// The caret as it shows now: its owner, its rectangle in the owner's client
// coordinates and what each pixel is XORed with, row by row (empty: every
// colour bit inverted). False while no caret shows.
struct TCaretShape {
  HWND Owner = nullptr;
  TRect Rect;
  std::vector<uint32_t> Pattern;
};
bool ShownCaret(TCaretShape& shape);
// Blinks the calling thread's caret when its time has come; every loop
// calls it with the other background work.
void CaretTick();
// Milliseconds until the calling thread's caret blinks (INFINITE: never).
DWORD UntilCaretBlink();
// The caret's pixels changed (shown, hidden, moved, blinked): a client
// rectangle of the owner must be shown again.
void CaretAreaChanged(HWND owner, const TRect& rect);

// The frame the styles give, as insets from the window rectangle.
TRect FrameInsets(DWORD style, DWORD exStyle);

}  // namespace plat::user
