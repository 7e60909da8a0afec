// The toolbar framework's shared small types: the enumerations and sets of
// its published properties, its event types, its window message and its
// drag cursors.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/system.h"
#include "platform/rtl/wintypes.h"
#include "toolbars/toolbars_fwd.h"

namespace toolbars {

using plat::Byte;
using plat::Cardinal;
using plat::Integer;
using plat::TClass;
using plat::TEvent;
using plat::TNotifyEvent;
using plat::TObject;
using plat::TPoint;
using plat::TRect;
using plat::Word;

using TShortCut = Word;
using THelpContext = Integer;
using TColor = int32_t;
using TCursor = int16_t;

// Where an item may be seen: never, only while customising, always.
enum TcbBarItemVisible : uint8_t { ivNever, ivInCustomizing, ivAlways };
enum TcbBarItemAlign : uint8_t { iaLeft, iaCenter, iaRight, iaClient };
// dsNone: floating (or not a toolbar at all).
enum TcbBarDockingStyle : uint8_t { dsNone, dsLeft, dsTop, dsRight, dsBottom };
using TcbBarDockingStyles = plat::TSet<TcbBarDockingStyle>;
enum TcbBarDockAlign : uint8_t { dalNone, dalTop, dalBottom, dalLeft, dalRight };
enum TcbBarManagerStyle : uint8_t { bmsStandard, bmsEnhanced, bmsFlat };
enum TcbBarMenuAnimations : uint8_t { maNone, maRandom, maUnfold, maSlide };
enum TcbBarPaintStyle : uint8_t { psStandard, psCaption, psCaptionInMenu, psCaptionGlyph };
enum TcbBarUserDefine : uint8_t { udCaption, udGlyph, udPaintStyle, udWidth };
using TcbBarUserDefines = plat::TSet<TcbBarUserDefine>;
enum TcbBarButtonStyle : uint8_t { bsDefault, bsChecked, bsDropDown };
enum TcbBarBorderStyle : uint8_t { bbsNone, bbsSingle };

// The drawing kinds a bar window passes to an item control.
enum : Integer { dkHorizontal = 0, dkMenu = 1, dkRotated = 2 };

using TcbBarEvent = TEvent<void(TcbBarManager* Sender, TcbBar* ABar)>;
using TcbBarVisibleChangeEvent = TEvent<void(TcbBarManager* Sender, TcbBar* ABar)>;
using TcbBarItemLinkEvent = TEvent<void(TcbBarManager* Sender, TcbBarItemLink* AItemLink)>;
using TcbBarCanDockingEvent =
    TEvent<void(TcbBarManager* Sender, TcbBar* ABar, TcbBarDockingStyle AStyle,
                TcbDockControl* ADockControl, bool& CanDocking)>;
using TcbBarMenuMergeEvent =
    TEvent<void(TcbBarManager* Sender, TcbBarManager* ChildBarManager, bool AddItems)>;
using TcbBarShowPopupEvent =
    TEvent<void(TcbBarManager* Sender, TcbBarItemLinks* PopupItemLinks)>;
using TcbBarClickItemEvent = TEvent<void(TcbBarManager* Sender, TcbBarItem* ClickedItem)>;
// Asked before a key press runs a shortcut or an Alt accelerator; clearing
// Allow leaves the key to the focused control.
using TcbBarBeforeShortCutEvent = TEvent<void(TcbBarManager* Sender, TShortCut ShortCut, bool& Allow)>;
using TcbBarPaintSubMenuBarEvent =
    TEvent<void(TObject* Sender, plat::TCanvas* ACanvas, const TRect& R)>;
using TcbBarPopupMenuLinkActionEvent =
    TEvent<void(TcbBarPopupMenuLink* Sender, Integer& X, Integer& Y, bool ClickedByMouse,
                bool& AllowPopup)>;
using TcbBarCheckKeyForDropDownWindowEvent =
    TEvent<void(TObject* Sender, Word Key, Cardinal Shift, bool& AcceptKey)>;
using TcbBarGetDropDownWindowEvent = TEvent<void(TObject* Sender, plat::HWND& Window)>;
using TcbBarDrawItemEvent =
    TEvent<void(TcbBarCustomCombo* Sender, Integer AIndex, const TRect& ARect, Cardinal AState)>;
using TcbBarMeasureItemEvent =
    TEvent<void(TcbBarCustomCombo* Sender, Integer AIndex, Integer& AHeight)>;

// Posted to a toolbar window that must lay out again (a link it hid has
// been used).
inline constexpr plat::UINT WM_CBBARRECALC = 0x0400 + 1;
// Posted to a menu window by its opening animation once the last frame
// is drawn.
inline constexpr plat::UINT kMenuAnimationDone = 0x0400 + 2;
// Sent to a menu window by its opening animation's worker for each frame
// (WParam: the frame's number); the window's own thread draws it.
inline constexpr plat::UINT kMenuAnimationFrame = 0x0400 + 3;

// The drag cursors in the screen's cursor table: moving a link, copying
// (or adding) one, no drop here, and sizing an in-place item.
inline constexpr TCursor crcbBarDrag = 1041;
inline constexpr TCursor crcbBarDragCopy = 1042;
inline constexpr TCursor crcbBarDragNoDrop = 1043;
inline constexpr TCursor crcbBarEditSizing = 1044;

// Widths of in-place items and of links' own widths.
inline constexpr Integer kMinItemWidth = 20;
inline constexpr Integer kMaxItemWidth = 600;
// Raises Width to kMinItemWidth and lowers it to kMaxItemWidth.
inline void ClampItemWidth(Integer& Width) { Width = std::clamp(Width, kMinItemWidth, kMaxItemWidth); }

// Whether P lies in R, its right and bottom edges outside, as hit tests of
// bar windows count.
inline bool PointInRect(const TRect& R, TPoint P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
inline TcbBarItemVisible BoolToItemVisible(bool Value) { return Value ? ivAlways : ivNever; }

}  // namespace toolbars
