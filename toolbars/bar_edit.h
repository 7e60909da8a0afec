// Window items put a real edit window on a bar: TcbBarWindowItem (a Text
// value and the window's events), TcbBarEdit (caption, width, maximum
// length) and the combo items built on it (TCustomcbBarCombo with its
// drop-down mechanics, TcbBarCustomCombo with its own list, TcbBarCombo
// with its strings and index); their controls keep the field painted while
// inactive and, when activated, place a subclassed "EDIT" window over it
// (TcbBarWinControl, TcbBarEditControl, TCustomcbBarComboControl,
// TcbBarComboControl). The list is TcbBarDropDownListBox
// (bar_drop_down_list.h).
//
// Implemented in bar_edit.cpp (the window and edit items),
// bar_edit_control.cpp (the in-place window controls) and bar_combo.cpp
// (the combo items, their controls and the list).
#pragma once

#include <string>

#include "platform/forms/forms_fwd.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"

namespace plat {
struct TMessage;
}  // namespace plat

namespace toolbars {

// A window procedure (the platform's WNDPROC).
using TcbWindowProcedure = plat::LRESULT (*)(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM);

using TcbBarKeyEvent = TEvent<void(TObject* Sender, Word& Key, plat::TShiftState Shift)>;
using TcbBarKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;

class TcbBarWindowItem : public TcbBarItem {
  PLAT_DECLARE_CLASS(TcbBarWindowItem, TcbBarItem)
  explicit TcbBarWindowItem(TComponent* AOwner);

  const std::string& GetText() const { return FText; }
  virtual void SetText(const std::string& Value);
  bool CanClicked() const override { return false; }
  // The pressed link whose window control has the focus, or nil.
  TcbBarItemLink* ActiveLink() const;
  // The text being edited, or Text.
  std::string CurText() const;
  bool GetHideEditor() const { return FHideEditor; }

  virtual void DoChange();
  virtual void DoCurChange();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void DoKeyDown(Word& Key, plat::TShiftState Shift);
  virtual void DoKeyPress(char& Key);
  virtual void DoKeyUp(Word& Key, plat::TShiftState Shift);

  TNotifyEvent OnChange;
  TNotifyEvent OnCurChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TcbBarKeyEvent OnKeyDown;
  TcbBarKeyEvent OnKeyUp;
  TcbBarKeyPressEvent OnKeyPress;

 protected:
  bool FHideEditor = false;
  std::string FText;
};

class TcbBarEdit : public TcbBarWindowItem {
  PLAT_DECLARE_CLASS(TcbBarEdit, TcbBarWindowItem)
  explicit TcbBarEdit(TComponent* AOwner);

  Integer GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer Value) { FMaxLength = Value < 0 ? 0 : Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  Integer GetWidth() const { return FWidth; }
  // Clamped to 20..600.
  void SetWidth(Integer Value);

  bool CanAccelerate(TcbBarItemLink* Link) const override;
  virtual void DrawValue(plat::TCanvas* Canvas, const TRect& R, TcbBarItemLink* Link);
  virtual void WidthChanged();
  bool ComboDroppedDown() const;

 protected:
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  bool FShowCaption = false;
  Integer FWidth = 100;
};

class TCustomcbBarCombo : public TcbBarEdit {
  PLAT_DECLARE_CLASS(TCustomcbBarCombo, TcbBarEdit)
  explicit TCustomcbBarCombo(TComponent* AOwner);

  bool GetShowEditor() const { return !FHideEditor; }
  void SetShowEditor(bool Value) { FHideEditor = !Value; }
  virtual bool CheckKeyForDropDownWindow(Word Key, plat::TShiftState Shift);
  virtual plat::HWND GetDropDownWindow();
  virtual void InitDropDownWindow() {}
  virtual void AfterDropDown() {}
  virtual void CloseUp();
  // Shows the drop-down window at the screen point (X, Y), kept on the
  // work area of the monitor there.
  virtual void DropDown(Integer X, Integer Y);
  void FitDropDownPosition(Integer& X, Integer& Y);

