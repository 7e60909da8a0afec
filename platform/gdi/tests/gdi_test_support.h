// Helpers for the drawing-layer tests: memory DCs over DIB sections whose
// pixels the tests read straight from the bits.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace plat::test {

// A BITMAPINFO with room for a full colour table.
struct TInfo {
  // Colors follows Header directly, giving the same layout as a BITMAPINFO with a 256-entry table,
  // which Get relies on.
  BITMAPINFOHEADER Header{};
  RGBQUAD Colors[256]{};
  BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A negative height asks for top-down rows. Each table entry is reordered from COLORREF
// red-green-blue into RGBQUAD's blue, green, red, and biClrUsed is set to the table length.
inline TInfo MakeInfo(int width, int height, int bpp, std::vector<COLORREF> table = {}) {
  TInfo info;
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = width;
  info.Header.biHeight = height;
  info.Header.biPlanes = 1;
  info.Header.biBitCount = WORD(bpp);
  info.Header.biCompression = BI_RGB;
  info.Header.biClrUsed = DWORD(table.size());
  for (size_t i = 0; i < table.size(); ++i)
    info.Colors[i] = RGBQUAD{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
  return info;
}

// The raw value of pixel (x, y) of DIB rows.
inline uint32_t RawPixel(const void* bits, int stride, int height, bool topDown, int bpp, int x,
                         int y) {
  // Bottom-up rows are stored last row first, so y becomes height - 1 - y.
  const uint8_t* r = static_cast<const uint8_t*>(bits) + (topDown ? y : height - 1 - y) * stride;
  switch (bpp) {
    case 1:
      // The leftmost pixel is the most significant bit. For example, x = 10 reads byte 1 shifted
      // right by 5.
      return (r[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      // An even x is the high nibble.
      return (x % 2) ? (r[x / 2] & 15) : (r[x / 2] >> 4);
    case 8:
      return r[x];
    case 16:
      return r[2 * x] | (r[2 * x + 1] << 8);
    case 24:
      return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    // Any other depth is read as 32 bits; memcpy reads four bytes without assuming alignment.
    default: {
      uint32_t v;
      std::memcpy(&v, r + 4 * x, 4);
      return v;
    }
  }
}

// A memory DC holding a DIB section.
class TDibDC {
 public:
  TDibDC(int width, int height, int bpp = 32, bool topDown = true, std::vector<COLORREF> table = {})
      : Width(width), Height(height), Bpp(bpp), TopDown(topDown) {
    // A 1-bit DIB without a table gets black for 0 and white for 1.
    if (bpp == 1 && table.empty()) table = {RGB(0, 0, 0), RGB(255, 255, 255)};
    TInfo info = MakeInfo(width, topDown ? -height : height, bpp, std::move(table));
    DC = CreateCompatibleDC(nullptr);
    Bitmap = CreateDIBSection(DC, info.Get(), DIB_RGB_COLORS, &Bits, nullptr, 0);
    Old = SelectObject(DC, Bitmap);
    // Rows are padded to 32 bits. For example, width 13 at 1 bpp gives 4 bytes, and width 6 at 24
    // bpp gives 20.
    Stride = ((width * bpp + 31) / 32) * 4;
  }
  // The first bitmap is selected back before the DIB is deleted, because a bitmap selected into a
  // DC cannot be deleted.
  ~TDibDC() {
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
  }
  // A copy would delete the same handles twice.
  TDibDC(const TDibDC&) = delete;
  TDibDC& operator=(const TDibDC&) = delete;

  uint8_t* Row(int y) const {
    return static_cast<uint8_t*>(Bits) + (TopDown ? y : Height - 1 - y) * Stride;
  }
  // The raw value of pixel (x, y).
  uint32_t Raw(int x, int y) const { return RawPixel(Bits, Stride, Height, TopDown, Bpp, x, y); }
  // Only depths 1, 8, 24 and 32 are written; any other records a test failure and writes nothing.
  void SetRaw(int x, int y, uint32_t v) {
    uint8_t* r = Row(y);
    switch (Bpp) {
      case 1:
        // Clears the pixel's bit, then sets it from v's low bit.
        r[x / 8] = uint8_t((r[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8)));
        break;
      case 8:
        r[x] = uint8_t(v);
        break;
      case 24:
        r[3 * x] = uint8_t(v);
        r[3 * x + 1] = uint8_t(v >> 8);
        r[3 * x + 2] = uint8_t(v >> 16);
        break;
      case 32:
        std::memcpy(r + 4 * x, &v, 4);
        break;
      default:
        FAIL() << "SetRaw: unsupported depth";
    }
  }
  // For 32 bits: the pixel as a colour reference.
  COLORREF Color(int x, int y) const {
    uint32_t v = Raw(x, y);
    // The pixel is stored as 0x00RRGGBB with blue lowest, and is rebuilt here as a COLORREF.
    return RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
  }
  void SetColor(int x, int y, COLORREF c) {
    SetRaw(x, y, (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
  }
  void Fill(COLORREF c) {
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) SetColor(x, y, c);
  }
  // For 32 bits: the pixels as text, one string per row, by the colour
  // names given ('?' for any other colour).
  std::vector<std::string> Picture(const std::vector<std::pair<char, COLORREF>>& names = {
                                       {'.', RGB(255, 255, 255)},
                                       {'#', RGB(0, 0, 0)},
                                       {'r', RGB(255, 0, 0)},
                                       {'b', RGB(0, 0, 255)}}) const {
    std::vector<std::string> rows;
    for (int y = 0; y < Height; ++y) {
      std::string row;
      for (int x = 0; x < Width; ++x) {
        char c = '?';
        // If two names share a colour, the later one wins.
        for (auto [name, color] : names)
          if (Color(x, y) == color) c = name;
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }

  int Width, Height, Bpp;
  bool TopDown;
  int Stride;
  HDC DC = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  void* Bits = nullptr;
};

// Every pixel of a bitmap as colour references, through GetDIBits.
inline std::vector<COLORREF> ReadColors(HBITMAP bitmap, int width, int height) {
  // GetDIBits is asked for top-down 32-bit rows, so px holds row 0 first. The EXPECT_EQ records a
  // failure when fewer lines come back.
  TInfo info = MakeInfo(width, -height, 32);
  std::vector<uint32_t> px(size_t(width) * height);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, UINT(height), px.data(), info.Get(), DIB_RGB_COLORS);
  DeleteDC(dc);
  EXPECT_EQ(lines, height);
  std::vector<COLORREF> out;
  for (uint32_t v : px) out.push_back(RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)));
  return out;
}

}  // namespace plat::test
