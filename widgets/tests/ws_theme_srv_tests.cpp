// The visual-styles library loader and the theme services, with and
// without the fake library; the styled arrow colour; the start-up version.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "platform/forms/controls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "widgets/internal/style_library.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_theme_srv.h"

namespace widgetstest {
namespace {

using Details = TThemePartDetails;

// Returns the fixed value shifted into the upper 32 bits with a zero lower half; the case marked
// "common controls 5.x" installs it as the version query, which keeps styles out of use.
uint64_t Version5() { return uint64_t(0x00050050) << 32; }
// Installed by the start-up test so the version read at unit initialisation comes out as 0.
uint64_t Unreadable() { return 0; }

// Counts the module calls of the loader.
struct TModuleCounter {
  // The counters are static so the plain function pointers installed below can reach them; the
  // constructor zeroes them, so counts start from the moment a counter is made.
  static inline std::atomic<int> Loads{0}, Resolves{0}, Frees{0};
  static HMODULE Load(const char* Name) {
    ++Loads;
    return LoadLibraryA(Name);
  }
  static FARPROC Resolve(HMODULE Module, const char* Name) {
    ++Resolves;
    return GetProcAddress(Module, Name);
  }
  static BOOL Free(HMODULE Module) {
    ++Frees;
    return FreeLibrary(Module);
  }
  // Saves the current module-call table before swapping in the counting wrappers, so the
  // destructor can put the previous table back when the test ends.
  TModuleCounter() : FSaved(internal::StyleModuleCalls()) {
    Loads = Resolves = Frees = 0;
    internal::StyleModuleCalls() = {&Load, &Resolve, &Free};
  }
  ~TModuleCounter() { internal::StyleModuleCalls() = FSaved; }
  // Not copyable: a copy would restore the saved table a second time.
  TModuleCounter(const TModuleCounter&) = delete;
  TModuleCounter& operator=(const TModuleCounter&) = delete;

 private:
  internal::TModuleCalls FSaved;
};

// A control that paints itself through the theme services when styling is
// active, and draws its own face otherwise.
class TThemedProbe : public TCustomControl {
 public:
  TThemedProbe(TComponent* AOwner, TThemedElement Element)
      : TCustomControl(AOwner), FElement(Element) {}
  // Asks for detail 2, which resolves to part 1 state 1 for both button and combobox (see the
  // table below); the fake then records, for example, "paint combobox 1 1 0,0,40,20".
  void Paint() override {
    TThemeServices* Services = SharedThemeServices();
    if (Services->StylingActive()) {
      Services->PaintPart(GetCanvas()->GetHandle(), TThemeServices::ResolvePart(FElement, 2),
                          GetClientRect());
    } else {
      GetCanvas()->GetBrush()->SetColor(clBtnFace);
      GetCanvas()->FillRect(GetClientRect());
    }
  }