  TcbBarCheckKeyForDropDownWindowEvent OnCheckKeyForDropDownWindow;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDropDown;
  TcbBarGetDropDownWindowEvent OnGetDropDownWindow;
};

class TcbBarCustomCombo : public TCustomcbBarCombo {
  PLAT_DECLARE_CLASS(TcbBarCustomCombo, TCustomcbBarCombo)
  explicit TcbBarCustomCombo(TComponent* AOwner);
  ~TcbBarCustomCombo() override;

  Integer GetDropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(Integer Value) { FDropDownCount = Value; }
  Integer GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer Value) { FDropDownWidth = Value; }
  Integer GetItemHeight() const { return FItemHeight; }
  void SetItemHeight(Integer Value) { FItemHeight = Value; }
  Integer GetItemIndex() const { return FItemIndex; }
  virtual void SetItemIndex(Integer Value);
  plat::TStrings* GetItems() const;
  void SetItems(plat::TStrings* Value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TcbBarDropDownListBox* GetList() const { return FList; }

  void SetText(const std::string& Value) override;
  void DrawValue(plat::TCanvas* Canvas, const TRect& R, TcbBarItemLink* Link) override;
  bool CheckKeyForDropDownWindow(Word Key, plat::TShiftState Shift) override;
  plat::HWND GetDropDownWindow() override;
  void InitDropDownWindow() override;
  void AfterDropDown() override;
  void CloseUp() override;
  void DropDown(Integer X, Integer Y) override;
  void DoCurChange() override;
  virtual void DrawItem(Integer Index, const TRect& R, Cardinal State);
  virtual plat::TCanvas* GetCanvas() const;
  // The list's width: DropDownWidth, or the field's editor part and the
  // widest entry; plus the frame and, for more entries than DropDownCount,
  // a scroll bar.
  virtual Integer CalcDropDownWidth();
  virtual void MeasureItem(Integer Index, Integer& Height);
  virtual void MeasureItemWidth(Integer Index, Integer& Width);
  Integer GetItemHeightOf(Integer Index);
  // The first entry with the longest common prefix (ignoring case); -1.
  Integer FindItem(const std::string& Text) const;
  // The active combo control's index follows its editor text, and an open
  // list its index.
  void SyncList();

  TcbBarDrawItemEvent OnDrawItem;
  TcbBarMeasureItemEvent OnMeasureItem;

 protected:
  void ItemsChanged(TObject* Sender);

  Integer FDropDownCount = 8;
  Integer FDropDownWidth = 0;
  bool FDrawingValue = false;
  Integer FItemHeight = 0;
  Integer FItemIndex = -1;
  plat::TStringList* FItems;
  TcbBarDropDownListBox* FList = nullptr;
  bool FSorted = false;
  plat::TCanvas* FValueCanvas = nullptr;
};

class TcbBarCombo : public TcbBarCustomCombo {
  PLAT_DECLARE_CLASS(TcbBarCombo, TcbBarCustomCombo)
  explicit TcbBarCombo(TComponent* AOwner);
};

// Keeps a child window of the platform's edit class over the editor part
// of its field while active, hidden while inactive; the window's messages
// pass through WndProc first.
class TcbBarWinControl : public TcbBarItemControl {
  PLAT_DECLARE_CLASS(TcbBarWinControl, TcbBarItemControl)
  explicit TcbBarWinControl(TcbBarItemLink* ALink);
  ~TcbBarWinControl() override;

