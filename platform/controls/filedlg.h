// The file open and save dialogs: a modal window over its owner listing a
// folder (sub-folders first, then the files the chosen filter matches;
// hidden names only when asked), with a file name box, the filter list and
// an optional read-only box. GetOpenFileName and GetSaveFileName return
// TRUE with the chosen path (or, for several files, the folder and the
// names) in lpstrFile, FALSE after Cancel, Esc, the close box, or a
// failure that CommDlgExtendedError names. Names are UTF-8 and compared
// as they are (letter case counts). Tests answer the dialog through
// SetFileDialogHook. On the desktop, when a desktop portal answers on the
// session bus, the desktop's own file chooser is shown instead (same
// filters, folder, name and multiple selection) and its choice comes back
// the same way.
#pragma once

#include <functional>

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;
inline constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner = nullptr;
  // Pairs of description and patterns ("GIF (*.gif)\0*.gif;*.GIF\0"),
  // ended by an empty text.
  const char* lpstrFilter = nullptr;
  DWORD nFilterIndex = 0;  // in and out, from 1; 0 counts as 1
  // In: the name shown at first (a path also gives the folder). Out: the
  // full path; with several files chosen, the folder, then each name, each
  // ended by a zero, and one more zero.
  char* lpstrFile = nullptr;
  DWORD nMaxFile = 0;              // bytes of lpstrFile
  char* lpstrFileTitle = nullptr;  // out: the name without its folder
  DWORD nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;  // nil: "Open" or "Save As"
  DWORD Flags = 0;
  WORD nFileOffset = 0;     // out: where the name starts in lpstrFile
  WORD nFileExtension = 0;  // out: where its extension starts; 0 if none
  // Added to a name given without an extension (without the dot).
  const char* lpstrDefExt = nullptr;
};

BOOL GetOpenFileName(OPENFILENAME* lpofn);
BOOL GetSaveFileName(OPENFILENAME* lpofn);

// Why the last file dialog returned FALSE; 0 when the user cancelled.
enum : DWORD {
  CDERR_STRUCTSIZE = 0x0001,
  CDERR_INITIALIZATION = 0x0002,
  FNERR_INVALIDFILENAME = 0x3002,
  FNERR_BUFFERTOOSMALL = 0x3003,
};
DWORD CommDlgExtendedError();

// Child ids of the dialog: the folder shown, the list of its entries (a
// report list view), the file name box, the filter list, the read-only box.
enum : int {
  kFileFolderId = 1091,
  kFileListId = 1120,
  kFileTypeId = 1136,
  kFileNameId = 1152,
  kFileReadOnlyId = 1040,
};

// Called on the dialog's thread once it is shown and waiting, with the
// dialog; returns the hook replaced. One per thread.
using TFileDialogHook = std::function<void(HWND hDlg)>;
TFileDialogHook SetFileDialogHook(TFileDialogHook hook);

}  // namespace plat
