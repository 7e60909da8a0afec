// The customising dialog, its two owner-drawn lists and the routines that
// show, hide and refresh it.
#include "toolbars/bar_customizing_form.h"

#include <algorithm>
#include <memory>

#include "platform/controls/msgbox.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/controls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/std_ctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_name_dialog.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

// Runs the toolbar customising dialog: the user shows or hides bars, creates, renames, deletes and
// resets them, browses commands by category and drags them onto bars, and sets the manager's menu
// and hint options. ShowCustomizingForm disables the owner forms of the registered managers, then
// creates the dialog, registers it and calls Setup, which puts the two owner-drawn lists in place
// of their placeholders, wires every handler and fills the lists. Options flow one way through
// RefreshOptions (manager to controls, under FUpdating) and back through OptionClick (control to
// manager, then a refresh). Teardown runs either from ShowCustomizingForm with Show false or from
// the destructor after a close; the shared Hiding flag stops one path from re-entering the other.
PLAT_IMPLEMENT_CLASS(TCheckListBox, TListBox, &NewComponent<TCheckListBox>)
PLAT_IMPLEMENT_CLASS(TCommandsListBox, TListBox, &NewComponent<TCommandsListBox>)
PLAT_IMPLEMENT_CLASS(TcbBarCustomizingForm, TForm, &NewComponent<TcbBarCustomizingForm>)

namespace {

// The open dialog, kept in the registry while it is up.
TcbBarCustomizingForm* TheForm() { return static_cast<TcbBarCustomizingForm*>(CustomizingForm()); }
// The windows the open dialog disabled, to enable again when it goes.
std::vector<HWND>* DisabledWindows = nullptr;
// True while a teardown runs, so a destructor or hide request started from inside that teardown
// returns at once instead of repeating it.
bool Hiding = false;

// MeasureItem returns this for every command row, whatever its index.
constexpr Integer kCommandRowHeight = 22;

// Windows destroyed while the dialog was up are skipped by IsWindow. The list is freed and nulled,
// so a second call does nothing.
void EnableDisabledWindows() {
  if (DisabledWindows == nullptr) return;
  for (HWND Wnd : *DisabledWindows)
    if (IsWindow(Wnd)) EnableWindow(Wnd, TRUE);
  delete DisabledWindows;
  DisabledWindows = nullptr;
}

// Null when no component has that name or it is not a T, so every caller checks the result.
template <class T>
T* PartOf(TComponent* Form, const char* Name) {
  return dynamic_cast<T*>(Form->FindComponent(Name));
}

// A missing control is skipped, so a layout without one of the named controls still sets up.
void SetCaptionOf(TComponent* Form, const char* Name, Integer Id) {
  if (auto* Control = dynamic_cast<TControl*>(Form->FindComponent(Name))) Control->SetText(LoadStr(Id));
}

// Puts List in the place of the placeholder list Name (bounds, parent, tab
// order) and frees the placeholder.
void ReplacePlaceholder(TComponent* Form, const char* Name, TListBox* List) {
  // If the placeholder is absent, List keeps its own bounds and parent.
  auto* Place = PartOf<TListBox>(Form, Name);
  if (Place == nullptr) return;
  List->SetBounds(Place->GetLeft(), Place->GetTop(), Place->GetWidth(), Place->GetHeight());
  List->SetParent(Place->GetParent());
  List->SetTabOrder(Place->GetTabOrder());
  delete Place;
}

}  // namespace

// --- The toolbar list -----------------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner) { SetStyle(lbOwnerDrawFixed); }

// The bar is the row's object. Out-of-range indexes, such as -1 when nothing is selected, give
// null.
TcbBar* TCheckListBox::BarAt(Integer Index) const {
  if (Index < 0 || Index >= GetItems()->GetCount()) return nullptr;
  return dynamic_cast<TcbBar*>(GetItems()->GetObject(Index));
}

// A bar whose close button is hidden cannot be shown or hidden here, so the press only beeps.
// Otherwise visibility flips, and just that row is repainted at once so its check mark follows.
void TCheckListBox::ToggleRow(Integer Index) {
  TcbBar* Bar = BarAt(Index);
  if (Bar == nullptr) return;
  if (!Bar->CloseButtonVisible()) {
    MessageBeep(0);
    return;
  }
  Bar->SetVisible(!Bar->GetVisible());
  if (HandleAllocated()) {
    const TRect R = ItemRect(Index);
    InvalidateRect(GetHandle(), &R, FALSE);
    UpdateWindow(GetHandle());
  }
}

