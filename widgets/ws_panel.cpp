// The panel and the group box.
#include "widgets/ws_panel.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/numeric.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_common.h"
#include "widgets/ws_grafx.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

// Paints and lays out the widget set's panel, its dock manager and its group box. A panel paints
// its frame-style borders and its flat colour itself, with the platform bevels switched off, and
// shrinks the client rect by the same border widths that it paints. A resize repaints either the
// whole panel or only the border strips that move, because the window class never asks for a full
// redraw. Disabling a panel records each child's enabling before turning the children off, and
// re-enabling restores that record. The group box reuses the panel's caption drawing, and its
// client area starts below the caption line.
PLAT_IMPLEMENT_CLASS(TWsCustomPanel, TCustomPanel, &NewComponent<TWsCustomPanel>)
PLAT_IMPLEMENT_CLASS(TWsPanel, TWsCustomPanel, &NewComponent<TWsPanel>)
PLAT_IMPLEMENT_CLASS(TWsCustomGroupBox, TWsCustomPanel, &NewComponent<TWsCustomGroupBox>)
PLAT_IMPLEMENT_CLASS(TWsGroupBox, TWsCustomGroupBox, &NewComponent<TWsGroupBox>)
PLAT_IMPLEMENT_CLASS(TWsPanelDockManager, TDockTree, nullptr)

namespace {

// The width a border style takes on each of its sides.
Integer StyleWidth(TFrameStyleEx Style, Integer BevelWidth) {
  // Example: fsRaised with any BevelWidth takes 2 per side, and so does every style not listed
  // here, fsFlatBold among them; only fsStatus and fsPopup follow BevelWidth.
  switch (Style) {
    case fsNone:
      return 0;
    case fsFlat:
      return 1;
    case fsStatus:
    case fsPopup:
      return BevelWidth;
    default:
      return 2;
  }
}

}  // namespace

// --- TWsCustomPanel ---------------------------------------------------------------

TWsCustomPanel::TWsCustomPanel(TComponent* AOwner)
    : TCustomPanel(AOwner),
      FBorderColor(clBtnFace),
      FBorderHighlight(clBtnHighlight),
      FBorderShadow(clBtnShadow),
      FFlatColor(clBtnShadow),
      FGridColor(clBtnShadow) {
  // The group box includes csSetCaption again in its own constructor.
  FControlStyle.Exclude(csSetCaption);
  // The panel draws its borders itself in Paint, so the inherited bevel would only draw over them.
  SetBevelOuter(bvNone);
  SetUseDockManager(true);
}

TDockTree* TWsCustomPanel::CreateDockManager() {
  // An existing manager is reused, so calling this again never makes a second one.
  TDockTree* Manager = GetDockManager();
  if (Manager == nullptr && GetDockSite() && GetUseDockManager())
    Manager = new TWsPanelDockManager(this);
  // The caption bars are repainted on every click or command (see WindowProcHook), and double
  // buffering is turned on wherever a manager exists.
  if (Manager != nullptr) SetDoubleBuffered(true);
  return Manager;
}

// --- the dock manager ---------------------------------------------------------------

TWsPanelDockManager::TWsPanelDockManager(TWsCustomPanel* Panel)
    : TDockTree(Panel), FPanel(Panel), FCaptionFont(new TFont), FCloseFont(new TFont) {
  FCaptionFont->SetName("Verdana");
  FCaptionFont->SetSize(8);
  FCloseFont->SetName("Marlett");
  FCloseFont->SetSize(8);
}

// The dock manager owns both fonts, which it made in its constructor.
TWsPanelDockManager::~TWsPanelDockManager() {
  delete FCloseFont;
  delete FCaptionFont;
}

bool TWsPanelDockManager::SideBars() const {
  // Only top- and bottom-aligned panels put the bar down the left side; every other alignment puts
  // it along the top.
  return FPanel->GetAlign() == alTop || FPanel->GetAlign() == alBottom;
}

