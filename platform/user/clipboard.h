// The clipboard: formats held as global memory blocks (text, registered
// formats) or drawing objects (CF_BITMAP, CF_PALETTE), owned by the
// clipboard once set. Text is shared with the desktop through the backend;
// registered formats stay in the process.
#pragma once

#include "platform/rtl/clipboard_formats.h"
#include "platform/user/user.h"

namespace plat {

enum : UINT {
  CF_TEXT = 1,
  CF_METAFILEPICT = 3,
  CF_OEMTEXT = 7,
  CF_DIB = 8,
  CF_PALETTE = 9,
  CF_UNICODETEXT = 13,
  CF_ENHMETAFILE = 14,
  CF_HDROP = 15,
};

// Opens for the calling thread (hWndNewOwner may be nil); FALSE while
// another thread holds it open.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Frees what the clipboard holds; the opener becomes the owner.
BOOL EmptyClipboard();
// The clipboard takes hMem over (a global memory block, or the bitmap or
// palette for CF_BITMAP and CF_PALETTE). Text is CF_TEXT (Windows-1252
// bytes) or CF_UNICODETEXT (UTF-16 units); each is made from the other on
// request. Returns hMem, nil when the clipboard is not open.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard keeps what it returns; nil when the format is absent or
// the clipboard is not open.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();

}  // namespace plat
