// TcbBarItemControl drawing: glyph boxes with their check marks and frames,
// menu rows, horizontal and turned item text, arrow colours and the sunken
// frame of lowered items. Everything draws on the bar window's canvas.
#include <algorithm>

#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "platform/user/paint.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"

namespace toolbars {

using namespace plat;

namespace {

// Shrinks each side by D; with D = 1, {0,0,20,20} becomes {1,1,19,19}.
TRect Inset(const TRect& R, Integer D) { return TRect{R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }

void Fill(HDC DC, const TRect& R, HBRUSH Brush) {
  // Empty or inverted rectangles are skipped, so callers can pass computed strips such as a
  // zero-width gap without checking them first.
  if (R.Right > R.Left && R.Bottom > R.Top) FillRect(DC, &R, Brush);
}

void FrameSysColor(HDC DC, const TRect& R, Integer Index) { FrameRect(DC, &R, GetSysColorBrush(Index)); }

// One pen colour for a run of lines on the canvas.
void UsePen(TCanvas* Canvas, TColor Color) {
  Canvas->GetPen()->SetColor(Color);
  Canvas->GetPen()->SetWidth(1);
}

void Line(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2) {
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

// The check mark of a down menu command without a glyph, centred in Box;
// S is its scale (1, or 2 for large fonts).
void DrawCheckMark(TCanvas* Canvas, const TRect& Box, Integer S, bool Enabled, bool Flat) {
  // X and Y centre a 9S × 7S cell in Box; for a 20 × 20 box at S = 1, X = (20 - 9) / 2 = 5 and Y =
  // (20 - 7) / 2 = 6.
  const Integer X = (Box.Left + Box.Right - 9 * S) / 2;
  const Integer Y = (Box.Top + Box.Bottom - 7 * S) / 2;
  // N is the vertical offset of the next pass, and it carries across Polylines calls so runs stack
  // downward. For an enabled, non-flat mark at S = 1, the grey pass is at 0, the two mark passes
  // at 1 and 2, and the light pass at 3. A disabled mark starts one pixel lower.
  Integer N = Enabled ? 0 : 1;
  auto Polylines = [&](Integer Count, TColor Color) {
    UsePen(Canvas, Color);
    for (Integer i = 0; i < Count; ++i, ++N) {
      Canvas->MoveTo(X + S, Y + 2 * S + N);
      Canvas->LineTo(X + 3 * S, Y + 4 * S + N);
      Canvas->LineTo(X + 8 * S, Y - S + N);
    }
  };
  if (Enabled) {
    // Only the 24 colour bits are compared; on a black button face the mark turns white and the
    // light passes turn black, so the mark stays visible.
    const bool BlackFace = (ColorToRGB(TColor(clBtnFace)) & 0xFFFFFF) == 0;
    const TColor Mark = BlackFace ? TColor(0xFFFFFF) : TColor(0);
    const TColor Light = BlackFace ? TColor(0) : TColor(0xFFFFFF);
    if (!Flat) Polylines(S, TColor(0xC0C0C0));
    Polylines(2 * S, Mark);
    if (!Flat) {
      Polylines(S, Light);
      // These two vertical lines use the Light pen left set by the previous Polylines call.
      Line(Canvas, X + S - 1, Y + 2 * S + 1, X + S - 1, Y + 6 * S - 1);
      Line(Canvas, X + 8 * S, Y - S + 2, X + 8 * S, Y + 3 * S);
    }
    return;
  }
  // Disabled marks draw two shadow passes; non-flat bars then add S highlight diagonals below and
  // to the right.
  Polylines(2 * S, TColor(GetSysColor(COLOR_BTNSHADOW)));
  if (Flat) return;
  UsePen(Canvas, TColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
  for (Integer i = 0; i < S; ++i) {
    Line(Canvas, X + 3 * S + 1, Y + 7 * S - 1 - i, X + 9 * S, Y + S - i);
    Line(Canvas, X + 4 * S, Y + 7 * S - i, X + 9 * S, Y + 2 * S - i);
  }
}

// The accelerator of a turned caption: the text without its "&" marks and
// the position of the accelerator in it (-1 for none; the last counts).
Integer FindAccelerator(const std::string& Text, std::string& Stripped) {
  Stripped = Text;
  Integer Accel = -1;
  // The bound uses the current size after each erase, so a trailing "&" is kept. "Sa&ve" gives
  // "Save" with 2. "A&&B" gives "A&B" with -1, because the kept "&" is stepped over. A later "&x"
  // overwrites an earlier one.
  for (size_t i = 0; i + 1 < Stripped.size(); ++i) {
    if (Stripped[i] != '&') continue;
    Stripped.erase(i, 1);
    if (Stripped[i] != '&') Accel = Integer(i);
  }
  return Accel;
}

TSize Extent(HDC DC, const std::string& Text) {
  TSize Size{};
  GetTextExtentPoint32(DC, Text.c_str(), int(Text.size()), &Size);
  return Size;
}

}  // namespace

Integer TcbBarItemControl::MenuGlyphBaseSize() const {
  // Inside a sub-menu the menu control's base size is used; otherwise it is 20 for flat bars and
  // 19 for the rest.
  if (auto* Menu = dynamic_cast<TcbBarSubMenuControl*>(FParent)) return Menu->MenuGlyphBaseSize();
  return Flat() ? 20 : 19;
}

void TcbBarItemControl::DrawGlyph(const TRect& R, Integer Kind, bool CaptionOnly, bool Selected, bool Down,
                                  bool Pressed) {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr || FParent == nullptr) return;
  // On toolbars the glyph is centred in the manager's button size (a
  // caption may follow it); the box painted behind and framed around it is
  // the whole rectangle, so a caption button shows its states all over.
  Integer W = R.Width(), H = R.Height();
  // Only the button-sized part is used for centring, so a caption beside or below the glyph does
  // not move it.
  if (Kind == dkHorizontal) W = Manager->GetButtonWidth();
  if (Kind == dkRotated) H = Manager->GetButtonHeight();
  const TRect& Box = R;
  const bool NoGlyph = CaptionOnly || !HasGlyph();
  TRect GlyphRect;
  if (!NoGlyph) {
    TBitmap* Glyph = GetGlyph();
    Integer GW = 0, GH = 0;
    if (Glyph != nullptr && !Glyph->GetEmpty()) {
      GW = Glyph->GetWidth();
      GH = Glyph->GetHeight();
    } else if (GetImages() != nullptr) {
      GW = GetImages()->GetWidth();
      GH = GetImages()->GetHeight();
    }
    if (Kind == dkMenu) {
      if (Manager->GetStretchGlyphs()) {
        // Stretching scales by box size over base size; a 16-pixel glyph in a 25-pixel row with
        // base 20 gives MulDiv(16, 25, 20) = 20.
        GW = MulDiv(GW, W, MenuGlyphBaseSize());
        GH = MulDiv(GH, H, MenuGlyphBaseSize());
      }
    } else if (Manager->GetLargeIcons()) {
      GW *= 2;
      GH *= 2;
    }
    GlyphRect.Left = R.Left + (W - GW) / 2;
    GlyphRect.Top = R.Top + (H - GH) / 2;
    if (!Flat()) {
      // On non-flat bars, down and pressed each push the glyph one pixel right and down, up to two
      // pixels.
      const Integer Shift = (Down ? 1 : 0) + (Pressed ? 1 : 0);
      GlyphRect.Left += Shift;
      GlyphRect.Top += Shift;
    }
    GlyphRect.Right = GlyphRect.Left + GW;
    GlyphRect.Bottom = GlyphRect.Top + GH;
  }
  // GlyphRect is only read by PaintGlyph when NoGlyph is false.
  PaintGlyph(Box, GlyphRect, Kind, GetGlyph(), GetImages(), GetImageIndex(), NoGlyph, Selected, Down, Pressed);
}

void TcbBarItemControl::PaintGlyph(const TRect& Box, const TRect& GlyphRect, Integer Kind, TBitmap* Glyph,
                                   TCustomImageList* Images, Integer ImageIndex, bool NoGlyph, bool Selected,
                                   bool Down, bool Pressed) {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr || FParent == nullptr) return;
  TCanvas* Canvas = FParent->GetCanvas();
  const bool IsFlat = Flat(), Menu = Kind == dkMenu, Enabled = GetEnabled();
  HBRUSH Brush;
  // Order matters: an enabled down state wins; then the selection highlight on flat bars, or on
  // glyphless menu boxes that are not down; then the manager's flat face for flat menus; then the
  // parent's current brush.
  if (Down && Enabled)
    Brush = Selected ? FParent->GetSelFaceBrush() : FParent->GetDownBrush();
  else if (Selected && (IsFlat || (Menu && NoGlyph && !Down)))
    Brush = FParent->GetSelBrush();
  else if (IsFlat && Menu && Manager->GetFlatFaceBrush() != nullptr)
    Brush = Manager->GetFlatFaceBrush();
  else
    Brush = FParent->GetCurrentBrush();
  // The canvas is made valid before its handle is taken for the raw GDI calls that follow.
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();

  bool Fits;
  if (NoGlyph) {
    // The box must leave a one-pixel ring around the glyph size; with a glyph size of 16 it needs
    // 18 × 18. Only then is the fill inset, leaving that ring for the frame below.
    const Integer Need = Manager->GetGlyphSize() + 2;
    Fits = Box.Width() >= Need && Box.Height() >= Need;
    Fill(DC, Fits ? Inset(Box, 1) : Box, Brush);
    if (Menu && Down) {
      // The check mark is drawn at double scale when the parent font size is 16 or more.
      const Integer S = FParent->GetFont()->GetSize() >= 16 ? 2 : 1;
      DrawCheckMark(Canvas, Box, S, Enabled, IsFlat);
    }
  } else {
    Fits = GlyphRect.Width() + 2 <= Box.Width() && GlyphRect.Height() + 2 <= Box.Height();
    DrawBarGlyph(DC, Brush, Fits ? Inset(Box, 1) : Box, Manager->GetImageListBkColor(), Pressed, Selected, IsFlat,
                 false, Enabled, ImageIndex, Images, Glyph, GlyphRect);
  }

  TRect Frame = Box;
  // Frames appear when the item is down, when it is selected on a toolbar, or when it is a
  // selected non-flat menu item with a glyph. Non-flat bars use a sunken edge for down or pressed
  // items and a raised one otherwise. With no frame, the ring left by the inset fill gets the same
  // brush, so the box looks uniform.
  if (Down || (Selected && (!Menu || (!NoGlyph && !IsFlat)))) {
    if (IsFlat)
      DrawSelectionFrame(DC, Frame);
    else
      DrawEdge(DC, &Frame, (Down || Pressed) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else if (Fits) {
    FrameRect(DC, &Frame, Brush);
  }
}

TRect TcbBarItemControl::DrawMenuItem(const TRect& Row, bool Down, bool ShowGlyph, bool Selected) {
  TcbBarManager* Manager = GetBarManager();
  if (Manager == nullptr || FParent == nullptr) return TRect();
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const bool IsFlat = Flat();
  HBRUSH Face = FParent->GetCurrentBrush();
  HBRUSH Column = Manager->GetFlatFaceBrush() != nullptr ? Manager->GetFlatFaceBrush() : Face;
  TRect R = Row;
  if (IsFlat) {
    if (Selected) {
      DrawSelectionFrame(DC, R);
    } else {
      // Split ends the glyph column, one pixel past a square of the row's height; for a 30-high
      // row at Left 0 it is 31. The one-pixel border uses the column brush left of Split and the
      // face brush right of it.
      const Integer Split = std::min(R.Right, R.Left + R.Height() + 1);
      Fill(DC, {R.Left, R.Top, Split, R.Top + 1}, Column);
      Fill(DC, {R.Left, R.Bottom - 1, Split, R.Bottom}, Column);
      Fill(DC, {R.Left, R.Top, R.Left + 1, R.Bottom}, Column);
      Fill(DC, {Split, R.Top, R.Right, R.Top + 1}, Face);
      Fill(DC, {Split, R.Bottom - 1, R.Right, R.Bottom}, Face);
      Fill(DC, {R.Right - 1, R.Top, R.Right, R.Bottom}, Face);
    }
    R = Inset(R, 1);
  }
  const bool GlyphShown = HasGlyph() && ShowGlyph;
  // The glyph box is a square of the inner row height at the row's left.
  const TRect Box{R.Left, R.Top, R.Left + R.Height(), R.Bottom};
  DrawGlyph(Box, dkMenu, !GlyphShown, Selected, Down, false);
  // DrawGlyph drew on the same canvas, so its state is validated and the handle re-read before the
  // raw fills below.
  Canvas->RequiredState(csAllValid);
  DC = Canvas->GetHandle();
  const Integer GapWidth = IsFlat ? 2 : 1;
  // The gap brush repeats PaintGlyph's selection choice, so a highlight runs unbroken from the
  // glyph box into the caption.
  HBRUSH GapBrush = Selected && (IsFlat || (!GlyphShown && !Down)) ? FParent->GetSelBrush()
                    : IsFlat                                       ? Column
                                                                   : Face;
  Fill(DC, {Box.Right, R.Top, Box.Right + GapWidth, R.Bottom}, GapBrush);
  const TRect Caption{Box.Right + GapWidth, R.Top, R.Right, R.Bottom};
  Fill(DC, Caption, Selected ? FParent->GetSelBrush() : Face);
  TRect Text = Caption;
  Text.Left += IsFlat ? 8 : 2;
  DrawItemText(GetCaption(), false, Selected, GetEnabled(), false, Text);
  return Caption;
}

void TcbBarItemControl::DrawItemText(const std::string& Text, bool Vertical, bool Selected, bool Enabled,
                                     bool RightAligned, const TRect& R) {
  if (FParent == nullptr) return;
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const bool IsFlat = Flat();
  // The text is drawn over backgrounds that are already filled; OPAQUE is set back at the end.
  SetBkMode(DC, TRANSPARENT);
  UINT Flags = DT_SINGLELINE | DT_NOCLIP;
  std::string Drawn = Text;
  TRect Place = R;
  // A turned caption: its accelerator is underlined by hand.
  Integer Accel = -1;
  TRect Underline;
  if (Vertical) {
    std::string Stripped;
    Accel = FindAccelerator(Text, Stripped);
    if (Accel >= 0) {
      // The accelerator is underlined by hand, so DT_NOPREFIX stops DrawText from treating "&"
      // again. Without an accelerator the text keeps its prefixes, and "&&" draws as "&".
      Drawn = StripAccelChars(Text);
      Flags |= DT_NOPREFIX;
    }
    const TSize Size = Extent(DC, Drawn);
    // Offset right-aligns along the turned text's length: the rectangle height minus the text
    // extent.
    const Integer Offset = RightAligned ? R.Height() - Size.cx : 0;
    if (Accel >= 0) {
      TEXTMETRIC Metrics{};
      GetTextMetrics(DC, &Metrics);
      // The underline is a one-pixel-wide bar beside the accelerator character. With Left 0, Right
      // 24, cy 16 and descent 3, X = (24 - 16) / 2 + 3 - 2 = 5. Y starts at the extent of the text
      // before that character and runs for its width.
      const Integer X = (R.Left + R.Right - Size.cy) / 2 + Metrics.tmDescent - 2;
      const Integer Y = R.Top + Offset + Extent(DC, Drawn.substr(0, size_t(Accel))).cx;
      const Integer W = Extent(DC, Drawn.substr(size_t(Accel), 1)).cx;
      Underline = TRect{X, Y, X + 1, Y + W};
    }
    Place.Left += (R.Width() + Size.cy) / 2;
    Place.Right += (R.Width() + Size.cy) / 2;
    Place.Top += Offset;
    Place.Bottom += Offset;
  } else {
    Flags |= DT_VCENTER | (RightAligned ? DT_RIGHT : DT_LEFT);
  }
  // Each pass draws text and underline in one colour, both moved by Shift; the underline brush is
  // made and deleted per pass.
  auto Draw = [&](COLORREF Color, Integer Shift) {
    SetTextColor(DC, Color);
    TRect At{Place.Left + Shift, Place.Top + Shift, Place.Right + Shift, Place.Bottom + Shift};
    DrawText(DC, Drawn.c_str(), int(Drawn.size()), &At, Flags);
    if (Accel >= 0) {
      HBRUSH Brush = CreateSolidBrush(Color);
      const TRect Mark{Underline.Left + Shift, Underline.Top + Shift, Underline.Right + Shift,
                       Underline.Bottom + Shift};
      Fill(DC, Mark, Brush);
      DeleteObject(Brush);
    }
  };
  // Disabled items on non-flat bars are embossed: the highlight is drawn one pixel down and right
  // first, then the shadow text is drawn over it.
  if (Enabled) {
    Draw(GetSysColor(Selected && !IsFlat ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT), 0);
  } else if (Selected || IsFlat) {
    Draw(GetSysColor(COLOR_GRAYTEXT), 0);
  } else {
    Draw(GetSysColor(COLOR_BTNHIGHLIGHT), 1);
    Draw(GetSysColor(COLOR_BTNSHADOW), 0);
  }
  SetBkMode(DC, OPAQUE);
}

void TcbBarItemControl::GetArrowColors(bool Selected, bool DroppedDown, TColor& Color, HBRUSH& Brush) const {
  Color = TColor(GetSysColor(COLOR_BTNTEXT));
  if (FParent == nullptr) {
    Brush = GetSysColorBrush(COLOR_BTNFACE);
    return;
  }
  // Only flat, selected arrows change; a dropped-down one takes the selected face brush and
  // highlight text colour.
  if (!Selected || !Flat()) {
    Brush = FParent->GetCurrentBrush();
  } else if (DroppedDown) {
    Brush = FParent->GetSelFaceBrush();
    Color = TColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    Brush = FParent->GetSelBrush();
  }
}

void TcbBarItemControl::DrawLowerFrame(TRect& R) {
  if (FParent != nullptr) {
    TCanvas* Canvas = FParent->GetCanvas();
    Canvas->RequiredState(csAllValid);
    HDC DC = Canvas->GetHandle();
    if (Flat())
      FrameSysColor(DC, R, COLOR_BTNSHADOW);
    else
      DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  }
  // R is shrunk by one on each side even without a parent, so callers always lay out the same
  // inner area.
  R = Inset(R, 1);
}

}  // namespace toolbars
