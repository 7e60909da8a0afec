// The framed list view.
#include "widgets/ws_list_view.h"

#include <algorithm>
#include <string>

#include "platform/controls/header.h"
#include "platform/forms/forms.h"
#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "platform/rtl/free_watch.h"
#include "widgets/internal/ws_published.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_startup.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

// Each class is declared with its parent class and a NewComponent creation function.
PLAT_IMPLEMENT_CLASS(TWsCustomListView, TCustomListView, &NewComponent<TWsCustomListView>)
PLAT_IMPLEMENT_CLASS(TWsListView, TWsCustomListView, &NewComponent<TWsListView>)

namespace {

// The state images of an unchecked and a checked item, alone: a change
// that also moves selection or focus is no check-box change.
constexpr UINT kUncheckedState = 0x1000;
constexpr UINT kCheckedState = 0x2000;
// Header details of the styled header item: normal, hot and pressed.
constexpr Integer kHeaderNormal = 2;
constexpr Integer kHeaderHot = 3;
constexpr Integer kHeaderPressed = 4;
// The longest caption a header section shows, in characters.
constexpr size_t kMaxHeaderCaption = 255;

// Keeps the upper 32 bits of ComCtlFileVersion. The two tests below compare that value with fixed
// thresholds, and only a strictly greater value passes.
DWORD ComCtlMajorMinor() { return DWORD(ComCtlFileVersion >> 32); }
// Gates HeaderSortDisplayMode: when this fails, SetHeaderSortDisplayMode stores hsdmNone whatever
// mode was asked for.
bool ComCtl470OrLater() { return ComCtlMajorMinor() > 0x00040045; }
// Gates the header format refresh in SetSortColumn and SetSortDescending. When this fails, those
// setters only invalidate sections.
bool ComCtl6OrLater() { return ComCtlMajorMinor() > 0x0005FFFF; }

// A column's text of an item: the caption for column 0, else the sub-item
// before it (empty when the item has fewer).
std::string ColumnText(TListItem* Item, Integer Column) {
  // Column 0 reads the caption. Higher columns read sub-item Column-1, so column 2 reads sub-item
  // 1.
  if (Column == 0) return Item->GetCaption();
  TStrings* Subs = Item->GetSubItems();
  // A column past the item's sub-items gives an empty string. For example, column 3 on an item
  // with two sub-items is empty, and CompareColumn sorts it last.
  return Column - 1 < Subs->GetCount() ? Subs->Get(Column - 1) : std::string();
}

// Sort callback for CustomSort. Item1 and Item2 carry TListItem pointers, and Data carries the
// column index that ColClick passes. A null item or a negative column compares equal.
int CompareColumn(LPARAM Item1, LPARAM Item2, LPARAM Data) {
  auto* A = reinterpret_cast<TListItem*>(Item1);
  auto* B = reinterpret_cast<TListItem*>(Item2);
  const auto Column = static_cast<Integer>(Data);
  if (A == nullptr || B == nullptr || Column < 0) return 0;
  const std::string S1 = ColumnText(A, Column);
  const std::string S2 = ColumnText(B, Column);
  // Rows without a text go last.
  if (!S1.empty() && S2.empty()) return -1;
  if (S1.empty() && !S2.empty()) return 1;
  // Both texts present, or both empty, fall through to the case-insensitive CompareText.
  return CompareText(S1, S2);
}

// Descending order. Negating also moves rows without text to the front: a filled row against an
// empty one gives -1 in CompareColumn and +1 here.
int CompareColumnReversed(LPARAM Item1, LPARAM Item2, LPARAM Data) {
  return -CompareColumn(Item1, Item2, Data);
}

// The first kMaxHeaderCaption code points of S.
std::string HeaderCaption(const std::string& S) {
  // Each NextCodePoint step moves Pos past one code point, so the cut never splits a multi-byte
  // sequence. A 300-code-point caption keeps the bytes of its first 255; a shorter one comes back
  // whole.
  size_t Pos = 0;
  for (size_t Count = 0; Count < kMaxHeaderCaption && Pos < S.size(); ++Count)
    NextCodePoint(S, Pos);
  return S.substr(0, Pos);
}

// The square of the sort arrow for R: sized from the middle of R's
// vertical extent, which equals its height only for R starting at 0.
TRect ArrowRect(const TRect& R) {
  // Worked for R with Left 10, Top 0, Right 100, Bottom 20: s = 9, so the square spans 10..20
  // across, and Top = (20-9)/2-1 = 4 down to Bottom 13.
  const Integer s = (R.Top + R.Bottom) / 2 - 1;
  TRect A;
  A.Left = R.Left;
  A.Right = R.Left + s + 1;
  A.Top = ((R.Top + R.Bottom) - s) / 2 - 1;
  A.Bottom = A.Top + s;
  return A;
}

// The same square at R's right end, 5 pixels in.
TRect ArrowRectAtRight(const TRect& R) {
  TRect A = ArrowRect(R);
  // Dx puts the square's right edge 5 pixels inside R.Right. For R 10..100 and a 10-wide square,
  // Dx = 90-10-5 = 75, giving 85..95.
  const Integer Dx = R.Width() - A.Width() - 5;
  A.Left += Dx;
  A.Right += Dx;
  return A;
}

// Integer midpoint. ShowContextMenu uses it to aim the item menu at an item's icon.
TPoint CenterOf(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

}  // namespace

// --- Construction -----------------------------------------------------------------

TWsCustomListView::TWsCustomListView(TComponent* AOwner)
    : TCustomListView(AOwner), FHeaderCanvas(new TCanvas()), FFrameCanvas(new TCanvas()) {
  // The instance wraps HeaderWndProc as a callable window procedure, which HookHeader installs on
  // the header. It lives until the destructor frees it.
  FHeaderInstance = MakeObjectInstance([this](TMessage& Message) { HeaderWndProc(Message); });
}

TWsCustomListView::~TWsCustomListView() {
  // The controller link is released first, before the header is unhooked and the canvases are
  // freed.
  FFrameLink.Release(this);
  // Puts the header's old window procedure back before FreeObjectInstance. Otherwise a live header
  // could keep calling a freed instance.
  UnhookHeader();
  FreeObjectInstance(FHeaderInstance);
  // Both canvases were made with new in the constructor and belong to this object.
  delete FHeaderCanvas;
  delete FFrameCanvas;
}

// True while the component is read from a form stream. RepaintFrame and the last-column fit check
// it.
bool TWsCustomListView::Loading() const { return GetComponentState().Contains(csLoading); }

// Decides header hot tracking and whether header sections are painted with theme parts.
bool TWsCustomListView::StylingActive() const { return SharedThemeServices()->StylingActive(); }

// --- Colours -----------------------------------------------------------------------

void TWsCustomListView::SetColor(TColor Value) {
  // An unchanged colour returns at once, so neither the link nor the frame hears of it.
  if (Value == GetColor()) return;
  TCustomListView::SetColor(Value);
  FFrameLink.ColorChanged(Value);
  // PaintFrame draws the plain frame with the control's colour, so that frame must be repainted. A
  // styled frame does not go through PaintFrame.
  if (Frame().FrameVisible && !UseStyledFrame()) RepaintFrame();
}

void TWsCustomListView::SetDisabledColor(TColor Value) {
  // Always stored. The displayed colours only catch up now if the view is currently disabled.
  Frame().DisabledColor = Value;
  if (!GetEnabled()) UpdateColors();
}

void TWsCustomListView::SetFocusColor(TColor Value) {
  // Always stored. The colours are refreshed now only if the view has the focus.
  Frame().FocusColor = Value;
  if (Focused()) UpdateColors();
}

// Passes the current focus state to the frame link. Called after enable, focus, hover and load
// changes.
void TWsCustomListView::UpdateColors() { FFrameLink.UpdateColors(this, Focused()); }

// Forcing custom drawing while disabled is what lets CustomDrawItem swap the brush for every item.
bool TWsCustomListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
  // A disabled list paints every item on DisabledColor.
  if (!GetEnabled() && !GetComponentState().Contains(csDesigning)) return true;
  return TCustomListView::IsCustomDrawn(Target, Stage);
}