TRect TWsPanelDockManager::CaptionBarRect(const TRect& ARect) const {
  // Example: for the zone (0,0,200,100) the bar is (0,0,200,14) along the top, or (0,0,14,100) as
  // a side bar.
  return SideBars() ? Rect(ARect.Left, ARect.Top, ARect.Left + kCaptionBarSize, ARect.Bottom)
                    : Rect(ARect.Left, ARect.Top, ARect.Right, ARect.Top + kCaptionBarSize);
}

TRect TWsPanelDockManager::CloseGlyphRect(const TRect& ARect) const {
  // For the zone (0,0,200,100) with a top bar, the glyph sits at (185,1,198,12), near the right
  // end; with a side bar it is an 11-pixel square at the bar's top.
  return SideBars() ? Rect(ARect.Left + 1, ARect.Top + 1, ARect.Left + 12, ARect.Top + 12)
                    : Rect(ARect.Right - 15, ARect.Top + 1, ARect.Right - 2, ARect.Top + 12);
}

void TWsPanelDockManager::AdjustDockRect(TControl* Control, TRect& ARect) {
  // MinInt keeps the edge from passing the opposite one, so a zone narrower than the bar ends up
  // empty rather than inverted.
  if (SideBars())
    ARect.Left = MinInt(ARect.Left + kCaptionBarSize, ARect.Right);
  else
    ARect.Top = MinInt(ARect.Top + kCaptionBarSize, ARect.Bottom);
}

