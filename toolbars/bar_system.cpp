// The system's kind, work areas, caption height, mouse buttons and menu
// sounds, as the bar windows ask for them.
#include "toolbars/bar_system.h"

#include "platform/media/sound.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/settings.h"

namespace toolbars {

using namespace plat;

bool IsWin9x = false;
bool IsWin95 = false;
bool IsWin98OrW2K = false;

namespace {

const char* const kSoundNames[] = {"MenuPopup", "MenuCommand"};

}  // namespace

TRect GetWorkAreaAt(TPoint Point) {
  TRect Result;
  // Monitors are asked through the system's module, as callers on older
  // systems had to; without it the primary work area serves.
  HMODULE User32 = GetModuleHandle("USER32");
  if (User32 != nullptr && GetProcAddress(User32, "GetMonitorInfoA") != nullptr &&
      GetProcAddress(User32, "MonitorFromPoint") != nullptr) {
    MONITORINFO Info;
    Info.cbSize = 40;
    if (GetMonitorInfoA(MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST), &Info)) return Info.rcWork;
  }
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Result, 0);
  return Result;
}

Integer SmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

// The window system keeps the buttons' key state by their meaning: with
// swapped buttons the physical right button is VK_LBUTTON already. So the
// primary button is VK_LBUTTON whether or not the buttons are swapped.
bool IsPrimaryButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

bool IsSecondaryButtonDown() { return (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0; }

const char* BarSoundName(int Index) {
  return Index >= 0 && Index < 2 ? kSoundNames[Index] : "";
}

void PlayBarSound(Integer Index) {
  PlaySound(BarSoundName(Index), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT);
}

}  // namespace toolbars
