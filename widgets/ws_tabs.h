// The owner-drawn tab strip of the widget set.
// - TWsTabData / TWsTabDataList: one record per tab (caption with line
//   breaks and an accelerator, colour, images, enabling, visibility, hint,
//   the laid-out rectangle in strip coordinates and the row).
// - TWsTabColors / TWsTextColors: the colour sets of tabs and their text;
//   each can be assigned from another of its class.
// - TWsTabRegionCache: the most-recently-added cache of tab shape regions.
// - TWsCustomTabControl: tabs on any side of a card in one scrolling row or
//   several rows, a veto-able selection, a layout deferred to the next
//   paint, everything composed in a paint buffer; tabs reordered by
//   dragging, with a drop marker on the screen.
// - TWsTabScroller / TWsTabCloseButton: the scroll arrows of a strip that
//   does not fit, and the button that closes the selected tab.
// TWsCustomTabControl is implemented in ws_tabs.cpp (state, properties,
// selection, fonts, messages), ws_tabs_layout.cpp (geometry),
// ws_tabs_paint.cpp (painting) and ws_tabs_input.cpp (mouse, keys, hot
// tracking, the scroller and the close button).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms_fwd.h"
#include "widgets/ws_button.h"
#include "widgets/ws_common.h"

namespace widgets {

enum TWsTabOrientation : uint8_t { toTop, toLeft, toBottom, toRight };
enum TWsTabSequence : uint8_t { tsStandard, tsReverse };
enum TWsTabStyle : uint8_t { tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners };
enum TWsHotTrackStyle : uint8_t { htsTab, htsText };
enum TWsHorizontalAlignment : uint8_t { haLeft, haCenter, haRight };
enum TWsVerticalAlignment : uint8_t { vaTop, vaCenter, vaBottom };
enum TWsImagePosition : uint8_t { ipLeft, ipRight, ipTop, ipBottom, ipBack, ipStretch };
// The text colours asked of OnGetTextColor.
enum TWsTextStyle : uint8_t { txHot, txSelected, txUnselected, txDisabledHighlight, txDisabledShadow };

class TWsCustomTabControl;
class TWsTabScroller;
class TWsTabCloseButton;

using TWsTabChangingEvent =
    TEvent<void(TObject* Sender, Integer NewIndex, bool& AllowChange)>;
using TWsTabCloseEvent = TEvent<void(TObject* Sender, bool& AllowClose)>;
using TWsGetTextColorEvent = TEvent<void(TObject* Sender, Integer ATabIndex, TWsTextStyle AStyle,
                                         TColor& AColor, bool& Handled)>;
using TWsPaintBackgroundEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool& Handled)>;
using TWsPaintCardBackgroundEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, Integer ARow,
                                                const TRect& ARect, bool& Handled)>;
using TWsPaintTabBackgroundEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas,
                                               Integer ATabIndex, const TRect& ARect,
                                               bool& Handled)>;

// A caption line as drawn: "&&" is one "&", any other "&" is dropped
// except one that ends the line, and the character after the first
// dropped "&" is the accelerator (AccelPos, its byte offset in Text, and
// AccelLen, its byte length; -1 and 0 without one). Measuring and drawing
// both go through it, so what is drawn is what was measured.
struct TWsCaptionLine {
  std::string Text;
  Integer AccelPos = -1;
  Integer AccelLen = 0;
};
TWsCaptionLine ParseCaptionLine(const std::string& Line);
// A caption's lines, split at each "\r\n"; an empty caption has none.
std::vector<std::string> SplitCaptionLines(const std::string& Caption);

class TWsTabData : public TPersistent {
  PLAT_DECLARE_CLASS(TWsTabData, TPersistent)
  TWsTabData() = default;
  // From another tab record: everything but the rectangle and the row.
  void Assign(TPersistent* Source) override;

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  Integer GetDisabledIndex() const { return FDisabledIndex; }
  void SetDisabledIndex(Integer Value) { FDisabledIndex = Value; }
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value) { FImageIndex = Value; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  // Written by the layout: strip coordinates, row 0 touching the card.
  const TRect& GetRect() const { return FRect; }
  void SetRect(const TRect& Value) { FRect = Value; }
  Integer GetRow() const { return FRow; }
  void SetRow(Integer Value) { FRow = Value; }

 private:
  std::string FCaption;
  TColor FColor = clBtnFace;
  Integer FDisabledIndex = -1;
  bool FEnabled = true;
  std::string FHint;
  Integer FImageIndex = -1;
  bool FVisible = true;
  TRect FRect;
  Integer FRow = 0;
};

