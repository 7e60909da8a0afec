// The image-tag dialog (gif_html_code_form.h).
#include "editor/gif_html_code_form.h"

#include <memory>

#include "editor/editor_messages.h"
#include "platform/forms/clipbrd.h"
#include "platform/forms/dialogs.h"
#include "platform/rtl/published.h"
#include "platform/rtl/sysutils.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmGifHTMLCode, TForm, &NewComponent<TfrmGifHTMLCode>)

std::string EscapeHtmlAttribute(const std::string& Text) {
  // Only '"', '<' and '>' are replaced, so '&' and single quotes pass as typed; for example a"b<c
  // becomes a&quot;b&lt;c.
  std::string Result;
  Result.reserve(Text.size());
  for (char C : Text) {
    switch (C) {
      case '"': Result += "&quot;"; break;
      case '<': Result += "&lt;"; break;
      case '>': Result += "&gt;"; break;
      default: Result += C; break;
    }
  }
  return Result;
}

// '&' is replaced before the attribute escaping runs; in the other order the '&' of "&quot;" would
// become "&amp;quot;". For example a&b".gif becomes a&amp;b&quot;.gif.
std::string EscapeHtmlName(const std::string& Name) {
  std::string Result;
  Result.reserve(Name.size());
  for (char C : Name) Result += C == '&' ? std::string("&amp;") : std::string(1, C);
  return EscapeHtmlAttribute(Result);
}

std::string BuildImageTag(const std::string& FileName, Integer Width, Integer Height,
                          const std::string& Link, const std::string& Hint,
                          const std::string& Border) {
  // An empty hint or border leaves its attribute out altogether; the border text goes in as typed
  // and escaped, with no check that it is a number.
  const std::string Alt = Hint.empty() ? "" : Format(" alt=\"%s\"", {EscapeHtmlAttribute(Hint)});
  const std::string Edge =
      Border.empty() ? "" : Format(" border=\"%s\"", {EscapeHtmlAttribute(Border)});
  // Height comes before width, matching the placeholders; for example x.gif at 40 x 30 with no
  // link, hint or border gives <img src="x.gif" height="30" width="40">.
  std::string Code = Format("<img src=\"%s\" height=\"%d\" width=\"%d\"%s%s>",
                            {EscapeHtmlName(FileName), Height, Width, Alt, Edge});
  // The tag goes inside the anchor unchanged because it is already escaped; only the link is
  // escaped here.
  if (!Link.empty()) Code = Format("<a href=\"%s\">%s</a>", {EscapeHtmlAttribute(Link), Code});
  return Code;
}

void TfrmGifHTMLCode::FormShow(TObject* Sender) {
  // The file name is only shown: the first focus goes to the first box
  // that takes typing.
  if (GetActiveControl() == nullptr && txtLink->CanFocus()) SetActiveControl(txtLink);
  // Builds the code for the first time, from the size and name that ShowGifHtmlCode set before
  // showing.
  txtLinkChange(Sender);
}

void TfrmGifHTMLCode::txtLinkChange(TObject* Sender) {
  // Each call rebuilds the whole tag from the four edits, replacing whatever the memo held.
  txtHTML->SetText(BuildImageTag(txtFileName->GetText(), ImageWidth, ImageHeight,
                                 txtLink->GetText(), txtHint->GetText(), txtBorder->GetText()));
}

void TfrmGifHTMLCode::btnCopyClick(TObject* Sender) {
  const std::string Code = txtHTML->GetText();
  if (Code.empty()) return;
  // The memo's text is copied as it stands rather than rebuilt, so it is what the user sees.
  Clipboard()->SetAsText(Code);
  MessageDlg(sHtmlCopied, mtInformation, TMsgDlgButtons{mbOK});
}

// ShowGifHtmlCode does not read the result, so closing with mrOk changes nothing else.
void TfrmGifHTMLCode::btnCancelClick(TObject* Sender) { SetModalResult(mrOk); }

void ShowGifHtmlCode(const std::string& FileName, Integer Width, Integer Height) {
  std::unique_ptr<TfrmGifHTMLCode> Dialog(TCustomForm::Create<TfrmGifHTMLCode>(Application));
  // Size and name are set before ShowModal, because FormShow builds the first code from them.
  Dialog->ImageWidth = Width;
  Dialog->ImageHeight = Height;
  Dialog->txtFileName->SetText(FileName);
  Dialog->ShowModal();
}

void RegisterGifHtmlCode() {
  using F = TfrmGifHTMLCode;
  RegisterFields(F::StaticClass(), {
                                       PublishedField("grpAttributes", &F::grpAttributes),
                                       PublishedField("txtFileName", &F::txtFileName),
                                       PublishedField("txtLink", &F::txtLink),
                                       PublishedField("txtHint", &F::txtHint),
                                       PublishedField("txtBorder", &F::txtBorder),
                                       PublishedField("udBorder", &F::udBorder),
                                       PublishedField("txtHTML", &F::txtHTML),
                                       PublishedField("btnCopy", &F::btnCopy),
                                       PublishedField("btnCancel", &F::btnCancel),
                                   });
  // Each name ties a handler to the event that names it in the form description.
  RegisterMethods(F::StaticClass(),
                  {
                      PublishedMethod<TNotifyEvent>("FormShow", &F::FormShow),
                      PublishedMethod<TNotifyEvent>("txtLinkChange", &F::txtLinkChange),
                      PublishedMethod<TNotifyEvent>("btnCopyClick", &F::btnCopyClick),
                      PublishedMethod<TNotifyEvent>("btnCancelClick", &F::btnCancelClick),
                  });
  RegisterClass(F::StaticClass());
}

void UnregisterGifHtmlCode() {
  UnRegisterClass(TfrmGifHTMLCode::StaticClass());
  UnRegisterPublished(TfrmGifHTMLCode::StaticClass());
}

}  // namespace editor
