// Text output: metrics and extents of the selected font, TextOut and
// ExtTextOut with alignment, background modes, clipping and turned fonts,
// and DrawText with its line breaking, ellipses and "&" prefixes. Every
// string is UTF-8; measuring and drawing take the same advances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/dc.h"
#include "platform/gdi/internal/font.h"
#include "platform/gdi/internal/raster.h"

namespace plat::gdi {
namespace {

// The DC's font, realised at its device height.
struct TTextFont {
  // The realised font, held in shared ownership; its metrics and glyphs are in device pixels.
  std::shared_ptr<TRealFont> Real;
  LOGFONT Log{};                  // the selected description
  // Absolute ratios of viewport extent to window extent; both stay 1 in MM_TEXT or when any extent
  // is zero.
  double ScaleX = 1, ScaleY = 1;  // device units per logical unit
  const TFontMetrics& M() const { return Real->Metrics; }
  // A device length goes back to logical units by dividing by the scale and rounding to nearest:
  // with ScaleY 2, a height of 13 pixels becomes 7, because 6.5 rounds away from zero.
  int32_t ToLogicalX(int32_t v) const { return int32_t(std::lround(v / ScaleX)); }
  int32_t ToLogicalY(int32_t v) const { return int32_t(std::lround(v / ScaleY)); }
};

// Copies the selected description, works out the mapping scale, and realises a copy whose height
// and width are in device pixels.
TTextFont DCFont(const TDCObj& dc) {
  TTextFont f;
  f.Log = dc.State.Font->Log;
  const TDCState& s = dc.State;
  // The scale is taken only when all four extents are non-zero, so neither division can be by
  // zero.
  if (s.MapMode != MM_TEXT && s.WindowExt.cx != 0 && s.WindowExt.cy != 0 &&
      s.ViewportExt.cx != 0 && s.ViewportExt.cy != 0) {
    f.ScaleX = std::fabs(double(s.ViewportExt.cx) / s.WindowExt.cx);
    f.ScaleY = std::fabs(double(s.ViewportExt.cy) / s.WindowExt.cy);
  }
  LOGFONT dev = f.Log;
  // Zero stays zero, and the sign is kept while the size is scaled and clamped to 1..16384. For
  // example, -11 at ScaleY 1.5 gives 16.5, which rounds to 17, so the result is -17.
  auto scale = [](LONG v, double k) {
    if (v == 0) return LONG(0);
    const double r = std::clamp(std::fabs(double(v)) * k, 1.0, 16384.0);
    return LONG(v < 0 ? -std::lround(r) : std::lround(r));
  };
  dev.lfHeight = scale(f.Log.lfHeight, f.ScaleY);
  dev.lfWidth = scale(f.Log.lfWidth, f.ScaleX);
  // Only the device copy is realised; Log keeps the logical description, whose flags and
  // escapement the callers read.
  f.Real = RealizeFont(dev);
  return f;
}

// Characters placed along the baseline direction, in device pixels.
struct TPlaced {
  char32_t C;
  // The pen position where the character starts, measured from the run's start.
  int32_t X;
};

// A line of text ready to draw: Width is the total advance, which can be negative when dx values
// are negative.
struct TRun {
  std::vector<TPlaced> Glyphs;
  int32_t Width = 0;
  // Stretches of x to underline (the "&" prefixes).
  std::vector<std::pair<int32_t, int32_t>> Underlines;
};

// Each character starts at the running sum of the advances before it. With dx, the caller's
// logical spacing, scaled to device pixels, replaces the font's advance. For example, dx {10, 10}
// at scaleX 1.5 places the characters at 0 and 15, with Width 30. The sum is clamped to
// ±kCoordLimit at every step, so huge dx values cannot overflow 32 bits.
TRun PlaceByAdvances(TRealFont& font, const std::u32string& text, const int* dx, double scaleX) {
  TRun run;
  int64_t x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    run.Glyphs.push_back(TPlaced{text[i], int32_t(x)});
    const int64_t step = dx ? std::lround(dx[i] * scaleX) : font.Advance(text[i]);
    x = std::clamp<int64_t>(x + step, -kCoordLimit, kCoordLimit);
  }
  run.Width = int32_t(x);
  return run;
}

// Where a run goes and how it looks.
struct TRunStyle {
  double OriginX = 0, OriginY = 0;  // device position of the cell's top-left
  // Turns the baseline counter-clockwise on the device: at 900 a step along the baseline moves up.
  int32_t Escapement = 0;           // tenths of a degree
  bool Opaque = false;              // fill the cells with the background
  bool Underline = false, StrikeOut = false;
  // A clip that cuts further inside the DC's own clip; null means the DC's clip alone applies.
  const TRect* Clip = nullptr;  // device rectangle, or none
};

// The cosine and sine of an escapement, exact for quarter turns.
void Turn(int32_t escapement, double& c, double& s) {
  // The angle is reduced to 0..3599 so that negative and multiple turns reach the exact cases:
  // -900 becomes 2700, giving c 0 and s -1.
  int32_t e = escapement % 3600;
  if (e < 0) e += 3600;
  switch (e) {
    case 0: c = 1, s = 0; return;
    case 900: c = 0, s = 1; return;
    case 1800: c = -1, s = 0; return;
    case 2700: c = 0, s = -1; return;
    default: {
      // Tenths of a degree become radians.
      const double a = e * M_PI / 1800.0;
      c = std::cos(a);
      s = std::sin(a);
    }
  }
}

// A text edge pixel: each channel (base * (255 - k) + text * k + 127) / 255,
// red and blue side by side in one word and green in another; the
// division is exact for such sums as (v + 1 + (v >> 8)) >> 8.
uint32_t MixEdge(uint32_t base, uint32_t text, uint32_t k) {
  // Because j + k = 255, each channel's sum is at most 255·255 + 127 = 65152. That fits in 16
  // bits, so red (bits 16–31) and blue (bits 0–15) never spill into each other.
  const uint32_t j = 255u - k;
  uint32_t rb = (base & 0xFF00FFu) * j + (text & 0xFF00FFu) * k + 0x7F007Fu;
  uint32_t g = (base & 0xFF00u) * j + (text & 0xFF00u) * k + 0x7F00u;
  // Each lane of the sum v becomes (v + 1 + (v >> 8)) >> 8. The mask picks each lane's v >> 8 out
  // of the shifted word, and 0x10001 adds the 1 to both lanes. For full coverage of 255: 65152 + 1
  // + 254 = 65407, and 65407 >> 8 = 255.
  rb = ((rb + 0x10001u + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  // Green gets the same division, in the lane of bits 8–23.
  g = ((g + 0x100u + ((g >> 8) & 0xFF00u)) >> 8) & 0xFF00u;
  return rb | g;
}

// The run's coverage is built in text space, cut to what can show, and merged glyph by glyph. Each
// device pixel of the clipped box is then mapped back into that buffer and painted with the text
// colour, the background, or a mix of them.
void DrawRun(TDCObj& dc, TRealFont& font, const TRun& run, const TRunStyle& style) {
  if (!dc.Surface) return;
  const TFontMetrics& m = font.Metrics;
  // The run's coverage in text space: u along the baseline, v down from
  // the cell top. Each glyph's box is noted; the glyphs themselves are held
  // while their pixels stay few (a line of a control's text), and past that
  // asked for again only when they show, so a long run of large glyphs
  // holds one at a time.
  struct TBox {
    int32_t Left, Top, Width, Height;
    std::shared_ptr<const TGlyph> Held;
  };
  // The budget counts coverage bytes over all the glyphs of one run.
  constexpr size_t kMostHeldBytes = size_t{64} << 10;
  size_t heldBytes = 0;
  std::vector<TBox> boxes;
  boxes.reserve(run.Glyphs.size());
  // The coverage box starts as the cell (0..Width along, 0..Height down), so opaque cells are
  // covered, and it grows to hold every non-empty glyph's overhang.
  int32_t u0 = 0, v0 = 0, u1 = std::max(run.Width, 0), v1 = m.Height;
  for (const TPlaced& p : run.Glyphs) {
    auto g = font.Glyph(p.C);
    boxes.push_back(TBox{g->Left, g->Top, g->Width, g->Height, nullptr});
    // The budget is checked glyph by glyph: after one glyph is too big to hold, smaller ones later
    // in the run may still be held.
    if (heldBytes + g->Coverage.size() <= kMostHeldBytes) {
      heldBytes += g->Coverage.size();
      boxes.back().Held = g;
    }
    // Glyphs with no pixels still get a box, so boxes stays index-aligned with run.Glyphs.
    if (g->Width == 0 || g->Height == 0) continue;
    u0 = std::min(u0, p.X + g->Left);
    u1 = std::max(u1, p.X + g->Left + g->Width);
    v0 = std::min(v0, g->Top);
    v1 = std::max(v1, g->Top + g->Height);
  }
  // A negative Width pulls u0 left so the cell still lies inside the box.
  u0 = std::min(u0, run.Width);

  // The device box the run can touch, cut to the clip.
  double c, s;
  Turn(style.Escapement, c, s);
  double xmin = 1e18, xmax = -1e18, ymin = 1e18, ymax = -1e18;
  // The four corners of the text-space box are turned and moved into device space with x = OriginX
  // + u·c + v·s and y = OriginY − u·s + v·c. Their extremes bound every pixel the run can touch.
  for (int32_t u : {u0, u1})
    for (int32_t v : {v0, v1}) {
      const double x = style.OriginX + u * c + v * s, y = style.OriginY - u * s + v * c;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x);
      ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  TRect box = dc.ClipBox;
  if (style.Clip) {
    box.Left = std::max(box.Left, style.Clip->Left);
    box.Top = std::max(box.Top, style.Clip->Top);
    box.Right = std::min(box.Right, style.Clip->Right);
    box.Bottom = std::min(box.Bottom, style.Clip->Bottom);
  }
  // One pixel of slack on each side covers the rounding of the turned corners.
  box.Left = int32_t(std::max<double>(box.Left, std::floor(xmin) - 1));
  box.Top = int32_t(std::max<double>(box.Top, std::floor(ymin) - 1));
  box.Right = int32_t(std::min<double>(box.Right, std::ceil(xmax) + 1));
  box.Bottom = int32_t(std::min<double>(box.Bottom, std::ceil(ymax) + 1));
  // Nothing of the run lies inside the clip.
  if (box.Left >= box.Right || box.Top >= box.Bottom) return;
  // Only the part of the run under that box is rendered, so a long string
  // costs what shows.
  {
    // The clipped device box's corners go back through the inverse turn, and the text-space box
    // shrinks to them, so the buffer holds only what can show.
    double umin = 1e18, umax = -1e18, vmin = 1e18, vmax = -1e18;
    for (int32_t x : {box.Left, box.Right})
      for (int32_t y : {box.Top, box.Bottom}) {
        const double px = x - style.OriginX, py = y - style.OriginY;
        const double u = px * c - py * s, v = px * s + py * c;
        umin = std::min(umin, u), umax = std::max(umax, u);
        vmin = std::min(vmin, v), vmax = std::max(vmax, v);
      }
    u0 = int32_t(std::max<double>(u0, std::floor(umin) - 1));
    u1 = int32_t(std::min<double>(u1, std::ceil(umax) + 1));
    v0 = int32_t(std::max<double>(v0, std::floor(vmin) - 1));
    v1 = int32_t(std::min<double>(v1, std::ceil(vmax) + 1));
  }
  // The sizes are taken in 64 bits after the cut.
  const int64_t bw = int64_t(u1) - u0, bh = int64_t(v1) - v0;
  if (bw <= 0 || bh <= 0) return;
  std::vector<uint8_t> cov(size_t(bw * bh), 0);
  // Sets full coverage over a stretch of text space, cut to the buffer; it draws underlines,
  // strike-outs and prefix marks.
  auto bar = [&](int32_t from, int32_t to, int32_t top, int32_t thick) {
    for (int32_t v = std::max(top, v0); v < std::min(top + thick, v1); ++v)
      for (int32_t u = std::max(from, u0); u < std::min(to, u1); ++u)
        cov[size_t((v - v0) * bw + (u - u0))] = 255;
  };
  for (size_t i = 0; i < run.Glyphs.size(); ++i) {
    const TPlaced& p = run.Glyphs[i];
    const TBox& box = boxes[i];
    const int32_t gx = p.X + box.Left;
    // Glyphs with no pixels, or wholly outside the cut buffer, are passed over without being
    // rendered again.
    if (box.Width == 0 || box.Height == 0 || gx >= u1 || gx + box.Width <= u0 ||
        box.Top >= v1 || box.Top + box.Height <= v0)
      continue;
    std::shared_ptr<const TGlyph> asked;
    // A glyph that was not held is asked for only here, once its box is known to show, and is let
    // go at the end of the iteration.
    if (!box.Held) asked = font.Glyph(p.C);
    const TGlyph& g = box.Held ? *box.Held : *asked;
    // A glyph rendered again is the same; the reads stay inside it anyway.
    if (g.Width != box.Width || g.Height != box.Height) continue;
    // Only the glyph's columns and rows inside the buffer are copied. Taking the maximum lets
    // overlapping glyphs merge without their coverage adding past 255.
    const int32_t xa = std::max(0, u0 - gx), xb = std::min(g.Width, u1 - gx);
    for (int32_t y = std::max(0, v0 - g.Top); y < std::min(g.Height, v1 - g.Top); ++y) {
      const int64_t base = (int64_t(g.Top) + y - v0) * bw + (int64_t(gx) - u0);
      const size_t src = size_t(y) * size_t(g.Width);
      for (int32_t x = xa; x < xb; ++x) {
        uint8_t& d = cov[size_t(base + x)];
        d = std::max(d, g.Coverage[src + size_t(x)]);
      }
    }
  }
  // The lines run from 0 to the full advance width, at the font's positions and thickness.
  const int32_t t = m.LineThickness;
  if (style.Underline) bar(0, run.Width, m.UnderlinePos, t);
  if (style.StrikeOut) bar(0, run.Width, m.StrikeOutPos, t);
  // Prefix-marked stretches are underlined even when the font itself is not.
  for (auto [a, b] : run.Underlines) bar(a, b, m.UnderlinePos, t);

  TSurface& surface = *dc.Surface;
  const TPixelLayout& layout = surface.Layout;
  const uint32_t text = dc.ResolveRgb(dc.State.TextColor);
  const uint32_t bk = dc.ResolveRgb(dc.State.BkColor);
  // Raw encodings serve pixels painted solid; the resolved RGB values serve blending.
  const uint32_t textRaw = layout.Encode(text), bkRaw = layout.Encode(bk);
  const bool indexed = layout.IsIndexed();
  // The common surface, 8 bits a channel in a 32-bit pixel: a colour is its
  // raw value, so edge pixels mix without a call per pixel.
  const bool plain = layout.BitCount == 32 && layout.Red.Mask == 0xFF0000u &&
                     layout.Green.Mask == 0xFF00u && layout.Blue.Mask == 0xFFu;
  TColorEncoder encode(layout);
  // Level text on whole pixels maps by plain offsets.
  const bool level = c == 1 && s == 0 && style.OriginX == std::floor(style.OriginX) &&
                     style.OriginY == std::floor(style.OriginY);
  // Exact in the level case, where the origin is a whole number.
  const int64_t ox = int64_t(style.OriginX), oy = int64_t(style.OriginY);
  std::vector<std::pair<int32_t, int32_t>> spans;
  std::vector<uint32_t> px;
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    // Level text: a row outside the coverage touches nothing, and of a row
    // only the pixels over the coverage are read and looked at.
    if (level && (int64_t(y) - oy < v0 || int64_t(y) - oy >= v1)) continue;
    // Fills spans with the visible x-ranges of row y inside the box.
    dc.ClipSpans(y, box.Left, box.Right, spans);
    for (const auto& span : spans) {
      int32_t a = span.first, b = span.second;
      if (level) {
        // The span is cut to the coverage's columns, which include the whole cell.
        a = int32_t(std::max<int64_t>(a, u0 + ox));
        b = int32_t(std::min<int64_t>(b, u1 + ox));
        if (a >= b) continue;
      }
      px.resize(size_t(b - a));
      // The pixels are read first so that partly covered ones blend with what is already there;
      // Origin turns DC coordinates into surface coordinates.
      ReadSpan(surface, a + dc.Origin.X, y + dc.Origin.Y, b - a, px.data());
      bool touched = false;
      // One pixel of the span: coverage k, inside the text cell or not.
      auto put = [&](int32_t x, uint8_t k, bool cell) {
        uint32_t& out = px[size_t(x - a)];
        // Indexed surfaces cannot blend, so their coverage is thresholded at 128. Zero coverage
        // paints the background inside a cell and leaves the pixel alone outside one.
        if (indexed || k == 255 || k == 0) {
          if (k >= 128 || (!indexed && k > 0))
            out = textRaw;
          else if (cell)
            out = bkRaw;
          else
            return;
        } else {
          // Inside an opaque cell an edge blends over the background colour, as if the cell had
          // been filled first. Outside one it blends over the existing pixel, whose low 24 bits
          // are its RGB on the plain layout.
          const uint32_t base = cell ? bk : plain ? out & 0xFFFFFFu : layout.Decode(out);
          out = plain ? MixEdge(base, text, k) : encode(MixEdge(base, text, k));
        }
        // Spans that no pixel changed are not written back.
        touched = true;
      };
      if (level) {
        // The span lies over the coverage's row (cut to it above): its
        // pixels are read straight along it, most of them empty.
        const int64_t vi = int64_t(y) - oy;
        const uint8_t* row = cov.data() + size_t((vi - v0) * bw);
        // Cells are filled only for opaque text, and only on rows within the cell height.
        const bool cellRow = style.Opaque && vi >= 0 && vi < m.Height;
        if (!cellRow) {
          // Without cells to fill only coverage is drawn, and most of it
          // is empty: eight empty pixels are passed over at once.
          const uint8_t* at = row + size_t(int64_t(a) - ox - u0);
          for (int32_t x = a; x < b;) {
            // Eight starts non-zero so that a tail shorter than eight always takes the
            // pixel-by-pixel loop. memcpy loads eight coverage bytes with no alignment needed, and
            // all-zero bytes skip eight pixels at once.
            uint64_t eight = 1;
            if (b - x >= 8) std::memcpy(&eight, at + (x - a), sizeof eight);
            if (eight == 0) {
              x += 8;
              continue;
            }
            // This loop advances x itself, by up to eight pixels.
            for (const int32_t end = std::min(b, x + 8); x < end; ++x)
              if (const uint8_t k = at[x - a]; k != 0) put(x, k, false);
          }
        } else {
          for (int32_t x = a; x < b; ++x) {
            const int64_t ui = int64_t(x) - ox;
            const uint8_t k = row[size_t(ui - u0)];
            // In a cell row, pixels over 0..Width get the background even where the coverage is
            // zero.
            const bool cell = ui >= 0 && ui < run.Width;
            if (cell || k != 0) put(x, k, cell);
          }
        }
      } else {
        // Turned or fractional text: each pixel's centre is turned back into text space and
        // floored to a coverage cell, and pixels outside the buffer are left alone.
        const double py = y + 0.5 - style.OriginY;
        for (int32_t x = a; x < b; ++x) {
          const double pxd = x + 0.5 - style.OriginX;
          const auto ui = int64_t(std::floor(pxd * c - py * s));
          const auto vi = int64_t(std::floor(pxd * s + py * c));
          if (ui < u0 || ui >= u1 || vi < v0 || vi >= v1) continue;
          const bool cell = style.Opaque && ui >= 0 && ui < run.Width && vi >= 0 && vi < m.Height;
          const uint8_t k = cov[size_t((vi - v0) * bw + (ui - u0))];
          if (cell || k != 0) put(x, k, cell);
        }
      }
      // Only spans with a changed pixel are written back.
      if (touched) WriteSpan(surface, a + dc.Origin.X, y + dc.Origin.Y, b - a, px.data());
    }
  }
}

// Fills a device rectangle with the background colour, inside the clip.
void FillBackground(TDCObj& dc, const TRect& r) {
  if (!dc.Surface) return;
  const uint32_t raw = dc.Surface->Layout.Encode(dc.ResolveRgb(dc.State.BkColor));
  std::vector<std::pair<int32_t, int32_t>> spans;
  std::vector<uint32_t> px;
  // Rows are cut to the clip box first, and ClipSpans then gives the visible pieces of each row.
  const int32_t top = std::max(r.Top, dc.ClipBox.Top), bottom = std::min(r.Bottom, dc.ClipBox.Bottom);
  for (int32_t y = top; y < bottom; ++y) {
    dc.ClipSpans(y, r.Left, r.Right, spans);
    for (auto [a, b] : spans) {
      px.assign(size_t(b - a), raw);
      WriteSpan(*dc.Surface, a + dc.Origin.X, y + dc.Origin.Y, b - a, px.data());
    }
  }
}

// Both corners are mapped, clamped and reordered, so Left ≤ Right and Top ≤ Bottom even when the
// mapping flips an axis.
TRect DeviceRect(const TDCObj& dc, const RECT& r) {
  const TPoint a = ClampPoint(dc.ToDevice(TPoint{r.Left, r.Top}));
  const TPoint b = ClampPoint(dc.ToDevice(TPoint{r.Right, r.Bottom}));
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// The cell origin of a run whose reference point is `ref` (device).
void PlaceOrigin(const TFontMetrics& m, UINT align, int32_t width, int32_t escapement, TPoint ref,
                 TRunStyle& style) {
  // The reference point's place in text space is u (left, centre or right) and v (top, baseline or
  // bottom). The centre and baseline values are tested as whole masks, since in GDI they share
  // bits with TA_RIGHT and TA_BOTTOM.
  int32_t u = 0, v = 0;
  if ((align & TA_CENTER) == TA_CENTER)
    u = width / 2;
  else if (align & TA_RIGHT)
    u = width;
  if ((align & TA_BASELINE) == TA_BASELINE)
    v = m.Ascent;
  else if (align & TA_BOTTOM)
    v = m.Height;
  double c, s;
  Turn(escapement, c, s);
  // The origin is the reference point minus the turned (u, v). For example, with width 50, centred
  // on the baseline with ascent 9, at escapement 0, the origin is ref − (25, 9).
  style.OriginX = ref.X - (u * c + v * s);
  style.OriginY = ref.Y - (-u * s + v * c);
  style.Escapement = escapement;
}

// A null pointer or a zero count gives an empty string without reading text.
std::u32string Decode(const char* text, size_t count) {
  if (text == nullptr || count == 0) return {};
  return DecodeUtf8(std::string_view(text, count));
}

// ---- DrawText ---------------------------------------------------------

struct TTextLine {
  std::u32string Text;
  std::vector<uint8_t> Marked;  // underlined by a prefix
};

// Measures and shapes DrawText lines with the font's advances; tabs move to multiples of eight
// average widths only under DT_EXPANDTABS.
class TFormatter {
 public:
  TFormatter(TRealFont& font, UINT format) : FFont(font), FFormat(format) {
    // At least 1, so tab stops are never zero in Next's division.
    FTab = std::max(1, font.Metrics.AveCharWidth) * 8;
  }

  // Pen positions of each character from the line start, and the end.
  std::vector<int32_t> Positions(const std::u32string& s) const {
    // pos[i] is where character i starts and pos.back() is the line's width; positions are clamped
    // only from above.
    std::vector<int32_t> pos(s.size() + 1, 0);
    int64_t x = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      pos[i] = int32_t(x);
      x = std::min<int64_t>(Next(x, s[i]), kCoordLimit);
    }
    pos[s.size()] = int32_t(x);
    return pos;
  }
  int32_t Width(const std::u32string& s) const { return Positions(s).back(); }

  int64_t Next(int64_t x, char32_t c) const {
    // A tab goes to the next stop strictly after x: with FTab 48, both x 50 and x 48 go to 96.
    // Without the flag, a tab takes its font advance.
    if (c == U'\t' && (FFormat & DT_EXPANDTABS)) return (x / FTab + 1) * FTab;
    return x + FFont.Advance(c);
  }

  // Breaks a paragraph into lines no wider than `width` at spaces; a word
  // wider than the line stands alone and overflows.
  void Wrap(const TTextLine& p, int32_t width, std::vector<TTextLine>& out) const {
    // Greedy: each step adds the next run of spaces and the word after it, and the first word on a
    // line is always taken. An empty paragraph gives one empty line.
    const std::u32string& s = p.Text;
    const size_t n = s.size();
    size_t i = 0;
    while (true) {
      const size_t start = i;
      size_t end = i, k = i;
      int64_t x = 0;
      bool first = true;
      while (k < n) {
        const size_t ws = k;
        // The spaces before a word count toward the width test.
        int64_t xs = x;
        while (k < n && s[k] == U' ') xs = Next(xs, s[k++]);
        size_t we = k;
        int64_t xw = xs;
        while (we < n && s[we] != U' ') xw = Next(xw, s[we++]);
        // A word crossing the width ends the line, and k goes back to before its spaces.
        if (!first && xw > width) {
          k = ws;
          break;
        }
        first = false;
        x = xw;
        end = we;
        k = we;
      }
      // end lies after the last word taken, so spaces at the break stay off this line.
      out.push_back(Slice(p, start, end));
      while (k < n && s[k] == U' ') ++k;
      // Spaces at a break are dropped, so the next line starts at a word.
      if (k >= n) break;
      i = k;
    }
  }

  // Text and marks are cut to the same [from, to), keeping them index-aligned.
  static TTextLine Slice(const TTextLine& p, size_t from, size_t to) {
    TTextLine l;
    l.Text = p.Text.substr(from, to - from);
    l.Marked.assign(p.Marked.begin() + std::ptrdiff_t(from), p.Marked.begin() + std::ptrdiff_t(to));
    return l;
  }

  // Shortens a line wider than `width`: "..." at its end, or, for a path,
  // in place of the folders before its last part.
  void Ellipsis(TTextLine& line, int32_t width) const {
    // Only DT_END_ELLIPSIS or DT_PATH_ELLIPSIS shorten lines, and only lines wider than width.
    const bool path = (FFormat & DT_PATH_ELLIPSIS) != 0;
    if (!(FFormat & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS))) return;
    if (Width(line.Text) <= width) return;
    const std::u32string dots = U"...";
    const int32_t dotsWidth = Width(dots);
    if (path) {
      // The tail keeps the last separator. sep must be above 0, so a path whose only separator
      // leads has no folders to drop.
      const size_t sep = line.Text.find_last_of(U"\\/");
      if (sep != std::u32string::npos && sep > 0) {
        const TTextLine tail = Slice(line, sep, line.Text.size());
        const std::vector<int32_t> pos = Positions(line.Text);
        const int32_t tailWidth = Width(tail.Text);
        // k runs from sep−1 down to 0 and keeps the longest head that fits with "..." and the
        // tail; k = 0 gives just "..." and the tail.
        for (size_t k = sep; k-- > 0;) {
          if (pos[k] + dotsWidth + tailWidth > width) continue;
          TTextLine l = Slice(line, 0, k);
          Append(l, dots);
          Append(l, tail);
          line = l;
          return;
        }
        // When even "..." and the tail are too wide, the line becomes them, and, if still too
        // wide, is also cut at its end below.
        TTextLine l;
        Append(l, dots);
        Append(l, tail);
        line = l;
        if (Width(line.Text) <= width) return;
      }
    }
    const std::vector<int32_t> pos = Positions(line.Text);
    // The longest head that fits with "..." is kept. For example, with advances of 6, "..." 12
    // wide and width 40, pos[4] + 12 = 36 fits, so four characters and "..." remain. It may come
    // down to "..." alone.
    size_t k = line.Text.size();
    while (k > 0 && pos[k] + dotsWidth > width) --k;
    TTextLine l = Slice(line, 0, k);
    Append(l, dots);
    line = l;
  }

 private:
  // Added characters get mark 0, so "..." is never underlined.
  static void Append(TTextLine& l, const std::u32string& s) {
    l.Text += s;
    l.Marked.resize(l.Text.size(), 0);
  }
  static void Append(TTextLine& l, const TTextLine& m) {
    l.Text += m.Text;
    l.Marked.insert(l.Marked.end(), m.Marked.begin(), m.Marked.end());
  }

  // Held by reference: a formatter must not outlive the font it was made with.
  TRealFont& FFont;
  UINT FFormat;
  int32_t FTab = 64;
};

// Takes out the "&" prefixes: "&x" marks x, "&&" is one "&", a last lone
// "&" goes.
TTextLine Prefixes(const std::u32string& text, bool process) {
  // Without processing, the text is copied with every mark 0. With it, "&File" becomes "File" with
  // marks 1, 0, 0, 0, and "&&" gives one unmarked "&".
  TTextLine l;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    uint8_t mark = 0;
    if (process && c == U'&') {
      // A lone "&" at the end is dropped.
      if (++i >= text.size()) break;
      c = text[i];
      mark = c == U'&' ? 0 : 1;
    }
    l.Text.push_back(c);
    l.Marked.push_back(mark);
  }
  return l;
}

