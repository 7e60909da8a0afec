// The desktop backend: its input tables without a display, and real
// windows under a virtual X server, driven through the X server's own
// input so events travel SDL's whole path.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/kernel.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/thread.h"
#include "platform/user/backend.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/backends/sdl/sdl_backend.h"
#include "platform/user/backends/sdl/sdl_input_map.h"
#include "platform/user/backends/sdl/sdl_x11.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
#include "testing/x11/x11_client.h"
#include "user_test_util.h"
#include "x11_errors.h"

extern char** environ;

namespace plat::testing {
namespace {

TEST(SdlInputMap, KeysByLayoutCodeThenByPlace) {
  struct TCase {
    SDL_Keycode Key;
    SDL_Scancode Scan;
    uint16_t Vk;
  };
  const TCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_z, SDL_SCANCODE_Y, 'Z'},  // a German layout: the code, not the place
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_9, SDL_SCANCODE_9, '9'},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {SDLK_F12, SDL_SCANCODE_F12, VK_F12},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, uint16_t(VK_NUMPAD0 + 7)},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDL_Keycode(0xF6), SDL_SCANCODE_SEMICOLON, VK_OEM_1},  // an o-umlaut key
      {SDL_Keycode(0xE9), SDL_SCANCODE_2, '2'},               // a French e-acute key
      {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sdl::VkFromSdlKey(c.Key, c.Scan), c.Vk) << "key " << c.Key << " scan " << c.Scan;
}

TEST(SdlInputMap, ButtonsWheelAndCursors) {
  EXPECT_EQ(sdl::ButtonFromSdl(SDL_BUTTON_LEFT), 0);
  EXPECT_EQ(sdl::ButtonFromSdl(SDL_BUTTON_RIGHT), 1);
  EXPECT_EQ(sdl::ButtonFromSdl(SDL_BUTTON_MIDDLE), 2);
  EXPECT_EQ(sdl::ButtonFromSdl(SDL_BUTTON_X1), -1);

  EXPECT_EQ(sdl::WheelDeltaFromSdl(1, SDL_MOUSEWHEEL_NORMAL), 120);
  EXPECT_EQ(sdl::WheelDeltaFromSdl(-2, SDL_MOUSEWHEEL_NORMAL), -240);
  EXPECT_EQ(sdl::WheelDeltaFromSdl(1, SDL_MOUSEWHEEL_FLIPPED), -120);
  EXPECT_EQ(sdl::WheelDeltaFromSdl(0, SDL_MOUSEWHEEL_NORMAL), 0);

  EXPECT_EQ(sdl::SdlCursorFor(IDC_ARROW), SDL_SYSTEM_CURSOR_ARROW);
  EXPECT_EQ(sdl::SdlCursorFor(IDC_IBEAM), SDL_SYSTEM_CURSOR_IBEAM);
  EXPECT_EQ(sdl::SdlCursorFor(IDC_SIZEWE), SDL_SYSTEM_CURSOR_SIZEWE);
  EXPECT_EQ(sdl::SdlCursorFor(IDC_SIZENS), SDL_SYSTEM_CURSOR_SIZENS);
  EXPECT_EQ(sdl::SdlCursorFor(IDC_HAND), SDL_SYSTEM_CURSOR_HAND);
  EXPECT_EQ(sdl::SdlCursorFor(kCursorDrag), -1);  // drawn from its own image
}

// The desktop smoke test ----------------------------------------------------------

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// How long a wait for what the desktop will do is given before the test
// fails: only a hang reaches it, however loaded the machine.
constexpr DWORD kGiveUpMs = 60000;

// Dispatches messages for ms milliseconds of real time, or until done says
// so. The desktop needs real time: the X server works at its own pace. The
// runtime clock may be a test clock standing still meanwhile, so neither
// the bound nor the waits go through it.
bool PumpFor(DWORD ms, const std::function<bool()>& done = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (done && done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const DWORD slice = DWORD(std::min<int64_t>(left.count(), 50));
    if (BackendRunsWaits())
      Backend().WaitEvents(slice);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
  }
}

void Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> all{"xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  auto r = ztest::RunProgram(all);
  ASSERT_EQ(r.Status, 0) << "xdotool " << args.front() << " failed";
}

// The last logged message of a kind for a window, if any.
const TLogged* Last(HWND h, UINT msg) {
  const auto& all = Log().Entries;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->Wnd == h && it->Msg == msg) return &*it;
  return nullptr;
}

std::vector<WPARAM> CharsOf(HWND h) {
  std::vector<WPARAM> out;
  for (const auto& e : Log().Entries)
    if (e.Wnd == h && e.Msg == WM_CHAR) out.push_back(e.WParam);
  return out;
}

// The X window a window is transient for (the window it stays with), as a
// decimal id like xdotool's; empty when it has none.
std::string TransientFor(const std::string& window) {
  std::string out = ztest::RunProgram({"xprop", "-id", window, "WM_TRANSIENT_FOR"}).Output;
  size_t at = out.find("window id # ");
  if (at == std::string::npos) return "";
  return std::to_string(std::stoul(out.substr(at + 12), nullptr, 16));
}

// A captioned main window with a child that paints shapes and text, and a
// borderless non-activating pop-up.
struct TScene {
  HWND Main = nullptr, Child = nullptr, Popup = nullptr, Tool = nullptr;

  static std::optional<LRESULT> Paint(HWND h, UINT msg, COLORREF back) {
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(back);
    FillRect(dc, &r, b);
    DeleteObject(b);
    if (back == RGB(255, 255, 255)) {
      HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
      RECT box{10, 10, 70, 50};
      FillRect(dc, &box, red);
      DeleteObject(red);
      HBRUSH blue = CreateSolidBrush(RGB(30, 60, 200));
      HGDIOBJ old = SelectObject(dc, blue);
      Ellipse(dc, 80, 10, 150, 60);
      SelectObject(dc, old);
      DeleteObject(blue);
      SetBkMode(dc, TRANSPARENT);
      TextOut(dc, 10, 70, "Zandrel 123", 11);
    } else {
      TextOut(dc, 4, 4, "pop-up", 6);
    }
    EndPaint(h, &ps);
    return 0;
  }

  void Build() {
    Main = CreateWindowEx(0, kLogClass, "Smoke main", WS_OVERLAPPEDWINDOW, 60, 50, 300, 200,
                          nullptr, nullptr, nullptr, nullptr);
    Child = CreateWindowEx(0, kLogClass, "", WS_CHILD | WS_VISIBLE, 20, 15, 200, 120, Main,
                           nullptr, nullptr, nullptr);
    Popup = CreateWindowEx(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kLogClass, "",
                           WS_POPUP | WS_BORDER, 500, 80, 120, 60, Main, nullptr, nullptr, nullptr);
    Log().Handlers[Main] = [](HWND h, UINT m, WPARAM, LPARAM) {
      return Paint(h, m, RGB(40, 160, 80));
    };
    Log().Handlers[Child] = [](HWND h, UINT m, WPARAM, LPARAM) {
      return Paint(h, m, RGB(255, 255, 255));
    };
    Log().Handlers[Popup] = [](HWND h, UINT m, WPARAM, LPARAM) {
      return Paint(h, m, RGB(250, 240, 150));
    };
    // A tool window draws its own caption, and moves by the window
    // system's own loop.
    Tool = CreateWindowEx(WS_EX_TOOLWINDOW, kLogClass, "Tool", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          600, 300, 160, 100, Main, nullptr, nullptr, nullptr);
    ShowWindow(Main, SW_SHOW);
    ShowWindow(Popup, SW_SHOWNOACTIVATE);
    SetFocus(Child);
  }
  void ShowTool() {
    ShowWindow(Tool, SW_SHOWNOACTIVATE);
    SetFocus(Child);
  }
  void Destroy() {
    DestroyWindow(Tool);
    DestroyWindow(Popup);
    DestroyWindow(Main);
  }
};

headless::TScreenshot Crop(const headless::TScreenshot& s, TRect r) {
  headless::TScreenshot out;
  out.Width = r.Width();
  out.Height = r.Height();
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      out.Pixels.push_back(x >= 0 && y >= 0 && x < s.Width && y < s.Height ? s.At(x, y) : 0);
  return out;
}

// The client area of a window as the headless backend draws it.
headless::TScreenshot ClientPixels(HWND h) {
  headless::TScreenshot whole;
  EXPECT_TRUE(headless::CaptureWindow(h, whole));
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  return Crop(whole, Bounds(o.X - wr.Left, o.Y - wr.Top, cr.Right, cr.Bottom));
}