void TWsPanelDockManager::PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) {
  // With captions off, the inherited grabber is drawn and no caption bar appears.
  if (!FPanel->GetShowDockClientCaptions()) {
    TDockTree::PaintDockFrame(Canvas, Control, ARect);
    return;
  }
  // A window with the focus, or a control that cannot have it, looks active.
  auto* Window = dynamic_cast<TWinControl*>(Control);
  const bool Active = Window == nullptr || Window->Focused();
  Canvas->GetFont()->Assign(FCaptionFont);
  Canvas->GetBrush()->SetColor(Active ? clActiveCaption : clInactiveCaption);
  Canvas->GetFont()->SetColor(Active ? clCaptionText : clInactiveCaptionText);
  const TRect Bar = CaptionBarRect(ARect);
  Canvas->FillRect(Bar);
  const std::string Text = Control->GetText();
  // The bar is filled first, so the caption text and the close glyph are drawn transparently over
  // the caption colour.
  if (SideBars()) {
    // Upward, in a font turned by 90 degrees, on its baseline.
    HDC DC = Canvas->GetHandle();
    // The turned font is created here for each paint and freed below, after being deselected,
    // because a font still selected into a DC must not be deleted.
    HFONT Turned = CreateAngledFont(FCaptionFont, 90);
    HGDIOBJ OldFont = SelectObject(DC, Turned);
    const UINT OldAlign = SetTextAlign(DC, TA_BASELINE);
    SetTextColor(DC, ColorToRGB(clCaptionText));
    SetBkMode(DC, TRANSPARENT);
    const RECT Clip = Bar;
    // With baseline alignment at 90 degrees, the point (Right - 2, Bottom - 3) is where the text
    // starts; the text then runs upward and is clipped to the bar.
    ExtTextOut(DC, Bar.Right - 2, Bar.Bottom - 3, ETO_CLIPPED, &Clip, Text.c_str(),
               UINT(Text.size()), nullptr);
    SetTextAlign(DC, OldAlign);
    SelectObject(DC, OldFont);
    DeleteObject(Turned);
  } else {
    // A top bar uses the canvas's clipped TextRect, starting 2 pixels in from the left.
    Canvas->TextRect(Bar, Bar.Left + 2, Bar.Top, Text);
  }
  // The close glyph.
  Canvas->GetFont()->Assign(FCloseFont);
  Canvas->GetFont()->SetColor(Active ? clCaptionText : clInactiveCaptionText);
  RECT Glyph = CloseGlyphRect(ARect);
  HDC DC = Canvas->GetHandle();
  SetBkMode(DC, TRANSPARENT);
  DrawText(DC, "r", 1, &Glyph, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

void TWsPanelDockManager::WindowProcHook(TMessage& Message) {
  // The repaint is asked for before the inherited hook handles the message, and only while the
  // panel has a window.
  if ((Message.Msg == WM_COMMAND || Message.Msg == WM_MOUSEACTIVATE) && FPanel->HandleAllocated())
    FPanel->Invalidate();
  TDockTree::WindowProcHook(Message);
}

// Detaches this panel from its frame controller before it goes.
TWsCustomPanel::~TWsCustomPanel() { FFrameLink.Release(this); }

// Each setter returns at once on an unchanged value. Border settings call Changed, which realigns
// the children as well as repainting, because the client rect depends on them. Colours and grid
// settings only repaint.
#define WS_PANEL_SETTER(Name, Type, After)     \
  void TWsCustomPanel::Set##Name(Type Value) { \
    if (Value == F##Name) return;              \
    F##Name = Value;                           \
    After;                                     \
  }
WS_PANEL_SETTER(AlignmentVertical, TAlignmentVertical, Invalidate())
WS_PANEL_SETTER(BorderInner, TFrameStyleEx, Changed())
WS_PANEL_SETTER(BorderOuter, TFrameStyleEx, Changed())
WS_PANEL_SETTER(BorderSides, TSides, Changed())
WS_PANEL_SETTER(BorderColor, TColor, Invalidate())
WS_PANEL_SETTER(BorderHighlight, TColor, Invalidate())
WS_PANEL_SETTER(BorderShadow, TColor, Invalidate())
WS_PANEL_SETTER(FlatColor, TColor, Invalidate())
WS_PANEL_SETTER(FlatColorAdjustment, Integer, Invalidate())
WS_PANEL_SETTER(GridColor, TColor, Invalidate())
WS_PANEL_SETTER(GridStyle, TWsGridStyle, Invalidate())
WS_PANEL_SETTER(GridXSize, Word, Invalidate())
WS_PANEL_SETTER(GridYSize, Word, Invalidate())
WS_PANEL_SETTER(ShowGrid, bool, Invalidate())
WS_PANEL_SETTER(ThemeAware, bool, Invalidate())
#undef WS_PANEL_SETTER

void TWsCustomPanel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // A transparent panel drops csOpaque because the parent shows through it, as WM_ERASEBKGND
  // paints the parent behind.
  if (Value)
    FControlStyle.Exclude(csOpaque);
  else
    FControlStyle.Include(csOpaque);
  Invalidate();
  // Children are invalidated too, so they repaint over the new background.
  for (Integer i = 0; i < GetControlCount(); ++i) GetControl(i)->Invalidate();
}

void TWsCustomPanel::SetFrameController(TWsFrameController* Value) { FFrameLink.Set(this, Value); }

void TWsCustomPanel::ApplyFrameController() {
  // Without a controller, or while it shows no frames, the panel keeps its own settings.
  TWsFrameController* Controller = FFrameLink.Get();
  if (Controller == nullptr || !Controller->GetFrameVisible()) return;
  // The fields are written directly rather than through the setters, so a single Invalidate
  // follows all of them.
  FBorderOuter = Controller->GetFrameStyle();
  FBorderSides = Controller->GetFrameSides();
  FFlatColor = Controller->GetFrameColor();
  FFlatColorAdjustment = 0;
  FColor = Controller->GetColor();
  FParentColor = Controller->GetParentColor();
  // The highlight and shadow come from the controller's colour, and the flat colour is used
  // unadjusted.
  FBorderHighlight = LightenColorBy(FColor, 100);
  FBorderShadow = DarkenColorBy(FColor, 50);
  Invalidate();
}

void TWsCustomPanel::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomPanel::Notification(AComponent, Operation);
  // The link sees every notification, after the inherited handling.
  FFrameLink.Removed(AComponent, Operation);
}

void TWsCustomPanel::DefineProperties(TFiler* Filer) {
  TCustomPanel::DefineProperties(Filer);
  // There is no writer and HasData is false, so old streams load without error and the list is
  // never written out again.
  Filer->DefineProperty("FrameSides", &TWsOldPropReader::SkipStringListProp, nullptr, false);
}

