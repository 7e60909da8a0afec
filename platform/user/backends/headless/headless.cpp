// The headless backend: the virtual screen's monitors and settings.
#include "platform/user/backends/headless/headless.h"

#include "platform/gdi/gdi.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"

namespace plat::headless {

std::vector<TMonitorSpec> DefaultMonitors() {
  return {TMonitorSpec{Bounds(0, 0, 1024, 768), Bounds(0, 0, 1024, 738), true}};
}

THeadlessBackend::THeadlessBackend() : FMonitors(DefaultMonitors()) {}

std::vector<TMonitorSpec> THeadlessBackend::Monitors() const {
  std::lock_guard lock(FLock);
  return FMonitors;
}

void THeadlessBackend::SetMonitors(std::vector<TMonitorSpec> Monitors) {
  std::lock_guard lock(FLock);
  FMonitors = std::move(Monitors);
}

void THeadlessBackend::SetDesktopClipboardText(const std::string& Text) {
  std::lock_guard lock(FLock);
  FClipboardText = Text;
  FHasClipboardText = true;
}

bool THeadlessBackend::GetDesktopClipboardText(std::string& Text) {
  std::lock_guard lock(FLock);
  if (!FHasClipboardText) return false;
  Text = FClipboardText;
  return true;
}

namespace {

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

bool SetMonitors(std::vector<TMonitorSpec> Monitors) {
  auto* backend = dynamic_cast<THeadlessBackend*>(&Backend());
  if (!backend || Monitors.empty()) return false;
  if (Monitors.front().Bounds.Left != 0 || Monitors.front().Bounds.Top != 0) return false;
  for (size_t i = 0; i < Monitors.size(); ++i) {
    auto& m = Monitors[i];
    if (m.Bounds.Width() <= 0 || m.Bounds.Height() <= 0 || !Inside(m.WorkArea, m.Bounds))
      return false;
    m.Primary = i == 0;
  }
  TRect primary = Monitors.front().Bounds;
  backend->SetMonitors(std::move(Monitors));
  {
    std::lock_guard lock(user::TreeLock());
    user::TWnd* desk = user::DesktopLocked();
    desk->Rect = desk->Client = primary;
  }
  TDisplaySettings d = GetDisplaySettings();
  d.Width = primary.Width();
  d.Height = primary.Height();
  SetDisplaySettings(d);
  return true;
}

void SetScreenFormat(int BitsPerPixel, int PixelsPerInch) {
  TDisplaySettings d = GetDisplaySettings();
  d.BitsPerPixel = BitsPerPixel;
  d.PixelsPerInchX = d.PixelsPerInchY = PixelsPerInch;
  SetDisplaySettings(d);
}

void ResetScreen() {
  SetMonitors(DefaultMonitors());
  SetScreenFormat(32, 96);
  ResetSystemMetrics();
}

}  // namespace plat::headless
