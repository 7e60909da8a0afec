// The file dialogs over a real temporary folder: what they return for the
// answers a test gives through the hook (typed names, list choices, the
// keyboard), the default extension, the folder they start in, what they
// list for each filter, and the refusals and questions of the checks.
#include "platform/controls/filedlg.h"

#include "platform/controls/internal/file_names.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/listview.h"
#include "platform/controls/msgbox.h"
#include "platform/controls/tests/controls_test_support.h"
#include "testing/temp_folder.h"

namespace plat::testing {
namespace {

using TAnswer = std::function<void(HWND)>;

// Three description/pattern pairs, each part ended by a zero and the list by the literal's own
// zero, so filter index 1 lists *.gif, 2 lists *.txt and 3 lists every name; the expectations in
// ListsByFilterAndFlags follow this order.
constexpr char kDialogFilter[] = "GIF Image (*.gif)\0*.gif\0Text (*.txt)\0*.txt\0All\0*\0";

class FileDialogs : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // C.GIF stays out of the *.gif list because matching counts letter case, .hidden.gif shows
    // only with OFN_FORCESHOWHIDDEN, and sub/inner.gif also makes the folder "sub" that several
    // cases enter.
    for (const char* f : {"a.gif", "b.gif", "C.GIF", "notes.txt", ".hidden.gif", "sub/inner.gif"}) {
      // For a top-level name the parent is the temporary folder itself; for sub/inner.gif this
      // creates "sub" before the file is written into it.
      std::filesystem::create_directories(std::filesystem::path(FDir / f).parent_path());
      ztest::WriteFile(FDir / f, "x");
    }
    // Drops the last character of the folder path, the trailing "/", because the dialogs report
    // the folder without it; for example, a multi-select answer starts with FFolder and its first
    // name sits at FFolder.size() + 1.
    FFolder = FDir.Path().substr(0, FDir.Path().size() - 1);
  }
  void TearDown() override {
    // Both hooks are global, so they are cleared here as well as in Run: a test that stopped early
    // leaves none behind for the next one.
    SetFileDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
    ControlsTest::TearDown();
  }

  // One dialog run: its return value, the answer buffer flattened to text, a copy of the structure
  // with the offsets the dialog set, and the caption the dialog had when the answer ran.
  struct TRun {
    BOOL Result = FALSE;
    std::string File;  // lpstrFile up to its double zero, zeros as "|"
    // Returned by value with lpstrFile cleared in Run, because that pointer points into Run's
    // local buffer.
    OPENFILENAME Ofn;
    std::string Caption;
  };
  // Fills an OPENFILENAME around a zeroed buffer holding file, shows the open or save dialog, and
  // lets answer act on the dialog through the hook. It then reads the buffer back up to its double
  // zero.
  TRun Run(bool save, DWORD flags, const TAnswer& answer, const std::string& file = "",
           const char* initialDir = nullptr, DWORD filterIndex = 1, DWORD bufferSize = 1024) {
    TRun run;
    // One byte more than nMaxFile, so a name that fills all bufferSize characters still ends in a
    // zero.
    std::vector<char> buffer(bufferSize + 1, '\0');
    file.copy(buffer.data(), std::min<size_t>(file.size(), bufferSize));
    run.Ofn.hwndOwner = FParent;
    run.Ofn.lpstrFilter = kDialogFilter;
    run.Ofn.nFilterIndex = filterIndex;
    run.Ofn.lpstrFile = buffer.data();
    run.Ofn.nMaxFile = bufferSize;
    // Without an explicit folder the dialog starts in the temporary folder, so typed names such as
    // "a.gif" resolve against the created files.
    run.Ofn.lpstrInitialDir = initialDir ? initialDir : FFolder.c_str();
    run.Ofn.Flags = flags;
    // Every run has the default extension "gif": a typed "new" comes back as new.gif and "inner"
    // as inner.gif, while "new." and "new.swf" keep what was typed.
    run.Ofn.lpstrDefExt = "gif";
    // The hook captures run by reference. That is sound only because it is cleared before Run
    // returns, and the caption is read before answer may close the dialog.
    SetFileDialogHook([&](HWND d) {
      run.Caption = GetWindowText(d);
      answer(d);
    });
    run.Result = save ? GetSaveFileName(&run.Ofn) : GetOpenFileName(&run.Ofn);
    // Stops at the first zero that is at index 0 or follows another zero, and turns earlier zeros
    // into "|". For example, "dir\0a.gif\0b.gif\0\0" gives "dir|a.gif|b.gif|", and the trailing
    // "|" is trimmed next. A single "x\0" gives "x|" and then "x". An untouched empty buffer gives
    // "".
    for (size_t i = 0; i < bufferSize && !(buffer[i] == 0 && (i == 0 || buffer[i - 1] == 0)); ++i)
      run.File += buffer[i] ? buffer[i] : '|';
    while (!run.File.empty() && run.File.back() == '|') run.File.pop_back();
    run.Ofn.lpstrFile = nullptr;
    SetFileDialogHook(nullptr);
    AdvanceTestClock(1000);
    return run;
  }

