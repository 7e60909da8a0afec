// TClipboard: the window system's clipboard as an object. Open and Close
// nest, so several formats go on in one opening; each setter opens around
// itself and empties the clipboard first unless it is already open. Text
// is UTF-8 here and Unicode text on the clipboard; pictures go through
// their SaveToClipboardFormat, so a document may put its own format beside
// a bitmap.
#pragma once

#include <string>

#include "platform/rtl/persist.h"
#include "platform/user/user.h"

namespace plat {

class TClipboard : public TPersistent {
  PLAT_DECLARE_CLASS(TClipboard, TPersistent)
  TClipboard() = default;
  ~TClipboard() override;

  // Raises EOutOfResources "Cannot open clipboard" when another thread
  // holds it.
  void Open();
  void Close();
  void Clear();
  bool HasFormat(Word Format);
  Integer GetFormatCount();
  Word GetFormats(Integer Index);
  std::string GetAsText();
  void SetAsText(const std::string& Value);
  // The block or object held under Format (kept by the clipboard), nil
  // when none.
  HANDLE GetAsHandle(Word Format);
  // The clipboard takes Value over.
  void SetAsHandle(Word Format, HANDLE Value);
  // A graphic (or a picture's graphic) onto the clipboard.
  void Assign(TPersistent* Source) override;

 protected:
  // Into a picture (a format its classes read, registered formats first;
  // none raises EInvalidGraphic) or a bitmap.
  void AssignTo(TPersistent* Dest) override;

 private:
  // Opens, and empties on the first opening.
  void Adding();

  Integer FOpenRefCount = 0;
  bool FEmptied = false;
};

// The application's clipboard object, made on first use.
TClipboard* Clipboard();
// Puts a new clipboard object in place (nil: none) and returns the old
// one, which the caller frees.
TClipboard* SetClipboard(TClipboard* NewClipboard);

}  // namespace plat
