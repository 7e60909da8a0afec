// Dragging controls: a hidden window holds the mouse while the drag lasts,
// so the drag sees every move and the release wherever they happen. The
// drag starts once the mouse has moved beyond the threshold (or at once),
// asks each control under the mouse whether it takes the source, and ends
// with a drop on the last one that accepted, or with nothing. A dock drag
// is the same drag: it asks the dock sites under the mouse instead, shows
// the rectangle the control would take as an inverted frame on the screen,
// and ends by docking the control, floating it, or leaving it where it was.
#include <cstdlib>

#include "platform/forms/controls.h"
#include "platform/forms/docking.h"
#include "platform/forms/internal/drag.h"
#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"

namespace plat {

namespace {

struct TDragRecord {
  TControl* Source = nullptr;
  bool Started = false;
  bool Automatic = false;
  TPoint StartPos;
  Integer Threshold = 0;
  TControl* Target = nullptr;
  bool Accepted = false;
  HWND CaptureWnd = nullptr;
  // Dock drags.
  bool Dock = false;
  bool FromCaption = false;
  TDragDockObject* DockObject = nullptr;
  bool OwnsDockObject = false;
  TPoint Offset;  // from the control's top-left to the mouse
  bool FrameShown = false;
  TRect Frame;
};
thread_local TDragRecord Drag;

constexpr const char* kDragClass = "TDragCapture";

TPoint CursorPos() {
  POINT P;
  GetCursorPos(&P);
  return P;
}

void ShowFrame(const TRect& R) {
  if (Drag.FrameShown && Drag.Frame == R) return;
  if (Drag.FrameShown) forms_internal::InvertDockFrame(Drag.Frame);
  Drag.Frame = R;
  Drag.FrameShown = true;
  forms_internal::InvertDockFrame(R);
}

void DockDragTo(const TPoint& Pos) {
  TControl* Source = Drag.Source;
  TDragDockObject* Object = Drag.DockObject;
  const TRect Floating = Bounds(Pos.X - Drag.Offset.X, Pos.Y - Drag.Offset.Y,
                                Source->GetWidth(), Source->GetHeight());
  auto* Site = forms_internal::FindDockSite(Source, Pos);
  // A site's OnGetSiteInfo may free the dragged control, which ends the
  // drag and frees its dock object.
  if (Drag.Source != Source) return;
  TDragState State = dsDragMove;
  if (Site != Drag.Target) {
    if (auto* Old = dynamic_cast<TWinControl*>(Drag.Target)) {
      // The handler the old site runs may free the new one.
      TFreeWatch SiteWatch(Site);
      const TPoint P = Old->ScreenToClient(Pos);
      bool Ignored = false;
      Old->DockOver(Object, P.X, P.Y, dsDragLeave, Ignored);
      // A dragged control the handler freed has ended the drag.
      if (Drag.Source != Source) return;
      if (SiteWatch.Freed()) Site = nullptr;
    }
    Drag.Target = Site;
    State = dsDragEnter;
  }
  Object->DragPos = Pos;
  Object->DragTarget = Site;
  Object->DockRect = Floating;
  Drag.Accepted = false;
  if (Site != nullptr && Drag.Source != nullptr) {
    const TPoint P = Site->ScreenToClient(Pos);
    bool Accept = false;
    Site->DockOver(Object, P.X, P.Y, State, Accept);
    if (Drag.Source != Source) return;
    Drag.Accepted = Accept && Drag.Target == Site;
    if (!Drag.Accepted) Object->DockRect = Floating;
  }
  if (Drag.Source != nullptr) ShowFrame(Object->DockRect);
}

void DragTo(const TPoint& Pos) {
  if (Drag.Dock) {
    DockDragTo(Pos);
    return;
  }
  TControl* Source = Drag.Source;
  TControl* Target = FindDragTarget(Pos, false);
  TDragState State = dsDragMove;
  if (Target != Drag.Target) {
    if (Drag.Target != nullptr) {
      // The handler the old target runs may free the new one.
      TFreeWatch TargetWatch(Target);
      TControl* Old = Drag.Target;
      const TPoint P = Old->ScreenToClient(Pos);
      bool Ignored = false;
      Old->DragOver(Source, P.X, P.Y, dsDragLeave, Ignored);
      if (TargetWatch.Freed()) Target = nullptr;
    }
    Drag.Target = Target;
    State = dsDragEnter;
  }
  Drag.Accepted = false;
  if (Target != nullptr && Drag.Source != nullptr) {
    const TPoint P = Target->ScreenToClient(Pos);
    bool Accept = false;
    Target->DragOver(Source, P.X, P.Y, State, Accept);
    Drag.Accepted = Accept && Drag.Target == Target;
  }
  if (Drag.Source != nullptr)
    if (HCURSOR C = StandardCursor(Drag.Accepted ? Source->GetDragCursor() : TCursor(crNoDrop)))
      SetCursor(C);
}

void StartDragging() {
  Drag.Started = true;
  TControl* Source = Drag.Source;
  if (Drag.Dock) {
    TDragDockObject* Object = nullptr;
    Source->DoStartDockOf(Object);
    if (Drag.Source != Source) return;
    if (Object == nullptr) {
      Object = new TDragDockObject(Source);
      Drag.OwnsDockObject = true;
    }
    Drag.DockObject = Object;
    const TRect R = forms_internal::ControlScreenBounds(Source);
    Drag.Offset = Point(Drag.StartPos.X - R.Left, Drag.StartPos.Y - R.Top);
    DragTo(CursorPos());
    return;
  }
  TObject* DragObject = nullptr;
  Source->DoStartDragOf(DragObject);
  if (Drag.Source == Source) DragTo(CursorPos());
}

void FinishDock(const TDragRecord& Done, bool Drop) {
  TControl* Source = Done.Source;
  if (Source == nullptr || !Done.Started) return;
  TDragDockObject* Object = Done.DockObject;
  const TPoint Pos = CursorPos();
  auto* Site = dynamic_cast<TWinControl*>(Done.Target);
  TObject* Target = nullptr;
  TPoint P = Pos;
  // The site's handlers may free the site, or the control docked.
  TFreeWatch SourceWatch(Source);
  if (Site != nullptr) {
    TFreeWatch SiteWatch(Site);
    P = Site->ScreenToClient(Pos);
    if (Drop && Done.Accepted) {
      Object->DragTarget = Site;
      TPoint At = Pos;
      Site->Perform(CM_DOCKCLIENT, reinterpret_cast<WPARAM>(Object), reinterpret_cast<LPARAM>(&At));
      if (!SourceWatch.Freed() && !SiteWatch.Freed() && Source->GetHostDockSite() == Site)
        Target = Site;
    } else {
      bool Ignored = false;
      Site->DockOver(Object, P.X, P.Y, dsDragLeave, Ignored);
    }
  } else if (Drop) {
    // Dropped where no site takes it: the control floats there.
    Object->DragTarget = nullptr;
    Source->Perform(CM_FLOAT, reinterpret_cast<WPARAM>(Object), 0);
  }
  if (!SourceWatch.Freed()) Source->DoEndDockOf(Target, P.X, P.Y);
}

void Finish(bool Drop) {
  TDragRecord Done = Drag;
  Drag = TDragRecord{};
  if (Done.CaptureWnd != nullptr) {
    if (GetCapture() == Done.CaptureWnd) ReleaseCapture();
    DestroyWindow(Done.CaptureWnd);
  }
  if (Done.Dock && (Done.Started || Done.FromCaption)) {
    if (Done.FrameShown) forms_internal::InvertDockFrame(Done.Frame);
    FinishDock(Done, Drop);
    if (Done.OwnsDockObject) delete Done.DockObject;
    return;
  }
  if (Done.Source == nullptr) return;
  const TPoint Pos = CursorPos();
  if (!Done.Started) {
    // Released before the drag began: the press and release are a click.
    if (Drop) {
      TControl* Source = Done.Source;
      const TPoint P = Source->GetParent() != nullptr || Is<TWinControl>(Source)
                           ? Source->ScreenToClient(Pos)
                           : Pos;
      // The press's handlers may free the control.
      TFreeWatch Watch(Source);
      if (Done.Automatic) {
        TMessage Down{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y), 0};
        Source->Dispatch(Down);
      }
      TMessage Up{WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y), 0};
      if (!Watch.Freed()) Source->Dispatch(Up);
    }
    return;
  }
  // The drop's handlers may free the dragged control or the target (the
  // end of the drag then names no target).
  TFreeWatch SourceWatch(Done.Source);
  TControl* Target = nullptr;
  TPoint P = Pos;
  if (Done.Target != nullptr) {
    TFreeWatch TargetWatch(Done.Target);
    P = Done.Target->ScreenToClient(Pos);
    if (Drop && Done.Accepted) {
      Target = Done.Target;
      Target->DragDrop(Done.Source, P.X, P.Y);
    } else {
      bool Ignored = false;
      Done.Target->DragOver(Done.Source, P.X, P.Y, dsDragLeave, Ignored);
    }
    if (TargetWatch.Freed()) Target = nullptr;
  }
  if (!SourceWatch.Freed()) Done.Source->DoEndDragOf(Target, P.X, P.Y);
}

