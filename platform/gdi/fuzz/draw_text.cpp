// DrawText and ExtTextOut with outside strings and flags (invalid UTF-8,
// long words, runs of "&", tabs, line breaks) on a small DIB, with the
// built-in font at a few heights and turns: nothing may crash, hang or
// write outside the surface.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"

using namespace plat;

// Reads a 12-byte header (DrawText format, font height, escapement, a rectangle, surface depth and
// font flags) and draws the remaining bytes as text on a 48x40 DIB section. The text goes through
// DrawText, DrawText again with DT_CALCRECT, a clipped and opaque ExtTextOut and
// GetTextExtentPoint32, then the original font and bitmap go back into the DC before anything is
// deleted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  // Runs once per process, so default faces resolve to the built-in fixed-metric font on every
  // machine.
  static const bool ready = [] {
    TDisplaySettings d = GetDisplaySettings();
    d.FixedMetricFonts = true;
    SetDisplaySettings(d);
    return true;
  }();
  (void)ready;
  auto word = [&](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
  // Bytes 0 and 1 fill bits 0-15 and byte 2 bits 16-23, which covers every DT_ flag through
  // DT_PREFIXONLY.
  const UINT format = UINT(word(0)) | UINT(data[2]) << 16;
  const int height = int(int8_t(data[3]));
  // Keeps the turn within 0..3599 tenths of a degree.
  const LONG escapement = LONG(word(4) % 3600);
  const RECT rect{int(int8_t(data[6])), int(int8_t(data[7])), int(int8_t(data[8])) * 2,
                  int(int8_t(data[9])) * 2};
  const BYTE bits[] = {1, 8, 24, 32};
  const int bpp = bits[data[10] % 4];
  const std::string text(reinterpret_cast<const char*>(data) + 12, size - 12);

  struct {
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};
  } info;
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = 48;
  info.Header.biHeight = 40;
  info.Header.biPlanes = 1;
  info.Header.biBitCount = WORD(bpp);
  void* pixels = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap =
      CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  // Bit 4 picks Marlett, whose symbols the layer draws itself, instead of the default face.
  HFONT font = CreateFont(height, 0, escapement, 0, (data[11] & 1) ? FW_BOLD : FW_NORMAL,
                          data[11] & 2, data[11] & 4, data[11] & 8, DEFAULT_CHARSET, 0, 0, 0, 0,
                          (data[11] & 16) ? "Marlett" : "MS Sans Serif");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, (data[11] & 32) ? OPAQUE : TRANSPARENT);
  SetTextAlign(dc, (data[11] & 64) ? TA_BASELINE | TA_CENTER : TA_TOP | TA_LEFT);

  RECT r = rect;
  DrawText(dc, text.data(), int(text.size()), &r, format);
  r = rect;
  // DT_CALCRECT rewrites the right and bottom of r, so it works on a copy and rect stays as read
  // for ExtTextOut.
  DrawText(dc, text.data(), int(text.size()), &r, format | DT_CALCRECT);
  ExtTextOut(dc, rect.Left, rect.Top, ETO_CLIPPED | ETO_OPAQUE, &rect, text.data(),
             UINT(text.size()), nullptr);
  SIZE extent{};
  GetTextExtentPoint32(dc, text.data(), int(text.size()), &extent);

  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
