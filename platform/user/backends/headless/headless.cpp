// The headless backend: the virtual screen's monitors and settings.
#include "platform/user/backends/headless/headless.h"

#include "platform/gdi/gdi.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"
#include "platform/user/input.h"
#include "platform/user/settings.h"

namespace plat::headless {

std::vector<TMonitorSpec> DefaultMonitors() {
  return {TMonitorSpec{Bounds(0, 0, 1024, 768), Bounds(0, 0, 1024, 738), true}};
}

THeadlessBackend::THeadlessBackend() : FMonitors(DefaultMonitors()) {}

// A copy taken under the lock, so a caller can walk it while another thread replaces the list.
std::vector<TMonitorSpec> THeadlessBackend::Monitors() const {
  std::lock_guard lock(FLock);
  return FMonitors;
}

// Stores the list unchecked; the free SetMonitors below validates before it calls this.
void THeadlessBackend::SetMonitors(std::vector<TMonitorSpec> monitors) {
  std::lock_guard lock(FLock);
  FMonitors = std::move(monitors);
}

void THeadlessBackend::SetDesktopClipboardText(const std::string& text) {
  std::lock_guard lock(FLock);
  FClipboardText = text;
  FHasClipboardText = true;
}

// FHasClipboardText tells text never set (false) from empty text set (true, with text left empty).
bool THeadlessBackend::GetDesktopClipboardText(std::string& text) {
  std::lock_guard lock(FLock);
  if (!FHasClipboardText) return false;
  text = FClipboardText;
  return true;
}

namespace {

// Edges may coincide, so a work area equal to its monitor passes.
bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

// WM_DISPLAYCHANGE: the colour depth, and the primary screen's size.
void Broadcast(const TDisplaySettings& d) {
  BroadcastSystemChange(WM_DISPLAYCHANGE, WPARAM(d.BitsPerPixel), MAKELPARAM(d.Width, d.Height));
}

}  // namespace

bool SetMonitors(std::vector<TMonitorSpec> monitors) {
  // Backend() may choose the backend first; under any other backend the cast gives null and
  // nothing changes.
  auto* backend = dynamic_cast<THeadlessBackend*>(&Backend());
  if (!backend || monitors.empty()) return false;
  // Only the first monitor's position is checked; the others may lie at any coordinates.
  if (monitors.front().Bounds.Left != 0 || monitors.front().Bounds.Top != 0) return false;
  for (size_t i = 0; i < monitors.size(); ++i) {
    auto& m = monitors[i];
    if (m.Bounds.Width() <= 0 || m.Bounds.Height() <= 0 || !Inside(m.WorkArea, m.Bounds))
      return false;
    // Primary is rewritten by position: whatever the caller set, only index 0 ends up true.
    m.Primary = i == 0;
  }
  TRect primary = monitors.front().Bounds;
  auto old = backend->Monitors();
  // Only a change of count or of any monitor's Bounds counts as moved, so a work area changing
  // alone broadcasts nothing. Example: the one default monitor replaced by two gives moved true.
  bool moved = old.size() != monitors.size();
  for (size_t i = 0; !moved && i < old.size(); ++i) moved = !(old[i].Bounds == monitors[i].Bounds);
  backend->SetMonitors(std::move(monitors));
  {
    // The desktop window takes the primary monitor's bounds as both its window and client
    // rectangle, changed under the window tree's lock.
    std::lock_guard lock(user::TreeLock());
    user::TWnd* desk = user::DesktopLocked();
    desk->Rect = desk->Client = primary;
  }
  // Width and Height follow the primary monitor; the broadcast goes out after the settings are
  // stored and carries the current depth.
  TDisplaySettings d = GetDisplaySettings();
  d.Width = primary.Width();
  d.Height = primary.Height();
  SetDisplaySettings(d);
  if (moved) Broadcast(d);
  return true;
}

// The depth is stored as given, unchecked. Only a depth change broadcasts WM_DISPLAYCHANGE: 32 to
// 16 bits does, 96 to 120 DPI alone does not.
void SetScreenFormat(int bitsPerPixel, int pixelsPerInch) {
  TDisplaySettings d = GetDisplaySettings();
  d.BitsPerPixel = bitsPerPixel;
  d.PixelsPerInchX = d.PixelsPerInchY = pixelsPerInch;
  TDisplaySettings before = GetDisplaySettings();
  SetDisplaySettings(d);
  if (before.BitsPerPixel != GetDisplaySettings().BitsPerPixel) Broadcast(GetDisplaySettings());
}

// Monitors come first so the display size is in place when the format is applied; under another
// backend SetMonitors refuses, and only the format, metrics, overlay and key state are reset.
void ResetScreen() {
  SetMonitors(DefaultMonitors());
  SetScreenFormat(32, 96);
  ResetSystemMetrics();
  user::ClearScreenOverlay();
  // No key stays held from what ran before (a keystroke taken from the
  // queue without its release leaves its key down).
  const BYTE noKeys[256] = {};
  SetKeyboardState(noKeys);
}

}  // namespace plat::headless

namespace plat::headless {

namespace {
// Window stays null and Outside false, so each injected event finds its target by its point.
void Send(TInputKind kind, TPoint pt = {}, int button = 0, int delta = 0, uint16_t vk = 0) {
  TInputEvent e;
  e.Kind = kind;
  e.Pt = pt;
  e.Button = button;
  e.WheelDelta = delta;
  e.Vk = vk;
  DeliverInput(e);
}
}  // namespace

void InjectMouseMove(int X, int Y) { Send(TInputKind::MouseMove, {X, Y}); }
// Carries point (0, 0); InjectClick sends a move to (X, Y) first, the same order the desktop
// backend uses before each press.
void InjectButton(int button, bool down) {
  Send(down ? TInputKind::ButtonDown : TInputKind::ButtonUp, {}, button);
}
void InjectClick(int X, int Y, int button) {
  InjectMouseMove(X, Y);
  InjectButton(button, true);
  InjectButton(button, false);
}
void InjectWheel(int delta) { Send(TInputKind::Wheel, {}, 0, delta); }
void InjectKey(uint16_t vk, bool down) {
  Send(down ? TInputKind::KeyDown : TInputKind::KeyUp, {}, 0, 0, vk);
}
void InjectKeyPress(uint16_t vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}
// VkKeyScan gives the key in the low byte and the shift state in the high byte, or -1 when the
// layout has no key; a byte from 0x80 up skips the look-up.
void InjectText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    short scan = static_cast<unsigned char>(text[i]) < 0x80 ? VkKeyScan(text[i]) : short(-1);
    if (scan == -1) {
      // Beyond the layout: the rest of the character goes as text.
      size_t len = 1;
      // Collects the continuation bytes (top bits 10). Example: "é" is C3 A9, so len is 2 and one
      // Text event carries both bytes; i += 1 plus the loop's ++i moves past them.
      while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
        ++len;
      TInputEvent e;
      e.Kind = TInputKind::Text;
      e.Text = text.substr(i, len);
      DeliverInput(e);
      i += len - 1;
      continue;
    }
    // Only the 0x100 bit of the high byte is acted on: Shift goes down before the key's press and
    // up after it.
    bool shift = scan & 0x100;
    if (shift) InjectKey(VK_SHIFT, true);
    InjectKeyPress(uint16_t(scan & 0xFF));
    if (shift) InjectKey(VK_SHIFT, false);
  }
}

}  // namespace plat::headless