// Paragraphs split at CR, LF and CR LF.
std::vector<TTextLine> Paragraphs(const TTextLine& all, bool single) {
  // Single-line text is one paragraph, with its CR and LF characters kept. Otherwise "a\r\nb"
  // gives "a" and "b", "a\n" gives "a" and an empty paragraph, and "" gives one empty paragraph.
  std::vector<TTextLine> out;
  if (single) {
    out.push_back(all);
    return out;
  }
  size_t start = 0;
  const std::u32string& s = all.Text;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && s[i] != U'\r' && s[i] != U'\n') continue;
    out.push_back(TFormatter::Slice(all, start, i));
    // CR LF is taken as one break.
    if (i < s.size() && s[i] == U'\r' && i + 1 < s.size() && s[i + 1] == U'\n') ++i;
    start = i + 1;
  }
  return out;
}

}  // namespace
}  // namespace plat::gdi

namespace plat {

using namespace gdi;

// Flags become 0 or 1 and the other values are cut to a byte. The face is copied to at most
// LF_FACESIZE−1 bytes, and the zeroed struct supplies the terminator.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  LOGFONT log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = BYTE(italic != 0);
  log.lfUnderline = BYTE(underline != 0);
  log.lfStrikeOut = BYTE(strikeOut != 0);
  log.lfCharSet = BYTE(charSet);
  log.lfOutPrecision = BYTE(outPrecision);
  log.lfClipPrecision = BYTE(clipPrecision);
  log.lfQuality = BYTE(quality);
  log.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (face != nullptr) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&log);
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* tm) {
  auto dc = FindDCState(handle);
  if (!dc || tm == nullptr) return kFail;
  const TTextFont f = DCFont(*dc);
  const TFontMetrics& m = f.M();
  *tm = TEXTMETRIC{};
  tm->tmHeight = f.ToLogicalY(m.Height);
  tm->tmAscent = f.ToLogicalY(m.Ascent);
  // The descent is the height less the ascent, so the two still add up after each has been rounded
  // to logical units.
  tm->tmDescent = tm->tmHeight - tm->tmAscent;
  tm->tmInternalLeading = f.ToLogicalY(m.InternalLeading);
  tm->tmExternalLeading = f.ToLogicalY(m.ExternalLeading);
  tm->tmAveCharWidth = f.ToLogicalX(m.AveCharWidth);
  tm->tmMaxCharWidth = f.ToLogicalX(m.MaxCharWidth);
  // A weight of zero or less is reported as FW_NORMAL, and DEFAULT_CHARSET is reported as
  // ANSI_CHARSET.
  tm->tmWeight = f.Log.lfWeight <= 0 ? FW_NORMAL : f.Log.lfWeight;
  tm->tmDigitizedAspectX = GetDisplaySettings().PixelsPerInchX;
  tm->tmDigitizedAspectY = GetDisplaySettings().PixelsPerInchY;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f.Log.lfItalic ? 0xFF : 0;
  tm->tmUnderlined = f.Log.lfUnderline ? 0xFF : 0;
  tm->tmStruckOut = f.Log.lfStrikeOut ? 0xFF : 0;
  tm->tmPitchAndFamily = m.PitchAndFamily;
  tm->tmCharSet = f.Log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f.Log.lfCharSet;
  return kOk;
}

