// The framed edit.
#include "widgets/ws_edit.h"

#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/forms/control_messages.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/paint.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsCustomEdit, TCustomMaskEdit, nullptr)

TWsCustomEdit::TWsCustomEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  FControlStyle.Exclude(csSetCaption);
  // FCanvas has no handle of its own; PaintNonClient lends it the window DC for the length of each
  // paint.
  FCanvas = new TCanvas();
}

TWsCustomEdit::~TWsCustomEdit() {
  // The frame link is released before the canvas is deleted.
  FFrameLink.Release(this);
  delete FCanvas;
}

void TWsCustomEdit::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  // Multi-line and centred styles are removed, so only left or right alignment reaches the window;
  // SetAlignment already turns taCenter into left.
  Params.Style &= ~DWORD(ES_MULTILINE | ES_CENTER | ES_RIGHT);
  Params.Style |= FAlignment == taRightJustify ? DWORD(ES_RIGHT) : DWORD(ES_LEFT);
}

void TWsCustomEdit::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  // Puts back the selection that DestroyWnd saved, with -1 meaning nothing was saved. Example:
  // start 3 and length 2 send EM_SETSEL(3, 5).
  if (FSavedSelStart >= 0) {
    SendMessage(GetWindowHandle(), EM_SETSEL, WPARAM(FSavedSelStart),
                LPARAM(FSavedSelStart + FSavedSelLength));
    FSavedSelStart = -1;
  }
}

void TWsCustomEdit::DestroyWnd() {
  // Nothing is saved when the control is being destroyed for good.
  if (!GetComponentState().Contains(csDestroying)) {
    FSavedSelStart = GetSelStart();
    FSavedSelLength = GetSelLength();
  }
  TCustomMaskEdit::DestroyWnd();
}

void TWsCustomEdit::SetAlignment(TAlignment Value) {
  if (Value == taCenter) Value = taLeftJustify;
  if (Value == FAlignment) return;
  FAlignment = Value;
  // Alignment is part of the window style, so the window is recreated.
  RecreateWnd();
}

// --- colours ----------------------------------------------------------------------------

void TWsCustomEdit::UpdateColors() { FFrameLink.UpdateColors(this, FFocused); }

void TWsCustomEdit::SetDisabledColor(TColor Value) {
  Frame().DisabledColor = Value;
  // The disabled colour shows only while disabled, so the colours are updated only then; the focus
  // colour is handled the same way with focus.
  if (!GetEnabled()) UpdateColors();
}

void TWsCustomEdit::SetFocusColor(TColor Value) {
  Frame().FocusColor = Value;
  if (FFocused) UpdateColors();
}

// --- frame ------------------------------------------------------------------------------

bool TWsCustomEdit::UseStyledFrame() { return FFrameLink.UseStyledFrame(); }

void TWsCustomEdit::RepaintFrame() {
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr) return;
  const TRect R = GetClientRect();
  // RDW_FRAME with RDW_UPDATENOW repaints the non-client frame at once.
  RedrawWindow(Wnd, &R, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

void TWsCustomEdit::RepaintNonClient() {
  // A wParam of 1 asks for the whole window frame to be painted.
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, WM_NCPAINT, 1, 0);
}

TRect TWsCustomEdit::GetEditArea() { return GetClientRect(); }

void TWsCustomEdit::SetFrameColor(TColor Value) {
  if (Value == Frame().FrameColor) return;
  Frame().FrameColor = Value;
  RepaintFrame();
}

void TWsCustomEdit::SetFrameHotColor(TColor Value) {
  if (Value == Frame().FrameHotColor) return;
  Frame().FrameHotColor = Value;
  RepaintFrame();
}

void TWsCustomEdit::SetFrameHotStyle(TFrameStyle Value) {
  if (Value == Frame().FrameHotStyle) return;
  Frame().FrameHotStyle = Value;
  RepaintFrame();
}

void TWsCustomEdit::SetFrameSides(TSides Value) {
  if (Value == Frame().FrameSides) return;
  Frame().FrameSides = Value;
  RepaintFrame();
}