void RunOnDesktop() {
  RegisterLogClasses();
  Log() = TLog{};
  TDisplaySettings display = GetDisplaySettings();
  display.FixedMetricFonts = true;
  SetDisplaySettings(display);

  // What the headless backend shows of the scene.
  TScene scene;
  scene.Build();
  PumpFor(0);
  headless::TScreenshot expectedMain = ClientPixels(scene.Main);
  headless::TScreenshot expectedPopup;
  ASSERT_TRUE(headless::CaptureWindow(scene.Popup, expectedPopup));
  scene.Destroy();
  Log() = TLog{};

  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  ASSERT_STREQ(Backend().Name(), "sdl");
  scene.Build();
  TRect mainArea, popupArea;
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    return sdl::DesktopWindowArea(scene.Main, mainArea) &&
           sdl::DesktopWindowArea(scene.Popup, popupArea);
  }));
  RECT popupRect;
  GetWindowRect(scene.Popup, &popupRect);
  EXPECT_EQ(popupArea, TRect(popupRect)) << "a borderless window shows all of itself";
  POINT childOrigin{0, 0};
  ClientToScreen(scene.Child, &childOrigin);
  POINT mainOrigin{0, 0};
  ClientToScreen(scene.Main, &mainOrigin);
  EXPECT_EQ(mainArea.Left, mainOrigin.X) << "a captioned window shows its client area";
  EXPECT_EQ(mainArea.Top, mainOrigin.Y);
  EXPECT_EQ(GetActiveWindow(), scene.Main);

  // The pointer reaches the child once the X server shows the windows.
  int cx = childOrigin.X + 30, cy = childOrigin.Y + 25;
  bool moved = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGiveUpMs);
  for (int attempt = 0; !moved && std::chrono::steady_clock::now() < giveUp; ++attempt) {
    Xdotool({"mousemove", std::to_string(cx + attempt % 2), std::to_string(cy)});
    moved = PumpFor(200, [&] { return Last(scene.Child, WM_MOUSEMOVE) != nullptr; });
  }
  ASSERT_TRUE(moved) << "no pointer motion reached the child window";

  // A click, where it was made.
  Xdotool({"mousemove", std::to_string(cx), std::to_string(cy), "click", "1"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return Last(scene.Child, WM_LBUTTONUP) != nullptr; }));
  const TLogged* down = Last(scene.Child, WM_LBUTTONDOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(short(LOWORD(down->LParam)), 30);
  EXPECT_EQ(short(HIWORD(down->LParam)), 25);

  // The wheel, a notch each way, to the focus window.
  Xdotool({"click", "4"});
  Xdotool({"click", "5"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return Log().Count(scene.Child, WM_MOUSEWHEEL) >= 2; }));
  std::vector<int> deltas;
  for (const auto& e : Log().Entries)
    if (e.Wnd == scene.Child && e.Msg == WM_MOUSEWHEEL) deltas.push_back(short(HIWORD(e.WParam)));
  EXPECT_EQ(deltas, (std::vector<int>{120, -120}));

  // Keys: key messages with their virtual keys, characters translated
  // once each.
  Xdotool({"key", "a", "shift+b", "Return", "F5"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    const TLogged* k = Last(scene.Child, WM_KEYUP);
    return k && k->WParam == VK_F5;
  }));
  std::vector<WPARAM> keys;
  for (const auto& e : Log().Entries)
    if (e.Wnd == scene.Child && e.Msg == WM_KEYDOWN) keys.push_back(e.WParam);
  EXPECT_EQ(keys, (std::vector<WPARAM>{'A', VK_SHIFT, 'B', VK_RETURN, VK_F5}));
  EXPECT_EQ(CharsOf(scene.Child), (std::vector<WPARAM>{'a', 'B', '\r'}));

  // A click on the pop-up reaches it and leaves the main window active.
  int px = popupArea.Left + 20, py = popupArea.Top + 20;
  Xdotool({"mousemove", std::to_string(px), std::to_string(py), "click", "1"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return Last(scene.Popup, WM_LBUTTONUP) != nullptr; }));
  const TLogged* popupDown = Last(scene.Popup, WM_LBUTTONDOWN);
  ASSERT_NE(popupDown, nullptr);
  EXPECT_EQ(short(LOWORD(popupDown->LParam)), 20 - 1);  // inside its one-pixel border
  PumpFor(300);
  EXPECT_EQ(GetActiveWindow(), scene.Main);
  EXPECT_EQ(GetFocus(), scene.Child);

  // The non-activating pop-up never keeps the desktop's keyboard (a bare X
  // server gives it to every window shown); hidden, the keys still come.
  auto xWindow = [](const std::vector<std::string>& args) {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::string out = ztest::RunProgram(all).Output;
    return out.substr(0, out.find('\n'));
  };
  std::string mainX = xWindow({"search", "--name", "Smoke main"});
  ASSERT_FALSE(mainX.empty());
  EXPECT_EQ(xWindow({"getwindowfocus"}), mainX);
  ShowWindow(scene.Popup, SW_HIDE);
  PumpFor(300);
  Xdotool({"key", "c"});
  const auto typedC = [&] {
    std::vector<WPARAM> chars = CharsOf(scene.Child);
    return !chars.empty() && chars.back() == 'c';
  };
  ASSERT_TRUE(PumpFor(kGiveUpMs, typedC)) << "a key after the pop-up went nowhere";
  ShowWindow(scene.Popup, SW_SHOWNOACTIVATE);
  // Once the server shows it (its pixels can be read back), the keyboard
  // is (or is again) the main window's.
  const auto shownAndKeyboardBack = [&] {
    headless::TScreenshot popupShown;
    return sdl::CaptureDesktopWindow(scene.Popup, popupShown) && xWindow({"getwindowfocus"}) == mainX;
  };
  EXPECT_TRUE(PumpFor(kGiveUpMs, shownAndKeyboardBack)) << "the keyboard stayed with the pop-up";

  // A framed window without a minimise box is a dialog of its owner to the
  // desktop.
  HWND dialog = CreateWindowEx(0, kLogClass, "Smoke dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               100, 100, 200, 100, scene.Main, nullptr, nullptr, nullptr);
  ShowWindow(dialog, SW_SHOW);
  std::string dialogX;
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    TRect a;
    dialogX = xWindow({"search", "--onlyvisible", "--name", "Smoke dialog"});
    return sdl::DesktopWindowArea(dialog, a) && !dialogX.empty();
  }));
  auto properties = [](const std::string& window) {
    return ztest::RunProgram({"xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR"}).Output;
  };
  std::string dialogProps = properties(dialogX);
  EXPECT_NE(dialogProps.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << dialogProps;
  EXPECT_NE(dialogProps.find("WM_TRANSIENT_FOR(WINDOW): window id #"), std::string::npos) << dialogProps;
  std::string mainProps = properties(mainX);
  EXPECT_NE(mainProps.find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos) << mainProps;
  // Destroyed while it has the keyboard (a dialog ending: hidden and gone
  // before the desktop hears of it), the keyboard goes back to the main
  // window, else the bare X server gives it to nobody and keys are lost.
  EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return xWindow({"getwindowfocus"}) == dialogX; }))
      << "the dialog shown did not take the keyboard";
  DestroyWindow(dialog);
  SetFocus(scene.Child);
  EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return xWindow({"getwindowfocus"}) == mainX; }))
      << "the keyboard did not come back to the main window";
  Xdotool({"key", "d"});
  const auto typedD = [&] {
    std::vector<WPARAM> chars = CharsOf(scene.Child);
    return !chars.empty() && chars.back() == 'd';
  };
  ASSERT_TRUE(PumpFor(kGiveUpMs, typedD)) << "a key after the dialog went nowhere";

  // A tool window dragged by its caption ends where the pointer put it, the
  // steps arriving all at once: each step's position is relative to where
  // the window was when it was made, the window moving meanwhile.
  scene.ShowTool();
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    TRect a;
    return sdl::DesktopWindowArea(scene.Tool, a);
  }));
  PumpFor(200);
  // Drawing its own caption, it stays with its owner as a dialog does.
  EXPECT_EQ(TransientFor(xWindow({"search", "--name", "^Tool$"})), mainX);
  RECT toolBefore;
  GetWindowRect(scene.Tool, &toolBefore);
  int gx = toolBefore.Left + 40, gy = toolBefore.Top + 8;
  Xdotool({"mousemove", std::to_string(gx), std::to_string(gy)});
  PumpFor(200);
  // The press starts the move loop, which runs until the release: the rest
  // of the drag comes from another process meanwhile.
  std::vector<std::string> drag{"xdotool", "mousedown", "1", "sleep", "0.3"};
  for (int step = 1; step <= 6; ++step)
    for (std::string part : {std::string("mousemove"), std::to_string(gx + 15 * step),
                             std::to_string(gy + 10 * step)})
      drag.push_back(part);
  drag.insert(drag.end(), {"mouseup", "1"});
  std::vector<char*> argv;
  for (auto& part : drag) argv.push_back(part.data());
  argv.push_back(nullptr);
  pid_t dragger = 0;
  ASSERT_EQ(posix_spawnp(&dragger, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
  bool ended = PumpFor(kGiveUpMs, [&] { return Last(scene.Tool, WM_EXITSIZEMOVE) != nullptr; });
  waitpid(dragger, nullptr, 0);
  ASSERT_TRUE(ended);
  PumpFor(200);
  RECT toolAfter;
  GetWindowRect(scene.Tool, &toolAfter);
  EXPECT_EQ(toolAfter.Left - toolBefore.Left, 90);
  EXPECT_EQ(toolAfter.Top - toolBefore.Top, 60);
  TRect toolArea;
  ASSERT_TRUE(sdl::DesktopWindowArea(scene.Tool, toolArea));
  EXPECT_EQ(toolArea, TRect(toolAfter));

  // Minimised by the program, the desktop window stays (minimised there,
  // so the desktop can bring it back); restored, it shows the window again.
  ShowWindow(scene.Main, SW_MINIMIZE);
  PumpFor(200);
  TRect kept;
  EXPECT_TRUE(sdl::DesktopWindowArea(scene.Main, kept));
  ShowWindow(scene.Main, SW_RESTORE);
  SetFocus(scene.Child);
  PumpFor(300);
  ASSERT_TRUE(sdl::DesktopWindowArea(scene.Main, kept));
  EXPECT_EQ(kept, mainArea);

  // The pixels: what the backend shows, and what the X server holds,
  // equal the headless rendering.
  headless::TScreenshot shown;
  ASSERT_TRUE(sdl::CaptureDesktopWindow(scene.Main, shown));
  EXPECT_TRUE(shown.Width == expectedMain.Width && shown.Height == expectedMain.Height &&
              shown.Pixels == expectedMain.Pixels)
      << "the desktop window differs from the headless rendering";
  ASSERT_TRUE(sdl::CaptureDesktopWindow(scene.Popup, shown));
  EXPECT_TRUE(shown.Pixels == expectedPopup.Pixels) << "the pop-up differs";
  PumpFor(200);
  ztest::TTempFolder tmp;
  std::string file = tmp / "root.png";
  ASSERT_EQ(ztest::RunProgram({"import", "-window", "root", "png24:" + file}).Status, 0);
  headless::TScreenshot root;
  ASSERT_TRUE(headless::LoadPng(file, root));
  headless::TScreenshot onServer = Crop(root, mainArea);
  EXPECT_TRUE(onServer.Pixels == expectedMain.Pixels)
      << "the X server's window differs from the headless rendering";
  if (onServer.Pixels != expectedMain.Pixels) headless::SavePng(onServer, "/tmp/sdl_smoke_main.png");
  EXPECT_TRUE(Crop(root, popupArea).Pixels == expectedPopup.Pixels)
      << "the X server's pop-up differs";

  // Drawing on a DC kept out of the paint cycle reaches the desktop window
  // with the next wait, the DC still out.
  HDC outside = GetDC(scene.Child);
  RECT spot{0, 0, 8, 8};
  HBRUSH brush = CreateSolidBrush(RGB(10, 200, 220));
  FillRect(outside, &spot, brush);
  DeleteObject(brush);
  PumpFor(300);
  ASSERT_EQ(ztest::RunProgram({"import", "-window", "root", "png24:" + file}).Status, 0);
  ASSERT_TRUE(headless::LoadPng(file, root));
  EXPECT_EQ(root.At(childOrigin.X + 2, childOrigin.Y + 2), 0x0AC8DCu)
      << "drawing outside painting did not reach the desktop window";
  ReleaseDC(scene.Child, outside);

  // A loop that only looks at its messages and never waits (a long import
  // watching for Cancel) still shows what it draws.
  outside = GetDC(scene.Child);
  RECT busySpot{20, 0, 28, 8};
  brush = CreateSolidBrush(RGB(220, 100, 10));
  FillRect(outside, &busySpot, brush);
  DeleteObject(brush);
  ReleaseDC(scene.Child, outside);
  // Spells of looking, each longer than the present interval, until the
  // server shows the drawing: a loaded machine may give the loop too
  // little of a spell, never the drawing to a loop that looks long enough.
  bool busyShown = false;
  for (int spell = 0; spell < 100 && !busyShown; ++spell) {
    for (uint64_t until = GetTickCount64() + 300; GetTickCount64() < until;) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    ASSERT_EQ(ztest::RunProgram({"import", "-window", "root", "png24:" + file}).Status, 0);
    ASSERT_TRUE(headless::LoadPng(file, root));
    busyShown = root.At(childOrigin.X + 22, childOrigin.Y + 2) == 0xDC640Au;
  }
  EXPECT_TRUE(busyShown) << "a loop that never waits did not show what it drew";

  scene.Destroy();
  // The desktop backend stays to the end of this process: SDL unloads the
  // X libraries when it stops, and the leak check could no longer name
  // what they keep.
}

// The first line a program prints.
std::string FirstLineOf(const std::vector<std::string>& command) {
  std::string out = ztest::RunProgram(command).Output;
  return out.substr(0, out.find('\n'));
}

// A normal run records no error of the program's own requests: each is a
// fault of the program's, though it ends nothing.
void ExpectNoErrorsOfOwnRequests() {
  const sdl::TIgnoredXErrors own = sdl::ErrorsOfOwnRequests();
  EXPECT_EQ(own.Count, 0u) << "the last: error " << own.Code << " of request " << own.Request
                           << " named 0x" << std::hex << own.Resource;
}

// Whether the X server shows the desktop window of h, the X window xId,
// where the backend has it (area): shown, its corner at the area's corner.
// A window manager taking a window in frames it and may move it after it
// was asked to show it (placing the frame where the window was asked for),
// and the program hears of that a moment later: points reckoned from the
// window's place before then land elsewhere.
bool ShownWhereTheProgramHasIt(ztest::TX11Client& server, HWND h, const std::string& xId, TRect& area) {
  int x = 0, y = 0;
  return !xId.empty() && sdl::DesktopWindowArea(h, area) && server.ShownAt(std::stoul(xId), x, y) &&
         x == area.Left && y == area.Top;
}

// A window manager on the virtual X server, started by the test and ended
// with it.
struct TWindowManager {
  pid_t Pid = 0;
  ztest::TTempFolder Folder;
  bool Start() {
    // It runs once it has run its start-up command: it names itself on the
    // root window before it has read its settings, and windows mapped
    // meanwhile it may leave unmanaged.
    const std::string ready = Folder / "ready";
    std::vector<std::string> args{"openbox", "--sm-disable", "--startup", "touch '" + ready + "'"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&Pid, "openbox", nullptr, nullptr, argv.data(), environ) != 0) return false;
    for (int i = 0; i < 300; ++i) {
      if (access(ready.c_str(), F_OK) == 0) return true;
      PumpFor(100);
    }
    return false;
  }
  ~TWindowManager() {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
  }
};

