// Icons and cursors: images drawn through a mask, copies at other sizes,
// and the standard cursors, drawn here from small pictures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/objects.h"

namespace plat::gdi {

// An icon owns both of its bitmaps: MakeIcon fills Info only with fresh copies, so deleting them
// here never touches bitmaps that a caller passed in.
TIconObj::~TIconObj() {
  if (Info.hbmMask != nullptr) DeleteObject(Info.hbmMask);
  if (Info.hbmColor != nullptr) DeleteObject(Info.hbmColor);
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

namespace {

// False for a null handle without calling GetObject, and false unless GetObject fills a whole
// BITMAP.
bool SizeOf(HBITMAP bitmap, BITMAP& bm) {
  return bitmap != nullptr && GetObject(bitmap, sizeof bm, &bm) == int(sizeof bm);
}

// The two colours of a 1-bit bitmap, when they are other than black then
// white.
bool OwnTwoColors(HBITMAP bitmap, std::vector<uint32_t>& table) {
  // A table with fewer than two entries is padded with black, so a one-entry table {white}
  // compares as {white, black} and counts as two colours of its own.
  const auto obj = Find<TBitmapObj>(bitmap);
  const std::shared_ptr<TSurface> surface = obj ? obj->Surface() : nullptr;
  if (!surface || !surface->Layout.IsMono()) return false;
  table = surface->Layout.Table;
  table.resize(2, 0);
  return table != std::vector<uint32_t>{0x000000, 0xFFFFFF};
}

// A copy of a bitmap stretched to cx by cy: a mask, and any black and
// white bitmap, stays monochrome; a 1-bit bitmap of two other colours
// keeps them; anything else becomes a 32-bit DIB section.
HBITMAP CopyBitmap(HBITMAP source, int cx, int cy, bool mask) {
  BITMAP bm{};
  if (!SizeOf(source, bm)) return nullptr;
  // Zero or a negative size means the source's own size.
  if (cx <= 0) cx = bm.bmWidth;
  if (cy <= 0) cy = bm.bmHeight;
  HBITMAP copy;
  std::vector<uint32_t> table;
  // A mask always stays 1-bit; other 1-bit sources stay 1-bit only when black and white. A 1-bit
  // source with its own colours falls through with a two-entry table and becomes a 1-bit DIB that
  // carries them.
  if (bm.bmBitsPixel == 1 && (mask || !OwnTwoColors(source, table))) {
    copy = CreateBitmap(cx, cy, 1, 1, nullptr);
  } else {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = cx;
    info.header.biHeight = cy;
    info.header.biPlanes = 1;
    info.header.biBitCount = table.empty() ? 32 : 1;
    for (size_t i = 0; i < table.size(); ++i)
      info.colors[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
    void* bits = nullptr;
    copy = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                            &bits, nullptr, 0);
  }
  if (copy == nullptr) return nullptr;
  HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSrc = SelectObject(src, source), oldDst = SelectObject(dst, copy);
  // COLORONCOLOR drops rows and columns when shrinking, so mask bits stay pure 0 or 1 and are not
  // blended with their neighbours.
  SetStretchBltMode(dst, COLORONCOLOR);
  // A failed SelectObject returns null, which skips the blit and makes the copy fail.
  const BOOL ok = oldSrc != nullptr && oldDst != nullptr &&
                  StretchBlt(dst, 0, 0, cx, cy, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  // Both bitmaps are deselected before their DCs go, so neither bitmap is left selected in a
  // deleted DC.
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  if (!ok) {
    DeleteObject(copy);
    return nullptr;
  }
  return copy;
}

// The icon's drawn size: a monochrome icon's mask holds two planes.
bool IconSize(const ICONINFO& info, int& w, int& h) {
  BITMAP bm{};
  if (!SizeOf(info.hbmMask, bm)) return false;
  w = bm.bmWidth;
  // A monochrome icon keeps its AND plane above its XOR plane in one mask, so a 32 by 64 mask
  // draws as 32 by 32.
  h = info.hbmColor != nullptr ? bm.bmHeight : bm.bmHeight / 2;
  return w > 0 && h > 0;
}

HICON MakeIcon(const ICONINFO& source, int cx, int cy,
               std::shared_ptr<const TIconObj> resource = nullptr) {
  int w, h;
  if (!IconSize(source, w, h)) return nullptr;
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  auto icon = std::make_shared<TIconObj>();
  icon->Resource = std::move(resource);
  icon->Info = source;
  // The copy starts without the caller's colour bitmap; if any copy fails below, dropping `icon`
  // deletes only the copies already made.
  icon->Info.hbmColor = nullptr;
  // Without a colour bitmap the mask holds both planes, so it is stretched to twice the height.
  icon->Info.hbmMask = CopyBitmap(source.hbmMask, cx, source.hbmColor ? cy : cy * 2, true);
  if (source.hbmColor != nullptr) icon->Info.hbmColor = CopyBitmap(source.hbmColor, cx, cy, false);
  if (icon->Info.hbmMask == nullptr || (source.hbmColor != nullptr && !icon->Info.hbmColor))
    return nullptr;
  // A copy at another size moves its hot spot with it.
  icon->Info.xHotspot = DWORD(int64_t(source.xHotspot) * cx / w);
  icon->Info.yHotspot = DWORD(int64_t(source.yHotspot) * cy / h);
  return static_cast<HICON>(Register(icon));
}

// The icon as made: a copy's resource, or the icon itself.
std::shared_ptr<const TIconObj> ResourceOf(const std::shared_ptr<TIconObj>& icon) {
  // Copies store the resource of the icon they came from, so a copy of a copy still points at the
  // first icon.
  return icon->Resource != nullptr ? icon->Resource : icon;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (info == nullptr) return nullptr;
  BITMAP mask{};
  // The mask must be 1-bit. A colour bitmap need only be readable; MakeIcon copies both at their
  // own size.
  if (!SizeOf(info->hbmMask, mask) || mask.bmBitsPixel != 1) return nullptr;
  if (info->hbmColor != nullptr) {
    BITMAP color{};
    if (!SizeOf(info->hbmColor, color)) return nullptr;
  }
  return MakeIcon(*info, 0, 0);
}

HICON CreateIconFromResourceEx(const BYTE* presbits, DWORD dwResSize, BOOL fIcon, DWORD, int, int,
                               UINT) {
  const auto fail = [] {
    SetLastError(ERROR_INVALID_PARAMETER);
    return HICON(nullptr);
  };
  if (presbits == nullptr) return fail();
  uint64_t size = dwResSize;
  const BYTE* image = presbits;
  DWORD hotX = 0, hotY = 0;
  // Cursor data begins with two little-endian 16-bit hot-spot coordinates; icon data has none, so
  // an icon's hot spot is (0, 0).
  if (!fIcon) {
    if (size < 4) return fail();
    hotX = DWORD(presbits[0] | presbits[1] << 8);
    hotY = DWORD(presbits[2] | presbits[3] << 8);
    image += 4;
    size -= 4;
  }
  BITMAPINFOHEADER header;
  // `size` is 64-bit, so the sums of offsets below cannot wrap.
  if (size < sizeof header) return fail();
  std::memcpy(&header, image, sizeof header);
  const int32_t width = header.biWidth, height2 = header.biHeight;
  const int bits = header.biBitCount;
  // The stored height covers the colour image and the mask together, so it must be even and each
  // half at most 256 rows.
  if (header.biSize < sizeof header || header.biSize > size || width <= 0 || width > 256 ||
      height2 <= 0 || height2 % 2 != 0 || height2 / 2 > 256 || header.biPlanes != 1 ||
      header.biCompression != BI_RGB ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return fail();
  const int32_t height = height2 / 2;
  // A table for indexed images: biClrUsed entries, or all 2^bits when it is zero. A 4-bit image
  // with biClrUsed 0 has 16 entries, so its pixels start at 40 + 16*4 = 104 bytes.
  const uint64_t colors = bits <= 8 ? (header.biClrUsed ? header.biClrUsed : 1u << bits) : 0;
  if (bits <= 8 && colors > (1u << bits)) return fail();
  const uint64_t table = header.biSize + colors * 4;
  const uint64_t xorBytes = uint64_t(DibStride(width, bits)) * uint64_t(height);
  const uint64_t andBytes = uint64_t(DibStride(width, 1)) * uint64_t(height);
  // Colour pixels, then mask pixels, must follow the table inside the data; anything shorter fails
  // before any bitmap is made.
  if (table + xorBytes + andBytes > size) return fail();

  const auto makeDib = [](const BITMAPINFO* info, const BYTE* data, size_t bytes) {
    void* pixels = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // The DIB takes exactly `bytes` bytes of pixel data from the resource; no pixels are copied
    // when creation fails.
    if (dib != nullptr) std::memcpy(pixels, data, bytes);
    return dib;
  };
  // The colour image with its table, at its own depth.
  std::vector<uint8_t> infoBytes(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
  info->bmiHeader = header;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // Each DIB holds one half of the stored height.
  info->bmiHeader.biHeight = height;
  info->bmiHeader.biSizeImage = 0;
  info->bmiHeader.biClrUsed = DWORD(colors);
  std::memcpy(info->bmiColors, image + header.biSize, size_t(colors * 4));
  // The mask: 1 keeps the destination.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } maskInfo{};
  maskInfo.header = info->bmiHeader;
  maskInfo.header.biBitCount = 1;
  maskInfo.header.biClrUsed = 2;
  // Entry 0 stays zero (black) and entry 1 is white.
  maskInfo.colors[1] = RGBQUAD{255, 255, 255, 0};
  HBITMAP color = makeDib(info, image + table, size_t(xorBytes));
  HBITMAP mask = makeDib(reinterpret_cast<const BITMAPINFO*>(&maskInfo), image + table + xorBytes,
                         size_t(andBytes));
  HICON result = nullptr;
  if (color != nullptr && mask != nullptr) {
    ICONINFO icon{fIcon, hotX, hotY, mask, color};
    // CreateIconIndirect makes its own copies, so both temporary DIBs are deleted below whatever
    // the result.
    result = CreateIconIndirect(&icon);
  }
  if (color != nullptr) DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  // Every failure, including a failed bitmap creation, reports ERROR_INVALID_PARAMETER.
  return result != nullptr ? result : fail();
}

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
  auto icon = Find<TIconObj>(handle);
  if (!icon || info == nullptr) return kFail;
  *info = icon->Info;
  // The caller gets copies it must delete; the icon keeps its own bitmaps.
  info->hbmMask = CopyBitmap(icon->Info.hbmMask, 0, 0, true);
  info->hbmColor = icon->Info.hbmColor ? CopyBitmap(icon->Info.hbmColor, 0, 0, false) : nullptr;
  return kOk;
}

BOOL DestroyIcon(HICON handle) {
  // Only handles that name icons are unregistered, so a handle of another object type is refused.
  if (!Find<TIconObj>(handle)) return kFail;
  return UnregisterObject(handle) ? kOk : kFail;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HICON CopyIcon(HICON handle) {
  auto icon = Find<TIconObj>(handle);
  // Same size; the copy keeps the link to the icon as first made.
  return icon ? MakeIcon(icon->Info, 0, 0, ResourceOf(icon)) : nullptr;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int cx, int cy, UINT step, HBRUSH flicker,
                UINT flags) {
  auto icon = Find<TIconObj>(handle);
  if (!icon || dc == nullptr) return kFail;
  const ICONINFO& info = icon->Info;
  int w, h;
  if (!IconSize(info, w, h)) return kFail;
  if (cx <= 0) cx = w;
  if (cy <= 0) cy = h;
  // When neither DI_MASK nor DI_IMAGE is given, both are drawn. `step` and `flicker` are not read.
  if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
  HDC src = CreateCompatibleDC(nullptr);
  if (src == nullptr) return kFail;
  // Mask bits reach the destination as black (0) and white (1).
  const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), bk = SetBkColor(dc, RGB(255, 255, 255));
  const int mode = SetStretchBltMode(dc, COLORONCOLOR);
  HGDIOBJ old = SelectObject(src, info.hbmMask);
  BOOL ok = old != nullptr;
  if (ok && (flags & DI_MASK))
    ok = StretchBlt(dc, x, y, cx, cy, src, 0, 0, w, h, SRCAND);
  if (ok && (flags & DI_IMAGE)) {
    const DWORD rop = (flags & DI_MASK) ? SRCINVERT : SRCCOPY;
    if (info.hbmColor != nullptr) {
      // A 1-bit image of two colours of its own draws in them.
      if (std::vector<uint32_t> table; OwnTwoColors(info.hbmColor, table)) {
        SetTextColor(dc, RGB(BYTE(table[0] >> 16), BYTE(table[0] >> 8), BYTE(table[0])));
        SetBkColor(dc, RGB(BYTE(table[1] >> 16), BYTE(table[1] >> 8), BYTE(table[1])));
      }
      SelectObject(src, info.hbmColor);
      ok = StretchBlt(dc, x, y, cx, cy, src, 0, 0, w, h, rop);
    } else {
      // A monochrome icon's image is the XOR plane, stored in the mask rows from h down.
      ok = StretchBlt(dc, x, y, cx, cy, src, 0, h, w, h, rop);
    }
  }
  // The DC's mode and colours are restored on every path that got this far.
  SelectObject(src, old);
  DeleteDC(src);
  SetStretchBltMode(dc, mode);
  SetTextColor(dc, text);
  SetBkColor(dc, bk);
  return ok;
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  HANDLE copy = nullptr;
  if (type == IMAGE_BITMAP) {
    // A bitmap copy follows CopyBitmap's rules, with a non-positive size meaning the source's
    // size.
    copy = CopyBitmap(static_cast<HBITMAP>(image), cx, cy, false);
    // The original is deleted only when a copy was actually made.
    if (copy != nullptr && (flags & LR_COPYDELETEORG)) DeleteObject(image);
  } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    auto icon = Find<TIconObj>(image);
    if (!icon) return nullptr;
    std::shared_ptr<const TIconObj> resource = ResourceOf(icon);
    // LR_COPYFROMRESOURCE rebuilds from the first icon's bitmaps rather than this one's. Either
    // way the copy keeps the resource link, and other image types return null.
    copy = MakeIcon((flags & LR_COPYFROMRESOURCE) ? resource->Info : icon->Info, cx, cy, resource);
    if (copy != nullptr && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(image));
  }
  return copy;
}

// ---- Standard cursors -------------------------------------------------

namespace {

// Cursor pictures: 'X' black, '.' white, anything else transparent.
using TArt = std::vector<std::string>;

// Rows may differ in length; At treats anything past a row's end as transparent.
const TArt kArrow = {
    "X",          "XX",         "X.X",        "X..X",       "X...X",      "X....X",
    "X.....X",    "X......X",   "X.......X",  "X........X", "X.....XXXXX", "X..X..X",
    "X.X X..X",   "XX  X..X",   "X    X..X",  "     X..X",  "      X..X", "      X..X",
    "       XX"};
const TArt kIBeam = {"XXX XXX", "   X", "   X", "   X", "   X", "   X", "   X", "   X",
                     "   X",    "   X", "   X", "   X", "   X", "   X", "   X", "XXX XXX"};
const TArt kUpArrow = {"     X", "    XXX", "   XXXXX", "  XXXXXXX", " XXXXXXXXX", "XXXXXXXXXXX",
                       "    XXX", "    XXX", "    XXX", "    XXX", "    XXX", "    XXX",
                       "    XXX", "    XXX", "    XXX", "    XXX"};
const TArt kSizeWE = {"    X           X",     "   XX           XX",    "  X.X           X.X",
                      " X..XXXXXXXXXXXXX..X",  "X...................X", " X..XXXXXXXXXXXXX..X",
                      "  X.X           X.X",   "   XX           XX",    "    X           X"};
const TArt kWait = {"XXXXXXXXXXX", "X.........X", " X.......X", " X.X.X.X.X", "  X.X.X.X",
                    "   X.X.X",    "    X.X",     "     X",     "    X.X",    "   X...X",
                    "  X..X..X",   " X..X.X..X",  " X.X.X.X.X", "X.........X", "XXXXXXXXXXX"};
const TArt kHand = {"     XX",          "    X..X",         "    X..X",         "    X..X",
                    "    X..XXX",       "    X..X..XXX",    "    X..X..X..XX",  " XX X........X.X",
                    "X..XX..........X", "X...X..........X", " X.............X", "  X............X",
                    "  X...........X",  "   X..........X",  "   X.........X",   "    X........X",
                    "    X........X",   "    XXXXXXXXXX"};

char At(const TArt& art, int x, int y) {
  // Outside the picture is transparent, so callers may read any coordinate.
  if (y < 0 || y >= int(art.size()) || x < 0 || x >= int(art[size_t(y)].size())) return ' ';
  return art[size_t(y)][size_t(x)];
}

// Swaps rows and columns: the 9-row kSizeWE, at most 20 columns wide, becomes 20 rows of 9, a
// vertical arrow.
TArt Transposed(const TArt& art) {
  TArt out;
  int w = 0;
  for (const std::string& row : art) w = std::max(w, int(row.size()));
  for (int x = 0; x < w; ++x) {
    std::string row;
    for (int y = 0; y < int(art.size()); ++y) row += At(art, x, y);
    out.push_back(row);
  }
  return out;
}

// Lays one picture over another at (dx, dy); white wins over black, black
// over nothing.
void Overlay(TArt& base, const TArt& top, int dx, int dy) {
  for (int y = 0; y < int(top.size()); ++y)
    for (int x = 0; x < int(top[size_t(y)].size()); ++x) {
      const char c = top[size_t(y)][size_t(x)];
      if (c != 'X' && c != '.') continue;
      const size_t by = size_t(y + dy), bx = size_t(x + dx);
      // The base grows to fit, with new cells transparent.
      if (base.size() <= by) base.resize(by + 1);
      if (base[by].size() <= bx) base[by].resize(bx + 1, ' ');
      char& b = base[by][bx];
      // A white cell, once placed, is never overwritten.
      if (b != '.') b = c;
    }
}

// A picture from a test of each pixel of a size-by-size square.
template <class F>
TArt Drawn(int size, F pixel) {
  TArt out(size_t(size), std::string(size_t(size), ' '));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out[size_t(y)][size_t(x)] = pixel(x, y);
  return out;
}

struct TCursorArt {
  TArt Art;
  int HotX = 0, HotY = 0;
};

bool CursorArt(int id, TCursorArt& c) {
  switch (id) {
    case IDC_ARROW:
    case IDC_APPSTARTING:
    case IDC_HELP:
      // The app-starting and help cursors use the plain arrow.
      c = {kArrow, 0, 0};
      return true;
    case IDC_IBEAM:
      c = {kIBeam, 3, 8};
      return true;
    case IDC_WAIT:
      c = {kWait, 5, 7};
      return true;
    case IDC_CROSS:
      c = {Drawn(21, [](int x, int y) { return x == 10 || y == 10 ? 'X' : ' '; }), 10, 10};
      return true;
    case IDC_UPARROW:
      c = {kUpArrow, 5, 0};
      return true;
    case IDC_SIZEWE:
      c = {kSizeWE, 10, 4};
      return true;
    case IDC_SIZENS:
      c = {Transposed(kSizeWE), 4, 10};
      return true;
    case IDC_SIZENWSE:
    case IDC_SIZENESW: {
      const bool flip = id == IDC_SIZENESW;
      c = {Drawn(16,
                 [flip](int x, int y) {
                   // The NESW cursor is the NWSE picture mirrored left to right.
                   if (flip) x = 15 - x;
                   const int a = x + y, b = (15 - x) + (15 - y);
                   // Heads in two corners, joined by a shaft along the diagonal.
                   if ((a <= 6 && x <= 6 && y <= 6) || (b <= 6 && x >= 9 && y >= 9))
                     return (x == 0 || y == 0 || x == 15 || y == 15 || a == 6 || b == 6) ? 'X'
                                                                                         : '.';
                   const int d = std::abs(x - y);
                   // The shaft is white on the diagonal with a black pixel on each side.
                   return d == 0 ? '.' : d == 1 ? 'X' : ' ';
                 }),
           7, 7};
      return true;
    }
    case IDC_SIZEALL: {
      TArt art(21, std::string(21, ' '));
      // kSizeWE is 9 rows tall with its middle at row 4, so placing it at row 6 puts its middle on
      // row 10. The vertical copy at column 6 lines up the same way, giving a hot spot of (10,
      // 10).
      Overlay(art, kSizeWE, 0, 6);
      Overlay(art, Transposed(kSizeWE), 6, 0);
      c = {art, 10, 10};
      return true;
    }
    case IDC_NO:
      c = {Drawn(21,
                 [](int x, int y) {
                   const double dx = x - 10, dy = y - 10, d = std::sqrt(dx * dx + dy * dy);
                   if (d > 10.5) return ' ';
                   // A black ring from radius 7.5 to 10.5 with a black diagonal band of half-width
                   // 1.5 from top left to bottom right; the rest of the disc is white.
                   if (d >= 7.5 || (std::abs(dx - dy) <= 1.5)) return 'X';
                   return '.';
                 }),
           10, 10};
      return true;
    case IDC_HAND:
      c = {kHand, 5, 0};
      return true;
    case kCursorDrag: {
      TArt art = kArrow;
      const TArt box = {"XXXXXXXX", "X......X", "X......X", "X......X", "X......X", "XXXXXXXX"};
      // An 8 by 6 box whose corner sits at (9, 17), below and right of the arrow's tip, growing
      // the picture past the arrow's 19 rows.
      Overlay(art, box, 9, 17);
      c = {art, 0, 0};
      return true;
    }
    case kCursorHSplit:
    case kCursorVSplit: {
      TArt art = kSizeWE;
      for (int y = 0; y < 9; ++y)
        for (int x : {8, 12}) art[size_t(y)].at(size_t(x)) = 'X';
      for (int y = 0; y < 9; ++y)
        for (int x : {9, 10, 11}) art[size_t(y)].at(size_t(x)) = '.';
      if (id == kCursorHSplit)
        c = {art, 10, 4};
      else
        c = {Transposed(art), 4, 10};
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

HCURSOR CreateStandardCursor(int id) {
  TCursorArt c;
  if (!CursorArt(id, c)) return nullptr;
  constexpr int kSize = 32;
  // A monochrome cursor: the AND plane above the XOR plane, rows padded to
  // 16 bits.
  std::vector<uint8_t> bits(size_t(kSize) * 2 * 4, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const char ch = At(c.Art, x, y);
      // The leftmost pixel of each byte is its high bit: x = 10 sets bit 0x20 of byte 1.
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      // A set AND bit keeps the screen where the picture has nothing. Black pixels leave both
      // planes 0, and white ones set only the XOR bit. Art beyond 32 by 32 is cut off.
      if (ch != 'X' && ch != '.') bits[size_t(y * 4 + x / 8)] |= bit;         // keep
      if (ch == '.') bits[size_t((y + kSize) * 4 + x / 8)] |= bit;            // white
    }
  HBITMAP mask = CreateBitmap(kSize, kSize * 2, 1, 1, bits.data());
  if (mask == nullptr) return nullptr;
  ICONINFO info{0, DWORD(c.HotX), DWORD(c.HotY), mask, nullptr};
  // No colour bitmap makes a monochrome cursor; CreateIconIndirect copies the mask, so the local
  // one is deleted.
  HCURSOR cursor = CreateIconIndirect(&info);
  DeleteObject(mask);
  return cursor;
}

}  // namespace plat