class TWsTabDataList : public TPersistent {
  PLAT_DECLARE_CLASS(TWsTabDataList, TPersistent)
  TWsTabDataList() = default;
  ~TWsTabDataList() override { Clear(); }
  TWsTabDataList(const TWsTabDataList&) = delete;
  TWsTabDataList& operator=(const TWsTabDataList&) = delete;

  virtual Integer Count() const { return Integer(FItems.size()); }
  virtual TWsTabData* Items(Integer Index) const;
  // Frees the item it replaces.
  virtual void SetItem(Integer Index, TWsTabData* Item);
  // Takes ownership.
  void Add(TWsTabData* Item) { FItems.push_back(Item); }
  void Clear();
  // From another list: a copy of each of its records, in order.
  void Assign(TPersistent* Source) override;

 private:
  std::vector<TWsTabData*> FItems;
};

class TWsTabColors : public TPersistent {
  PLAT_DECLARE_CLASS(TWsTabColors, TPersistent)
  explicit TWsTabColors(TWsCustomTabControl* AOwner) : FOwner(AOwner) {}
  // Copies the colours of another set.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TColor GetHighlightBar() const { return FHighlightBar; }
  void SetHighlightBar(TColor Value);
  TColor GetShadow() const { return FShadow; }
  void SetShadow(TColor Value);
  TColor GetUnselected() const { return FUnselected; }
  void SetUnselected(TColor Value);

 private:
  void Changed();
  TWsCustomTabControl* FOwner;
  TColor FHighlightBar = clHighlight;
  TColor FShadow = clBtnFace;
  TColor FUnselected = clWindow;
};

class TWsTextColors : public TPersistent {
  PLAT_DECLARE_CLASS(TWsTextColors, TPersistent)
  explicit TWsTextColors(TWsCustomTabControl* AOwner) : FOwner(AOwner) {}
  // Copies the colours of another set.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TColor GetDisabledHighlight() const { return FDisabledHighlight; }
  void SetDisabledHighlight(TColor Value);
  TColor GetDisabledShadow() const { return FDisabledShadow; }
  void SetDisabledShadow(TColor Value);
  TColor GetSelected() const { return FSelected; }
  void SetSelected(TColor Value);
  TColor GetUnselected() const { return FUnselected; }
  void SetUnselected(TColor Value);

 private:
  void Changed();
  TWsCustomTabControl* FOwner;
  TColor FDisabledHighlight = clBtnHighlight;
  TColor FDisabledShadow = clBtnShadow;
  TColor FSelected = clBtnText;
  TColor FUnselected = clBtnText;
};

// Tab shape regions by rectangle, front first; the items own their
// regions.
class TWsTabRegionCacheItem : public TObject {
  PLAT_DECLARE_CLASS(TWsTabRegionCacheItem, TObject)
  TWsTabRegionCacheItem() = default;
  ~TWsTabRegionCacheItem() override;
  TWsTabRegionCacheItem(const TWsTabRegionCacheItem&) = delete;
  TWsTabRegionCacheItem& operator=(const TWsTabRegionCacheItem&) = delete;
  // A different handle replaces (and deletes) the one held.
  virtual void SetRegion(HRGN Value);
  HRGN GetRegion() const { return FRegion; }
  TRect FRect = Rect(-1, -1, -1, -1);

 private:
  HRGN FRegion = nullptr;
};

class TWsTabRegionCache : public TObject {
  PLAT_DECLARE_CLASS(TWsTabRegionCache, TObject)
  TWsTabRegionCache() = default;
  ~TWsTabRegionCache() override { Clear(); }
  TWsTabRegionCache(const TWsTabRegionCache&) = delete;
  TWsTabRegionCache& operator=(const TWsTabRegionCache&) = delete;

  HRGN Find(const TRect& R) const;
  // An equal rectangle moves to the front; otherwise a new item goes
  // there. Past Capacity (unless -1) the last item is freed.
  void Add(const TRect& R, HRGN Region);
  void Clear();
  Integer GetCapacity() const { return FCapacity; }
  // 0 and values below -1 raise EInvalidOperation.
  void SetCapacity(Integer Value);
  Integer Count() const { return Integer(FItems.size()); }
  // Front first.
  const TRect& ItemRect(Integer Index) const { return FItems[size_t(Index)]->FRect; }