// A modal dialog (no minimise box, its owner disabled) under a window
// manager: the desktop offers neither minimising, maximising nor resizing
// it; minimised anyway (the desktop takes its owner along), it is never
// minimised in the window system, and when the desktop brings them back it
// shows whole and takes clicks and keys.
void RunDialogUnderWindowManager() {
  RegisterLogClasses();
  Log() = TLog{};
  TDisplaySettings display = GetDisplaySettings();
  display.FixedMetricFonts = true;
  SetDisplaySettings(display);
  auto makeDialog = [](HWND owner) {
    HWND dialog = CreateWindowEx(0, kLogClass, "Modal dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 150,
                                 120, 260, 160, owner, nullptr, nullptr, nullptr);
    Log().Handlers[dialog] = [](HWND h, UINT m, WPARAM, LPARAM) {
      return TScene::Paint(h, m, RGB(255, 255, 255));
    };
    return dialog;
  };
  HWND dialog = makeDialog(nullptr);
  ShowWindow(dialog, SW_SHOW);
  PumpFor(0);
  headless::TScreenshot expected = ClientPixels(dialog);
  DestroyWindow(dialog);
  Log() = TLog{};

  TWindowManager manager;
  ASSERT_TRUE(manager.Start()) << "openbox did not start";
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  HWND owner = CreateWindowEx(0, kLogClass, "Owner main", WS_OVERLAPPEDWINDOW, 60, 50, 500, 400,
                              nullptr, nullptr, nullptr, nullptr);
  ShowWindow(owner, SW_SHOW);
  dialog = makeDialog(owner);
  EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    TRect a;
    return sdl::DesktopWindowArea(owner, a) && sdl::DesktopWindowArea(dialog, a);
  }));
  const std::string ownerX = FirstLineOf({"xdotool", "search", "--name", "^Owner main$"});
  const std::string dialogX = FirstLineOf({"xdotool", "search", "--name", "^Modal dialog$"});
  ASSERT_FALSE(ownerX.empty());
  ASSERT_FALSE(dialogX.empty());
  // The desktop is told the frame's functions: moving and closing, no
  // minimising, maximising or resizing (Motif functions 4 and 32; the
  // owner has all five). This desktop takes maximising and resizing away
  // but leaves minimising, which it takes from no dialog.
  auto property = [](const std::string& window, const char* name) {
    return ztest::RunProgram({"xprop", "-id", window, name}).Output;
  };
  EXPECT_NE(property(dialogX, "_MOTIF_WM_HINTS").find("= 0x3, 0x24,"), std::string::npos)
      << property(dialogX, "_MOTIF_WM_HINTS");
  EXPECT_NE(property(ownerX, "_MOTIF_WM_HINTS").find("= 0x3, 0x3e,"), std::string::npos)
      << property(ownerX, "_MOTIF_WM_HINTS");
  auto managed = [&](const std::string& window) {
    return property(window, "_NET_WM_ALLOWED_ACTIONS").find("ACTION") != std::string::npos;
  };
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return managed(dialogX) && managed(ownerX); }));
  const std::string dialogActions = property(dialogX, "_NET_WM_ALLOWED_ACTIONS");
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_RESIZE"})
    EXPECT_EQ(dialogActions.find(action), std::string::npos) << action << " offered: " << dialogActions;
  EXPECT_NE(property(ownerX, "_NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_RESIZE"), std::string::npos);

  auto iconic = [](const std::string& window) {
    return ztest::RunProgram({"xprop", "-id", window, "WM_STATE"}).Output.find("Iconic") != std::string::npos;
  };
  auto server = ztest::TX11Client::Open();
  ASSERT_TRUE(server);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Minimised through the desktop all the same: its owner goes along.
    Xdotool({"windowminimize", dialogX});
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return iconic(ownerX); })) << "the desktop did not minimise the owner";
    PumpFor(300);
    EXPECT_FALSE(IsIconic(dialog)) << "the dialog was minimised in the window system";
    // Brought back through its owner: the window system shows the dialog
    // as soon as its owner is restored, the desktop a moment later (taking
    // it in anew, should it have forgotten it), and the place to look and
    // click at is the desktop's once the program has heard of it.
    Xdotool({"windowactivate", ownerX});
    TRect area;
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
      return !iconic(ownerX) && IsWindowVisible(dialog) &&
             ShownWhereTheProgramHasIt(*server, dialog, dialogX, area);
    })) << "the dialog did not come back where the program has it";
    // It takes activation once the program has handled the desktop's
    // restoring and focusing.
    EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return GetActiveWindow() == dialog; }))
        << "the dialog did not become the active window again";
    EXPECT_FALSE(IsIconic(dialog));
    EXPECT_TRUE(IsWindowEnabled(dialog));
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(area, Bounds(origin.X, origin.Y, client.Right, client.Bottom));

    // Whole on the screen: what the X server shows is the dialog's
    // rendering, once the program has put it there again.
    ztest::TTempFolder tmp;
    const std::string file = tmp / "root.png";
    headless::TScreenshot shown;
    const auto showsItsOwn = [&] {
      headless::TScreenshot root;
      if (ztest::RunProgram({"import", "-window", "root", "png24:" + file}).Status != 0 ||
          !headless::LoadPng(file, root))
        return false;
      shown = Crop(root, area);
      return shown.Width == expected.Width && shown.Height == expected.Height && shown.Pixels == expected.Pixels;
    };
    EXPECT_TRUE(PumpFor(kGiveUpMs, showsItsOwn)) << "the dialog shows other pixels than its own";
    if (shown.Pixels != expected.Pixels) headless::SavePng(shown, "/tmp/sdl_dialog_restored.png");

    // It is the active window again: a key reaches it before anything is
    // clicked, and so does a click.
    Log().Clear();
    EXPECT_EQ(GetActiveWindow(), dialog);
    Xdotool({"key", "x"});
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return !CharsOf(dialog).empty(); })) << "a key went nowhere";
    EXPECT_EQ(CharsOf(dialog), (std::vector<WPARAM>{'x'}));
    const int cx = area.Left + 30, cy = area.Top + 25;
    Xdotool({"mousemove", std::to_string(cx), std::to_string(cy), "click", "1"});
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return Last(dialog, WM_LBUTTONUP) != nullptr; }))
        << "a click on the dialog went nowhere";
    const TLogged* down = Last(dialog, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(short(LOWORD(down->LParam)), 30);
    EXPECT_EQ(short(HIWORD(down->LParam)), 25);
  }
  DestroyWindow(dialog);
  EnableWindow(owner, TRUE);
  DestroyWindow(owner);
}

