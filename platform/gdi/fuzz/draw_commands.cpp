// Drawing commands with coordinates from outside (as a metafile brings
// them): lines, shapes, regions, clipping, mappings and blits on a small
// surface must never crash, hang or write outside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace plat;

namespace {

// Turns the input into up to 48 drawing commands on a 24x20 DIB section whose depth, 1 or 32 bits
// per pixel, comes from the first byte. TReader hands out bytes and integers and returns zeros
// once the input runs dry, so a command cut short still gets all its arguments. One region
// collects polygon and rectangle combinations across commands and may become the clip. Pens and
// brushes made along the way are kept in a list and deleted at the end, after stock objects have
// replaced them in the DC and the DC is gone.
class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : FP(data), FEnd(data + size) {}
  bool More() const { return FP < FEnd; }
  // Past the end it yields 0 without advancing, so every later read is defined.
  uint8_t Byte() { return FP < FEnd ? *FP++ : 0; }
  // Small values mostly, extremes now and then.
  int32_t Int() {
    const uint8_t kind = Byte();
    // The low two bits choose the shape: 0 gives -112..143, a signed byte plus 16, so near the
    // surface; 1 a raw little-endian 32-bit value; 2 a value within 31 of an extreme, e.g. kind
    // 0x0E gives INT32_MAX - 1; 3 a signed 16-bit value.
    switch (kind & 3) {
      case 0:
        return int32_t(int8_t(Byte())) + 16;
      case 1: {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return int32_t(v);
      }
      case 2:
        return (kind & 4) ? INT32_MAX - (kind >> 3) : INT32_MIN + (kind >> 3);
      default:
        return int32_t(int16_t(Byte() | (Byte() << 8)));
    }
  }

