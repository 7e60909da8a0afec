// Windows: classes, procedures, the handle table, creation and destruction,
// window longs, the tree, texts and regions.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/gdi.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/utf8.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/thread.h"
#include "platform/user/backend.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

// Handle values: the slot index in the low bits, a generation above, so a
// stale copy never reaches a newer window in the same slot.
constexpr uintptr_t kIndexBase = 0x10000;
// Masks out the low 32 bits, which hold index + kIndexBase. The generation lives in the bits above
// them.
constexpr uintptr_t kIndexMask = 0xFFFFFFFF;

// A slot keeps its generation after its window goes. ReleaseSlotLocked bumps it, so old handles
// stop matching. Slot 0 holds the desktop.
struct TSlot {
  PWnd Wnd;
  uint32_t Generation = 1;
};

// This is the process-wide handle table and class list, read and written only under Lock, which
// TreeLock hands out. Lock is recursive because locked code calls functions that take it again, as
// SetClassLongPtr does through GetClassLongPtr.
struct TTable {
  std::recursive_mutex Lock;
  std::vector<TSlot> Slots;
  // Indexes of released slots. CreateWindowEx reuses them last in, first out.
  std::vector<size_t> Free;
  std::vector<std::shared_ptr<TWndClass>> Classes;
  // Atoms only count up, so an atom is never handed out again after UnregisterClass.
  ATOM NextAtom = 0xC000;
};

TTable& Table() {
  static TNeverDestroyed<TTable> table;
  return *table;
}

// Example: index 2 at generation 3 gives (3 << 32) | 0x10002, and FindWndLocked splits it back the
// same way. Nil, HWND_BOTTOM and HWND_BROADCAST fall below kIndexBase and never match a slot.
HWND MakeHandle(size_t index, uint32_t generation) {
  return reinterpret_cast<HWND>((uintptr_t(generation) << 32) | (uintptr_t(index) + kIndexBase));
}

// A linear search comparing names with SameTextFolded; a nil name finds nothing. The caller holds
// TreeLock.
std::shared_ptr<TWndClass> FindClassLocked(const char* name) {
  if (!name) return nullptr;
  for (auto& c : Table().Classes)
    if (SameTextFolded(c->Name, name)) return c;
  return nullptr;
}

// Object instances: heap records whose addresses stand for WNDPROCs. A
// record's address can never be a function's, so CallWindowProc tells them
// apart by looking the value up. A freed instance keeps its small record
// (without the method), so its address is never handed out again and a
// stale copy answers as DefWindowProc.
struct TObjectInstance {
  // Emptied when the instance is freed; Retired then tells CallWindowProc to answer as
  // DefWindowProc.
  TWndMethod Method;
  bool Retired = false;
};
struct TInstances {
  std::mutex Lock;
  // Keyed by the record's own address, which is also the WNDPROC value handed out. Entries are
  // never erased here, so a freed address stays taken.
  std::unordered_map<void*, std::shared_ptr<TObjectInstance>> Live;
};
TInstances& Instances() {
  static TNeverDestroyed<TInstances> instances;
  return *instances;
}

// Builds slot 0 on first use, with generation 1 to match the slot pushed here. The desktop takes
// the primary monitor's bounds, or 1024 by 768 when no monitor is primary. Rect equals Client, so
// it has no frame.
TWnd& CreateDesktopLocked() {
  TTable& t = Table();
  auto w = std::make_shared<TWnd>();
  w->Handle = MakeHandle(0, 1);
  w->Style = WS_VISIBLE | WS_CLIPCHILDREN;
  w->Proc = DefWindowProc;
  TRect screen = Bounds(0, 0, 1024, 768);
  for (const auto& m : Backend().Monitors())
    if (m.Primary) screen = m.Bounds;
  w->Rect = w->Client = screen;
  t.Slots.push_back(TSlot{w, 1});
  InstallSettingsHooks();
  return *w;
}

// Removes w from its parent's child list only; w.Parent and the slot stay as they are.
void UnlinkLocked(TWnd& w) {
  if (TWnd* p = FindWndLocked(w.Parent)) {
    auto& c = p->Children;
    c.erase(std::remove(c.begin(), c.end(), w.Handle), c.end());
  }
}

// DesktopHandle locks TreeLock again, which the recursive mutex allows under a held lock.
bool IsTopLevel(const TWnd& w) { return w.Parent == DesktopHandle(); }

}  // namespace

// Keeps the desktop's child list, front being the top of the z-order, in order. Topmost windows
// come first: the partition is stable, so each group keeps its relative order. Then each owned
// window is moved just above its owner. Example: with [A, B] and B owned by A, the owner sits at j
// = 0 < i = 1, so B moves to give [B, A]. The next pass moves nothing and stops.
void FixTopLevelOrderLocked() {
  TWnd* desk = DesktopLocked();
  auto& order = desk->Children;
  auto topmost = [](HWND h) {
    TWnd* w = FindWndLocked(h);
    return w && (w->ExStyle & WS_EX_TOPMOST);
  };
  std::stable_partition(order.begin(), order.end(), topmost);
  // A chain of owners can need several passes. The bound of order.size() passes ends the loop even
  // when owners form a cycle.
  for (size_t pass = 0; pass < order.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < order.size(); ++i) {
      TWnd* w = FindWndLocked(order[i]);
      if (!w || !w->Owner) continue;
      auto ownerAt = std::find(order.begin(), order.end(), w->Owner);
      if (ownerAt == order.end()) continue;
      size_t j = size_t(ownerAt - order.begin());
      if (j < i) {
        HWND h = order[i];
        order.erase(order.begin() + long(i));
        order.insert(order.begin() + long(j), h);
        moved = true;
      }
    }
    if (!moved) break;
  }
}