void TWsCustomEdit::SetFrameStyle(TFrameStyle Value) {
  if (Value == Frame().FrameStyle) return;
  Frame().FrameStyle = Value;
  RepaintFrame();
}

void TWsCustomEdit::SetFrameHotTrack(bool Value) {
  if (Value == Frame().FrameHotTrack) return;
  Frame().FrameHotTrack = Value;
  if (Value) {
    SetFrameVisible(true);
    // While loading, the stored FrameSides are kept.
    if (!Loading()) SetFrameSides(kAllSides);
  }
  RepaintFrame();
  Invalidate();
}

void TWsCustomEdit::SetFrameVisible(bool Value) {
  if (Value == Frame().FrameVisible) return;
  Frame().FrameVisible = Value;
  // The frame covers the two-pixel border of the three-dimensional look.
  if (Value) SetCtl3D(true);
  // Recreated because the frame changes the window's border.
  RecreateWnd();
}

void TWsCustomEdit::SetFramingPreference(TFramingPreference Value) {
  if (Value == Frame().FramingPreference) return;
  Frame().FramingPreference = Value;
  // Switching to themes needs no repaint here.
  if (Value == fpCustomFraming) RepaintFrame();
}

void TWsCustomEdit::SetFrameController(TWsFrameController* Value) { FFrameLink.Set(this, Value); }

void TWsCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomMaskEdit::Notification(AComponent, Operation);
  FFrameLink.Removed(AComponent, Operation);
}

void TWsCustomEdit::DefineProperties(TFiler* Filer) {
  TCustomMaskEdit::DefineProperties(Filer);
  FFrameLink.DefineFrameProps(Filer);
}

void TWsCustomEdit::Loaded() {
  TCustomMaskEdit::Loaded();
  UpdateColors();
  // After loading, colours and frame start out unfocused.
  UpdateFrame(false, false);
}

void TWsCustomEdit::UpdateFrame(bool MouseFlag, bool Value) {
  (MouseFlag ? FMouseOver : FFocused) = Value;
  HWND Wnd = GetWindowHandle();
  if (FDropButtonVisible) {
    // Repaints only when the looks follow hover or focus, and never while the button is held down.
    if ((Frame().FlatButtons || Frame().FrameHotTrack || SharedThemeServices()->StylingActive()) &&
        FButtonState != dbsDown && Wnd != nullptr) {
      const UINT Flags = RDW_FRAME | RDW_UPDATENOW | RDW_NOERASE | RDW_INVALIDATE;
      TRect R = GetClientRect();
      if (!Frame().FrameHotTrack) {
        // Only the button's strip changes.
        R.Left = R.Right - GetSystemMetrics(SM_CXVSCROLL) - 2;
      }
      RedrawWindow(Wnd, &R, nullptr, Flags);
    }
  } else if (Frame().FrameHotTrack) {
    RepaintFrame();
  }
  UpdateColors();
}

// --- keys -------------------------------------------------------------------------------

void TWsCustomEdit::KeyPress(char& Key) {
  if (FTabOnEnter && Key == '\r') {
    // The Enter key is consumed here, so neither the edit nor its handlers receive it.
    Key = '\0';
    // The form's dialog keys move the focus as for a typed Tab.
    if (HandleAllocated()) PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  plat::TFreeWatch Watch(this);
  TCustomMaskEdit::KeyPress(Key);
  // A handler that freed this edit uses the key up.
  if (Watch.Freed()) Key = '\0';
}

void TWsCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  plat::TFreeWatch Watch(this);
  TCustomMaskEdit::KeyDown(Key, Shift);
  if (Watch.Freed()) {
    Key = 0;
    return;
  }
  // Alt+Down opens the drop-down, as in a combo box, and consumes the key.
  if (FDropButtonVisible && Key == VK_DOWN && Shift == TShiftState{ssAlt}) {
    DropDownClick();
    Key = 0;
  }
}