  bool CanClicked() const override;
  // A click on the field activates it and keeps the chain open (on a
  // rotated vertical toolbar it is a button).
  bool CloseMenusOnClick() const override { return CanClicked(); }
  void ControlInactivate(bool Immediately) override;
  void ControlPress(bool ByMouse) override;
  // The descendants make the window first; this subclasses it.
  virtual void CreateWindow();
  virtual void DestroyWindow();
  // The whole text of the window (empty without one).
  virtual std::string GetEditText() const;
  // Shows the window over the editor part with the focus, or hides it and
  // gives the focus back.
  virtual void SetFocused(bool Active);
  virtual void SetEditText(const std::string& Text);
  TRect GetEditRect() const;
  bool GetFocused() const { return FFocused; }
  plat::HWND GetWindow() const { return FWindow; }

 protected:
  virtual void WndProc(plat::TMessage& Message);
  // The window's own procedure for Message.
  void CallPrevWndProc(plat::TMessage& Message);
  // Drops the WM_CHAR messages waiting for the window.
  void RemovePendingChars();
  TcbBarWindowItem* WindowItem() const;
  // Whether Control is still one of Parent's: application code that ran
  // meanwhile (the item's handlers) may have freed the item with its
  // controls. Static, so that nothing of a freed control is touched.
  static bool BelongsTo(const TcbBarItemControl* Control, TCustomcbBarControl* Parent);

  bool FFocused = false;
  bool FSettingText = false;
  plat::HWND FWindow = nullptr;
  Integer FSysKeyCount = 0;
  plat::HWND FPrevFocus = nullptr;
  TRect FEditRect;
  TcbWindowProcedure FPrevWndProc = nullptr;
  TcbWindowProcedure FInstance = nullptr;
};

class TcbBarEditControl : public TcbBarWinControl {
  PLAT_DECLARE_CLASS(TcbBarEditControl, TcbBarWinControl)
  explicit TcbBarEditControl(TcbBarItemLink* ALink);
  void ControlPress(bool ByMouse) override;
  bool DrawSelected() const override;
  Integer GetHeight() const override;
  Integer GetMinWidth() const override;
  Integer GetWidth() const override;
  void Draw(const TRect& R, Integer Kind) override;
  void CreateWindow() override;
  void SetFocused(bool Active) override;
  void SetEditText(const std::string& Text) override;
  virtual void WidthChanged();
  bool ShowsCaption() const;
  Integer GetCaptionWidth() const;

 protected:
  void WndProc(plat::TMessage& Message) override;
  // The parts of Draw; each takes its part off R.
  void DrawEditCaption(TRect& R, bool Selected);
  void DrawEditFrame(TRect& R, bool Selected);
  void DrawEditValue(const TRect& R);
};

class TCustomcbBarComboControl : public TcbBarEditControl {
  PLAT_DECLARE_CLASS(TCustomcbBarComboControl, TcbBarEditControl)
  explicit TCustomcbBarComboControl(TcbBarItemLink* ALink);
  void ControlInactivate(bool Immediately) override;
  void Draw(const TRect& R, Integer Kind) override;
  virtual void SetDroppedDown(bool Value);
  bool GetDroppedDown() const { return FDroppedDown; }
  TRect GetButtonRect() const { return FButtonRect; }

 protected:
  void WndProc(plat::TMessage& Message) override;
  void DrawDropDownButton(const TRect& R, bool Selected);

  TRect FButtonRect;
  bool FDroppedAtPress = false;
  bool FDroppedDown = false;
};

class TcbBarComboControl : public TCustomcbBarComboControl {
  PLAT_DECLARE_CLASS(TcbBarComboControl, TCustomcbBarComboControl)
  explicit TcbBarComboControl(TcbBarItemLink* ALink);
  Integer GetItemIndex() const { return FItemIndex; }
  // Shows entry Index in the editor (the item's Text outside the entries).
  void SetItemIndex(Integer Index);
  // Only the index, the editor keeping what was typed.
  void StoreItemIndex(Integer Index) { FItemIndex = Index; }
  void SetFocused(bool Active) override;

 protected:
  void WndProc(plat::TMessage& Message) override;

 private:
  Integer FItemIndex = -1;
};

}  // namespace toolbars