 private:
  std::vector<TWsTabRegionCacheItem*> FItems;
  Integer FCapacity = 1;
};

class TWsCustomTabControl : public TCustomControl {
  PLAT_DECLARE_CLASS(TWsCustomTabControl, TCustomControl)
  explicit TWsCustomTabControl(TComponent* AOwner);
  ~TWsCustomTabControl() override;

  // The tab records, for descendants and tests; a change of them needs
  // UpdateTabs.
  TWsTabDataList* GetTabDataList() const { return FTabDataList; }
  TBitmap* GetPaintBuffer() const { return FPaintBuffer; }
  TFont* GetTabFont() const { return FTabFont; }

  // The published properties.
  bool GetAlignTabs() const { return FAlignTabs; }
  virtual void SetAlignTabs(bool Value);
  bool GetAllowTabDragging() const { return FAllowTabDragging; }
  void SetAllowTabDragging(bool Value) { FAllowTabDragging = Value; }
  TColor GetBackgroundColor() const { return FBackgroundColor; }
  virtual void SetBackgroundColor(TColor Value);
  bool GetBoldCurrentTab() const { return FBoldCurrentTab; }
  virtual void SetBoldCurrentTab(bool Value);
  Integer GetCutCornerSize() const { return FCutCornerSize; }
  virtual void SetCutCornerSize(Integer Value);
  TColor GetFlatColor() const { return FFlatColor; }
  virtual void SetFlatColor(TColor Value);
  Integer GetFlatColorAdjustment() const { return FFlatColorAdjustment; }
  virtual void SetFlatColorAdjustment(Integer Value);
  bool GetHotTrack() const { return FHotTrack; }
  virtual void SetHotTrack(bool Value);
  TColor GetHotTrackColor() const { return FHotTrackColor; }
  virtual void SetHotTrackColor(TColor Value);
  TWsHotTrackColorType GetHotTrackColorType() const { return FHotTrackColorType; }
  virtual void SetHotTrackColorType(TWsHotTrackColorType Value);
  TWsHotTrackStyle GetHotTrackStyle() const { return FHotTrackStyle; }
  virtual void SetHotTrackStyle(TWsHotTrackStyle Value);
  TWsHorizontalAlignment GetImageAlignment() const { return FImageAlignment; }
  virtual void SetImageAlignment(TWsHorizontalAlignment Value);
  TWsVerticalAlignment GetImageAlignmentVertical() const { return FImageAlignmentVertical; }
  virtual void SetImageAlignmentVertical(TWsVerticalAlignment Value);
  Integer GetImageMargin() const { return FImageMargin; }
  virtual void SetImageMargin(Integer Value);
  TWsImagePosition GetImagePosition() const { return FImagePosition; }
  virtual void SetImagePosition(TWsImagePosition Value);
  TCustomImageList* GetImages() const { return FImages; }
  virtual void SetImages(TCustomImageList* Value);
  Integer GetMargin() const { return FMargin; }
  virtual void SetMargin(Integer Value);
  bool GetMultiLine() const { return FMultiLine; }
  virtual void SetMultiLine(bool Value);
  bool GetParentBackgroundColor() const { return FParentBackgroundColor; }
  virtual void SetParentBackgroundColor(bool Value);
  Integer GetRowIndent() const { return FRowIndent; }
  virtual void SetRowIndent(Integer Value);
  Integer GetRowOverlap() const { return FRowOverlap; }
  virtual void SetRowOverlap(Integer Value);
  bool GetShowCardFrame() const { return FShowCardFrame; }
  virtual void SetShowCardFrame(bool Value);
  bool GetShowCloseButton() const { return FShowCloseButton; }
  virtual void SetShowCloseButton(bool Value);
  bool GetShowFocusRect() const { return FShowFocusRect; }
  virtual void SetShowFocusRect(bool Value);
  bool GetShowFullFrame() const { return FShowFullFrame; }
  // False also turns ShowShadow off.
  virtual void SetShowFullFrame(bool Value);
  bool GetShowShadow() const { return FShowShadow; }
  // True also turns ShowFullFrame on.
  virtual void SetShowShadow(bool Value);
  TWsTabColors* GetTabColors() const { return FTabColors; }
  virtual void SetTabColors(TWsTabColors* Value);
  Integer GetTabHeight() const { return FTabHeight; }
  virtual void SetTabHeight(Integer Value);
  bool GetTabHints() const { return FTabHints; }
  virtual void SetTabHints(bool Value);
  Integer GetTabIndex() const { return FTabIndex; }
  virtual void SetTabIndex(Integer Value);
  TWsTabOrientation GetTabOrientation() const { return FTabOrientation; }
  virtual void SetTabOrientation(TWsTabOrientation Value);
  TWsTabSequence GetTabSequence() const { return FTabSequence; }
  virtual void SetTabSequence(TWsTabSequence Value);
  TWsTabStyle GetTabStyle() const { return FTabStyle; }
  virtual void SetTabStyle(TWsTabStyle Value);
  Integer GetTabWidth() const { return FTabWidth; }
  virtual void SetTabWidth(Integer Value);
  TWsHorizontalAlignment GetTextAlignment() const { return FTextAlignment; }
  virtual void SetTextAlignment(TWsHorizontalAlignment Value);
  TWsVerticalAlignment GetTextAlignmentVertical() const { return FTextAlignmentVertical; }
  virtual void SetTextAlignmentVertical(TWsVerticalAlignment Value);
  TWsTextColors* GetTextColors() const { return FTextColors; }
  virtual void SetTextColors(TWsTextColors* Value);
  TOrientation GetTextOrientation() const { return FTextOrientation; }
  // Rotated text needs an outline face: a font without one becomes
  // "Verdana".
  virtual void SetTextOrientation(TOrientation Value);
  bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool GetUseColoredTabs() const { return FUseColoredTabs; }
  virtual void SetUseColoredTabs(bool Value);
  bool GetUseGradients() const { return FUseGradients; }
  virtual void SetUseGradients(bool Value);