// The one lock for the table, the classes and every window's fields.
std::recursive_mutex& TreeLock() { return Table().Lock; }

// Works like FindWndLocked, but also records ERROR_INVALID_WINDOW_HANDLE for a miss.
TWnd* FindWndOrFailLocked(HWND hWnd) {
  TWnd* w = FindWndLocked(hWnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Accepts a handle only when its index is in range, the slot's generation equals the handle's, and
// the record is not marked Dead. Example: once slot 2 is at generation 4, a handle made at
// generation 3 yields nil.
TWnd* FindWndLocked(HWND hWnd) {
  TTable& t = Table();
  // The desktop is made on the first lookup, so index 0 is valid before any window exists.
  if (t.Slots.empty()) CreateDesktopLocked();
  uintptr_t v = reinterpret_cast<uintptr_t>(hWnd);
  uintptr_t low = v & kIndexMask;
  // Values below kIndexBase, nil among them, are never handles.
  if (low < kIndexBase) return nullptr;
  size_t index = low - kIndexBase;
  uint32_t gen = uint32_t(v >> 32);
  if (index >= t.Slots.size()) return nullptr;
  TSlot& s = t.Slots[index];
  if (s.Generation != gen || !s.Wnd || s.Wnd->Dead) return nullptr;
  return s.Wnd.get();
}

// Returns a shared owner, so the record outlives a destruction while the caller sends messages
// without the lock. The index is worked out again because FindWndLocked gives only a raw pointer.
PWnd FindWnd(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w) return nullptr;
  TTable& t = Table();
  return t.Slots[(reinterpret_cast<uintptr_t>(hWnd) & kIndexMask) - kIndexBase].Wnd;
}

TWnd* DesktopLocked() {
  TTable& t = Table();
  if (t.Slots.empty()) CreateDesktopLocked();
  return t.Slots[0].Wnd.get();
}

HWND DesktopHandle() {
  std::lock_guard lock(TreeLock());
  return DesktopLocked()->Handle;
}

// Adds up client origins along the parent chain. A parent's Client counts only when that parent
// has a parent itself, so the desktop adds nothing. Example: a child with Client.Left 5 in a
// top-level window whose client starts at 100 lands at screen x 105.
TPoint ClientOriginLocked(const TWnd& w) {
  TPoint p{w.Client.Left, w.Client.Top};
  const TWnd* cur = &w;
  while (cur->Parent) {
    const TWnd* parent = FindWndLocked(cur->Parent);
    // A parent that no longer resolves ends the walk with the partial sum.
    if (!parent) break;
    if (parent->Parent) {
      p.X += parent->Client.Left;
      p.Y += parent->Client.Top;
    }
    cur = parent;
  }
  return p;
}

// Steps back by the frame, the gap between Client and Rect. Example: client origin 105,
// Client.Left 5 and Rect.Left 2 give a window origin of 102.
TPoint WindowOriginLocked(const TWnd& w) {
  TPoint c = ClientOriginLocked(w);
  return TPoint{c.X - (w.Client.Left - w.Rect.Left), c.Y - (w.Client.Top - w.Rect.Top)};
}

// Walks up to the desktop. A parent that no longer resolves ends the walk as if visible.
bool VisibleLocked(const TWnd& w) {
  const TWnd* cur = &w;
  while (cur) {
    if (!(cur->Style & WS_VISIBLE)) return false;
    cur = cur->Parent ? FindWndLocked(cur->Parent) : nullptr;
  }
  return true;
}

// Returns per-side inset widths in a TRect, not a rectangle. Only one frame kind counts, checked
// in this order: thick, then dialog, then border. Example: WS_OVERLAPPEDWINDOW gets the thick
// frame plus the caption, so Top is SM_CYFRAME + SM_CYCAPTION and the other sides are SM_CXFRAME
// or SM_CYFRAME.
TRect FrameInsets(DWORD style, DWORD exStyle) {
  TRect r;
  int x = 0, y = 0;
  if (style & WS_THICKFRAME) {
    x = GetSystemMetrics(SM_CXFRAME);
    y = GetSystemMetrics(SM_CYFRAME);
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    x = GetSystemMetrics(SM_CXDLGFRAME);
    y = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    x = GetSystemMetrics(SM_CXBORDER);
    y = GetSystemMetrics(SM_CYBORDER);
  }
  r = TRect{x, y, x, y};
  // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so a caption needs both bits. A tool window takes the
  // small caption height.
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.Top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (exStyle & WS_EX_CLIENTEDGE) {
    r.Left += GetSystemMetrics(SM_CXEDGE);
    r.Right += GetSystemMetrics(SM_CXEDGE);
    r.Top += GetSystemMetrics(SM_CYEDGE);
    r.Bottom += GetSystemMetrics(SM_CYEDGE);
  }
  if (exStyle & WS_EX_STATICEDGE) {
    // A static edge adds one pixel on each side.
    r.Left += 1;
    r.Right += 1;
    r.Top += 1;
    r.Bottom += 1;
  }
  // Scroll bars take their width from the right of the client and their height from the bottom.
  if (style & WS_VSCROLL) r.Right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) r.Bottom += GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

// Proc is read under the lock, but the call runs without it. The procedure can then call into the
// tree or be replaced meanwhile; this call still uses the one read at entry.
LRESULT CallWndProc(const PWnd& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard lock(TreeLock());
    proc = w->Proc;
  }
  return CallWindowProc(proc, w->Handle, msg, wParam, lParam);
}

// Window creation and destruction --------------------------------------------