void TWsCustomPanel::AdjustBorderRect(TRect& R, bool IncludeBorderWidth) {
  // Example: BorderWidth 1, outer fsRaised, inner fsNone on all sides turns (0,0,100,50) into
  // (1,1,99,49) and then (3,3,97,47).
  if (IncludeBorderWidth)
    R = Rect(R.Left + FBorderWidth, R.Top + FBorderWidth, R.Right - FBorderWidth,
             R.Bottom - FBorderWidth);
  // The outer and inner styles add up, each taking its width on every side listed in BorderSides.
  for (TFrameStyleEx Style : {FBorderOuter, FBorderInner}) {
    const Integer w = StyleWidth(Style, FBevelWidth);
    if (FBorderSides.Contains(sdLeft)) R.Left += w;
    if (FBorderSides.Contains(sdTop)) R.Top += w;
    if (FBorderSides.Contains(sdRight)) R.Right -= w;
    if (FBorderSides.Contains(sdBottom)) R.Bottom -= w;
  }
}

void TWsCustomPanel::AdjustClientRect(TRect& R) {
  TCustomPanel::AdjustClientRect(R);
  // False here because the inherited call has already taken BorderWidth off R.
  AdjustBorderRect(R, false);
}

void TWsCustomPanel::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Example: top 100, height 40, new height 60 gives ATop = 100 + 40 - 60 = 80, so the bottom
  // stays at 140.
  if (GetAlign() == alBottom && AHeight != GetHeight()) ATop = GetTop() + GetHeight() - AHeight;
  if (GetAlign() == alRight && AWidth != GetWidth()) ALeft = GetLeft() + GetWidth() - AWidth;
  TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWsCustomPanel::CreateParams(TCreateParams& Params) {
  TCustomPanel::CreateParams(Params);
  // Without these class styles a resize invalidates nothing by itself; WM_WINDOWPOSCHANGED in
  // Dispatch chooses what to repaint.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TWsCustomPanel::GetMousePosition(TPoint& Point) {
  GetCursorPos(&Point);
  // The cursor position, converted into this panel's client coordinates.
  Point = ScreenToClient(Point);
}

void TWsCustomPanel::DrawCaptionText(TCanvas* Canvas, TRect R, UINT Flags) {
  const std::string Caption = GetCaption();
  HDC DC = Canvas->GetHandle();
  // The canvas's font and other state must be selected into the DC before the raw GDI calls below.
  Canvas->RequiredState(csAllValid);
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  if (!GetEnabled()) {
    // A disabled caption is drawn twice: first in highlight one pixel down and right, then in
    // shadow at R, which gives the embossed look.
    RECT Shifted = Rect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
    SetTextColor(DC, COLORREF(ColorToRGB(clBtnHighlight)));
    DrawText(DC, Caption.c_str(), -1, &Shifted, Flags);
    SetTextColor(DC, COLORREF(ColorToRGB(clBtnShadow)));
  } else {
    SetTextColor(DC, COLORREF(ColorToRGB(GetFont()->GetColor())));
  }
  RECT At = R;
  DrawText(DC, Caption.c_str(), -1, &At, Flags);
  // Only the background mode is restored; the text colour stays as last set.
  SetBkMode(DC, OldMode);
}

void TWsCustomPanel::PaintCaption(const TRect& I) {
  const std::string Caption = GetCaption();
  // An empty caption leaves the measuring and drawing out entirely.
  if (Caption.empty()) return;
  TCanvas* Canvas = GetCanvas();
  Canvas->SetFont(GetFont());
  UINT Align = DT_CENTER;
  if (FAlignment == taLeftJustify) Align = DT_LEFT;
  if (FAlignment == taRightJustify) Align = DT_RIGHT;
  TRect R = Rect(I.Left + 1, I.Top, I.Right, I.Bottom);
  RECT Measure = R;
  Canvas->RequiredState(csAllValid);
  // DT_CALCRECT only measures into Measure and draws nothing; its height h is what places the
  // caption vertically.
  DrawText(Canvas->GetHandle(), Caption.c_str(), -1, &Measure,
           Align | DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | DT_CALCRECT);
  const Integer h = Measure.Bottom - Measure.Top;
  // Example: I.Top 0, I.Bottom 50, h 14: avCenter gives Top 18 and Bottom 32, while avBottom gives
  // Top 35. avTop keeps R as it was, starting at I.Top.
  if (FAlignmentVertical == avCenter) {
    R.Top = Div(I.Top + I.Bottom - h, 2);
    R.Bottom = R.Top + h;
  } else if (FAlignmentVertical == avBottom) {
    R.Top = I.Bottom - h - 1;
  }
  DrawCaptionText(Canvas, R, DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | Align);
}