  // Public state.
  bool GetShowCard() const { return FShowCard; }
  virtual void SetShowCard(bool Value);
  Integer GetRegionCacheCapacity() const { return FRegionCacheCapacity; }
  // Only -1 or a new value above 0; others are ignored.
  virtual void SetRegionCacheCapacity(Integer Value);
  TWsTabRegionCache* GetRegionCache() const { return FRegionCache; }
  Integer GetFixedDimension() const { return FFixedDimension; }
  Integer GetRowCount() const { return FRowCount; }
  Integer GetFirstShownTab() const { return FFirstShownTab; }
  bool GetScrollNeeded() const { return FScrollNeeded; }
  bool GetLayoutDirty() const { return FLayoutDirty; }
  Integer GetHotTab() const { return FHotTab; }
  TWsTabScroller* GetScroller() const { return FScroller; }
  TWsTabCloseButton* GetCloseButton() const { return FCloseButton; }

  // Selection: Visible, and Enabled (or designing), and OnChanging agrees
  // for a tab other than the selected one.
  bool CanSelectTab(Integer Index);
  Integer FirstVisibleTab() const;
  Integer LastVisibleTab() const;
  virtual void UpdateTabs();
  // A tab as the strip shows it: its place (strip coordinates), row,
  // visibility and caption.
  struct TTabShown {
    TRect Rect;
    Integer Row = 0;
    bool Visible = false;
    std::string Caption;
  };
  std::vector<TTabShown> TabsShown() const;
  // The tabs changed only in what they show (a caption) from Before, what
  // TabsShown said before: they are laid out at once, and where no tab
  // moved, only the room of each caption that changed repaints; else the
  // strip of tabs and the card's edge along it, not the card. Should the
  // new layout move the card, the paint that finds it repaints everything.
  void UpdateTabStrip(const std::vector<TTabShown>& Before);
  // Caption for tab Index when it leaves the tab's size as it is, so the
  // layout stays and only the tab's room for text repaints, as
  // UpdateTabStrip would find. False, with nothing changed, where the
  // strip has to be laid out again.
  bool ChangeCaptionInPlace(Integer Index, const std::string& Caption);
  virtual void InvalidateTabs();
  virtual void SetLayoutDirty(bool Value);
  // The deferred layout; runs at the start of every paint when dirty.
  // False when a handler it asked (OnChanging, OnChange) freed the control.
  bool UpdateLayout();