// The check column is as wide as a row is high, so with an item height of 15 a click at x 10
// toggles and one at x 40 only selects. A double click anywhere on a row toggles.
void TCheckListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      const Integer Row = ItemAtPos(P, true);
      const bool InCheck = P.X < GetItemHeight();
      // A double click in the check column is one more press there, so two
      // quick clicks toggle twice.
      TMessage Press = Message;
      if (Message.Msg == WM_LBUTTONDBLCLK && InCheck) Press.Msg = WM_LBUTTONDOWN;
      // The base list handles the press before the toggle, as for any click.
      TListBox::Dispatch(Press);
      Message.Result = Press.Result;
      // A negative row means the point hit no row, and nothing toggles.
      if (Row >= 0 && (InCheck || Message.Msg == WM_LBUTTONDBLCLK)) ToggleRow(Row);
      return;
    }
    case WM_KEYDOWN:
      // Space toggles the selected row. The WM_CHAR that follows is swallowed so the list gets no
      // character for it.
      if (Message.WParam == VK_SPACE) {
        ToggleRow(GetItemIndex());
        return;
      }
      break;
    case WM_CHAR:
      if (Message.WParam == ' ') return;
      break;
    default:
      break;
  }
  TListBox::Dispatch(Message);
}

// Draws the row background, then repaints the check column in the window colour so a selected
// row's highlight never covers the box. The box is at most 13 px and centred: at a row height of
// 17, Size is min(13, 15) = 13 and the offset is (17 - 13) / 2 = 2. It is checked when the bar is
// visible and greyed when its close button is hidden, the same case in which ToggleRow beeps.
void TCheckListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* Canvas = GetCanvas();
  TcbBar* Bar = BarAt(Index);
  const bool Selected = State.Contains(odSelected);
  Canvas->GetBrush()->SetColor(TColor(GetSysColor(Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)));
  Canvas->FillRect(Rect);
  HDC DC = Canvas->GetHandle();
  const Integer Box = Rect.Height();
  const TRect Column{Rect.Left, Rect.Top, Rect.Left + Box, Rect.Bottom};
  FillRect(DC, &Column, GetSysColorBrush(COLOR_WINDOW));
  const Integer Size = std::min<Integer>(13, Box - 2);
  TRect Check{Column.Left + (Box - Size) / 2, Column.Top + (Box - Size) / 2, 0, 0};
  Check.Right = Check.Left + Size;
  Check.Bottom = Check.Top + Size;
  UINT Flags = DFCS_BUTTONCHECK;
  if (Bar != nullptr && Bar->GetVisible()) Flags |= DFCS_CHECKED;
  if (Bar != nullptr && !Bar->CloseButtonVisible()) Flags |= DFCS_INACTIVE;
  DrawFrameControl(DC, &Check, DFC_BUTTON, Flags);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TRect Text{Rect.Left + Box + 2, Rect.Top, Rect.Right, Rect.Bottom};
  const std::string Caption = GetItems()->Get(Index);
  // DT_NOPREFIX shows an ampersand in a caption literally.
  DrawText(DC, Caption.c_str(), int(Caption.size()), &Text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TCheckListBox::CreateWnd() { TListBox::CreateWnd(); }

// --- The command list -----------------------------------------------------------------------------

TCommandsListBox::TCommandsListBox(TComponent* AOwner) : TListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }

// Same bounds rule as BarAt. A row whose object is not a bar item gives null.
TcbBarItem* TCommandsListBox::ItemAt(Integer Index) const {
  if (Index < 0 || Index >= GetItems()->GetCount()) return nullptr;
  return dynamic_cast<TcbBarItem*>(GetItems()->GetObject(Index));
}

// Every row gets the same fixed height.
void TCommandsListBox::MeasureItem(Integer Index, Integer& Height) { Height = kCommandRowHeight; }

// The base list never sees a left press. The row is selected, and Click fires only when the
// selection changes. The list takes focus, and if DragDetect reports that the mouse left the drag
// rectangle before release, the item goes to the manager's drag.
void TCommandsListBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDOWN) {
    const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    const Integer Row = ItemAtPos(P, true);
    if (Row >= 0 && Row != GetItemIndex()) {
      SetItemIndex(Row);
      Click();
    }
    if (HandleAllocated() && ::plat::GetFocus() != GetHandle()) ::plat::SetFocus(GetHandle());
    // Row may be negative here, and then ItemAt gives null and no drag starts.
    TcbBarItem* Item = ItemAt(Row);
    const TPoint Screen = ClientToScreen(P);
    // Only a press the system takes for a drag starts dragging the command.
    if (Item != nullptr && FManager != nullptr && DragDetect(GetHandle(), Screen)) FManager->DragItem(Item, nullptr);
    Message.Result = 0;
    return;
  }
  TListBox::Dispatch(Message);
}