namespace {

// Frees the slot only while it still holds this record. The generation bump makes every copy of
// the handle fail in FindWndLocked, and the index goes onto Free for reuse.
void ReleaseSlotLocked(TWnd& w) {
  TTable& t = Table();
  size_t index = (reinterpret_cast<uintptr_t>(w.Handle) & kIndexMask) - kIndexBase;
  if (index < t.Slots.size() && t.Slots[index].Wnd.get() == &w) {
    t.Slots[index].Wnd.reset();
    ++t.Slots[index].Generation;
    t.Free.push_back(index);
  }
}

// WM_DESTROY top down.
void SendDestroy(const PWnd& w) {
  // The window gets WM_DESTROY before its children. The child list is copied because procedures
  // run without the lock and may change it.
  SendMessage(w->Handle, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard lock(TreeLock());
    children = w->Children;
  }
  for (HWND c : children)
    if (PWnd child = FindWnd(c); child && !child->Destroying) {
      child->Destroying = true;
      SendDestroy(child);
    }
}

// WM_NCDESTROY bottom up, then the record leaves the table.
void FreeWindow(const PWnd& w) {
  // Children are freed first, so WM_NCDESTROY reaches the deepest windows before their parents.
  std::vector<HWND> children;
  {
    std::lock_guard lock(TreeLock());
    children = w->Children;
  }
  for (HWND c : children)
    if (PWnd child = FindWnd(c)) FreeWindow(child);
  bool topLevel;
  {
    std::lock_guard lock(TreeLock());
    topLevel = IsTopLevel(*w);
  }
  // Sent before Dead is set, so the procedure can still use the handle while it handles the
  // message.
  SendMessage(w->Handle, WM_NCDESTROY, 0, 0);
  WindowGone(*w);
  HRGN region;
  {
    std::lock_guard lock(TreeLock());
    // From here every lookup of the handle fails, even before the slot is released.
    w->Dead = true;
    UnlinkLocked(*w);
    for (auto& slot : Table().Slots)  // owned windows of another thread lose their owner
      if (slot.Wnd && slot.Wnd->Owner == w->Handle) slot.Wnd->Owner = nullptr;
    ReleaseSlotLocked(*w);
    // The region is taken out under the lock and deleted after it is dropped; the update region is
    // deleted at once.
    region = w->Region;
    w->Region = nullptr;
    if (w->Update) DeleteObject(w->Update);
    w->Update = nullptr;
  }
  if (region) DeleteObject(region);
  // Only a top-level window's end reaches the screen and the backend.
  if (topLevel) {
    ScreenChanged();
    Backend().TopLevelDestroyed(w->Handle);
  }
}

}  // namespace

}  // namespace plat::user

