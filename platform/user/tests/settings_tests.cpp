/*
 * Tests for the user layer's system settings, monitors, clipboard, module registry, lazily loaded
 * system libraries, common-controls version, beeps, help and menus. The Settings fixture builds on
 * UserTest. Its Make creates windows and its Log records the messages they receive, which tests
 * count per window and message. Tests that change global state must restore it: the fixture resets
 * the button-face colour and system parameters, and tests that swap the backend, debug sink or
 * beep sink put the old one back themselves. One test re-runs this same executable to check
 * library loading in a process where nothing was loaded yet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/syserror.h"
#include "platform/user/backend.h"
#include "platform/user/clipboard.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/settings.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace plat::testing {
namespace {

class Settings : public UserTest {
 protected:
  // Puts back the colour and parameters the tests change, so that later tests start from defaults
  // whatever order they run in; this happens before the base teardown destroys the test's windows.
  void TearDown() override {
    int index = COLOR_BTNFACE;
    COLORREF face = RGB(192, 192, 192);
    SetSysColors(1, &index, &face);
    ResetSystemParameters();
    UserTest::TearDown();
  }
};

// Three kinds of change are made (a colour, a parameter with SPIF_SENDCHANGE, and the monitor
// layout), and each must arrive exactly once at each top-level window.
TEST_F(Settings, ChangesReachEveryTopLevelWindow) {
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  HWND b = Make(WS_OVERLAPPEDWINDOW, Bounds(0, 0, 10, 10));
  HWND child = Make(WS_CHILD, Bounds(0, 0, 5, 5), a);
  int index = COLOR_BTNFACE;
  COLORREF pink = RGB(255, 0, 255);
  SetSysColors(1, &index, &pink);
  NONCLIENTMETRICS ncm;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  ncm.iSmCaptionHeight = 20;
  SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof ncm, &ncm, SPIF_SENDCHANGE);
  headless::SetMonitors({{Bounds(0, 0, 800, 600), Bounds(0, 0, 800, 600), true}});
  for (HWND h : {a, b}) {
    EXPECT_EQ(Log().Count(h, WM_SYSCOLORCHANGE), 1u);
    EXPECT_EQ(Log().Count(h, WM_SETTINGCHANGE), 1u);
    EXPECT_EQ(Log().Count(h, WM_DISPLAYCHANGE), 1u);
  }
  EXPECT_EQ(Log().Count(child, WM_SYSCOLORCHANGE), 0u);  // top-level windows hand it on
  // The small caption metric is the stored height plus one, so setting 20 reads back as 21.
  EXPECT_EQ(GetSystemMetrics(SM_CYSMCAPTION), 21);
  // The system colour brush paints the new colour.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  // A 4 by 4, 32-bit top-down-or-not DIB is enough to read back one pixel after the fill.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, bm);
  RECT r = Bounds(0, 0, 4, 4);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The cached system brush must follow SetSysColors rather than keep the colour it was created
  // with.
  EXPECT_EQ(GetPixel(dc, 1, 1), pink);
  DeleteDC(dc);
  DeleteObject(bm);
}

TEST_F(Settings, ParametersAndWorkAreas) {
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  LOGFONT icon;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0));
  EXPECT_GT(std::strlen(icon.lfFaceName), 0u);
  NONCLIENTMETRICS bad;
  bad.cbSize = 10;
  // cbSize is 10, not the structure's size, so the call must refuse instead of writing past a
  // short record.
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &bad, 0));
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, Bounds(0, 0, 1024, 738));
  // Bounds takes origin, width and height. The first monitor is primary with a 30-pixel strip cut
  // from its bottom. The second sits from x 1000 with its work area 30 pixels down from the top.
  ASSERT_TRUE(headless::SetMonitors({{Bounds(0, 0, 800, 600), Bounds(0, 0, 800, 570), true},
                                     {Bounds(1000, 0, 640, 480), Bounds(1000, 30, 640, 450)}}));
  struct Case {
    POINT Pt;
    RECT Work;
    bool OnMonitor;
  };
  const Case cases[] = {
      {{10, 10}, Bounds(0, 0, 800, 570), true},
      {{1100, 100}, Bounds(1000, 30, 640, 450), true},
      {{850, 10}, Bounds(0, 0, 800, 570), false},      // between: nearer the first
      {{960, 10}, Bounds(1000, 30, 640, 450), false},  // between: nearer the second
      {{-500, -500}, Bounds(0, 0, 800, 570), false},
      {{5000, 200}, Bounds(1000, 30, 640, 450), false},
  };
  for (const Case& c : cases) {
    HMONITOR m = MonitorFromPoint(c.Pt, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(m, &info));
    EXPECT_EQ(info.rcWork, c.Work) << c.Pt.X;
    // NULL mode returns a monitor only for points inside one; the nearest-monitor answer above
    // never depends on that.
    EXPECT_EQ(MonitorFromPoint(c.Pt, MONITOR_DEFAULTTONULL) != nullptr, c.OnMonitor) << c.Pt.X;
  }
  HWND h = Make(WS_POPUP, Bounds(1200, 100, 50, 50));
  MONITORINFO info;
  GetMonitorInfo(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &info);
  // The window lies on the second monitor, which was not marked primary, so no flag is set.
  EXPECT_EQ(info.dwFlags, 0u);
  RECT newWork = Bounds(0, 20, 800, 580);
  // The new area, y from 20 to 600 across 800 pixels, fits inside the primary monitor.
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &newWork, SPIF_SENDCHANGE));
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, newWork);
  EXPECT_EQ(Log().Count(h, WM_SETTINGCHANGE), 1u);
  // Changing the work area broadcasts a setting change but is not a display change.
  EXPECT_EQ(Log().Count(h, WM_DISPLAYCHANGE), 0u);
  RECT outside = Bounds(0, 0, 900, 600);
  // Being 900 wide, it sticks out of the 800-pixel primary monitor, so it is rejected.
  EXPECT_FALSE(SystemParametersInfo(SPI_SETWORKAREA, 0, &outside, 0));
}

// Clipboard ---------------------------------------------------------------------------

HGLOBAL Block(const void* data, size_t size) {
  // The block is moveable global memory holding a copy of data; once passed to SetClipboardData
  // the clipboard owns it, and the tests never free it.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(h), data, size);
  GlobalUnlock(h);
  return h;
}

std::string Read(HANDLE h) {
  const char* p = static_cast<const char*>(GlobalLock(h));
  // GlobalSize gives the whole block, so the result includes the terminator and anything after it,
  // and expected strings must carry their NUL bytes.
  std::string s(p, GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

TEST_F(Settings, ClipboardTextInBothForms) {
  struct Case {
    UINT SetAs;
    std::string Bytes;  // with its terminator
    std::string Ansi;   // the CF_TEXT form
    std::string Utf16;  // the CF_UNICODETEXT form
  };
  // ANSI set first grows to UTF-16 at two bytes per unit: six bytes, terminator included, become
  // twelve. UTF-16 set first is narrowed, and units the ANSI form cannot hold come out as '?'.
  const Case cases[] = {
      {CF_TEXT, std::string("caf\xE9\x80", 6), std::string("caf\xE9\x80", 6),
       std::string("c\0a\0f\0\xE9\0\xAC\x20\0\0", 12)},
      {CF_UNICODETEXT, std::string("A\0\x3B\x04\0\0", 6), std::string("A?\0", 3),
       std::string("A\0\x3B\x04\0\0", 6)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    // Only one form is stored; the other must be produced on request, so both count as available.
    ASSERT_TRUE(SetClipboardData(c.SetAs, Block(c.Bytes.data(), c.Bytes.size())));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), c.Ansi);
    EXPECT_EQ(Read(GetClipboardData(CF_UNICODETEXT)), c.Utf16);
    ASSERT_TRUE(CloseClipboard());
  }
  // Text reaches the desktop, and text of another program comes back.
  std::string shared;
  // The loop's last case set Unicode text, so that is what the desktop holds, without terminator.
  ASSERT_TRUE(Backend().GetDesktopClipboardText(shared));
  EXPECT_EQ(shared, "A\xD0\xBB");
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  Backend().SetDesktopClipboardText("from elsewhere");
  OpenClipboard(nullptr);
  // Desktop text comes back with a terminator added: fourteen characters plus NUL make 15 bytes.
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), std::string("from elsewhere\0", 15));
  CloseClipboard();
  // Closed, or open on another thread: nothing goes.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  // SetClipboardData fails while the clipboard is closed.
  EXPECT_FALSE(SetClipboardData(CF_TEXT, nullptr));
}

TEST_F(Settings, ClipboardRegisteredFormatsAndBitmaps) {
  UINT gif = RegisterClipboardFormat("GIF Image");
  // Registered formats are numbered from 0xC000 up, above the predefined ones.
  ASSERT_GE(gif, 0xC000u);
  // Names match case-insensitively, so a second registration returns the same number.
  EXPECT_EQ(RegisterClipboardFormat("gif image"), gif);
  HWND owner = Make(WS_POPUP, Bounds(0, 0, 1, 1));
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  EXPECT_EQ(GetClipboardOwner(), owner);
  SetClipboardData(gif, Block("GIF89a", 6));
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 2, 2);
  DeleteDC(screen);
  HPALETTE pal = CreateHalftonePalette(nullptr);
  SetClipboardData(CF_BITMAP, bm);
  SetClipboardData(CF_PALETTE, pal);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(gif));
  // A bitmap does not bring a DIB form with it; only the three stored formats count.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(CountClipboardFormats(), 3);
  OpenClipboard(nullptr);
  EXPECT_EQ(Read(GetClipboardData(gif)), "GIF89a");
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bm);
  EXPECT_EQ(GetClipboardData(CF_PALETTE), pal);
  // Emptying deletes the GDI objects handed over, so their types then read 0.
  EmptyClipboard();  // the clipboard frees what it held
  CloseClipboard();
  EXPECT_EQ(GetObjectType(bm), 0u);
  EXPECT_EQ(GetObjectType(pal), 0u);
  EXPECT_EQ(CountClipboardFormats(), 0);
}

// A desktop whose clipboard other programs change behind the program's back.
class TSharedDesktop : public headless::THeadlessBackend {
 public:
  // Text set by the program is marked ours, so OwnsDesktopClipboard reports that the desktop still
  // holds the program's copy.
  void SetDesktopClipboardText(const std::string& text) override {
    FText = text;
    FOurs = true;
  }
  bool GetDesktopClipboardText(std::string& text) override {
    text = FText;
    // Empty desktop text reports no text at all, which is why pasting "" below leaves no CF_TEXT
    // format.
    return !text.empty();
  }
  bool OwnsDesktopClipboard() override { return FOurs; }
  // Stands for a copy in another program: it replaces the text and clears ownership, so the
  // program's local formats no longer stand.
  void CopyInAnotherProgram(const std::string& text) {
    FText = text;
    FOurs = false;
  }

 private:
  std::string FText;
  bool FOurs = false;
};

TEST_F(Settings, ClipboardReadsTheDesktopAsItIsNow) {
  auto desktop = std::make_unique<TSharedDesktop>();
  TSharedDesktop* shared = desktop.get();
  // SetBackend returns the backend it replaces; it is put back at the end of the test.
  auto previous = SetBackend(std::move(desktop));
  auto pasted = [] {
    EXPECT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_TEXT);
    std::string text = h ? Read(h) : std::string();
    CloseClipboard();
    // Read returns the whole block, so the text is cut at the first NUL before comparing.
    return text.substr(0, text.find('\0'));
  };
  UINT gif = RegisterClipboardFormat("GIF Image");
  HWND owner = Make(WS_POPUP, Bounds(0, 0, 1, 1));
  // Each paste sees what another program copied last.
  shared->CopyInAnotherProgram("first");
  EXPECT_EQ(pasted(), "first");
  shared->CopyInAnotherProgram("second");
  EXPECT_EQ(pasted(), "second");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // The program's own copy stands while the desktop holds it...
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("mine", 5));
  SetClipboardData(gif, Block("GIF89a", 6));
  CloseClipboard();
  EXPECT_EQ(pasted(), "mine");
  EXPECT_TRUE(IsClipboardFormatAvailable(gif));
  EXPECT_EQ(GetClipboardOwner(), owner);
  // ... and goes when another program copies.
  shared->CopyInAnotherProgram("third");
  // Once the desktop reports another owner, formats only the program had, such as the GIF,
  // disappear, and so does the owner window.
  EXPECT_FALSE(IsClipboardFormatAvailable(gif));
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_EQ(pasted(), "third");
  shared->CopyInAnotherProgram("");
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(pasted(), "");
  SetBackend(std::move(previous));
}

// Modules and the rest ------------------------------------------------------------------

TEST_F(Settings, ModuleRegistryResolvesHidesAndLacksVisualStyles) {
  HMODULE user32 = LoadLibrary("user32.dll");
  ASSERT_TRUE(user32);
  auto monitorFromPoint =
      reinterpret_cast<HMONITOR (*)(POINT, DWORD)>(GetProcAddress(user32, "MonitorFromPoint"));
  ASSERT_TRUE(monitorFromPoint);
  // The address taken through GetProcAddress must be the same function the program calls directly.
  EXPECT_EQ(monitorFromPoint({1, 1}, MONITOR_DEFAULTTONULL), MonitorFromPoint({1, 1}, 0));
  HideModuleFunction("USER32", "GetMonitorInfoA", true);
  EXPECT_EQ(GetProcAddress(user32, "GetMonitorInfoA"), nullptr);
  HideModuleFunction("USER32", "GetMonitorInfoA", false);
  EXPECT_NE(GetProcAddress(user32, "GetMonitorInfoA"), nullptr);
  EXPECT_TRUE(FreeLibrary(user32));
  EXPECT_EQ(LoadLibrary("uxtheme.dll"), nullptr);
  // A test may bring its own visual-styles module.
  static int themeActive = 1;
  RegisterModule("UxTheme", {{"IsThemeActive", reinterpret_cast<FARPROC>(+[]() -> BOOL {
                                return themeActive;
                              })}});
  // Module names match regardless of case and of a .dll suffix: registered as UxTheme, loaded as
  // UXTHEME.DLL, removed as uxtheme.
  HMODULE ux = LoadLibrary("UXTHEME.DLL");
  ASSERT_TRUE(ux);
  auto isThemeActive = reinterpret_cast<BOOL (*)()>(GetProcAddress(ux, "IsThemeActive"));
  ASSERT_TRUE(isThemeActive);
  EXPECT_TRUE(isThemeActive());
  UnregisterModule("uxtheme");
  EXPECT_EQ(LoadLibrary("uxtheme"), nullptr);
  // Unregistering also empties the handle already returned, so old lookups fail.
  EXPECT_EQ(GetProcAddress(ux, "IsThemeActive"), nullptr);
}

// A system library is loaded when its feature first needs it: found, its
// functions work; missing, or missing a function, the feature fails with
// the loader's error code and says once which library it needed.
TEST_F(Settings, SystemLibrariesLoadWhenFirstNeeded) {
  std::vector<std::string> said;
  TDebugOutputSink oldSink = SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  double (*cosine)(double) = nullptr;
  TSystemLibrary math("Measuring angles", "libm.so.6", {TSystemLibrary::Function("cos", cosine)});
  // Load binds each listed function pointer; a second Load on a loaded library succeeds again.
  EXPECT_TRUE(math.Load());
  EXPECT_TRUE(cosine != nullptr && cosine(0.0) == 1.0);
  EXPECT_TRUE(math.Load());

  struct TCase {
    const char* File;
    const char* Function;
    DWORD Error;
    const char* Said;
  };
  const TCase cases[] = {
      {"libzandrel-absent.so.1", "cos", ERROR_MOD_NOT_FOUND,
       "Importing nothing needs libzandrel-absent.so.1, which could not be loaded: "},
      {"libm.so.6", "zandrel_absent_function", ERROR_PROC_NOT_FOUND,
       "Importing nothing needs libm.so.6 with its function zandrel_absent_function, which it lacks"},
  };
  for (const TCase& c : cases) {
    said.clear();
    void (*function)() = nullptr;
    TSystemLibrary library("Importing nothing", c.File, {TSystemLibrary::Function(c.Function, function)});
    for (int attempt = 0; attempt < 2; ++attempt) {
      // The last error is cleared before each attempt, so the check proves that every failing Load
      // sets it, not just the first.
      SetLastError(0);
      EXPECT_FALSE(library.Load()) << c.File;
      EXPECT_EQ(GetLastError(), c.Error) << c.File;
    }
    EXPECT_EQ(function, nullptr);
    EXPECT_EQ(said.size(), 1u) << "said once: " << c.File;
    // Compared by prefix only, since a failed load message ends with the loader's own reason.
    EXPECT_TRUE(!said.empty() && said[0].rfind(c.Said, 0) == 0) << (said.empty() ? "" : said[0]);
  }
  SetDebugOutputSink(oldSink);
}

// Whether a library whose file name starts with name is mapped into this
// process.
bool LibraryMapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  // Searching for "/" plus the name matches the start of a file name in any mapped path, so
  // versioned names such as libpng16.so.16 count.
  return text.str().find("/" + name) != std::string::npos;
}

// Runs only in the fresh process the test below starts: the font and PNG
// libraries are mapped only once a feature uses them (FreeType brings
// libpng with it, so the PNG file comes first).
TEST(SystemLibrariesChild, DISABLED_LoadWhenAFeatureFirstNeedsThem) {
  // Each step runs a feature, adds what it should load to loaded, then checks that exactly those
  // three libraries are mapped: none at the start, then libpng, then the font libraries as well.
  const ztest::TTempFolder folder;
  struct TStep {
    const char* What;
    std::function<bool()> Use;  // false when the feature failed
    std::vector<const char*> Loads;
  };
  const TStep steps[] = {
      {"the start", [] { return true; }, {}},
      {"a PNG file written and read",
       [&folder] {
         headless::TScreenshot shot{2, 1, {0x00123456u, 0x00ABCDEFu}};
         headless::TScreenshot back;
         const std::string file = folder / "shot.png";
         return headless::SavePng(shot, file) && headless::LoadPng(file, back) &&
                back.Pixels == shot.Pixels;
       },
       {"libpng16.so"}},
      {"text in an installed face",
       [] {
         // Negative height asks for character height; OUT_TT_ONLY_PRECIS with the TrueType flag
         // check makes the step fail unless a real font file was rendered through FreeType.
         HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                                 0, 0, 0, "Arial");
         HDC dc = CreateCompatibleDC(nullptr);
         HGDIOBJ old = SelectObject(dc, font);
         TEXTMETRIC tm{};
         SIZE extent{};
         const bool drawn = GetTextMetrics(dc, &tm) && (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0 &&
                            GetTextExtentPoint32(dc, "W", 1, &extent) && extent.cx > 0;
         SelectObject(dc, old);
         DeleteDC(dc);
         DeleteObject(font);
         return drawn;
       },
       {"libfreetype.so", "libfontconfig.so"}},
  };
  std::set<std::string> loaded;
  for (const TStep& step : steps) {
    ASSERT_TRUE(step.Use()) << step.What;
    loaded.insert(step.Loads.begin(), step.Loads.end());
    for (const char* library : {"libfreetype.so", "libfontconfig.so", "libpng16.so"})
      EXPECT_EQ(LibraryMapped(library), loaded.count(library) == 1) << library << " after " << step.What;
  }
}

TEST(SystemLibraries, LoadWhenAFeatureFirstNeedsThem) {
  // Runs this executable again with only the disabled child test, so it starts in a process where
  // no feature has loaded these libraries yet.
  const ztest::TRun run =
      ztest::RunProgram({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                         "--gtest_filter=SystemLibrariesChild.DISABLED_LoadWhenAFeatureFirstNeedsThem"});
  EXPECT_EQ(run.Status, 0) << run.Output;
  // Status 0 alone would also pass if the filter matched nothing, so the output must report one
  // passed test.
  EXPECT_NE(run.Output.find("[  PASSED  ] 1 test"), std::string::npos) << run.Output;
}

TEST_F(Settings, CommonControlsVersionBeepHelpAndNoMenus) {
  DWORD handle;
  // Both a full system path and a bare name resolve to the same built-in comctl32 version data;
  // any other file has none.
  DWORD size = GetFileVersionInfoSize("C:\\Windows\\system32\\comctl32.dll", &handle);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfo("comctl32.dll", handle, size, block.data()));
  void* value;
  UINT len;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &len));
  auto* info = static_cast<VS_FIXEDFILEINFO*>(value);
  // The fixed file info holds the major version in the high word and the minor in the low word,
  // here 6.0.
  EXPECT_EQ(HIWORD(info->dwFileVersionMS), 6);
  EXPECT_EQ(LOWORD(info->dwFileVersionMS), 0);
  EXPECT_EQ(GetFileVersionInfoSize("other.dll", &handle), 0u);
  auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
      GetProcAddress(LoadLibrary("comctl32"), "DllGetVersion"));
  DLLVERSIONINFO dv{sizeof(DLLVERSIONINFO), 0, 0, 0, 0};
  // DllGetVersion reads cbSize first and returns 0 on success.
  ASSERT_EQ(getVersion(&dv), 0);
  EXPECT_EQ(dv.dwMajorVersion, 6u);

  std::vector<UINT> beeps;
  MessageBeep(MB_OK);  // silent without a sink
  // Returns the previous sink so it can be restored; beeps before a sink is set are dropped, so
  // only the two later ones are recorded, in order.
  auto old = SetMessageBeepSink([&](UINT t) { beeps.push_back(t); });
  MessageBeep(MB_ICONHAND);
  MessageBeep(MB_OK);
  SetMessageBeepSink(old);
  EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONHAND, MB_OK}));

  // F1 in a child becomes WM_HELP, which travels up to the form.
  HWND form = Make(WS_POPUP, Bounds(0, 0, 100, 100));
  HWND edit = Make(WS_CHILD, Bounds(0, 0, 10, 10), form, 0, 12);
  SendMessage(edit, WM_KEYDOWN, 0x70, 0);
  ASSERT_EQ(Log().Count(form, WM_HELP), 1u);
  auto* help = reinterpret_cast<HELPINFO*>(Log().Entries.back().LParam);
  (void)help;  // gone with the call; the logged count is the point
  EXPECT_EQ(Log().Count(edit, WM_HELP), 1u);
  // Context popups are reported as handled while a contents request fails.
  EXPECT_TRUE(WinHelp(form, "x.hlp", HELP_CONTEXTPOPUP, 5));
  EXPECT_FALSE(WinHelp(form, "x.hlp", HELP_CONTENTS, 0));
  EXPECT_EQ(GetSystemMenu(form, FALSE), nullptr);
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(form, FALSE)), -1);
  EXPECT_EQ(SendMessage(form, WM_MDIGETACTIVE, 0, 0), 0);
  // Reading a menu fails without touching the caller's record past its
  // size, and leaves an empty string.
  MENUITEMINFO entry{};
  // The short size ends before hbmpItem, so that field is preset to a marker and must come back
  // unchanged when the call fails.
  entry.cbSize = MENUITEMINFO_SHORT_SIZE;
  entry.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
  entry.hbmpItem = reinterpret_cast<HBITMAP>(HBMMENU_POPUP_CLOSE);
  SetLastError(0);
  EXPECT_FALSE(GetMenuItemInfo(GetSystemMenu(form, FALSE), 0, TRUE, &entry));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(entry.hbmpItem, reinterpret_cast<HBITMAP>(HBMMENU_POPUP_CLOSE));
  char text[8] = "xyz";
  // On failure the buffer still gets an empty string, overwriting "xyz".
  EXPECT_EQ(GetMenuString(nullptr, 0, text, sizeof(text), MF_BYPOSITION), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(GetMenuDefaultItem(nullptr, FALSE, 0), UINT(-1));
  EXPECT_LT(MENUITEMINFO_SHORT_SIZE, UINT(sizeof(MENUITEMINFO)));
}

}  // namespace
}  // namespace plat::testing
