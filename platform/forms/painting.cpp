// Painting: a windowed control's paint with its windowless children in
// z-order, painting whole controls into other device contexts, the
// self-painting control classes and the control canvas.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/forms/control_canvas.h"
#include "platform/forms/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/thread.h"
#include "platform/forms/forms_messages.h"
#include "platform/forms/internal/paint_on.h"
#include "platform/user/paint.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TGraphicControl, TControl, &NewComponent<TGraphicControl>)
PLAT_IMPLEMENT_CLASS(TCustomControl, TWinControl, &NewComponent<TCustomControl>)
PLAT_IMPLEMENT_CLASS(TControlCanvas, TCanvas, &NewObject<TControlCanvas>)

namespace {

// Canvases holding a device context of a window, so it can be given back
// before the window goes.
struct TCanvasList {
  std::mutex Lock;
  std::vector<TControlCanvas*> Canvases;
};
TCanvasList& CanvasList() {
  static TNeverDestroyed<TCanvasList> List;
  return *List;
}

}  // namespace

// --- TWinControl ---------------------------------------------------------------------

void TWinControl::PaintHandler(TMessage& Message) {
  HWND Wnd = FHandle.load();
  HDC DC = reinterpret_cast<HDC>(Message.WParam);
  PAINTSTRUCT PS{};
  if (DC == nullptr && FDoubleBuffered) {
    // Background and painting go to a bitmap first, then to the window at
    // once.
    DC = BeginPaint(Wnd, &PS);
    RECT R;
    ::plat::GetClientRect(Wnd, &R);
    HDC Buffer = CreateCompatibleDC(DC);
    HBITMAP Bitmap = CreateCompatibleBitmap(DC, std::max(R.Right, 1), std::max(R.Bottom, 1));
    HGDIOBJ Old = SelectObject(Buffer, Bitmap);
    try {
      // A control its paint handlers freed has nothing left to show.
      auto Erase = [&] {
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Buffer), reinterpret_cast<LPARAM>(Buffer));
      };
      TMessage Inner{WM_PAINT, reinterpret_cast<WPARAM>(Buffer), 0, 0};
      if (Survives(this, Erase) && Survives(this, [&] { PaintHandler(Inner); }))
        BitBlt(DC, 0, 0, R.Right, R.Bottom, Buffer, 0, 0, SRCCOPY);
    } catch (...) {
      SelectObject(Buffer, Old);
      DeleteObject(Bitmap);
      DeleteDC(Buffer);
      EndPaint(Wnd, &PS);
      throw;
    }
    SelectObject(Buffer, Old);
    DeleteObject(Bitmap);
    DeleteDC(Buffer);
    EndPaint(Wnd, &PS);
    return;
  }
  if (DC == nullptr) DC = BeginPaint(Wnd, &PS);
  try {
    // A paint handler that freed this control (or its form) ends the
    // paint: only the window system's side of it is closed.
    bool Lives = true;
    if (FControls.empty()) {
      Lives = Survives(this, [&] { PaintWindow(DC); });
    } else {
      // Opaque windowless controls cover their part of the window.
      const int Saved = SaveDC(DC);
      for (TControl* C : FControls)
        if (C->FVisible && C->FControlStyle.Contains(csOpaque))
          ExcludeClipRect(DC, C->FLeft, C->FTop, C->FLeft + C->FWidth, C->FTop + C->FHeight);
      Lives = Survives(this, [&] { PaintWindow(DC); });
      RestoreDC(DC, Saved);
    }
    if (Lives) PaintControls(DC, nullptr);
  } catch (...) {
    if (Message.WParam == 0) EndPaint(Wnd, &PS);
    throw;
  }
  if (Message.WParam == 0) EndPaint(Wnd, &PS);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto It = std::find(FControls.begin(), FControls.end(), First);
  if (It == FControls.end()) It = FControls.begin();
  RECT Clip;
  const bool HasClip = GetClipBox(DC, &Clip) != 0;
  // A control painting may change the list; walk a copy.
  const std::vector<TControl*> List(It, FControls.end());
  for (TControl* C : List) {
    if (!C->FVisible || C->FWidth <= 0 || C->FHeight <= 0) continue;
    if (HasClip && (C->FLeft >= Clip.Right || C->FTop >= Clip.Bottom ||
                    C->FLeft + C->FWidth <= Clip.Left || C->FTop + C->FHeight <= Clip.Top))
      continue;
    const int Saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, C->FLeft, C->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, C->FWidth, C->FHeight);
    bool Lives = true;
    try {
      // A windowless control's paint handler may free this control too
      // (its form): then the controls after it are gone with it.
      Lives = Survives(this, [&] { C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0); });
    } catch (...) {
      RestoreDC(DC, Saved);
      throw;
    }
    RestoreDC(DC, Saved);
    if (!Lives) return;
  }
}