void TWsCustomEdit::ValidateError() {
  if (OnInputError) {
    std::string Message;
    plat::TFreeWatch Watch(this);
    OnInputError(this, Message);
    // A non-empty message from the handler beeps and throws in place of the inherited error. An
    // empty message falls through to it, unless the handler freed the edit.
    if (!Message.empty()) {
      MessageBeep(0);
      throw EDBEditError(Message);
    }
    if (Watch.Freed()) return;
  }
  TCustomMaskEdit::ValidateError();
}

// --- events -----------------------------------------------------------------------------

void TWsCustomEdit::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TWsCustomEdit::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TWsCustomEdit::DoDropOpen() {
  if (OnDropOpen) OnDropOpen(this);
}
void TWsCustomEdit::DoDropClose() {
  if (OnDropClose) OnDropClose(this);
}

// --- drop button ------------------------------------------------------------------------

void TWsCustomEdit::SetButtonState(TWsDropButtonState Value) {
  // Ignored while the button is hidden; each change repaints the frame.
  if (!FDropButtonVisible || Value == FButtonState) return;
  FButtonState = Value;
  RepaintNonClient();
}

void TWsCustomEdit::SetDropButtonVisible(bool Value) {
  if (Value == FDropButtonVisible) return;
  FDropButtonVisible = Value;
  RecreateWnd();
}

void TWsCustomEdit::SetFlatButtons(bool Value) {
  if (Value == Frame().FlatButtons) return;
  Frame().FlatButtons = Value;
  RepaintNonClient();
}

void TWsCustomEdit::SetFlatButtonColor(TColor Value) {
  if (Value == Frame().FlatButtonColor) return;
  Frame().FlatButtonColor = Value;
  RepaintNonClient();
}

void TWsCustomEdit::DropDownClick() {
  if (!FDropButtonVisible) return;
  // Stays true through the open and close handlers, so ReleaseDropButton leaves the button down
  // meanwhile.
  FDroppedDown = true;
  // OnDropOpen and OnDropClose may free this edit.
  plat::TFreeWatch Watch(this);
  try {
    // Capturing the mouse makes the button-up arrive at this edit.
    if (HWND Wnd = GetWindowHandle()) SetCapture(Wnd);
    SetButtonState(dbsDown);
    DoDropOpen();
    if (Watch.Freed()) return;
    // Close follows Open at once; the handlers themselves do all the showing and hiding.
    DoDropClose();
    if (Watch.Freed()) return;
    SetButtonState(dbsUp);
  } catch (...) {
    // On failure the flag is reset if the edit survived, and the error is rethrown with the button
    // still drawn down.
    if (!Watch.Freed()) FDroppedDown = false;
    throw;
  }
  FDroppedDown = false;
}

void TWsCustomEdit::ReleaseDropButton() {
  // The capture is released only when this window holds it.
  if (!FDroppedDown) SetButtonState(dbsUp);
  HWND Wnd = GetWindowHandle();
  if (Wnd != nullptr && GetCapture() == Wnd) ReleaseCapture();
}

TRect TWsCustomEdit::DropButtonRect() {
  TRect R{0, 0, GetWidth(), GetHeight()};
  if (FBorderStyle == bsSingle) {
    // Example: a width of 100 with a classic single border becomes 2..98, and with a scroll width
    // of 17 the button starts at 81.
    const Integer Inset = SharedThemeServices()->StylingActive() ? 1 : 2;
    R = TRect{R.Left + Inset, R.Top + Inset, R.Right - Inset, R.Bottom - Inset};
  }
  R.Left = R.Right - GetSystemMetrics(SM_CXVSCROLL);
  return R;
}

// FMouseOverButton is refreshed at every WM_NCHITTEST.
bool TWsCustomEdit::OverDropButton() { return FDropButtonVisible && FMouseOverButton; }