  // Sets the name box text directly, with no keystrokes, so no notifications are sent for the
  // typing.
  static void Type(HWND d, const char* text) { SetWindowText(GetDlgItem(d, kFileNameId), text); }
  static void Ok(HWND d) { SendMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }
  // Keeps only the pointer text, so the string must outlive the dialog run; every caller passes a
  // literal.
  static TAnswer TypeAndOk(const char* text) {
    return [text](HWND d) {
      Type(d, text);
      Ok(d);
    };
  }
  // Reads the file list in its displayed order, where folders carry a trailing "/" and ".." comes
  // first; texts of 256 bytes or more are cut by the fixed buffer.
  static std::vector<std::string> Listed(HWND d) {
    HWND list = GetDlgItem(d, kFileListId);
    std::vector<std::string> out;
    int count = int(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[256] = {};
      LVITEM item;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessage(list, LVM_GETITEMTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      out.emplace_back(text);
    }
    return out;
  }
  // Returns the zero-based row of the exact name, or -1 when it is not listed.
  static int ItemOf(HWND d, const std::string& name) {
    std::vector<std::string> items = Listed(d);
    auto at = std::find(items.begin(), items.end(), name);
    return at == items.end() ? -1 : int(at - items.begin());
  }
  // The mask touches only the selected bit of that one row, so rows chosen earlier stay chosen;
  // two calls in a multi-select dialog leave both names selected.
  static void Choose(HWND d, const std::string& name) {
    LVITEM item;
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessage(GetDlgItem(d, kFileListId), LVM_SETITEMSTATE, WPARAM(ItemOf(d, name)),
                reinterpret_cast<LPARAM>(&item));
  }

  ztest::TTempFolder FDir;
  std::string FFolder;  // without the trailing "/"
};

TEST_F(FileDialogs, ReturnsTheChosenFiles) {
  // OFN_FILEMUSTEXIST makes the dialog refuse names that are not on disk, so these cases only ever
  // return files created in SetUp.
  const DWORD open = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  // With OFN_EXPLORER and multi-select, several names come back as the folder, then each name,
  // separated by zeros; Want for those cases starts with "|".
  const DWORD multi = open | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
  struct Case {
    const char* What;
    bool Save;
    DWORD Flags;
    TAnswer Answer;
    std::string Want;  // folder-relative; "|" between the parts of several
    std::string Initial = "";
  };
  // Each case runs one dialog. "@" in Initial marks a path relative to the temporary folder, and
  // Want is relative to it too.
  const Case cases[] = {
      {"a typed name", false, open, TypeAndOk("a.gif"), "a.gif"},
      {"the name given at first", false, open, [](HWND d) { Ok(d); }, "b.gif", "b.gif"},
      {"a path given at first sets the folder", false, open, [](HWND d) { Ok(d); }, "sub/inner.gif",
       "@sub/inner.gif"},
      {"one file chosen in the list", false, open,
       [](HWND d) {
         Choose(d, "b.gif");
         Ok(d);
       },
       "b.gif"},
      {"several chosen in the list come in list order", false, multi,
       [](HWND d) {
         // b.gif is chosen before a.gif, yet the answer lists a.gif first because a list choice
         // returns names in list order.
         Choose(d, "b.gif");
         Choose(d, "a.gif");
         Ok(d);
       },
       "|a.gif|b.gif"},
      {"several typed keep their order", false, multi, TypeAndOk("\"b.gif\" \"a.gif\""),
       "|b.gif|a.gif"},
      {"a typed folder is entered first", false, open,
       [](HWND d) {
         // OK with a folder name enters that folder instead of closing the dialog, so the second
         // name is taken relative to "sub".
         Type(d, "sub");
         Ok(d);
         Type(d, "inner.gif");
         Ok(d);
       },
       "sub/inner.gif"},
      {"a double click enters a folder", false, open,
       [](HWND d) {
         // A double click is simulated with a hand-built NM_DBLCLK from the list to the dialog,
         // aimed at the "sub/" row.
         NMLISTVIEW nm{};
         nm.hdr = {GetDlgItem(d, kFileListId), UINT_PTR(kFileListId), NM_DBLCLK};
         nm.iItem = ItemOf(d, "sub/");
         SendMessage(d, WM_NOTIFY, kFileListId, reinterpret_cast<LPARAM>(&nm));
         TypeAndOk("inner")(d);  // the default extension
       },
       "sub/inner.gif"},
      {"save: the default extension added", true, OFN_OVERWRITEPROMPT, TypeAndOk("new"), "new.gif"},
      {"save: an extension given is kept", true, OFN_OVERWRITEPROMPT, TypeAndOk("new.swf"),
       "new.swf"},
      {"save: a final dot means none", true, 0, TypeAndOk("new."), "new"},
      {"open: an existing name without extension is kept", false, open,
       [](HWND d) {
         // Writes a file "plain", with no extension, into the folder the dialog is showing.
         // Because a file of exactly that name exists, the open dialog keeps "plain" rather than
         // adding "gif".
         std::filesystem::remove(std::string(GetWindowText(GetDlgItem(d, kFileFolderId))) +
                                 "/plain");
         ztest::WriteFile(GetWindowText(GetDlgItem(d, kFileFolderId)) + "/plain", "x");
         TypeAndOk("plain")(d);
       },
       "plain"},
      {"save: path need not exist without the flag", true, 0, TypeAndOk("later/x.gif"),
       "later/x.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string initial = c.Initial;
    // Turns "@sub/inner.gif" into the full path inside the temporary folder, so the dialog starts
    // in "sub" with inner.gif as its name.
    if (!initial.empty() && initial[0] == '@') initial = FDir / initial.substr(1);
    TRun run = Run(c.Save, c.Flags, c.Answer, initial);
    EXPECT_TRUE(run.Result);
    // A successful run leaves the extended error at zero.
    EXPECT_EQ(CommDlgExtendedError(), 0U);
    // Multi-select answers are compared as FFolder + "|a.gif|b.gif"; single answers are compared
    // as the full path inside the temporary folder.
    std::string want = c.Want[0] == '|' ? FFolder + c.Want : FDir / c.Want;
    EXPECT_EQ(run.File, want);
    EXPECT_EQ(run.Caption, c.Save ? "Save As" : "Open");
    if (c.Want[0] == '|') {
      // For several names, nFileOffset points past the folder and its zero at the first name, and
      // there is no single extension.
      EXPECT_EQ(run.Ofn.nFileOffset, FFolder.size() + 1);
      EXPECT_EQ(run.Ofn.nFileExtension, 0);
    } else {
      // nFileOffset must point at the name after the last "/".
      EXPECT_EQ(run.File.substr(run.Ofn.nFileOffset), want.substr(want.rfind('/') + 1));
      size_t dot = want.rfind('.');
      // nFileExtension points just past the last dot when that dot lies in the name. A dot in the
      // folder part, or none at all, gives 0; for no dot, rfind returns npos, which is greater
      // than the slash position, and npos + 1 wraps to 0.
      EXPECT_EQ(run.Ofn.nFileExtension, dot > want.rfind('/') ? dot + 1 : 0);
    }
  }
}

TEST_F(FileDialogs, RefusalsAndTheOverwriteQuestion) {
  struct Case {
    const char* What;
    bool Save;
    DWORD Flags;
    const char* Typed;
    std::vector<int> Answers;  // the message boxes' answers, in turn
    std::string WantBox;       // the first box's text ("@" the folder)
    // What the dialog itself must return; FALSE cases are cancelled by the answer once the box is
    // dismissed.
    BOOL Want;
  };
  // In "replace: No keeps the dialog" the typed "a" gets the default extension, becomes a.gif,
  // which exists, so the question names a.gif.
  const Case cases[] = {
      {"a missing file",
       false,
       OFN_FILEMUSTEXIST,
       "nope.gif",
       {IDOK},
       "nope.gif\nFile not found.\nCheck the file name and try again.",
       FALSE},
      {"a missing folder",
       true,
       OFN_PATHMUSTEXIST,
       "none/x.gif",
       {IDOK},
       "none/x.gif\nPath does not exist.\nCheck the path and try again.",
       FALSE},
      {"a missing folder on open",
       false,
       OFN_FILEMUSTEXIST,
       "none/x.gif",
       {IDOK},
       "none/x.gif\nPath does not exist.\nCheck the path and try again.",
       FALSE},
      {"a folder as the name of several",
       false,
       OFN_ALLOWMULTISELECT,
       "\"a.gif\" \"sub\"",
       {IDOK},
       "sub\nThe file name is not valid.",
       FALSE},
      {"replace: No keeps the dialog",
       true,
       OFN_OVERWRITEPROMPT,
       "a",
       {IDNO},
       "@/a.gif already exists.\nDo you want to replace it?",
       FALSE},
      {"replace: Yes returns the name",
       true,
       OFN_OVERWRITEPROMPT,
       "a.gif",
       {IDYES},
       "@/a.gif already exists.\nDo you want to replace it?",
       TRUE},
      {"no question without the flag", true, 0, "a.gif", {}, "", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> boxes;
    size_t answered = 0;
    std::function<void(HWND)> boxHook = [&](HWND box) {
      boxes.push_back(GetWindowText(GetDlgItem(box, 0xFFFF)));
      // Every box must carry the dialog's caption, "Open" or "Save As".
      EXPECT_EQ(GetWindowText(box), c.Save ? "Save As" : "Open");
      // Answers are taken in turn, and any box beyond the listed answers gets OK.
      int id = answered < c.Answers.size() ? c.Answers[answered++] : IDOK;
      SendMessage(GetDlgItem(box, id), BM_CLICK, 0, 0);
      SetMessageBoxHook(boxHook);  // the hook runs once per box
    };
    SetMessageBoxHook(boxHook);
    bool stayed = false;
    TRun run = Run(c.Save, c.Flags, [&](HWND d) {
      Type(d, c.Typed);
      Ok(d);
      // After OK, a refusal must leave the dialog open; Cancel is then pressed so that Run can
      // return.
      stayed = IsWindow(d) && !c.Want;
      if (!c.Want) SendMessage(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
    });
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(run.Result, c.Want);
    if (!c.Want) {
      EXPECT_TRUE(stayed);
      // The buffer started empty and a refused name is never written to it.
      EXPECT_EQ(run.File, "");
    }
    std::string wantBox = c.WantBox;
    if (!wantBox.empty() && wantBox[0] == '@') wantBox = FFolder + wantBox.substr(1);
    // Exactly one box when one is expected and none otherwise, so a second question or message
    // fails the case.
    EXPECT_EQ(boxes.size(), c.WantBox.empty() ? 0U : 1U);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0], wantBox);
    }
  }
}

TEST_F(FileDialogs, CancelAndFailures) {
  struct Case {
    const char* What;
    TAnswer Answer;
  };
  const Case cases[] = {
      {"Cancel", [](HWND d) { SendMessage(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }},
      {"Esc", [](HWND) { headless::InjectKeyPress(VK_ESCAPE); }},
      {"the close box", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Read inside the hook, while the dialog is up: the modal dialog must disable its owner, and
    // closing it in any way must enable the owner again.
    bool ownerDisabled = false;
    TRun run = Run(
        false, 0,
        [&](HWND d) {
          ownerDisabled = !IsWindowEnabled(FParent);
          c.Answer(d);
        },
        "keep.gif");
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(CommDlgExtendedError(), 0U);
    // Cancelling leaves the initial name in the buffer untouched.
    EXPECT_EQ(run.File, "keep.gif");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(FParent));
  }
  // A buffer too small for the answer.
  TRun small = Run(false, 0, TypeAndOk("a.gif"), "", nullptr, 1, 8);
  // An 8-character buffer cannot hold the full path of a.gif, so the run fails with
  // FNERR_BUFFERTOOSMALL instead of truncating.
  EXPECT_FALSE(small.Result);
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  OPENFILENAME bad;
  // A structure size other than the real one is refused with CDERR_STRUCTSIZE, before any dialog
  // is shown.
  bad.lStructSize = 3;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  EXPECT_FALSE(GetSaveFileName(nullptr));
}

TEST_F(FileDialogs, TheFocusedButtonAndTheAccelerators) {
  // The steps given to Start act on the dialog in turn while Run's own answer does nothing; AllRan
  // confirms that every step was reached.
  TDialogSteps steps;
  // Enter on a focused Cancel cancels, though a good name is typed.
  steps.Start({
      [&](HWND d) {
        EXPECT_TRUE(IsDefaultButton(d, IDOK));
        // Moving the focus to a push button makes it the default button, which the next step
        // checks.
        SetFocus(GetDlgItem(d, IDCANCEL));
      },
      [&](HWND d) {
        EXPECT_TRUE(IsDefaultButton(d, IDCANCEL));
        EXPECT_FALSE(IsDefaultButton(d, IDOK));
        // Enter goes to the focused Cancel, so the run returns FALSE even though "a.gif" was
        // given.
        headless::InjectKeyPress(VK_RETURN);
      },
  });
  TRun cancelled = Run(false, 0, [](HWND) {}, "a.gif");
  EXPECT_TRUE(steps.AllRan());
  EXPECT_FALSE(cancelled.Result);
  // The underlined letters: each label's control, the check box, the button.
  steps.Start({
      [&](HWND) { PressAlt('T'); },
      [&](HWND d) {
        // The Alt accelerator reaches the file type box; focus on a control that is not a button
        // gives the default back to OK.
        EXPECT_EQ(GetFocus(), GetDlgItem(d, kFileTypeId));
        EXPECT_TRUE(IsDefaultButton(d, IDOK));
        // Another window active and back: the same control has the focus.
        SetActiveWindow(FParent);
        SetActiveWindow(d);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, kFileTypeId));
        PressAlt('N');
      },
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, kFileNameId));
        PressAlt('R');
      },
      [&](HWND d) {
        // Alt+R toggles the read-only check box, which is then reported through OFN_READONLY in
        // Flags.
        EXPECT_EQ(SendMessage(GetDlgItem(d, kFileReadOnlyId), BM_GETCHECK, 0, 0), BST_CHECKED);
        PressAlt('O');
      },
  });
  TRun opened = Run(false, 0, [](HWND) {}, "a.gif");
  ParentLog().Handler = nullptr;
  EXPECT_TRUE(steps.AllRan());
  EXPECT_TRUE(opened.Result);
  EXPECT_EQ(opened.File, FFolder + "/a.gif");
  EXPECT_TRUE(opened.Ofn.Flags & OFN_READONLY);
}