// The windows the window manager stacks, bottom first, as decimal ids like
// xdotool's.
std::vector<std::string> StackingOrder() {
  std::string out = ztest::RunProgram({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).Output;
  std::vector<std::string> ids;
  for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
    ids.push_back(std::to_string(std::stoul(out.substr(at), nullptr, 16)));
  return ids;
}

// Owned windows under a window manager: one that draws its own caption (a
// tool window, a floating bar) stays above its owner when the owner is
// clicked, and the keyboard stays with the owner; one that never takes
// activation (a menu) is linked to nobody.
void RunOwnedWindowsUnderWindowManager() {
  RegisterLogClasses();
  Log() = TLog{};
  TWindowManager manager;
  ASSERT_TRUE(manager.Start()) << "openbox did not start";
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  auto make = [](DWORD exStyle, const char* title, DWORD style, int x, int y, int cx, int cy,
                 HWND parent) {
    HWND h = CreateWindowEx(exStyle, kLogClass, title, style, x, y, cx, cy, parent, nullptr,
                            nullptr, nullptr);
    Log().Handlers[h] = [](HWND w, UINT m, WPARAM, LPARAM) {
      return TScene::Paint(w, m, RGB(255, 255, 255));
    };
    return h;
  };
  HWND owner = make(0, "Stacking main", WS_OVERLAPPEDWINDOW, 60, 50, 500, 400, nullptr);
  HWND child = make(0, "", WS_CHILD | WS_VISIBLE, 10, 10, 300, 250, owner);
  // A floating bar: a pop-up with a sizing frame, its caption drawn by
  // itself; and a tool window with a caption of its own.
  HWND bar = make(0, "Floating bar", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME, 440, 90,
                  160, 60, owner);
  HWND tool = make(WS_EX_TOOLWINDOW, "Tool palette", WS_POPUP | WS_CAPTION | WS_SYSMENU, 440, 220,
                   160, 100, owner);
  HWND menu = make(WS_EX_TOPMOST, "Menu", WS_POPUP | WS_BORDER, 120, 330, 120, 80, owner);
  ShowWindow(owner, SW_SHOW);
  SetFocus(child);
  for (HWND h : {bar, tool, menu}) ShowWindow(h, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    TRect a;
    return sdl::DesktopWindowArea(owner, a) && sdl::DesktopWindowArea(bar, a) &&
           sdl::DesktopWindowArea(tool, a) && sdl::DesktopWindowArea(menu, a);
  }));
  const std::string ownerX = FirstLineOf({"xdotool", "search", "--name", "^Stacking main$"});
  const std::string barX = FirstLineOf({"xdotool", "search", "--name", "^Floating bar$"});
  const std::string toolX = FirstLineOf({"xdotool", "search", "--name", "^Tool palette$"});
  const std::string menuX = FirstLineOf({"xdotool", "search", "--name", "^Menu$"});
  ASSERT_FALSE(ownerX.empty() || barX.empty() || toolX.empty() || menuX.empty());
  auto allStacked = [&] {
    const std::vector<std::string> stacked = StackingOrder();
    for (const std::string& w : {ownerX, barX, toolX})
      if (std::find(stacked.begin(), stacked.end(), w) == stacked.end()) return false;
    return true;
  };
  ASSERT_TRUE(PumpFor(kGiveUpMs, allStacked)) << "the window manager did not take the windows";
  auto server = ztest::TX11Client::Open();
  ASSERT_TRUE(server);
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    TRect a;
    return ShownWhereTheProgramHasIt(*server, owner, ownerX, a) &&
           ShownWhereTheProgramHasIt(*server, bar, barX, a) &&
           ShownWhereTheProgramHasIt(*server, tool, toolX, a) &&
           ShownWhereTheProgramHasIt(*server, menu, menuX, a);
  })) << "the windows were not shown where the program has them";
  EXPECT_EQ(TransientFor(barX), ownerX);
  EXPECT_EQ(TransientFor(toolX), ownerX);
  EXPECT_EQ(TransientFor(menuX), "");

  // A click in the owner raises it, and its owned windows with it.
  POINT at{40, 40};
  ClientToScreen(child, &at);
  Xdotool({"mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "1"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return Last(child, WM_LBUTTONUP) != nullptr; }));
  PumpFor(500);
  const std::vector<std::string> stacked = StackingOrder();
  auto place = [&](const std::string& w) {
    return std::find(stacked.begin(), stacked.end(), w) - stacked.begin();
  };
  EXPECT_GT(place(barX), place(ownerX)) << "the floating bar went below its owner";
  EXPECT_GT(place(toolX), place(ownerX)) << "the tool window went below its owner";
  EXPECT_EQ(GetActiveWindow(), owner);
  Xdotool({"key", "k"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return !CharsOf(child).empty(); }))
      << "a key after the click went nowhere";
  EXPECT_EQ(CharsOf(child), (std::vector<WPARAM>{'k'}));
  for (HWND h : {menu, tool, bar, owner}) DestroyWindow(h);
}

// Requests that reach the X server after their window was destroyed (sent
// through another connection, or not yet taken by a busy server) end
// nothing: the errors are recorded, said on the debug output, and the
// program goes on.
void RunRequestsOnDestroyedWindows() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  SDL_Window* window = SDL_CreateWindow("Destroyed window", 30, 30, 40, 30,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(window, nullptr);
  auto connection = sdl::TX11Connection::For(window);
  ASSERT_TRUE(connection) << "the virtual desktop is not X11";
  auto pixels = sdl::TX11Pixels::For(window);
  ASSERT_TRUE(pixels);
  const std::string windowX = FirstLineOf({"xdotool", "search", "--name", "^Destroyed window$"});
  ASSERT_FALSE(windowX.empty());
  std::vector<std::string> said;
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  const uint64_t before = sdl::ErrorsOnDestroyedWindows().Count;
  connection->Destroying(window);
  SDL_DestroyWindow(window);
  *pixels->Room(1, 1) = 0xFF0000;
  pixels->Put(0, 0, 1, 1);
  pixels->Flush();
  // A request with a reply: the server has answered the one before too.
  std::vector<uint32_t> rgb;
  EXPECT_FALSE(pixels->Read(1, 1, rgb));
  const sdl::TIgnoredXErrors errors = sdl::ErrorsOnDestroyedWindows();
  EXPECT_GE(errors.Count, before + 2);
  EXPECT_EQ(std::to_string(errors.Resource), windowX);
  pixels.reset();
  PumpFor(50);
  SetDebugOutputSink(nullptr);
  ASSERT_FALSE(said.empty()) << "the errors were not said";
  EXPECT_NE(said.back().find("X error ignored"), std::string::npos) << said.back();
}

// A window shown on the desktop that holds the clipboard's text, and
// another client that pastes it.
struct TClipboardOwner {
  HWND Window = nullptr;
  std::string WindowX;  // its X window, as a decimal id like xdotool's
  std::unique_ptr<ztest::TX11Client> Other;
  const std::string Copied = "Copied in Zandrel";

  void Show(const char* title) {
    RegisterLogClasses();
    Window = CreateWindowEx(0, kLogClass, title, WS_OVERLAPPEDWINDOW, 40, 40, 240, 120, nullptr,
                            nullptr, nullptr, nullptr);
    ShowWindow(Window, SW_SHOW);
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
      TRect a;
      return sdl::DesktopWindowArea(Window, a);
    }));
    WindowX = FirstLineOf({"xdotool", "search", "--name", std::string("^") + title + "$"});
    ASSERT_FALSE(WindowX.empty());
    Copy(Copied);
    Other = ztest::TX11Client::Open();
    ASSERT_TRUE(Other);
  }
  // Puts text on the clipboard as the window's.
  void Copy(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(Window));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    PumpFor(200);
  }
  // What another client's paste gets, empty when the program says no.
  std::string Paste() {
    Other->Ask("UTF8_STRING", true);
    return Answer();
  }
  std::string Answer() {
    std::string text;
    EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return Other->Answered(text); })) << "no answer to a paste";
    return text;
  }
};

// Other programs asking for the clipboard, or dragging over a window, end
// nothing of the program, however they fail: a requestor whose window is
// gone before the answer (a program that pasted and quit), whatever it
// asked for, and a drag source gone before the answer. Their errors are
// recorded as another client's and said, none is taken for the program's
// own, and the program still answers a paste. An error of a request on the
// program's own resources, the server's or None is the program's own: it
// is recorded as such and said, and ends nothing either.
void RunClipboardRequestorsThatFail() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  TClipboardOwner owner;
  owner.Show("Clipboard owner");
  if (::testing::Test::HasFatalFailure()) return;
  ztest::TX11Client& other = *owner.Other;
  ASSERT_EQ(owner.Paste(), owner.Copied);

  std::vector<std::string> said;
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  struct TCase {
    const char* What;
    const char* Target;  // nil: a drag
  };
  const TCase cases[] = {
      {"asked for the text, its window gone before the answer", "UTF8_STRING"},
      {"asked for the formats, its window gone before the answer", "TARGETS"},
      {"asked for a format not offered, its window gone", "image/png"},
      {"dragged over the window, the source gone before the answer", nullptr},
  };
  for (const TCase& c : cases) {
    const uint64_t before = sdl::ErrorsOfOtherClients().Count;
    if (c.Target)
      other.Ask(c.Target, true);
    else
      other.DragOver(std::stoul(owner.WindowX), {other.AtomNamed("text/uri-list")}, true);
    other.Vanish();
    EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return sdl::ErrorsOfOtherClients().Count > before; }))
        << c.What << ": the failed answer was not recorded";
    EXPECT_EQ(sdl::ErrorsOfOwnRequests().Count, 0u)
        << c.What << ": error " << sdl::ErrorsOfOwnRequests().Code << " of request "
        << sdl::ErrorsOfOwnRequests().Request << " was taken for the program's own";
    EXPECT_EQ(owner.Paste(), owner.Copied) << c.What;
  }
  SetDebugOutputSink(nullptr);
  ASSERT_FALSE(said.empty()) << "the errors were not said";
  EXPECT_NE(said.back().find("another client's"), std::string::npos) << said.back();

  SDL_Window* own =
      SDL_CreateWindow("Own window", 30, 30, 40, 30, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(own, nullptr);
  const struct {
    const char* What;
    TOwnFault Fault;
  } faults[] = {
      {"the program's own window", TOwnFault::OwnWindow},
      {"None", TOwnFault::NoWindow},
      {"the server's root window", TOwnFault::RootWindow},
      {"an atom that does not exist", TOwnFault::MissingAtom},
  };
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  for (const auto& f : faults) {
    const uint64_t before = sdl::ErrorsOfOwnRequests().Count;
    said.clear();
    const unsigned long named = FailOwnRequest(own, f.Fault);
    const sdl::TIgnoredXErrors recorded = sdl::ErrorsOfOwnRequests();
    ASSERT_EQ(recorded.Count, before + 1)
        << "an error of a request on " << f.What << " was not taken for the program's own";
    EXPECT_EQ(recorded.Resource, named) << f.What;
    // Said as the rule for repeated messages lets it: the first, then at
    // each doubling of the count.
    if ((recorded.Count & (recorded.Count - 1)) != 0) continue;
    ASSERT_FALSE(said.empty()) << f.What << ": the error was not said";
    EXPECT_NE(said.back().find("X error of the program's own request"), std::string::npos) << said.back();
  }
  SetDebugOutputSink(nullptr);
  EXPECT_EQ(owner.Paste(), owner.Copied) << "the program stopped answering after its own errors";
  SDL_DestroyWindow(own);
  DestroyWindow(owner.Window);
  PumpFor(50);
}