// Flat style uses the window colour, the manager's flat selection brush and a selection frame.
// Standard style uses the button face, the system highlight and a focus rectangle.
void TCommandsListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* Canvas = GetCanvas();
  HDC DC = Canvas->GetHandle();
  TcbBarItem* Item = ItemAt(Index);
  const bool Flat = FManager != nullptr && FManager->GetStyle() == bmsFlat;
  const bool Selected = State.Contains(odSelected);
  const COLORREF Unselected = GetSysColor(Flat ? COLOR_WINDOW : COLOR_BTNFACE);
  if (Selected && Flat) {
    FillRect(DC, &Rect, FManager->GetFlatSelBrush());
  } else {
    // The brush is made for this one fill and deleted at once. GetSysColorBrush brushes are
    // system-owned and are not deleted.
    HBRUSH BackBrush = CreateSolidBrush(Selected ? GetSysColor(COLOR_HIGHLIGHT) : Unselected);
    FillRect(DC, &Rect, BackBrush);
    DeleteObject(BackBrush);
  }
  SetBkMode(DC, TRANSPARENT);
  // A flat selection keeps button text over the flat brush. Only a standard selection uses the
  // highlight text colour.
  SetTextColor(DC, GetSysColor(Selected && !Flat ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  // Accelerator marks are stripped from item captions. A row without an item shows its list
  // string.
  std::string Caption = Item != nullptr ? StripAccelChars(Item->GetCaption()) : GetItems()->Get(Index);
  const bool IsEdit = dynamic_cast<TcbBarEdit*>(Item) != nullptr;
  if (IsEdit) {
    // The caption in its box, then the edit box to the row's end.
    SIZE Extent{};
    GetTextExtentPoint32(DC, Caption.c_str(), int(Caption.size()), &Extent);
    // A 40 px caption gives a box 51 px wide when flat and 43 px when standard. The edit box
    // starts at that edge, plus 4 px in standard style.
    TRect CaptionBox{Rect.Left, Rect.Top, Rect.Left + Extent.cx + (Flat ? 11 : 3), Rect.Bottom};
    TRect Text = CaptionBox;
    Text.Left += 2;
    DrawText(DC, Caption.c_str(), int(Caption.size()), &Text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    TRect EditBox{CaptionBox.Right + (Flat ? 0 : 4), Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2};
    FillRect(DC, &EditBox, GetSysColorBrush(COLOR_WINDOW));
    if (Flat)
      FrameRect(DC, &EditBox, GetSysColorBrush(COLOR_BTNSHADOW));
    else
      DrawEdge(DC, &EditBox, EDGE_SUNKEN, BF_RECT);
    // Combo items get a drop button at the edit box's right end. Its arrow is three one-pixel rows
    // 5, 3 and 1 px wide, narrowing downward.
    if (dynamic_cast<TCustomcbBarCombo*>(Item) != nullptr) {
      TRect Button{EditBox.Right - 14, EditBox.Top + 2, EditBox.Right - 2, EditBox.Bottom - 2};
      FillRect(DC, &Button, GetSysColorBrush(COLOR_BTNFACE));
      const TPoint Mid{(Button.Left + Button.Right) / 2, (Button.Top + Button.Bottom) / 2};
      for (Integer i = 0; i < 3; ++i) {
        const TRect Line{Mid.X - 2 + i, Mid.Y - 1 + i, Mid.X + 3 - i, Mid.Y + i};
        FillRect(DC, &Line, GetSysColorBrush(COLOR_BTNTEXT));
      }
    }
  } else {
    // A glyph column, then the caption.
    const Integer Column = Flat ? Rect.Height() : 23;
    TRect GlyphBox{Rect.Left, Rect.Top, Rect.Left + Column, Rect.Bottom};
    auto* Button = dynamic_cast<TcbBarButton*>(Item);
    TBitmap* Glyph = Button != nullptr ? Button->GetGlyph() : nullptr;
    // A selected row without a glyph leaves its column in the highlight colour.
    if (!Selected || Glyph != nullptr) FillRect(DC, &GlyphBox, GetSysColorBrush(COLOR_BTNFACE));
    if (Glyph != nullptr && !Glyph->GetEmpty()) {
      // A 16 px glyph in a 22 px column is drawn 3 px in.
      const Integer X = GlyphBox.Left + (GlyphBox.Width() - Glyph->GetWidth()) / 2;
      const Integer Y = GlyphBox.Top + (GlyphBox.Height() - Glyph->GetHeight()) / 2;
      Canvas->Draw(X, Y, Glyph);
      if (Selected && !Flat) DrawEdge(DC, &GlyphBox, BDR_RAISEDINNER, BF_RECT);
    }
    // Flat captions start row height plus 10 px from the left, 32 px at 22. Standard captions
    // start 2 px past the glyph column, 25 px.
    TRect Text{Flat ? Rect.Left + Rect.Height() + 10 : GlyphBox.Right + 2, Rect.Top, Rect.Right, Rect.Bottom};
    DrawText(DC, Caption.c_str(), int(Caption.size()), &Text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Drop-down buttons and sub-items get a right-pointing arrow 8 px from the row's right end:
    // three one-pixel columns 5, 3 and 1 px tall.
    const bool DropDown = Button != nullptr && Button->GetButtonStyle() == bsDropDown;
    if (DropDown || dynamic_cast<TCustomcbBarSubItem*>(Item) != nullptr) {
      const Integer X = Rect.Right - 8, Y = (Rect.Top + Rect.Bottom) / 2;
      for (Integer i = 0; i < 3; ++i) {
        const TRect Line{X + i, Y - 2 + i, X + i + 1, Y + 3 - i};
        FillRect(DC, &Line, GetSysColorBrush(COLOR_BTNTEXT));
      }
    }
  }
  if (Selected && Flat) DrawSelectionFrame(DC, Rect);
  // The focus rectangle is drawn only in standard style, inset 2 px.
  if (State.Contains(odFocused) && !Flat) {
    const TRect Focus{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2};
    DrawFocusRect(DC, &Focus);
  }
}

// --- The form -------------------------------------------------------------------------------------

TcbBarCustomizingForm::~TcbBarCustomizingForm() {
  // The slot is cleared only while it still names this dialog. ShowCustomizingForm clears it
  // itself before deleting.
  if (TheForm() == this) SetCustomizingForm(nullptr);
  // Inside ShowCustomizingForm's teardown, that routine re-enables the windows and calls the hide
  // handler itself.
  if (Hiding) return;
  // While set, a hide request made from the handler below returns at once.
  Hiding = true;
  EnableDisabledWindows();
  try {
    // The manager is touched only while it is still listed in BarManagers, so one no longer
    // registered is never called.
    if (FManager != nullptr && BarManagers != nullptr && BarManagers->IndexOf(FManager) >= 0) {
      FManager->SetCustomizing(false);
      if (FManager->OnHideCustomizingForm) FManager->OnHideCustomizingForm(FManager);
    }
  } catch (...) {
    // Nothing may leave a destructor: a handler's failure goes where the
    // application's failures go.
    HandleControlException(this);
  }
  Hiding = false;
}

// Called once, after creation and before Show. Manager must not be null. Every control lookup is
// by name and tolerates a missing control.
void TcbBarCustomizingForm::Setup(TcbBarManager* Manager) {
  FManager = Manager;
  FPages = PartOf<TPageControl>(this, "PageControl");
  GetFont()->SetName(Manager->GetFont()->GetName());
  GetFont()->SetCharset(Manager->GetFont()->GetCharset());
  SetCaption(LoadStr(kStrCustomize));
  SetCaptionOf(this, "tsToolbars", kStrToolbarsPage);
  SetCaptionOf(this, "tsCommands", kStrCommandsPage);
  SetCaptionOf(this, "tsOptions", kStrOptionsPage);
  SetCaptionOf(this, "LabelToolbars", kStrToolbarsLabel);
  SetCaptionOf(this, "BToolbarAdd", kStrNewBar);
  SetCaptionOf(this, "BToolbarRename", kStrRenameBar);
  SetCaptionOf(this, "BToolbarDelete", kStrDeleteBar);
  SetCaptionOf(this, "BToolbarReset", kStrResetBar);
  SetCaptionOf(this, "BClose", kStrClose);
  SetCaptionOf(this, "LabelCategories", kStrCategoriesLabel);
  SetCaptionOf(this, "LabelCommands", kStrCommandsLabel);
  SetCaptionOf(this, "LabelDescription", kStrDescription);
  SetCaptionOf(this, "GroupPersonalized", kStrPersonalizedMenus);
  SetCaptionOf(this, "CBMenusShowRecentItemsFirst", kStrRecentItemsFirst);
  SetCaptionOf(this, "CBShowFullMenusAfterDelay", kStrFullMenusAfterDelay);
  SetCaptionOf(this, "BResetUsageData", kStrResetUsageData);
  SetCaptionOf(this, "GroupOther", kStrOther);
  // The standard and enhanced option panels carry paired controls, and each pair shares one
  // caption.
  for (const char* Name : {"CBLargeIcons", "CBLargeIconsStd"}) SetCaptionOf(this, Name, kStrLargeIcons);
  for (const char* Name : {"CBHint", "CBHintStd"}) SetCaptionOf(this, Name, kStrShowToolTips);
  for (const char* Name : {"CBShortCutsInHints", "CBShortCutsInHintsStd"})
    SetCaptionOf(this, Name, kStrShortCutsInToolTips);
  for (const char* Name : {"LabelMenuAnimations", "LabelMenuAnimationsStd"})
    SetCaptionOf(this, Name, kStrMenuAnimations);

  // Texts measured in the manager's font.
  TCanvas* Measure = GetCanvas();
  // Widths and heights below are measured in the manager's font, so buttons fit the captions they
  // show.
  Measure->GetFont()->Assign(Manager->GetFont());
  if (auto* Close = PartOf<TButton>(this, "BClose")) {
    // The button is the text width plus 49 and sits 8 px from the panel's right edge. A 30 px
    // caption gives width 79 and left at client width minus 87.
    const Integer W = Measure->TextWidth(StripAccelChars(Close->GetCaption())) + 49;
    if (TWinControl* Panel = Close->GetParent())
      Close->SetBounds(Panel->GetClientWidth() - 8 - W, Close->GetTop(), W, Close->GetHeight());
    Close->OnClick = [this](TObject*) { this->Close(); };
  }
  if (auto* Help = PartOf<TBitBtn>(this, "BHelp"))
    Help->OnClick = [this](TObject*) {
      if (FManager == nullptr) return;
      // The handler may free the manager's form, and this dialog with it.
      plat::TFreeWatch Watch(this);
      if (FManager->OnHelpButtonClick) FManager->OnHelpButtonClick(FManager);
      // A help context of 0 means no help request.
      if (!Watch.Freed() && FManager != nullptr && FManager->GetHelpContext() != 0)
        BarHelpRequest(HELP_CONTEXT, intptr_t(FManager->GetHelpContext()));
    };
  RefreshHelpButton();

  // The form owns the list, so the list is freed with it. FManager is set before the list paints
  // anything.
  FToolbars = new TCheckListBox(this);
  FToolbars->SetName("LBToolbars");
  FToolbars->FManager = Manager;
  ReplacePlaceholder(this, "LBToolbarsPlace", FToolbars);
  // A "0" text height of 13 gives rows 15 px high, which still fit the full 13 px check box.
  FToolbars->SetItemHeight(Measure->TextHeight("0") + 2);
  FToolbars->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::ToolbarListClick);
  if (auto* Label = PartOf<TLabel>(this, "LabelToolbars")) Label->SetFocusControl(FToolbars);
  if (auto* Reset = PartOf<TButton>(this, "BToolbarReset")) {
    // The reset button is shown only when the manager can reset bars.
    Reset->SetVisible(Manager->CanReset());
    Reset->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::ResetToolbar);
  }
  if (auto* New = PartOf<TButton>(this, "BToolbarAdd"))
    New->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::NewToolbar);
  if (auto* Rename = PartOf<TButton>(this, "BToolbarRename"))
    Rename->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::RenameToolbar);
  if (auto* Delete = PartOf<TButton>(this, "BToolbarDelete"))
    Delete->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::DeleteToolbar);

  FCommands = new TCommandsListBox(this);
  FCommands->SetName("LCommands");
  FCommands->FManager = Manager;
  ReplacePlaceholder(this, "LCommandsPlace", FCommands);
  FCommands->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::CommandClick);
  if (auto* Label = PartOf<TLabel>(this, "LabelCommands")) Label->SetFocusControl(FCommands);
  // The categories list is the designed control itself, not a replacement. It may be null, and
  // every use checks.
  FCategories = PartOf<TListBox>(this, "LCategories");
  if (FCategories != nullptr) FCategories->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::CategoryClick);

  if (auto* Reset = PartOf<TButton>(this, "BResetUsageData")) {
    Reset->SetWidth(Measure->TextWidth(StripAccelChars(Reset->GetCaption())) + 17);
    Reset->OnClick = [this](TObject*) {
      if (FManager != nullptr) FManager->ResetUsageData();
    };
  }
  // "" is the enhanced panel's pair and "Std" the standard one. Each combo moves right to keep a
  // 10 px gap after its label and is sized to its widest entry plus 54.
  for (const char* Pair : {"", "Std"}) {
    auto* Label = PartOf<TLabel>(this, (std::string("LabelMenuAnimations") + Pair).c_str());
    auto* List = PartOf<TComboBox>(this, (std::string("ComboBoxMenuAnimations") + Pair).c_str());
    if (List == nullptr) continue;
    if (Label != nullptr && List->GetLeft() < Label->GetLeft() + Label->GetWidth() + 10)
      List->SetLeft(Label->GetLeft() + Label->GetWidth() + 10);
    Integer Widest = 0;
    List->GetItems()->Clear();
    // The entries are added in this order because RefreshOptions and OptionClick convert directly
    // between list index and the animation setting.
    for (Integer Id : {kStrAnimationNone, kStrAnimationRandom, kStrAnimationUnfold, kStrAnimationSlide}) {
      List->GetItems()->Add(LoadStr(Id));
      Widest = std::max(Widest, Measure->TextWidth(LoadStr(Id)));
    }
    List->SetWidth(Widest + 54);
    List->OnChange = TNotifyEvent(this, &TcbBarCustomizingForm::OptionClick);
  }
  for (const char* Name : {"CBMenusShowRecentItemsFirst", "CBShowFullMenusAfterDelay", "CBLargeIcons", "CBHint",
                           "CBShortCutsInHints", "CBLargeIconsStd", "CBHintStd", "CBShortCutsInHintsStd"})
    if (auto* Box = PartOf<TCheckBox>(this, Name)) Box->OnClick = TNotifyEvent(this, &TcbBarCustomizingForm::OptionClick);

  // The toolbars: the first visible bar's row is selected.
  TcbBars* Bars = Manager->GetBars();
  Integer First = -1;
  // Hidden bars get no row. The first visible bar's row is selected, or -1 when none is visible.
  for (Integer i = 0; Bars != nullptr && i < Bars->GetCount(); ++i) {
    TcbBar* Bar = Bars->GetItem(i);
    if (Bar->GetHidden()) continue;
    const Integer Row = FToolbars->GetItems()->AddObject(Bar->GetCaption(), Bar);
    if (First < 0 && Bar->GetVisible()) First = Row;
  }
  FToolbars->SetItemIndex(First);
  // Called directly to set the button states for the initial selection.
  ToolbarListClick(nullptr);
  // The categories that are shown.
  if (FCategories != nullptr) {
    TStrings* Categories = Manager->GetCategories();
    // Only visible categories get rows, so a row number is not a manager category index.
    // CategoryClick converts it with VisibleCategoryIndex.
    for (Integer i = 0; Categories != nullptr && i < Categories->GetCount(); ++i)
      if (Manager->CategoryVisible(i)) FCategories->GetItems()->Add(Categories->Get(i));
    FCategories->SetItemIndex(FCategories->GetItems()->GetCount() > 0 ? 0 : -1);
    CategoryClick(nullptr);
  }
  ApplyStyle();
  RefreshOptions();
  // Set last, after the dialog is fully built.
  OnClose = TCloseEvent(this, &TcbBarCustomizingForm::CloseHandler);
}

