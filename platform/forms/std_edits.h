// The framework's edit controls over the EDIT window class: TCustomEdit
// (single-line text with selection, clipboard, limit, read-only, password
// and case styles, the modified flag and OnChange), TEdit (it published),
// TCustomMaskEdit (the base of the widget set's edits: a validation step on
// leaving, whose failure raises EDBEditError) and TMemo (multi-line text
// with Lines, scroll bars and word wrap).
//
// OnChange fires once for every change of the text: typed, pasted, or set
// from code (the window's EN_CHANGE; without a window, the text change
// itself).
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/forms.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/units.h"

namespace plat {

enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomEdit, TWinControl)
  explicit TCustomEdit(TComponent* AOwner);

  // Selects the whole text when the control is entered (single line only).
  bool GetAutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value) { FAutoSelect = Value; }
  // The height follows the font (a single-line edit with a border).
  void SetAutoSize(bool Value) override;
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TEditCharCase GetCharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase Value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  // 0: no limit.
  Integer GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer Value);
  bool GetOEMConvert() const { return FOEMConvert; }
  void SetOEMConvert(bool Value);
  // '\0': the text shows as it is.
  char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Whether the user changed the text since it was last set or cleared.
  bool GetModified();
  void SetModified(bool Value);

  // The selection in bytes of the text; a length of -1 selects to the end.
  Integer GetSelStart();
  void SetSelStart(Integer Value);
  Integer GetSelLength();
  void SetSelLength(Integer Value);
  std::string GetSelText();
  // Replaces the selection (the window's undo can take it back).
  void SetSelText(const std::string& Value);

  void Clear();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  void ClearUndo();
  bool CanUndo();
  void SelectAll();

  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnChange;

 protected:
  // After every change of the text; fires OnChange.
  virtual void Change();
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override { return false; }
  // Sets the height from the font (when AutoSize and the style allow it).
  void AdjustHeight();
  void UpdateHeight();

  TBorderStyle FBorderStyle = bsSingle;
  TEditCharCase FCharCase = ecNormal;
  Integer FMaxLength = 0;
  char FPasswordChar = '\0';
  bool FAutoSelect = true;
  bool FHideSelection = true;
  bool FOEMConvert = false;
  bool FReadOnly = false;
  bool FModified = false;
  // While the window is made, its first text is no change.
  bool FCreating = false;
};

class TEdit : public TCustomEdit {
  PLAT_DECLARE_CLASS(TEdit, TCustomEdit)
  using TCustomEdit::TCustomEdit;
};

// The edit the widget set builds on: on leaving, ValidateEdit checks the
// text; a failure keeps the focus in the edit and raises through
// ValidateError.
class TCustomMaskEdit : public TCustomEdit {
  PLAT_DECLARE_CLASS(TCustomMaskEdit, TCustomEdit)
  using TCustomEdit::TCustomEdit;
  // Checks the text; the base accepts any text. Descendants call
  // ValidateError on a refusal.
  virtual void ValidateEdit() {}
  void Dispatch(TMessage& Message) override;

 protected:
  // Beeps and raises EDBEditError with the edit's refusal text.
  virtual void ValidateError();
};

class TCustomMemo;

// The lines of a memo: its text split at its line breaks ("\r\n" or a
// lone "\n"), whatever the word wrap shows on screen. A break at the very
// end starts no further line.
class TMemoStrings : public TStrings {
  PLAT_DECLARE_CLASS(TMemoStrings, TStrings)
  explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
  std::string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::string& S) override;
  int32_t GetCount() const override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  std::string GetText() const override;
  void SetText(const std::string& Text) override;

 private:
  // Replaces bytes [From, To) of the memo's text with S.
  void Replace(size_t From, size_t To, const std::string& S);
  TCustomMemo* FMemo;
};

class TCustomMemo : public TCustomEdit {
  PLAT_DECLARE_CLASS(TCustomMemo, TCustomEdit)
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyPress(char& Key) override;

 private:
  TStrings* FLines;
  TAlignment FAlignment = taLeftJustify;
  TScrollStyle FScrollBars = ssNone;
  bool FWantReturns = true;
  bool FWantTabs = false;
  bool FWordWrap = true;
};

class TMemo : public TCustomMemo {
  PLAT_DECLARE_CLASS(TMemo, TCustomMemo)
  using TCustomMemo::TCustomMemo;
};

// Registers the edit classes and their published properties.
const TUnitInfo* StdEditsUnit();

}  // namespace plat
