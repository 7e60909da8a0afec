// TSWFHTMLFrm, the dialog "HTML to insert for Flash Movies": the
// object-and-embed block for a movie just written, from the program's
// template (the movie's size twice and its escaped name twice), shown in a
// read-only memo that does not wrap and copied to the clipboard on
// request. Read from its form description.
#pragma once

#include <string>

#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "widgets/ws_button.h"

namespace editor {

using namespace plat;

// Where the block sends a browser for the player; the project's own.
inline constexpr const char* kPlayerInstallAddress = "https://zandrel.invalid/player/install.cab";
inline constexpr const char* kPlayerDownloadAddress = "https://zandrel.invalid/player/";

// The block for a movie of Width x Height named FileName (without its
// folder), lines ending in CR LF; the player loops the movie when
// LoopForever (an animation that plays for ever), else plays it once (a
// movie of a counted animation stops by itself after its plays).
std::string BuildFlashHtml(Integer Width, Integer Height, const std::string& FileName,
                           bool LoopForever = false);

class TSWFHTMLFrm : public TForm {
  PLAT_DECLARE_CLASS(TSWFHTMLFrm, TForm)
  using TForm::TForm;

  TLabel* lblInfo = nullptr;
  TMemo* mmoFlash = nullptr;
  widgets::TWsButton* BitBtn1 = nullptr;
  widgets::TWsButton* btnClose = nullptr;

  // "Copy &HTML to Clipboard": the memo's text to the clipboard, and the
  // user told; nothing for an empty memo.
  void BitBtn1Click(TObject* Sender);
};

// Shows the block for the movie, modal, then frees the dialog; AddHint
// adds the reminder to change the name and size to the label. Enter and
// Escape close it, the focus in the block's text too.
void ShowFlashHtml(Integer Width, Integer Height, bool AddHint, const std::string& FileName,
                   bool LoopForever = false);

void RegisterSwfHtml();
void UnregisterSwfHtml();

}  // namespace editor
