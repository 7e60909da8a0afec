// The file open and save dialogs.
#include "platform/controls/filedlg.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/controls_messages.h"
#include "platform/controls/edit.h"
#include "platform/controls/internal/control_util.h"
#include "platform/controls/internal/file_names.h"
#include "platform/controls/internal/file_portal.h"
#include "platform/controls/listview.h"
#include "platform/controls/msgbox.h"
#include "platform/controls/static_text.h"
#include "platform/rtl/syserror.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// The window class registered by RegisterFileDialogClass and used for the dialog frame.
constexpr const char* kFileDialogClass = "ZFileDialog";
// Layout sizes in pixels, used by Layout and for the initial client area.
constexpr int kFileMargin = 8;
constexpr int kLabelWidth = 84;
constexpr int kButtonWidth = 80;
constexpr int kRowHeight = 23;
constexpr int kClientWidth = 480;
constexpr int kClientHeight = 320;
// Longer names than the system takes are refused before they reach it.
constexpr size_t kMaxPath = 4096;
// Caps how far ParseFilterList reads the caller's filter list.
constexpr size_t kMaxFilterBytes = 64 * 1024;

// Per-thread hook passed to RunModalDialog and swapped by SetFileDialogHook.
thread_local TFileDialogHook gFileHook;
// Per-thread extended error read by CommDlgExtendedError. RunFileDialog resets it to 0, so a
// cancel leaves 0.
thread_local DWORD gLastError = 0;

struct TEntry {
  std::string Name;
  bool Folder = false;
};

// The dialog's whole state. It lives on RunFileDialog's stack, and its address is stored in window
// slot 0 for the length of the modal loop.
struct TFileState {
  bool Save = false;
  DWORD Flags = 0;
  std::string Caption;
  std::string DefExt;
  std::vector<controls::TFilterPair> Filters;
  // Zero-based, whereas the caller's nFilterIndex is one-based.
  int FilterIndex = 0;
  std::string Typed;  // a pattern typed into the name box, over the filter
  std::string Folder;
  std::vector<TEntry> Entries;
  // The dialog's child windows, created by RunFileDialog and placed by Layout.
  HWND FolderLabel = nullptr, FolderBox = nullptr, List = nullptr, NameLabel = nullptr,
       Name = nullptr, TypeLabel = nullptr, Type = nullptr, ReadOnly = nullptr, Ok = nullptr,
       Cancel = nullptr;
  // Tab moves through these in order. Backspace and Enter use it to tell whether the list holds
  // the focus.
  std::vector<HWND> TabOrder;
  bool ReadOnlyShown = false;
  bool ReadOnlyChecked = false;  // as it was when the dialog was answered
  // True while FillList rebuilds the list, so the selection changes it causes do not overwrite the
  // name box.
  bool Filling = false;
  // Done ends the modal loop, and Result tells OK from cancel.
  bool Done = false;
  BOOL Result = FALSE;
  std::vector<std::string> Chosen;  // full paths, in the order given
  HWND SavedFocus = nullptr;        // the control focused when it was deactivated
};

// Null before RunFileDialog stores the state, and FileDialogProc then falls back to default
// handling.
TFileState* FileStateOf(HWND dlg) { return reinterpret_cast<TFileState*>(GetWindowLongPtr(dlg, 0)); }

// The error_code overloads make a missing or unreadable path answer false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// An absolute path without "." and ".." parts or a trailing "/".
std::string Normal(const std::string& path) {
  // For example "/a/./b/../c/" becomes "/a/c/" and then "/a/c". An empty result becomes "/".
  std::string s = fs::path(path).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? std::string("/") : s;
}

// An absolute name replaces the folder. With folder "/home/u", the name "../x" gives "/home/x".
std::string Join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name.front() == '/') return Normal(name);
  return Normal(folder + "/" + name);
}

// "/a/b" gives "/a". "/a", or a text without any slash, gives "/".
std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Falls back to "/" when the working directory cannot be read.
std::string CurrentFolder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string("/") : Normal(p.string());
}

// Only the first "%s" is replaced. Without one the pattern is returned unchanged.
std::string WithName(const char* pattern, const std::string& name) {
  std::string s = pattern;
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, name);
  return s;
}