void TWsCustomPanel::DrawGrid(const TRect& I) {
  TCanvas* Canvas = GetCanvas();
  // A zero grid size gives no lines at all rather than a division by zero.
  const Integer Nx = FGridXSize == 0 ? 0 : (I.Right - I.Left) / FGridXSize;
  const Integer Ny = FGridYSize == 0 ? 0 : (I.Bottom - I.Top) / FGridYSize;
  Canvas->GetPen()->SetColor(FGridColor);
  Canvas->GetPen()->SetStyle(psSolid);
  if (FGridStyle == gsDots) {
    // Example: I.Left 0, GridXSize 8, width 30: Nx is 3 and the dots fall at x = 7, 15 and 23.
    for (Integer i = 1; i <= Nx; ++i)
      for (Integer j = 1; j <= Ny; ++j)
        Canvas->SetPixel(I.Left + i * FGridXSize - 1, I.Top + j * FGridYSize - 1, FGridColor);
    return;
  }
  // A dotted line sets every second pixel from one after its start.
  auto Line = [&](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    if (FGridStyle == gsSolidLines) {
      Canvas->MoveTo(X0, Y0);
      Canvas->LineTo(X1, Y1);
      return;
    }
    // For a vertical line Dx is 0, so x stays at X0, and max(X1, X0 + 1) keeps the x test true.
    // Example: from y 0 to y 6 the pixels are at y 1, 3 and 5.
    const Integer Dx = X1 > X0 ? 1 : 0, Dy = Y1 > Y0 ? 1 : 0;
    for (Integer x = X0 + Dx, y = Y0 + Dy; x < std::max(X1, X0 + 1) && y < std::max(Y1, Y0 + 1);
         x += 2 * Dx, y += 2 * Dy)
      Canvas->SetPixel(x, y, FGridColor);
  };
  for (Integer i = 1; i <= Nx; ++i) {
    const Integer x = I.Left + i * FGridXSize - 1;
    Line(x, I.Top, x, I.Bottom);
  }
  for (Integer j = 1; j <= Ny; ++j) {
    const Integer y = I.Top + j * FGridYSize - 1;
    Line(I.Left, y, I.Right, y);
  }
}

void TWsCustomPanel::Paint() {
  TCanvas* Canvas = GetCanvas();
  TRect R;
  GetBorderRect(R);
  // Without a parent, the panel's own colour stands in as the parent colour for the frame.
  const TColor Parent = FParent != nullptr ? FParent->GetColor() : FColor;
  const TRect I =
      PaintInnerOuterFrame(Canvas, R, FBorderOuter, FBorderInner, FBorderSides, FBevelWidth,
                           FBorderWidth, FBorderColor, FBorderHighlight, FBorderShadow, FFlatColor,
                           FFlatColorAdjustment, FColor, Parent, FTransparent);
  if (!FTransparent) {
    Canvas->GetBrush()->SetColor(FColor);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->FillRect(I);
  }
  if (FShowGrid) DrawGrid(I);
  // The caption is drawn with a clear brush, and a solid brush is put back before OnPaint runs.
  Canvas->GetBrush()->SetStyle(bsClear);
  PaintCaption(I);
  Canvas->GetBrush()->SetStyle(bsSolid);
  // OnPaint runs last, so it draws over everything the panel painted.
  if (OnPaint) OnPaint(this);
}