bool TWsCustomListView::CustomDrawItem(TListItem* Item, TCustomDrawState State,
                                       TCustomDrawStage Stage) {
  // OnCustomDrawItem may free this list view.
  bool Result = true;
  // If the view did not survive, Result is returned as the handler left it, and nothing else
  // touches this object.
  if (!Survives(this, [&] { Result = TCustomListView::CustomDrawItem(Item, State, Stage); }))
    return Result;
  // Runs after the inherited drawing, so the disabled colour overrides any brush a handler chose.
  if (!GetEnabled() && !GetComponentState().Contains(csDesigning)) {
    // The first colour makes sure the second counts as a change.
    GetCanvas()->GetBrush()->SetColor(TColor(0x1FFFFFFF));
    GetCanvas()->GetBrush()->SetColor(Frame().DisabledColor);
  }
  return Result;
}

// --- Frame -------------------------------------------------------------------------

bool TWsCustomListView::UseStyledFrame() { return FFrameLink.UseStyledFrame(); }

void TWsCustomListView::UpdateFrame(bool ChangeMouseOver, bool MouseOver) {
  // Callers that pass false, such as focus changes and Loaded, leave the hover state alone. The
  // mouse enter and leave messages pass true with the new state.
  if (ChangeMouseOver) FMouseOver = MouseOver;
  // Without hot tracking the frame looks the same either way, so only the colours are refreshed.
  if (Frame().FrameHotTrack) RepaintFrame();
  UpdateColors();
}

void TWsCustomListView::RepaintFrame() {
  // The setters call this freely. While loading, or without a window, there is nothing to redraw.
  if (Loading() || !HandleAllocated()) return;
  const RECT R = Rect(0, 0, GetWidth(), GetHeight());
  // RDW_FRAME over the whole window makes Windows send WM_NCPAINT, whose case in Dispatch runs
  // PaintFrame. RDW_UPDATENOW makes that happen before this returns.
  RedrawWindow(GetWindowHandle(), &R, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

void TWsCustomListView::PaintFrame() {
  const HWND Window = GetWindowHandle();
  // Draws on the window DC because the frame is drawn outside the client area.
  HDC DC = GetWindowDC(Window);
  if (DC == nullptr) return;
  FFrameCanvas->SetHandle(DC);
  try {
    // Hot look only when hot tracking is on and the view has the focus or the mouse over it.
    const bool Hot = Frame().FrameHotTrack && (Focused() || FMouseOver);
    PaintControlFrame(FFrameCanvas, GetWidth(), GetHeight(),
                      Hot ? Frame().FrameHotStyle : Frame().FrameStyle, GetColor(),
                      Hot ? Frame().FrameHotColor : Frame().FrameColor, Frame().FrameSides, false);
  } catch (...) {
    // On failure the canvas is detached and the DC released before rethrowing. This matches the
    // normal exit below.
    FFrameCanvas->SetHandle(nullptr);
    ReleaseDC(Window, DC);
    throw;
  }
  FFrameCanvas->SetHandle(nullptr);
  ReleaseDC(Window, DC);
}

// Each generated setter skips an unchanged value, stores the new one in Frame(), and repaints.
// RepaintFrame itself skips loading and windowless states.
#define WS_LV_FRAME_SETTER(Name, Type)            \
  void TWsCustomListView::Set##Name(Type Value) { \
    if (Value == Frame().Name) return;            \
    Frame().Name = Value;                         \
    RepaintFrame();                               \
  }
WS_LV_FRAME_SETTER(FrameColor, TColor)
WS_LV_FRAME_SETTER(FrameHotColor, TColor)
WS_LV_FRAME_SETTER(FrameHotStyle, TFrameStyle)
WS_LV_FRAME_SETTER(FrameSides, TSides)
WS_LV_FRAME_SETTER(FrameStyle, TFrameStyle)
#undef WS_LV_FRAME_SETTER

void TWsCustomListView::SetFrameHotTrack(bool Value) {
  if (Value == Frame().FrameHotTrack) return;
  Frame().FrameHotTrack = Value;
  // Hot tracking needs a visible frame, so turning it on shows the frame. Outside loading it also
  // resets FrameSides to all sides; streamed FrameSides are kept.
  if (Value) {
    SetFrameVisible(true);
    if (!Loading()) Frame().FrameSides = kAllSides;
  }
  RepaintFrame();
  Invalidate();
}

void TWsCustomListView::SetFrameVisible(bool Value) {
  if (Value == Frame().FrameVisible) return;
  Frame().FrameVisible = Value;
  // Showing or hiding the frame rebuilds the window. While SetFrameController runs,
  // FAssigningController holds the rebuild off.
  if (!FAssigningController) RecreateWnd();
}

void TWsCustomListView::SetFramingPreference(TFramingPreference Value) {
  if (Value == Frame().FramingPreference) return;
  Frame().FramingPreference = Value;
  // Only a switch to custom framing repaints now. Other values wait for the next frame paint.
  if (Value == fpCustomFraming) RepaintFrame();
}

void TWsCustomListView::SetFrameController(TWsFrameController* Value) {
  // Raised for the whole of FFrameLink.Set, so any SetFrameVisible call it causes skips
  // RecreateWnd. The catch lowers it before rethrowing.
  FAssigningController = true;
  try {
    FFrameLink.Set(this, Value);
  } catch (...) {
    FAssigningController = false;
    throw;
  }
  FAssigningController = false;
}

void TWsCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListView::Notification(AComponent, Operation);
  // After the inherited handling, the link may drop a controller that is being removed.
  FFrameLink.Removed(AComponent, Operation);
}