LRESULT DragWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_MOUSEMOVE:
      if (Drag.CaptureWnd == Wnd) {
        const TPoint P = CursorPos();
        if (Drag.Started)
          DragTo(P);
        else if (std::abs(P.X - Drag.StartPos.X) > Drag.Threshold ||
                 std::abs(P.Y - Drag.StartPos.Y) > Drag.Threshold)
          StartDragging();
      }
      return 0;
    case WM_LBUTTONUP:
      if (Drag.CaptureWnd == Wnd) Finish(true);
      return 0;
    case WM_RBUTTONDOWN:
      if (Drag.CaptureWnd == Wnd) Finish(false);
      return 0;
    case WM_CAPTURECHANGED:
      if (Drag.CaptureWnd == Wnd && reinterpret_cast<HWND>(LParam) != Wnd) Finish(false);
      return 0;
    default:
      return DefWindowProc(Wnd, Msg, WParam, LParam);
  }
}

}  // namespace

namespace forms_internal {

void DragControlDestroyed(TControl* Control) {
  if (Drag.Target == Control) Drag.Target = nullptr;
  if (Drag.Source == Control) {
    Drag.Source = nullptr;
    Finish(false);
  }
}

void BeginCaptionDockDrag(TControl* Control) {
  Control->BeginDrag(false);
  if (Drag.Source == Control) Drag.FromCaption = true;
}

}  // namespace forms_internal