// Glyph and visibility follow the manager's current settings. The button's handler is set in
// Setup.
void TcbBarCustomizingForm::RefreshHelpButton() {
  auto* Help = PartOf<TBitBtn>(this, "BHelp");
  if (Help == nullptr || FManager == nullptr) return;
  Help->SetGlyph(FManager->GetHelpButtonGlyph());
  Help->SetVisible(FManager->GetShowHelpButton());
}

void TcbBarCustomizingForm::ApplyStyle() {
  if (FManager == nullptr || FCommands == nullptr) return;
  // The list background matches the unselected colour DrawItem uses for the same style.
  FCommands->SetColor(FManager->GetStyle() == bmsFlat ? clWindow : clBtnFace);
  FCommands->Invalidate();
}

// Setting a check box or combo index can fire OnClick or OnChange, and FUpdating makes OptionClick
// ignore those. Only the panel for the current style is visible.
void TcbBarCustomizingForm::RefreshOptions() {
  if (FManager == nullptr) return;
  FUpdating = true;
  const bool Standard = FManager->GetStyle() == bmsStandard;
  if (auto* Panel = PartOf<TPanel>(this, "StandardOptionsPanel")) Panel->SetVisible(Standard);
  if (auto* Panel = PartOf<TPanel>(this, "EnhancedOptionsPanel")) Panel->SetVisible(!Standard);
  auto Check = [this](const char* Name, bool Value, bool Enabled) {
    if (auto* Box = PartOf<TCheckBox>(this, Name)) {
      Box->SetChecked(Value);
      Box->SetEnabled(Enabled);
    }
  };
  Check("CBMenusShowRecentItemsFirst", FManager->GetMenusShowRecentItemsFirst(), true);
  // The delay option is enabled only while recent items come first.
  Check("CBShowFullMenusAfterDelay", FManager->GetShowFullMenusAfterDelay(), FManager->GetMenusShowRecentItemsFirst());
  Check("CBLargeIcons", FManager->GetLargeIcons(), true);
  Check("CBLargeIconsStd", FManager->GetLargeIcons(), true);
  Check("CBHint", FManager->GetShowHint(), true);
  Check("CBHintStd", FManager->GetShowHint(), true);
  // On the enhanced panel the shortcut option follows the hint option. Its standard copy stays
  // enabled.
  Check("CBShortCutsInHints", FManager->GetShowShortCutInHint(), FManager->GetShowHint());
  Check("CBShortCutsInHintsStd", FManager->GetShowShortCutInHint(), true);
  for (const char* Name : {"ComboBoxMenuAnimations", "ComboBoxMenuAnimationsStd"})
    if (auto* List = PartOf<TComboBox>(this, Name)) List->SetItemIndex(Integer(FManager->GetMenuAnimations()));
  FUpdating = false;
}