// Messages of other programs that name what does not exist, or that the
// program cannot serve, end nothing: drags offering types that do not
// exist (SDL asks for their names), a drag or a paste request naming a
// window of the program's own range that does not exist as the one to
// answer, a paste request naming a property that does not exist, a
// property change sent naming an atom that does not exist, and a paste
// once another program made the text served longer than one request.
// Those that cannot be answered are dropped, those that cannot be served
// refused; no answer fails, and the program still answers pastes and drags.
void RunMessagesNamingWhatDoesNotExist() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  TClipboardOwner owner;
  owner.Show("Message target");
  if (::testing::Test::HasFatalFailure()) return;
  ztest::TX11Client& other = *owner.Other;
  ASSERT_EQ(owner.Paste(), owner.Copied);
  const unsigned long target = std::stoul(owner.WindowX);
  const unsigned long uriList = other.AtomNamed("text/uri-list");
  std::vector<unsigned long> missing;
  for (int i = 0; i < 5; ++i) missing.push_back(other.AtomThatDoesNotExist(i));

  std::vector<std::string> said;
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  // What shows the program took the message: the drag's answer, the
  // message dropped, the paste refused ("no"), or the paste's answer.
  enum TTaken { kDragRefused, kDragAccepted, kDropped, kRefused, kAnswered };
  struct TCase {
    const char* What;
    std::function<void()> Send;
    TTaken Taken;
  };
  const TCase cases[] = {
      {"a drag offering types that do not exist in its message",
       [&] { other.DragOver(target, {missing[0], missing[1], missing[2]}, false); }, kDragRefused},
      {"a drag offering types that do not exist in its source's list",
       [&] { other.DragOver(target, missing, true); }, kDragRefused},
      {"a drag offering a text type among types that do not exist, in its list",
       [&] { other.DragOver(target, {missing[0], missing[1], missing[2], uriList, missing[3]}, true); },
       kDragAccepted},
      {"a drag moving with a window of the program's range that does not exist as its source",
       [&] { other.DragOver(target, {uriList}, false, other.MissingWindowBeside(target)); }, kDropped},
      {"the same in a message of 8-bit items",
       [&] { other.DragOver(target, {uriList}, false, other.MissingWindowBeside(target), 8); }, kDropped},
      {"a paste request naming a window of the program's range that does not exist",
       [&] {
         other.SendSelectionRequest(other.MissingWindowBeside(other.ClipboardOwner()), "UTF8_STRING",
                                    other.AtomNamed("ZANDREL_TEST_PASTE"));
       },
       kDropped},
      {"a paste request naming a property that does not exist",
       [&] { other.SendSelectionRequest(0, "UTF8_STRING", missing[4]); }, kRefused},
      {"a paste request naming no property, as obsolete clients ask",
       [&] { other.Ask("UTF8_STRING", false); }, kAnswered},
      {"a change sent of a root window's property that does not exist",
       [&] { other.SendRootPropertyChange(missing[0]); }, kDropped},
      // Last: the text served stays too long.
      {"a paste after another program made the text served longer than one request",
       [&] {
         other.GrowRootProperty("SDL_CUTBUFFER", other.LargestProperty() + 1);
         other.Ask("UTF8_STRING", true);
       },
       kRefused},
  };
  for (const TCase& c : cases) {
    const sdl::TOtherClientMessages before = sdl::MessagesOfOtherClients();
    c.Send();
    std::string text;
    bool accepted = false;
    const bool taken = PumpFor(kGiveUpMs, [&] {
      const sdl::TOtherClientMessages now = sdl::MessagesOfOtherClients();
      switch (c.Taken) {
        case kDragRefused:
        case kDragAccepted:
          return other.DragAnswered(accepted);
        case kDropped:
          return now.Dropped > before.Dropped;
        case kRefused:
          return now.Refused > before.Refused && other.Answered(text);
        case kAnswered:
          return other.Answered(text);
      }
      return false;
    });
    EXPECT_TRUE(taken) << c.What << ": not taken as it should be";
    if (c.Taken == kDragRefused || c.Taken == kDragAccepted) {
      EXPECT_EQ(accepted, c.Taken == kDragAccepted) << c.What;
    } else if (c.Taken == kRefused) {
      EXPECT_EQ(text, "") << c.What;
    } else if (c.Taken == kAnswered) {
      EXPECT_EQ(text, owner.Copied) << c.What;
    }
    const sdl::TIgnoredXErrors own = sdl::ErrorsOfOwnRequests();
    ASSERT_EQ(own.Count, 0u) << c.What << ": its answer failed, error " << own.Code << " of request "
                             << own.Request;
    // The program still answers.
    if (&c != &cases[std::size(cases) - 1]) {
      EXPECT_EQ(owner.Paste(), owner.Copied) << c.What;
    }
  }
  SetDebugOutputSink(nullptr);
  ASSERT_FALSE(said.empty()) << "the messages left unanswered were not said";
  EXPECT_NE(said.back().find("not answered"), std::string::npos) << said.back();
  DestroyWindow(owner.Window);
  PumpFor(50);
}

// The X protocol's numbers of the errors and requests the tests look for.
constexpr int kBadWindow = 3, kBadAtom = 5, kBadLength = 16;
constexpr int kGetAtomName = 17, kChangeProperty = 18, kSendEvent = 25;

// Messages of other programs that make the program's answer fail, past the
// checks of what they name, end nothing: each error is recorded and said,
// and the program still answers pastes. The text served made longer than
// one request by another client between the check (made as the program's
// connection reads the request) and SDL's answer (made as SDL handles it),
// the two kept apart here: the request is read first, the text lengthened
// next, and SDL handles the request last; an answer to no request naming
// no target, once the window's PRIMARY holds text (SDL asks for the name
// of atom None): both errors of the program's own requests. And an answer
// to no request after a drag that named a window of the program's own as
// its source, which the program destroyed since without the backend (SDL
// answers the source): an error on a window already destroyed, which the
// watch heard of from the server.
void RunAnswersThatFail() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  TClipboardOwner owner;
  owner.Show("Failing answers");
  if (::testing::Test::HasFatalFailure()) return;
  ztest::TX11Client& other = *owner.Other;
  ASSERT_EQ(owner.Paste(), owner.Copied);
  const size_t largest = other.LargestProperty();
  ASSERT_GT(largest, 1024u);

  std::vector<std::string> said;
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  // Windows of the program's that the messages go to, or name.
  auto newWindow = [](const char* title) {
    return SDL_CreateWindow(title, 0, 0, 20, 20, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  };
  SDL_Window* reader = newWindow("Reader");
  ASSERT_NE(reader, nullptr);
  enum TKind { kOwnRequest, kDestroyedWindow };
  struct TCase {
    const char* What;
    std::function<void(unsigned long& named)> Send;  // the resource the error names, if known
    TKind Kind;
    int Code, Request;
  };
  auto recordedOf = [](TKind kind) {
    return kind == kOwnRequest ? sdl::ErrorsOfOwnRequests() : sdl::ErrorsOnDestroyedWindows();
  };
  const TCase cases[] = {
      {"the text served lengthened past one request between the check and the answer",
       [&](unsigned long&) {
         other.GrowRootProperty("SDL_CUTBUFFER", largest - 64);
         other.Ask("UTF8_STRING", true);
         // The server has sent the request: the program's connection
         // reads it (the check passes), SDL has not handled it yet.
         ReadEventsUnhandled(reader);
         other.AppendToRootProperty("SDL_CUTBUFFER", 256);
       },
       kOwnRequest, kBadLength, kChangeProperty},
      {"an answer to no request naming no target, the window's PRIMARY holding text",
       [&](unsigned long& named) {
         SDL_Window* target = newWindow("Unasked answer");
         other.SendSelectionNotify(XWindowOf(target), 0, "file:///nowhere");
         named = 0;
       },
       kOwnRequest, kBadAtom, kGetAtomName},
      {"an answer to no request after a drag from a window of the program's own, since destroyed",
       [&](unsigned long& named) {
         SDL_Window* target = newWindow("Drag target");
         SDL_Window* source = newWindow("Drag source");
         named = XWindowOf(source);
         other.EnterDrag(XWindowOf(target), named);
         // Answered in turn: the program has taken the drag before.
         EXPECT_EQ(owner.Paste(), owner.Copied);
         // Not through the backend: the watch hears of it from the server.
         SDL_DestroyWindow(source);
         other.SendSelectionNotify(XWindowOf(target), 0, "");
       },
       kDestroyedWindow, kBadWindow, kSendEvent},
  };
  for (const TCase& c : cases) {
    const uint64_t before = recordedOf(c.Kind).Count, ownBefore = sdl::ErrorsOfOwnRequests().Count;
    said.clear();
    unsigned long named = ~0UL;
    c.Send(named);
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return recordedOf(c.Kind).Count > before; })) << c.What << ": no answer failed";
    const sdl::TIgnoredXErrors recorded = recordedOf(c.Kind);
    EXPECT_EQ(recorded.Code, c.Code) << c.What;
    EXPECT_EQ(recorded.Request, c.Request) << c.What;
    if (named != ~0UL) {
      EXPECT_EQ(recorded.Resource, named) << c.What;
    }
    if (c.Kind == kDestroyedWindow) {
      EXPECT_EQ(sdl::ErrorsOfOwnRequests().Count, ownBefore) << c.What << ": taken for the program's own";
    }
    PumpFor(50);
    const bool saidIt = std::any_of(said.begin(), said.end(), [&](const std::string& text) {
      return text.find(c.Kind == kOwnRequest ? "X error of the program's own request" : "X error ignored") !=
             std::string::npos;
    });
    EXPECT_TRUE(saidIt) << c.What << ": the error was not said";
    // The program goes on: it answers a paste of a text copied anew.
    owner.Copy(owner.Copied);
    EXPECT_EQ(owner.Paste(), owner.Copied) << c.What;
  }
  SetDebugOutputSink(nullptr);
  DestroyWindow(owner.Window);
  PumpFor(50);
}