  // Geometry. Client bounds are inclusive (W - 1, H - 1); strip
  // coordinates run along the strip (x) and from its outer edge to the
  // card (y).
  TRect ClientBounds();
  Integer TabAreaThickness();
  TRect TabAreaRect();
  Integer TabAreaLength();
  Integer ScrollButtonSize();
  Integer CloseButtonSize();
  Integer SlantOffset(Integer X) const;
  TSize MeasureCaption(const std::string& Caption);
  TSize TabContentSize(Integer Index);
  // Tab Index's content size for a caption measuring Text, with Min the
  // least content (MinimumContentSizeFor).
  TSize ContentSizeFor(Integer Index, TSize Text, TSize Min) const;
  TSize TabSizeFromContent(TSize Content) const;
  TSize MinimumContentSize();
  TSize MinimumContentSizeFor(TSize Text);
  const char* MinimumCaption() const { return FTabStyle == tsRoundCorners ? "AAA" : "A"; }
  void MeasureAndArrangeTabs();
  TRect CardRect(Integer Row);
  TRect PageRect();
  TPoint LogicalToPhysical(TPoint P);
  // The tab's strip rectangle with its row indent (and the selected round
  // tab's growth).
  TRect StripRect(Integer Index);
  TRect TabRect(Integer Index);
  void UpdateScrollNeeded();
  Integer ScrollOffset();
  bool TabShown(Integer Index);
  void ScrollTabs(bool GoForward);
  void BringRowToFront(Integer Index);
  TRect ScrollerBounds();
  TRect CloseButtonBounds();
  void PositionScroller();
  void PositionCloseButton();

  // Shapes, in control coordinates, and their cached regions.
  std::vector<TPoint> TabPolygon(Integer Index);
  HRGN TabRegion(Integer Index, const TRect& R);

  // Interaction.
  Integer TabAtPos(Integer X, Integer Y);
  void EndHotTrack();