void TWsCustomListView::DefineProperties(TFiler* Filer) {
  TCustomListView::DefineProperties(Filer);
  // The frame link adds its own filer entries after the inherited ones.
  FFrameLink.DefineFrameProps(Filer);
}

// --- Last column -------------------------------------------------------------------

void TWsCustomListView::SetFillLastColumn(bool Value) {
  if (Value == FFillLastColumn) return;
  FFillLastColumn = Value;
  ResizeLastColumn();
}

// FLoadedResize is true only inside Loaded. Later refits keep the scroll-bar allowance for an
// empty list only.
void TWsCustomListView::ResizeLastColumn() { ResizeLastColumnFor(FLoadedResize); }

void TWsCustomListView::ResizeLastColumnFor(bool LoadingAllowance) {
  TListColumns* Columns = GetColumns();
  // Does nothing unless filling is on, the view shows the report style, it is not being destroyed,
  // and it has at least one column.
  if (!FFillLastColumn || GetViewStyle() != vsReport ||
      GetComponentState().Contains(csDestroying) || Columns->GetCount() == 0)
    return;
  TListItems* Rows = GetItems();
  // Item updates are held during the change, and EndUpdate runs on both the normal and the
  // throwing path.
  Rows->BeginUpdate();
  try {
    const Integer Last = Columns->GetCount() - 1;
    Integer Sum = 0;
    // Sums the widths of every column before the last one.
    for (Integer i = 0; i < Last; ++i) Sum += Columns->GetItem(i)->GetWidth();
    Integer Available = GetClientWidth();
    // An empty list (or one still being read) keeps room for the scroll bar
    // its items may bring.
    if (Rows->GetCount() == 0 || LoadingAllowance) Available -= GetSystemMetrics(SM_CXVSCROLL);
    // Example: client width 300, earlier columns of 100 and 80, items present: the last column
    // gets 120. Empty, with a scroll bar width W, it gets 120-W. A gap of 1 to 4 pixels still
    // gives 5. No gap leaves the width unchanged.
    if (Available > Sum) Columns->GetItem(Last)->SetWidth(std::max(Available - Sum, 5));
  } catch (...) {
    Rows->EndUpdate();
    throw;
  }
  Rows->EndUpdate();
}

void TWsCustomListView::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  const TRect Before = GetBoundsRect();
  TCustomListView::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Compares the whole bounds, so a move without a resize also refits, while identical bounds cost
  // nothing.
  if (GetBoundsRect() != Before) ResizeLastColumn();
}

void TWsCustomListView::Loaded() {
  TCustomListView::Loaded();
  // Once streaming ends, the colours and frame catch up. Frame repaints were skipped while
  // loading.
  UpdateColors();
  UpdateFrame(false, false);
  if (FFillLastColumn) {
    // Makes this one fit leave room for a scroll bar, as items just read in may bring one. The
    // flag is cleared on failure too.
    FLoadedResize = true;
    try {
      ResizeLastColumn();
    } catch (...) {
      FLoadedResize = false;
      throw;
    }
    FLoadedResize = false;
  }
}

// --- Header ------------------------------------------------------------------------

void TWsCustomListView::CreateWnd() {
  TCustomListView::CreateWnd();
  const HWND Window = GetWindowHandle();
  // Gives both the list and its item text the control's Color as their background.
  SendMessage(Window, LVM_SETTEXTBKCOLOR, 0, ColorToRGB(GetColor()));
  SendMessage(Window, LVM_SETBKCOLOR, 0, ColorToRGB(GetColor()));
  // Hooks the header straight away. The posted WM_WSLV_UPDATEHEADER repeats the hook and the
  // format refresh later from Dispatch; HookHeader ignores a header that is already hooked.
  HookHeader(reinterpret_cast<HWND>(SendMessage(Window, LVM_GETHEADER, 0, 0)));
  UpdateHeaderFormats();
  PostMessage(Window, WM_WSLV_UPDATEHEADER, 0, 0);
}

void TWsCustomListView::HookHeader(HWND Header) {
  // Ignores null or dead handles and a header already hooked. So the calls from CreateWnd,
  // WM_PARENTNOTIFY and the posted message install the procedure only once.
  if (Header == nullptr || !IsWindow(Header)) return;
  if (Header == FHeaderHandle && FHeaderOldProc != nullptr) return;
  // A previously hooked header gets its own procedure back first.
  UnhookHeader();
  // Saves the old procedure so HeaderWndProc can pass messages on and UnhookHeader can restore it.
  FHeaderOldProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Header, GWLP_WNDPROC));
  SetWindowLongPtr(Header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FHeaderInstance));
  FHeaderHandle = Header;
  // A freshly hooked header starts with no hot section and no pressed button.
  FHotHeaderItem = -1;
  FHeaderLButtonDown = false;
}

void TWsCustomListView::UnhookHeader() {
  // Restores the old procedure only while ours is still installed, leaving any later subclass in
  // place. The fields are cleared in every case.
  if (FHeaderHandle != nullptr && FHeaderOldProc != nullptr && IsWindow(FHeaderHandle) &&
      GetWindowLongPtr(FHeaderHandle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(FHeaderInstance))
    SetWindowLongPtr(FHeaderHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FHeaderOldProc));
  FHeaderHandle = nullptr;
  FHeaderOldProc = nullptr;
}