// The checks' own connection, refused at the first paste by a server at its
// limit of clients, is asked for again when a paste needs it, paced on the
// runtime clock (a test clock here): a second after the refusal, then two
// seconds after the next, and so on. Pastes meanwhile are answered "no"
// without asking, so the X library's line for a refused connection comes
// once per try (the parent process counts them); once a client has gone
// and the wait has passed, a paste is answered.
void RunChecksConnectionRefused() {
  InstallTestClock();
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  TClipboardOwner owner;
  owner.Show("Full server");
  if (::testing::Test::HasFatalFailure()) return;
  // The last of these is refused: the X library says so once.
  std::vector<std::unique_ptr<ztest::TX11Client>> filling;
  while (auto client = ztest::TX11Client::Open()) filling.push_back(std::move(client));
  ASSERT_FALSE(filling.empty()) << "the server took no more clients to begin with";
  auto refusedPaste = [&](const char* when) {
    const uint64_t refused = sdl::MessagesOfOtherClients().Refused;
    EXPECT_EQ(owner.Paste(), "") << when;
    EXPECT_GT(sdl::MessagesOfOtherClients().Refused, refused) << when << ": a paste was answered unchecked";
  };
  refusedPaste("the first paste (a try)");
  for (int i = 0; i < 20; ++i) refusedPaste("a paste before the wait passed");
  AdvanceTestClock(1000);
  refusedPaste("a paste a second later (a try)");
  AdvanceTestClock(1000);
  refusedPaste("a paste before the doubled wait passed");
  filling.pop_back();
  refusedPaste("a paste with a client gone, before the wait passed");
  AdvanceTestClock(1000);
  EXPECT_EQ(owner.Paste(), owner.Copied) << "the checks did not ask for their connection again";
  DestroyWindow(owner.Window);
  PumpFor(50);
  UninstallTestClock();
}

// What the backend says again and again on the debug output, whoever makes
// it repeat, is said by one rule: the first time, then each time its count
// has doubled. Each kind of message is driven many times, the program
// looking at its events between any two, and makes no more lines than the
// rule gives for its count.
void RunRepeatedMessages() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  TClipboardOwner owner;
  owner.Show("Repeated messages");
  if (::testing::Test::HasFatalFailure()) return;
  ztest::TX11Client& other = *owner.Other;
  const unsigned long target = std::stoul(owner.WindowX);
  const unsigned long missingAtom = other.AtomThatDoesNotExist(0);
  SDL_Window* own = SDL_CreateWindow("Own window", 30, 30, 40, 30, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(own, nullptr);
  auto connection = sdl::TX11Connection::For(own);
  ASSERT_TRUE(connection);
  // A window of the program's destroyed, its pixels still put.
  SDL_Window* gone = SDL_CreateWindow("Gone window", 30, 30, 40, 30, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(gone, nullptr);
  auto pixels = sdl::TX11Pixels::For(gone);
  ASSERT_TRUE(pixels);
  connection->Destroying(gone);
  SDL_DestroyWindow(gone);
  const std::string longText(other.LargestProperty() + 1, 'z');

  struct TCase {
    const char* What;
    const char* Said;  // what each of its lines holds
    std::function<uint64_t()> Count;  // empty: the times driven
    std::function<void()> Drive;      // once: the count goes up by one
    int Times;
  };
  const TCase cases[] = {
      {"requests on a window already destroyed", "a window already destroyed",
       [] { return sdl::ErrorsOnDestroyedWindows().Count; },
       [&] {
         *pixels->Room(1, 1) = 0xFF0000;
         pixels->Put(0, 0, 1, 1);
         std::vector<uint32_t> rgb;
         pixels->Read(1, 1, rgb);  // a round trip: the error is in
       },
       64},
      {"drags whose source is gone before the answer", "another client's",
       [] { return sdl::ErrorsOfOtherClients().Count; },
       [&] {
         other.DragOver(target, {other.AtomNamed("text/uri-list")}, true);
         other.Vanish();
       },
       64},
      {"errors of the program's own requests", "X error of the program's own request",
       [] { return sdl::ErrorsOfOwnRequests().Count; }, [&] { FailOwnRequest(own, TOwnFault::OwnWindow); },
       64},
      {"messages of another client naming an atom that does not exist", "not answered",
       [] {
         const sdl::TOtherClientMessages m = sdl::MessagesOfOtherClients();
         return m.Dropped + m.Refused;
       },
       [&] { other.SendRootPropertyChange(missingAtom); }, 64},
      {"texts too long for the desktop's clipboard", "longer than the desktop takes",
       nullptr, [&] { owner.Copy(longText); }, 16},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> said;
    SetDebugOutputSink([&](const std::string& text) {
      if (text.find(c.Said) != std::string::npos) said.push_back(text);
    });
    uint64_t count = c.Count ? c.Count() : 0;
    const uint64_t before = count;
    for (int i = 0; i < c.Times; ++i) {
      c.Drive();
      if (!c.Count) {
        ++count;
        PumpFor(0);
        continue;
      }
      EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return c.Count() > count; })) << c.What << ": not counted";
      count = c.Count();
    }
    PumpFor(50);
    SetDebugOutputSink(nullptr);
    // A line at the first and at each doubling since.
    const uint64_t total = count;
    size_t allowed = 0;
    for (uint64_t at = 1; at <= total; at *= 2) allowed += at > before || (before == 0 && at == 1);
    EXPECT_GE(said.size(), 1u) << c.What << ": never said";
    EXPECT_LE(said.size(), allowed) << c.What << ": " << said.size() << " lines for counts " << before
                                    << " to " << total;
  }
  pixels.reset();
  SDL_DestroyWindow(own);
  DestroyWindow(owner.Window);
  PumpFor(50);
}

// A window manager starting while the program runs takes each window
// shown into a frame it shows a moment later; the program may hear of the
// window unmapped and mapped again before the frame is shown, and give the
// window the keyboard while it is mapped but not viewable, which the
// server refuses. That race ends nothing: it is recorded and said, no
// error is taken for the program's own, and once the window manager is gone
// (its connection closed) the window takes keys again.
void RunWindowManagerRaces() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  RegisterLogClasses();
  Log() = TLog{};
  HWND main = CreateWindowEx(0, kLogClass, "Framed main", WS_OVERLAPPEDWINDOW, 40, 40, 240, 120,
                             nullptr, nullptr, nullptr, nullptr);
  ShowWindow(main, SW_SHOW);
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    TRect a;
    return sdl::DesktopWindowArea(main, a);
  }));
  const std::string mainX = FirstLineOf({"xdotool", "search", "--name", "^Framed main$"});
  ASSERT_FALSE(mainX.empty());
  ASSERT_EQ(GetActiveWindow(), main);

  std::vector<std::string> said;
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  const uint64_t before = sdl::ErrorsOfWindowManagerRaces().Count;
  auto manager = ztest::TX11Client::Open();
  ASSERT_TRUE(manager);
  // The unmapping heard first, and the keyboard gone with it, as when the
  // window manager's requests reach the program apart.
  manager->Unmap(std::stoul(mainX));
  ASSERT_TRUE(PumpFor(kGiveUpMs, [] { return SDL_GetKeyboardFocus() == nullptr; }))
      << "the program did not hear that its window was unmapped";
  manager->TakeIntoFrame(std::stoul(mainX));
  EXPECT_TRUE(PumpFor(kGiveUpMs, [&] {
    return sdl::ErrorsOfWindowManagerRaces().Count > before || sdl::ErrorsOfOwnRequests().Count > 0;
  })) << "the window taken into a frame was not given the keyboard";
  ASSERT_EQ(sdl::ErrorsOfOwnRequests().Count, 0u)
      << "error " << sdl::ErrorsOfOwnRequests().Code << " of request "
      << sdl::ErrorsOfOwnRequests().Request << " was taken for the program's own";
  const sdl::TIgnoredXErrors races = sdl::ErrorsOfWindowManagerRaces();
  EXPECT_GT(races.Count, before);
  EXPECT_EQ(std::to_string(races.Resource), mainX);
  PumpFor(100);
  SetDebugOutputSink(nullptr);
  ASSERT_FALSE(said.empty()) << "the race was not said";
  EXPECT_NE(said.back().find("window manager"), std::string::npos) << said.back();

  // The window manager killed: its frame goes, the window stays, shown on
  // the root window again, and takes the keys typed into it.
  manager.reset();
  PumpFor(200);
  ASSERT_TRUE(IsWindowVisible(main));
  Xdotool({"windowfocus", "--sync", mainX});
  Xdotool({"key", "k"});
  EXPECT_TRUE(PumpFor(kGiveUpMs, [&] { return !CharsOf(main).empty(); }))
      << "no key reached the window after the window manager went";
  DestroyWindow(main);
  PumpFor(50);
}

// A text longer than the X server takes in one request, which SDL would
// send it in (it sends none in parts), ends nothing when it is copied: the
// desktop's clipboard is left empty, the program keeps the whole text for
// its own pastes, and a shorter text copied next reaches the desktop.
void RunTextLongerThanOneRequest() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  TClipboardOwner owner;
  owner.Show("Long text");
  if (::testing::Test::HasFatalFailure()) return;
  SDL_Window* probe =
      SDL_CreateWindow("Probe", 0, 0, 10, 10, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(probe, nullptr);
  auto connection = sdl::TX11Connection::For(probe);
  ASSERT_TRUE(connection) << "the virtual desktop is not X11";
  const size_t largest = connection->LargestProperty();
  connection->Destroying(probe);
  SDL_DestroyWindow(probe);
  ASSERT_GT(largest, 0u);

  std::vector<std::string> said;
  SetDebugOutputSink([&](const std::string& text) { said.push_back(text); });
  const std::string longText(largest + 1, 'z');
  owner.Copy(longText);
  SetDebugOutputSink(nullptr);
  EXPECT_EQ(owner.Paste(), "");
  ASSERT_FALSE(said.empty()) << "the text left out was not said";
  EXPECT_NE(said.back().find("left empty"), std::string::npos) << said.back();
  ASSERT_TRUE(OpenClipboard(owner.Window));
  HANDLE kept = GetClipboardData(CF_TEXT);
  ASSERT_NE(kept, nullptr) << "the program lost its own text";
  EXPECT_EQ(std::strlen(static_cast<const char*>(GlobalLock(kept))), longText.size());
  GlobalUnlock(kept);
  CloseClipboard();

  owner.Copy("Short again");
  EXPECT_EQ(owner.Paste(), "Short again");
  DestroyWindow(owner.Window);
  PumpFor(50);
}