  // Tab dragging: where the drop marker of a drop on tab Target goes
  // (client coordinates), and the marker itself, an arrow toward the card
  // laid over the screen by XOR (drawing it twice removes it).
  TRect DropMarkerRect(Integer Target);
  static TRect DropMarkerBounds(const TRect& Tab, Integer FixedDimension,
                                TWsTabOrientation Side, TWsTabStyle Style, bool Before);
  void DrawDropMarker(const TRect& R);
  Integer GetDropTarget() const { return FDropTarget; }
  bool GetDropMarkerShown() const { return FMarkerShown; }
  void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, Integer X, Integer Y) override;

  void Paint() override;
  // A paint asked for while one runs (a handler inside the layout) is
  // deferred to after it.
  void PaintWindow(HDC DC) override;
  void Dispatch(TMessage& Message) override;

  TWsTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TWsTabCloseEvent OnClose;
  TWsGetTextColorEvent OnGetTextColor;
  TWsPaintBackgroundEvent OnPaintBackground;
  TWsPaintCardBackgroundEvent OnPaintCardBackground;
  TWsPaintTabBackgroundEvent OnPaintTabBackground;
  TNotifyEvent OnTabClick;

 protected:
  virtual void DoChanging(Integer NewIndex, bool& AllowChange);
  virtual void DoGetTextColor(Integer Index, TWsTextStyle Style, bool& Handled, TColor& Color);
  virtual void DoTabClick();
  virtual void DoPaintBackground(TCanvas* ACanvas, const TRect& R, bool& Handled);
  virtual void DoPaintCardBackground(TCanvas* ACanvas, Integer Row, const TRect& R,
                                     bool& Handled);
  virtual void DoPaintTabBackground(TCanvas* ACanvas, Integer Index, const TRect& R,
                                    bool& Handled);
  virtual void CloseActiveTab() {}
  virtual void MoveActiveTab(Integer NewIndex) {}
  virtual void SetRowCount(Integer Value) { FRowCount = Value; }
  virtual void DoChange();
  virtual void HideAllTabs() {}
  virtual void ShowAllTabs() {}
  // Fires OnClose; AllowClose arrives False.
  virtual bool DoClose();

  // Children are aligned in the page rectangle.
  void AlignControls(TControl* AControl, TRect& R) override;
  void AdjustClientRect(TRect& R) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DefineProperties(TFiler* Filer) override;
  void CreateParams(TCreateParams& Params) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;

  // The index itself, for descendants whose tabs mirror other state.
  void StoreTabIndex(Integer Value) { FTabIndex = Value; }
  bool IsLoadingOrReading() const;
  bool IsDesigning() const;
  bool Horizontal() const { return FTabOrientation == toTop || FTabOrientation == toBottom; }

  // The tab font with the given additions, selected into the buffer's DC
  // with its state saved; RestoreTabFont undoes the innermost one.
  void SelectTabFont(bool Bold, bool Underline);
  void RestoreTabFont();
  // What Measure gives with the tab font (Bold added) selected, restored
  // however Measure ends.
  template <class F>
  auto InTabFont(bool Bold, F&& Measure) {
    SelectTabFont(Bold, false);
    decltype(Measure()) Result{};
    try {
      Result = Measure();
    } catch (...) {
      RestoreTabFont();
      throw;
    }
    RestoreTabFont();
    return Result;
  }
  HDC BufferDC();

  // Painting (ws_tabs_paint.cpp). The paint handlers they run may free the
  // control: each answers false then, and nothing of it is touched again.
  [[nodiscard]] bool PaintTabs();
  [[nodiscard]] bool PaintTab(Integer Index);
  [[nodiscard]] bool PaintCard(Integer Row);
  [[nodiscard]] bool PaintTabBackground(Integer Index, const TRect& R);
  [[nodiscard]] bool PaintTabContent(Integer Index, const TRect& R);
  TRect TextRect(const TRect& R);
  // Whether Caption, drawn on tab Index as it is laid out now, stays inside
  // the tab's room for text, at Height; false for what this cannot tell
  // (images, vertical text).
  bool CaptionStaysInside(Integer Index, const std::string& Caption, Integer& Height);
  // The same for a caption measuring Size in the font it is drawn in.
  bool SizeStaysInside(Integer Index, TSize Size);
  void DrawHighlightBar(Integer Index, bool Hot);
  void DrawCaption(Integer Index, const TRect& R, TColor Color, bool Shifted, TRect& Block);
  void DrawCaptionWithAccel(Integer X, Integer Y, TColor Color, const std::string& Line);
  void AddOutline(Integer Code, Integer X = 0, Integer Y = 0);
  void AddTabOutline(Integer Index);
  void AddCardFrame(Integer Row);
  void AddShadow(const TPoint K[4]);
  void ExecuteOutline();

  // Interaction (ws_tabs_input.cpp).
  void StopHoverTimer();
  void ScrollDownLeft(TObject* Sender);
  void ScrollUpRight(TObject* Sender);
  void CloseClicked(TObject* Sender);
  void EnsureScroller();
  void EnsureCloseButton();
  void FrameColorChanged();
  // The tab whose accelerator is Char, selected; false when none took it.
  bool DialogChar(Word Char);
  void HoverTimerTick();
  void RemoveDropMarker();

 private:
  void ImagesChanged(TObject* Sender);
  void CheckVerticalFont();
  // The tab's length along the strip in the row passes, capped to Cap.
  Integer TabLength(Integer Index, TSize LargestContent, Integer Cap);
  // How far the next tab of a row starts after one of this length.
  Integer Advance(Integer Length) const;
  Integer CountRows(TSize LargestContent);
  // Places the tabs; the number of rows they take.
  Integer PlaceTabs(TSize LargestContent);
  void JustifyRows();

  TBitmap* FPaintBuffer;
  TWsTabDataList* FTabDataList;
  TFont* FTabFont;
  TWsTabColors* FTabColors;
  TWsTextColors* FTextColors;
  TWsTabRegionCache* FRegionCache;
  TChangeLink* FImageChangeLink;
  TCustomImageList* FImages = nullptr;
  TWsTabScroller* FScroller = nullptr;
  TWsTabCloseButton* FCloseButton = nullptr;

  bool FAlignTabs = false;
  bool FAllowTabDragging = false;
  TColor FBackgroundColor = clBtnFace;
  bool FBoldCurrentTab = false;
  Integer FCutCornerSize = 6;
  TColor FFlatColor = clBtnShadow;
  Integer FFlatColorAdjustment = 0;
  bool FHotTrack = true;
  TColor FHotTrackColor = clHighlight;
  TWsHotTrackColorType FHotTrackColorType = htctComplement;
  TWsHotTrackStyle FHotTrackStyle = htsTab;
  TWsHorizontalAlignment FImageAlignment = haCenter;
  TWsVerticalAlignment FImageAlignmentVertical = vaCenter;
  Integer FImageMargin = 2;
  TWsImagePosition FImagePosition = ipLeft;
  Integer FMargin = 0;
  bool FMultiLine = false;
  bool FParentBackgroundColor = true;
  Integer FRowIndent = 5;
  Integer FRowOverlap = 5;
  bool FShowCardFrame = true;
  bool FShowCloseButton = false;
  bool FShowFocusRect = true;
  bool FShowFullFrame = true;
  bool FShowShadow = true;
  Integer FTabHeight = 0;
  bool FTabHints = false;
  Integer FTabIndex = -1;
  TWsTabOrientation FTabOrientation = toTop;
  TWsTabSequence FTabSequence = tsStandard;
  TWsTabStyle FTabStyle = tsSingleSlant;
  Integer FTabWidth = 0;
  TWsHorizontalAlignment FTextAlignment = haCenter;
  TWsVerticalAlignment FTextAlignmentVertical = vaCenter;
  TOrientation FTextOrientation = orHorizontal;
  bool FTransparent = false;
  bool FUseColoredTabs = false;
  bool FUseGradients = true;

  bool FShowCard = true;
  Integer FRegionCacheCapacity = 1;
  Integer FFixedDimension = 0;
  Integer FRowCount = 1;
  Integer FFirstShownTab = 0;
  bool FScrollNeeded = false;
  bool FLayoutDirty = true;
  bool FSuppressVeto = false;
  bool FPainted = false;
  bool FPainting = false;
  // The card and rows of the layout last painted, and whether only the
  // strip was invalidated since (UpdateTabStrip).
  TRect FPaintedCard = Rect(0, 0, 0, 0);
  Integer FPaintedRows = 0;
  bool FStripOnly = false;
  TRect FLastPageRect = Rect(0, 0, 0, 0);

  // Hot tracking, hints.
  Integer FHotTab = -1;
  UINT_PTR FHoverTimer = 0;
  std::string FSavedHint;
  // The control's Hint is a tab's (or emptied over the strip), not its own.
  bool FHintReplaced = false;
  bool FHotRepaint = false;
  // Tab dragging: the tab under the drag and the marker on the screen.
  Integer FDropTarget = -1;
  TRect FMarkerRect = Rect(0, 0, 0, 0);
  bool FMarkerShown = false;
  // The caption being drawn is the selected one, bold.
  bool FCaptionBold = false;

  // The font handles of SelectTabFont with their saved DC states; nil for
  // a kept font.
  std::vector<std::pair<HFONT, int>> FFontStack;
  // The caption fonts without an accelerator's mark (the plain and the bold
  // one), kept from paint to paint with what they were made from: a caption
  // rewritten at every step costs no font made and freed.
  std::vector<std::pair<LOGFONT, HFONT>> FKeptFonts;
  // The outline operations: code, x, y.
  struct TOutlineOp {
    Integer Code, X, Y;
  };
  std::vector<TOutlineOp> FOutline;
};