void TWsCustomListView::HeaderWndProc(TMessage& Message) {
  const HWND Header = FHeaderHandle;
  const WNDPROC Old = FHeaderOldProc;
  // With no saved procedure, after WM_NCDESTROY or unhooking, messages go to DefWindowProc.
  if (Old == nullptr) {
    Message.Result = DefWindowProc(Header, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  try {
    switch (Message.Msg) {
      case WM_NCDESTROY:
        // The header is being destroyed. After its own handling, the handle and procedure are
        // forgotten so nothing restores or calls them later.
        Message.Result = CallWindowProc(Old, Header, Message.Msg, Message.WParam, Message.LParam);
        FHeaderOldProc = nullptr;
        FHeaderHandle = nullptr;
        FHotHeaderItem = -1;
        return;
      case WM_NCHITTEST:
        // At design time the header reports itself transparent, so mouse input falls through to
        // the list view beneath.
        if (GetComponentState().Contains(csDesigning)) {
          Message.Result = HTTRANSPARENT;
          return;
        }
        break;
      case WM_MOUSEMOVE:
        // Tracks the section under the mouse for styled painting. While the left button is down,
        // the hot section stays fixed so the pressed look stays on it.
        if (StylingActive() && !FHeaderLButtonDown) {
          HDHITTESTINFO Info{};
          Info.pt = {GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
          // HDM_HITTEST yields the section index, or -1 when the point is on no section.
          FHotHeaderItem =
              Integer(SendMessage(Header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&Info)));
          // Redraws the whole header without erasing; DrawHeaderSection reads FHotHeaderItem.
          InvalidateRect(Header, nullptr, FALSE);
        }
        break;
      case WM_LBUTTONDOWN:
        FHeaderLButtonDown = true;
        break;
      case WM_LBUTTONUP:
        FHeaderLButtonDown = false;
        break;
      default:
        break;
    }
    // Every message not returned early reaches the header's own procedure.
    Message.Result = CallWindowProc(Old, Header, Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    // Exceptions go to Application->HandleException instead of leaving the window procedure.
    Application->HandleException(this);
  }
}

void TWsCustomListView::InvalidateHeader(bool Erase) {
  // With Erase true the background is also cleared before the repaint.
  if (FHeaderHandle != nullptr && IsWindow(FHeaderHandle))
    InvalidateRect(FHeaderHandle, nullptr, Erase ? TRUE : FALSE);
}

void TWsCustomListView::InvalidateHeaderItem(Integer Index) {
  // A negative index does nothing. If HDM_GETITEMRECT fails, for example past the last section,
  // the redraw is skipped too.
  if (Index < 0 || FHeaderHandle == nullptr || !IsWindow(FHeaderHandle)) return;
  RECT R{};
  if (SendMessage(FHeaderHandle, HDM_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R)))
    InvalidateRect(FHeaderHandle, &R, TRUE);
}

void TWsCustomListView::UpdateHeaderFormats() {
  // FUpdatingHeader stops re-entry. HDM_SETITEM can bring HDN_ITEMCHANGED back through
  // HeaderNotify, which calls this again.
  if (!HandleAllocated() || GetViewStyle() != vsReport || FUpdatingHeader != 0) return;
  HWND Header = FHeaderHandle;
  if (Header == nullptr || !IsWindow(Header))
    Header = reinterpret_cast<HWND>(SendMessage(GetWindowHandle(), LVM_GETHEADER, 0, 0));
  if (Header == nullptr) return;
  ++FUpdatingHeader;
  try {
    for (Integer i = GetColumns()->GetCount() - 1; i >= 0; --i) {
      HDITEM Item{};
      Item.mask = HDI_FORMAT;
      // Columns run from last to first, and a section the header will not report is skipped.
      if (!SendMessage(Header, HDM_GETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&Item))) continue;
      // Keeps only the justification bits, so old owner-draw, string and image flags are cleared
      // before the new ones are set.
      Item.fmt &= HDF_JUSTIFYMASK;
      // Any sort display mode hands the section to DrawHeaderSection through owner drawing. With
      // hsdmNone the header draws the caption itself, plus the small image when one is set.
      if (FHeaderSortDisplayMode != hsdmNone) {
        Item.fmt |= HDF_OWNERDRAW;
      } else {
        Item.fmt |= HDF_STRING;
        if (Column(i)->GetImageIndex() != -1 && GetSmallImages() != nullptr) Item.fmt |= HDF_IMAGE;
      }
      SendMessage(Header, HDM_SETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&Item));
    }
    InvalidateRect(Header, nullptr, TRUE);
  } catch (...) {
    --FUpdatingHeader;
    throw;
  }
  --FUpdatingHeader;
}

void TWsCustomListView::SetHeaderDefaultDrawing(bool Value) {
  if (Value == FHeaderDefaultDrawing) return;
  // When off, owner-drawn sections get at most the button-face fill, with no caption or arrow.
  FHeaderDefaultDrawing = Value;
  InvalidateHeader(true);
}

void TWsCustomListView::SetHeaderSortDisplayMode(TWsLVHeaderSortDisplayMode Value) {
  if (Value == FHeaderSortDisplayMode) return;
  // The stored mode can differ from Value when the version test fails.
  FHeaderSortDisplayMode = ComCtl470OrLater() ? Value : hsdmNone;
  UpdateHeaderFormats();
  if (HandleAllocated()) InvalidateHeader(true);
}

void TWsCustomListView::SetSortColumn(Integer Index) {
  if (Index == FSortColumn) return;
  // Both the old and the new sorted sections are invalidated, so the arrow leaves one and appears
  // on the other.
  InvalidateHeaderItem(FSortColumn);
  InvalidateHeaderItem(Index);
  FSortColumn = Index;
  if (ComCtl6OrLater()) UpdateHeaderFormats();
}

void TWsCustomListView::SetSortDescending(bool Value) {
  if (Value == FSortDescending) return;
  InvalidateHeaderItem(FSortColumn);
  FSortDescending = Value;
  if (ComCtl6OrLater()) UpdateHeaderFormats();
  // UpdateWindow paints the invalidated section at once rather than on the next paint cycle.
  if (FHeaderHandle != nullptr && IsWindow(FHeaderHandle)) UpdateWindow(FHeaderHandle);
}

void TWsCustomListView::SetViewStyle(TViewStyle Value) {
  // Read before the inherited setter changes it. Only entering report style refreshes the formats,
  // as UpdateHeaderFormats does nothing in other styles.
  const bool Changed = Value != GetViewStyle();
  TCustomListView::SetViewStyle(Value);
  if (Changed && Value == vsReport) UpdateHeaderFormats();
}

void TWsCustomListView::HeaderNotify(TMessage& Message) {
  const auto* Note = reinterpret_cast<const NMHDR*>(Message.LParam);
  const UINT Code = Note->code;
  // A click on a section redraws the header before the inherited handling.
  if (Code == HDN_ITEMCLICK) InvalidateHeader(false);
  TCustomListView::Dispatch(Message);
  // Starting or ending a divider drag, or any section change, reapplies the formats. A visible
  // frame also repaints the client area.
  if (Code == HDN_BEGINTRACK || Code == HDN_ENDTRACK || Code == HDN_ITEMCHANGED) {
    UpdateHeaderFormats();
    if (Frame().FrameVisible) Invalidate();
  }
  // Resizing a column by dragging or double-clicking refits the last column to the rest.
  if (Code == HDN_ENDTRACK || Code == HDN_DIVIDERDBLCLICK) ResizeLastColumn();
}

