// The system-menu item of a maximised MDI child: its icon first on the
// frame's main menu, and a menu built from the child's system menu each
// time it opens, whose commands go back to the child as WM_SYSCOMMAND.
#include <cstring>
#include <string>

#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/resources.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/user.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "toolbars/internal/mdi.h"

namespace toolbars {

using namespace plat;
using internal::MDIHost;

PLAT_IMPLEMENT_CLASS(TSystemMenuSubItem, TCustomcbBarSubItem, &NewComponent<TSystemMenuSubItem>)
PLAT_IMPLEMENT_CLASS(TSystemMenuSubItemControl, TcbBarSubItemControl,
                     &NewItemControl<TSystemMenuSubItemControl>)

namespace {

// Each entry's text is read into a buffer of this many bytes. Longer text comes back cut at the
// buffer's end, which BufferText then trims to whole characters.
constexpr int kMenuTextBufferSize = 1024;

// The text in Buffer, bounded by its size, without a trailing character
// the buffer's end cut in two.
std::string BufferText(const char* Buffer, size_t Size) {
  // strnlen bounds the scan by Size, so a buffer that was filled to its end without a terminator
  // is still read only within its bounds.
  size_t Length = strnlen(Buffer, Size);
  size_t Start = Length;
  while (Start > 0 && (static_cast<unsigned char>(Buffer[Start - 1]) & 0xC0) == 0x80) --Start;
  if (Start > 0) {
    const auto Lead = static_cast<unsigned char>(Buffer[Start - 1]);
    // The lead byte gives the character's byte count. For example, a buffer ending in E2 82 walks
    // back past 82 to E2, which needs 3 bytes. Only 2 remain, so Length drops to just before E2
    // and both bytes go.
    const size_t Need = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
    if (Lead >= 0xC0 && Length - (Start - 1) < Need) Length = Start - 1;
  }
  return std::string(Buffer, Length);
}

// A copy of a menu's bitmap into Glyph; nothing for nil or a system value.
void CopyIntoGlyph(TBitmap* Glyph, HBITMAP Source) {
  // Handles at or below HBMMENU_POPUP_MINIMIZE are the system's predefined menu-bitmap codes, not
  // real bitmaps, so nothing is copied for them or for nil.
  if (reinterpret_cast<uintptr_t>(Source) <= uintptr_t(HBMMENU_POPUP_MINIMIZE)) return;
  // CopyImage with zero sizes and flags keeps the source's size, so the glyph gets a bitmap of its
  // own rather than the menu's. If the copy fails, the glyph is left as it was.
  if (HANDLE Copy = CopyImage(Source, IMAGE_BITMAP, 0, 0, 0)) Glyph->SetHandle(static_cast<HBITMAP>(Copy));
}

}  // namespace

TSystemMenuSubItem::TSystemMenuSubItem(TComponent* AOwner) : TCustomcbBarSubItem(AOwner) {}

void TSystemMenuSubItem::Click() {
  // The rebuild comes before the base Click, so each opening shows the window's system menu as it
  // is at that moment, with its current enabled and checked states.
  Rebuild();
  TCustomcbBarSubItem::Click();
}

void TSystemMenuSubItem::Rebuild() {
  // The previous opening's items are freed even when there is no window. In that case the menu
  // simply stays empty.
  FreeUnusedTempItems();
  if (FWindow != nullptr) BuildFromMenu(this, MDIHost()->GetSystemMenu(FWindow, FALSE));
}

void TSystemMenuSubItem::BuildFromMenu(TCustomcbBarSubItem* SubItem, HMENU Menu, Integer Depth) {
  // A nil menu adds nothing. This also ends the recursion for an entry whose sub-menu handle is
  // nil.
  if (Menu == nullptr) return;
  // Indexed by the item bitmap minus HBMMENU_POPUP_CLOSE, so this order must follow the order of
  // the four HBMMENU_POPUP_* constants.
  static const char* const SystemGlyphs[4] = {"CBBARCLOSE", "CBBARRESTORE", "CBBARMAXIMIZE", "CBBARMINIMIZE"};
  const int Count = MDIHost()->GetMenuItemCount(Menu);
  // A separator only marks the next real entry as the start of a group. Several separators in a
  // row give one group start, and a trailing separator adds nothing.
  bool BeginGroup = false;
  for (int i = 0; i < Count; ++i) {
    // The buffer is zeroed on every pass so that text from the previous entry never shows through
    // and the text is always terminated.
    char Buffer[kMenuTextBufferSize] = {};
    MENUITEMINFO Info{};
    // The short record has no item bitmap: it stays 0.
    Info.cbSize = IsWin98OrW2K ? UINT(sizeof(MENUITEMINFO)) : MENUITEMINFO_SHORT_SIZE;
    Info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE;
    Info.dwTypeData = Buffer;
    // cch goes in as the buffer's size and comes back as the text's length, which the non-bitmap
    // branch tests before reading any text.
    Info.cch = sizeof(Buffer);
    // An entry that cannot be read gets no link. A separator seen before it still carries over to
    // the next entry.
    if (!MDIHost()->GetMenuItemInfo(Menu, UINT(i), TRUE, &Info)) continue;
    if ((Info.fType & MFT_SEPARATOR) != 0) {
      BeginGroup = true;
      continue;
    }
    const bool IsBitmap = (Info.fType & MFT_BITMAP) != 0;
    // A bitmap entry's type data is its bitmap; its text is asked apart.
    const HBITMAP EntryBitmap = IsBitmap ? reinterpret_cast<HBITMAP>(Info.dwTypeData) : nullptr;
    std::string Text;
    if (IsBitmap) {
      char Title[kMenuTextBufferSize] = {};
      if (MDIHost()->GetMenuString(Menu, UINT(i), Title, int(sizeof(Title)), MF_BYPOSITION) > 0)
        Text = BufferText(Title, sizeof(Title));
    } else if (Info.cch > 0) {
      Text = BufferText(Buffer, sizeof(Buffer));
    }
    std::string Caption = Text, ShortCutText;
    // Text after the first tab is the shortcut. For example, "Close\tCtrl+F4" gives the caption
    // "Close" and passes "Ctrl+F4" to TextToShortCut. Without a tab, the shortcut text stays
    // empty.
    if (const size_t Tab = Text.find('\t'); Tab != std::string::npos) {
      Caption = Text.substr(0, Tab);
      ShortCutText = Text.substr(Tab + 1);
    }
    const bool Checked = (Info.fState & MFS_CHECKED) != 0;
    TcbBarItem* Item;
    if (Info.hSubMenu != nullptr) {
      // Sub-menu entries become sub-items with the same owner as SubItem. Because they are
      // registered as temporary items, the next Rebuild frees them. The depth check bounds the
      // recursion.
      auto* Sub = new TcbBarSubItem(SubItem->GetOwner());
      AddTempItem(Sub);
      if (Depth < kMaxSystemMenuDepth) BuildFromMenu(Sub, Info.hSubMenu, Depth + 1);
      Item = Sub;
    } else {
      auto* Button = new TcbBarButton(SubItem->GetOwner());
      AddTempItem(Button);
      // A checked entry becomes a checked-style button that is shown pressed.
      if (Checked) {
        Button->SetButtonStyle(bsChecked);
        Button->SetDown(true);
      }
      // The Tag carries the menu command's id, which CommandClick sends back to the window.
      Button->SetTag(intptr_t(Info.wID));
      Button->OnClick = TNotifyEvent(this, &TSystemMenuSubItem::CommandClick);
      Item = Button;
    }
    Item->SetCaption(Caption);
    // Both greyed and disabled entries become disabled items.
    Item->SetEnabled((Info.fState & (MFS_GRAYED | MFS_DISABLED)) == 0);
    const auto ItemBitmap = reinterpret_cast<intptr_t>(Info.hbmpItem);
    // One of the four system popup bitmaps is replaced by this module's own glyph resource. Any
    // other entry takes the bitmap for its check state, and a bitmap entry falls back to its own
    // bitmap if that left the glyph empty.
    if (ItemBitmap >= HBMMENU_POPUP_CLOSE && ItemBitmap <= HBMMENU_POPUP_MINIMIZE) {
      Item->GetGlyph()->LoadFromResourceName(HInstance, SystemGlyphs[ItemBitmap - HBMMENU_POPUP_CLOSE]);
    } else {
      CopyIntoGlyph(Item->GetGlyph(), Checked ? Info.hbmpChecked : Info.hbmpUnchecked);
      if (IsBitmap && Item->GetGlyph()->GetEmpty()) CopyIntoGlyph(Item->GetGlyph(), EntryBitmap);
    }
    Item->SetShortCut(TextToShortCut(ShortCutText));
    // Links are appended in menu order, so the bar menu keeps the positions of the system menu.
    TcbBarItemLink* Link = SubItem->GetItemLinks()->Add();
    Link->SetBeginGroup(BeginGroup);
    BeginGroup = false;
    Link->SetItem(Item);
  }
}

void TSystemMenuSubItem::CommandClick(TObject* Sender) {
  // Only an item sender is honoured, and nothing is sent without a window. SendMessage returns
  // once the window has handled the command.
  if (auto* Item = dynamic_cast<TcbBarItem*>(Sender); Item != nullptr && FWindow != nullptr)
    SendMessage(FWindow, WM_SYSCOMMAND, WPARAM(Item->GetTag()), 0);
}

HICON TSystemMenuSubItem::GetWindowIcon() const {
  if (FWindow == nullptr) return nullptr;
  // The small icon is asked for first and the big one only when there is no small one.
  auto Icon = reinterpret_cast<HICON>(SendMessage(FWindow, WM_GETICON, ICON_SMALL, 0));
  if (Icon == nullptr) Icon = reinterpret_cast<HICON>(SendMessage(FWindow, WM_GETICON, ICON_BIG, 0));
  if (Icon == nullptr) return nullptr;
  // Copying gives the caller an icon it can destroy without touching the window's own icon.
  // LR_COPYFROMRESOURCE lets the copy take a closer-sized image from the icon's resource where
  // there is one.
  return static_cast<HICON>(CopyImage(Icon, IMAGE_ICON, 16, 16, LR_COPYFROMRESOURCE));
}

// --- The control ----------------------------------------------------------------------------

TSystemMenuSubItemControl::TSystemMenuSubItemControl(TcbBarItemLink* ALink) : TcbBarSubItemControl(ALink) {}

bool TSystemMenuSubItemControl::CanSelect() const {
  // The item cannot be selected while its bar manager is customising. Without a manager it is
  // always selectable.
  return GetBarManager() == nullptr || !GetBarManager()->IsCustomizing();
}

// The control is sized by the system's small-icon metrics. Draw then fits the icon to whatever
// rectangle it is given.
Integer TSystemMenuSubItemControl::GetHeight() const { return GetSystemMetrics(SM_CYSMICON); }

Integer TSystemMenuSubItemControl::GetWidth() const { return GetSystemMetrics(SM_CXSMICON); }

void TSystemMenuSubItemControl::Draw(const TRect& R, Integer Kind) {
  auto* Item = dynamic_cast<TSystemMenuSubItem*>(GetItem());
  // Nothing is drawn without a parent bar, without a system-menu item, or into a rectangle of no
  // width.
  if (FParent == nullptr || Item == nullptr || R.Width() <= 0) return;
  HICON Icon = Item->GetWindowIcon();
  if (Icon == nullptr) return;
  TCanvas* Canvas = FParent->GetCanvas();
  // Makes sure the canvas has a valid handle with its objects selected before the raw GDI call
  // draws on it.
  Canvas->RequiredState(csAllValid);
  // The icon is stretched to R, and the parent's face brush fills the background behind it.
  DrawIconEx(Canvas->GetHandle(), R.Left, R.Top, Icon, R.Width(), R.Height(), 0, FParent->GetFaceBrush(), DI_NORMAL);
  // The icon is a fresh copy from GetWindowIcon on every draw, so it is destroyed here each time.
  DestroyIcon(Icon);
}

void TSystemMenuSubItemControl::DblClick() {
  auto* Item = dynamic_cast<TSystemMenuSubItem*>(GetItem());
  // The window is read before the menus are closed. The menus close even when there is no window.
  HWND Window = Item != nullptr ? Item->GetWindow() : nullptr;
  if (FParent != nullptr) FParent->HideAll();
  if (Window == nullptr) return;
  const UINT Command = MDIHost()->GetMenuDefaultItem(MDIHost()->GetSystemMenu(Window, FALSE), FALSE, 0);
  // GetMenuDefaultItem returns -1 when the system menu has no default entry. In that case nothing
  // is sent; otherwise the default command goes to the window as WM_SYSCOMMAND.
  if (Command != UINT(-1)) SendMessage(Window, WM_SYSCOMMAND, WPARAM(Command), 0);
}

}  // namespace toolbars