int GetTextFace(HDC handle, int count, char* face) {
  auto dc = FindDCState(handle);
  if (!dc) return 0;
  const std::string name = DCFont(*dc).Real->Face;
  // With a buffer, at most count−1 bytes and a terminator are copied, and the number copied is
  // returned: a 7-byte face with count 4 gives 3 bytes.
  if (face != nullptr && count > 0) {
    const size_t n = std::min(name.size(), size_t(count - 1));
    std::memcpy(face, name.data(), n);
    face[n] = 0;
    return int(n);
  }
  // Without a buffer, the size needed, terminator included, is returned.
  return int(name.size()) + 1;
}

BOOL GetTextExtentPoint32(HDC handle, const char* text, int count, SIZE* size) {
  auto dc = FindDCState(handle);
  if (!dc || size == nullptr || count < 0 || (text == nullptr && count > 0)) return kFail;
  const TTextFont f = DCFont(*dc);
  int64_t width = 0;
  // The font's advances are summed in 64 bits, with no tab or prefix handling, and clamped before
  // the logical conversion; count is in UTF-8 bytes.
  for (char32_t c : Decode(text, size_t(count))) width += f.Real->Advance(c);
  size->cx = f.ToLogicalX(int32_t(std::min<int64_t>(width, kCoordLimit)));
  size->cy = f.ToLogicalY(f.M().Height);
  return kOk;
}