// The sender is identified by its name, so both copies of an option write the same setting. The
// refresh afterwards updates the other copy and the dependent enabled states.
void TcbBarCustomizingForm::OptionClick(TObject* Sender) {
  if (FUpdating || FManager == nullptr) return;
  auto* Box = dynamic_cast<TCheckBox*>(Sender);
  const std::string Name = Sender != nullptr ? static_cast<TComponent*>(Sender)->GetName() : std::string();
  if (auto* List = dynamic_cast<TComboBox*>(Sender)) {
    // A combo with no selection, index -1, changes nothing.
    if (List->GetItemIndex() >= 0) FManager->SetMenuAnimations(TcbBarMenuAnimations(List->GetItemIndex()));
  } else if (Box != nullptr) {
    const bool On = Box->GetChecked();
    if (Name == "CBMenusShowRecentItemsFirst") {
      FManager->SetMenusShowRecentItemsFirst(On);
    } else if (Name == "CBShowFullMenusAfterDelay") {
      FManager->SetShowFullMenusAfterDelay(On);
    } else if (Name == "CBLargeIcons" || Name == "CBLargeIconsStd") {
      FManager->SetLargeIcons(On);
    } else if (Name == "CBHint" || Name == "CBHintStd") {
      FManager->SetShowHint(On);
    } else if (Name == "CBShortCutsInHints" || Name == "CBShortCutsInHintsStd") {
      FManager->SetShowShortCutInHint(On);
    }
  }
  RefreshOptions();
}