// Returns the button MessageBox reports, so a Yes/No prompt can be tested against IDYES.
int Warn(HWND dlg, const TFileState& s, const char* pattern, const std::string& name, UINT type) {
  return MessageBox(dlg, WithName(pattern, name).c_str(), s.Caption.c_str(), type);
}

// A typed pattern wins over the chosen filter. With neither, the empty text is returned, and
// MatchesPatterns lets every name through when it finds no pattern.
const std::string& ActivePatterns(const TFileState& s) {
  static const std::string kAll;
  if (!s.Typed.empty()) return s.Typed;
  if (s.FilterIndex >= 0 && s.FilterIndex < int(s.Filters.size()))
    return s.Filters[size_t(s.FilterIndex)].Patterns;
  return kAll;
}

// Lists the folder: its parent, its sub-folders, then the files the active
// patterns match, each group by name.
void FillList(TFileState& s) {
  // Set for the whole rebuild so that LVN_ITEMCHANGED notifications sent meanwhile are ignored.
  s.Filling = true;
  SetWindowText(s.FolderBox, s.Folder.c_str());
  SendMessage(s.List, LVM_DELETEALLITEMS, 0, 0);
  std::vector<TEntry> folders, files;
  // Names starting with '.' are listed only with OFN_FORCESHOWHIDDEN.
  const bool hidden = (s.Flags & OFN_FORCESHOWHIDDEN) != 0;
  std::error_code ec;
  // Unreadable entries are skipped. An error while iterating just ends the listing with what was
  // read so far.
  fs::directory_iterator it(s.Folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || (!hidden && name.front() == '.')) continue;
    std::error_code kindError;
    // An entry whose kind cannot be read is treated as a file and filtered by the patterns.
    if (it->is_directory(kindError))
      folders.push_back({name, true});
    else if (controls::MatchesPatterns(name, ActivePatterns(s)))
      files.push_back({name, false});
  }
  // Sorted by folded comparison, with a byte comparison breaking ties, so that names differing
  // only in case keep a fixed order.
  auto byName = [](const TEntry& a, const TEntry& b) {
    int c = CompareTextFolded(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  s.Entries.clear();
  // There is no ".." entry at the root.
  if (s.Folder != "/") s.Entries.push_back({"..", true});
  s.Entries.insert(s.Entries.end(), folders.begin(), folders.end());
  s.Entries.insert(s.Entries.end(), files.begin(), files.end());
  for (size_t i = 0; i < s.Entries.size(); ++i) {
    const TEntry& e = s.Entries[i];
    // Folders other than ".." are shown with a trailing '/'.
    std::string shown = e.Folder && e.Name != ".." ? e.Name + "/" : e.Name;
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = int(i);
    item.pszText = shown.data();
    // The item's lParam is its index in Entries, which matches its row because FillList inserts
    // the rows in order.
    item.lParam = LPARAM(i);
    SendMessage(s.List, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  s.Filling = false;
}

// Any folder is taken as given. FillList shows it empty when it cannot be read.
void Navigate(TFileState& s, const std::string& folder) {
  s.Folder = folder;
  FillList(s);
}

// Walks the selected rows from index -1 onward, stopping at the end or at a row beyond Entries.
std::vector<int> SelectedItems(const TFileState& s) {
  std::vector<int> items;
  int i = -1;
  while ((i = int(SendMessage(s.List, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0 &&
         i < int(s.Entries.size()))
    items.push_back(i);
  return items;
}

// The files chosen in the list go into the name box: one as it is, several
// in quotes.
void SelectionToName(TFileState& s) {
  // Selected folders are left out. Files "a.txt" and "b.txt" give "\"a.txt\" \"b.txt\"", the form
  // SplitTypedNames reads back.
  std::vector<std::string> names;
  for (int i : SelectedItems(s))
    if (!s.Entries[size_t(i)].Folder) names.push_back(s.Entries[size_t(i)].Name);
  // When only folders are selected the name box keeps its text.
  if (names.empty()) return;
  std::string text;
  if (names.size() == 1) {
    text = names[0];
  } else {
    for (const std::string& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
  }
  SetWindowText(s.Name, text.c_str());
}

// The name as it is to be used: the default extension added to a name
// without one (an open dialog first takes an existing file as named), a
// final dot meaning "no extension".
std::string WithDefaultExtension(const TFileState& s, const std::string& name) {
  // The name must not be empty. "report." gives "report", while "." and ".." stay as they are.
  if (name.back() == '.' && name.size() > 1 && name != "..") return name.substr(0, name.size() - 1);
  // With the default extension "txt", the name "notes" gives "notes.txt", and "notes.md" is kept
  // unchanged.
  if (s.DefExt.empty() || !controls::ExtensionOf(name).empty()) return name;
  if (!s.Save) {
    std::error_code ec;
    // In an open dialog an existing file named "README" is taken as typed, without the default
    // extension.
    if (fs::is_regular_file(Join(s.Folder, name), ec)) return name;
  }
  return name + "." + s.DefExt;
}

// OK: checks what the name box holds and ends the dialog, or goes into a
// folder, or shows why not.
void Accept(HWND dlg, TFileState& s) {
  // Several names are read only in an open dialog with OFN_ALLOWMULTISELECT. Otherwise the whole
  // text is one name.
  std::vector<std::string> names =
      controls::SplitTypedNames(GetWindowText(s.Name), !s.Save && (s.Flags & OFN_ALLOWMULTISELECT));
  if (names.empty()) {
    // Nothing typed: a folder chosen in the list is opened.
    std::vector<int> items = SelectedItems(s);
    // With exactly one folder selected, OK opens that folder.
    if (items.size() == 1 && s.Entries[size_t(items[0])].Folder)
      Navigate(s, Join(s.Folder, s.Entries[size_t(items[0])].Name));
    return;
  }
  if (names.size() == 1) {
    const std::string& only = names[0];
    // A single wildcard name without '/' becomes the list's filter instead of a choice.
    if (controls::HasWildcard(only) && only.find('/') == std::string::npos) {
      s.Typed = only;
      FillList(s);
      return;
    }
    // A typed folder is entered and the name box is cleared.
    if (only.size() <= kMaxPath && IsFolder(Join(s.Folder, only))) {
      Navigate(s, Join(s.Folder, only));
      SetWindowText(s.Name, "");
      return;
    }
  }
  std::vector<std::string> paths;
  for (const std::string& typed : names) {
    // Each name is checked in turn. The first failure warns and returns, which leaves the dialog
    // open with nothing chosen.
    if (typed.size() > kMaxPath || controls::HasWildcard(typed) ||
        (names.size() > 1 && typed.find('/') != std::string::npos)) {
      Warn(dlg, s, sFileInvalidName, typed, MB_OK | MB_ICONWARNING);
      return;
    }
    std::string path = Join(s.Folder, WithDefaultExtension(s, typed));
    // A name that is a folder, with or without the added extension, cannot be a file to open or
    // save.
    if (IsFolder(path) || IsFolder(Join(s.Folder, typed))) {
      Warn(dlg, s, sFileInvalidName, typed, MB_OK | MB_ICONWARNING);
      return;
    }
    // With either "must exist" flag, the containing folder has to exist.
    if ((s.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(ParentOf(path))) {
      Warn(dlg, s, sFilePathNotFound, typed, MB_OK | MB_ICONWARNING);
      return;
    }
    const bool exists = Exists(path);
    if ((s.Flags & OFN_FILEMUSTEXIST) && !exists) {
      Warn(dlg, s, sFileNotFound, typed, MB_OK | MB_ICONWARNING);
      return;
    }
    // Answering anything but Yes to the replace prompt keeps the dialog open.
    if (s.Save && (s.Flags & OFN_OVERWRITEPROMPT) && exists &&
        Warn(dlg, s, sFileReplace, path, MB_YESNO | MB_ICONWARNING) != IDYES)
      return;
    paths.push_back(path);
  }
  // Only reached when every name passed its checks, so the choice is all or nothing.
  s.Chosen = std::move(paths);
  s.ReadOnlyChecked = SendMessage(s.ReadOnly, BM_GETCHECK, 0, 0) == BST_CHECKED;
  s.Result = TRUE;
  s.Done = true;
}

// At the initial 480 by 320 client size, with the read-only box shown, the name field is
// 480-16-84-80-8 = 292 wide, the bottom area is 46+6+24+16 = 92, and the list is 320-37-92 = 191
// high.
void Layout(HWND dlg, TFileState& s) {
  RECT c;
  GetClientRect(dlg, &c);
  // The width is clamped so that the field never shrinks below 80 pixels.
  const int w = std::max(c.Width(), 2 * kFileMargin + kLabelWidth + kButtonWidth + 80);
  const int field = w - 2 * kFileMargin - kLabelWidth - kButtonWidth - 8;
  const bool readOnly = s.ReadOnlyShown;
  const int bottom = 2 * kRowHeight + 6 + (readOnly ? 24 : 0) + 2 * kFileMargin;
  const int listTop = kFileMargin + 29;
  const int listHeight = std::max(40, c.Height() - listTop - bottom);
  auto place = [](HWND h, int x, int y, int cx, int cy) {
    SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(s.FolderLabel, kFileMargin, kFileMargin + 4, kLabelWidth, 14);
  place(s.FolderBox, kFileMargin + kLabelWidth, kFileMargin, w - 2 * kFileMargin - kLabelWidth, 21);
  place(s.List, kFileMargin, listTop, w - 2 * kFileMargin, listHeight);
  SendMessage(s.List, LVM_SETCOLUMNWIDTH, 0, std::max(40, w - 2 * kFileMargin - 24));
  int y = listTop + listHeight + kFileMargin;
  place(s.NameLabel, kFileMargin, y + 4, kLabelWidth, 14);
  place(s.Name, kFileMargin + kLabelWidth, y, field, 21);
  place(s.Ok, w - kFileMargin - kButtonWidth, y, kButtonWidth, kRowHeight);
  y += kRowHeight + 6;
  place(s.TypeLabel, kFileMargin, y + 4, kLabelWidth, 14);
  place(s.Type, kFileMargin + kLabelWidth, y, field, 160);
  place(s.Cancel, w - kFileMargin - kButtonWidth, y, kButtonWidth, kRowHeight);
  y += kRowHeight + 4;
  place(s.ReadOnly, kFileMargin + kLabelWidth, y, field, 18);
}

LRESULT FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  TFileState* s = FileStateOf(dlg);
  // Messages that arrive before the state is stored get default handling.
  if (!s) return DefWindowProc(dlg, msg, wParam, lParam);
  if (controls::KeepDialogFocus(dlg, msg, wParam, s->SavedFocus)) return 0;
  switch (msg) {
    // Closing the window is a cancel, because Result stays FALSE.
    case WM_CLOSE:
      s->Done = true;
      return 0;
    case WM_SIZE:
      Layout(dlg, *s);
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(uint32_t(wParam));
      int code = HIWORD(uint32_t(wParam));
      if (id == IDOK && code == BN_CLICKED) Accept(dlg, *s);
      if (id == IDCANCEL && code == BN_CLICKED) s->Done = true;
      // Choosing a filter drops any typed pattern so that the filter applies.
      if (id == kFileTypeId && code == CBN_SELCHANGE) {
        s->FilterIndex = int(SendMessage(s->Type, CB_GETCURSEL, 0, 0));
        s->Typed.clear();
        FillList(*s);
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
      if (!nm || nm->hdr.hwndFrom != s->List) return 0;
      // Only a change of the selected bit counts, and not while FillList is rebuilding the list.
      if (nm->hdr.code == LVN_ITEMCHANGED && !s->Filling && (nm->uChanged & LVIF_STATE) &&
          ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED))
        SelectionToName(*s);
      if (nm->hdr.code == NM_DBLCLK && nm->iItem >= 0 && nm->iItem < int(s->Entries.size())) {
        // A copy, not a reference, because Navigate and Accept can rebuild Entries.
        const TEntry e = s->Entries[size_t(nm->iItem)];
        if (e.Folder)
          Navigate(*s, Join(s->Folder, e.Name));
        else
          Accept(dlg, *s);
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(dlg, msg, wParam, lParam);
}

// The part of the dialog (one of TabOrder) that holds the focus, or nil.
int FocusedPart(const TFileState& s) {
  // Walks up from the focused window, so a window inside one of the parts still counts as that
  // part.
  for (HWND w = GetFocus(); w; w = GetParent(w)) {
    auto at = std::find(s.TabOrder.begin(), s.TabOrder.end(), w);
    if (at != s.TabOrder.end()) return int(at - s.TabOrder.begin());
  }
  return -1;
}

// The dialog keys: Enter (the focused button; else OK, or into the folder
// chosen in the list), Esc, Tab and Shift+Tab, Backspace in the list (up one
// folder), Alt+letter. True when the key was used.
bool DialogKey(HWND dlg, TFileState& s, const MSG& m) {
  if (controls::DialogMnemonic(dlg, m)) return true;
  if (m.message != WM_KEYDOWN || (m.hwnd != dlg && !IsChild(dlg, m.hwnd))) return false;
  const int part = FocusedPart(s);
  const bool inList = part >= 0 && s.TabOrder[size_t(part)] == s.List;
  // An open drop-down list keeps Enter and Esc for itself.
  const bool dropped = SendMessage(s.Type, CB_GETDROPPEDSTATE, 0, 0) != 0;
  switch (m.wParam) {
    case VK_RETURN: {
      if (dropped) return false;
      // A focused button other than OK is clicked, and otherwise Enter means OK.
      if (HWND button = controls::DialogEnterButton(dlg, s.Ok); button != s.Ok) {
        SendMessage(button, BM_CLICK, 0, 0);
        return true;
      }
      int focused = int(SendMessage(s.List, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
      // Enter on a focused and selected folder row in the list enters it, and anywhere else it is
      // OK.
      if (inList && focused >= 0 && focused < int(s.Entries.size()) &&
          s.Entries[size_t(focused)].Folder &&
          (SendMessage(s.List, LVM_GETITEMSTATE, WPARAM(focused), LVIS_SELECTED) & LVIS_SELECTED))
        Navigate(s, Join(s.Folder, s.Entries[size_t(focused)].Name));
      else
        Accept(dlg, s);
      return true;
    }
    case VK_ESCAPE:
      if (dropped) return false;
      s.Done = true;
      return true;
    case VK_BACK:
      // Backspace goes up a folder only in the list. In the name box it still edits text.
      if (!inList) return false;
      Navigate(s, ParentOf(s.Folder));
      return true;
    case VK_TAB: {
      const bool back = GetKeyState(VK_SHIFT) < 0;
      const int count = int(s.TabOrder.size());
      // With no part focused, forward Tab lands on index 0 (the name box) and Shift+Tab on the
      // last (the list).
      int at = part < 0 ? (back ? 0 : count - 1) : part;
      for (int step = 0; step < count; ++step) {
        // Adding count-1 steps back by one modulo count. With six parts, going back from 0 gives
        // 5. Hidden or disabled parts, such as a hidden read-only box, are passed over.
        at = (at + (back ? count - 1 : 1)) % count;
        HWND w = s.TabOrder[size_t(at)];
        if (IsWindowVisible(w) && IsWindowEnabled(w)) {
          SetFocus(w);
          break;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

// Writes the outcome into the caller's record; false when it does not fit.
bool WriteResult(OPENFILENAME& ofn, const TFileState& s) {
  // One file is written as its path and a zero. Several are written as the folder, then each name,
  // each followed by a zero, with one more zero at the end.
  std::string out;
  WORD offset = 0, extension = 0;
  if (s.Chosen.size() == 1) {
    out = s.Chosen[0];
    // For "/home/u/a.txt" the offset is 8 and the extension index is 10, the first character after
    // the dot.
    offset = WORD(std::min<size_t>(out.rfind('/') + 1, 0xFFFF));
    std::string ext = controls::ExtensionOf(out);
    if (!ext.empty()) extension = WORD(std::min<size_t>(out.size() - ext.size(), 0xFFFF));
    out.push_back('\0');
  } else {
    out = ParentOf(s.Chosen[0]);
    out.push_back('\0');
    // For "/tmp" with "a" and "b", the text "/tmp\0a\0b\0\0" has offset 5 and extension 0.
    offset = WORD(std::min<size_t>(out.size(), 0xFFFF));
    for (const std::string& p : s.Chosen) {
      out += LastPart(p);
      out.push_back('\0');
    }
    out.push_back('\0');
  }
  // Everything, terminators included, must fit in nMaxFile. Otherwise nothing is written.
  if (!ofn.lpstrFile || out.size() > ofn.nMaxFile) return false;
  std::memcpy(ofn.lpstrFile, out.data(), out.size());
  ofn.nFileOffset = offset;
  ofn.nFileExtension = extension;
  if (ofn.lpstrFileTitle)
    controls::CopyTextOut(LastPart(s.Chosen[0]), ofn.lpstrFileTitle, int(ofn.nMaxFileTitle));
  // Written back one-based.
  ofn.nFilterIndex = DWORD(s.FilterIndex + 1);
  // The caller's read-only flag changes only when the box was shown.
  if (s.ReadOnlyShown) {
    if (s.ReadOnlyChecked)
      ofn.Flags |= OFN_READONLY;
    else
      ofn.Flags &= ~OFN_READONLY;
  }
  // Compared against the first chosen file only.
  std::string ext = controls::ExtensionOf(s.Chosen[0]);
  if (!s.DefExt.empty() && ext != s.DefExt)
    ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  else
    ofn.Flags &= ~OFN_EXTENSIONDIFFERENT;
  return true;
}

// The desktop's own chooser, asked through the portal on the bus: -1 when
// no portal takes the question (our own dialog is shown then), else the
// dialog's result, written into the caller's record as ours would be.
int ThroughPortal(OPENFILENAME& ofn, TFileState& s, const std::string& shownName, HWND owner,
                  const std::string& bus) {
  controls::TPortalQuestion q;
  q.Save = s.Save;
  // Mirrors the own dialog: several files only for opening with OFN_ALLOWMULTISELECT.
  q.Multiple = !s.Save && (s.Flags & OFN_ALLOWMULTISELECT);
  q.Title = s.Caption;
  for (const controls::TFilterPair& f : s.Filters) {
    controls::TPortalFilter pf;
    pf.Name = f.Description;
    size_t start = 0;
    // "<=" lets the final piece be read after the last ';'. "*.txt; *.*" gives "*.txt" and "*".
    while (start <= f.Patterns.size()) {
      size_t end = std::min(f.Patterns.find(';', start), f.Patterns.size());
      std::string glob = f.Patterns.substr(start, end - start);
      while (!glob.empty() && glob.front() == ' ') glob.erase(0, 1);
      while (!glob.empty() && glob.back() == ' ') glob.pop_back();
      if (!glob.empty()) pf.Globs.push_back(glob == "*.*" ? "*" : glob);
      start = end + 1;
    }
    // A filter without patterns offers every file.
    if (pf.Globs.empty()) pf.Globs.push_back("*");
    q.Filters.push_back(std::move(pf));
  }
  q.CurrentFilter = q.Filters.empty() ? -1 : s.FilterIndex;
  q.Folder = s.Folder;
  // A proposed name that contains '/' or is over-long is not sent.
  if (s.Save && shownName.size() <= kMaxPath && shownName.find('/') == std::string::npos)
    q.Name = shownName;

  // The owner is disabled while the desktop's chooser is up, and enabled again only if it was
  // enabled before.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  controls::TPortalAnswer a = controls::AskPortal(q, bus, controls::kPortalAnswerTimeout);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  // Unavailable becomes -1, so RunFileDialog shows its own dialog.
  if (a.Outcome == controls::TPortalOutcome::poUnavailable) return -1;
  if (a.Outcome == controls::TPortalOutcome::poCancelled) return FALSE;

  // The portal's filter is mapped back by name, preferring an entry whose globs also match and
  // otherwise taking the first name match. With no match, FilterIndex stays.
  if (a.Filter) {
    int byName = -1;
    for (size_t i = 0; i < q.Filters.size(); ++i) {
      if (q.Filters[i].Name != a.Filter->Name) continue;
      if (q.Filters[i].Globs == a.Filter->Globs) {
        byName = int(i);
        break;
      }
      if (byName < 0) byName = int(i);
    }
    if (byName >= 0) s.FilterIndex = byName;
  }
  std::vector<std::string> paths;
  bool extended = false;
  for (const std::string& uri : a.Uris) {
    std::optional<std::string> local = controls::FileUriToPath(uri, kMaxPath);
    // An address that is not a local file, or a path ending in '/', fails with
    // FNERR_INVALIDFILENAME.
    if (!local || local->back() == '/') {
      gLastError = FNERR_INVALIDFILENAME;
      return FALSE;
    }
    std::string path = Normal(*local);
    // When saving, the default extension is applied to the returned name, and extended records
    // whether it changed.
    if (s.Save) {
      std::string named = WithDefaultExtension(s, LastPart(path));
      extended = named != LastPart(path);
      path = Join(ParentOf(path), named);
    }
    paths.push_back(path);
    // Without multiple selection only the first address is used.
    if (!q.Multiple) break;
  }
  for (const std::string& p : paths)
    if (ParentOf(p) != ParentOf(paths[0])) {
      // The record holds one folder for several names.
      gLastError = FNERR_INVALIDFILENAME;
      return FALSE;
    }
  // The desktop asked about the name it was given; one we lengthened is ours to ask about.
  if (extended && (s.Flags & OFN_OVERWRITEPROMPT) && Exists(paths[0]) &&
      Warn(owner, s, sFileReplace, paths[0], MB_YESNO | MB_ICONWARNING) != IDYES)
    return FALSE;
  s.Chosen = std::move(paths);
  // No read-only box was shown, so WriteResult leaves the caller's OFN_READONLY as it was.
  s.ReadOnlyShown = false;
  if (!WriteResult(ofn, s)) {
    gLastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  return TRUE;
}

// Validates the record, sets up the state, tries the desktop portal, and only if that is
// unavailable runs the own dialog.
BOOL RunFileDialog(OPENFILENAME* lpofn, bool save) {
  gLastError = 0;
  if (!lpofn || lpofn->lStructSize != sizeof(OPENFILENAME)) {
    gLastError = CDERR_STRUCTSIZE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The record must have a file buffer, and any owner it names must be a live window.
  if ((lpofn->hwndOwner && !IsWindow(lpofn->hwndOwner)) || !lpofn->lpstrFile ||
      lpofn->nMaxFile == 0) {
    gLastError = CDERR_INITIALIZATION;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  InitControls();
  // The dialog is owned by the owner's top-level window.
  HWND owner = lpofn->hwndOwner ? GetAncestor(lpofn->hwndOwner, GA_ROOT) : nullptr;
  TFileState state;
  state.Save = save;
  state.Flags = lpofn->Flags;
  state.Caption = lpofn->lpstrTitle ? lpofn->lpstrTitle
                  : save            ? sFileSaveCaption
                                    : sFileOpenCaption;
  if (lpofn->lpstrDefExt) state.DefExt = lpofn->lpstrDefExt;
  while (!state.DefExt.empty() && state.DefExt.front() == '.') state.DefExt.erase(0, 1);
  state.Filters = controls::ParseFilterList(lpofn->lpstrFilter, kMaxFilterBytes);
  // nFilterIndex is one-based. Zero or an index past the list selects the first filter.
  state.FilterIndex = lpofn->nFilterIndex > 0 && lpofn->nFilterIndex <= state.Filters.size()
                          ? int(lpofn->nFilterIndex) - 1
                          : 0;

  // The folder: the one in the given name, else the initial folder, else
  // the current one.
  std::string given(lpofn->lpstrFile, strnlen(lpofn->lpstrFile, lpofn->nMaxFile));
  std::string shownName = given;
  // A given name containing '/' is resolved from the current folder. For example "docs/a.txt" in
  // "/home/u" opens "/home/u/docs" with "a.txt" shown. When that folder is missing, the whole name
  // stays in the box.
  if (given.find('/') != std::string::npos) {
    std::string full = Join(CurrentFolder(), given);
    if (IsFolder(ParentOf(full))) {
      state.Folder = ParentOf(full);
      shownName = LastPart(full);
    }
  }
  if (state.Folder.empty() && lpofn->lpstrInitialDir && *lpofn->lpstrInitialDir) {
    std::string dir = Join(CurrentFolder(), lpofn->lpstrInitialDir);
    if (IsFolder(dir)) state.Folder = dir;
  }
  if (state.Folder.empty()) state.Folder = CurrentFolder();
  // The portal is tried first. A result of 0 or 1 is final, and only -1 falls through to the own
  // dialog.
  if (std::optional<std::string> bus = controls::FilePortalBus()) {
    int portal = ThroughPortal(*lpofn, state, shownName, owner, *bus);
    if (portal >= 0) return BOOL(portal);
  }

  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // OFN_ENABLESIZING adds a sizing border, and WM_SIZE then calls Layout.
  if (lpofn->Flags & OFN_ENABLESIZING) style |= WS_THICKFRAME;
  HWND dlg = controls::CreateDialogFrame(kFileDialogClass, state.Caption.c_str(), style, kClientWidth,
                                         kClientHeight, owner);
  if (!dlg) {
    gLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // Every child starts at a dummy size, since Layout places them all afterward.
  auto child = [&](const char* cls, const char* title, DWORD childStyle, DWORD childEx, int id) {
    HWND c = CreateWindowEx(childEx, cls, title, WS_CHILD | childStyle, 0, 0, 10, 10, dlg,
                            reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  const DWORD shown = WS_VISIBLE;
  state.FolderLabel = child(WC_STATIC, save ? sFileSaveIn : sFileLookIn, shown | SS_LEFT, 0, -1);
  state.FolderBox =
      child(WC_STATIC, "", shown | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_SUNKEN, 0, kFileFolderId);
  // The list allows multiple selection only for opening with OFN_ALLOWMULTISELECT.
  state.List = child(WC_LISTVIEW, "",
                     shown | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER |
                         ((!save && (lpofn->Flags & OFN_ALLOWMULTISELECT)) ? 0 : LVS_SINGLESEL),
                     WS_EX_CLIENTEDGE, kFileListId);
  SendMessage(state.List, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  LVCOLUMN column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 200;
  std::string columnText = sFileNameColumn;
  column.pszText = columnText.data();
  SendMessage(state.List, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  state.NameLabel = child(WC_STATIC, sFileNameLabel, shown | SS_LEFT, 0, -1);
  state.Name = child(WC_EDIT, shownName.c_str(), shown | WS_TABSTOP | ES_AUTOHSCROLL,
                     WS_EX_CLIENTEDGE, kFileNameId);
  state.TypeLabel =
      child(WC_STATIC, save ? sFileSaveTypeLabel : sFileTypeLabel, shown | SS_LEFT, 0, -1);
  state.Type =
      child(WC_COMBOBOX, "", shown | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, kFileTypeId);
  for (const controls::TFilterPair& f : state.Filters)
    SendMessage(state.Type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.Description.c_str()));
  SendMessage(state.Type, CB_SETCURSEL, WPARAM(state.FilterIndex), 0);
  // The read-only box is always created, but made visible only for opening without
  // OFN_HIDEREADONLY. Tab skips it while it is hidden.
  const bool readOnlyShown = !save && !(lpofn->Flags & OFN_HIDEREADONLY);
  state.ReadOnlyShown = readOnlyShown;
  state.ReadOnly =
      child(WC_BUTTON, sFileReadOnly, (readOnlyShown ? shown : 0U) | WS_TABSTOP | BS_AUTOCHECKBOX,
            0, kFileReadOnlyId);
  if (lpofn->Flags & OFN_READONLY) SendMessage(state.ReadOnly, BM_SETCHECK, BST_CHECKED, 0);
  state.Ok = child(WC_BUTTON, save ? sFileSaveButton : sFileOpenButton,
                   shown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK);
  state.Cancel = child(WC_BUTTON, sMsgBoxCancel, shown | WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL);
  state.TabOrder = {state.Name, state.Type, state.ReadOnly, state.Ok, state.Cancel, state.List};
  // Stored before Layout and FillList, so any message they cause already finds the state.
  SetWindowLongPtr(dlg, 0, reinterpret_cast<LONG_PTR>(&state));
  Layout(dlg, state);
  FillList(state);

  SendMessage(state.Name, EM_SETSEL, 0, -1);
  // Runs until Done is set by OK, Cancel, Esc or closing. DialogKey sees each message before it is
  // dispatched.
  controls::RunModalDialog(dlg, owner, state.Name, state.Ok, state.Done, gFileHook,
                           [&](const MSG& m) { return DialogKey(dlg, state, m); });
  // A cancel returns FALSE with the extended error left at 0.
  if (!state.Result) return FALSE;
  if (!WriteResult(*lpofn, state)) {
    gLastError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace controls {
void RegisterFileDialogClass() { RegisterDialogClass(kFileDialogClass, FileDialogProc); }
}  // namespace controls

// Returns the previous hook, so a caller can put it back later.
TFileDialogHook SetFileDialogHook(TFileDialogHook hook) {
  TFileDialogHook old = std::move(gFileHook);
  gFileHook = std::move(hook);
  return old;
}

DWORD CommDlgExtendedError() { return gLastError; }

// Both entry points share RunFileDialog and differ only in the save flag.
BOOL GetOpenFileName(OPENFILENAME* lpofn) { return RunFileDialog(lpofn, false); }

BOOL GetSaveFileName(OPENFILENAME* lpofn) { return RunFileDialog(lpofn, true); }

}  // namespace plat
