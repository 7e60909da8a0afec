// Shared by the window-system tests: a window class whose procedure logs
// every message and lets a test answer chosen messages itself.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/thread.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace plat::testing {

struct TLogged {
  HWND Wnd;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};

using THandler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct TLog {
  std::vector<TLogged> Entries;
  std::map<HWND, THandler> Handlers;
  THandler OnCreateHandler;  // runs for windows that have no handler yet
  std::vector<UINT> Watched;  // empty: log everything

  // The messages of one window (nil: all), in order.
  std::vector<UINT> Of(HWND w) const {
    std::vector<UINT> out;
    for (auto& e : Entries)
      if (!w || e.Wnd == w) out.push_back(e.Msg);
    return out;
  }
  size_t Count(HWND w, UINT msg) const {
    size_t n = 0;
    for (auto& e : Entries) n += (!w || e.Wnd == w) && e.Msg == msg;
    return n;
  }
  void Clear() { Entries.clear(); }
};

inline TLog& Log() {
  static TLog log;
  return log;
}

inline LRESULT LogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  TLog& log = Log();
  if (log.Watched.empty() ||
      std::find(log.Watched.begin(), log.Watched.end(), m) != log.Watched.end())
    log.Entries.push_back({h, m, w, l});
  auto it = log.Handlers.find(h);
  THandler handler = it != log.Handlers.end() ? it->second : log.OnCreateHandler;
  if (handler)
    if (auto r = handler(h, m, w, l)) return *r;
  return DefWindowProc(h, m, w, l);
}

constexpr const char* kLogClass = "ZTestLog";
constexpr const char* kDblClass = "ZTestLogDbl";
// For windows of worker threads: no shared log.
constexpr const char* kPlainClass = "ZTestPlain";

inline void RegisterLogClasses() {
  WNDCLASS wc;
  wc.lpfnWndProc = LogProc;
  wc.cbWndExtra = 16;
  wc.lpszClassName = kLogClass;
  RegisterClass(&wc);
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = kDblClass;
  RegisterClass(&wc);
  wc.style = 0;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = kPlainClass;
  RegisterClass(&wc);
}

// Every test starts on the default screen with the test clock and an empty
// log, and ends with its windows gone and its queue empty.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTestClock();
    headless::ResetScreen();
    RegisterLogClasses();
    Log() = TLog{};
  }
  void TearDown() override {
    for (HWND h : FWindows)
      if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    Log() = TLog{};
    UninstallTestClock();
  }
  // Dispatches everything queued, translated.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  HWND Make(DWORD style, TRect r, HWND parent = nullptr, DWORD exStyle = 0, int id = 0,
            const char* cls = kLogClass) {
    HWND h = CreateWindowEx(exStyle, cls, "", style, r.Left, r.Top, r.Width(), r.Height(), parent,
                            reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    if (!parent || !(style & WS_CHILD)) FWindows.push_back(h);
    return h;
  }
  std::vector<HWND> FWindows;
};

}  // namespace plat::testing