// Rename needs a bar that is not predefined. Delete also needs its close button to be visible.
// Reset needs the bar's own CanReset. With no selection all three are disabled.
void TcbBarCustomizingForm::ToolbarListClick(TObject* Sender) {
  TcbBar* Bar = FToolbars != nullptr ? FToolbars->BarAt(FToolbars->GetItemIndex()) : nullptr;
  const bool Own = Bar != nullptr && !Bar->GetPredefined();
  if (auto* Rename = PartOf<TButton>(this, "BToolbarRename")) Rename->SetEnabled(Own);
  if (auto* Delete = PartOf<TButton>(this, "BToolbarDelete")) Delete->SetEnabled(Own && Bar->CloseButtonVisible());
  if (auto* Reset = PartOf<TButton>(this, "BToolbarReset")) Reset->SetEnabled(Bar != nullptr && Bar->CanReset());
}

void TcbBarCustomizingForm::NewToolbar(TObject* Sender) {
  if (FManager == nullptr) return;
  // ShowNameDialog edits Name in place. A false result means cancel, and then no bar is made.
  std::string Name = FManager->GetBars()->UniqueBarName(LoadStr(kStrCustomBarName));
  if (!ShowNameDialog(Name, false, 0, nullptr, FManager)) return;
  TcbBar* Bar = FManager->GetBars()->Add();
  Bar->SetCaption(Name);
  // Floating beside the dialog, inside the work area.
  const TRect Area = GetWorkAreaAt(TPoint{GetLeft(), GetTop()});
  // The bar floats 50 px left of the dialog. If that falls past the work area's left edge, it goes
  // 10 px right of the dialog instead: a dialog at left 30 over an area starting at 0 gives -20,
  // so the bar goes to the right.
  Integer Left = GetLeft() - 50;
  if (Left < Area.Left) Left = GetLeft() + GetWidth() + 10;
  // A dialog above the work area puts the bar 10 px below the area's top.
  const Integer Top = GetTop() < Area.Top ? Area.Top + 10 : GetTop();
  Bar->SetFloatLeft(Left);
  Bar->SetFloatTop(Top);
  Bar->SetDockingStyle(dsNone);
  Bar->SetVisible(true);
  const Integer Row = FToolbars->GetItems()->AddObject(Name, Bar);
  FToolbars->SetItemIndex(Row);
  ToolbarListClick(nullptr);
}

