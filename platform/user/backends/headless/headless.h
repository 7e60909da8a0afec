// The headless backend: a virtual screen in memory with configurable
// monitors, colour depth and resolution. Every test runs on it; it needs no
// display server.
#pragma once

#include <mutex>
#include <string>
#include <cstdint>
#include <vector>

#include "platform/user/backend.h"

namespace plat::headless {

class THeadlessBackend : public TUserBackend {
 public:
  THeadlessBackend();
  const char* Name() const override { return "headless"; }
  std::vector<TMonitorSpec> Monitors() const override;
  void SetDesktopClipboardText(const std::string& text) override;
  bool GetDesktopClipboardText(std::string& text) override;

  void SetMonitors(std::vector<TMonitorSpec> monitors);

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
bool SetMonitors(std::vector<TMonitorSpec> monitors);
// Colour depth (8, 16, 24 or 32) and resolution of the virtual display.
void SetScreenFormat(int bitsPerPixel, int pixelsPerInch);
// Monitors, depth, resolution, metrics and the calling thread's key state
// back to their defaults.
void ResetScreen();

// Injected input, through the same path as a desktop's (DeliverInput).
void InjectMouseMove(int X, int Y);
void InjectButton(int button, bool down);  // 0 left, 1 right, 2 middle
void InjectClick(int X, int Y, int button = 0);
void InjectWheel(int delta);
void InjectKey(uint16_t vk, bool down);
void InjectKeyPress(uint16_t vk);
// Each character as the keys that type it (Shift included) when the layout
// has them, otherwise as text.
void InjectText(const std::string& text);

// Pixels as rgb32 (0x00RRGGBB) rows, top down.
struct TScreenshot {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};
// The composed screen (all monitors), or one window with its frame and
// children as its backing store holds them.
bool CaptureScreen(TScreenshot& shot);
bool CaptureWindow(HWND hWnd, TScreenshot& shot);
// PNG files through libpng; false (and nothing half-written kept) on failure.
bool SavePng(const TScreenshot& shot, const std::string& fileName);
bool LoadPng(const std::string& fileName, TScreenshot& shot);
bool SaveScreenshot(const std::string& fileName);
bool SaveWindowScreenshot(HWND hWnd, const std::string& fileName);

}  // namespace plat::headless
