// TWsCustomComboBox and TWsComboBox: the widget set's combo box over the
// platform's. Drop-down lists search their items as the user types (the
// typed prefix is forgotten 1500 ms after the last key); the drop-down
// style completes the typed text to the first item it begins, with the
// completed tail selected, through the edit part's messages. AllowEdit
// False keeps the text to items; ReadOnly shows no button and takes no
// clicks; the frame, a flat drop button and the colours by state are
// painted over the platform's own painting. Texts are UTF-8 and every
// step of the typed text is a whole code point.
#pragma once

#include <string>

#include "platform/forms/forms_fwd.h"
#include "platform/forms/std_lists.h"
#include "widgets/ws_common.h"
#include "widgets/ws_frame_controller.h"

namespace widgets {

using TWsDeleteComboItemEvent = TEvent<void(TObject* Sender, void* Item)>;

class TWsCustomComboBox : public TCustomComboBox {
  PLAT_DECLARE_CLASS(TWsCustomComboBox, TCustomComboBox)
  explicit TWsCustomComboBox(TComponent* AOwner);
  ~TWsCustomComboBox() override;

  bool GetAllowEdit() const { return FAllowEdit; }
  void SetAllowEdit(bool Value) { FAllowEdit = Value; }
  bool GetAutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool Value) { FAutoComplete = Value; }
  bool GetAutoDropDown() const { return FAutoDropDown; }
  void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
  bool GetBeepOnInvalidKey() const { return FBeepOnInvalidKey; }
  void SetBeepOnInvalidKey(bool Value) { FBeepOnInvalidKey = Value; }
  bool GetKeepSearchCase() const { return FKeepSearchCase; }
  void SetKeepSearchCase(bool Value) { FKeepSearchCase = Value; }
  bool GetTabOnEnter() const { return FTabOnEnter; }
  void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool Value);
  Integer GetDropDownWidth() const { return FDropDownWidth; }
  virtual void SetDropDownWidth(Integer Value);
  // The typed prefix the search and the completion work on.
  const std::string& GetSearchText() const { return FSearchText; }

  TColor GetNormalColor() const { return FFrameLink.GetNormalColor(); }
  TColor GetDisabledColor() const { return Frame().DisabledColor; }
  virtual void SetDisabledColor(TColor Value);
  TColor GetFocusColor() const { return Frame().FocusColor; }
  virtual void SetFocusColor(TColor Value);
  bool GetFlatButtons() const { return Frame().FlatButtons; }
  virtual void SetFlatButtons(bool Value);
  TColor GetFlatButtonColor() const { return Frame().FlatButtonColor; }
  virtual void SetFlatButtonColor(TColor Value);
  TColor GetFrameColor() const { return Frame().FrameColor; }
  virtual void SetFrameColor(TColor Value);
  TColor GetFrameHotColor() const { return Frame().FrameHotColor; }
  virtual void SetFrameHotColor(TColor Value);
  bool GetFrameHotTrack() const { return Frame().FrameHotTrack; }
  // On: the frame becomes visible and, unless loading, framed all round.
  virtual void SetFrameHotTrack(bool Value);
  TFrameStyle GetFrameHotStyle() const { return Frame().FrameHotStyle; }
  virtual void SetFrameHotStyle(TFrameStyle Value);
  TSides GetFrameSides() const { return Frame().FrameSides; }
  virtual void SetFrameSides(TSides Value);
  TFrameStyle GetFrameStyle() const { return Frame().FrameStyle; }
  virtual void SetFrameStyle(TFrameStyle Value);
  bool GetFrameVisible() const { return Frame().FrameVisible; }
  // The frame replaces the three-dimensional border.
  virtual void SetFrameVisible(bool Value);
  TFramingPreference GetFramingPreference() const { return Frame().FramingPreference; }
  virtual void SetFramingPreference(TFramingPreference Value);
  TWsFrameController* GetFrameController() const { return FFrameLink.Get(); }
  virtual void SetFrameController(TWsFrameController* Value);
  virtual bool UseStyledFrame();

  // The first item the text begins, ignoring case; -1 for none or an
  // empty text.
  virtual Integer FindItem(const std::string& Text);
  // The item equal to Text, or -1.
  virtual Integer IndexOfText(const std::string& Text);
  // Sets Text without completing it.
  virtual void AssignText(const std::string& Value);

  // The flag of the focus the control last entered.
  bool Focused() override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnMatch;
  TNotifyEvent OnNotInList;
  TNotifyEvent OnSelEndOk;
  TNotifyEvent OnSelEndCancel;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TWsDeleteComboItemEvent OnDeleteItem;

 protected:
  virtual void UpdateColors();
  virtual void UpdateFrame(bool ChangeMouseOver, bool Value);
  // Beeps when BeepOnInvalidKey.
  virtual void InvalidKey();
  // The list styles' search: the first item Text begins is selected and
  // Text becomes the search text; no item beeps and changes nothing.
  virtual void SearchList(const std::string& Text, TMessage& Message);
  // The drop-down style's completion of Text to the first item it begins,
  // the completed tail selected; false when no item begins so.
  virtual bool AutoCompleteText(const std::string& Text);
  virtual void DeleteItem(void* Item);
  void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) override;
  void KeyPress(char& Key) override;
  void CloseUp() override;
  void CreateWnd() override;
  void DestroyWnd() override;
  bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) override;
  // Reads the obsolete FrameFlat, FrameFocusStyle and FrameFlatStyle.
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The edit part's typing, for the drop-down style's completion.
  void EditKeyDown(TMessage& Message, bool& Swallow, bool& PasteFollows);
  void EditChar(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc, bool& Swallow,
                bool& PasteFollows);
  // A list style's typed character.
  bool ListChar(TMessage& Message);
  void SearchTimerFired(TObject* Sender);
  void RestartSearchTimer();
  void TextChanged();
  void PaintOver();
  // An owner-drawn item: highlighted and boxed when selected.
  void DrawOwnerItem(TMessage& Message);
  bool HasEditPart() const;
  bool IsListStyle() const;
  bool Loading() const { return GetComponentState().Contains(csLoading); }
  TWsFrameSettings& Frame() { return FFrameLink.Frame(); }
  const TWsFrameSettings& Frame() const { return FFrameLink.Frame(); }
  void SelectBy(Integer Index);
  void MouseHot(TMessage& Message, bool Value);
  bool PointerInside();
  void TrackPart(TMessage& Message, HWND ComboWnd);

  TTimer* FSearchTimer;
  std::string FSearchText;
  bool FSearching = false;
  bool FAllowEdit = true;
  bool FAutoComplete = true;
  bool FAutoDropDown = false;
  bool FBeepOnInvalidKey = true;
  bool FKeepSearchCase = false;
  bool FReadOnly = false;
  bool FTabOnEnter = false;
  Integer FDropDownWidth = 0;
  Integer FSavedDropDownWidth = 0;
  TWsFrameControllerLink FFrameLink;
  bool FFocused = false;
  bool FMouseOver = false;
  bool FSkipCompletion = false;
  bool FEscapeClosedList = false;
  bool FEnterPressed = false;
  bool FSysKeyDown = false;
};

class TWsComboBox : public TWsCustomComboBox {
  PLAT_DECLARE_CLASS(TWsComboBox, TWsCustomComboBox)
  using TWsCustomComboBox::TWsCustomComboBox;
  // Only owner-drawn styles have an item height of their own.
  void SetItemHeight(Integer Value) override;
};

}  // namespace widgets