namespace plat {

using namespace user;

// Classes ------------------------------------------------------------------------

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  // A missing or empty name, or extra sizes outside 0 to 40000, fail with ERROR_INVALID_PARAMETER.
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0 || wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(TreeLock());
  // Names are unique across the process whatever the instance, so a second registration fails.
  if (FindClassLocked(wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<TWndClass>();
  c->Name = wc->lpszClassName;
  c->Atom = Table().NextAtom++;
  c->Style = wc->style;
  // A class without a procedure gets DefWindowProc, so each window has one to call.
  c->Proc = wc->lpfnWndProc ? wc->lpfnWndProc : DefWindowProc;
  c->ClsExtra = wc->cbClsExtra;
  c->WndExtra = wc->cbWndExtra;
  c->Instance = wc->hInstance;
  c->Icon = wc->hIcon;
  c->IconSm = wc->hIconSm;
  c->Cursor = wc->hCursor;
  c->Background = wc->hbrBackground;
  c->MenuName = wc->lpszMenuName ? wc->lpszMenuName : "";
  // Class extra bytes start at zero. GetClassLongPtr and SetClassLongPtr reach them at
  // non-negative indexes.
  c->Extra.assign(size_t(wc->cbClsExtra), 0);
  Table().Classes.push_back(c);
  return c->Atom;
}

// The WNDCLASSEX keeps its default cbSize and a nil hIconSm, then goes through the same checks in
// RegisterClassEx.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) return 0;
  WNDCLASSEX ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassEx(&ex);
}

// hInstance is not consulted. Fails with ERROR_CLASS_HAS_WINDOWS while any window not marked Dead
// uses the class.
BOOL UnregisterClass(const char* lpClassName, HINSTANCE hInstance) {
  std::lock_guard lock(TreeLock());
  auto c = FindClassLocked(lpClassName);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto& slot : Table().Slots)
    if (slot.Wnd && !slot.Wnd->Dead && slot.Wnd->Class == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  auto& v = Table().Classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

// hInstance is not consulted, and a nil wc reports the same error as an unknown name. The name
// pointers returned point into the class record; they are not copies.
BOOL GetClassInfoEx(HINSTANCE hInstance, const char* lpClassName, WNDCLASSEX* wc) {
  std::lock_guard lock(TreeLock());
  auto c = FindClassLocked(lpClassName);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->style = c->Style;
  wc->lpfnWndProc = c->Proc;
  wc->cbClsExtra = c->ClsExtra;
  wc->cbWndExtra = c->WndExtra;
  wc->hInstance = c->Instance;
  wc->hIcon = c->Icon;
  wc->hIconSm = c->IconSm;
  wc->hCursor = c->Cursor;
  wc->hbrBackground = c->Background;
  // An empty menu name comes back as nil.
  wc->lpszMenuName = c->MenuName.empty() ? nullptr : c->MenuName.c_str();
  wc->lpszClassName = c->Name.c_str();
  return TRUE;
}

// The small icon is dropped, since WNDCLASS has no field for it.
BOOL GetClassInfo(HINSTANCE hInstance, const char* lpClassName, WNDCLASS* wc) {
  WNDCLASSEX ex;
  if (!wc || !GetClassInfoEx(hInstance, lpClassName, &ex)) return FALSE;
  wc->style = ex.style;
  wc->lpfnWndProc = ex.lpfnWndProc;
  wc->cbClsExtra = ex.cbClsExtra;
  wc->cbWndExtra = ex.cbWndExtra;
  wc->hInstance = ex.hInstance;
  wc->hIcon = ex.hIcon;
  wc->hCursor = ex.hCursor;
  wc->hbrBackground = ex.hbrBackground;
  wc->lpszMenuName = ex.lpszMenuName;
  wc->lpszClassName = ex.lpszClassName;
  return TRUE;
}

std::string GetClassName(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Class) return std::string();
  return w->Class->Name;
}

// A nil buffer or an nMaxCount below 1 returns 0 and leaves the buffer untouched. Example:
// "Button" with nMaxCount 4 copies "But", writes the zero at index 3 and returns 3.
int GetClassName(HWND hWnd, char* lpClassName, int nMaxCount) {
  if (!lpClassName || nMaxCount <= 0) return 0;
  std::string name = GetClassName(hWnd);
  // An empty name is an error only when the handle does not resolve. A live window without a class
  // returns 0 with an empty string.
  if (name.empty() && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    *lpClassName = 0;
    return 0;
  }
  size_t n = std::min(name.size(), size_t(nMaxCount - 1));
  std::memcpy(lpClassName, name.data(), n);
  lpClassName[n] = 0;
  return int(n);
}

// Negative indexes select class fields. Non-negative ones read sizeof(LONG_PTR) bytes of the class
// extra, which must lie wholly inside it. Example: with 16 extra bytes and 8-byte values, indexes
// 0 to 8 work and 9 fails with ERROR_INVALID_INDEX.
LONG_PTR GetClassLongPtr(HWND hWnd, int nIndex) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Class) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  TWndClass& c = *w->Class;
  switch (nIndex) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(c.Background);
    case GCLP_HCURSOR: return reinterpret_cast<LONG_PTR>(c.Cursor);
    case GCLP_HICON: return reinterpret_cast<LONG_PTR>(c.Icon);
    case GCLP_HICONSM: return reinterpret_cast<LONG_PTR>(c.IconSm);
    case GCLP_HMODULE: return reinterpret_cast<LONG_PTR>(c.Instance);
    case GCL_CBWNDEXTRA: return c.WndExtra;
    case GCL_CBCLSEXTRA: return c.ClsExtra;
    case GCLP_WNDPROC: return reinterpret_cast<LONG_PTR>(c.Proc);
    case GCL_STYLE: return LONG_PTR(c.Style);
    default:
      if (nIndex >= 0 && size_t(nIndex) + sizeof(LONG_PTR) <= c.Extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, c.Extra.data() + nIndex, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// GCLP_HMODULE and the two extra sizes have no case here, so they fall to the default branch and
// fail with ERROR_INVALID_INDEX.
LONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR v) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Class) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  TWndClass& c = *w->Class;
  // The old value is read first; writes go to the shared class record, so they show for every
  // window of the class.
  LONG_PTR old = GetClassLongPtr(hWnd, nIndex);
  switch (nIndex) {
    case GCLP_HBRBACKGROUND: c.Background = reinterpret_cast<HBRUSH>(v); break;
    case GCLP_HCURSOR: c.Cursor = reinterpret_cast<HCURSOR>(v); break;
    case GCLP_HICON: c.Icon = reinterpret_cast<HICON>(v); break;
    case GCLP_HICONSM: c.IconSm = reinterpret_cast<HICON>(v); break;
    case GCLP_WNDPROC: c.Proc = reinterpret_cast<WNDPROC>(v); break;
    case GCL_STYLE: c.Style = UINT(v); break;
    default:
      if (nIndex >= 0 && size_t(nIndex) + sizeof(LONG_PTR) <= c.Extra.size()) {
        std::memcpy(c.Extra.data() + nIndex, &v, sizeof v);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

// Procedures -------------------------------------------------------------------------

WNDPROC MakeObjectInstance(TWndMethod method) {
  // The record's address is both the map key and the WNDPROC returned; the map keeps the record
  // alive.
  auto instance = std::make_shared<TObjectInstance>();
  instance->Method = std::move(method);
  void* key = instance.get();
  std::lock_guard lock(Instances().Lock);
  Instances().Live[key] = std::move(instance);
  return reinterpret_cast<WNDPROC>(key);
}

void FreeObjectInstance(WNDPROC objectInstance) {
  // Declared before the lock guard, so the method and its captures are destroyed after the lock is
  // released.
  TWndMethod dropped;  // destroyed outside the lock
  std::lock_guard lock(Instances().Lock);
  auto it = Instances().Live.find(reinterpret_cast<void*>(objectInstance));
  // Unknown values and second frees change nothing.
  if (it == Instances().Live.end() || it->second->Retired) return;
  dropped = std::move(it->second->Method);
  it->second->Retired = true;
}

// A nil procedure answers 0. The instance is found under the lock but called outside it, so the
// method may itself make or free instances.
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (!lpPrevWndFunc) return 0;
  std::shared_ptr<TObjectInstance> instance;
  {
    std::lock_guard lock(Instances().Lock);
    auto it = Instances().Live.find(reinterpret_cast<void*>(lpPrevWndFunc));
    if (it != Instances().Live.end()) instance = it->second;
  }
  if (instance) {
    if (instance->Retired) return DefWindowProc(hWnd, Msg, wParam, lParam);
    TMessage m{Msg, wParam, lParam, 0};
    // Result starts at 0, and whatever the method leaves there becomes the answer.
    instance->Method(m);
    return m.Result;
  }
  // Any value not in the map is taken as a plain function.
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// Creation --------------------------------------------------------------------------------

HWND CreateWindowEx(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                    DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                    HMENU hMenu, HINSTANCE hInstance, void* lpParam) {
  PWnd w = std::make_shared<TWnd>();
  HWND parentHandle;
  {
    std::lock_guard lock(TreeLock());
    // Everything up to the handle happens under one lock, so the window joins the table and the
    // tree in one step. The messages after that are sent without the lock.
    auto cls = FindClassLocked(lpClassName);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    TWnd* desk = DesktopLocked();
    TWnd* parent = nullptr;
    // HWND_MESSAGE counts as no parent, which gives an ordinary top-level window.
    if (hWndParent && hWndParent != HWND_MESSAGE) {
      parent = FindWndLocked(hWndParent);
      if (!parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((dwStyle & WS_CHILD) && !parent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    w->Class = cls;
    w->Proc = cls->Proc;
    w->Style = dwStyle;
    w->ExStyle = dwExStyle;
    w->Instance = hInstance;
    w->ThreadId = GetCurrentThreadId();
    w->Extra.assign(size_t(cls->WndExtra), 0);
    if (dwStyle & WS_CHILD) {
      w->Parent = parent->Handle;
      // A child's id is the hMenu value.
      w->Id = reinterpret_cast<LONG_PTR>(hMenu);
    } else {
      w->Parent = desk->Handle;
      // A non-child window with a parent is owned by that parent's top-level ancestor and takes on
      // its WS_EX_TOPMOST.
      if (parent && parent != desk) {
        // The owner is always a top-level window.
        TWnd* root = parent;
        while (root->Parent != desk->Handle) {
          TWnd* up = FindWndLocked(root->Parent);
          if (!up) break;
          root = up;
        }
        w->Owner = root->Handle;
        if (root->ExStyle & WS_EX_TOPMOST) w->ExStyle |= WS_EX_TOPMOST;
      }
      // Captioned overlapped windows always have a border.
      if (!(dwStyle & WS_POPUP)) w->Style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    // WS_VISIBLE is cleared so the window stays hidden through its creation messages. ShowWindow
    // at the end sets it again.
    w->Style &= ~WS_VISIBLE;
    // X set to CW_USEDEFAULT places the window at 0, 0 whatever Y is. nWidth set to CW_USEDEFAULT
    // also overrides nHeight with three quarters of the desktop client: 768 by 576 on 1024 by 768.
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (nWidth == CW_USEDEFAULT) {
      nWidth = desk->Client.Width() * 3 / 4;
      nHeight = desk->Client.Height() * 3 / 4;
    }
    if (nWidth < 0) nWidth = 0;
    if (nHeight < 0) nHeight = 0;
    w->Rect = Bounds(X, Y, nWidth, nHeight);
    // Client equals Rect until WM_NCCALCSIZE answers.
    w->Client = w->Rect;
    w->NormalRect = w->Rect;
    TTable& t = Table();
    size_t index;
    // A reused slot already has a bumped generation, so the new handle differs from the slot's
    // earlier ones.
    if (!t.Free.empty()) {
      index = t.Free.back();
      t.Free.pop_back();
    } else {
      index = t.Slots.size();
      t.Slots.push_back(TSlot{});
    }
    t.Slots[index].Wnd = w;
    w->Handle = MakeHandle(index, t.Slots[index].Generation);
    TWnd* p = FindWndLocked(w->Parent);
    // A new window enters at the front of its parent's list, the top of the z-order. Top-level
    // order is fixed at once.
    p->Children.insert(p->Children.begin(), w->Handle);
    if (!(w->Style & WS_CHILD)) FixTopLevelOrderLocked();
    parentHandle = w->Parent;
  }
  HWND hWnd = w->Handle;

  // The CREATESTRUCT carries the caller's style and parent, and the position and size after the
  // defaults and clamping.
  CREATESTRUCT cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                  LONG(dwStyle), lpWindowName, lpClassName, dwExStyle};
  bool topLevel = !(dwStyle & WS_CHILD);
  // Only top-level windows with a thick frame or a full caption are asked for limits. The
  // MINMAXINFO starts from the system metrics.
  if (topLevel && ((dwStyle & WS_THICKFRAME) || (dwStyle & WS_CAPTION) == WS_CAPTION)) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  // A FALSE answer frees the window without WM_DESTROY. IsWindow skips the free when the procedure
  // already destroyed the window.
  if (!SendMessage(hWnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hWnd)) {
      w->Destroying = true;
      FreeWindow(w);
    }
    return nullptr;
  }
  // After each message the handle is checked again, since the procedure may have destroyed the
  // window; creation then returns nil.
  if (!IsWindow(hWnd)) return nullptr;
  {
    RECT r = w->Rect;
    RECT rc[3] = {r, r, r};
    // All three rectangles start as the window rectangle. The lParam points at rgrc[0], and only
    // that rectangle comes back, as the client.
    NCCALCSIZE_PARAMS p{{rc[0], rc[1], rc[2]}, nullptr};
    SendMessage(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
    std::lock_guard lock(TreeLock());
    w->Client = p.rgrc[0];
    // An inverted answer becomes an empty client instead of a negative size.
    if (w->Client.Right < w->Client.Left) w->Client.Right = w->Client.Left;
    if (w->Client.Bottom < w->Client.Top) w->Client.Bottom = w->Client.Top;
  }
  if (!IsWindow(hWnd)) return nullptr;
  // Unlike the WM_NCCREATE failure, this goes through DestroyWindow, so WM_DESTROY and
  // WM_NCDESTROY are both sent.
  if (SendMessage(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hWnd);
    return nullptr;
  }
  if (!IsWindow(hWnd)) return nullptr;
  {
    TRect client;
    {
      std::lock_guard lock(TreeLock());
      client = w->Client;
    }
    // WM_SIZE carries the client width and height, and WM_MOVE its top-left corner, each as low
    // and high words.
    SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, LPARAM(MAKELONG(WORD(client.Width()), WORD(client.Height()))));
    SendMessage(hWnd, WM_MOVE, 0, LPARAM(MAKELONG(WORD(client.Left), WORD(client.Top))));
  }
  if (!IsWindow(hWnd)) return nullptr;
  // The window is maximized or minimized before it is shown. With both styles, maximize wins.
  if (dwStyle & WS_MAXIMIZE) ShowWindow(hWnd, SW_MAXIMIZE);
  else if (dwStyle & WS_MINIMIZE) ShowWindow(hWnd, SW_MINIMIZE);
  if (dwStyle & WS_VISIBLE) ShowWindow(hWnd, SW_SHOW);
  if (!IsWindow(hWnd)) return nullptr;
  // The parent gets WM_CREATE in the low word, the child's id in the high word, and the handle in
  // lParam.
  if ((dwStyle & WS_CHILD) && !(dwExStyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(parentHandle, WM_PARENTNOTIFY, MAKELONG(WM_CREATE, WORD(w->Id)),
                reinterpret_cast<LPARAM>(hWnd));
  return IsWindow(hWnd) ? hWnd : nullptr;
}

// The desktop cannot be destroyed, and only the creating thread may destroy a window. Destroying
// makes a repeated call during the cascade return TRUE without doing anything again.
BOOL DestroyWindow(HWND hWnd) {
  PWnd w = FindWnd(hWnd);
  if (!w || hWnd == DesktopHandle()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->ThreadId != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->Destroying) return TRUE;
  w->Destroying = true;
  bool child;
  {
    std::lock_guard lock(TreeLock());
    child = w->Style & WS_CHILD;
  }
  // The window is hidden first, both when it is visible and when it only carries WS_VISIBLE under
  // a hidden parent.
  if (IsWindowVisible(hWnd) || (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_VISIBLE))
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (child && !(w->ExStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND parent = w->Parent;
    SendMessage(parent, WM_PARENTNOTIFY, MAKELONG(WM_DESTROY, WORD(w->Id)),
                reinterpret_cast<LPARAM>(hWnd));
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    std::lock_guard lock(TreeLock());
    // Only owned windows of the same thread are destroyed here. Those of other threads lose their
    // owner in FreeWindow.
    for (auto& slot : Table().Slots)
      if (slot.Wnd && !slot.Wnd->Dead && slot.Wnd->Owner == hWnd &&
          slot.Wnd->ThreadId == w->ThreadId)
        owned.push_back(slot.Wnd->Handle);
  }
  for (HWND o : owned) DestroyWindow(o);
  // The window may already have been freed while its owned windows were destroyed.
  if (w->Dead) return TRUE;
  SendDestroy(w);
  if (!w->Dead) FreeWindow(w);
  return TRUE;
}

// Window longs -----------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
  // GWLP_HWNDPARENT yields the parent for a child and the owner otherwise, the same split as
  // GetParent.
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndOrFailLocked(hWnd);
  if (!w) return 0;
  switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((w->Style & WS_CHILD) ? w->Parent : w->Owner);
    case GWLP_ID: return w->Id;
    case GWL_STYLE: return LONG_PTR(w->Style);
    case GWL_EXSTYLE: return LONG_PTR(w->ExStyle);
    case GWLP_USERDATA: return w->UserData;
    default:
      // The LONG_PTR must lie wholly inside the window's extra bytes.
      if (nIndex >= 0 && size_t(nIndex) + sizeof(LONG_PTR) <= w->Extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->Extra.data() + nIndex, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Style changes send WM_STYLECHANGING with the lock dropped. Its procedure may edit styleNew, and
// the value stored is styleNew as the procedure left it.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR v) {
  PWnd w = FindWnd(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
    struct {
      DWORD styleOld, styleNew;
    } ss;
    {
      std::lock_guard lock(TreeLock());
      ss.styleOld = nIndex == GWL_STYLE ? w->Style : w->ExStyle;
    }
    ss.styleNew = DWORD(v);
    SendMessage(hWnd, WM_STYLECHANGING, WPARAM(nIndex), reinterpret_cast<LPARAM>(&ss));
    {
      std::lock_guard lock(TreeLock());
      // If the window was destroyed during WM_STYLECHANGING, nothing is stored and 0 is returned.
      if (w->Dead) return 0;
      if (nIndex == GWL_STYLE) w->Style = ss.styleNew;
      else {
        w->ExStyle = ss.styleNew;
        // A new ex-style may add or drop WS_EX_TOPMOST, so the top-level order is worked out
        // again.
        if (IsTopLevel(*w)) FixTopLevelOrderLocked();
      }
    }
    SendMessage(hWnd, WM_STYLECHANGED, WPARAM(nIndex), reinterpret_cast<LPARAM>(&ss));
    // Returns the style as it was before the change.
    return LONG_PTR(ss.styleOld);
  }
  std::lock_guard lock(TreeLock());
  // Reads the old value through GetWindowLongPtr, which takes the recursive lock again.
  LONG_PTR old = GetWindowLongPtr(hWnd, nIndex);
  switch (nIndex) {
    case GWLP_WNDPROC: w->Proc = reinterpret_cast<WNDPROC>(v); break;
    case GWLP_HINSTANCE: w->Instance = reinterpret_cast<HINSTANCE>(v); break;
    case GWLP_HWNDPARENT:
      // For a child, GWLP_HWNDPARENT changes nothing but still returns the old parent.
      if (!(w->Style & WS_CHILD)) {
        w->Owner = reinterpret_cast<HWND>(v);
        FixTopLevelOrderLocked();
      }
      break;
    case GWLP_ID: w->Id = v; break;
    case GWLP_USERDATA: w->UserData = v; break;
    default:
      if (nIndex >= 0 && size_t(nIndex) + sizeof(LONG_PTR) <= w->Extra.size()) {
        std::memcpy(w->Extra.data() + nIndex, &v, sizeof v);
        break;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

// Only children report an id; any other window answers 0.
int GetDlgCtrlID(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  return w && (w->Style & WS_CHILD) ? int(w->Id) : 0;
}

// Searches direct children only, front to back. The first child whose id, narrowed to int, matches
// wins.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  std::lock_guard lock(TreeLock());
  TWnd* d = FindWndLocked(hDlg);
  if (!d) return nullptr;
  for (HWND c : d->Children)
    if (TWnd* w = FindWndLocked(c); w && int(w->Id) == nIDDlgItem) return c;
  return nullptr;
}

// The tree ------------------------------------------------------------------------------

HWND GetDesktopWindow() { return DesktopHandle(); }

HWND GetParent(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w) return nullptr;
  if (w->Style & WS_CHILD) return w->Parent;
  return w->Owner;
}

// GA_PARENT gives the raw parent, which is the desktop for a top-level window. GA_ROOT climbs to
// the desktop's child. GA_ROOTOWNER then follows owners as far as they resolve. Unknown flags give
// nil.
HWND GetAncestor(HWND hWnd, UINT gaFlags) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w) return nullptr;
  HWND desk = DesktopLocked()->Handle;
  switch (gaFlags) {
    case GA_PARENT: return w->Parent;
    case GA_ROOT:
    case GA_ROOTOWNER: {
      if (hWnd == desk) return nullptr;
      TWnd* cur = w;
      while (cur->Parent != desk) {
        TWnd* up = FindWndLocked(cur->Parent);
        if (!up) break;
        cur = up;
      }
      if (gaFlags == GA_ROOTOWNER)
        while (cur->Owner) {
          TWnd* up = FindWndLocked(cur->Owner);
          if (!up) break;
          cur = up;
        }
      return cur->Handle;
    }
  }
  return nullptr;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndOrFailLocked(hWnd);
  if (!w) return nullptr;
  // GW_CHILD gives the front child, the top of the z-order.
  if (uCmd == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front();
  if (uCmd == GW_OWNER) return (w->Style & WS_CHILD) ? nullptr : w->Owner;
  TWnd* p = FindWndLocked(w->Parent);
  // The desktop has no parent, so sibling queries on it answer nil.
  if (!p) return nullptr;
  auto& s = p->Children;
  auto it = std::find(s.begin(), s.end(), hWnd);
  switch (uCmd) {
    // GW_HWNDFIRST and GW_HWNDLAST read the parent's list directly, whether or not hWnd is found
    // in it.
    case GW_HWNDFIRST: return s.front();
    case GW_HWNDLAST: return s.back();
    case GW_HWNDNEXT: return (it == s.end() || it + 1 == s.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == s.end() || it == s.begin()) ? nullptr : *(it - 1);
  }
  return nullptr;
}

// A nil hWnd means the desktop, so this returns the topmost top-level window.
HWND GetTopWindow(HWND hWnd) {
  return GetWindow(hWnd ? hWnd : GetDesktopWindow(), GW_CHILD);
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
  HWND old;
  bool wasTop, isTop, visible;
  TRect rect, client;
  {
    // Checks and relinks under the lock, then repaints and tells the backend outside it. A nil new
    // parent means the desktop.
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWndChild);
    TWnd* desk = DesktopLocked();
    TWnd* np = hWndNewParent ? FindWndLocked(hWndNewParent) : desk;
    if (!w || !np || w == desk) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Walks up from the new parent. Meeting w there means the move would put w below itself or
    // below one of its own descendants.
    for (TWnd* a = np; a; a = a->Parent ? FindWndLocked(a->Parent) : nullptr)
      if (a == w) {  // a window cannot go below itself
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    old = w->Parent;
    // Returns at once when the parent does not change, without repainting.
    if (old == np->Handle) return old;
    visible = VisibleLocked(*w);
    wasTop = old == desk->Handle;
    isTop = np == desk;
    rect = w->Rect;
    client = w->Client;
    UnlinkLocked(*w);
    w->Parent = np->Handle;
    // The window enters at the top of its new parent's list.
    np->Children.insert(np->Children.begin(), w->Handle);
    if (isTop) FixTopLevelOrderLocked();
    // A window that joins a top-level window draws into that one's backing
    // store; its own is let go (DCs still out keep the block alive).
    if (wasTop && !isTop) {
      w->Store.reset();
      w->StoreBlock.reset();
      w->StoreChanged.clear();
    }
  }
  // Where the window was shows what lies beneath again.
  if (visible && !wasTop && IsWindow(old)) {
    RECT r = rect;
    RedrawWindow(old, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
  // Where it arrives it is painted whole, into the store of its new
  // top-level window.
  WindowMoved(hWndChild, rect, client, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  // Joining the desktop tells the backend of a new top-level window, and leaving it tells it of
  // one destroyed. A move between two non-desktop parents tells the backend nothing.
  if (isTop)
    Backend().TopLevelChanged(hWndChild, rect, visible);
  else if (wasTop)
    Backend().TopLevelDestroyed(hWndChild);
  ScreenChanged();
  return old;
}

// Walks up only while windows carry WS_CHILD, so an owned pop-up is not its owner's child. Deeper
// descendants count too.
BOOL IsChild(HWND hWndParent, HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  while (w && (w->Style & WS_CHILD)) {
    if (w->Parent == hWndParent) return TRUE;
    w = FindWndLocked(w->Parent);
  }
  return FALSE;
}

namespace {
// Depth first, each child followed by its own descendants, in z-order. The caller holds TreeLock.
void CollectDescendants(HWND h, std::vector<HWND>& out) {
  TWnd* w = FindWndLocked(h);
  if (!w) return;
  for (HWND c : w->Children) {
    out.push_back(c);
    CollectDescendants(c, out);
  }
}
}  // namespace

// The list is taken under the lock and the callback runs without it. Windows destroyed meanwhile
// are skipped, and windows created meanwhile are not visited. A nil parent lists every window
// under the desktop.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    std::lock_guard lock(TreeLock());
    CollectDescendants(hWndParent ? hWndParent : DesktopLocked()->Handle, list);
  }
  for (HWND h : list)
    if (IsWindow(h) && !lpEnumFunc(h, lParam)) return FALSE;
  return TRUE;
}

// Lists top-level windows only, in z-order.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    std::lock_guard lock(TreeLock());
    list = DesktopLocked()->Children;
  }
  for (HWND h : list)
    if (IsWindow(h) && !lpEnumFunc(h, lParam)) return FALSE;
  return TRUE;
}

// Lists only the thread's top-level windows, not their children.
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
  std::vector<HWND> list;
  {
    std::lock_guard lock(TreeLock());
    for (HWND h : DesktopLocked()->Children)
      if (TWnd* w = FindWndLocked(h); w && w->ThreadId == dwThreadId) list.push_back(h);
  }
  for (HWND h : list)
    if (IsWindow(h) && !lpfn(h, lParam)) return FALSE;
  return TRUE;
}

// Queries --------------------------------------------------------------------------------

BOOL IsWindow(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  return FindWndLocked(hWnd) != nullptr;
}

BOOL IsWindowVisible(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  return w && VisibleLocked(*w);
}

BOOL IsWindowEnabled(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  return w && !(w->Style & WS_DISABLED);
}

BOOL IsIconic(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  return w && (w->Style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hWnd) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  return w && (w->Style & WS_MAXIMIZE);
}

// The process id is always the current process's. A window with ThreadId 0 reports MainThreadID().
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w) return 0;
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return w->ThreadId ? w->ThreadId : MainThreadID();
}

// Texts ---------------------------------------------------------------------------------

BOOL SetWindowText(HWND hWnd, const char* lpString) {
  // Goes through WM_SETTEXT, so the window procedure decides what is stored. Nil is sent as an
  // empty string.
  return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) != 0;
}

int GetWindowTextLength(HWND hWnd) { return int(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

// The buffer starts empty, so a procedure that writes nothing still leaves a terminated string.
// The procedure's answer is the count returned.
int GetWindowText(HWND hWnd, char* lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  *lpString = 0;
  return int(SendMessage(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

// Asks for the length and allocates one byte more for the terminator: a length of 5 gives a 6-byte
// buffer and nMaxCount 6. The result is cut to the count WM_GETTEXT returned.
std::string GetWindowText(HWND hWnd) {
  int n = GetWindowTextLength(hWnd);
  if (n <= 0) return std::string();
  std::string s(size_t(n) + 1, '\0');
  int got = GetWindowText(hWnd, s.data(), n + 1);
  s.resize(size_t(std::max(got, 0)));
  return s;
}

// Regions --------------------------------------------------------------------------------

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
  // An unknown handle returns 0, and hRgn stays with the caller. Otherwise the window owns hRgn
  // from here, and the old region is deleted after the lock is dropped.
  HRGN old;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return 0;
    old = w->Region;
    w->Region = hRgn;
  }
  if (old) DeleteObject(old);
  // A frame-changed SetWindowPos with no move, size or z-order change repaints with the new
  // region.
  if (bRedraw) SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return 1;
}

// Copies the window's region into the caller's hRgn with RGN_COPY and returns CombineRgn's result.
int GetWindowRgn(HWND hWnd, HRGN hRgn) {
  std::lock_guard lock(TreeLock());
  TWnd* w = FindWndLocked(hWnd);
  if (!w || !w->Region || !hRgn) return 0;
  return CombineRgn(hRgn, w->Region, nullptr, RGN_COPY);
}

}  // namespace plat

namespace plat::user {

// Sends no messages. The first pass marks each window of the ending thread Dead, sparing the
// desktop; the second unlinks and releases every slot still holding a Dead record. gone is
// declared before the lock guard, so the records are destroyed after the lock is released.
void ThreadEnded(DWORD threadId) {
  std::vector<PWnd> gone;  // released outside the lock
  std::lock_guard lock(TreeLock());
  for (auto& slot : Table().Slots) {
    if (!slot.Wnd || slot.Wnd->Dead || slot.Wnd->ThreadId != threadId) continue;
    if (slot.Wnd.get() == DesktopLocked()) continue;
    slot.Wnd->Dead = true;
  }
  for (auto& slot : Table().Slots) {
    if (!slot.Wnd || !slot.Wnd->Dead) continue;
    PWnd w = slot.Wnd;
    UnlinkLocked(*w);
    ReleaseSlotLocked(*w);
    gone.push_back(w);
  }
}

}  // namespace plat::user