void TWsCustomPanel::EnabledChanged() {
  if (!GetEnabled()) {
    // The record is made anew on each disabling, in child order, before any child is switched off.
    FChildStates.clear();
    for (Integer i = 0; i < GetControlCount(); ++i) {
      TControl* Child = GetControl(i);
      FChildStates.emplace_back(Child, Child->GetEnabled());
    }
    for (Integer i = 0; i < GetControlCount(); ++i) GetControl(i)->SetEnabled(false);
    return;
  }
  // Example: a child that was already disabled before the panel was disabled stays disabled when
  // the panel is enabled again.
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* Child = GetControl(i);
    auto It = std::find_if(FChildStates.begin(), FChildStates.end(),
                           [Child](const auto& s) { return s.first == Child; });
    // A child unknown to the record (added meanwhile) is enabled.
    Child->SetEnabled(It == FChildStates.end() || It->second);
  }
}

void TWsCustomPanel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (FTransparent) {
        // Result 1 tells the window that the background is erased, so nothing paints over the
        // parent's image.
        PaintParentBehind(this, reinterpret_cast<HDC>(Message.WParam), true);
        Message.Result = 1;
        return;
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // A caption may move with the size, so a captioned panel, or one set to FullRepaint, is
      // invalidated whole.
      if (FFullRepaint || !GetCaption().empty()) {
        Invalidate();
      } else if (Pos != nullptr && HandleAllocated()) {
        // Only the strips of the right and bottom borders change: where
        // they were (the sizes are still the old ones here) and, so that a
        // smaller panel shows its border at the new edge, where they go.
        const Integer W = GetWidth(), H = GetHeight();
        // Example: right border 3 wide, width 100 growing to 120: B.Right is 97, then 117, so the
        // strips from x 96 to 100 and from 116 to 120 are invalidated.
        for (const TSize Size : {TSize{W, H}, TSize{Pos->cx, Pos->cy}}) {
          TRect B = Rect(0, 0, Size.cx, Size.cy);
          AdjustBorderRect(B, true);
          if (Pos->cx != W) {
            const RECT Strip = Rect(B.Right - 1, 0, Size.cx, Size.cy);
            InvalidateRect(GetHandle(), &Strip, TRUE);
          }
          if (Pos->cy != H) {
            const RECT Strip = Rect(0, B.Bottom - 1, Size.cx, Size.cy);
            InvalidateRect(GetHandle(), &Strip, TRUE);
          }
        }
      }
      break;
    }
    case CM_ENABLEDCHANGED:
      // The inherited handling runs first, then the panel repaints, and only then are the children
      // disabled or restored.
      TCustomPanel::Dispatch(Message);
      Repaint();
      EnabledChanged();
      return;
    case CM_CONTROLLISTCHANGE:
      // A child leaving takes its record with it.
      if (Message.LParam == 0) {
        auto* Child = reinterpret_cast<TControl*>(Message.WParam);
        FChildStates.erase(std::remove_if(FChildStates.begin(), FChildStates.end(),
                                          [Child](const auto& s) { return s.first == Child; }),
                           FChildStates.end());
      }
      break;
    case CM_MOUSEENTER:
      // The parents hear of it first, and their handlers may free this
      // panel.
      if (!Survives(this, [&] { TCustomPanel::Dispatch(Message); })) return;
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      if (!Survives(this, [&] { TCustomPanel::Dispatch(Message); })) return;
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    default:
      break;
  }
  TCustomPanel::Dispatch(Message);
}

// --- TWsCustomGroupBox ---------------------------------------------------------------

TWsCustomGroupBox::TWsCustomGroupBox(TComponent* AOwner) : TWsCustomPanel(AOwner) {
  // The panel constructor excluded both styles; a group box has them.
  FControlStyle.Include(csSetCaption);
  FControlStyle.Include(csDoubleClicks);
  // The group box draws its own frame in PaintFrame, so the panel's borders start off.
  FBorderOuter = fsNone;
  FBorderInner = fsNone;
  SetAlignment(taLeftJustify);
  FAlignmentVertical = avTop;
  // The caption goes at the top left.
  SetHeight(105);
}

void TWsCustomGroupBox::SetGroupStyle(TWsGroupBoxStyle Value) {
  if (Value == FGroupStyle) return;
  FGroupStyle = Value;
  // gsCustom and gsTopLine turn ThemeAware off. Changed follows because the client rect depends on
  // the style.
  if (Value != gsStandard && Value != gsFlat) SetThemeAware(false);
  Changed();
}

