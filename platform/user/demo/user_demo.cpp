// A small program on the window system: a captioned main window with a
// child that paints shapes and the last input it saw, a tool window that
// draws its own frame and caption (drag it by its caption), and a
// non-activating pop-up that a right click opens. Run it on the desktop:
//   build/rel/platform/user/user_demo [--quit-after MS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/backend.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

using namespace plat;

namespace {

// These handles are shared between the procedures. The canvas places gPopup, the pop-up reports
// through gCanvas, and Esc closes gMain. Each stays null until its CreateWindowEx returns.
HWND gMain = nullptr, gCanvas = nullptr, gPopup = nullptr;
// gLast and gWheel are the state PaintCanvas draws; Show and the wheel handler update them.
std::string gLast = "Click, scroll or type here";
int gWheel = 0;

// Both brushes are created and deleted on each paint. The blue brush is selected only for Ellipse,
// and the old brush is restored before DeleteObject, so the DC never holds a deleted object.
void PaintCanvas(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT r;
  GetClientRect(hWnd, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(220, 40, 40));
  RECT box{20, 20, 120, 90};
  FillRect(dc, &box, red);
  DeleteObject(red);
  HBRUSH blue = CreateSolidBrush(RGB(40, 80, 220));
  HGDIOBJ oldBrush = SelectObject(dc, blue);
  Ellipse(dc, 140, 20, 240, 90);
  SelectObject(dc, oldBrush);
  DeleteObject(blue);
  SetBkMode(dc, TRANSPARENT);
  std::string line = gLast + "   wheel " + std::to_string(gWheel);
  TextOut(dc, 20, 110, line.c_str(), int(line.size()));
  const char* help = "Right click: pop-up.  Esc: close.";
  TextOut(dc, 20, 130, help, int(std::strlen(help)));
  EndPaint(hWnd, &ps);
}

// Stores the text and invalidates the whole client area with erase, so the next WM_PAINT redraws
// everything.
void Show(HWND hWnd, const std::string& what) {
  gLast = what;
  InvalidateRect(hWnd, nullptr, TRUE);
}

LRESULT CanvasProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The casts through short keep negative coordinates negative: a low word of 0xFFF6 gives -10.
  int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  switch (msg) {
    case WM_PAINT:
      PaintCanvas(hWnd);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hWnd);
      Show(hWnd, "left button at " + std::to_string(x) + "," + std::to_string(y));
      return 0;
    case WM_RBUTTONDOWN: {
      POINT p{x, y};
      // The pop-up is a top-level window, so the click point must be in screen coordinates.
      // SWP_NOACTIVATE keeps the main window active.
      ClientToScreen(hWnd, &p);
      SetWindowPos(gPopup, HWND_TOPMOST, p.X, p.Y, 160, 60, SWP_SHOWWINDOW | SWP_NOACTIVATE);
      Show(hWnd, "pop-up opened");
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The signed wheel delta in the high word is accumulated, so scrolling the other way
      // subtracts.
      gWheel += short(HIWORD(wParam));
      Show(hWnd, "wheel");
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessage(gMain, WM_CLOSE, 0, 0);
      return 0;
    case WM_CHAR: {
      // Printable ASCII is shown as the character itself. Anything else is shown as "U+" followed
      // by the decimal value, for example wParam 233 gives "U+233".
      std::string c = wParam < 0x80 && wParam >= 0x20 ? std::string(1, char(wParam))
                                                      : "U+" + std::to_string(wParam);
      Show(hWnd, "typed " + c);
      return 0;
    }
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

LRESULT PopupProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hWnd, &ps);
      RECT r;
      GetClientRect(hWnd, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
      SetBkMode(dc, TRANSPARENT);
      const char* text = "A pop-up: click to close";
      TextOut(dc, 6, 6, text, int(std::strlen(text)));
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      ShowWindow(hWnd, SW_HIDE);
      Show(gCanvas, "pop-up closed; the main window stayed active");
      return 0;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

LRESULT MainProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      // The canvas fills the new client area minus a 10-pixel margin on each side. Nothing moves
      // before the canvas exists.
      if (gCanvas) MoveWindow(gCanvas, 10, 10, LOWORD(lParam) - 20, HIWORD(lParam) - 20, TRUE);
      return 0;
    case WM_TIMER:
      // The only timer is the --quit-after one, so any tick closes the window.
      PostMessage(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_DESTROY:
      // Ends the GetMessage loop in main.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hWnd, msg, wParam, lParam);
}

void Register(const char* name, WNDPROC proc, int background) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
  // The brush field holds a system colour index plus one, the Win32 convention for class
  // backgrounds.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(background + 1));
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

}  // namespace

int main(int argc, char** argv) {
  int quitAfter = 0;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) quitAfter = std::atoi(argv[++i]);
  std::printf("user_demo: the %s backend\n", Backend().Name());
  Register("DemoMain", MainProc, COLOR_BTNFACE);
  Register("DemoCanvas", CanvasProc, COLOR_WINDOW);
  Register("DemoPopup", PopupProc, COLOR_INFOBK);
  gMain = CreateWindowEx(0, "DemoMain", "Zandrel window system", WS_OVERLAPPEDWINDOW, 80, 60, 420,
                         260, nullptr, nullptr, nullptr, nullptr);
  gCanvas = CreateWindowEx(WS_EX_CLIENTEDGE, "DemoCanvas", "", WS_CHILD | WS_VISIBLE, 10, 10, 380,
                           180, gMain, nullptr, nullptr, nullptr);
  // The tool window reuses the canvas class, so it paints and reacts the same way inside its own
  // frame.
  HWND tool = CreateWindowEx(WS_EX_TOOLWINDOW, "DemoCanvas", "Tool window",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 540, 60, 300, 200,
                             gMain, nullptr, nullptr, nullptr);
  // Without WS_VISIBLE the pop-up starts hidden; the right-click handler shows it.
  gPopup = CreateWindowEx(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "DemoPopup", "",
                          WS_POPUP | WS_BORDER, 0, 0, 160, 60, gMain, nullptr, nullptr, nullptr);
  ShowWindow(gMain, SW_SHOW);
  // Shown without activation, so the main window keeps the active state.
  ShowWindow(tool, SW_SHOWNOACTIVATE);
  // Keyboard input goes to the focus window, so keys reach CanvasProc from the start.
  SetFocus(gCanvas);
  if (quitAfter > 0) {
    SetTimer(gMain, 1, UINT(quitAfter), nullptr);
    // Show the pop-up too, so one picture holds every kind of window.
    SetWindowPos(gPopup, HWND_TOPMOST, 300, 200, 160, 60, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  }
  MSG m;
  // The loop runs until GetMessage returns 0 for WM_QUIT, or a negative value on failure.
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}
