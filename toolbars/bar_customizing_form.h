// The program-wide modeless "Customize" dialog, TcbBarCustomizingForm: its
// Toolbars page (a check list of the bars with New, Rename, Delete and
// Reset), its Commands page (categories and an owner-drawn command list
// that commands are dragged from) and its Options page (the manager's
// options); read from its form description; and the routines that show,
// hide and refresh it.
//
// Implemented in bar_customizing_form.cpp.
#pragma once

#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/std_lists.h"
#include "toolbars/bar_types.h"

namespace plat {
class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TPageControl;
class TPanel;
}  // namespace plat

namespace toolbars {

using plat::TMessage;

// The toolbar list: a check column as wide as a row is high, then the bar's
// caption; the row's object is the bar.
class TCheckListBox : public plat::TListBox {
  PLAT_DECLARE_CLASS(TCheckListBox, plat::TListBox)
  explicit TCheckListBox(plat::TComponent* AOwner);
  TcbBar* BarAt(Integer Index) const;
  // Shows or hides the row's bar, or beeps when it cannot be closed.
  void ToggleRow(Integer Index);
  void Dispatch(TMessage& Message) override;
  TcbBarManager* FManager = nullptr;

 protected:
  void CreateWnd() override;
  void DrawItem(Integer Index, const TRect& Rect, plat::TOwnerDrawState State) override;
};

// The command list: rows of 22 pixels, the row's object is the item; a
// press that the system reports as a drag starts dragging the command.
class TCommandsListBox : public plat::TListBox {
  PLAT_DECLARE_CLASS(TCommandsListBox, plat::TListBox)
  explicit TCommandsListBox(plat::TComponent* AOwner);
  TcbBarItem* ItemAt(Integer Index) const;
  void Dispatch(TMessage& Message) override;
  TcbBarManager* FManager = nullptr;

 protected:
  void DrawItem(Integer Index, const TRect& Rect, plat::TOwnerDrawState State) override;
  void MeasureItem(Integer Index, Integer& Height) override;
};

class TcbBarCustomizingForm : public plat::TForm {
  PLAT_DECLARE_CLASS(TcbBarCustomizingForm, plat::TForm)
  using plat::TForm::TForm;
  ~TcbBarCustomizingForm() override;

  // Builds the pages for Manager (captions, lists, options).
  void Setup(TcbBarManager* Manager);
  TcbBarManager* GetBarManager() const { return FManager; }
  TCheckListBox* GetToolbarList() const { return FToolbars; }
  TCommandsListBox* GetCommandList() const { return FCommands; }
  plat::TListBox* GetCategoryList() const { return FCategories; }
  plat::TPageControl* GetPageControl() const { return FPages; }
  // Child controls by their names in the description.
  plat::TComponent* Part(const char* Name) const { return FindComponent(Name); }

  void ToolbarListClick(TObject* Sender);
  void CategoryClick(TObject* Sender);
  void CommandClick(TObject* Sender);
  void NewToolbar(TObject* Sender);
  void RenameToolbar(TObject* Sender);
  void DeleteToolbar(TObject* Sender);
  void ResetToolbar(TObject* Sender);
  void RefreshOptions();
  void ApplyStyle();
  void RefreshHelpButton();
  void Dispatch(TMessage& Message) override;

 private:
  void OptionClick(TObject* Sender);
  void CloseHandler(TObject* Sender, plat::TCloseAction& Action);

  TcbBarManager* FManager = nullptr;
  TCheckListBox* FToolbars = nullptr;
  TCommandsListBox* FCommands = nullptr;
  plat::TListBox* FCategories = nullptr;
  plat::TPageControl* FPages = nullptr;
  bool FUpdating = false;
};

// Shows (Show true) or hides the customising dialog of Manager; the dialog
// while it is open is CustomizingForm() (bar_registry.h).
void ShowCustomizingForm(TcbBarManager* Manager, bool Show);
// The row of Bar in the toolbar list follows its caption and check box.
void CustomizingBarChanged(TcbBar* Bar);
// After a Style change: the command list, the options and the look.
void RefreshCustomizingForm();

}  // namespace toolbars