void TWinControl::PaintWindow(HDC DC) {
  TMessage Message{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
  DefaultHandler(Message);
}

void TWinControl::PaintTo(HDC DC, Integer X, Integer Y) {
  HWND Wnd = GetHandle();
  FControlState.Include(csPaintCopy);
  const int Saved = SaveDC(DC);
  try {
    OffsetViewportOrgEx(DC, X, Y, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    // The frame, then the client area at its place inside it.
    SendMessage(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_NONCLIENT);
    RECT Window;
    GetWindowRect(Wnd, &Window);
    POINT Origin{0, 0};
    ::plat::ClientToScreen(Wnd, &Origin);
    OffsetViewportOrgEx(DC, Origin.X - Window.Left, Origin.Y - Window.Top, nullptr);
    const TRect Client = GetClientRect();
    IntersectClipRect(DC, 0, 0, Client.Right, Client.Bottom);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    for (TWinControl* Child : std::vector<TWinControl*>(FWinControls))
      if (Child->FVisible) Child->PaintTo(DC, Child->FLeft, Child->FTop);
  } catch (...) {
    RestoreDC(DC, Saved);
    FControlState.Exclude(csPaintCopy);
    throw;
  }
  RestoreDC(DC, Saved);
  FControlState.Exclude(csPaintCopy);
}

HDC TWinControl::GetDeviceContext(HWND& WindowHandle) {
  WindowHandle = GetHandle();
  HDC DC = GetDC(WindowHandle);
  if (DC == nullptr) throw EOutOfResources(sWindowCreate);
  return DC;
}

HDC TControl::GetDeviceContext(HWND& WindowHandle) {
  if (FParent == nullptr) throw EInvalidOperation(Format(sParentRequired, {GetName()}));
  HDC DC = FParent->GetDeviceContext(WindowHandle);
  SetViewportOrgEx(DC, FLeft, FTop, nullptr);
  IntersectClipRect(DC, 0, 0, FWidth, FHeight);
  return DC;
}

// --- TGraphicControl -------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  auto* Canvas = new TControlCanvas();
  Canvas->SetControl(this);
  FCanvas = Canvas;
}

TGraphicControl::~TGraphicControl() { delete FCanvas; }

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT && Message.WParam != 0) {
    // Nothing of the control is touched after its paint, which may free it.
    static_cast<void>(forms_internal::PaintOn(FCanvas, reinterpret_cast<HDC>(Message.WParam),
                                              [this] { Paint(); }));
    return;
  }
  inherited::Dispatch(Message);
}

// --- TCustomControl ---------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  auto* Canvas = new TControlCanvas();
  Canvas->SetControl(this);
  FCanvas = Canvas;
}

TCustomControl::~TCustomControl() {
  // The canvas goes before the window it may hold a device context of.
  delete FCanvas;
  FCanvas = nullptr;
}

void TCustomControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    FControlState.Include(csCustomPaint);
    const TFreeWatch Watch(this);
    try {
      inherited::Dispatch(Message);
    } catch (...) {
      if (!Watch.Freed()) FControlState.Exclude(csCustomPaint);
      throw;
    }
    if (!Watch.Freed()) FControlState.Exclude(csCustomPaint);
    return;
  }
  inherited::Dispatch(Message);
}

void TCustomControl::PaintWindow(HDC DC) {
  // The paint handler may free the control: PaintHandler asks after this.
  static_cast<void>(forms_internal::PaintOn(FCanvas, DC, [this] { Paint(); }));
}

void TCustomControl::DestroyWindowHandle() {
  if (FCanvas != nullptr) static_cast<TControlCanvas*>(FCanvas)->FreeHandle();
  inherited::DestroyWindowHandle();
}

// --- TControlCanvas -----------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* AControl) {
  if (FControl == AControl) return;
  FreeHandle();
  FControl = AControl;
}

void TControlCanvas::CreateHandle() {
  if (FControl == nullptr) {
    inherited::CreateHandle();
    return;
  }
  if (FDeviceContext == nullptr) {
    FDeviceContext = FControl->GetDeviceContext(FWindowHandle);
    FDeviceThread = GetCurrentThreadId();
    TCanvasList& List = CanvasList();
    std::lock_guard<std::mutex> Guard(List.Lock);
    List.Canvases.push_back(this);
  }
  SetHandle(FDeviceContext);
  UpdateTextFlags();
}

void TControlCanvas::FreeHandle() {
  if (FDeviceContext == nullptr) return;
  {
    TCanvasList& List = CanvasList();
    std::lock_guard<std::mutex> Guard(List.Lock);
    List.Canvases.erase(std::remove(List.Canvases.begin(), List.Canvases.end(), this),
                        List.Canvases.end());
  }
  if (FHandle == FDeviceContext) SetHandle(nullptr);
  ReleaseDC(FWindowHandle, FDeviceContext);
  FDeviceContext = nullptr;
  FWindowHandle = nullptr;
  FDeviceThread = 0;
}

void TControlCanvas::UpdateTextFlags() {
  if (FControl == nullptr) return;
  if (FControl->UseRightToLeftReading())
    SetTextFlags(GetTextFlags() | Integer(ETO_RTLREADING));
  else
    SetTextFlags(GetTextFlags() & ~Integer(ETO_RTLREADING));
}

void FreeDeviceContexts(HWND Window) {
  std::vector<TControlCanvas*> Holding;
  {
    TCanvasList& List = CanvasList();
    std::lock_guard<std::mutex> Guard(List.Lock);
    for (TControlCanvas* C : List.Canvases)
      if (C->FWindowHandle == Window) Holding.push_back(C);
  }
  for (TControlCanvas* C : Holding) C->FreeHandle();
}

void FreeDeviceContexts() {
  const DWORD Thread = GetCurrentThreadId();
  std::vector<TControlCanvas*> Holding;
  {
    TCanvasList& List = CanvasList();
    std::lock_guard<std::mutex> Guard(List.Lock);
    for (TControlCanvas* C : List.Canvases)
      if (C->FDeviceThread == Thread) Holding.push_back(C);
  }
  for (TControlCanvas* C : Holding) {
    if (!C->TryLock()) continue;
    // Under its lock the canvas may have been freed and taken again elsewhere.
    if (C->FDeviceThread == Thread) C->FreeHandle();
    C->Unlock();
  }
}

}  // namespace plat