UINT SetTextAlign(HDC handle, UINT align) {
  auto dc = FindDCState(handle);
  if (!dc) return GDI_ERROR;
  // The previous alignment is returned.
  return std::exchange(dc->State.TextAlign, align);
}

UINT GetTextAlign(HDC handle) {
  auto dc = FindDCState(handle);
  return dc ? dc->State.TextAlign : GDI_ERROR;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  // A negative count fails rather than becoming a huge unsigned count.
  if (count < 0) return kFail;
  return ExtTextOut(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, const char* text,
                UINT count, const int* dx) {
  auto dc = FindDC(handle);
  if (!dc || (text == nullptr && count > 0) || count > 0x7FFFFFFF) return kFail;
  const TTextFont f = DCFont(*dc);
  TRect clip;
  // The opaque fill comes before the empty-text return, so ETO_OPAQUE with no text still fills the
  // rectangle.
  if (rect != nullptr) clip = DeviceRect(*dc, *rect);
  if (rect != nullptr && (options & ETO_OPAQUE)) FillBackground(*dc, clip);
  const std::u32string chars = Decode(text, count);
  if (chars.empty()) return kOk;
  const TRun run = PlaceByAdvances(*f.Real, chars, dx, f.ScaleX);
  const UINT align = dc->State.TextAlign;
  TPoint ref{x, y};
  // TA_UPDATECP ignores x and y, starts at the current pen position, and afterwards moves the pen
  // by the run's width.
  if (align & TA_UPDATECP) ref = dc->State.PenPos;
  TRunStyle style;
  PlaceOrigin(f.M(), align, run.Width, f.Log.lfEscapement, ClampPoint(dc->ToDevice(ref)), style);
  style.Opaque = dc->State.BkMode == OPAQUE;
  style.Underline = f.Log.lfUnderline != 0;
  style.StrikeOut = f.Log.lfStrikeOut != 0;
  if (rect != nullptr && (options & ETO_CLIPPED)) style.Clip = &clip;
  DrawRun(*dc, *f.Real, run, style);
  if (align & TA_UPDATECP) {
    double c, s;
    Turn(f.Log.lfEscapement, c, s);
    // The width is made logical because PenPos is logical. At escapement 900, a width of 40 moves
    // the pen 40 up (c 0, s 1).
    const int32_t w = f.ToLogicalX(run.Width);
    dc->State.PenPos.X = ClampCoord(int64_t(ref.X) + std::lround(w * c));
    dc->State.PenPos.Y = ClampCoord(int64_t(ref.Y) - std::lround(w * s));
  }
  return kOk;
}

int DrawText(HDC handle, const char* text, int count, RECT* rect, UINT format) {
  // Measuring alone draws nothing.
  auto dc = (format & DT_CALCRECT) ? FindDCState(handle) : FindDC(handle);
  if (!dc || rect == nullptr || count < -1 || (text == nullptr && count != 0)) return 0;
  // A count of −1 means the text ends at its NUL; text cannot be null here, because that was
  // refused above.
  const size_t length = count == -1 ? std::strlen(text) : size_t(count);
  const TTextFont f = DCFont(*dc);
  TRealFont& font = *f.Real;
  const TFontMetrics& m = font.Metrics;
  const TRect box = DeviceRect(*dc, *rect);
  const bool single = (format & DT_SINGLELINE) != 0;
  TFormatter formatter(font, format);

  // Prefixes come out before the split, so marks follow their characters through wrapping and
  // ellipses.
  const TTextLine all = Prefixes(Decode(text, length), !(format & DT_NOPREFIX));
  std::vector<TTextLine> lines;
  // Wrapping uses the device width of the box and never applies to single-line text.
  for (const TTextLine& p : Paragraphs(all, single)) {
    if (format & DT_WORDBREAK && !single)
      formatter.Wrap(p, box.Width(), lines);
    else
      lines.push_back(p);
  }
  for (TTextLine& l : lines) formatter.Ellipsis(l, box.Width());

  // Line height is the font height, plus the external leading under DT_EXTERNALLEADING.
  const int32_t lineHeight = m.Height + ((format & DT_EXTERNALLEADING) ? m.ExternalLeading : 0);
  const int64_t total = int64_t(lineHeight) * int64_t(lines.size());
  int64_t top = box.Top;
  // Vertical centring and bottom alignment apply only to single-line text. For example, box height
  // 30 and line height 13 give top = Top + 8.
  if (single && (format & DT_VCENTER))
    top = box.Top + (box.Height() - int64_t(lineHeight)) / 2;
  else if (single && (format & DT_BOTTOM))
    top = box.Bottom - int64_t(lineHeight);

  // Only Right and Bottom change, taken from the widest line and the total height; the height is
  // returned and nothing is drawn.
  if (format & DT_CALCRECT) {
    int32_t widest = 0;
    for (const TTextLine& l : lines) widest = std::max(widest, formatter.Width(l.Text));
    rect->Right = ClampCoord(int64_t(rect->Left) + f.ToLogicalX(widest));
    rect->Bottom = ClampCoord(int64_t(rect->Top) + f.ToLogicalY(int32_t(std::min<int64_t>(total, kCoordLimit))));
    return f.ToLogicalY(int32_t(std::min<int64_t>(total, kCoordLimit)));
  }

  // Under DT_NOPREFIX the marks are already all 0; DT_HIDEPREFIX keeps the marks but draws no
  // underline.
  const bool underline = !(format & (DT_HIDEPREFIX | DT_NOPREFIX));
  int64_t y = top;
  for (const TTextLine& l : lines) {
    // Lines starting past the coordinate limit stop the output.
    if (y > kCoordLimit) break;
    const std::vector<int32_t> pos = formatter.Positions(l.Text);
    TRun run;
    run.Width = pos.back();
    for (size_t i = 0; i < l.Text.size(); ++i) {
      // Tabs take up space through the positions but draw no glyph.
      if (l.Text[i] != U'\t') run.Glyphs.push_back(TPlaced{l.Text[i], pos[i]});
      // A marked character is underlined across its own advance, from pos[i] to pos[i+1].
      if (underline && l.Marked[i]) run.Underlines.emplace_back(pos[i], pos[i + 1]);
    }
    int64_t x = box.Left;
    // Centring: box width 100 and run width 41 give x = Left + 29.
    if (format & DT_CENTER)
      x = box.Left + (int64_t(box.Width()) - run.Width) / 2;
    else if (format & DT_RIGHT)
      x = box.Right - int64_t(run.Width);
    TRunStyle style;
    // Each line is placed by its top-left corner, so an escapement turns every line about its own
    // corner.
    PlaceOrigin(m, TA_TOP | TA_LEFT, run.Width, f.Log.lfEscapement,
                TPoint{ClampCoord(x), ClampCoord(y)}, style);
    style.Opaque = dc->State.BkMode == OPAQUE;
    style.Underline = f.Log.lfUnderline != 0;
    style.StrikeOut = f.Log.lfStrikeOut != 0;
    // The text is clipped to the box unless DT_NOCLIP is set.
    if (!(format & DT_NOCLIP)) style.Clip = &box;
    DrawRun(*dc, font, run, style);
    y += lineHeight;
  }
  // For centred or bottom single-line text, the height counts from the box top to the line's
  // bottom: 8 + 13 = 21 in the example above.
  const int64_t height = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - box.Top + total : total;
  return f.ToLogicalY(int32_t(std::clamp<int64_t>(height, -kCoordLimit, kCoordLimit)));
}

}  // namespace plat
