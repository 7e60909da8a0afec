// TfrmGifHTMLCode, the dialog "HTML Code": an image tag for the
// animation's file, with an optional link around it and optional
// alternative text and border, rebuilt on every change of those edits and
// copied to the clipboard on request. The typed texts and the file name go
// into the attributes with '"', '<' and '>' escaped, so they cannot break
// the tag; '&' stays, so entities a user types still work. Read from its
// form description.
#pragma once

#include <string>

#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "widgets/ws_button.h"
#include "widgets/ws_panel.h"

namespace editor {

using namespace plat;

// Text with '"', '<' and '>' as "&quot;", "&lt;" and "&gt;"; an entity
// the user typed stays one.
std::string EscapeHtmlAttribute(const std::string& Text);
// A file's name as an attribute: every '&' too ("&amp;"), since a name is
// never markup.
std::string EscapeHtmlName(const std::string& Name);
// <img src="FileName" height="Height" width="Width"[ alt="Hint"][ border="Border"]>,
// inside <a href="Link">...</a> when Link is not empty; every text escaped.
std::string BuildImageTag(const std::string& FileName, Integer Width, Integer Height,
                          const std::string& Link, const std::string& Hint,
                          const std::string& Border);

class TfrmGifHTMLCode : public TForm {
  PLAT_DECLARE_CLASS(TfrmGifHTMLCode, TForm)
  using TForm::TForm;

  widgets::TWsGroupBox* grpAttributes = nullptr;
  TEdit* txtFileName = nullptr;
  TEdit* txtLink = nullptr;
  TEdit* txtHint = nullptr;
  TEdit* txtBorder = nullptr;
  TUpDown* udBorder = nullptr;
  TMemo* txtHTML = nullptr;
  widgets::TWsButton* btnCopy = nullptr;
  widgets::TWsButton* btnCancel = nullptr;

  // The animation's size, given by the caller.
  Integer ImageWidth = 0;
  Integer ImageHeight = 0;

  // The code is there as soon as the dialog shows.
  void FormShow(TObject* Sender);
  // OnChange of the link, hint and border edits: the code again.
  void txtLinkChange(TObject* Sender);
  // The code to the clipboard, and the user told; nothing for an empty memo.
  void btnCopyClick(TObject* Sender);
  // "Close": closes with OK.
  void btnCancelClick(TObject* Sender);
};

// Command "Get HTML Code...": the dialog for the file name (without its
// folder; empty when untitled) and the animation's size, modal, then freed.
void ShowGifHtmlCode(const std::string& FileName, Integer Width, Integer Height);

void RegisterGifHtmlCode();
void UnregisterGifHtmlCode();

}  // namespace editor