void TWsCustomGroupBox::ApplyFrameController() {
  // Only a custom group box paints with the panel's borders, so only that style takes on the
  // controller's look.
  if (FGroupStyle == gsCustom) TWsCustomPanel::ApplyFrameController();
}

void TWsCustomGroupBox::AdjustClientRect(TRect& R) {
  TWsCustomPanel::AdjustClientRect(R);
  const Integer h = FontTextHeight(GetFont()) - 2;  // the text height of one line
  Integer Inset;
  if (FGroupStyle == gsCustom) {
    R.Top += h;
    Inset = 2;
  } else {
    const Integer a = h / 2 - 1;
    // Example: a font with a text height of 16 gives h 14 and a 6. With BorderWidth 0 the top
    // moves down by 14; with BorderWidth 10 it moves down by 6.
    R.Top += a < FBorderWidth ? a : h - FBorderWidth;
    // Standard boxes and custom ones (above) inset by 2 on each side, top line and flat ones by 1.
    Inset = FGroupStyle == gsStandard ? 2 : 1;
  }
  R = Rect(R.Left + Inset, R.Top + Inset, R.Right - Inset, R.Bottom - Inset);
}

void TWsCustomGroupBox::PaintStyled(const TRect& Caption, Integer Top) {
  TCanvas* Canvas = GetCanvas();
  TThemeServices* Services = SharedThemeServices();
  // The parent is painted behind only when the box is not transparent.
  if (!FTransparent) PaintParentBehind(this, Canvas, true);
  HDC DC = Canvas->GetHandle();
  const TThemePartDetails Part = TThemeServices::ResolvePart(teButton, GetEnabled() ? 27 : 28);
  const int Saved = SaveDC(DC);
  // The caption rect is cut out of the clip so the themed frame does not cross the text; SaveDC
  // and RestoreDC limit that cut to the frame.
  if (Caption.Width() > 0)
    ExcludeClipRect(DC, Caption.Left, Caption.Top, Caption.Right, Caption.Bottom);
  // The themed frame starts at Top, half a text line down, and fills the rest of the control.
  Services->PaintPart(DC, Part, Rect(0, Top, GetWidth(), GetHeight()));
  RestoreDC(DC, Saved);
  if (Caption.Width() > 0)
    Services->PaintPartText(DC, Part, GetCaption(), Caption, DT_LEFT | DT_SINGLELINE, 0);
}

void TWsCustomGroupBox::PaintFrame(const TRect& F) {
  TCanvas* Canvas = GetCanvas();
  const TColor Flat = ShiftColorLightness(FFlatColor, FFlatColorAdjustment);
  auto Line = [Canvas](Integer X0, Integer Y0, Integer X1, Integer Y1) {
    Canvas->MoveTo(X0, Y0);
    Canvas->LineTo(X1, Y1);
  };
  Canvas->GetPen()->SetStyle(psSolid);
  Canvas->GetPen()->SetWidth(1);
  switch (FGroupStyle) {
    case gsStandard:
      // With no outer style the standard look is a grooved frame. Flat styles draw rings in the
      // adjusted flat colour, 1 or 2 pixels thick, and any other style is used as it is.
      if (FBorderOuter == fsNone)
        PaintFrameStyleEdges(Canvas, F, fsGroove, kAllSides);
      else if (FBorderOuter == fsFlat || FBorderOuter == fsFlatBold)
        PaintEdgeRings(Canvas, F, Flat, Flat, kAllSides, FBorderOuter == fsFlat ? 1 : 2);
      else
        PaintFrameStyleEdges(Canvas, F, FBorderOuter, kAllSides);
      break;
    case gsTopLine:
      if (FBorderOuter == fsNone) {
        // Top line draws only the top edge, in the same three ways.
        PaintFrameStyleEdges(Canvas, F, fsGroove, TSides{sdTop});
      } else if (FBorderOuter == fsFlat || FBorderOuter == fsFlatBold) {
        Canvas->GetPen()->SetColor(Flat);
        Line(F.Left + 2, F.Top, F.Right - 2, F.Top);
        if (FBorderOuter == fsFlatBold) Line(F.Left + 2, F.Top + 1, F.Right - 2, F.Top + 1);
      } else {
        PaintFrameStyleEdges(Canvas, F, FBorderOuter, TSides{sdTop});
      }
      break;
    default:  // gsFlat: cut corners
      // Only gsFlat reaches here, because Paint returns for gsCustom before PaintFrame is called.
      // The edges stop 2 pixels short of each corner, and a single pixel closes each corner on the
      // diagonal.
      Canvas->GetPen()->SetColor(Flat);
      Line(F.Left, F.Top + 2, F.Left, F.Bottom - 2);
      Line(F.Left + 2, F.Top, F.Right - 2, F.Top);
      Line(F.Right - 1, F.Top + 2, F.Right - 1, F.Bottom - 2);
      Line(F.Left + 2, F.Bottom - 1, F.Right - 2, F.Bottom - 1);
      Canvas->SetPixel(F.Left + 1, F.Top + 1, Flat);
      Canvas->SetPixel(F.Right - 2, F.Top + 1, Flat);
      Canvas->SetPixel(F.Right - 2, F.Bottom - 2, Flat);
      Canvas->SetPixel(F.Left + 1, F.Bottom - 2, Flat);
      break;
  }
}