TControl* DragControl() { return Drag.Source; }

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
  TWinControl* Window = nullptr;
  for (HWND Wnd = WindowFromPoint(Pos); Wnd != nullptr && Window == nullptr;
       Wnd = (GetWindowLong(Wnd, GWL_STYLE) & WS_CHILD) ? GetParent(Wnd) : nullptr)
    Window = FindControl(Wnd);
  if (Window == nullptr) return nullptr;
  TControl* Child = Window->ControlAtPos(Window->ScreenToClient(Pos), AllowDisabled);
  return Child != nullptr ? Child : Window;
}

void TControl::BeginDrag(bool Immediate, Integer Threshold) {
  if (Drag.Source != nullptr) return;
  WNDCLASS Class;
  if (!GetClassInfo(nullptr, kDragClass, &Class)) {
    Class = WNDCLASS{};
    Class.lpfnWndProc = &DragWndProc;
    Class.lpszClassName = kDragClass;
    RegisterClass(&Class);
  }
  Drag = TDragRecord{};
  Drag.Source = this;
  Drag.Automatic = FDragMode == dmAutomatic;
  Drag.Dock = FDragKind == dkDock;
  Drag.StartPos = CursorPos();
  Drag.Threshold = Threshold < 0 ? GetSystemMetrics(SM_CXDRAG) : Threshold;
  Drag.CaptureWnd = CreateWindowEx(WS_EX_TOOLWINDOW, kDragClass, "", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, nullptr, nullptr);
  if (Drag.CaptureWnd == nullptr) {
    Drag = TDragRecord{};
    return;
  }
  SetCapture(Drag.CaptureWnd);
  if (Immediate) StartDragging();
}

void TControl::EndDrag(bool Drop) {
  if (Drag.Source == this) Finish(Drop);
}

bool TControl::Dragging() const { return Drag.Source == this && Drag.Started; }

void TControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  Accept = false;
  if (OnDragOver) {
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
  }
}

void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

}  // namespace plat