// The pair of scroll arrows of a single row that does not fit.
class TWsTabScroller : public TCustomControl {
  PLAT_DECLARE_CLASS(TWsTabScroller, TCustomControl)
  explicit TWsTabScroller(TComponent* AOwner);

  TOrientation GetOrientation() const { return FOrientation; }
  virtual void SetOrientation(TOrientation Value);
  TColor GetFrameColor() const { return FFrameColor; }
  virtual void SetFrameColor(TColor Value);
  // Whether scrolling toward the end (UpRight half for a horizontal strip
  // in the standard sequence) or the start can show more.
  bool HalfEnabled(Integer Half);
  bool GetPressedIn() const { return FPressedIn; }
  void Paint() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnUpRightClick;
  TNotifyEvent OnDownLeftClick;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  Integer HalfAt(Integer X, Integer Y) const;
  TWsCustomTabControl* FTabControl;
  TOrientation FOrientation = orHorizontal;
  TColor FFrameColor = clBtnShadow;
  bool FTracking = false;
  Integer FPressedHalf = 0;
  bool FPressedIn = false;
};

// The button at the end of the strip that closes the selected tab.
class TWsTabCloseButton : public TCustomControl {
  PLAT_DECLARE_CLASS(TWsTabCloseButton, TCustomControl)
  explicit TWsTabCloseButton(TComponent* AOwner);

  TColor GetFrameColor() const { return FFrameColor; }
  virtual void SetFrameColor(TColor Value);
  bool GetPressedIn() const { return FPressedIn; }
  void Paint() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnClose;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  TWsCustomTabControl* FTabControl;
  TColor FFrameColor = clBtnShadow;
  bool FTracking = false;
  bool FPressedIn = false;
};

}  // namespace widgets