void TWsCustomGroupBox::Paint() {
  TCanvas* Canvas = GetCanvas();
  Canvas->SetFont(GetFont());
  // The frame's top line runs through the middle of the text height.
  const Integer t = Canvas->TextHeight("Pp") / 2 - 1;
  const std::string Caption = GetCaption();
  TRect C;
  if (!Caption.empty() && FGroupStyle != gsCustom) {
    const TSize Extent = Canvas->TextExtent(Caption);
    // The caption is indented 8 pixels, except in the top-line look, where it sits flush left.
    const Integer x = FGroupStyle == gsTopLine ? 0 : 8;
    C = Rect(x, 0, x + Extent.cx, Extent.cy);
  }
  // The styled look wins whenever ThemeAware is on and styling is active, whatever the group
  // style.
  if (FThemeAware && SharedThemeServices()->StylingActive()) {
    PaintStyled(C, t);
    return;
  }
  if (FGroupStyle == gsCustom) {
    TWsCustomPanel::Paint();
    return;
  }
  HDC DC = Canvas->GetHandle();
  const int Saved = SaveDC(DC);
  // A transparent box has no fill to cover the frame under the caption, so the caption rect is cut
  // out of the clip instead.
  if (FTransparent) {
    if (C.Width() > 0) ExcludeClipRect(DC, C.Left, C.Top, C.Right, C.Bottom);
  } else {
    Canvas->GetBrush()->SetColor(FColor);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
  }
  PaintFrame(Rect(0, t, GetWidth(), GetHeight()));
  if (C.Width() > 0) {
    // The caption cuts the frame line under it.
    if (!FTransparent) Canvas->FillRect(C);
    Canvas->GetBrush()->SetStyle(bsClear);
    RestoreDC(DC, Saved);
    // RestoreDC changed the DC behind the canvas, so the canvas is refreshed and its font set
    // again before the text is drawn.
    Canvas->Refresh();
    Canvas->SetFont(GetFont());
    DrawCaptionText(Canvas, C, DT_LEFT | DT_SINGLELINE);
    Canvas->GetBrush()->SetStyle(bsSolid);
  } else {
    RestoreDC(DC, Saved);
    Canvas->Refresh();
  }
}

void TWsCustomGroupBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      // The caption's accelerator moves the focus to the first child, but only when the box can
      // take the focus.
      if (IsAccel(Word(Message.WParam), GetCaption()) && CanFocus()) {
        SelectFirst();
        Message.Result = 1;
        return;
      }
      break;
    case CM_FONTCHANGED:
      TWsCustomPanel::Dispatch(Message);
      // The client rect depends on the font's text height, so a font change realigns the children.
      Realign();
      Invalidate();
      return;
    default:
      break;
  }
  TWsCustomPanel::Dispatch(Message);
}

}  // namespace widgets