 private:
  const uint8_t* FP;
  const uint8_t* FEnd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader in(data, size);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = 24;
  info.h.biHeight = 20;
  info.h.biPlanes = 1;
  // With 1 bit per pixel the two-entry table holds black (zeroed) and white.
  info.h.biBitCount = WORD(in.Byte() & 1 ? 32 : 1);
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp =
      CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bmp);
  std::vector<HGDIOBJ> made;
  // Starts empty; commands 5, 6 and 13 combine into it and command 7 can make it the clip region.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);

  // The cap bounds the work per input; the loop also stops when the bytes run out.
  for (int command = 0; command < 48 && in.More(); ++command) {
    switch (in.Byte() % 20) {
      case 0:
        MoveToEx(dc, in.Int(), in.Int(), nullptr);
        break;
      case 1:
        LineTo(dc, in.Int(), in.Int());
        break;
      case 2:
        Rectangle(dc, in.Int(), in.Int(), in.Int(), in.Int());
        break;
      case 3:
        Ellipse(dc, in.Int(), in.Int(), in.Int(), in.Int());
        break;
      case 4: {
        int v[8];
        for (int& x : v) x = in.Int();
        const uint8_t which = in.Byte() % 3;
        // The three share one signature, so one pointer calls whichever was chosen.
        auto fn = which == 0 ? Arc : which == 1 ? Pie : Chord;
        fn(dc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        break;
      }
      case 5:
      case 6: {
        POINT pts[12];
        // n stays within 1..12, the size of pts.
        const int n = in.Byte() % 12 + 1;
        for (int i = 0; i < n; ++i) pts[i] = POINT{in.Int(), in.Int()};
        const uint8_t how = in.Byte() % 3;
        if (how == 0) Polygon(dc, pts, n);
        if (how == 1) Polyline(dc, pts, n);
        if (how == 2) {
          HRGN p = CreatePolygonRgn(pts, n, in.Byte() & 1 ? WINDING : ALTERNATE);
          if (p) {
            // The mode byte maps to 1..5, the RGN_AND..RGN_COPY range.
            CombineRgn(rgn, rgn, p, in.Byte() % 5 + 1);
            DeleteObject(p);
          }
        }
        break;
      }
      case 7: {
        const uint8_t op = in.Byte() % 4;
        if (op == 0) SelectClipRgn(dc, (in.Byte() & 1) ? rgn : nullptr);
        if (op == 1) IntersectClipRect(dc, in.Int(), in.Int(), in.Int(), in.Int());
        if (op == 2) ExcludeClipRect(dc, in.Int(), in.Int(), in.Int(), in.Int());
        if (op == 3) OffsetClipRgn(dc, in.Int(), in.Int());
        break;
      }
      case 8:
        SetMapMode(dc, in.Byte() % 9);
        SetWindowExtEx(dc, in.Int(), in.Int(), nullptr);
        SetViewportExtEx(dc, in.Int(), in.Int(), nullptr);
        SetWindowOrgEx(dc, in.Int(), in.Int(), nullptr);
        SetViewportOrgEx(dc, in.Int(), in.Int(), nullptr);
        break;
      case 9: {
        HPEN pen = CreatePen(in.Byte() % 7, in.Int(), COLORREF(in.Int()));
        if (pen) {
          made.push_back(pen);
          SelectObject(dc, pen);
        }
        break;
      }
      case 10: {
        const uint8_t kind = in.Byte() % 4;
        HBRUSH brush = kind == 0   ? CreateSolidBrush(COLORREF(in.Int()))
                       : kind == 1 ? CreateHatchBrush(in.Byte() % 7, COLORREF(in.Int()))
                       : kind == 2 ? CreatePatternBrush(bmp)
                                   : GetSysColorBrush(in.Byte() % 32);
        if (brush) {
          made.push_back(brush);
          SelectObject(dc, brush);
        }
        break;
      }
      case 11:
        SetROP2(dc, in.Byte() % 18);
        break;
      case 12: {
        const RECT r{in.Int(), in.Int(), in.Int(), in.Int()};
        const uint8_t op = in.Byte() % 3;
        // Whatever brush is selected now, stock or made by command 10.
        HBRUSH brush = static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH));
        if (op == 0) FillRect(dc, &r, brush);
        if (op == 1) FrameRect(dc, &r, brush);
        if (op == 2) InvertRect(dc, &r);
        break;
      }
      case 13: {
        HRGN r = CreateRectRgn(in.Int(), in.Int(), in.Int(), in.Int());
        // Here the mode runs 0..5, so 0, outside RGN_AND..RGN_COPY, reaches CombineRgn too.
        CombineRgn(rgn, rgn, r, in.Byte() % 6);
        DeleteObject(r);
        OffsetRgn(rgn, in.Int(), in.Int());
        FillRgn(dc, rgn, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
        break;
      }
      case 14:
        SetPixel(dc, in.Int(), in.Int(), COLORREF(in.Int()));
        GetPixel(dc, in.Int(), in.Int());
        break;
      case 15:
        if (in.Byte() & 1)
          SaveDC(dc);
        else
          RestoreDC(dc, int(int8_t(in.Byte())));
        break;
      case 16:
        BitBlt(dc, in.Int(), in.Int(), in.Int(), in.Int(), dc, in.Int(), in.Int(), SRCCOPY);
        break;
      case 17:
        // The byte lands in bits 16-23, where a ternary raster operation carries its index, so all
        // 256 operations can be chosen.
        PatBlt(dc, in.Int(), in.Int(), in.Int(), in.Int(), DWORD(in.Byte()) << 16);
        break;
      case 18:
        StretchBlt(dc, in.Int(), in.Int(), in.Int(), in.Int(), dc, in.Int(), in.Int(), in.Int(),
                   in.Int(), DWORD(in.Byte()) << 16);
        break;
      case 19:
        SetBrushOrgEx(dc, in.Int(), in.Int(), nullptr);
        SetBkMode(dc, in.Byte() & 1 ? OPAQUE : TRANSPARENT);
        SetPolyFillMode(dc, in.Byte() & 1 ? WINDING : ALTERNATE);
        break;
    }
  }

  // Selecting the original bitmap and stock pen and brush takes bmp and every made object out of
  // the DC before anything is deleted, since a bitmap still selected is refused.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteDC(dc);
  for (HGDIOBJ obj : made) DeleteObject(obj);
  DeleteObject(rgn);
  DeleteObject(bmp);
  return 0;
}