TEST_F(FileDialogs, ListsByFilterAndFlags) {
  struct Case {
    const char* What;
    DWORD Flags;
    DWORD FilterIndex;
    TAnswer Before;  // run before the list is read
    std::vector<std::string> Want;
    // The nFilterIndex reported after the run; an index out of range is reported as 1.
    DWORD WantIndex;
  };
  const Case cases[] = {
      {"the first filter; letter case counts", 0, 1, nullptr, {"..", "sub/", "a.gif", "b.gif"}, 1},
      {"filter index 2", 0, 2, nullptr, {"..", "sub/", "notes.txt"}, 2},
      {"an index out of range is the first", 0, 9, nullptr, {"..", "sub/", "a.gif", "b.gif"}, 1},
      {"hidden names when asked",
       OFN_FORCESHOWHIDDEN,
       1,
       nullptr,
       {"..", "sub/", ".hidden.gif", "a.gif", "b.gif"},
       1},
      {"another filter chosen",
       0,
       1,
       [](HWND d) {
         // CB_SETCURSEL picks the zero-based third filter, the one that lists every name;
         // CBN_SELCHANGE is sent by hand because a selection set from code does not notify.
         SendMessage(GetDlgItem(d, kFileTypeId), CB_SETCURSEL, 2, 0);
         SendMessage(d, WM_COMMAND, MAKEWPARAM(kFileTypeId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, kFileTypeId)));
       },
       {"..", "sub/", "a.gif", "b.gif", "C.GIF", "notes.txt"},
       3},
      {"a typed pattern", 0, 1, TypeAndOk("*.GIF"), {"..", "sub/", "C.GIF"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> listed;
    TRun run = Run(
        false, c.Flags,
        [&](HWND d) {
          if (c.Before) c.Before(d);
          listed = Listed(d);
          // The last listed row is a file in every case, so OK returns TRUE and nFilterIndex can
          // be read.
          Choose(d, listed.back());
          Ok(d);
        },
        "", nullptr, c.FilterIndex);
    EXPECT_EQ(listed, c.Want);
    EXPECT_TRUE(run.Result);
    EXPECT_EQ(run.Ofn.nFilterIndex, c.WantIndex);
  }
}

TEST_F(FileDialogs, KeyboardAndResizing) {
  // Shift+Tab from the name box reaches the list, the arrows choose, Enter
  // goes into a folder and then takes the file.
  int wide = 0, narrow = 0;
  bool sizable = false;
  TDialogSteps steps;
  steps.Start({
      [&](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, kFileListId));
        // The first Down reaches row 0, so ItemOf + 1 presses land on "sub/"; for example, with
        // "..", "sub/" that is two presses.
        for (int k = 0; k < ItemOf(d, "sub/") + 1; ++k) headless::InjectKeyPress(VK_DOWN);
        headless::InjectKeyPress(VK_RETURN);
      },
      [&](HWND d) {
        // Inside "sub" only ".." and inner.gif are listed, so two Downs reach inner.gif.
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"..", "inner.gif"}));
        headless::InjectKeyPress(VK_DOWN);
        headless::InjectKeyPress(VK_DOWN);
        headless::InjectKeyPress(VK_RETURN);
      },
  });
  TRun run = Run(false, OFN_FILEMUSTEXIST | OFN_ENABLESIZING, [&](HWND d) {
    HWND list = GetDlgItem(d, kFileListId);
    // OFN_ENABLESIZING must give the dialog a sizing frame.
    sizable = (GetWindowLongPtr(d, GWL_STYLE) & WS_THICKFRAME) != 0;
    RECT r;
    GetWindowRect(list, &r);
    narrow = r.Width();
    GetWindowRect(d, &r);
    // Widening the dialog by 100 must widen the list by the same 100, which the test checks after
    // the run.
    SetWindowPos(d, nullptr, 0, 0, r.Width() + 100, r.Height() + 50, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(list, &r);
    wide = r.Width();
    // Shift+Tab from the name box, where the focus starts, moves to the list for the first step.
    headless::InjectKey(VK_SHIFT, true);
    headless::InjectKeyPress(VK_TAB);
    headless::InjectKey(VK_SHIFT, false);
  });
  ParentLog().Handler = nullptr;
  EXPECT_TRUE(steps.AllRan());
  EXPECT_TRUE(sizable);
  EXPECT_EQ(wide, narrow + 100);
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.File, FDir / "sub/inner.gif");
}