// Rows put on a window reach it whole, through memory shared with the X
// server where it has the extension (the smoke run's server says which, in
// ZANDREL_SDL_SHARED) and through the connection otherwise: also rows put
// where earlier ones wait unread in the shared block (going round it with
// nothing sent yet), and a rectangle larger than the block.
void RunPixelsPut() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  constexpr int kWidth = 400, kHeight = 300;
  SDL_Window* window =
      SDL_CreateWindow("Pixels put", 20, 20, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
  ASSERT_NE(window, nullptr);
  auto connection = sdl::TX11Connection::For(window);
  auto pixels = sdl::TX11Pixels::For(window);
  ASSERT_TRUE(pixels) << "the virtual desktop is not X11";
  const char* shared = std::getenv("ZANDREL_SDL_SHARED");
  ASSERT_NE(shared, nullptr);
  auto put = [&](int x, int y, int width, int height, uint32_t rgb) {
    uint32_t* room = pixels->Room(width, height);
    std::fill(room, room + size_t(width) * size_t(height), rgb);
    pixels->Put(x, y, width, height);
  };
  const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  // The whole window, then its left half, unsent: the half's rows take the
  // block's start, where the whole window's still wait.
  put(0, 0, kWidth, kHeight, red);
  EXPECT_EQ(pixels->SharesMemory(), std::string(shared) == "1");
  put(0, 0, kWidth / 2, kHeight, green);
  // Larger than the window, and than the block: mostly outside it.
  put(kWidth / 2, kHeight / 2, kWidth + 100, kHeight + 100, blue);
  pixels->Flush();
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(pixels->Read(kWidth, kHeight, rgb));
  auto expected = [&](int x, int y) {
    return x < kWidth / 2 ? green : y < kHeight / 2 ? red : blue;
  };
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) wrong += rgb[size_t(y) * kWidth + size_t(x)] != expected(x, y);
  EXPECT_EQ(wrong, 0) << "pixels differ from what was put";
  EXPECT_EQ(pixels->SharesMemory(), std::string(shared) == "1");
  pixels.reset();
  connection->Destroying(window);
  SDL_DestroyWindow(window);
}

// The X window titled title, shown (viewable), as a decimal id like
// xdotool's; empty while there is none.
std::string ShownXWindowTitled(const std::string& title) {
  return FirstLineOf({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
}

// A click at a screen point reaches the window h there.
bool ClickReaches(HWND h, POINT at) {
  const size_t before = Log().Count(h, WM_LBUTTONUP);
  Xdotool({"mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "1"});
  return PumpFor(kGiveUpMs, [&] { return Log().Count(h, WM_LBUTTONUP) > before; });
}

// A key typed, nothing clicked first, reaches the window h.
bool KeyReaches(HWND h, char key) {
  const size_t before = Log().Count(h, WM_CHAR);
  Xdotool({"key", std::string(1, key)});
  return PumpFor(kGiveUpMs, [&] { return Log().Count(h, WM_CHAR) > before; });
}

// Each kind of top-level window whose desktop window another client
// destroys gets a new one and is used: a main window whose child has the
// keyboard, a floating bar and a tool window it owns (each drawing its own
// caption, partly over it), a modal dialog of it (its owner disabled), and
// a hidden window, which shows when it is shown again. Each comes back
// showing its pixels, above the windows the window system has below it
// (the main window made again stays below the windows it owns and below
// its dialog); keys typed go on reaching the active window without a
// click, and a click reaches the window clicked. Where ZANDREL_SDL_WM is
// set a window manager frames the windows.
void RunWindowsDestroyedByAnotherClient() {
  RegisterLogClasses();
  Log() = TLog{};
  TWindowManager manager;
  if (std::getenv("ZANDREL_SDL_WM")) {
    ASSERT_TRUE(manager.Start()) << "openbox did not start";
  }
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  auto make = [](DWORD exStyle, const char* title, DWORD style, TRect r, HWND parent, COLORREF back) {
    HWND h = CreateWindowEx(exStyle, kLogClass, title, style, r.Left, r.Top, r.Width(), r.Height(), parent,
                            nullptr, nullptr, nullptr);
    Log().Handlers[h] = [back](HWND w, UINT m, WPARAM, LPARAM) { return TScene::Paint(w, m, back); };
    return h;
  };
  HWND main = make(0, "Lost main", WS_OVERLAPPEDWINDOW, Bounds(60, 50, 500, 400), nullptr, RGB(40, 160, 80));
  HWND child = make(0, "", WS_CHILD | WS_VISIBLE, Bounds(10, 10, 300, 250), main, RGB(255, 255, 255));
  HWND bar = make(0, "Lost bar", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME, Bounds(440, 90, 160, 60),
                  main, RGB(250, 240, 150));
  HWND tool = make(WS_EX_TOOLWINDOW, "Lost tool", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                   Bounds(440, 220, 160, 100), main, RGB(120, 180, 250));
  HWND dialog = make(0, "Lost dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(150, 120, 260, 160), main,
                     RGB(230, 150, 200));
  HWND hidden = make(WS_EX_TOOLWINDOW, "Lost hidden", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                     Bounds(620, 400, 160, 100), main, RGB(200, 200, 120));
  ShowWindow(main, SW_SHOW);
  SetFocus(child);
  for (HWND h : {bar, tool, hidden}) ShowWindow(h, SW_SHOWNOACTIVATE);
  auto other = ztest::TX11Client::Open();
  ASSERT_TRUE(other);
  // Shown, where the program has it: points reckoned from the window
  // system's places land on it.
  auto onDesktop = [&](HWND h, const char* title) {
    TRect a;
    return ShownWhereTheProgramHasIt(*other, h, ShownXWindowTitled(title), a);
  };
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    return onDesktop(main, "Lost main") && onDesktop(bar, "Lost bar") && onDesktop(tool, "Lost tool") &&
           onDesktop(hidden, "Lost hidden");
  })) << "the windows were not shown";
  ShowWindow(hidden, SW_HIDE);
  ASSERT_TRUE(PumpFor(kGiveUpMs, [] { return ShownXWindowTitled("Lost hidden").empty(); }));
  const std::string hiddenX = FirstLineOf({"xdotool", "search", "--name", "^Lost hidden$"});
  ASSERT_FALSE(hiddenX.empty());

  const std::vector<HWND> all{main, bar, tool, dialog, hidden};
  // Whether the desktop window of h shows the window's pixels as the
  // window system has them, where no other window that may be above it
  // (any but its owner, with a margin for a window manager's frame) covers
  // it: the X server keeps no pixels there.
  auto showsItsPixels = [&](HWND h) {
    std::vector<HWND> above;
    for (HWND o : all)
      if (o != h && o != GetWindow(h, GW_OWNER) && IsWindowVisible(o)) above.push_back(o);
    headless::TScreenshot shown, own;
    TRect area;
    if (!sdl::CaptureDesktopWindow(h, shown) || !sdl::DesktopWindowArea(h, area)) return false;
    const bool decorated = (GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION) == WS_CAPTION &&
                           !(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    if (decorated) {
      own = ClientPixels(h);
    } else if (!headless::CaptureWindow(h, own)) {
      return false;
    }
    if (shown.Width != own.Width || shown.Height != own.Height) return false;
    size_t compared = 0;
    for (int y = 0; y < own.Height; ++y)
      for (int x = 0; x < own.Width; ++x) {
        const POINT at{area.Left + x, area.Top + y};
        bool covered = false;
        for (HWND o : above) {
          RECT r;
          GetWindowRect(o, &r);
          covered = covered ||
                    (at.X >= r.Left - 30 && at.X < r.Right + 30 && at.Y >= r.Top - 30 && at.Y < r.Bottom + 30);
        }
        if (covered) continue;
        if (shown.At(x, y) != own.At(x, y)) return false;
        ++compared;
      }
    return compared > 0;
  };
  // Destroys the desktop window of h, titled title, and waits for its new
  // one, which shows the window.
  auto destroyAndAwait = [&](HWND h, const char* title) {
    const std::string gone = ShownXWindowTitled(title);
    EXPECT_FALSE(gone.empty()) << title;
    if (gone.empty()) return;
    other->Destroy(std::stoul(gone));
    std::string made;
    TRect area;
    EXPECT_TRUE(PumpFor(kGiveUpMs, [&] {
      made = ShownXWindowTitled(title);
      return !made.empty() && made != gone && ShownWhereTheProgramHasIt(*other, h, made, area);
    })) << title << ": no desktop window came instead of the one destroyed, where the program has it";
    EXPECT_TRUE(IsWindowVisible(h)) << title;
    EXPECT_TRUE(showsItsPixels(h)) << title << ": the new desktop window shows other pixels";
  };
  // A point inside both windows (a over b), and one of a alone.
  auto over = [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    const int left = std::max(ra.Left, rb.Left), top = std::max(ra.Top, rb.Top);
    EXPECT_TRUE(left + 10 < std::min(ra.Right, rb.Right) && top + 30 < std::min(ra.Bottom, rb.Bottom))
        << "the windows do not overlap";
    return POINT{left + 10, top + 30};
  };

  {
    SCOPED_TRACE("the main window");
    destroyAndAwait(main, "Lost main");
    EXPECT_TRUE(KeyReaches(child, 'k')) << "a key after the main window came back went nowhere";
    EXPECT_TRUE(ClickReaches(bar, over(bar, main))) << "the floating bar is no longer above its owner";
    EXPECT_TRUE(ClickReaches(tool, over(tool, main))) << "the tool window is no longer above its owner";
    POINT inChild{40, 40};
    ClientToScreen(child, &inChild);
    EXPECT_TRUE(ClickReaches(child, inChild));
  }
  for (const auto& [h, title] : {std::pair{bar, "Lost bar"}, std::pair{tool, "Lost tool"}}) {
    SCOPED_TRACE(title);
    destroyAndAwait(h, title);
    EXPECT_TRUE(ClickReaches(h, over(h, main)));
  }
  {
    SCOPED_TRACE("a modal dialog, then its owner");
    EnableWindow(main, FALSE);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return onDesktop(dialog, "Lost dialog"); }));
    ASSERT_TRUE(KeyReaches(dialog, 'a')) << "the dialog took no key to begin with";
    destroyAndAwait(dialog, "Lost dialog");
    EXPECT_TRUE(KeyReaches(dialog, 'b')) << "a key after the dialog came back went nowhere";
    EXPECT_TRUE(ClickReaches(dialog, over(dialog, main)));
    destroyAndAwait(main, "Lost main");
    EXPECT_TRUE(ClickReaches(dialog, over(dialog, main))) << "the dialog is no longer above its owner";
    EXPECT_TRUE(KeyReaches(dialog, 'c')) << "a key after the owner came back went nowhere";
    EnableWindow(main, TRUE);
    DestroyWindow(dialog);
  }
  {
    SCOPED_TRACE("a hidden window, shown again");
    other->Destroy(std::stoul(hiddenX));
    ShowWindow(hidden, SW_SHOWNOACTIVATE);
    std::string made;
    TRect area;
    ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
      made = ShownXWindowTitled("Lost hidden");
      return !made.empty() && made != hiddenX && ShownWhereTheProgramHasIt(*other, hidden, made, area);
    })) << "the hidden window did not show where the program has it";
    RECT r;
    GetWindowRect(hidden, &r);
    EXPECT_TRUE(ClickReaches(hidden, POINT{r.Left + 20, r.Top + 30}));
  }
  for (HWND h : {hidden, tool, bar, main}) DestroyWindow(h);
  PumpFor(50);
}