void TWsCustomEdit::DrawDropButton(const TRect& R) {
  TCanvas* Canvas = FCanvas;
  const bool Hot = FFocused || FMouseOver;
  const bool Down = FButtonState == dbsDown;
  TThemeServices* Services = SharedThemeServices();
  if (Services->StylingActive()) {
    if (Frame().FlatButtons && !Hot) {
      Canvas->GetBrush()->SetColor(GetColor());
      Canvas->FillRect(R);
      PaintDropArrow(Canvas, R, true, false, GetEnabled());
      return;
    }
    // Detail 5 for disabled, 4 for pressed, 3 for hot, 2 for normal.
    const Integer Detail = !GetEnabled() ? 5 : Down ? 4 : Hot ? 3 : 2;
    Services->PaintPart(Canvas->GetHandle(), TThemeServices::ResolvePart(teComboBox, Detail), R);
    return;
  }
  Canvas->GetBrush()->SetColor(clBtnFace);
  if (!Frame().FlatButtons) {
    UINT State = DFCS_SCROLLCOMBOBOX;
    // A pressed classic button is drawn pushed and flat.
    if (Down) State |= DFCS_PUSHED | DFCS_FLAT;
    if (!GetEnabled()) State |= DFCS_INACTIVE;
    TRect Box = R;
    DrawFrameControl(Canvas->GetHandle(), &Box, DFC_SCROLL, State);
    return;
  }
  if (Hot) {
    Canvas->GetBrush()->SetColor(Frame().FlatButtonColor);
    TRect Inner;
    // A clBtnFace button gets single highlight and shadow rings, swapped while pressed. Any other
    // colour gets a tinted box, sunken while pressed.
    if (Frame().FlatButtonColor == clBtnFace)
      Inner = Down ? PaintEdgeRings(Canvas, R, clBtnShadow, clBtnHighlight, kAllSides, 1)
                   : PaintEdgeRings(Canvas, R, clBtnHighlight, clBtnShadow, kAllSides, 1);
    else
      Inner = PaintTintedFrameBox(Canvas, R, Frame().FlatButtonColor, Down ? fsStatus : fsPopup);
    Canvas->GetBrush()->SetColor(Frame().FlatButtonColor);
    Canvas->FillRect(Inner);
    PaintDropArrow(Canvas, Inner, false, Down, GetEnabled());
    return;
  }
  // A flat button that is not hot takes the edit's focus or normal colour, so it merges into the
  // edit.
  Canvas->GetBrush()->SetColor(FFocused ? Frame().FocusColor : FFrameLink.GetNormalColor());
  Canvas->FillRect(R);
  PaintDropArrow(Canvas, R, false, false, GetEnabled());
}

// --- non-client painting ----------------------------------------------------------------

void TWsCustomEdit::PaintNonClient() {
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr) return;
  HDC DC = GetWindowDC(Wnd);
  if (DC == nullptr) return;
  // The DC is lent to FCanvas, and on both exits the handle is cleared before the DC is released.
  FCanvas->SetHandle(DC);
  try {
    if (Frame().FrameVisible && !UseStyledFrame()) {
      // The hot style and colour apply only with hot tracking, while focused or hovered.
      const bool Hot = Frame().FrameHotTrack && (FFocused || FMouseOver);
      PaintControlFrame(
          FCanvas, GetWidth(), GetHeight(), Hot ? Frame().FrameHotStyle : Frame().FrameStyle,
          GetColor(), Hot ? Frame().FrameHotColor : Frame().FrameColor, Frame().FrameSides, false);
    }
    if (FDropButtonVisible) {
      const TRect Button = DropButtonRect();
      DrawDropButton(Button);
    }
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    ReleaseDC(Wnd, DC);
    throw;
  }
  FCanvas->SetHandle(nullptr);
  ReleaseDC(Wnd, DC);
}

void TWsCustomEdit::MouseHot(TMessage& Message, bool Value) {
  // The inherited handling runs first; if it freed the edit, nothing more happens.
  if (!Survives(this, [&] { TCustomMaskEdit::Dispatch(Message); })) return;
  UpdateFrame(true, Value);
  if (Value)
    DoMouseEnter();
  else
    DoMouseLeave();
}

void TWsCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_ENTER:
      // The frame and colours switch to focused before the inherited handler runs.
      UpdateFrame(false, true);
      TCustomMaskEdit::Dispatch(Message);
      return;
    case CM_EXIT: {
      // OnExit may free this edit.
      if (Survives(this, [&] { TCustomMaskEdit::Dispatch(Message); })) UpdateFrame(false, false);
      return;
    }
    case CM_MOUSEENTER:
      MouseHot(Message, true);
      return;
    case CM_MOUSELEAVE:
      MouseHot(Message, false);
      return;
    case CM_ENABLEDCHANGED:
      TCustomMaskEdit::Dispatch(Message);
      RepaintNonClient();
      UpdateColors();
      return;
    case CM_COLORCHANGED:
      TCustomMaskEdit::Dispatch(Message);
      // The link is given the new colour to use as its normal colour.
      FFrameLink.ColorChanged(GetColor());
      // The frame's inner ring is wiped in the colour.
      if (Frame().FrameVisible && !UseStyledFrame()) RepaintFrame();
      return;
    case CM_PARENTCOLORCHANGED:
    case WM_SIZE:
      // OnResize may free the edit.
      if (Survives(this, [&] { TCustomMaskEdit::Dispatch(Message); }) && Frame().FrameVisible &&
          !UseStyledFrame())
        RepaintFrame();
      return;
    case WM_NCPAINT:
      TCustomMaskEdit::Dispatch(Message);
      PaintNonClient();
      // Result 0 is set after the frame and button are painted over the inherited painting.
      Message.Result = 0;
      return;
    case WM_NCCALCSIZE:
      if (FDropButtonVisible) {
        auto* R = reinterpret_cast<RECT*>(Message.LParam);
        // The client area is narrowed by one scroll width, less 1 when styled (17 becomes 16), so
        // the button sits in the non-client area.
        R->Right -= GetSystemMetrics(SM_CXVSCROLL) -
                    (SharedThemeServices()->StylingActive() ? 1 : 0);
      }
      TCustomMaskEdit::Dispatch(Message);
      return;
    case WM_NCHITTEST: {
      TCustomMaskEdit::Dispatch(Message);
      FMouseOverButton = false;
      if (FDropButtonVisible) {
        // The button is outside the client area; it takes the mouse as
        // client so its presses come here.
        RECT Window{};
        GetWindowRect(GetHandle(), &Window);
        // The screen point becomes window coordinates, the space that DropButtonRect works in.
        const TPoint W{GET_X_LPARAM(Message.LParam) - Window.Left,
                       GET_Y_LPARAM(Message.LParam) - Window.Top};
        const TRect B = DropButtonRect();
        if (W.X >= B.Left && W.X < B.Right && W.Y >= B.Top && W.Y < B.Bottom) {
          FMouseOverButton = true;
          Message.Result = HTCLIENT;
        }
      }
      return;
    }
    case WM_SETCURSOR:
      if (OverDropButton()) {
        // Nowhere in particular: the arrow, not the text cursor.
        Message.LParam = MAKELPARAM(HTNOWHERE, HIWORD(uint32_t(Message.LParam)));
      }
      TCustomMaskEdit::Dispatch(Message);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (OverDropButton()) {
        // The focus's handlers may free this edit.
        plat::TFreeWatch Watch(this);
        // Takes the focus first and then drops down; the press is consumed and never reaches the
        // inherited handler.
        if (!Focused() && CanFocus()) SetFocus();
        if (!Watch.Freed()) DropDownClick();
        Message.Result = 0;
        return;
      }
      {
        // The press's handlers may free this edit.
        if (Survives(this, [&] { TCustomMaskEdit::Dispatch(Message); }) && FDropButtonVisible &&
            !Focused())
          ReleaseDropButton();
      }
      return;
    case WM_RBUTTONDOWN:
      // Right presses on the button are dropped, so they open no menu.
      if (OverDropButton()) return;
      TCustomMaskEdit::Dispatch(Message);
      return;
    case WM_LBUTTONUP:
      // The button is released before the inherited handling of the release.
      if (FDropButtonVisible) ReleaseDropButton();
      TCustomMaskEdit::Dispatch(Message);
      return;
    case WM_KILLFOCUS: {
      if (Survives(this, [&] { TCustomMaskEdit::Dispatch(Message); }) && FDropButtonVisible)
        ReleaseDropButton();
      return;
    }
    default:
      TCustomMaskEdit::Dispatch(Message);
  }
}

}  // namespace widgets
