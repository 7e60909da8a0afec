// Basic platform types shared by every layer: integer aliases, handles,
// points, rectangles and colour values.
#pragma once

#include <cstdint>

namespace plat {

// Pascal integer types.
using Integer = int32_t;
using Cardinal = uint32_t;
using Byte = uint8_t;
using Word = uint16_t;
using LongInt = int32_t;
using LongWord = uint32_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using Int64 = int64_t;
using Extended = double;
using Single = float;

// System API types.
using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;

// BOOL is a 32-bit integer, so any nonzero value counts as true in a test; comparing a result
// against TRUE misses the other nonzero values.
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;


// Opaque handles. Each kind is its own pointer type, as on the original
// platform, so a brush cannot be passed where a bitmap is expected; the
// values are table keys, never real addresses.
#define PLAT_DECLARE_HANDLE(name) \
  struct name##__;                \
  using name = name##__*
using HANDLE = void*;
using HGDIOBJ = void*;
// Each expansion declares an incomplete struct and a pointer to it, so HWND, HDC and the rest are
// unrelated types and one cannot be passed for another, while each still converts implicitly to
// HANDLE or HGDIOBJ, which are void*.
PLAT_DECLARE_HANDLE(HWND);
PLAT_DECLARE_HANDLE(HDC);
PLAT_DECLARE_HANDLE(HBITMAP);
PLAT_DECLARE_HANDLE(HPALETTE);
PLAT_DECLARE_HANDLE(HBRUSH);
PLAT_DECLARE_HANDLE(HPEN);
PLAT_DECLARE_HANDLE(HFONT);
PLAT_DECLARE_HANDLE(HRGN);
PLAT_DECLARE_HANDLE(HICON);
PLAT_DECLARE_HANDLE(HMENU);
PLAT_DECLARE_HANDLE(HINSTANCE);
PLAT_DECLARE_HANDLE(HMETAFILE);
PLAT_DECLARE_HANDLE(HENHMETAFILE);
using HCURSOR = HICON;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
#undef PLAT_DECLARE_HANDLE

// All bits set, distinct from nullptr, so a null test does not catch it; it is const rather than
// constexpr because reinterpret_cast is not allowed in a constant expression.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
using POINT = TPoint;

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};
using SIZE = TSize;

// Width and Height are plain differences with no normalising: Rect(30, 20, 10, 25) gives Width -20
// and Height 5.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
using RECT = TRect;

inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}
// Takes a size, not a far corner: Bounds(10, 20, 5, 5) gives Right 15 and Bottom 25.
inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  return TRect{left, top, left + width, top + height};
}

// Red in the low byte, blue in bits 16 to 23, top byte zero: RGB(0x12, 0x34, 0x56) is 0x00563412,
// and GetRValue of that gives 0x12 back.
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>(c >> 16); }

constexpr WORD LOWORD(uint32_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uint32_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// MAKELONG(1, 2) is 0x00020001, whose LOWORD is 1 and HIWORD 2; an argument wider than 16 bits is
// truncated on its conversion to WORD.
constexpr uint32_t MAKELONG(WORD lo, WORD hi) {
  return static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
}

}  // namespace plat