void TcbBarCustomizingForm::RenameToolbar(TObject* Sender) {
  const Integer Row = FToolbars->GetItemIndex();
  TcbBar* Bar = FToolbars->BarAt(Row);
  if (Bar == nullptr) return;
  std::string Name = Bar->GetCaption();
  if (!ShowNameDialog(Name, false, 1, Bar, FManager)) return;
  // The selection is set again after the row's string is replaced.
  FToolbars->GetItems()->Put(Row, Name);
  FToolbars->SetItemIndex(Row);
  Bar->SetCaption(Name);
  ToolbarListClick(nullptr);
}

void TcbBarCustomizingForm::DeleteToolbar(TObject* Sender) {
  const Integer Row = FToolbars->GetItemIndex();
  TcbBar* Bar = FToolbars->BarAt(Row);
  if (Bar == nullptr) return;
  // The caption is only ever an argument of the format.
  const std::string Question = Format(LoadStr(kStrDeleteBarQuestion), {FToolbars->GetItems()->Get(Row)});
  if (Application->MessageBox(Question, Application->GetTitle(), MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  // With three rows, deleting row 2 selects row 1, and deleting the only row leaves -1. The bar is
  // deleted last, once no row refers to it.
  FToolbars->GetItems()->Delete(Row);
  const Integer Count = FToolbars->GetItems()->GetCount();
  FToolbars->SetItemIndex(Row < Count ? Row : Count - 1);
  ToolbarListClick(nullptr);
  delete Bar;
}

void TcbBarCustomizingForm::ResetToolbar(TObject* Sender) {
  // The bar's own reset asks first and rebuilds it from the form's
  // description.
  if (TcbBar* Bar = FToolbars->BarAt(FToolbars->GetItemIndex())) Bar->ResetWithConfirmation();
}

void TcbBarCustomizingForm::CategoryClick(TObject* Sender) {
  // The command rows are rebuilt for the selected category. With no category selected the list
  // stays empty. The description is cleared because no command is selected yet.
  FCommands->GetItems()->Clear();
  if (FCategories != nullptr && FCategories->GetItemIndex() >= 0 && FManager != nullptr) {
    std::vector<TcbBarItem*> Items;
    FManager->GetVisibleItemsByCategory(FManager->VisibleCategoryIndex(FCategories->GetItemIndex()), Items);
    for (TcbBarItem* Item : Items) FCommands->GetItems()->AddObject(Item->GetCaption(), Item);
  }
  if (auto* Description = PartOf<TLabel>(this, "LDescription")) Description->SetCaption("");
}

void TcbBarCustomizingForm::CommandClick(TObject* Sender) {
  // Clears the manager's selected item whenever a command is chosen here.
  if (FManager != nullptr) FManager->SetSelectedItem(nullptr);
  TcbBarItem* Item = FCommands->ItemAt(FCommands->GetItemIndex());
  if (auto* Description = PartOf<TLabel>(this, "LDescription"))
    Description->SetCaption(Item != nullptr ? Item->GetDescription() : std::string());
}

// Closing and ShowCustomizingForm with Show false reach the same teardown through the destructor.
void TcbBarCustomizingForm::CloseHandler(TObject* Sender, TCloseAction& Action) {
  // Freed once the handlers now running have returned; its destructor ends
  // customising.
  Action = caFree;
}

void TcbBarCustomizingForm::Dispatch(TMessage& Message) {
  // The base form handles the message first.
  TForm::Dispatch(Message);
  // Only WM_ACTIVATE is forwarded. Its LParam is the other window in the activation change, and no
  // message is sent when that window is the owner form itself.
  if (Message.Msg != WM_ACTIVATE || FManager == nullptr) return;
  TCustomForm* Owner = FManager->GetOwnerForm();
  if (Owner == nullptr || !Owner->HandleAllocated()) return;
  // The manager's form keeps the active look of its caption with the
  // dialog.
  if (reinterpret_cast<HWND>(Message.LParam) != Owner->GetHandle())
    SendMessage(Owner->GetHandle(), WM_ACTIVATE, Message.WParam, Message.LParam);
}

// --- The routines ---------------------------------------------------------------------------------

void ShowCustomizingForm(TcbBarManager* Manager, bool Show) {
  // Show builds and opens the dialog. Otherwise any open dialog is torn down.
  if (Manager == nullptr) return;
  if (Show) {
    // While a dialog is open, another show request does nothing.
    if (TheForm() != nullptr) return;
    if (Manager->OnShowCustomizingForm) {
      // The handler may free the manager's form: no dialog then.
      if (!Survives(Manager, [&] { Manager->OnShowCustomizingForm(Manager); })) return;
    }
    // A fresh list records which owner forms this dialog disables.
    delete DisabledWindows;
    DisabledWindows = new std::vector<HWND>();
    for (Integer i = 0; BarManagers != nullptr && i < BarManagers->GetCount(); ++i) {
      TCustomForm* Form = BarManagers->GetManager(i)->GetOwnerForm();
      // Forms already disabled are not recorded, so they stay disabled when the dialog goes.
      if (Form == nullptr || !Form->HandleAllocated() || !IsWindowEnabled(Form->GetHandle())) continue;
      EnableWindow(Form->GetHandle(), FALSE);
      DisabledWindows->push_back(Form->GetHandle());
    }
    // The dialog is registered before Setup and shown after it.
    auto* Form = TCustomForm::Create<TcbBarCustomizingForm>(Manager->GetOwnerForm());
    SetCustomizingForm(Form);
    Form->Setup(Manager);
    Form->Show();
    return;
  }
  // A hide request made during a teardown already running returns here.
  if (Hiding) return;
  Hiding = true;
  EnableDisabledWindows();
  TcbBarCustomizingForm* Form = TheForm();
  // Cleared before the delete, so the destructor finds the slot empty and, with Hiding set,
  // returns at once.
  SetCustomizingForm(nullptr);
  delete Form;
  Hiding = false;
  // Runs after Hiding is cleared, and runs even when no dialog was open, because deleting a null
  // form does nothing.
  if (Manager->OnHideCustomizingForm) Manager->OnHideCustomizingForm(Manager);
}

// Every row holding Bar gets the bar's current caption, keeping the selection, then updated button
// states and a repaint of the row. Does nothing when no dialog is open.
void CustomizingBarChanged(TcbBar* Bar) {
  if (TheForm() == nullptr || TheForm()->GetToolbarList() == nullptr) return;
  TCheckListBox* List = TheForm()->GetToolbarList();
  for (Integer i = 0; i < List->GetItems()->GetCount(); ++i) {
    if (List->BarAt(i) != Bar) continue;
    if (List->GetItems()->Get(i) != Bar->GetCaption()) {
      const Integer Selected = List->GetItemIndex();
      List->GetItems()->Put(i, Bar->GetCaption());
      List->SetItemIndex(Selected);
    }
    TheForm()->ToolbarListClick(nullptr);
    if (List->HandleAllocated()) {
      const TRect R = List->ItemRect(i);
      InvalidateRect(List->GetHandle(), &R, FALSE);
    }
  }
}

// Repaints the command list and rereads options and style, as after a change to the manager's
// settings.
void RefreshCustomizingForm() {
  if (TheForm() == nullptr) return;
  TheForm()->GetCommandList()->Invalidate();
  TheForm()->RefreshOptions();
  TheForm()->ApplyStyle();
}

}  // namespace toolbars