void TWsCustomListView::DrawSortArrow(TCanvas* Canvas, Integer Index, const TRect& R) {
  if (Index != FSortColumn || Index < 0 || Index >= GetColumns()->GetCount()) return;
  // Skips the arrow when its box is at least half the column width, that is, for a column narrower
  // than twice R.
  if (2 * R.Width() >= Column(Index)->GetWidth()) return;
  // For R 10 pixels tall: h = 7 and w = 13, giving a triangle 13 wide that rests on R.Bottom. R's
  // own width does not size it.
  const Integer h = (R.Bottom - R.Top) * 3 / 4;
  const Integer w = 2 * h - 1;
  if (h <= 0) return;
  const Integer Left = R.Left;
  const Integer Bottom = R.Bottom - 1;
  const Integer Top = R.Bottom - h;
  const Integer Right = Left + w - 1;
  const Integer Middle = Left + (w - 1) / 2;
  Canvas->GetPen()->SetColor(clBtnShadow);
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(clBtnShadow);
  // Descending points down with the flat edge on top; ascending points up.
  if (FSortDescending)
    Canvas->Polygon({TPoint{Left, Top}, TPoint{Right, Top}, TPoint{Middle, Bottom}});
  else
    Canvas->Polygon({TPoint{Left, Bottom}, TPoint{Right, Bottom}, TPoint{Middle, Top}});
}

