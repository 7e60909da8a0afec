// The framework's list controls over the LISTBOX and COMBOBOX window
// classes: TCustomListBox/TListBox (a single-selection list, standard or
// owner-drawn with fixed or variable rows) and TCustomComboBox/TComboBox
// (simple, drop-down, drop-down list and the two owner-draw kinds).
//
// Items are kept in the window while there is one, so every change passes
// through the control's WndProc as the window's own message (LB_ADDSTRING,
// CB_ADDSTRING...), where a descendant can act on it; without a window, and
// while the window is re-made, the control keeps them itself. Setting
// ItemIndex from code fires nothing; a user's choice fires Click (and, for
// a combo box, Change).
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/control_canvas.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/units.h"

namespace plat {

// The state of an item being drawn, bit for bit the window's ODS_ flags.
enum TOwnerDrawStateItem : uint8_t {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit,
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
// The state of a WM_DRAWITEM's itemState.
TOwnerDrawState OwnerDrawStateOf(UINT ItemState);

using TDrawItemEvent =
    TEvent<void(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, Integer Index, Integer& Height)>;

enum TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomListBox, TWinControl)
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;

  // The texts, each with an object (not owned) kept as the item's data.
  TStrings* GetItems() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  Integer GetCount() const { return FItems->GetCount(); }
  // -1: none.
  Integer GetItemIndex();
  void SetItemIndex(Integer Value);
  Integer GetTopIndex();
  void SetTopIndex(Integer Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TListBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  // The row height: the window's for standard lists, else the owner-draw
  // height (variable rows start from it).
  Integer GetItemHeight();
  virtual void SetItemHeight(Integer Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  // Tab stops every TabWidth dialog units; 0 shows tabs as they are.
  Integer GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(Integer Value);
  // Draws and measures with the control's font during owner drawing.
  TCanvas* GetCanvas() const { return FCanvas; }

  // The item at a client point; with Existing, -1 off the items, else the
  // count (the place after the last item) inside the client area.
  Integer ItemAtPos(const TPoint& Pos, bool Existing);
  // The item's rectangle; the one after the last item for Index = Count.
  TRect ItemRect(Integer Index);
  void Clear() { FItems->Clear(); }

  void Dispatch(TMessage& Message) override;

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // Owner drawing: OnDrawItem, or the text on the filled row.
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(Integer Index, Integer& Height);

 private:
  TStrings* FItems;
  // The items while there is no window.
  TStringList* FSaveItems;
  Integer FSaveItemIndex = -1;
  Integer FSaveTopIndex = 0;
  TControlCanvas* FCanvas;
  TBorderStyle FBorderStyle = bsSingle;
  TListBoxStyle FStyle = lbStandard;
  Integer FItemHeight = 16;
  Integer FTabWidth = 0;
  bool FSorted = false;
};

class TListBox : public TCustomListBox {
  PLAT_DECLARE_CLASS(TListBox, TCustomListBox)
  using TCustomListBox::TCustomListBox;
};

enum TComboBoxStyle : uint8_t {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable,
};

class TCustomComboBox : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomComboBox, TWinControl)
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TStrings* GetItems() const { return FItems; }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  // -1: none. Setting it fires nothing.
  Integer GetItemIndex();
  void SetItemIndex(Integer Value);
  TComboBoxStyle GetStyle() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  // Typed text limit of the edit part; 0: none.
  Integer GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer Value);
  // The most rows the dropped list shows before it scrolls.
  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer Value) { FDropDownCount = Value; }
  Integer GetItemHeight();
  virtual void SetItemHeight(Integer Value);
  bool GetDroppedDown();
  void SetDroppedDown(bool Value);
  // The selection in the edit part.
  Integer GetSelStart();
  void SetSelStart(Integer Value);
  Integer GetSelLength();
  void SetSelLength(Integer Value);
  void SelectAll();
  TCanvas* GetCanvas() const { return FCanvas; }
  // The edit part (simple and drop-down kinds) and a simple box's list;
  // nil without them.
  HWND GetEditHandle() const { return FEditHandle; }
  HWND GetListHandle() const { return FListHandle; }
  void Clear();

  bool Focused() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // The messages of the edit part and of a simple box's list pass here
  // first (ComboWnd is the part, ComboProc its own procedure): the
  // control's key events, focus tracking, then the part's procedure.
  virtual void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc);
  // A change of the text by the user (typing or a choice); fires OnChange.
  virtual void Change();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(Integer Index, Integer& Height);

 private:
  void EditWndProc(TMessage& Message);
  void ListWndProc(TMessage& Message);
  // Sizes the dropped list for DropDownCount rows.
  void AdjustDropDown();
  TStrings* FItems;
  TStringList* FSaveItems;
  Integer FSaveIndex = -1;
  TControlCanvas* FCanvas;
  TComboBoxStyle FStyle = csDropDown;
  TEditCharCase FCharCase = ecNormal;
  Integer FItemHeight = 16;
  Integer FMaxLength = 0;
  Integer FDropDownCount = 8;
  bool FSorted = false;
  HWND FEditHandle = nullptr;
  HWND FListHandle = nullptr;
  WNDPROC FEditInstance;
  WNDPROC FListInstance;
  WNDPROC FDefEditProc = nullptr;
  WNDPROC FDefListProc = nullptr;
};

class TComboBox : public TCustomComboBox {
  PLAT_DECLARE_CLASS(TComboBox, TCustomComboBox)
  using TCustomComboBox::TCustomComboBox;
};

// Registers the list classes and their published properties.
const TUnitInfo* StdListsUnit();

}  // namespace plat
