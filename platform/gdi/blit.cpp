#include "platform/gdi/internal/blit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/internal/dib_desc.h"

namespace plat::gdi {

namespace {

int64_t Abs64(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A source coordinate; every place left of or above the surface becomes -1
// and every place too far right or down INT32_MAX, so the order of
// coordinates, and with it the test for the run inside the surface, holds.
int32_t SourceCoord(int64_t v) { return int32_t(std::clamp<int64_t>(v, -1, INT32_MAX)); }

// The source index under the centre of destination pixel i when n
// destination pixels cover m source pixels.
inline int64_t Sample(int64_t i, int64_t m, int64_t n) {
  return int64_t((__int128(2 * i + 1) * m) / (2 * n));  // 128 bits: extents reach 2^32
}

template <size_t B>
void GatherPixels(uint8_t* d, const uint8_t* srow, const int32_t* xs, size_t n) {
  for (size_t i = 0; i < n; ++i) std::memcpy(d + i * B, srow + size_t(xs[i]) * B, B);
}

// d[i] = source pixel xs[i], for whole-byte pixels.
void Gather(uint8_t* d, const uint8_t* srow, const int32_t* xs, size_t n, size_t bytesPP) {
  switch (bytesPP) {
    case 1:
      GatherPixels<1>(d, srow, xs, n);
      break;
    case 2:
      GatherPixels<2>(d, srow, xs, n);
      break;
    case 3:
      GatherPixels<3>(d, srow, xs, n);
      break;
    default:
      GatherPixels<4>(d, srow, xs, n);
      break;
  }
}

}  // namespace

TPixelConverter::TPixelConverter(const TPixelLayout& src, const TPixelLayout& dst, TKind kind)
    : kind_(kind), src_(src), dst_(dst) {}

TPixelConverter::TPixelConverter(const TPixelLayout& src, const TPixelLayout& dst)
    : kind_(TKind::Channels), src_(src), dst_(dst) {
  if (src.SameAs(dst)) {
    kind_ = TKind::Identity;
  } else if (src.IsIndexed()) {
    kind_ = TKind::Lookup;
    TColorEncoder encode(dst);
    lookup_.resize(size_t(1) << src.BitCount);
    for (size_t i = 0; i < lookup_.size(); ++i) lookup_[i] = encode(src.Decode(uint32_t(i)));
  } else {
    encoder_.emplace(dst);
  }
}

TPixelConverter TPixelConverter::BetweenDCs(const TPixelLayout& src, const TPixelLayout& dst,
                                            uint32_t srcBk, uint32_t dstText, uint32_t dstBk) {
  if (src.IsMono() && dst.IsMono()) return TPixelConverter(src, dst, TKind::Identity);
  if (src.IsMono()) {
    TPixelConverter c(src, dst, TKind::Lookup);
    c.lookup_ = {dst.Encode(dstText), dst.Encode(dstBk)};
    return c;
  }
  if (dst.IsMono()) {
    TPixelConverter c(src, dst, TKind::ToMono);
    c.keyMask_ =
        src.IsIndexed() ? src.PixelMask() : (src.Red.Mask | src.Green.Mask | src.Blue.Mask);
    c.key_ = src.Encode(srcBk) & c.keyMask_;
    return c;
  }
  return TPixelConverter(src, dst);
}

void TPixelConverter::Convert(uint32_t* v, int32_t n) {
  switch (kind_) {
    case TKind::Identity:
      return;
    case TKind::Lookup: {
      const uint32_t last = uint32_t(lookup_.size() - 1);
      for (int32_t i = 0; i < n; ++i) v[i] = lookup_[std::min(v[i], last)];
      return;
    }
    case TKind::ToMono:
      for (int32_t i = 0; i < n; ++i) v[i] = (v[i] & keyMask_) == key_ ? 1 : 0;
      return;
    case TKind::Channels:
      for (int32_t i = 0; i < n; ++i) v[i] = (*encoder_)(src_.Decode(v[i]));
      return;
  }
}

uint32_t EncodeColor(const TDCObj& dc, const TPixelLayout& layout, COLORREF color) {
  return layout.Encode(dc.ResolveRgb(color));
}

bool RunBlit(const TBlit& b) {
  TDCObj& dc = *b.Dest;
  if (!dc.Surface || b.W == 0 || b.H == 0) return true;
  TSurface& dst = *dc.Surface;
  const bool masked = b.Mask.Kind != TBlitMask::TKind::None;
  const uint8_t fore = b.Fore, back = masked ? b.Back : b.Fore;
  const bool useS = RopUsesSource(fore) || RopUsesSource(back);
  const bool useP = RopUsesPattern(fore) || RopUsesPattern(back);
  const bool useD = RopUsesDest(fore) || RopUsesDest(back) || masked;
  const bool keyed = b.Mask.Kind == TBlitMask::TKind::ColorKey;
  const TSurface* src = (useS || keyed) ? b.Source.Surface : nullptr;
  if ((useS || keyed) && (src == nullptr || b.Converter == nullptr)) return false;
  const bool sourced = useS || masked;  // source positions are needed

  const int64_t nW = Abs64(b.W), nH = Abs64(b.H);
  const int64_t sW = sourced ? Abs64(b.Source.W) : nW, sH = sourced ? Abs64(b.Source.H) : nH;
  if (sW == 0 || sH == 0) return true;

  // The destination's device columns and rows, cut to the clip's box.
  const int64_t xLo = b.W > 0 ? b.X : b.X - nW + 1, yLo = b.H > 0 ? b.Y : b.Y - nH + 1;
  int32_t x0 = int32_t(std::max<int64_t>(xLo, dc.ClipBox.Left));
  int32_t x1 = int32_t(std::min<int64_t>(xLo + nW, dc.ClipBox.Right));
  int32_t y0 = int32_t(std::max<int64_t>(yLo, dc.ClipBox.Top));
  int32_t y1 = int32_t(std::min<int64_t>(yLo + nH, dc.ClipBox.Bottom));
  if (x0 >= x1 || y0 >= y1) return true;

  // Source column of every destination column; only the columns whose
  // source lies inside the source surface are drawn.
  std::vector<int32_t> xmap;
  bool straight = false;  // source columns run one to one, left to right
  if (sourced) {
    xmap.resize(size_t(x1 - x0));
    for (int32_t x = x0; x < x1; ++x) {
      int64_t i = b.W > 0 ? x - int64_t(b.X) : int64_t(b.X) - x;
      int64_t k = Sample(i, sW, nW);
      xmap[size_t(x - x0)] = SourceCoord(b.Source.W > 0 ? b.Source.X + k : b.Source.X - k);
    }
    straight = nW == sW && (b.W > 0) == (b.Source.W > 0) && b.W > 0;
    if (src) {
      auto inside = [&](int32_t x) { return x >= 0 && x < src->Width; };
      int32_t a = x0, e = x1;
      while (a < e && !inside(xmap[size_t(a - x0)])) ++a;
      while (e > a && !inside(xmap[size_t(e - 1 - x0)])) --e;
      if (a >= e) return true;
      xmap.erase(xmap.begin() + (e - x0), xmap.end());
      xmap.erase(xmap.begin(), xmap.begin() + (a - x0));
      x0 = a;
      x1 = e;
    }
  }
  auto sourceRow = [&](int32_t y) -> int32_t {
    int64_t j = b.H > 0 ? y - int64_t(b.Y) : int64_t(b.Y) - y;
    int64_t k = Sample(j, sH, nH);
    return SourceCoord(b.Source.H > 0 ? b.Source.Y + k : b.Source.Y - k);
  };

  // Copying within one surface: walk away from the source, so no pixel is
  // overwritten before it has been read.
  const bool same = src == &dst;
  const bool upward = same && y0 + dc.Origin.Y > sourceRow(y0);
  const bool leftward = same && x0 + dc.Origin.X > xmap[0];

  TPattern pattern;
  if (useP) {
    pattern = RealizeBrush(dc, dst.Layout);
    if (pattern.Null) return true;  // a hollow brush paints nothing
  }

  const size_t width = size_t(x1 - x0);
  std::vector<uint32_t> sbuf(useS || keyed ? width : 0), pbuf(useP ? width : 0), dbuf(width),
      tbuf(masked ? width : 0);
  std::vector<uint8_t> mbuf(masked ? width : 0);
  // A transparent brush leaves the destination where it does not paint.
  const bool patternGaps = useP && pattern.Transparent();
  std::vector<uint8_t> gbuf(patternGaps ? width : 0);
  std::vector<uint32_t> obuf(patternGaps ? width : 0);
  if (useP && pattern.Solid()) std::fill(pbuf.begin(), pbuf.end(), pattern.Pixels[0]);
  const TRopSpan foreSpan = RopSpan(fore), backSpan = RopSpan(back);

  const int bpp = dst.Layout.BitCount;
  const bool copy =
      !masked && fore == 0xCC && (bpp % 8) == 0 && b.Converter && b.Converter->IsIdentity();
  const size_t bytesPP = size_t(bpp / 8);
  // Enlarging repeats source rows: a repeated row is copied from the
  // destination row made from it just before.
  int32_t prevSy = -1, prevDy = -1;
  std::vector<std::pair<int32_t, int32_t>> spans, prevSpans;

  for (int32_t step = 0; step < y1 - y0; ++step) {
    const int32_t y = upward ? y1 - 1 - step : y0 + step;
    const int32_t sy = sourced ? sourceRow(y) : 0;
    if (src && (sy < 0 || sy >= src->Height)) continue;
    dc.ClipSpans(y, x0, x1, spans);
    if (spans.empty()) continue;
    if (leftward) std::reverse(spans.begin(), spans.end());
    const int32_t dy = y + dc.Origin.Y;

    if (copy) {
      uint8_t* drow = dst.Row(dy);
      if (!same && sy == prevSy && spans == prevSpans) {
        const uint8_t* prow = dst.Row(prevDy);
        for (auto [a, e] : spans) {
          size_t off = size_t(a + dc.Origin.X) * bytesPP;
          std::memcpy(drow + off, prow + off, size_t(e - a) * bytesPP);
        }
        continue;
      }
      const uint8_t* srow = src->Row(sy);
      for (auto [a, e] : spans) {
        const int32_t* xs = &xmap[size_t(a - x0)];
        uint8_t* d = drow + size_t(a + dc.Origin.X) * bytesPP;
        const size_t n = size_t(e - a);
        if (straight) {
          std::memmove(d, srow + size_t(xs[0]) * bytesPP, n * bytesPP);
        } else {
          Gather(d, srow, xs, n, bytesPP);
        }
      }
      prevSy = sy;
      prevDy = dy;
      prevSpans = spans;
      continue;
    }

    for (auto [a, e] : spans) {
      const int32_t n = e - a;
      const int32_t* xs = sourced ? &xmap[size_t(a - x0)] : nullptr;
      if (src) {
        if (straight)
          ReadSpan(*src, xs[0], sy, n, sbuf.data());
        else
          ReadSpanAt(*src, sy, xs, n, sbuf.data());
      }
      if (b.Mask.Kind == TBlitMask::TKind::Bits) {
        const TSurface& m = *b.Mask.Surface;
        const int64_t my = sy + b.Mask.DY;
        for (int32_t i = 0; i < n; ++i) {
          const int64_t mx = xs[i] + b.Mask.DX;
          if (my < 0 || my >= m.Height || mx < 0 || mx >= m.Width) {
            mbuf[size_t(i)] = 0;
          } else {
            mbuf[size_t(i)] = (m.Row(int32_t(my))[mx >> 3] >> (7 - (mx & 7))) & 1;
          }
        }
      } else if (keyed) {
        for (int32_t i = 0; i < n; ++i)
          mbuf[size_t(i)] = src->Layout.Decode(sbuf[size_t(i)]) == b.Mask.Key ? 1 : 0;
      }
      if (useS) b.Converter->Convert(sbuf.data(), n);
      if (useP && !pattern.Solid())
        pattern.Row(a, y, n, pbuf.data(), patternGaps ? gbuf.data() : nullptr);
      const int32_t dx = a + dc.Origin.X;
      if (useD || patternGaps) ReadSpan(dst, dx, dy, n, dbuf.data());
      if (patternGaps) std::copy_n(dbuf.begin(), n, obuf.begin());
      if (masked) {
        std::copy_n(dbuf.begin(), n, tbuf.begin());
        foreSpan(dbuf.data(), sbuf.data(), pbuf.data(), size_t(n));
        backSpan(tbuf.data(), sbuf.data(), pbuf.data(), size_t(n));
        for (int32_t i = 0; i < n; ++i)
          if (!mbuf[size_t(i)]) dbuf[size_t(i)] = tbuf[size_t(i)];
      } else {
        foreSpan(dbuf.data(), sbuf.data(), pbuf.data(), size_t(n));
      }
      if (patternGaps)
        for (int32_t i = 0; i < n; ++i)
          if (!gbuf[size_t(i)]) dbuf[size_t(i)] = obuf[size_t(i)];
      WriteSpan(dst, dx, dy, n, dbuf.data());
    }
  }
  return true;
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

namespace {

uint8_t Rop3(DWORD rop) { return uint8_t(rop >> 16); }

// A DC's logical rectangle as a device start point and signed extents.
void ToDevice(const TDCObj& dc, int x, int y, int w, int h, int32_t& X, int32_t& Y, int32_t& W,
              int32_t& H) {
  TPoint p0 = dc.ToDevice(TPoint{x, y});
  TPoint p1 = dc.ToDevice(TPoint{Clamp32(int64_t(x) + w), Clamp32(int64_t(y) + h)});
  X = p0.X;
  Y = p0.Y;
  W = Clamp32(int64_t(p1.X) - p0.X);
  H = Clamp32(int64_t(p1.Y) - p0.Y);
}

// The source of a DC-to-DC transfer, in the source surface's coordinates.
bool SourceFromDC(const TDCObj& dc, int x, int y, int w, int h, TBlitSource& s) {
  if (!dc.Surface) return false;
  ToDevice(dc, x, y, w, h, s.X, s.Y, s.W, s.H);
  s.X = Clamp32(int64_t(s.X) + dc.Origin.X);
  s.Y = Clamp32(int64_t(s.Y) + dc.Origin.Y);
  s.Surface = dc.Surface.get();
  return true;
}

TPixelConverter DCConverter(const TDCObj& src, const TDCObj& dst) {
  return TPixelConverter::BetweenDCs(
      src.Surface->Layout, dst.Surface->Layout, src.ResolveRgb(src.State.BkColor),
      dst.ResolveRgb(dst.State.TextColor), dst.ResolveRgb(dst.State.BkColor));
}

// The shared body of BitBlt, StretchBlt and the masked stretches.
BOOL StretchBetweenDCs(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                       int xSrc, int ySrc, int srcWidth, int srcHeight, uint8_t fore, uint8_t back,
                       TBlitMask mask, bool needsSource) {
  auto d = FindDC(dest);
  if (!d) return kFail;
  std::shared_ptr<TDCObj> s;
  TBlit b;
  b.Dest = d.get();
  b.Fore = fore;
  b.Back = back;
  ToDevice(*d, xDest, yDest, destWidth, destHeight, b.X, b.Y, b.W, b.H);
  std::optional<TPixelConverter> converter;
  if (needsSource) {
    s = FindDC(src);
    if (!s || !SourceFromDC(*s, xSrc, ySrc, srcWidth, srcHeight, b.Source)) return kFail;
    if (!d->Surface) return kOk;
    converter.emplace(DCConverter(*s, *d));
    b.Converter = &*converter;
  } else {
    // Without a source the mask lines up with the destination pixels.
    b.Source = TBlitSource{nullptr, 0, 0, Clamp32(Abs64(b.W)), Clamp32(Abs64(b.H))};
  }
  if (mask.Kind == TBlitMask::TKind::Bits) {
    mask.DX -= b.Source.X;
    mask.DY -= b.Source.Y;
  }
  b.Mask = mask;
  return RunBlit(b) ? kOk : kFail;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  uint8_t r = Rop3(rop);
  return StretchBetweenDCs(dest, x, y, width, height, src, xSrc, ySrc, width, height, r, r,
                           TBlitMask{}, RopUsesSource(r));
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc,
                int ySrc, int srcWidth, int srcHeight, DWORD rop) {
  uint8_t r = Rop3(rop);
  return StretchBetweenDCs(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight, r, r, TBlitMask{}, RopUsesSource(r));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  uint8_t r = Rop3(rop);
  auto d = FindDC(dc);
  if (!d || RopUsesSource(r)) return kFail;
  TBlit b;
  b.Dest = d.get();
  b.Fore = b.Back = r;
  ToDevice(*d, x, y, width, height, b.X, b.Y, b.W, b.H);
  // A pattern fill covers its rectangle whichever way the extents point.
  if (b.W < 0) {
    b.X = Clamp32(int64_t(b.X) + b.W);
    b.W = Clamp32(-int64_t(b.W));
  }
  if (b.H < 0) {
    b.Y = Clamp32(int64_t(b.Y) + b.H);
    b.H = Clamp32(-int64_t(b.H));
  }
  return RunBlit(b) ? kOk : kFail;
}

BOOL MaskBlt(HDC dest, int xDest, int yDest, int width, int height, HDC src, int xSrc, int ySrc,
             HBITMAP mask, int xMask, int yMask, DWORD rop4) {
  uint8_t fore = Rop3(rop4), back = uint8_t(rop4 >> 24);
  if (mask == nullptr)
    return BitBlt(dest, xDest, yDest, width, height, src, xSrc, ySrc, rop4 & 0xFFFFFF);
  auto m = Find<TBitmapObj>(mask);
  if (!m || !m->Surface->Layout.IsMono() || width < 0 || height < 0) return kFail;
  const TSurface& ms = *m->Surface;
  if (xMask < 0 || yMask < 0 || int64_t(xMask) + width > ms.Width ||
      int64_t(yMask) + height > ms.Height)
    return kFail;
  TBlitMask bm;
  bm.Kind = TBlitMask::TKind::Bits;
  bm.Surface = &ms;
  bm.DX = xMask;
  bm.DY = yMask;
  bool needsSource = RopUsesSource(fore) || RopUsesSource(back);
  return StretchBetweenDCs(dest, xDest, yDest, width, height, src, xSrc, ySrc, width, height, fore,
                           back, bm, needsSource);
}

BOOL TransparentStretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                           int xSrc, int ySrc, int srcWidth, int srcHeight, HDC mask, int xMask,
                           int yMask) {
  auto m = FindDC(mask);
  if (!m || !m->Surface || !m->Surface->Layout.IsMono()) return kFail;
  TPoint mp = m->ToDevice(TPoint{xMask, yMask});
  TBlitMask bm;
  bm.Kind = TBlitMask::TKind::Bits;
  bm.Surface = m->Surface.get();
  bm.DX = int64_t(mp.X) + m->Origin.X;
  bm.DY = int64_t(mp.Y) + m->Origin.Y;
  // Set mask bits keep the destination; clear ones take the source.
  return StretchBetweenDCs(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight, 0xAA, 0xCC, bm, true);
}

BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                    int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent) {
  auto s = FindDC(src);
  if (!s || !s->Surface || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return kFail;
  const TPixelLayout& layout = s->Surface->Layout;
  uint32_t key = s->ResolveRgb(transparent);
  TBlitMask bm;
  bm.Kind = TBlitMask::TKind::ColorKey;
  // The key as the source can hold it.
  bm.Key = layout.IsIndexed() ? key : layout.Decode(layout.Encode(key));
  return StretchBetweenDCs(dest, xDest, yDest, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight, 0xAA, 0xCC, bm, true);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  auto d = FindDC(dc);
  if (!d || !bits) return 0;
  auto desc = ParseBitmapInfo(info, SIZE_MAX, usage, d.get());
  if (!desc) return 0;
  uint8_t r = Rop3(rop);
  if (!d->Surface) return srcHeight < 0 ? -srcHeight : srcHeight;
  TSurface view(desc->Width, desc->Height, desc->Layout, desc->TopDown,
                static_cast<uint8_t*>(const_cast<void*>(bits)), desc->Stride);
  TPixelConverter converter(view.Layout, d->Surface->Layout);
  TBlit b;
  b.Dest = d.get();
  b.Fore = b.Back = r;
  ToDevice(*d, xDest, yDest, destWidth, destHeight, b.X, b.Y, b.W, b.H);
  b.Source.Surface = &view;
  b.Source.X = xSrc;
  b.Source.W = srcWidth;
  b.Source.H = srcHeight;
  // Source rows count from the bottom of a bottom-up DIB: the rectangle's
  // top row lies srcHeight rows above ySrc.
  b.Source.Y = desc->TopDown ? ySrc : Clamp32(int64_t(desc->Height) - ySrc - srcHeight);
  b.Converter = &converter;
  if (!RunBlit(b)) return 0;
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  auto d = FindDC(dc);
  if (!d || !bits) return 0;
  auto desc = ParseBitmapInfo(info, SIZE_MAX, usage, d.get());
  if (!desc || startScan >= UINT(desc->Height) || width > INT32_MAX || height > INT32_MAX) return 0;
  // The buffer holds scan lines startScan .. startScan + lines - 1 only.
  int32_t count = int32_t(std::min<int64_t>(lines, int64_t(desc->Height) - startScan));
  if (count <= 0) return 0;
  if (!d->Surface) return count;
  TSurface view(desc->Width, count, desc->Layout, desc->TopDown,
                static_cast<uint8_t*>(const_cast<void*>(bits)), desc->Stride);
  TPixelConverter converter(view.Layout, d->Surface->Layout);
  TBlit b;
  b.Dest = d.get();
  TPoint p = d->ToDevice(TPoint{xDest, yDest});
  b.X = p.X;
  b.Y = p.Y;
  b.W = int32_t(width);
  b.H = int32_t(height);
  b.Source.Surface = &view;
  b.Source.X = xSrc;
  b.Source.W = b.W;
  b.Source.H = b.H;
  int64_t y = desc->TopDown ? int64_t(ySrc) - startScan
                            : int64_t(startScan) + count - ySrc - int64_t(height);
  b.Source.Y = Clamp32(y);
  b.Converter = &converter;
  return RunBlit(b) ? count : 0;
}

}  // namespace plat