void TWsCustomListView::DrawHeaderSection(const DRAWITEMSTRUCT& Item) {
  HDC DC = Item.hDC;
  // SaveDC and RestoreDC undo the clip and text modes set here. Finish also detaches the shared
  // header canvas, on success and on exception.
  const int Saved = SaveDC(DC);
  TCanvas* Canvas = FHeaderCanvas;
  Canvas->SetHandle(DC);
  auto Finish = [&] {
    Canvas->SetHandle(nullptr);
    RestoreDC(DC, Saved);
  };
  try {
    const bool Styled = StylingActive();
    const auto Index = Integer(Item.itemID);
    Canvas->SetFont(GetFont());
    Canvas->GetBrush()->SetColor(clBtnFace);
    TRect R = Item.rcItem;
    // Unstyled sections get a button-face fill and a 2-pixel inset. Styled ones keep the full
    // rectangle for the theme part.
    if (!Styled) {
      Canvas->FillRect(R);
      R = Rect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
    }
    if (FHeaderDefaultDrawing && Index >= 0 && Index < GetColumns()->GetCount()) {
      TListColumn* Col = Column(Index);
      if (Styled) {
        // Pressed while the left button is down over the hot section, hot when the mouse only
        // hovers, normal otherwise.
        const Integer Detail = Index == FHotHeaderItem && FHeaderLButtonDown ? kHeaderPressed
                               : Index == FHotHeaderItem                    ? kHeaderHot
                                                                            : kHeaderNormal;
        SharedThemeServices()->PaintPart(DC, TThemeServices::ResolvePart(teHeader, Detail), R);
      }
      TRect T = R;
      // The text box goes 2 more pixels in when styled, then takes 4 pixels of padding on each
      // side.
      if (Styled) T = Rect(T.Left + 2, T.Top + 2, T.Right - 2, T.Bottom - 2);
      T.Left += 4;
      T.Right -= 4;
      // Clips to the section so a long caption or an arrow cannot spill into the next one.
      IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
      const TAlignment Justify = Col->GetAlignment();
      const UINT Align = Justify == taRightJustify ? DT_RIGHT
                         : Justify == taCenter     ? DT_CENTER
                                                   : DT_LEFT;
      const std::string Caption = HeaderCaption(Col->GetCaption());
      // Gives the caption's single-line size. It is used to place the arrow after left-justified
      // text and to fit the arrow's box to the text height.
      auto Measure = [&](const TRect& In) {
        Canvas->RequiredState(csAllValid);
        RECT M = In;
        DrawText(Canvas->GetHandle(), Caption.c_str(), -1, &M,
                 DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_RIGHT);
        return M;
      };
      auto DrawCaption = [&](TRect In) {
        TCustomImageList* Images = GetSmallImages();
        // A column image is drawn at the box's top-left and pushes the text 4 pixels past its
        // width.
        if (Col->GetImageIndex() != -1 && Images != nullptr) {
          Images->Draw(Canvas, In.Left, In.Top, Col->GetImageIndex());
          In.Left += Images->GetWidth() + 4;
        }
        if (Styled) {
          Canvas->GetBrush()->SetStyle(bsClear);
        } else {
          Canvas->GetBrush()->SetStyle(bsSolid);
          Canvas->GetBrush()->SetColor(clBtnFace);
        }
        Canvas->RequiredState(csAllValid);
        // Styled sections draw the text transparently over the theme part. Unstyled ones draw it
        // on a solid button-face brush.
        if (Styled) SetBkMode(DC, TRANSPARENT);
        RECT At = In;
        DrawText(Canvas->GetHandle(), Caption.c_str(), -1, &At,
                 DT_SINGLELINE | DT_END_ELLIPSIS | Align);
      };
      const bool Sorted = Index == FSortColumn;
      switch (FHeaderSortDisplayMode) {
        case hsdmLeftAlign:
          // The caption starts 5 pixels after the arrow. Columns 15 pixels wide or less get no
          // arrow.
          if (Sorted && Col->GetWidth() > 15) {
            const TRect A = ArrowRect(T);
            DrawSortArrow(Canvas, Index, A);
            T.Left = A.Right + 5;
          }
          DrawCaption(T);
          break;
        case hsdmRightOfText:
          // Left-justified text: caption first, then the arrow 5 pixels after the measured text.
          // DrawSortArrow itself ignores unsorted columns.
          if (Justify == taLeftJustify) {
            DrawCaption(T);
            TRect M = Measure(T);
            const Integer Dx = M.Width() + 5;
            M.Left += Dx;
            M.Right += Dx;
            DrawSortArrow(Canvas, Index, ArrowRect(M));
            break;
          }
          if (Sorted) {
            // The box is cut to the text height so the arrow's square fits the line.
            // Right-justified text ends 5 pixels before the arrow. Centred text gives up the
            // arrow's width plus 5 on both sides, so it stays centred.
            T.Bottom = T.Top + Measure(T).Height();
            const TRect A = ArrowRectAtRight(T);
            DrawSortArrow(Canvas, Index, A);
            if (Justify == taRightJustify) {
              T.Right = A.Left - 5;
            } else {
              T.Left += A.Width() + 5;
              T.Right -= A.Width() + 5;
            }
          }
          DrawCaption(T);
          break;
        case hsdmRightAlign: {
          // The arrow is attempted for every section but shown only for the sorted one, and only
          // then does the caption give up room.
          const TRect A = ArrowRectAtRight(T);
          DrawSortArrow(Canvas, Index, A);
          if (Sorted) T.Right = A.Left - 5;
          DrawCaption(T);
          break;
        }
        case hsdmNone:
          DrawCaption(T);
          break;
      }
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
}

// --- Sorting, checks, editing, menus --------------------------------------------------------

void TWsCustomListView::ColClick(TListColumn* Column) {
  // With AlphaSortAll, repeated clicks on one column alternate: ascending, descending, ascending.
  // The descending sort resets FLastSorted to -1, so the next click sorts ascending again.
  if (FAlphaSortAll && Column != nullptr) {
    const Integer Index = Column->GetIndex();
    if (Index == FLastSorted) {
      SetSortColumn(Index);
      SetSortDescending(true);
      // The column index travels to the compare function as its Data argument.
      CustomSort(&CompareColumnReversed, Index);
      FLastSorted = -1;
    } else {
      SetSortColumn(Index);
      SetSortDescending(false);
      CustomSort(&CompareColumn, Index);
      FLastSorted = Index;
    }
  }
  // The inherited ColClick runs on the items already sorted.
  TCustomListView::ColClick(Column);
}

void TWsCustomListView::DoCheckStateChange(TListItem* Item) {
  if (OnCheckStateChange) OnCheckStateChange(this, Item);
}

bool TWsCustomListView::DoCheckStateChanging(TListItem* Item, bool ToBeChecked) {
  bool AllowChange = true;
  // A handler sets AllowChange to false to veto the change. With no handler the change is allowed.
  if (OnCheckStateChanging) OnCheckStateChanging(this, Item, ToBeChecked, AllowChange);
  return AllowChange;
}

void TWsCustomListView::DoMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TWsCustomListView::DoMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TWsCustomListView::DoItemContextMenu(TListItem* Item, TPoint& Pos, TPopupMenu*& Menu) {
  if (OnItemContextMenu) OnItemContextMenu(this, Item, Pos, Menu);
}

void TWsCustomListView::PopupPlain(TPopupMenu* Menu, const TPoint& Pos) {
  // Pos is in client coordinates. The menu gets this view as its popup component and opens at the
  // matching screen point.
  Menu->SetPopupComponent(this);
  const TPoint At = ClientToScreen(Pos);
  Menu->Popup(At.X, At.Y);
}

// The context menu's handlers (OnItemContextMenu, the menu's own) may free
// this list view: the callers watch it.

void TWsCustomListView::ShowContextMenu(const TPoint& Pos) {
  TListItem* Focus = GetItemFocused();
  // A right click always offers the item menu at the mouse. Without a focused item, only the plain
  // popup menu can open.
  if (Focus == nullptr || FRightClick) {
    if (FRightClick) {
      ShowItemContextMenu(Pos);
    } else if (GetPopupMenu() != nullptr) {
      // FMenuShown stops the WM_CONTEXTMENU and WM_RBUTTONUP that follow from showing a menu
      // again.
      if (Survives(this, [&] { PopupPlain(GetPopupMenu(), Pos); })) FMenuShown = true;
    }
    return;
  }
  // From the keyboard, the menu aims at the focused item's icon if that item is selected, else at
  // the icon of the item GetSelected returns, else the plain menu opens at Pos.
  if (Focus->GetSelected()) {
    ShowItemContextMenu(CenterOf(Focus->DisplayRect(drIcon)));
  } else if (GetSelCount() > 0 && GetSelected() != nullptr) {
    ShowItemContextMenu(CenterOf(GetSelected()->DisplayRect(drIcon)));
  } else if (GetPopupMenu() != nullptr) {
    PopupPlain(GetPopupMenu(), Pos);
  }
}

void TWsCustomListView::ShowItemContextMenu(const TPoint& Pos) {
  TPopupMenu* Menu = GetPopupMenu();
  TPoint At = Pos;
  // The handler may change both the point and the menu. A null menu shows nothing, yet FMenuShown
  // is still set.
  if (!Survives(this, [&] { DoItemContextMenu(GetItemFocused(), At, Menu); })) return;
  FMenuShown = true;
  if (Menu != nullptr) PopupPlain(Menu, At);
}

void TWsCustomListView::ContextMenuMessage(TMessage& Message) {
  // Does nothing at design time, after a menu was already shown, or without a selected and a
  // focused item.
  if (GetComponentState().Contains(csDesigning) || FMenuShown || GetSelCount() == 0 ||
      GetItemFocused() == nullptr)
    return;
  // An LParam of -1 marks a keyboard request and aims at the focused item. Otherwise LParam
  // carries the screen point, which is turned into client coordinates.
  if (Message.LParam == LPARAM(-1)) {
    ShowContextMenu(TPoint{0, 0});
  } else {
    const TPoint Screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    ShowItemContextMenu(ScreenToClient(Screen));
  }
  // Result 1 marks the message as handled here.
  Message.Result = 1;
}

void TWsCustomListView::KeyDown(Word& Key, TShiftState Shift) {
  plat::TFreeWatch Watch(this);
  // The Applications key with no modifiers, or Shift+F10, opens the context menu and consumes the
  // key.
  if ((Key == VK_APPS && Shift.Empty()) || (Key == VK_F10 && Shift == TShiftState{ssShift})) {
    Key = 0;
    ShowContextMenu(TPoint{0, 0});
    if (Watch.Freed()) return;
  }
  TCustomListView::KeyDown(Key, Shift);
  // A handler that freed this list view uses the key up.
  if (Watch.Freed()) Key = 0;
}

void TWsCustomListView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  // A mouse move over the list body means the mouse has left the header, so the hot section is
  // cleared.
  if (StylingActive() && GetViewStyle() == vsReport && FHotHeaderItem != -1) {
    FHotHeaderItem = -1;
    InvalidateHeader(false);
  }
  TCustomListView::MouseMove(Shift, X, Y);
}

bool TWsCustomListView::DoMouseWheelDown(TShiftState /*Shift*/, const TPoint& /*MousePos*/) {
  // Scrolls by the system wheel line count times 32 pixels in icon view, else 16. For example, 3
  // lines scroll 48 pixels. Returns true to report the wheel handled.
  const Integer Step = GetViewStyle() == vsIcon ? 32 : 16;
  Scroll(0, Mouse->GetWheelScrollLines() * Step);
  return true;
}

bool TWsCustomListView::DoMouseWheelUp(TShiftState /*Shift*/, const TPoint& /*MousePos*/) {
  // Same step as DoMouseWheelDown, upward.
  const Integer Step = GetViewStyle() == vsIcon ? 32 : 16;
  Scroll(0, -Mouse->GetWheelScrollLines() * Step);
  return true;
}

void TWsCustomListView::NotifyFromList(TMessage& Message) {
  auto* Note = reinterpret_cast<NMHDR*>(Message.LParam);
  if (Note == nullptr) {
    TCustomListView::Dispatch(Message);
    return;
  }
  switch (Note->code) {
    case LVN_BEGINLABELEDIT:
      // In report view with row select and without EditOnRowClick, Result 1 cancels the edit. It
      // is lifted only if the mouse is over the item's label and CanEdit agrees.
      if (GetRowSelect() && GetViewStyle() == vsReport && !FEditOnRowClick) {
        // Only a press on the label itself edits; the mouse is read even
        // when the keyboard asked.
        auto* Info = reinterpret_cast<NMLVDISPINFO*>(Note);
        const Integer Index = Info->item.iItem;
        Message.Result = 1;
        // An item index out of range leaves the edit cancelled.
        if (Index < 0 || Index >= GetItems()->GetCount()) return;
        TListItem* Item = GetItems()->GetItem(Index);
        const TRect Label = Item->DisplayRect(drLabel);
        const TPoint P = ScreenToClient(Mouse->GetCursorPos());
        if (P.X >= Label.Left && P.X < Label.Right && P.Y >= Label.Top && P.Y < Label.Bottom &&
            CanEdit(Item)) Message.Result = 0;
        return;
      }
      break;
    case NM_RCLICK: {
      // FRightClick tells ShowContextMenu to show the item menu at the mouse. It is cleared
      // afterwards unless the view was freed.
      FRightClick = true;
      plat::TFreeWatch Watch(this);
      try {
        ShowContextMenu(ScreenToClient(Mouse->GetCursorPos()));
      } catch (...) {
        if (!Watch.Freed()) FRightClick = false;
        throw;
      }
      if (Watch.Freed()) return;
      FRightClick = false;
      break;
    }
    default:
      break;
  }
  // The list's notifications reach the program's handlers, which may free
  // this list view.
  plat::TFreeWatch Watch(this);
  TCustomListView::Dispatch(Message);
  if (Watch.Freed() || !GetCheckboxes() || GetComponentState().Contains(csDestroying)) return;
  // Only LVN_ITEMCHANGING and LVN_ITEMCHANGED carry check changes. Other notifications stop here.
  if (Note->code != LVN_ITEMCHANGING && Note->code != LVN_ITEMCHANGED) return;
  const auto* Change = reinterpret_cast<const NMLISTVIEW*>(Note);
  if (Change->uNewState != kCheckedState && Change->uNewState != kUncheckedState) return;
  if (Change->iItem < 0 || Change->iItem >= GetItems()->GetCount()) return;
  TListItem* Item = GetItems()->GetItem(Change->iItem);
  if (Note->code == LVN_ITEMCHANGING) {
    // A change already refused by a non-zero Result stays refused. Otherwise OnCheckStateChanging
    // may refuse it, and Result 1 tells the list to cancel.
    if (Message.Result == 0 && !DoCheckStateChanging(Item, Change->uNewState == kCheckedState))
      Message.Result = 1;
  } else {
    // LVN_ITEMCHANGED reports the finished change to OnCheckStateChange.
    DoCheckStateChange(Item);
  }
}

// --- Messages ----------------------------------------------------------------------

void TWsCustomListView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCPAINT:
      // The inherited nonclient paint comes first, then the custom frame is drawn over it. Result
      // 0 reports the message processed.
      TCustomListView::Dispatch(Message);
      if (Frame().FrameVisible && !UseStyledFrame() && HandleAllocated()) PaintFrame();
      Message.Result = 0;
      return;
    case WM_SIZE:
      // OnResize may free the view.
      if (Survives(this, [&] { TCustomListView::Dispatch(Message); }) && Frame().FrameVisible &&
          !UseStyledFrame())
        RepaintFrame();
      return;
    case CN_NOTIFY:
      // CN_NOTIFY brings the list's own notifications. A WM_NOTIFY is routed to HeaderNotify only
      // when it comes from the hooked header's window.
      NotifyFromList(Message);
      return;
    case WM_NOTIFY: {
      const auto* Note = reinterpret_cast<const NMHDR*>(Message.LParam);
      if (Note != nullptr && Note->hwndFrom != nullptr && Note->hwndFrom == FHeaderHandle) {
        HeaderNotify(Message);
        return;
      }
      TCustomListView::Dispatch(Message);
      return;
    }
    case WM_DRAWITEM: {
      const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
      // The header's owner-draw requests arrive at the list view as WM_DRAWITEM; Result 1 reports
      // the item drawn.
      if (Item != nullptr && Item->hwndItem != nullptr && Item->hwndItem == FHeaderHandle) {
        DrawHeaderSection(*Item);
        Message.Result = 1;
        return;
      }
      TCustomListView::Dispatch(Message);
      return;
    }
    case WM_PARENTNOTIFY:
      TCustomListView::Dispatch(Message);
      // A child window created with identifier 0 is taken as the header and hooked. The formats
      // are refreshed on every parent notification.
      if (LOWORD(Message.WParam) == WM_CREATE && HIWORD(Message.WParam) == 0)
        HookHeader(reinterpret_cast<HWND>(Message.LParam));
      UpdateHeaderFormats();
      return;
    case WM_WSLV_UPDATEHEADER:
      // Handles the message CreateWnd posts: hooks the current header and reapplies the formats.
      if (HandleAllocated())
        HookHeader(reinterpret_cast<HWND>(SendMessage(GetWindowHandle(), LVM_GETHEADER, 0, 0)));
      UpdateHeaderFormats();
      return;
    case WM_CONTEXTMENU:
      ContextMenuMessage(Message);
      return;
    case WM_RBUTTONUP: {
      TPopupMenu* Menu = GetPopupMenu();
      // The release's handlers (the context menu's among them) may free
      // this list view.
      plat::TFreeWatch Watch(this);
      try {
        // When a menu was already shown for this click, the popup menu is taken away around the
        // inherited handling so the release cannot open it again, then put back. FMenuShown is
        // reset after every release unless the view was freed.
        if (FMenuShown && Menu != nullptr) {
          SetPopupMenu(nullptr);
          try {
            TCustomListView::Dispatch(Message);
          } catch (...) {
            if (!Watch.Freed()) SetPopupMenu(Menu);
            throw;
          }
          if (Watch.Freed()) return;
          SetPopupMenu(Menu);
        } else {
          TCustomListView::Dispatch(Message);
        }
      } catch (...) {
        if (!Watch.Freed()) FMenuShown = false;
        throw;
      }
      if (!Watch.Freed()) FMenuShown = false;
      return;
    }
    case CM_ENTER:
      // Gaining focus updates the frame before the inherited handling. The hover state is left
      // unchanged.
      UpdateFrame(false, true);
      TCustomListView::Dispatch(Message);
      return;
    case CM_EXIT: {
      // OnExit may free this list view.
      if (Survives(this, [&] { TCustomListView::Dispatch(Message); })) UpdateFrame(false, false);
      return;
    }
    case CM_MOUSEENTER: {
      // The parents hear of it first, and their handlers may free this.
      if (!Survives(this, [&] { TCustomListView::Dispatch(Message); })) return;
      // The hover state is set, the frame and colours are updated, and then OnMouseEnter runs.
      UpdateFrame(true, true);
      DoMouseEnter();
      return;
    }
    case CM_MOUSELEAVE: {
      if (!Survives(this, [&] { TCustomListView::Dispatch(Message); })) return;
      // Leaving the view also clears the header's hot section in styled report view.
      if (StylingActive() && GetViewStyle() == vsReport) {
        FHotHeaderItem = -1;
        InvalidateHeader(false);
      }
      UpdateFrame(true, false);
      DoMouseLeave();
      return;
    }
    case CM_ENABLEDCHANGED:
      TCustomListView::Dispatch(Message);
      // The colours follow the new enabled state after the inherited handling.
      UpdateColors();
      return;
    case CM_PARENTCOLORCHANGED:
      TCustomListView::Dispatch(Message);
      if (Frame().FrameVisible) RepaintFrame();
      return;
    case CM_SYSCOLORCHANGE:
      TCustomListView::Dispatch(Message);
      // Only a negative Color re-sends CM_COLORCHANGED, so the view re-applies it after the system
      // colours change.
      if (GetColor() < 0) Perform(CM_COLORCHANGED, 0, 0);
      return;
    default:
      TCustomListView::Dispatch(Message);
  }
}


