// The headless backend: a virtual screen in memory with configurable
// monitors, colour depth and resolution. Every test runs on it; it needs no
// display server.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/user/backend.h"

namespace plat::headless {

class THeadlessBackend : public TUserBackend {
 public:
  THeadlessBackend();
  const char* Name() const override { return "headless"; }
  std::vector<TMonitorSpec> Monitors() const override;
  void SetDesktopClipboardText(const std::string& Text) override;
  bool GetDesktopClipboardText(std::string& Text) override;

  void SetMonitors(std::vector<TMonitorSpec> Monitors);

 private:
  mutable std::mutex FLock;
  std::vector<TMonitorSpec> FMonitors;
  std::string FClipboardText;
  bool FHasClipboardText = false;
};

// One 1024 x 768 monitor (work area without a 30-pixel task bar at the
// bottom), 32 bits per pixel, 96 DPI.
std::vector<TMonitorSpec> DefaultMonitors();

// Configures the screen of the headless backend in use (ignored under
// another backend). The first monitor listed becomes the primary one and
// must start at (0, 0); an empty list or a bad one is refused (false).
bool SetMonitors(std::vector<TMonitorSpec> Monitors);
// Colour depth (8, 16, 24 or 32) and resolution of the virtual display.
void SetScreenFormat(int BitsPerPixel, int PixelsPerInch);
// Monitors, depth, resolution and metrics back to their defaults.
void ResetScreen();

}  // namespace plat::headless