// A window the program hides as the window manager minimises its owner
// (and takes it along) is left to the window manager: withdrawn, it would
// be taken out of its frame and forgotten, and placed anew when it is shown
// again. A window manager may say the owner is hidden (its desktop state)
// before ICCCM's state says iconic and before it takes the owned window:
// the program hears of the minimising from the first, minimises the owner
// and hides the windows it owns. The window manager here is the test's
// other client, which sets the owner's desktop state and nothing else. A
// window the program hides by itself is withdrawn.
void RunHiddenWhileMinimisedWithItsOwner() {
  auto desktop = sdl::CreateSdlBackend();
  ASSERT_TRUE(desktop) << "SDL found no display";
  SetBackend(std::move(desktop));
  RegisterLogClasses();
  Log() = TLog{};
  auto manager = ztest::TX11Client::Open();
  ASSERT_TRUE(manager);
  HWND owner = CreateWindowEx(0, kLogClass, "Minimised owner", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowEx(0, kLogClass, "Minimised dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, 80, 80, 160,
                               90, owner, nullptr, nullptr, nullptr);
  ShowWindow(owner, SW_SHOW);
  ShowWindow(dialog, SW_SHOWNOACTIVATE);
  std::string ownerX, dialogX;
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] {
    ownerX = ShownXWindowTitled("Minimised owner");
    dialogX = ShownXWindowTitled("Minimised dialog");
    return !ownerX.empty() && !dialogX.empty();
  }));
  ASSERT_EQ(TransientFor(dialogX), ownerX);
  int x = 0, y = 0;

  manager->SetDesktopState(std::stoul(ownerX), {"_NET_WM_STATE_HIDDEN"});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return IsIconic(owner) && !IsWindowVisible(dialog); }))
      << "the program did not hear that the desktop minimised the owner";
  // The backend asks the desktop to hide the dialog before it reads the
  // owner's pixels back from the server, and that read waits for the
  // server's answer: the server has handled the request by then.
  headless::TScreenshot shot;
  ASSERT_TRUE(sdl::CaptureDesktopWindow(owner, shot));
  EXPECT_TRUE(manager->ShownAt(std::stoul(dialogX), x, y))
      << "the dialog was withdrawn while the window manager was minimising its owner";

  manager->SetDesktopState(std::stoul(ownerX), {});
  ASSERT_TRUE(PumpFor(kGiveUpMs, [&] { return !IsIconic(owner) && IsWindowVisible(dialog); }))
      << "the program did not hear that the desktop restored the owner";
  ShowWindow(dialog, SW_HIDE);
  ASSERT_TRUE(sdl::CaptureDesktopWindow(owner, shot));
  EXPECT_FALSE(manager->ShownAt(std::stoul(dialogX), x, y)) << "the dialog the program hid stayed shown";
  DestroyWindow(dialog);
  DestroyWindow(owner);
  PumpFor(50);
}

// The desktop backend starts without waiting on other programs: where no
// session bus runs, none is started for it (the bus library would spawn
// its launcher and wait for it), and the environment stays as it was for
// the program's own later use of the bus. A child the process waited for
// shows in what its children used.
void RunStartWithoutASessionBus() {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  auto desktop = sdl::CreateSdlBackend();
  getrusage(RUSAGE_CHILDREN, &after);
  ASSERT_TRUE(desktop) << "SDL found no display";
  EXPECT_TRUE(after.ru_minflt == before.ru_minflt && after.ru_nvcsw == before.ru_nvcsw)
      << "the desktop's start waited for a program it started";
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
  SetBackend(std::move(desktop));
}

// Ends this process with a message once `seconds` have passed: a call that
// waits on the desktop for good (a window manager that never maps a
// window) fails its test rather than holding up the whole run.
void AbortAfter(unsigned seconds) {
  struct sigaction action {};
  action.sa_handler = [](int) {
    static const char message[] =
        "\nSdlDesktop watchdog: the test did not end in time; something waits on the desktop for good\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    abort();
  };
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

// Runs this test program's test `name` again in a child process on a
// virtual X server of its own, so a desktop the tests run on is never
// touched; `tools` must be installed for it.
// Returns what the child printed.
std::string RunOnVirtualDesktop(const char* name, std::vector<const char*> tools,
                                const std::string& serverArgs = "", const std::string& childEnv = "") {
  tools.insert(tools.end(), {"xvfb-run", "Xvfb", "xauth", "xdotool", "import"});
  for (const char* tool : tools)
    if (!OnPath(tool)) {
      [&] {
        GTEST_SKIP() << tool << " is not installed (scripts/setup installs it); "
                     << "the desktop tests need a virtual X server and its input tool";
      }();
      return "";
    }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  EXPECT_GT(n, 0);
  if (n <= 0) return "";
  self[n] = 0;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) {
    ADD_FAILURE() << "no working folder";
    return "";
  }
  // The desktop libraries keep a few buffers to the end (the tree's one
  // list of what system libraries leak); our own leaks are found by every
  // other test.
  std::string lsan = "LSAN_OPTIONS=";
  if (const char* old = std::getenv("LSAN_OPTIONS")) lsan += std::string(old) + ":";
  lsan += std::string("suppressions=") + cwd + "/../../../testing/lsan.supp";
  std::vector<std::string> command = ztest::VirtualDesktop("1024x768x24" + serverArgs);
  // The child's errors (the X libraries print theirs) come with its output.
  command.insert(command.end(), {"env", "ZANDREL_SDL_SMOKE=1", "ZANDREL_BACKEND=headless", lsan});
  if (!childEnv.empty()) command.push_back(childEnv);
  command.insert(command.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", self,
                                 std::string("--gtest_filter=SdlDesktop.") + name});
  auto r = ztest::RunProgram(command);
  EXPECT_EQ(r.Status, 0) << r.Output;
  return r.Output;
}

// Each run takes seconds; a sanitizer build on a loaded machine some more.
constexpr unsigned kWatchdogSeconds = 240;

TEST(SdlDesktop, RealWindowsTakeDesktopInputAndShowTheirPixels) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunOnDesktop();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("RealWindowsTakeDesktopInputAndShowTheirPixels", {});
}

TEST(SdlDesktop, StartsWithoutASessionBusStartingNone) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunStartWithoutASessionBus();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("StartsWithoutASessionBusStartingNone", {});
}

TEST(SdlDesktop, RequestsOnDestroyedWindowsEndNothing) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunRequestsOnDestroyedWindows();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("RequestsOnDestroyedWindowsEndNothing", {});
}

TEST(SdlDesktop, ClipboardRequestorsThatFailEndNothing) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunClipboardRequestorsThatFail();
    alarm(0);
    return;
  }
  RunOnVirtualDesktop("ClipboardRequestorsThatFailEndNothing", {});
}

TEST(SdlDesktop, MessagesNamingWhatDoesNotExistEndNothing) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunMessagesNamingWhatDoesNotExist();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("MessagesNamingWhatDoesNotExistEndNothing", {});
}

TEST(SdlDesktop, AnswersThatFailEndNothing) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunAnswersThatFail();
    alarm(0);
    return;
  }
  // Without big requests the largest request is some 256 KB, so the text
  // served costs little.
  RunOnVirtualDesktop("AnswersThatFailEndNothing", {}, " -extension BIG-REQUESTS");
}

TEST(SdlDesktop, ChecksConnectionRefusedIsAskedForAgain) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunChecksConnectionRefused();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  const std::string said = RunOnVirtualDesktop("ChecksConnectionRefusedIsAskedForAgain", {}, " -maxclients 64");
  // One line for the test's own client refused, one for each of the two
  // tries refused.
  size_t lines = 0;
  for (size_t at = said.find("Maximum number of clients"); at != std::string::npos;
       at = said.find("Maximum number of clients", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u) << said;
}

TEST(SdlDesktop, RepeatedMessagesAreSaidOncePerDoubling) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunRepeatedMessages();
    alarm(0);
    return;
  }
  // Without big requests a text too long for the clipboard is some 256 KB.
  RunOnVirtualDesktop("RepeatedMessagesAreSaidOncePerDoubling", {}, " -extension BIG-REQUESTS");
}

TEST(SdlDesktop, WindowManagerRacesEndNothing) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunWindowManagerRaces();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("WindowManagerRacesEndNothing", {});
}

TEST(SdlDesktop, TextLongerThanOneRequestLeavesTheDesktopClipboardEmpty) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunTextLongerThanOneRequest();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("TextLongerThanOneRequestLeavesTheDesktopClipboardEmpty", {});
}

TEST(SdlDesktop, PixelsPutReachTheWindowWithAndWithoutSharedMemory) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunPixelsPut();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("PixelsPutReachTheWindowWithAndWithoutSharedMemory", {}, "",
                      "ZANDREL_SDL_SHARED=1");
  // A server without the extension, as a remote one is to the program.
  RunOnVirtualDesktop("PixelsPutReachTheWindowWithAndWithoutSharedMemory", {},
                      " -extension MIT-SHM", "ZANDREL_SDL_SHARED=0");
}

TEST(SdlDesktop, WindowsAnotherClientDestroysComeBackAndTakeInput) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunWindowsDestroyedByAnotherClient();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("WindowsAnotherClientDestroysComeBackAndTakeInput", {});
  RunOnVirtualDesktop("WindowsAnotherClientDestroysComeBackAndTakeInput", {"openbox"}, "", "ZANDREL_SDL_WM=1");
}

TEST(SdlDesktop, WindowHiddenWhileMinimisedWithItsOwnerIsLeftToTheWindowManager) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunHiddenWhileMinimisedWithItsOwner();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("WindowHiddenWhileMinimisedWithItsOwnerIsLeftToTheWindowManager", {"xprop"});
}

TEST(SdlDesktop, OwnedWindowsDrawingTheirOwnCaptionStayAboveTheirOwner) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunOwnedWindowsUnderWindowManager();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("OwnedWindowsDrawingTheirOwnCaptionStayAboveTheirOwner",
                      {"openbox", "xprop"});
}

TEST(SdlDesktop, DialogMinimisedWithItsOwnerComesBackWholeAndTakesInput) {
  if (std::getenv("ZANDREL_SDL_SMOKE")) {
    AbortAfter(kWatchdogSeconds);
    RunDialogUnderWindowManager();
    alarm(0);
    ExpectNoErrorsOfOwnRequests();
    return;
  }
  RunOnVirtualDesktop("DialogMinimisedWithItsOwnerComesBackWholeAndTakesInput", {"openbox", "xprop"});
}

}  // namespace
}  // namespace plat::testing