 private:
  TThemedElement FElement;
};

TEST_F(WidgetsTest, DetailsResolveThroughEachClassesRuns) {
  struct Case {
    TThemedElement Element;
    Integer Detail;
    Integer Part, State;
  };
  // Each class maps a run of details onto consecutive parts, each part taking a fixed number of
  // states. For teButton, details 2..6 are part 1 states 1..5, and detail 7 starts part 2. One
  // past the last run gives part 0 with state detail+1: teButton 30 gives (0, 31), which is the
  // same rule that turns details 0 and 1 into states 1 and 2.
  const Case Cases[] = {
      {teButton, 2, 1, 1},      {teButton, 6, 1, 5},      {teButton, 7, 2, 1},
      {teButton, 14, 2, 8},     {teButton, 15, 3, 1},     {teButton, 28, 4, 2},
      {teButton, 29, 5, 1},     {teButton, 30, 0, 31},    {teComboBox, 2, 1, 1},
      {teComboBox, 3, 1, 2},    {teComboBox, 4, 1, 3},    {teComboBox, 5, 1, 4},
      {teComboBox, 6, 0, 7},    {teHeader, 4, 1, 3},      {teHeader, 5, 2, 1},
      {teHeader, 12, 4, 2},     {teHeader, 13, 0, 14},    {teScrollBar, 17, 1, 16},
      {teScrollBar, 18, 2, 1},  {teScrollBar, 49, 9, 4},  {teScrollBar, 50, 10, 1},
      {teScrollBar, 51, 10, 2}, {teScrollBar, 52, 0, 53}, {teSpin, 5, 1, 4},
      {teSpin, 6, 2, 1},        {teSpin, 17, 4, 4},       {teWindow, 4, 1, 3},
      {teWindow, 19, 6, 3},     {teWindow, 20, 7, 1},     {teWindow, 31, 12, 2},
      {teWindow, 32, 13, 1},    {teWindow, 95, 28, 4},    {teWindow, 96, 29, 1},
      {teWindow, 104, 37, 1},   {teWindow, 105, 0, 106},  {teTab, 5, 0, 6},
  };
  for (const Case& c : Cases)
    EXPECT_EQ(TThemeServices::ResolvePart(c.Element, c.Detail),
              (Details{c.Element, c.Part, c.State}))
        << int(c.Element) << " " << c.Detail;
  // The "any" and "root" details of every class.
  for (int e = 0; e < kThemedElementCount; ++e) {
    EXPECT_EQ(TThemeServices::ResolvePart(TThemedElement(e), 0),
              (Details{TThemedElement(e), 0, 1}));
    EXPECT_EQ(TThemeServices::ResolvePart(TThemedElement(e), 1),
              (Details{TThemedElement(e), 0, 2}));
  }
}

TEST_F(WidgetsTest, StylingIsActiveOnlyWhenEveryConditionHolds) {
  {  // No library: the platform's answer for the life of the program.
    // Without the fake installed, the library is not found: no handles are opened and styling
    // stays off.
    TThemeServices Services(nullptr);
    EXPECT_FALSE(Services.GetLibraryAvailable());
    EXPECT_FALSE(Services.StylingActive());
    EXPECT_EQ(Services.HandleForClass(teButton), nullptr);
  }
  struct Case {
    bool AppThemed, ThemeActive;
    DWORD Properties;
    bool Version5;
    bool InUse, Active;
    // The recorded call names in order; a later question is skipped once an earlier answer rules
    // styling out.
    const char* Asked;  // the library's questions, in order
  };
  // Styles are in use only if the app is themed, the theme is active and the version query does
  // not report the 5.x value. Styling is active only if, in addition, the properties value is the
  // one the first case uses: with properties 5, styles are in use but styling stays off.
  const Case Cases[] = {
      {true, true, 7, false, true, true, "appthemed themeactive appproperties "},
      {false, true, 7, false, false, false, "appthemed "},  // IsThemeActive not asked
      {true, false, 7, false, false, false, "appthemed themeactive "},
      {true, true, 7, true, false, false, "appthemed themeactive "},  // common controls 5.x
      {true, true, 5, false, true, false, "appthemed themeactive appproperties "},
  };
  for (const Case& c : Cases) {
    TFakeStyleLibrary Fake;
    Fake.AppThemed = c.AppThemed;
    Fake.ThemeActive = c.ThemeActive;
    Fake.AppProperties = c.Properties;
    // Swaps the version query for this case and keeps the previous one, so it can be restored
    // after the services are destroyed.
    const TComCtlVersionQuery Old = SetComCtlVersionQuery(c.Version5 ? &Version5 : nullptr);
    {
      TThemeServices Services(nullptr);
      EXPECT_TRUE(Services.GetLibraryAvailable());
      EXPECT_EQ(Services.GetStylesInUse(), c.InUse);
      EXPECT_EQ(Services.StylingActive(), c.Active);
      std::string Asked;
      for (const std::string& Call : Fake.Calls) Asked += Call + " ";
      EXPECT_EQ(Asked, c.Asked);
      // Handles are opened only while styles are in use.
      EXPECT_EQ(Services.HandleForClass(teSpin) != nullptr, c.InUse);
    }
    SetComCtlVersionQuery(Old);
    // Once the services are destroyed, every handle they opened has been closed, whatever the
    // case.
    EXPECT_EQ(Fake.OpenHandles(), 0);
  }
}

TEST_F(WidgetsTest, StyleLibraryIsCountedAndFreedAtZero) {
  // The count must start at zero because the assertions below compare absolute counts.
  ASSERT_EQ(StyleLibraryRefCount(), 0);
  // Missing: the count still rises.
  EXPECT_FALSE(LoadStyleLibrary());
  // A failed load still takes a reference, so every LoadStyleLibrary call needs a matching
  // ReleaseStyleLibrary, even when it returns false.
  EXPECT_FALSE(LoadStyleLibrary());
  EXPECT_EQ(StyleLibraryRefCount(), 2);
  ReleaseStyleLibrary();
  ReleaseStyleLibrary();
  // The extra release is clamped: the count does not go below zero.
  ReleaseStyleLibrary();  // at 0 it stays 0
  EXPECT_EQ(StyleLibraryRefCount(), 0);

  TFakeStyleLibrary Fake;
  // Declared after the fake, so it is destroyed first and restores the module-call table while the
  // fake is still in place.
  TModuleCounter Counter;
  EXPECT_TRUE(LoadStyleLibrary());
  EXPECT_TRUE(LoadStyleLibrary());
  // The second load only raises the count; the module is loaded once and each of its entry points
  // is looked up once.
  EXPECT_EQ(Counter.Loads, 1);
  EXPECT_EQ(Counter.Resolves, 9);
  EXPECT_NE(StyleLibraryEntries().DrawThemeParentBackground, nullptr);
  ReleaseStyleLibrary();
  EXPECT_TRUE(StyleLibraryLoaded());
  ReleaseStyleLibrary();
  // Dropping the last reference frees the module and clears every entry pointer, so no stale
  // address survives.
  EXPECT_FALSE(StyleLibraryLoaded());
  EXPECT_EQ(Counter.Frees, 1);
  const TStyleLibraryEntries e = StyleLibraryEntries();
  EXPECT_EQ(e.OpenThemeData, nullptr);
  EXPECT_EQ(e.IsAppThemed, nullptr);
  EXPECT_EQ(e.DrawThemeText, nullptr);

  // A missing entry point leaves its call undone: nothing crashes.
  TFakeStyleLibrary::Hide("DrawThemeBackground");
  {
    TThemeServices Services(nullptr);
    EXPECT_TRUE(Services.StylingActive());
    TPaper P(4, 4, clRed);
    Services.PaintPart(P.Canvas()->GetHandle(), Details{teButton, 1, 1}, Rect(0, 0, 4, 4));
    EXPECT_EQ(P.At(1, 1), clRed);
  }
  // Unhides the entry point so later tests see the full fake library.
  TFakeStyleLibrary::Hide("DrawThemeBackground", false);
}

TEST_F(WidgetsTest, PaintingWithoutTheLibraryDoesNothing) {
  // No fake here, so the real lookup for the library fails; the counter records how often it is
  // attempted.
  TModuleCounter Counter;
  TThemeServices* Services = SharedThemeServices();
  auto* Form = new TForm(Application);
  Form->SetBounds(0, 0, 100, 60);
  auto* Probe = new TThemedProbe(Form, teButton);
  Probe->SetParent(Form);
  Probe->SetBounds(4, 4, 40, 20);
  Form->Show();
  // Fifty repaints through the probe must not retry the load or replace the shared services
  // object.
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(Services->StylingActive());
    Probe->Invalidate();
    Pump();
    EXPECT_EQ(SharedThemeServices(), Services);
  }
  // One attempt to load, no look-ups after it.
  EXPECT_EQ(Counter.Loads, 1);
  // A failed load leaves nothing to resolve, so the count of look-ups stays at zero.
  EXPECT_EQ(Counter.Resolves, 0);
  // Every styled call is safe without the library.
  TPaper P(6, 6, clRed);
  HDC DC = P.Canvas()->GetHandle();
  Services->PaintPart(DC, Details{teButton, 1, 1}, Rect(0, 0, 6, 6));
  // A null part and false for the opacity flag; without the library, none of these calls draws
  // anything.
  Services->PaintParentBackdrop(Probe->GetHandle(), DC, nullptr, false);
  Services->PaintPartText(DC, Details{teButton, 1, 1}, "OK", Rect(0, 0, 6, 6), 0, 0);
  EXPECT_EQ(P.At(2, 2), clRed);
  delete Form;
}

TEST_F(WidgetsTest, ThemeChangeClosesHandlesAndTheNextPaintReopensItsOwn) {
  TFakeStyleLibrary Fake;
  TThemeServices* Services = SharedThemeServices();
  ASSERT_TRUE(Services->StylingActive());
  int Changes = 0;
  Services->OnStylesChanged = [&Changes](TObject*) { ++Changes; };

  auto* Form = new TForm(Application);
  Form->SetBounds(0, 0, 120, 60);
  auto* Button = new TThemedProbe(Form, teButton);
  Button->SetParent(Form);
  Button->SetBounds(4, 4, 40, 20);
  auto* Combo = new TThemedProbe(Form, teComboBox);
  Combo->SetParent(Form);
  Combo->SetBounds(50, 4, 40, 20);
  // The panel never touches the services, so only the two probes open handles: one per class, not
  // one per control.
  auto* Plain = new TPanel(Form);  // paints without the services
  Plain->SetParent(Form);
  Plain->SetBounds(4, 30, 40, 20);
  Form->Show();
  Pump();
  auto Sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(Sorted(Fake.CallsOf("open")),
            (std::vector<std::string>{"open button", "open combobox"}));
  EXPECT_EQ(Fake.CallsOf("paint").size(), 2u);
  // What the fake painted is on screen.
  headless::TScreenshot Shot;
  ASSERT_TRUE(headless::CaptureWindow(Form->GetHandle(), Shot));
  // Point (60,10) in form client coordinates lies inside the combo probe (x 50..90, y 4..24).
  // Converting it to screen coordinates and then subtracting the window's top-left gives its
  // offset in the captured window image.
  POINT At{60, 10};
  ClientToScreen(Form->GetHandle(), &At);
  RECT Frame;
  GetWindowRect(Form->GetHandle(), &Frame);
  const COLORREF Expected = Fake.PartColor(teComboBox, 1, 1);
  const uint32_t Pixel = Shot.At(At.X - Frame.Left, At.Y - Frame.Top);
  // The screenshot packs pixels as 0xRRGGBB, while a COLORREF stores red in its low byte, so the
  // expected colour is repacked before comparing.
  EXPECT_EQ(Pixel, (uint32_t(GetRValue(Expected)) << 16) | (GetGValue(Expected) << 8) |
                       GetBValue(Expected));

  Fake.Calls.clear();
  // The theme change arrives at the application window; the services close every open handle and
  // raise OnStylesChanged once, but styling stays on because the fake still reports an active
  // theme.
  SendMessage(Application->GetHandle(), WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Sorted(Fake.CallsOf("close")),
            (std::vector<std::string>{"close button", "close combobox"}));
  EXPECT_EQ(Fake.OpenHandles(), 0);
  EXPECT_TRUE(Services->StylingActive());

  Fake.Calls.clear();
  // Handles are reopened lazily: only the repainted combo opens its class again, and it paints at
  // its own client rectangle.
  Combo->Invalidate();
  Pump();
  EXPECT_EQ(Fake.CallsOf("open"), (std::vector<std::string>{"open combobox"}));
  EXPECT_EQ(Fake.CallsOf("paint"), (std::vector<std::string>{"paint combobox 1 1 0,0,40,20"}));

  // Styles switched off: the change is heard and the widgets paint themselves.
  Fake.ThemeActive = false;
  // With the theme turned off, the change is still signalled, styling goes off, and no handles are
  // reopened.
  SendMessage(Application->GetHandle(), WM_THEMECHANGED, 0, 0);
  EXPECT_EQ(Changes, 2);
  EXPECT_FALSE(Services->StylingActive());
  EXPECT_EQ(Fake.OpenHandles(), 0);
  delete Form;
}

TEST_F(WidgetsTest, ParentBackdropPaintsUnlessThePartIsOpaque) {
  TFakeStyleLibrary Fake;
  TThemeServices Services(nullptr);
  const Details Part{teButton, 1, 1};
  struct Case {
    bool Transparent;
    bool OnlyIfTransparent;
    bool WithDetails;
    bool Paints;
  };
  // The backdrop is skipped only when all three hold: the caller asks for transparent parts only,
  // passes part details, and the part is opaque. With no details, the opacity check cannot be made
  // and the backdrop paints.
  const Case Cases[] = {
      {false, true, false, true}, {false, true, true, false}, {true, true, true, true},
      {false, false, true, true}, {true, false, false, true},
  };
  for (const Case& c : Cases) {
    Fake.PartiallyTransparent = c.Transparent;
    Fake.Calls.clear();
    TPaper P(6, 6, clRed);
    const TRect R = Rect(1, 1, 5, 5);
    Services.PaintParentBackdrop(nullptr, P.Canvas()->GetHandle(), c.WithDetails ? &Part : nullptr,
                                 c.OnlyIfTransparent, &R);
    EXPECT_EQ(Fake.CallsOf("parent").size(), c.Paints ? 1u : 0u)
        << c.Transparent << c.OnlyIfTransparent << c.WithDetails;
    // Pixel (2,2) lies inside the clip rectangle (1,1)-(5,5), so it shows the parent colour
    // exactly when the backdrop was painted.
    EXPECT_EQ(P.At(2, 2) == TColor(Fake.ParentColor), c.Paints);
  }
  Fake.Calls.clear();
  TPaper P(20, 10);
  Services.PaintPartText(P.Canvas()->GetHandle(), Details{teButton, 1, 2}, "Größe",
                         Rect(0, 0, 20, 10), 0, 0);
  // The non-ASCII text reaches the library as recorded, character for character.
  EXPECT_EQ(Fake.Calls, (std::vector<std::string>{"text button 1 2 Größe"}));
}

// A window procedure that counts what reaches it.
int Reached = 0;
LRESULT CountingProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Counts only theme changes, then passes every message to the default handling, so the window
  // behaves normally otherwise.
  if (Msg == WM_THEMECHANGED) ++Reached;
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

HWND MakeCountingWindow() {
  WNDCLASS Class{};
  Class.lpfnWndProc = &CountingProc;
  Class.lpszClassName = "WidgetsCountingWindow";
  // The class is unregistered at the end of the hook test.
  RegisterClass(&Class);
  return CreateWindowEx(0, "WidgetsCountingWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                        nullptr, nullptr);
}

TEST_F(WidgetsTest, HookPassesMessagesOnAndLeavesWithTheWindow) {
  TFakeStyleLibrary Fake;
  Reached = 0;
  {  // Unhooked by the destructor while the window lives.
    HWND Wnd = MakeCountingWindow();
    const LONG_PTR Original = GetWindowLongPtr(Wnd, GWLP_WNDPROC);
    // Giving the services a window makes them replace its window procedure, which the changed
    // GWLP_WNDPROC value confirms.
    auto* Services = new TThemeServices(Wnd);
    EXPECT_NE(GetWindowLongPtr(Wnd, GWLP_WNDPROC), Original);
    int Changes = 0;
    Services->OnStylesChanged = [&Changes](TObject*) { ++Changes; };
    SendMessage(Wnd, WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(Changes, 1);
    // The hook handles the theme change and still forwards it, so the original procedure sees it
    // too.
    EXPECT_EQ(Reached, 1);
    delete Services;
    // Deleting the services while the window lives puts the original procedure back. The next
    // message then reaches only the counting procedure, and the services' handler no longer runs.
    EXPECT_EQ(GetWindowLongPtr(Wnd, GWLP_WNDPROC), Original);
    SendMessage(Wnd, WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(Reached, 2);
    DestroyWindow(Wnd);
  }
  {  // The window goes first: the hook leaves on WM_DESTROY, the destructor
     // leaves the window alone, and the open handles are still closed.
    HWND Wnd = MakeCountingWindow();
    auto* Services = new TThemeServices(Wnd);
    // Opens a handle before the window goes, so the destructor has something to close.
    ASSERT_NE(Services->HandleForClass(teHeader), nullptr);
    DestroyWindow(Wnd);
    EXPECT_FALSE(IsWindow(Wnd));
    Fake.Calls.clear();
    delete Services;
    // After the window's destruction, the destructor does not touch the window but still closes
    // exactly the one header handle.
    EXPECT_EQ(Fake.Calls, (std::vector<std::string>{"close header"}));
  }
  UnregisterClass("WidgetsCountingWindow", nullptr);
}

TEST_F(WidgetsTest, StyledArrowsTakeTheStyledDropButtonsColour) {
  TFakeStyleLibrary Fake;
  ASSERT_TRUE(SharedThemeServices()->StylingActive());
  const TColor Sample = TColor(Fake.PartColor(teComboBox, 1, 1));
  // Treats white as the background and collects every other colour drawn, so one expected colour
  // means the whole arrow was drawn in it.
  auto ArrowColours = [](TPaper& P) {
    std::set<TColor> Seen;
    for (int y = 0; y < P.Height(); ++y)
      for (int x = 0; x < P.Width(); ++x)
        if (P.At(x, y) != clWhite) Seen.insert(P.At(x, y));
    return Seen;
  };
  {
    TPaper P(16, 16);
    // The styled, enabled drop arrow takes its colour from the combobox drop button painted by the
    // fake; the recorded paint rectangle is the one the arrow code passed.
    PaintDropArrow(P.Canvas(), Rect(0, 0, 16, 16), true, false, true);
    EXPECT_EQ(ArrowColours(P), (std::set<TColor>{Sample}));
    EXPECT_EQ(Fake.CallsOf("paint").back(), "paint combobox 1 1 0,0,16,20");
  }
  {  // A sample nearly the window colour would vanish: the dark shadow instead.
    // A sample this close to white would make the arrow vanish, so the arrow falls back to the
    // dark shadow colour.
    Fake.SetPartColor(teComboBox, 1, 1, RGB(245, 245, 245));
    TPaper P(16, 16);
    PaintPointingArrow(P.Canvas(), Rect(0, 0, 16, 16), true, 1, false, true);
    EXPECT_EQ(ArrowColours(P), (std::set<TColor>{ColorToRGB(cl3DDkShadow)}));
  }
  {  // Disabled arrows never ask the services.
    Fake.Calls.clear();
    TPaper P(16, 16);
    // The last argument false marks the arrow disabled: it is drawn in the button shadow colour
    // and the fake records no calls.
    PaintDropArrow(P.Canvas(), Rect(0, 0, 16, 16), true, false, false);
    PaintPointingArrow(P.Canvas(), Rect(0, 0, 16, 16), true, 3, true, false);
    EXPECT_TRUE(Fake.Calls.empty());
    EXPECT_EQ(ArrowColours(P), (std::set<TColor>{ColorToRGB(clBtnShadow)}));
  }
}

TEST_F(WidgetsTest, CommonControlsVersionIsReadAtStartUp) {
  // The value the test environment reports for the common-controls version, read once when the
  // unit starts.
  EXPECT_EQ(ComCtlFileVersion, uint64_t(0x00060000) << 32);
  EXPECT_EQ(ReadComCtlFileVersion(), ComCtlFileVersion);
  // An unreadable version gives 0.
  FinalizeUnit(WidgetsUnit());
  const TComCtlVersionQuery Old = SetComCtlVersionQuery(&Unreadable);
  InitializeUnit(WidgetsUnit());
  EXPECT_EQ(ComCtlFileVersion, 0u);
  // A zero version leaves styles out of use.
  EXPECT_FALSE(SharedThemeServices()->GetStylesInUse());
  SetComCtlVersionQuery(Old);
}

TEST_F(WidgetsTest, ShutdownReleasesTheLibraryAndClosesHandles) {
  TFakeStyleLibrary Fake;
  // Takes a second reference besides the one held by the shared services, so the count should be
  // 2.
  ASSERT_TRUE(LoadStyleLibrary());  // a holder besides the services
  ASSERT_NE(SharedThemeServices()->HandleForClass(teTab), nullptr);
  EXPECT_EQ(StyleLibraryRefCount(), 2);
  // Finalising drops both references and closes every open handle, so the library is unloaded even
  // though this test never released its own reference.
  FinalizeUnit(WidgetsUnit());
  EXPECT_EQ(Fake.OpenHandles(), 0);
  EXPECT_EQ(StyleLibraryRefCount(), 0);
  EXPECT_FALSE(StyleLibraryLoaded());
  // Restores the unit for the tests that follow.
  InitializeUnit(WidgetsUnit());
}

class ThreadsStyleLibrary : public WidgetsTest {};

TEST_F(ThreadsStyleLibrary, LoadsAndReleasesFromTwoThreads) {
  TFakeStyleLibrary Fake;
  TModuleCounter Counter;
  // While this reference is held, the workers' loads and releases only move the count, so the
  // module is never loaded again or freed.
  ASSERT_TRUE(LoadStyleLibrary());  // held throughout by this thread
  std::atomic<int> Inconsistent{0};
  auto Worker = [&Inconsistent] {
    for (int i = 0; i < 500; ++i) {
      if (!LoadStyleLibrary()) ++Inconsistent;
      const TStyleLibraryEntries e = StyleLibraryEntries();
      // Any failed load, or a null entry seen while a reference is held, would mean a thread
      // observed a half-loaded or freed library.
      if (e.IsAppThemed == nullptr || e.DrawThemeBackground == nullptr) ++Inconsistent;
      ReleaseStyleLibrary();
    }
  };
  std::thread A(Worker), B(Worker);
  A.join();
  B.join();
  EXPECT_EQ(Inconsistent, 0);
  EXPECT_EQ(StyleLibraryRefCount(), 1);
  EXPECT_EQ(Counter.Loads, 1);  // this thread's
  EXPECT_EQ(Counter.Frees, 0);
  // Releasing the last reference frees the module once.
  ReleaseStyleLibrary();
  EXPECT_EQ(Counter.Frees, 1);
  EXPECT_FALSE(StyleLibraryLoaded());

  // From nothing: the two threads load and free it as the count passes 0,
  // and it ends freed.
  std::thread C(Worker), D(Worker);
  C.join();
  D.join();
  EXPECT_EQ(Inconsistent, 0);
  EXPECT_EQ(StyleLibraryRefCount(), 0);
  EXPECT_FALSE(StyleLibraryLoaded());
  // Starting from zero, the workers may load and free the module several times as the count
  // crosses zero, but each load is paired with exactly one free.
  EXPECT_EQ(Counter.Loads, Counter.Frees);
}

}  // namespace
}  // namespace widgetstest
