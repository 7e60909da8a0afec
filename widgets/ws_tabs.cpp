// The tab control's state: tab records, colour sets, the region cache, the
// properties and their setters, the selection protocol, the deferred
// layout, the tab font and the messages that are not input.
#include "widgets/ws_tabs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/controls/controls.h"
#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "platform/rtl/free_watch.h"
#include "widgets/internal/ws_tab_texts.h"

namespace widgets {

// The colour sets register no factory; the constructor builds both with the control as their
// owner.
PLAT_IMPLEMENT_CLASS(TWsTabData, TPersistent, &NewObject<TWsTabData>)
PLAT_IMPLEMENT_CLASS(TWsTabDataList, TPersistent, &NewObject<TWsTabDataList>)
PLAT_IMPLEMENT_CLASS(TWsTabColors, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TWsTextColors, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TWsTabRegionCacheItem, TObject, &NewObject<TWsTabRegionCacheItem>)
PLAT_IMPLEMENT_CLASS(TWsTabRegionCache, TObject, &NewObject<TWsTabRegionCache>)
PLAT_IMPLEMENT_CLASS(TWsCustomTabControl, TCustomControl, &NewComponent<TWsCustomTabControl>)

namespace {

// The byte length of the UTF-8 character that starts at S[i].
size_t Utf8CharLength(const std::string& S, size_t i) {
  // Lead bytes from 0xF0 up start 4-byte sequences, from 0xE0 up 3, and from 0xC0 up 2; other
  // bytes, continuation bytes included, count as 1. For example, 0xC3 starting "é" gives 2.
  const auto c = static_cast<unsigned char>(S[i]);
  size_t n = 1;
  if (c >= 0xF0)
    n = 4;
  else if (c >= 0xE0)
    n = 3;
  else if (c >= 0xC0)
    n = 2;
  // Clipped to the bytes left, so a cut-off sequence at the end of S never reaches past it.
  return std::min(n, S.size() - i);
}

}  // namespace

// --- captions -------------------------------------------------------------------

TWsCaptionLine ParseCaptionLine(const std::string& Line) {
  TWsCaptionLine Out;
  // Single "&" markers are removed, and "&&" becomes a literal "&". Only the first marker sets
  // AccelPos, while it is still negative. Example: "&&Save &As" gives Text "&Save As", AccelPos 6
  // and AccelLen 1.
  for (size_t i = 0; i < Line.size();) {
    if (Line[i] != '&') {
      Out.Text += Line[i++];
      continue;
    }
    if (i + 1 == Line.size()) {  // a closing "&" is shown
      Out.Text += '&';
      break;
    }
    if (Line[i + 1] == '&') {
      Out.Text += '&';
      i += 2;
      continue;
    }
    ++i;  // the marker itself is dropped
    if (Out.AccelPos < 0) {
      // AccelPos and AccelLen are byte offsets into Text, not into Line, so a multi-byte
      // accelerator character is underlined whole.
      Out.AccelPos = Integer(Out.Text.size());
      Out.AccelLen = Integer(Utf8CharLength(Line, i));
    }
  }
  return Out;
}

std::vector<std::string> SplitCaptionLines(const std::string& Caption) {
  std::vector<std::string> Lines;
  // An empty caption gives no lines at all rather than one empty line.
  if (Caption.empty()) return Lines;
  size_t Start = 0;
  for (;;) {
    // Only CRLF splits lines, and a lone "\n" stays in the text. "A\r\nB" gives {"A","B"}, and a
    // trailing "\r\n" adds an empty last line.
    const size_t At = Caption.find("\r\n", Start);
    if (At == std::string::npos) {
      Lines.push_back(Caption.substr(Start));
      return Lines;
    }
    Lines.push_back(Caption.substr(Start, At - Start));
    Start = At + 2;
  }
}

// --- TWsTabData, TWsTabDataList -------------------------------------------------

void TWsTabData::Assign(TPersistent* Source) {
  // Only the tab's own settings are copied; any other source type goes to TPersistent::Assign.
  if (auto* Tab = dynamic_cast<TWsTabData*>(Source)) {
    FCaption = Tab->FCaption;
    FDisabledIndex = Tab->FDisabledIndex;
    FImageIndex = Tab->FImageIndex;
    FColor = Tab->FColor;
    FEnabled = Tab->FEnabled;
    FVisible = Tab->FVisible;
    FHint = Tab->FHint;
    return;
  }
  TPersistent::Assign(Source);
}

TWsTabData* TWsTabDataList::Items(Integer Index) const {
  // Out-of-range indexes go to ListIndexError before FItems is read.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[size_t(Index)];
}

void TWsTabDataList::SetItem(Integer Index, TWsTabData* Item) {
  // The list owns its items: the replaced item is deleted unless it is the same pointer, and Item
  // becomes owned.
  TWsTabData* Old = Items(Index);
  if (Old != Item) delete Old;
  FItems[size_t(Index)] = Item;
}

void TWsTabDataList::Clear() {
  for (TWsTabData* Item : FItems) delete Item;
  FItems.clear();
}

void TWsTabDataList::Assign(TPersistent* Source) {
  if (auto* List = dynamic_cast<TWsTabDataList*>(Source)) {
    // Assigning a list to itself must stop here, as Clear would delete the very items about to be
    // copied.
    if (List == this) return;
    Clear();
    for (TWsTabData* Item : List->FItems) {
      // Each tab is copied deeply through TWsTabData::Assign, so the two lists never share items.
      auto* Copy = new TWsTabData;
      Copy->Assign(Item);
      FItems.push_back(Copy);
    }
    return;
  }
  TPersistent::Assign(Source);
}

// --- colour sets ------------------------------------------------------------------

TPersistent* TWsTabColors::GetOwner() { return FOwner; }
void TWsTabColors::Changed() {
  // A colour set without an owner just holds its values; with one, each change repaints the
  // owner's tabs.
  if (FOwner != nullptr) FOwner->InvalidateTabs();
}
void TWsTabColors::Assign(TPersistent* Source) {
  if (auto* Colors = dynamic_cast<TWsTabColors*>(Source)) {
    FHighlightBar = Colors->FHighlightBar;
    FShadow = Colors->FShadow;
    FUnselected = Colors->FUnselected;
    // Changed runs once, after all three colours are copied, so one repaint covers them.
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TPersistent* TWsTextColors::GetOwner() { return FOwner; }
void TWsTextColors::Changed() {
  if (FOwner != nullptr) FOwner->InvalidateTabs();
}
void TWsTextColors::Assign(TPersistent* Source) {
  if (auto* Colors = dynamic_cast<TWsTextColors*>(Source)) {
    FDisabledHighlight = Colors->FDisabledHighlight;
    FDisabledShadow = Colors->FDisabledShadow;
    FSelected = Colors->FSelected;
    FUnselected = Colors->FUnselected;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Each generated setter ignores an unchanged colour, so repeated assignments cause no repaint.
#define WS_COLOR_SETTER(Class, Name)       \
  void Class::Set##Name(TColor Value) {    \
    if (Value == F##Name) return;          \
    F##Name = Value;                       \
    Changed();                             \
  }
WS_COLOR_SETTER(TWsTabColors, HighlightBar)
WS_COLOR_SETTER(TWsTabColors, Shadow)
WS_COLOR_SETTER(TWsTabColors, Unselected)
WS_COLOR_SETTER(TWsTextColors, DisabledHighlight)
WS_COLOR_SETTER(TWsTextColors, DisabledShadow)
WS_COLOR_SETTER(TWsTextColors, Selected)
WS_COLOR_SETTER(TWsTextColors, Unselected)
#undef WS_COLOR_SETTER

// --- region cache ---------------------------------------------------------------

TWsTabRegionCacheItem::~TWsTabRegionCacheItem() {
  // The item owns its region handle and deletes it with itself.
  if (FRegion != nullptr) DeleteObject(FRegion);
}

void TWsTabRegionCacheItem::SetRegion(HRGN Value) {
  // Setting the held handle again must not delete it, since it would then be kept while deleted.
  if (Value == FRegion) return;
  if (FRegion != nullptr) DeleteObject(FRegion);
  FRegion = Value;
}

// A linear search by rectangle. The returned region is still owned by the cache, and Find leaves
// the order as it is.
HRGN TWsTabRegionCache::Find(const TRect& R) const {
  for (const TWsTabRegionCacheItem* Item : FItems)
    if (Item->FRect == R) return Item->GetRegion();
  return nullptr;
}

// Items run from the most recently added to the oldest. An existing rectangle moves to the front
// and gets the new region, and its old region is deleted.
void TWsTabRegionCache::Add(const TRect& R, HRGN Region) {
  auto It = std::find_if(FItems.begin(), FItems.end(),
                         [&R](const TWsTabRegionCacheItem* Item) { return Item->FRect == R; });
  if (It != FItems.end()) {
    TWsTabRegionCacheItem* Item = *It;
    FItems.erase(It);
    FItems.insert(FItems.begin(), Item);
    Item->SetRegion(Region);
  } else {
    auto* Item = new TWsTabRegionCacheItem;
    Item->FRect = R;
    Item->SetRegion(Region);
    FItems.insert(FItems.begin(), Item);
  }
  // Over capacity the last item is evicted. With capacity 2 and [A,B], adding C gives [C,A,B],
  // then B is deleted, leaving [C,A]. A capacity of -1 means unbounded.
  if (FCapacity != -1 && Count() > FCapacity) {
    delete FItems.back();
    FItems.pop_back();
  }
}

void TWsTabRegionCache::Clear() {
  for (TWsTabRegionCacheItem* Item : FItems) delete Item;
  FItems.clear();
}

void TWsTabRegionCache::SetCapacity(Integer Value) {
  // -1 means unbounded; 0 and anything below -1 are refused with an exception.
  if (Value < -1 || Value == 0) throw EInvalidOperation(internal::sBadRegionCacheCapacity);
  if (Value == FCapacity) return;
  FCapacity = Value;
  if (FCapacity == -1) return;
  // Shrinking evicts the oldest items, from the back, until Count fits.
  while (Count() > FCapacity) {
    delete FItems.back();
    FItems.pop_back();
  }
}

// --- TWsCustomTabControl ----------------------------------------------------------

TWsCustomTabControl::TWsCustomTabControl(TComponent* AOwner)
    : TCustomControl(AOwner),
      FPaintBuffer(new TBitmap),
      FTabDataList(new TWsTabDataList),
      FTabFont(new TFont),
      FTabColors(new TWsTabColors(this)),
      FTextColors(new TWsTextColors(this)),
      FRegionCache(new TWsTabRegionCache),
      FImageChangeLink(new TChangeLink) {
  // Only the size is given a default of 300×100; the position stays where it is.
  SetBounds(GetLeft(), GetTop(), 300, 100);
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csCaptureMouse);
  FControlStyle.Include(csClickEvents);
  FControlStyle.Include(csDoubleClicks);
  SetTabStop(true);
  SetColor(clBtnFace);
  SetParentColor(true);
  // The tab font starts as a copy of the control font, and CM_FONTCHANGED keeps it in step later.
  FTabFont->Assign(GetFont());
  FImageChangeLink->OnChange = TNotifyEvent(this, &TWsCustomTabControl::ImagesChanged);
}

TWsCustomTabControl::~TWsCustomTabControl() {
  // The hover timer and drop marker are stopped first, while the rest of the state is intact. The
  // change link is unregistered before it is deleted below.
  StopHoverTimer();
  RemoveDropMarker();
  if (FImages != nullptr) FImages->UnRegisterChanges(FImageChangeLink);
  // Stack entries with a null font use a kept font, which FKeptFonts owns, so only non-null
  // entries are deleted here.
  for (auto& Entry : FFontStack)
    if (Entry.first != nullptr) DeleteObject(Entry.first);
  for (auto& Entry : FKeptFonts) DeleteObject(Entry.second);
  delete FImageChangeLink;
  delete FRegionCache;
  delete FTextColors;
  delete FTabColors;
  delete FTabFont;
  delete FTabDataList;
  delete FPaintBuffer;
}

bool TWsCustomTabControl::IsLoadingOrReading() const {
  const TComponentState State = GetComponentState();
  return State.Contains(csLoading) || State.Contains(csReading);
}

bool TWsCustomTabControl::IsDesigning() const {
  return GetComponentState().Contains(csDesigning);
}

void TWsCustomTabControl::ImagesChanged(TObject* /*Sender*/) { InvalidateTabs(); }

// The setters: every one compares first.
#define WS_TAB_SETTER(Name, Type, After)            \
  void TWsCustomTabControl::Set##Name(Type Value) { \
    if (Value == F##Name) return;                   \
    F##Name = Value;                                \
    After;                                          \
  }
// Size setters silently ignore negative values as well as unchanged ones.
#define WS_TAB_SIZE_SETTER(Name, After)                \
  void TWsCustomTabControl::Set##Name(Integer Value) { \
    if (Value < 0 || Value == F##Name) return;         \
    F##Name = Value;                                   \
    After;                                             \
  }
// AlignTabs matters only to multi-line layouts, and CutCornerSize only to the cut-corner style, so
// the relayout is conditional.
WS_TAB_SETTER(AlignTabs, bool, if (FMultiLine) UpdateTabs())
WS_TAB_SETTER(BoldCurrentTab, bool, UpdateTabs())
WS_TAB_SIZE_SETTER(CutCornerSize, if (FTabStyle == tsCutCorner) UpdateTabs())
WS_TAB_SETTER(FlatColor, TColor, FrameColorChanged(); InvalidateTabs())
WS_TAB_SETTER(FlatColorAdjustment, Integer, FrameColorChanged(); InvalidateTabs())
WS_TAB_SETTER(HotTrackColor, TColor, InvalidateTabs())
WS_TAB_SETTER(HotTrackColorType, TWsHotTrackColorType, InvalidateTabs())
WS_TAB_SETTER(HotTrackStyle, TWsHotTrackStyle, InvalidateTabs())
WS_TAB_SETTER(ImageAlignment, TWsHorizontalAlignment, UpdateTabs())
WS_TAB_SETTER(ImageAlignmentVertical, TWsVerticalAlignment, UpdateTabs())
WS_TAB_SIZE_SETTER(ImageMargin, UpdateTabs())
WS_TAB_SETTER(ImagePosition, TWsImagePosition, UpdateTabs())
WS_TAB_SIZE_SETTER(Margin, UpdateTabs())
WS_TAB_SETTER(MultiLine, bool, UpdateTabs())
WS_TAB_SIZE_SETTER(RowIndent, UpdateTabs())
WS_TAB_SIZE_SETTER(RowOverlap, UpdateTabs())
WS_TAB_SETTER(ShowCardFrame, bool, UpdateTabs())
WS_TAB_SETTER(ShowFocusRect, bool, Invalidate())
WS_TAB_SIZE_SETTER(TabHeight, UpdateTabs())
WS_TAB_SETTER(TabSequence, TWsTabSequence, UpdateTabs())
WS_TAB_SETTER(TabStyle, TWsTabStyle, UpdateTabs())
WS_TAB_SIZE_SETTER(TabWidth, UpdateTabs())
WS_TAB_SETTER(TextAlignment, TWsHorizontalAlignment, UpdateTabs())
WS_TAB_SETTER(TextAlignmentVertical, TWsVerticalAlignment, UpdateTabs())
WS_TAB_SETTER(Transparent, bool, InvalidateTabs())
WS_TAB_SETTER(UseColoredTabs, bool, InvalidateTabs())
WS_TAB_SETTER(UseGradients, bool, InvalidateTabs())
WS_TAB_SETTER(ShowCard, bool, UpdateTabs())
#undef WS_TAB_SETTER
#undef WS_TAB_SIZE_SETTER

void TWsCustomTabControl::SetBackgroundColor(TColor Value) {
  if (Value == FBackgroundColor) return;
  FBackgroundColor = Value;
  // An explicit background colour stops tracking the parent's colour.
  FParentBackgroundColor = false;
  InvalidateTabs();
}

void TWsCustomTabControl::SetHotTrack(bool Value) {
  if (Value == FHotTrack) return;
  // Hot tracking and tab hints share one hover timer. It stops only when the last of the two is
  // turned off; for example, turning HotTrack off while TabHints is on keeps it running.
  if (FHotTrack && !FTabHints) StopHoverTimer();
  FHotTrack = Value;
}

void TWsCustomTabControl::SetTabHints(bool Value) {
  if (Value == FTabHints) return;
  if (FTabHints && !FHotTrack) StopHoverTimer();
  FTabHints = Value;
}

void TWsCustomTabControl::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  // The link moves from the old list to the new one. FreeNotification lets Notification clear the
  // pointer when the list is freed.
  if (FImages != nullptr) FImages->UnRegisterChanges(FImageChangeLink);
  FImages = Value;
  if (FImages != nullptr) {
    FImages->RegisterChanges(FImageChangeLink);
    FImages->FreeNotification(this);
  }
  UpdateTabs();
}

void TWsCustomTabControl::SetParentBackgroundColor(bool Value) {
  if (Value == FParentBackgroundColor) return;
  FParentBackgroundColor = Value;
  // Performing the message picks up the parent's colour at once, through the CM_PARENTCOLORCHANGED
  // case in Dispatch.
  if (GetParent() != nullptr) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TWsCustomTabControl::SetShowCloseButton(bool Value) {
  if (Value == FShowCloseButton) return;
  FShowCloseButton = Value;
  // The close button is created only when first shown; turning it off just hides it.
  if (Value) EnsureCloseButton();
  if (FCloseButton != nullptr) FCloseButton->SetVisible(Value);
  UpdateTabs();
  InvalidateTabs();
}

void TWsCustomTabControl::SetShowFullFrame(bool Value) {
  if (Value == FShowFullFrame) return;
  FShowFullFrame = Value;
  // A shadow needs the full frame, so turning the frame off clears the shadow too. The field is
  // set directly, without a second relayout through its setter.
  if (!Value) FShowShadow = false;
  UpdateTabs();
}

void TWsCustomTabControl::SetShowShadow(bool Value) {
  if (Value == FShowShadow) return;
  FShowShadow = Value;
  // The reverse rule: turning on the shadow forces the full frame on.
  if (Value) FShowFullFrame = true;
  UpdateTabs();
  InvalidateTabs();
}

void TWsCustomTabControl::SetTabColors(TWsTabColors* Value) {
  // The values are copied into the control's own set, which it keeps owning; the object passed in
  // stays the caller's.
  if (Value != FTabColors) FTabColors->Assign(Value);
}

void TWsCustomTabControl::SetTextColors(TWsTextColors* Value) {
  if (Value != FTextColors) FTextColors->Assign(Value);
}

void TWsCustomTabControl::SetTabOrientation(TWsTabOrientation Value) {
  if (Value == FTabOrientation) return;
  FTabOrientation = Value;
  // While loading or reading, the orientation is only stored; Loaded marks the layout dirty
  // anyway.
  if (!IsLoadingOrReading()) UpdateTabs();
}

void TWsCustomTabControl::CheckVerticalFont() {
  // Vertical text is drawn with an escaped font, so a font that is not TrueType is replaced by
  // Verdana.
  if (!FontIsTrueType(GetFont())) GetFont()->SetName("Verdana");
}

void TWsCustomTabControl::SetTextOrientation(TOrientation Value) {
  if (Value == FTextOrientation) return;
  FTextOrientation = Value;
  // During loading the font check waits; Loaded runs it once vertical orientation is known.
  if (!GetComponentState().Contains(csLoading)) CheckVerticalFont();
  UpdateTabs();
}

void TWsCustomTabControl::SetRegionCacheCapacity(Integer Value) {
  // Values of 0 or below other than -1, and unchanged values, are ignored here, so the cache's
  // exception for bad capacities is never reached from this setter.
  if (Value != -1 && (Value <= 0 || Value == FRegionCacheCapacity)) return;
  FRegionCacheCapacity = Value;
  FRegionCache->SetCapacity(Value);
}

// Only marks the layout dirty and repaints; the arrangement itself waits for UpdateLayout.
void TWsCustomTabControl::UpdateTabs() { SetLayoutDirty(true); }

std::vector<TWsCustomTabControl::TTabShown> TWsCustomTabControl::TabsShown() const {
  // A snapshot of each tab's rectangle, row, visibility and caption, for UpdateTabStrip to compare
  // against after the relayout.
  std::vector<TTabShown> Shown;
  for (Integer i = 0; i < FTabDataList->Count(); ++i) {
    const TWsTabData* Tab = FTabDataList->Items(i);
    Shown.push_back(TTabShown{Tab->GetRect(), Tab->GetRow(), Tab->GetVisible(), Tab->GetCaption()});
  }
  return Shown;
}

void TWsCustomTabControl::UpdateTabStrip(const std::vector<TTabShown>& Before) {
  // Without a clean layout that has already been painted on a window, nothing can be compared, so
  // the whole control is marked dirty instead.
  if (FLayoutDirty || !FPainted || !HandleAllocated()) {
    SetLayoutDirty(true);
    return;
  }
  // The strip of the layout now; the new layout keeps the card where it is
  // (else Paint repaints everything), so its tabs lie in the same strip.
  const TRect Card = CardRect(0);
  const TRect C = GetClientRect();
  TRect Strip = C;
  // The strip is the client area on the tab side of the card, reaching a pixel or two into the
  // card's border.
  switch (FTabOrientation) {
    case toTop:
      Strip.Bottom = Card.Top + 2;
      break;
    case toLeft:
      Strip.Right = Card.Left + 2;
      break;
    case toBottom:
      Strip.Top = Card.Bottom - 1;
      break;
    default:
      Strip.Left = Card.Right - 1;
      break;
  }
  FHotRepaint = false;
  // The scroll position, row count and scroll need are saved before the relayout changes them.
  const Integer FirstShown = FFirstShownTab, Rows = FRowCount;
  const bool ScrollNeeded = FScrollNeeded;
  // Set directly rather than through SetLayoutDirty, which would invalidate the whole control, so
  // that UpdateLayout still runs.
  FLayoutDirty = true;
  // The layout may ask OnChanging, whose handler may free this control.
  if (!UpdateLayout()) return;
  // Where no tab moved, a new caption changes only the room for text of its
  // own tab, when both captions stay inside it at the same height (the
  // focus rectangle around them stays where it was).
  bool Moved = FFirstShownTab != FirstShown || FRowCount != Rows || FScrollNeeded != ScrollNeeded ||
               CardRect(0) != Card || Integer(Before.size()) != FTabDataList->Count();
  TRect Changed = Rect(0, 0, 0, 0);
  // The loop stops at the first tab that moved. Tabs that are hidden, scrolled out of view, or
  // whose caption is unchanged add nothing to the repainted area.
  for (Integer i = 0; i < FTabDataList->Count() && !Moved; ++i) {
    const TWsTabData* Tab = FTabDataList->Items(i);
    const TTabShown& Was = Before[size_t(i)];
    Moved =
        Tab->GetRect() != Was.Rect || Tab->GetRow() != Was.Row || Tab->GetVisible() != Was.Visible;
    if (Moved || !Tab->GetVisible() || Tab->GetCaption() == Was.Caption || !TabShown(i)) continue;
    Integer HeightNow = 0, HeightWas = 0;
    Moved = !CaptionStaysInside(i, Tab->GetCaption(), HeightNow) ||
            !CaptionStaysInside(i, Was.Caption, HeightWas) || HeightNow != HeightWas;
    // A pixel round it for a glyph reaching out of its box.
    const TRect Room = TextRect(TabRect(i));
    const TRect Text = Rect(Room.Left - 1, Room.Top - 1, Room.Right + 1, Room.Bottom + 1);
    // An empty rectangle (Right <= Left) takes the first text rectangle as it is; later ones are
    // united. For example, (10,5,40,20) and (50,5,80,20) give (10,5,80,20).
    Changed = Changed.Right <= Changed.Left
                  ? Text
                  : Rect(MinInt(Changed.Left, Text.Left), MinInt(Changed.Top, Text.Top),
                         MaxInt(Changed.Right, Text.Right), MaxInt(Changed.Bottom, Text.Bottom));
  }
  if (!Moved) {
    // When nothing moved, only the union of changed text areas is repainted, if there is one.
    if (Changed.Right > Changed.Left && Changed.Bottom > Changed.Top) {
      const RECT R = Changed;
      InvalidateRect(GetHandle(), &R, FALSE);
    }
    return;
  }
  // When something moved, only the strip is invalidated, and FStripOnly records that.
  FStripOnly = true;
  const RECT R = Strip;
  InvalidateRect(GetHandle(), &R, FALSE);
}

bool TWsCustomTabControl::ChangeCaptionInPlace(Integer Index, const std::string& Caption) {
  // False tells the caller to fall back to a full relayout; true means the caption is set and only
  // its text area was repainted.
  if (FLayoutDirty || !FPainted || !HandleAllocated() || Index < 0 || Index >= FTabDataList->Count())
    return false;
  TWsTabData* Tab = FTabDataList->Items(Index);
  if (!Tab->GetVisible()) return false;
  // A selected tab that can no longer be selected has the layout look for
  // another, asking OnChanging.
  if (FTabIndex >= FTabDataList->Count() ||
      (FTabIndex >= 0 && !CanSelectTab(FTabIndex)))
    return false;
  FHotRepaint = false;
  const std::string Was = Tab->GetCaption();
  // Setting the same caption again succeeds without any repaint.
  if (Caption == Was) return true;
  // The layout depends on a caption only through its tab's content size.
  // Both captions and the least content are measured once, in one font
  // (creating it costs more than measuring), and the sizes serve both tests.
  const auto [MinText, TextWas, TextNow] = InTabFont(FBoldCurrentTab, [&] {
    return std::array<TSize, 3>{MeasureCaption(MinimumCaption()), MeasureCaption(Was),
                                MeasureCaption(Caption)};
  });
  const TSize Min = MinimumContentSizeFor(MinText);
  const TSize SizeWas = ContentSizeFor(Index, TextWas, Min);
  const TSize SizeNow = ContentSizeFor(Index, TextNow, Min);
  // A different content size would change the layout, so the caption is left unchanged and the
  // caller relayouts.
  if (SizeNow.cx != SizeWas.cx || SizeNow.cy != SizeWas.cy) return false;
  Tab->SetCaption(Caption);
  // A tab scrolled out of view needs no repaint.
  if (!TabShown(Index)) return true;
  bool Inside;
  // The measured font is the drawn one unless the bold font was used for a tab that is not
  // selected. That tab is drawn in the regular font, so CaptionStaysInside measures it again.
  if (!FBoldCurrentTab || Index == FTabIndex) {
    // The tab is drawn in the font the captions were measured in.
    Inside = SizeStaysInside(Index, TextNow) && SizeStaysInside(Index, TextWas) &&
             TextNow.cy == TextWas.cy;
  } else {
    Integer HeightNow = 0, HeightWas = 0;
    Inside = CaptionStaysInside(Index, Caption, HeightNow) &&
             CaptionStaysInside(Index, Was, HeightWas) && HeightNow == HeightWas;
  }
  if (!Inside) {
    // The old caption is put back so that a false result leaves the tab as it was.
    Tab->SetCaption(Was);
    return false;
  }
  // A pixel round it for a glyph reaching out of its box.
  const TRect Room = TextRect(TabRect(Index));
  const RECT R = Rect(Room.Left - 1, Room.Top - 1, Room.Right + 1, Room.Bottom + 1);
  InvalidateRect(GetHandle(), &R, FALSE);
  return true;
}

void TWsCustomTabControl::SetLayoutDirty(bool Value) {
  // Only a change from clean to dirty repaints; setting it clean repaints nothing.
  if (Value == FLayoutDirty) return;
  FLayoutDirty = Value;
  if (Value) InvalidateTabs();
}

void TWsCustomTabControl::InvalidateTabs() {
  FHotRepaint = false;
  Invalidate();
}

Integer TWsCustomTabControl::FirstVisibleTab() const {
  for (Integer i = 0; i < FTabDataList->Count(); ++i)
    if (FTabDataList->Items(i)->GetVisible()) return i;
  // -1 when no tab is visible; LastVisibleTab does the same.
  return -1;
}

Integer TWsCustomTabControl::LastVisibleTab() const {
  for (Integer i = FTabDataList->Count() - 1; i >= 0; --i)
    if (FTabDataList->Items(i)->GetVisible()) return i;
  return -1;
}

// --- selection ---------------------------------------------------------------

void TWsCustomTabControl::DoChanging(Integer NewIndex, bool& AllowChange) {
  if (OnChanging) OnChanging(this, NewIndex, AllowChange);
}

void TWsCustomTabControl::DoChange() {
  if (OnChange) OnChange(this);
}

void TWsCustomTabControl::DoTabClick() {
  if (OnTabClick) OnTabClick(this);
}

void TWsCustomTabControl::DoGetTextColor(Integer Index, TWsTextStyle Style, bool& Handled,
                                         TColor& Color) {
  if (OnGetTextColor) OnGetTextColor(this, Index, Style, Color, Handled);
}

void TWsCustomTabControl::DoPaintBackground(TCanvas* ACanvas, const TRect& R, bool& Handled) {
  if (OnPaintBackground) OnPaintBackground(this, ACanvas, R, Handled);
}

void TWsCustomTabControl::DoPaintCardBackground(TCanvas* ACanvas, Integer Row, const TRect& R,
                                                bool& Handled) {
  if (OnPaintCardBackground) OnPaintCardBackground(this, ACanvas, Row, R, Handled);
}

void TWsCustomTabControl::DoPaintTabBackground(TCanvas* ACanvas, Integer Index, const TRect& R,
                                               bool& Handled) {
  if (OnPaintTabBackground) OnPaintTabBackground(this, ACanvas, Index, R, Handled);
}

bool TWsCustomTabControl::DoClose() {
  // Closing is refused unless an OnClose handler sets AllowClose.
  bool AllowClose = false;
  if (OnClose) OnClose(this, AllowClose);
  return AllowClose;
}

bool TWsCustomTabControl::CanSelectTab(Integer Index) {
  if (Index < 0 || Index >= FTabDataList->Count()) return false;
  TWsTabData* Tab = FTabDataList->Items(Index);
  // Hidden tabs are never selectable; disabled ones are selectable only at design time.
  if (!Tab->GetVisible() || !(Tab->GetEnabled() || IsDesigning())) return false;
  // The tab already selected is taken without asking OnChanging, which may veto any other.
  if (Index == FTabIndex) return true;
  bool Allow = true;
  DoChanging(Index, Allow);
  return Allow;
}

void TWsCustomTabControl::SetTabIndex(Integer Value) {
  // During loading the raw index is stored without checks or events; Loaded applies a selection
  // afterwards.
  if (IsLoadingOrReading()) {
    FTabIndex = Value;
    return;
  }
  // OnChanging and OnChange may free this control (or its form).
  plat::TFreeWatch Watch(this);
  if (Value < 0 || Value >= FTabDataList->Count()) {
    // An out-of-range value deselects, without asking OnChanging and without OnChange.
    FTabIndex = -1;
    InvalidateTabs();
  } else {
    const Integer Old = FTabIndex;
    bool Scrolled = false;
    // FSuppressVeto is set by UpdateLayout, which has already asked OnChanging, so it is not asked
    // twice.
    const bool Selectable = Value == Old || FSuppressVeto || CanSelectTab(Value);
    if (Watch.Freed()) return;
    if (Selectable) {
      FTabIndex = Value;
      // Without scrolling, the selected tab's row comes to the front. With scrolling, the first
      // shown tab either jumps back to the selection or steps forward until the selected tab is
      // shown. For example, with tabs 2 to 5 fitting and 7 selected, it moves from 2 to 4.
      if (!FScrollNeeded) {
        BringRowToFront(Value);
      } else if (Value < FFirstShownTab) {
        FFirstShownTab = Value;
        Scrolled = true;
      } else {
        while (FFirstShownTab < FTabIndex && !TabShown(FTabIndex)) {
          ++FFirstShownTab;
          Scrolled = true;
        }
      }
    }
    if (Scrolled || FTabIndex != Old) {
      InvalidateTabs();
      if (FScroller != nullptr) FScroller->Invalidate();
      // OnChange fires only for a real change of index, not for a scroll alone.
      if (FTabIndex != Old) DoChange();
      if (Watch.Freed()) return;
    }
  }
  // The close button is repainted because its look may follow the selected tab.
  if (FShowCloseButton && FCloseButton != nullptr) FCloseButton->Invalidate();
}

bool TWsCustomTabControl::UpdateLayout() {
  // True means the layout is current and the control is alive; false means a handler freed the
  // control during the call.
  if (!FLayoutDirty) return true;
  FLayoutDirty = false;
  MeasureAndArrangeTabs();
  // The cached regions belong to the old tab rectangles, so they are dropped.
  FRegionCache->Clear();

  const Integer Count = FTabDataList->Count();
  const Integer Remembered = FFirstShownTab;
  const Integer FirstVisible = FirstVisibleTab();
  UpdateScrollNeeded();
  if (FScrollNeeded) {
    // The first shown tab moves forward to one that is shown. Past the end, it goes back from one
    // before where it was; for example, with 5 tabs, starting at 4 with tab 4 not shown, it tries
    // 3, then lower.
    while (FFirstShownTab >= 0 && FFirstShownTab < Count && !TabShown(FFirstShownTab))
      ++FFirstShownTab;
    if (FFirstShownTab >= Count) {
      FFirstShownTab = Remembered - 1;
      while (FFirstShownTab >= 0 && FFirstShownTab < Count && !TabShown(FFirstShownTab))
        --FFirstShownTab;
    }
    if (FFirstShownTab < 0) FFirstShownTab = FirstVisible;
  } else {
    FFirstShownTab = FirstVisible;
  }

  // Choose a selectable tab: the selected one, else the next one after
  // it, else the nearest one before it.
  // OnChanging, asked here, and OnChange may free this control.
  plat::TFreeWatch Watch(this);
  // With no visible tab, or no selection (-1), nothing is searched.
  Integer Chosen = FirstVisible < 0 ? -1 : MaxInt(FTabIndex, -1);
  if (Chosen >= 0) {
    while (Chosen < Count && !CanSelectTab(Chosen)) {
      if (Watch.Freed()) return false;
      ++Chosen;
    }
    if (Watch.Freed()) return false;
    if (Chosen >= Count) {
      // With FTabIndex equal to Count, as after its tab was deleted, the backward search starts at
      // the last tab; for example, Count 4 and index 4 start at 3.
      Chosen = FTabIndex == Count ? FTabIndex - 1 : FTabIndex;
      while (Chosen >= 0 && !CanSelectTab(Chosen)) {
        if (Watch.Freed()) return false;
        --Chosen;
      }
      if (Watch.Freed()) return false;
    }
  }
  if (Chosen != FTabIndex) {
    // CanSelectTab has already asked OnChanging, so SetTabIndex must not ask again. The flag is
    // cleared on an exception only if the control still exists.
    FSuppressVeto = true;
    try {
      SetTabIndex(Chosen);
    } catch (...) {
      if (!Watch.Freed()) FSuppressVeto = false;
      throw;
    }
    if (Watch.Freed()) return false;
    FSuppressVeto = false;
  } else if (FTabIndex >= 0 && !FScrollNeeded) {
    // A new arrangement puts the rows back in order; the selected one
    // goes to the front again.
    BringRowToFront(FTabIndex);
  }
  // Children are realigned only when the page rectangle differs from FLastPageRect.
  if (PageRect() != FLastPageRect) Realign();
  return true;
}

// --- fonts -----------------------------------------------------------------------

HDC TWsCustomTabControl::BufferDC() { return FPaintBuffer->GetCanvas()->GetHandle(); }

void TWsCustomTabControl::SelectTabFont(bool Bold, bool Underline) {
  const TFontStyles Style = FTabFont->GetStyle();
  Integer Escapement = 0;
  // LOGFONT escapement is in tenths of a degree: 270° for tabs on the right, 90° for the other
  // sides.
  if (FTextOrientation == orVertical) Escapement = FTabOrientation == toRight ? 2700 : 900;
  LOGFONT Log{};
  Log.lfHeight = FTabFont->GetHeight();
  Log.lfEscapement = Escapement;
  Log.lfOrientation = Escapement;
  Log.lfWeight = Bold || Style.Contains(fsBold) ? 700 : 400;
  Log.lfItalic = Style.Contains(fsItalic) ? 1 : 0;
  Log.lfUnderline = Underline || Style.Contains(fsUnderline) ? 1 : 0;
  Log.lfStrikeOut = Style.Contains(fsStrikeOut) ? 1 : 0;
  Log.lfCharSet = DEFAULT_CHARSET;
  const std::string Face = FTabFont->GetName();
  // Log is zero-filled, so a face name cut at LF_FACESIZE - 1 characters stays terminated.
  Face.copy(Log.lfFaceName, LF_FACESIZE - 1);
  // A kept font is found by what it was made from; another is kept while
  // none is selected, two at most.
  HFONT Kept = nullptr;
  // Underlined fonts are never kept: each call makes one and the matching restore deletes it. A
  // new font is kept only while no tab font is selected, so evicting the older of two never
  // deletes a font held in the DC.
  if (!Underline) {
    for (const auto& [Made, Font] : FKeptFonts)
      if (std::memcmp(&Made, &Log, sizeof Log) == 0) Kept = Font;
    if (Kept == nullptr && FFontStack.empty()) {
      if (FKeptFonts.size() >= 2) {
        DeleteObject(FKeptFonts.front().second);
        FKeptFonts.erase(FKeptFonts.begin());
      }
      Kept = CreateFontIndirect(&Log);
      if (Kept != nullptr) FKeptFonts.emplace_back(Log, Kept);
    }
  }
  HFONT Font = Kept != nullptr ? Kept : CreateFontIndirect(&Log);
  HDC DC = BufferDC();
  const int Saved = SaveDC(DC);
  // If the DC cannot be saved, a font made for this call is deleted before the throw; a kept font
  // stays in FKeptFonts.
  if (Saved == 0) {
    if (Kept == nullptr) DeleteObject(Font);
    throw Exception(internal::sErrorSavingDC);
  }
  // Each entry pairs the font to delete (null for a kept one) with the saved DC level, so every
  // SelectTabFont must be matched by one RestoreTabFont.
  FFontStack.emplace_back(Kept != nullptr ? nullptr : Font, Saved);
  SelectObject(DC, Font);
}

void TWsCustomTabControl::RestoreTabFont() {
  // Restores are last in, first out, and an empty stack makes this a no-op.
  if (FFontStack.empty()) return;
  const auto [Font, Saved] = FFontStack.back();
  FFontStack.pop_back();
  // The DC is restored before the font is deleted, so the font is no longer selected when it goes;
  // any failure is thrown only after that cleanup.
  const BOOL Restored = RestoreDC(BufferDC(), Saved);
  if (Font != nullptr) DeleteObject(Font);
  if (!Restored) throw Exception(internal::sErrorRestoringDC);
}

// --- streaming, messages ---------------------------------------------------------------

void TWsCustomTabControl::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  // FixedDimension is streamed as an extra integer property that the control reads and writes
  // itself.
  Filer->DefineProperty(
      "FixedDimension", [this](TReader* Reader) { FFixedDimension = Reader->ReadInteger(); },
      [this](TWriter* Writer) { Writer->WriteInteger(FFixedDimension); }, true);
}

void TWsCustomTabControl::Loaded() {
  TCustomControl::Loaded();
  // The hint as loaded is kept in FSavedHint.
  FSavedHint = GetHint();
  SetLayoutDirty(true);
  // Selection after loading starts at the first tab. As FTabIndex is already 0, SetTabIndex(0)
  // takes it without OnChanging or OnChange, and with no tabs it becomes -1.
  FTabIndex = 0;
  if (FTextOrientation == orVertical) CheckVerticalFont();
  SetTabIndex(FTabIndex);
}

void TWsCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Going through SetImages also unregisters the change link from the list being freed.
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
  if (Operation == opRemove && AComponent == FScroller) FScroller = nullptr;
  if (Operation == opRemove && AComponent == FCloseButton) FCloseButton = nullptr;
}

void TWsCustomTabControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      // OnResize may free the control.
      if (Survives(this, [&] { TCustomControl::Dispatch(Message); })) UpdateTabs();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Focus changes repaint the tabs, as the focus rectangle depends on focus; the base handling
      // still runs.
      InvalidateTabs();
      break;
    case WM_ERASEBKGND:
      // The window is reported as erased without erasing, so no background fill is drawn before
      // painting.
      Message.Result = 1;
      return;
    case WM_GETDLGCODE:
      // Arrow keys reach the control instead of moving focus within the dialog.
      Message.Result = DLGC_WANTARROWS;
      return;
    case CM_FONTCHANGED:
      FTabFont->Assign(GetFont());
      UpdateTabs();
      break;
    case CM_PARENTCOLORCHANGED:
      TCustomControl::Dispatch(Message);
      if (FParentBackgroundColor && GetParent() != nullptr) {
        SetBackgroundColor(GetParent()->GetColor());
        // SetBackgroundColor clears the tracking flag, so it is turned back on after taking the
        // parent's colour.
        FParentBackgroundColor = true;
      }
      return;
    case CM_COLORCHANGED:
      // With coloured tabs, a colour change goes to the children as a parent colour change, and
      // the base handling and repaint are skipped.
      if (FUseColoredTabs) {
        NotifyControls(CM_PARENTCOLORCHANGED);
        return;
      }
      TCustomControl::Dispatch(Message);
      InvalidateTabs();
      return;
    case CM_DESIGNHITTEST: {
      const Integer Tab = TabAtPos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      // A result of 1 lets a design-time click on a tab other than the selected one reach the
      // control, so it can switch tabs.
      Message.Result = Tab >= 0 && Tab != FTabIndex ? 1 : 0;
      return;
    }
    case CM_DIALOGCHAR:
      // A character that DialogChar accepts as an accelerator is marked handled; any other goes on
      // to the base handling.
      if (DialogChar(Word(Message.WParam))) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_TIMER:
      // Only the hover timer's id is taken here; other timers go on to the base handling.
      if (FHoverTimer != 0 && Message.WParam == FHoverTimer) {
        HoverTimerTick();
        return;
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

void TWsCustomTabControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these class styles, resizing does not repaint the whole window; WM_SIZE marks the
  // layout dirty instead.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

}  // namespace widgets
