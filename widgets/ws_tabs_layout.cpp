// The tab control's geometry: caption and tab sizes, rows, positions,
// justification, the mapping from strip to control coordinates,
// scrolling, cards, the page rectangle and the places of the scroller and
// the close button.
#include <algorithm>
#include <cstdlib>

#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "widgets/ws_tabs.h"

namespace widgets {

// Bounds are inclusive, so Right and Bottom are the width and height minus one; for example, a
// width of 200 gives Right 199. The client rect is used once a handle exists, and the control's
// own width and height are used before that.
TRect TWsCustomTabControl::ClientBounds() {
  Integer W = GetWidth(), H = GetHeight();
  if (HandleAllocated()) {
    const TRect C = GetClientRect();
    W = C.Width();
    H = C.Height();
  }
  return Rect(0, 0, W - 1, H - 1);
}

// With a card, the first row takes the full FFixedDimension and each further row adds only
// FFixedDimension minus FRowOverlap; round corners add 3. For example, Fd 20, overlap 2 and 3 rows
// give 20 + 18*2 = 56, or 59 with round corners. Without a card, the strip spans the whole client
// depth across the tabs, one pixel less for round corners on the bottom or right.
Integer TWsCustomTabControl::TabAreaThickness() {
  if (FShowCard)
    return (FTabStyle == tsRoundCorners ? 3 : 0) + FFixedDimension +
           (FFixedDimension - FRowOverlap) * (FRowCount - 1);
  const TRect C = ClientBounds();
  Integer T = Horizontal() ? C.Bottom : C.Right;
  if (FTabStyle == tsRoundCorners && (FTabOrientation == toBottom || FTabOrientation == toRight))
    --T;
  return T;
}

TRect TWsCustomTabControl::TabAreaRect() {
  const TRect C = ClientBounds();
  const Integer T = TabAreaThickness();
  switch (FTabOrientation) {
    case toTop:
      // With a shadow, two pixels at the right are kept out of the strip.
      return Rect(0, 0, C.Right - (FShowShadow ? 2 : 0), T);
    case toLeft:
      return Rect(0, 0, T, C.Bottom);
    case toBottom:
      return Rect(0, C.Bottom - T, C.Right, C.Bottom);
    default:
      return Rect(C.Right - T, 0, C.Right, C.Bottom);
  }
}

Integer TWsCustomTabControl::TabAreaLength() {
  const TRect R = TabAreaRect();
  return Horizontal() ? R.Width() : R.Height();
}

// The size comes from the height of "A" in the tab font plus 4, or plus 2 for vertical text, and
// is measured between SelectTabFont and RestoreTabFont on the buffer DC. It is raised to
// FFixedDimension-2 when a fixed tab depth is set and the text runs along the strip; otherwise it
// is capped there. For example, text height 13 gives 17; with Fd 22 the result is 20 when growing
// and 17 otherwise.
Integer TWsCustomTabControl::ScrollButtonSize() {
  SelectTabFont(false, false);
  SIZE Size{0, 0};
  GetTextExtentPoint32(BufferDC(), "A", 1, &Size);
  RestoreTabFont();
  Integer s = Size.cy + (FTextOrientation == orVertical ? 2 : 4);
  const Integer Fd = FFixedDimension - 2;
  const bool Grow = Horizontal() ? FTextOrientation == orHorizontal && FTabHeight > 0
                                 : FTextOrientation == orVertical && FTabWidth > 0;
  return Grow ? MaxInt(s, Fd) : MinInt(s, Fd);
}

Integer TWsCustomTabControl::CloseButtonSize() {
  // This is zero when the close button is off or the list is empty; otherwise the button is as big
  // as one scroll button.
  return FShowCloseButton && FTabDataList->Count() > 0 ? ScrollButtonSize() : 0;
}

// Styles without a slant give -1, so Advance then steps a tab's length plus 2, leaving a two-pixel
// gap between neighbours.
Integer TWsCustomTabControl::SlantOffset(Integer X) const {
  switch (FTabStyle) {
    case tsSingleSlant:
      return X / 2;
    case tsDoubleSlant:
      return X;
    default:
      return -1;
  }
}

// Lines stack across the text: horizontal text takes the widest line and sums the heights.
// Vertical text swaps each extent, so lines sit side by side, with widths summed and the tallest
// height kept. For example, lines of 40x13 and 30x13 give 40x26. A line whose extent call fails
// counts as zero.
TSize TWsCustomTabControl::MeasureCaption(const std::string& Caption) {
  TSize Total{0, 0};
  const bool Vertical = FTextOrientation == orVertical;
  for (const std::string& Line : SplitCaptionLines(Caption)) {
    const TWsCaptionLine Parsed = ParseCaptionLine(Line);
    SIZE Size{0, 0};
    if (!GetTextExtentPoint32(BufferDC(), Parsed.Text.data(), int(Parsed.Text.size()), &Size))
      Size = SIZE{0, 0};
    if (Vertical) std::swap(Size.cx, Size.cy);
    if (Vertical) {
      Total.cx += Size.cx;
      Total.cy = MaxInt(Total.cy, Size.cy);
    } else {
      Total.cx = MaxInt(Total.cx, Size.cx);
      Total.cy += Size.cy;
    }
  }
  return Total;
}

TSize TWsCustomTabControl::MinimumContentSize() {
  return MinimumContentSizeFor(
      InTabFont(FBoldCurrentTab, [&] { return MeasureCaption(MinimumCaption()); }));
}

TSize TWsCustomTabControl::MinimumContentSizeFor(TSize Text) {
  // The absolute value is used because a font height can be negative. It sets the tab's depth
  // across the text, and the measured minimum caption sets the other dimension.
  const Integer FontHeight = std::abs(GetFont()->GetHeight());
  if (FTextOrientation == orVertical) return TSize{FontHeight, Text.cy};
  return TSize{Text.cx, FontHeight};
}

TSize TWsCustomTabControl::TabContentSize(Integer Index) {
  const TWsTabData* Tab = FTabDataList->Items(Index);
  // Hidden tabs measure zero, and later passes skip them.
  if (!Tab->GetVisible()) return TSize{0, 0};
  TSize Text{0, 0};
  // An empty caption leaves the text at zero, so only the image, its margin and the minimum
  // remain.
  if (!Tab->GetCaption().empty())
    Text = InTabFont(FBoldCurrentTab, [&] { return MeasureCaption(Tab->GetCaption()); });
  return ContentSizeFor(Index, Text, MinimumContentSize());
}

TSize TWsCustomTabControl::ContentSizeFor(Integer Index, TSize Text, TSize Min) const {
  const TWsTabData* Tab = FTabDataList->Items(Index);
  if (!Tab->GetVisible()) return TSize{0, 0};
  Integer ImageW = 0, ImageH = 0;
  // An image counts only when an image list is set and the tab's image index is not -1.
  // FImageMargin is added on the side and stacked positions even without an image.
  if (FImages != nullptr && Tab->GetImageIndex() != -1) {
    ImageW = FImages->GetWidth();
    ImageH = FImages->GetHeight();
  }
  TSize Size;
  switch (FImagePosition) {
    case ipLeft:
    case ipRight:
      // For example, a margin of 4, a 16x16 image and text of 40x13 give 60x16.
      Size = TSize{FImageMargin + ImageW + Text.cx, MaxInt(ImageH, Text.cy)};
      break;
    case ipTop:
    case ipBottom:
      Size = TSize{MaxInt(ImageW, Text.cx), FImageMargin + ImageH + Text.cy};
      break;
    case ipBack:
      Size = TSize{MaxInt(ImageW, Text.cx), MaxInt(ImageH, Text.cy)};
      break;
    default:
      Size = Text;
      break;
  }
  // The minimum applies only along a dimension whose tab size is not fixed; a fixed FTabWidth or
  // FTabHeight replaces the size later in TabLength.
  if (FTabWidth == 0 && Size.cx < Min.cx) Size.cx = Min.cx;
  if (FTabHeight == 0 && Size.cy < Min.cy) Size.cy = Min.cy;
  return Size;
}

TSize TWsCustomTabControl::TabSizeFromContent(TSize Content) const {
  // The content gets one pixel of padding per side, then the style's chrome. For the default style
  // with horizontal text, content of 60x16 becomes 62x18 and then 76x22. For a single slant across
  // the strip with FTabHeight 0, the slant of 22 gives 62+4+22 = 88 by 22.
  const Integer w = Content.cx + 2, h = Content.cy + 2;
  const Integer Th = FTabHeight, Cc = FCutCornerSize;
  const bool Vertical = FTextOrientation == orVertical;
  const bool Across = Horizontal();
  switch (FTabStyle) {
    case tsSingleSlant:
      return Across ? TSize{w + 4 + 2 * SlantOffset(h + 4) + Th / 2, h + 4}
                    : TSize{w + 4, h + 4 + 2 * SlantOffset(w + 4) + Th / 2};
    case tsDoubleSlant:
      return Across ? TSize{w + 4 + 2 * SlantOffset(h) + Th, h + 4}
                    : TSize{w + 4, h + 4 + 2 * SlantOffset(w) + Th};
    case tsCutCorner:
      if (!Vertical) return Across ? TSize{w + 2 * Cc + 6, h + 5} : TSize{w + Cc + 5, h + 8};
      return Across ? TSize{w + 8, h + Cc + 5} : TSize{w + 5, h + 2 * Cc + 6};
    default:
      return Vertical ? TSize{w + 4, h + 14} : TSize{w + 14, h + 4};
  }
}

// The content is raised across the strip to LargestContent, so every tab in the strip has one
// depth. Fixed sizes then override, and the length is capped at Cap, less 4 for round corners. For
// example, a length of 300 with Cap 250 and round corners gives 246.
Integer TWsCustomTabControl::TabLength(Integer Index, TSize LargestContent, Integer Cap) {
  TSize Content = TabContentSize(Index);
  if (Horizontal())
    Content.cy = MaxInt(Content.cy, LargestContent.cy);
  else
    Content.cx = MaxInt(Content.cx, LargestContent.cx);
  TSize Size = TabSizeFromContent(Content);
  if (FTabWidth > 0) Size.cx = FTabWidth;
  if (FTabHeight > 0) Size.cy = FTabHeight;
  const Integer Length = Horizontal() ? Size.cx : Size.cy;
  return MinInt(Length, Cap - (FTabStyle == tsRoundCorners ? 4 : 0));
}

Integer TWsCustomTabControl::Advance(Integer Length) const {
  // Neighbours overlap by the slant; a tab cut shorter than its slant
  // would move the next one back past its own start, so the row never
  // goes backward.
  return MaxInt(Length - SlantOffset(FFixedDimension) + 1, 1);
}

// This pass simulates wrapping without storing rects. Allowed is the number of rows being tried.
// When a tab overflows the last allowed row, the pass restarts from the first tab with one more
// row and a strip shortened by one more FRowIndent. The result is the row count reached by the
// last pass.
Integer TWsCustomTabControl::CountRows(TSize LargestContent) {
  if (!FMultiLine) return 1;
  const Integer M = FMargin;
  Integer A = TabAreaLength() - 2 * M;
  Integer Pos = M, Allowed = 1, Row = 1;
  const Integer Count = FTabDataList->Count();
  const Integer Last = LastVisibleTab();
  // Every restart allows one row more; with a row for each tab every tab
  // is placed, so the pass ends.
  const Integer MaxAllowed = Count + 2;
  for (Integer i = 0; i < Count;) {
    if (!FTabDataList->Items(i)->GetVisible()) {
      ++i;
      continue;
    }
    const Integer Len = TabLength(i, LargestContent, A);
    // The test is strict, so a tab that would end exactly at A starts a new row.
    if (Pos + Len < A) {
      Pos += Advance(Len);
      ++i;
      continue;
    }
    if (Row < Allowed) {
      ++Row;
      // A tab that overflows an empty row is counted there on its own and skipped; without this
      // step the loop would retry it forever.
      if (Pos == M) ++i;
      Pos = M;
      continue;
    }
    // There is no restart when the overflowing tab is the last visible one and its row is still
    // empty; that tab is then counted on the current row.
    if ((Pos > M || i != Last) && Allowed < MaxAllowed) {
      ++Allowed;
      A -= FRowIndent;
      Row = 1;
      i = 0;
    } else {
      ++i;
    }
    Pos = M;
  }
  return Row;
}

// This pass stores each visible tab's strip rect and row, and returns the number of rows used, at
// least 1. Row 0 lies at TabAreaThickness minus FFixedDimension, next to the card, and each
// further row moves out by FFixedDimension minus FRowOverlap. FRowCount must already be set,
// because the thickness and the multi-line room depend on it.
Integer TWsCustomTabControl::PlaceTabs(TSize LargestContent) {
  const Integer Fd = FFixedDimension, Ro = FRowOverlap, M = FMargin;
  const Integer Count = FTabDataList->Count();
  Integer A = TabAreaLength() - 2 * M;
  // Multi-line rows lose the indentation of all rows. A single line loses the room for the close
  // button and both scroll buttons, and its tabs always count as fitting, so A only caps their
  // lengths.
  if (FMultiLine) {
    A -= (FRowCount - 1) * FRowIndent;
  } else {
    if (FShowCloseButton) A -= CloseButtonSize() + 2;
    A -= 2 * ScrollButtonSize() + 2;
  }
  Integer y = TabAreaThickness() - Fd;
  Integer Row = 0;
  const bool Reverse = FTabSequence == tsReverse;
  // In reverse, x runs negative from -M, and each rect extends to the left of x.
  Integer x = Reverse ? -M : M;
  for (Integer i = 0; i < Count;) {
    TWsTabData* Tab = FTabDataList->Items(i);
    if (!Tab->GetVisible()) {
      ++i;
      continue;
    }
    const Integer Len = TabLength(i, LargestContent, A);
    const bool Fits = !FMultiLine || (Reverse ? x - Len > -A : x + Len < A);
    // A tab that does not fit on an empty row is still placed, alone, and the row then advances. A
    // tab that does not fit elsewhere is left unplaced, and the loop retries the same index on the
    // next row.
    const bool Empty = x == (Reverse ? -M : M);
    if (Fits || Empty) {
      Tab->SetRect(Reverse ? Rect(x - Len, y, x, y + Fd) : Rect(x, y, x + Len, y + Fd));
      Tab->SetRow(Row);
      ++i;
      if (Fits) {
        x = Reverse ? x - Advance(Len) : x + Advance(Len);
        continue;
      }
    }
    // The next row (for the tab placed alone, the following tab).
    ++Row;
    y -= Fd - Ro;
    x = Reverse ? -M : M;
  }
  Integer Used = 1;
  for (Integer i = 0; i < Count; ++i)
    if (FTabDataList->Items(i)->GetVisible())
      Used = MaxInt(Used, FTabDataList->Items(i)->GetRow() + 1);
  if (Reverse) {
    // The shift makes reverse coordinates non-negative. For example, with M=2 and two 50-pixel
    // tabs advancing 52 each, x ends at -106; the rects [-52,-2] and [-104,-54] shift by 106 to
    // [54,104] and [2,52].
    const Integer Shift = FMultiLine ? ClientBounds().Right + 1 : std::abs(x);
    for (Integer i = 0; i < Count; ++i) {
      TWsTabData* Tab = FTabDataList->Items(i);
      if (!Tab->GetVisible()) continue;
      TRect R = Tab->GetRect();
      R.Left += Shift;
      R.Right += Shift;
      Tab->SetRect(R);
    }
  }
  return Used;
}

// This applies only to aligned multi-line rows whose tab length along the strip is not fixed. Each
// row is a run of consecutive visible tabs with the same row number, which holds because PlaceTabs
// fills rows in index order. A run is never empty, since it starts at a visible tab.
void TWsCustomTabControl::JustifyRows() {
  if (!FAlignTabs || !FMultiLine) return;
  if (Horizontal() ? FTabWidth != 0 : FTabHeight != 0) return;
  const bool Reverse = FTabSequence == tsReverse;
  const Integer Room = TabAreaLength() - 2 * FMargin - (FRowCount - 1) * FRowIndent;
  const Integer Count = FTabDataList->Count();
  for (Integer a = 0; a < Count;) {
    if (!FTabDataList->Items(a)->GetVisible()) {
      ++a;
      continue;
    }
    const Integer Row = FTabDataList->Items(a)->GetRow();
    std::vector<TWsTabData*> Run;
    Integer End = a;
    for (; End < Count; ++End) {
      TWsTabData* Tab = FTabDataList->Items(End);
      if (!Tab->GetVisible()) continue;
      if (Tab->GetRow() != Row) break;
      Run.push_back(Tab);
    }
    a = End;
    const TRect First = Run.front()->GetRect(), Last = Run.back()->GetRect();
    // The span is measured from the outer edge of the row's first tab to the outer edge of its
    // last tab.
    Integer Used = Reverse ? First.Right - Last.Left : Last.Right - First.Left;
    if (FTabStyle == tsRoundCorners) Used += 4;
    const Integer Free = Room - Used;
    if (Free < 1) continue;
    const Integer n = Integer(Run.size());
    // The free space is split evenly, and the first r tabs get one pixel extra. Each tab is
    // shifted by the growth of the tabs before it and widened by its own share. For example, Free
    // 10 over 3 tabs gives shares 4, 3 and 3; the rights grow by 4, 7 and 10 and the lefts by 0, 4
    // and 7.
    const Integer q = Free / n;
    Integer r = Free % n;
    Integer g = 0;
    for (TWsTabData* Tab : Run) {
      TRect R = Tab->GetRect();
      const Integer Grow = q + (r > 0 ? 1 : 0);
      if (r > 0) --r;
      if (Reverse) {
        R.Right -= g;
        g += Grow;
        R.Left -= g;
      } else {
        R.Left += g;
        g += Grow;
        R.Right += g;
      }
      Tab->SetRect(R);
    }
  }
}

void TWsCustomTabControl::MeasureAndArrangeTabs() {
  const Integer Count = FTabDataList->Count();
  TSize Content{0, 0}, Largest{0, 0};
  // Content keeps the largest content each way, with the minimum already applied by
  // TabContentSize. Largest keeps the largest outer tab size.
  const TSize Min = MinimumContentSize();
  for (Integer i = 0; i < Count; ++i) {
    if (!FTabDataList->Items(i)->GetVisible()) continue;
    const TSize c = TabContentSize(i);
    Content.cx = MaxInt(Content.cx, c.cx);
    Content.cy = MaxInt(Content.cy, c.cy);
    const TSize t = TabSizeFromContent(TSize{MaxInt(c.cx, Min.cx), MaxInt(c.cy, Min.cy)});
    Largest.cx = MaxInt(Largest.cx, t.cx);
    Largest.cy = MaxInt(Largest.cy, t.cy);
  }
  if (FTabWidth > 0) Largest.cx = FTabWidth;
  if (FTabHeight > 0) Largest.cy = FTabHeight;
  // FFixedDimension must be set before rows are counted, because Advance, CardRect and the strip
  // thickness use it. SetRowCount must come before PlaceTabs, because PlaceTabs reads FRowCount.
  FFixedDimension = Horizontal() ? Largest.cy : Largest.cx;
  SetRowCount(CountRows(Content));
  Integer Used = PlaceTabs(Content);
  // The position pass may need more rows than the count pass found (their
  // lengths differ); the strip then grows to hold them, so that no row
  // lies outside it.
  for (Integer Pass = 0; Used > FRowCount && Pass < 4; ++Pass) {
    SetRowCount(Used);
    Used = PlaceTabs(Content);
  }
  if (Used > FRowCount) {
    SetRowCount(Used);
    // After the extra passes, each tab's band across the strip is recomputed from its row, so that
    // rows stack inside the enlarged strip.
    const Integer Top = TabAreaThickness() - FFixedDimension;
    for (Integer i = 0; i < Count; ++i) {
      TWsTabData* Tab = FTabDataList->Items(i);
      TRect R = Tab->GetRect();
      R.Top = Top - Tab->GetRow() * (FFixedDimension - FRowOverlap);
      R.Bottom = R.Top + FFixedDimension;
      Tab->SetRect(R);
    }
  }
  JustifyRows();
}

// This rotates the rows so that the row holding Index becomes row 0, next to the card. Each
// visible tab takes the band of its new row and keeps its position along the strip. Nothing
// changes for a single line, an index out of range, or a row already at the front.
void TWsCustomTabControl::BringRowToFront(Integer Index) {
  if (!FMultiLine || Index < 0 || Index >= FTabDataList->Count()) return;
  const Integer Count = FTabDataList->Count();
  Integer Rows = 0;
  for (Integer i = 0; i < Count; ++i)
    if (FTabDataList->Items(i)->GetVisible())
      Rows = MaxInt(Rows, FTabDataList->Items(i)->GetRow() + 1);
  const Integer s = FTabDataList->Items(Index)->GetRow();
  if (Rows == 0 || s == 0) return;
  // Each row's band across the strip, from the first tab found in it.
  std::vector<std::pair<Integer, Integer>> Bands(size_t(Rows), {0, 0});
  std::vector<bool> Known(size_t(Rows), false);
  for (Integer i = 0; i < Count; ++i) {
    TWsTabData* Tab = FTabDataList->Items(i);
    if (!Tab->GetVisible() || Known[size_t(Tab->GetRow())]) continue;
    Known[size_t(Tab->GetRow())] = true;
    Bands[size_t(Tab->GetRow())] = {Tab->GetRect().Top, Tab->GetRect().Bottom};
  }
  for (Integer i = 0; i < Count; ++i) {
    TWsTabData* Tab = FTabDataList->Items(i);
    if (!Tab->GetVisible()) continue;
    // The double modulo keeps the result non-negative, because C++ % can be negative. For example,
    // with 3 rows and s=2, row 2 becomes 0, row 0 becomes 1 and row 1 becomes 2.
    const Integer Row = ((Tab->GetRow() - s) % Rows + Rows) % Rows;
    TRect R = Tab->GetRect();
    R.Top = Bands[size_t(Row)].first;
    R.Bottom = Bands[size_t(Row)].second;
    Tab->SetRect(R);
    Tab->SetRow(Row);
  }
}

// Each row is shifted along the strip by FRowIndent per row, to the left in reverse order. With
// round corners, the current tab grows by 2 at both ends and on its side away from the card.
TRect TWsCustomTabControl::StripRect(Integer Index) {
  TWsTabData* Tab = FTabDataList->Items(Index);
  TRect R = Tab->GetRect();
  const Integer Indent = FRowIndent * Tab->GetRow();
  if (FTabSequence == tsReverse) {
    R.Left -= Indent;
    R.Right -= Indent;
  } else {
    R.Left += Indent;
    R.Right += Indent;
  }
  if (Index == FTabIndex && FTabStyle == tsRoundCorners) {
    R.Left -= 2;
    R.Right += 2;
    R.Top -= 2;
  }
  return R;
}

// Logical X runs along the strip and has the scroll offset subtracted. Logical Y runs across the
// strip from its outer edge, so row 0 lies next to the card. For bottom and right tabs, Y is
// mirrored from the far edge. For left tabs, standard X runs upward from the bottom; for right
// tabs, it runs downward from the top. Reverse order anchors X at the opposite end.
TPoint TWsCustomTabControl::LogicalToPhysical(TPoint P) {
  const TRect R = TabAreaRect();
  const Integer o = ScrollOffset();
  const bool Reverse = FTabSequence == tsReverse;
  switch (FTabOrientation) {
    case toTop:
      return TPoint{P.X + (Reverse ? R.Right : R.Left) - o, R.Top + P.Y};
    case toLeft:
      return TPoint{R.Left + P.Y, (Reverse ? R.Top : R.Bottom) + o - P.X};
    case toBottom:
      return TPoint{P.X + (Reverse ? R.Right : R.Left) - o, R.Bottom - P.Y};
    default:
      return TPoint{R.Right - P.Y, (Reverse ? R.Bottom : R.Top) + P.X - o};
  }
}

TRect TWsCustomTabControl::TabRect(Integer Index) {
  const TRect S = StripRect(Index);
  const TPoint a = LogicalToPhysical(TPoint{S.Left, S.Top});
  const TPoint b = LogicalToPhysical(TPoint{S.Right, S.Bottom});
  // The corners are normalised because mirroring along either axis can swap them.
  return Rect(MinInt(a.X, b.X), MinInt(a.Y, b.Y), MaxInt(a.X, b.X), MaxInt(a.Y, b.Y));
}

// The offset puts the first shown tab's leading edge a margin inside the strip, plus 2 for round
// corners. An index out of range means no scrolling.
Integer TWsCustomTabControl::ScrollOffset() {
  if (FFirstShownTab < 0 || FFirstShownTab >= FTabDataList->Count()) return 0;
  const TRect R = FTabDataList->Items(FFirstShownTab)->GetRect();
  const Integer Lead = FMargin + (FTabStyle == tsRoundCorners ? 2 : 0);
  return FTabSequence == tsReverse ? R.Right + Lead : R.Left - Lead;
}

void TWsCustomTabControl::UpdateScrollNeeded() {
  const Integer First = FirstVisibleTab(), Last = LastVisibleTab();
  // Multi-line strips never scroll; rows wrap instead.
  if (FMultiLine || First < 0) {
    FScrollNeeded = false;
    return;
  }
  // The standard row needs scrolling when its last visible tab ends past the strip length without
  // the margins and the close button.
  const Integer A = TabAreaLength() - 2 * FMargin - CloseButtonSize();
  if (FTabSequence == tsStandard) {
    FScrollNeeded = FTabDataList->Items(Last)->GetRect().Right > A;
    return;
  }
  // The mirror of the standard row, whose first tab starts Margin into the
  // strip: the reverse row's length runs from its first tab's right to its
  // last tab's left, the last tab's outer slant included.
  const Integer Length = FTabDataList->Items(First)->GetRect().Right - FTabDataList->Items(Last)->GetRect().Left;
  FScrollNeeded = FMargin + Length > A;
}

bool TWsCustomTabControl::TabShown(Integer Index) {
  if (Index < 0 || Index >= FTabDataList->Count()) return false;
  TWsTabData* Tab = FTabDataList->Items(Index);
  if (!Tab->GetVisible()) return false;
  if (!FScrollNeeded) return true;
  // A tab counts as shown only when it lies wholly in the window that starts at the scroll offset.
  // The window's length excludes both scroll buttons, the margins and the close button. Hidden
  // tabs are never shown; without scrolling, every visible tab is.
  const Integer A =
      TabAreaLength() - 2 * ScrollButtonSize() - 2 * FMargin - CloseButtonSize();
  const Integer o = ScrollOffset();
  const TRect R = Tab->GetRect();
  if (FTabSequence == tsStandard) return R.Left >= o && R.Right - o <= A;
  return o >= R.Right && o - R.Left <= A;
}

void TWsCustomTabControl::ScrollTabs(bool GoForward) {
  const Integer Remembered = FFirstShownTab;
  const Integer Count = FTabDataList->Count();
  if (GoForward) {
    // Scrolling forward stops once the last visible tab is shown. Each step moves FFirstShownTab,
    // which also moves the window through ScrollOffset, until the tab at that index is shown;
    // hidden tabs are passed over.
    if (FFirstShownTab >= Count - 1 || TabShown(LastVisibleTab())) return;
    do {
      ++FFirstShownTab;
    } while (FFirstShownTab < Count && !TabShown(FFirstShownTab));
    // If no index works, the old first tab is restored and nothing is repainted.
    if (FFirstShownTab >= Count)
      FFirstShownTab = Remembered;
    else
      InvalidateTabs();
    return;
  }
  if (FFirstShownTab <= 0 || TabShown(FirstVisibleTab())) return;
  do {
    --FFirstShownTab;
  } while (FFirstShownTab >= 0 && !TabShown(FFirstShownTab));
  if (FFirstShownTab < 0)
    FFirstShownTab = Remembered;
  else
    InvalidateTabs();
}

TRect TWsCustomTabControl::CardRect(Integer Row) {
  const TRect C = ClientBounds();
  // With a card and no tabs, the card fills the whole client area.
  if (FTabDataList->Count() == 0 && FShowCard) return C;
  const Integer T = TabAreaThickness(), Step = FFixedDimension - FRowOverlap;
  const Integer A = T - Step * Row, B = Step * Row;
  const Integer I = FRowIndent * Row, J = FRowIndent * (FRowCount - Row - 1);
  const bool Reverse = FTabSequence == tsReverse;
  TRect R;
  switch (FTabOrientation) {
    case toTop:
      R = Reverse ? Rect(C.Left + J, C.Top + A, C.Right - I, C.Bottom - B)
                  : Rect(C.Left + I, C.Top + A, C.Right - J, C.Bottom - B);
      break;
    case toLeft:
      R = Reverse ? Rect(C.Left + A, C.Top + I, C.Right - B, C.Bottom - J)
                  : Rect(C.Left + A, C.Top + J, C.Right - B, C.Bottom - I);
      break;
    case toBottom:
      R = Reverse ? Rect(C.Left + J, C.Top + B, C.Right - I, C.Bottom - A)
                  : Rect(C.Left + I, C.Top + B, C.Right - J, C.Bottom - A);
      break;
    default:
      R = Reverse ? Rect(C.Left + B, C.Top + J, C.Right - A, C.Bottom - I)
                  : Rect(C.Left + B, C.Top + I, C.Right - A, C.Bottom - J);
      break;
  }
  // An inverted rect collapses to an empty one at the origin.
  if (R.Left > R.Right || R.Top > R.Bottom) R = Rect(0, 0, 0, 0);
  if (!FShowCard) {
    // Only the card's edge along the tabs stays in view: the other three
    // go past the client bounds.
    if (FTabOrientation != toLeft) R.Left = C.Left - 3;
    if (FTabOrientation != toTop) R.Top = C.Top - 3;
    if (FTabOrientation != toRight) R.Right = C.Right + 3;
    if (FTabOrientation != toBottom) R.Bottom = C.Bottom + 3;
  }
  return R;
}

TRect TWsCustomTabControl::PageRect() {
  // Without a card, the page is a tiny rect off the top-left corner.
  if (!FShowCard) return Rect(-2, -2, -1, -1);
  TRect R = CardRect(0);
  // The frame style decides which edges move by one pixel. A shadow on standard top tabs takes 2
  // more pixels at the right and bottom.
  if (FShowCardFrame && FShowFullFrame) {
    ++R.Left;
    ++R.Top;
    if (FTabOrientation == toTop && FTabSequence == tsStandard && FShowShadow) {
      R.Right -= 2;
      R.Bottom -= 2;
    }
  } else if (FShowCardFrame) {
    ++R.Top;
    ++R.Right;
    ++R.Bottom;
  } else {
    ++R.Right;
    ++R.Bottom;
  }
  return R;
}

TRect TWsCustomTabControl::ScrollerBounds() {
  const Integer s = ScrollButtonSize();
  const bool Across = Horizontal();
  // The two buttons sit side by side along the strip and share one pixel, so s=17 gives 33x17 for
  // horizontal tabs.
  const Integer Wd = Across ? 2 * s - 1 : s, Ht = Across ? s : 2 * s - 1;
  const TRect R = TabAreaRect();
  // The scroller sits at the far end of the strip, inward of the close button, its margin and a
  // 2-pixel gap when the close button is on.
  const Integer K = FShowCloseButton ? CloseButtonSize() + FMargin + 2 : FMargin;
  const bool Reverse = FTabSequence == tsReverse;
  Integer x = 0, y = 0;
  switch (FTabOrientation) {
    case toTop:
      x = Reverse ? R.Left + K : R.Right - Wd + (FShowShadow ? -1 : 1) - K;
      y = R.Bottom - Ht - 2;
      break;
    case toLeft:
      x = R.Right - Wd - 2;
      y = Reverse ? R.Bottom - Ht + 1 - K : R.Top + K;
      break;
    case toBottom:
      x = Reverse ? R.Left + K : R.Right - Wd + 1 - K;
      y = R.Top + 2;
      break;
    default:
      x = R.Left + 2;
      y = Reverse ? R.Top + K : R.Bottom - Ht + 1 - K;
      break;
  }
  return Bounds(x, y, Wd, Ht);
}

// The square close button sits at the outermost end of the strip, one margin from the edge. Its
// size is zero when the button is off or the list is empty.
TRect TWsCustomTabControl::CloseButtonBounds() {
  const Integer k = CloseButtonSize();
  const TRect R = TabAreaRect();
  const bool Reverse = FTabSequence == tsReverse;
  const Integer M = FMargin;
  Integer x = 0, y = 0;
  switch (FTabOrientation) {
    case toTop:
      x = Reverse ? R.Left + M : R.Right - k - M - 1 + (FShowShadow ? 0 : 2);
      y = R.Bottom - k - 2;
      break;
    case toLeft:
      x = R.Right - k - 2;
      y = Reverse ? R.Bottom - k - M + 1 : R.Top + M;
      break;
    case toBottom:
      x = Reverse ? R.Left + M : R.Right - k - M + 1;
      y = R.Top + 2;
      break;
    default:
      x = R.Left + 2;
      y = Reverse ? R.Top + M : R.Bottom - k - M + 1;
      break;
  }
  return Bounds(x, y, k, k);
}

void TWsCustomTabControl::PositionScroller() {
  if (IsLoadingOrReading()) return;
  if (!FScrollNeeded) {
    // When scrolling is not needed, the scroller is moved just off the top-left corner, by its own
    // size plus one, rather than hidden.
    if (FScroller != nullptr)
      FScroller->SetBounds(-FScroller->GetWidth() - 1, -FScroller->GetHeight() - 1,
                           FScroller->GetWidth(), FScroller->GetHeight());
    return;
  }
  // EnsureScroller runs before FScroller is used, because FScroller may still be null here.
  EnsureScroller();
  FScroller->SetVisible(true);
  FScroller->SetOrientation(Horizontal() ? orHorizontal : orVertical);
  const TRect B = ScrollerBounds();
  FScroller->SetBounds(B.Left, B.Top, B.Width(), B.Height());
}

void TWsCustomTabControl::PositionCloseButton() {
  // Nothing is done during loading, and nothing is done with the button when the option is off.
  if (!FShowCloseButton || IsLoadingOrReading()) return;
  EnsureCloseButton();
  FCloseButton->SetVisible(true);
  const TRect B = CloseButtonBounds();
  FCloseButton->SetBounds(B.Left, B.Top, B.Width(), B.Height());
}

void TWsCustomTabControl::AlignControls(TControl* AControl, TRect& R) {
  // The buttons are positioned before the page rect is taken, and that rect becomes the area the
  // base class aligns child controls into. The rect is also kept in FLastPageRect.
  PositionCloseButton();
  PositionScroller();
  R = PageRect();
  FLastPageRect = R;
  TCustomControl::AlignControls(AControl, R);
}

// The client rect reported for child controls is always the page rect.
void TWsCustomTabControl::AdjustClientRect(TRect& R) { R = PageRect(); }

}  // namespace widgets
