// The Flash snippet dialog (swf_html_form.h).
#include "editor/swf_html_form.h"

#include <memory>

#include "platform/forms/cursor_scope.h"
#include "editor/editor_messages.h"
#include "editor/gif_html_code_form.h"
#include "platform/forms/clipbrd.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TSWFHTMLFrm, TForm, &NewComponent<TSWFHTMLFrm>)

namespace {

void ReplaceAll(std::string& Text, const std::string& From, const std::string& To) {
  // The search goes on past the text just put in, so a To that holds From is not replaced again.
  // For example, "a\nb" with "\n" to "\r\n" becomes "a\r\nb", and the next search starts at 1 + 2
  // = 3.
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
}

std::string FlashTemplate() {
  TResourceStream Stream(HInstance, "FLASHHTML", RT_RCDATA);
  // The string is sized to the whole resource, which is then read into it in one go.
  std::string Text(static_cast<size_t>(Stream.GetSize()), '\0');
  Stream.ReadBuffer(Text.data(), static_cast<Integer>(Text.size()));
  // Lines end in CR LF, as a page's text is pasted on every system.
  ReplaceAll(Text, "\r\n", "\n");
  while (!Text.empty() && Text.back() == '\n') Text.pop_back();
  ReplaceAll(Text, "\n", "\r\n");
  return Text;
}

}  // namespace

std::string BuildFlashHtml(Integer Width, Integer Height, const std::string& FileName,
                           bool LoopForever) {
  const std::string Name = EscapeHtmlName(FileName);
  // The placeholders take, in order, the width, the height, the escaped name twice, then the width
  // and height again.
  std::string Code = Format(FlashTemplate(), {Width, Height, Name, Name, Width, Height});
  // The addresses go in after the numbers, so no '%' in them can count as
  // a placeholder.
  ReplaceAll(Code, "@PLAYER_INSTALL@", kPlayerInstallAddress);
  ReplaceAll(Code, "@PLAYER_DOWNLOAD@", kPlayerDownloadAddress);
  // The placeholder becomes the literal true or false that the player reads.
  ReplaceAll(Code, "@LOOP@", LoopForever ? "true" : "false");
  return Code;
}

void TSWFHTMLFrm::BitBtn1Click(TObject* Sender) {
  const std::string Code = mmoFlash->GetText();
  // An empty memo copies nothing and shows no message.
  if (Code.empty()) return;
  Clipboard()->SetAsText(Code);
  ShowMessage(sFlashHtmlCopied);
}

void ShowFlashHtml(Integer Width, Integer Height, bool AddHint, const std::string& FileName,
                   bool LoopForever) {
  // The unique_ptr frees the dialog once ShowModal returns, or if building it throws.
  std::unique_ptr<TSWFHTMLFrm> Dialog;
  {
    // The hourglass lasts only while the dialog is built and filled; the scope ends before
    // ShowModal, so the user reads the block with the normal cursor.
    TCursorScope Busy(crHourGlass);
    Dialog.reset(TCustomForm::Create<TSWFHTMLFrm>(Application));
    // The hint is appended to the caption the form description gives.
    if (AddHint) Dialog->lblInfo->SetCaption(Dialog->lblInfo->GetCaption() + sFlashHint);
    Dialog->mmoFlash->SetText(BuildFlashHtml(Width, Height, FileName, LoopForever));
    // The text is only read: Enter and Escape close the dialog wherever
    // the focus is.
    Dialog->mmoFlash->SetWantReturns(false);
  }
  Dialog->ShowModal();
}

void RegisterSwfHtml() {
  using F = TSWFHTMLFrm;
  // These names must match the form description's controls.
  RegisterFields(F::StaticClass(), {
                                       PublishedField("lblInfo", &F::lblInfo),
                                       PublishedField("mmoFlash", &F::mmoFlash),
                                       PublishedField("BitBtn1", &F::BitBtn1),
                                       PublishedField("btnClose", &F::btnClose),
                                   });
  RegisterMethods(F::StaticClass(),
                  {PublishedMethod<TNotifyEvent>("BitBtn1Click", &F::BitBtn1Click)});
  RegisterClass(F::StaticClass());
}

void UnregisterSwfHtml() {
  UnRegisterClass(TSWFHTMLFrm::StaticClass());
  UnRegisterPublished(TSWFHTMLFrm::StaticClass());
}

}  // namespace editor