// --- Form streaming ----------------------------------------------------------------

namespace internal {

namespace {

// The names under which HeaderSortDisplayMode values are streamed.
const TEnumInfo HeaderSortDisplayModeInfo{
    "TWsLVHeaderSortDisplayMode", {"hsdmNone", "hsdmLeftAlign", "hsdmRightAlign", "hsdmRightOfText"}};

// The framing settings are the controller's while one is set.
bool OwnSettings(TObject* Instance) {
  // Used as a StoredWhen condition: a framing value is written only while no controller is set.
  return static_cast<TWsCustomListView*>(Instance)->GetFrameController() == nullptr;
}

}  // namespace

void RegisterListViewClasses() {
  using P = TWsCustomListView;
  // Each entry gives the property's accessors and default. StoredWhen adds a condition on writing
  // the value.
  RegisterProperties(
      P::StaticClass(),
      {
          BooleanProperty<P>("AlphaSortAll", &P::GetAlphaSortAll, &P::SetAlphaSortAll, false),
          IntegerProperty<P>("Color", ColorInfo, &P::GetColor, &P::SetColor, clWindow)
              .StoredWhen([](TObject* I) {
                // Color is written only when the view has no controller and is enabled.
                return OwnSettings(I) && static_cast<P*>(I)->GetEnabled();
              }),
          IntegerProperty<P>("DisabledColor", ColorInfo, &P::GetDisabledColor,
                             &P::SetDisabledColor, clBtnFace)
              .StoredWhen(OwnSettings),
          BooleanProperty<P>("EditOnRowClick", &P::GetEditOnRowClick, &P::SetEditOnRowClick,
                             false),
          BooleanProperty<P>("FillLastColumn", &P::GetFillLastColumn, &P::SetFillLastColumn,
                             true),
          IntegerProperty<P>("FocusColor", ColorInfo, &P::GetFocusColor, &P::SetFocusColor,
                             clWindow)
              .StoredWhen([](TObject* I) {
                auto* L = static_cast<P*>(I);
                // FocusColor is left unwritten when it equals Color, or when a controller is set.
                return OwnSettings(I) && L->GetFocusColor() != L->GetColor();
              }),
          IntegerProperty<P>("FrameColor", ColorInfo, &P::GetFrameColor, &P::SetFrameColor,
                             clBtnShadow)
              .StoredWhen(OwnSettings),
          ComponentProperty<P, TWsFrameController>("FrameController", &P::GetFrameController,
                                                   &P::SetFrameController),
          IntegerProperty<P>("FrameHotColor", ColorInfo, &P::GetFrameHotColor,
                             &P::SetFrameHotColor, clBtnShadow)
              .StoredWhen(OwnSettings),
          BooleanProperty<P>("FrameHotTrack", &P::GetFrameHotTrack, &P::SetFrameHotTrack, false)
              .StoredWhen(OwnSettings),
          EnumProperty<P, TFrameStyle>("FrameHotStyle", FrameStyleInfo, &P::GetFrameHotStyle,
                                       &P::SetFrameHotStyle, fsFlatBold)
              .StoredWhen(OwnSettings),
          SetProperty<P, TSide>("FrameSides", SideInfo, &P::GetFrameSides, &P::SetFrameSides,
                                kAllSides)
              .StoredWhen(OwnSettings),
          EnumProperty<P, TFrameStyle>("FrameStyle", FrameStyleInfo, &P::GetFrameStyle,
                                       &P::SetFrameStyle, fsFlat)
              .StoredWhen(OwnSettings),
          BooleanProperty<P>("FrameVisible", &P::GetFrameVisible, &P::SetFrameVisible, false)
              .StoredWhen(OwnSettings),
          EnumProperty<P, TFramingPreference>("FramingPreference", FramingPreferenceInfo,
                                              &P::GetFramingPreference, &P::SetFramingPreference,
                                              fpXPThemes),
          BooleanProperty<P>("HeaderDefaultDrawing", &P::GetHeaderDefaultDrawing,
                             &P::SetHeaderDefaultDrawing, true),
          EnumProperty<P, TWsLVHeaderSortDisplayMode>(
              "HeaderSortDisplayMode", HeaderSortDisplayModeInfo, &P::GetHeaderSortDisplayMode,
              &P::SetHeaderSortDisplayMode, hsdmRightOfText),
          EventProperty<P>("OnCheckStateChanging", &P::OnCheckStateChanging),
          EventProperty<P>("OnCheckStateChange", &P::OnCheckStateChange),
          EventProperty<P>("OnItemContextMenu", &P::OnItemContextMenu),
          EventProperty<P>("OnMouseEnter", &P::OnMouseEnter),
          EventProperty<P>("OnMouseLeave", &P::OnMouseLeave),
      });
  // Only TWsListView is registered as a class. TWsCustomListView only gets its properties.
  RegisterClass(TWsListView::StaticClass());
}

void UnregisterListViewClasses() {
  // Undoes both steps of RegisterListViewClasses.
  UnRegisterClass(TWsListView::StaticClass());
  UnRegisterPublished(TWsCustomListView::StaticClass());
}

}  // namespace internal

}  // namespace widgets