TEST(FileNames, FiltersPatternsAndTypedNames) {
  using namespace controls;
  // A list whose end is cut off keeps its whole pairs only.
  const char list[] = "A\0*.a\0B\0*.b;*.c\0C";
  // The length leaves out the literal's own final zero, so the list ends at "C" with no pattern
  // and that incomplete pair is dropped.
  std::vector<TFilterPair> pairs = ParseFilterList(list, sizeof list - 1);
  ASSERT_EQ(pairs.size(), 2U);
  EXPECT_EQ(pairs[1].Description, "B");
  EXPECT_EQ(pairs[1].Patterns, "*.b;*.c");
  // A null list gives no pairs whatever length is passed.
  EXPECT_TRUE(ParseFilterList(nullptr, 10).empty());

  struct Match {
    const char* Name;
    const char* Patterns;
    bool Want;
  };
  // Matching counts letter case, a space after ";" is ignored, "*.*" matches a name without a dot,
  // "?" is exactly one character, and "*" retries later matches. An empty list, or one with only
  // separators, matches every name.
  for (const Match& m : std::initializer_list<Match>{
           {"x.gif", "*.gif", true},
           {"x.GIF", "*.gif", false},
           {"x.jpg", "*.gif; *.jpg", true},
           {"README", "*.*", true},
           {"ab", "a?", true},
           {"a", "a?", false},
           {"aXbYb", "a*b", true},
           {"aXbYc", "a*b", false},
           {"anything", "", true},
           {"x.gif", ";", true},
       }) {
    SCOPED_TRACE(std::string(m.Name) + " / " + m.Patterns);
    EXPECT_EQ(MatchesPatterns(m.Name, m.Patterns), m.Want);
  }

  using TNames = std::vector<std::string>;
  // Outside quotes the whole text is one name, with outer spaces trimmed and inner spaces kept.
  EXPECT_EQ(SplitTypedNames("  my file.gif ", false), TNames{"my file.gif"});
  EXPECT_EQ(SplitTypedNames("\"a b.gif\"", false), TNames{"a b.gif"});
  // An unclosed final quote still yields its name.
  EXPECT_EQ(SplitTypedNames("\"b\" \"a\" \"c", true), (TNames{"b", "a", "c"}));
  // A bare word between quoted names is kept, and an empty pair of quotes gives no name.
  EXPECT_EQ(SplitTypedNames("\"b\" bare \"\"", true), (TNames{"b", "bare"}));
  EXPECT_TRUE(SplitTypedNames("   ", true).empty());
  // A dot in a folder part is no extension, a leading dot in the name gives none, and only the
  // last dot counts.
  EXPECT_EQ(ExtensionOf("a/b.c/d"), "");
  EXPECT_EQ(ExtensionOf("x/.profile"), "");
  EXPECT_EQ(ExtensionOf("x/a.tar.gz"), "gz");
}

}  // namespace
}  // namespace plat::testing
