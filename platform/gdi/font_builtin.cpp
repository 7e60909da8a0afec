// The built-in fixed-metric font and the drawn symbol font. The bitmap
// font is the project's own: 5x9 letter shapes on a 6x11 cell (two rows of
// the ascent above the capitals hold their accents, two below the baseline
// hold descenders), accented Latin-1 letters composed from a base letter
// and a mark. Larger heights scale the cell by whole pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/gdi/internal/font.h"

namespace plat::gdi {
namespace {

// Draws text with no font library: a bitmap font of fixed cell metrics and a font of frame and
// control symbols built from geometry. A character's cell comes from its own entry in kShapes, or
// from a base shape plus a mark through kComposed; Stamp sets the '#' bits of either into a TCell.
// TFixedMetricFont::Render enlarges that cell by a whole-pixel scale into coverage, adding bold
// and italic itself. TSymbolFont::Render instead tests each pixel centre of an em square against
// the shape picked for the character. Each constructor fills Log, Face, Metrics and its own fields
// before any glyph is rendered.
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 11;
// Two leading rows plus the seven shape rows down to the baseline give 9; shape rows 7 and 8 land
// on cell rows 9 and 10, the descent.
constexpr int kAscent = 9;
constexpr int kLeading = 2;  // rows above the capitals
// One column narrower than the cell, so the sixth column stays blank and parts neighbouring
// characters; Stamp drops any shape column past the fifth.
constexpr int kShapeWidth = 5;

// Shapes: rows of five columns from the capital line down ('#' set),
// rows separated by '|'; rows 7 and 8 are below the baseline.
struct TShape {
  char32_t Code;
  // Fewer rows leave the rest of the cell blank; an empty string gives a blank cell that still
  // advances a full cell.
  const char* Rows;
};

// ShapeOf searches this table from the start, so order does not matter and the first entry wins
// for a repeated code. kReplacementChar must stay here: Render falls back to it for every
// character that has no cell.
constexpr TShape kShapes[] = {
    {U' ', ""},
    {U'!', "..#..|..#..|..#..|..#..|..#..|.....|..#.."},
    {U'"', ".#.#.|.#.#.|.#.#."},
    {U'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#."},
    {U'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {U'%', "##...|##..#|...#.|..#..|.#...|#..##|...##"},
    {U'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"},
    {U'\'', "..#..|..#..|..#.."},
    {U'(', "...#.|..#..|.#...|.#...|.#...|..#..|...#."},
    {U')', ".#...|..#..|...#.|...#.|...#.|..#..|.#..."},
    {U'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|....."},
    {U'+', ".....|..#..|..#..|#####|..#..|..#..|....."},
    {U',', ".....|.....|.....|.....|.....|..##.|..##.|...#.|..#.."},
    {U'-', ".....|.....|.....|#####|.....|.....|....."},
    {U'.', ".....|.....|.....|.....|.....|.##..|.##.."},
    {U'/', ".....|....#|...#.|..#..|.#...|#....|....."},
    {U'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {U'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###."},
    {U'2', ".###.|#...#|....#|...#.|..#..|.#...|#####"},
    {U'3', "#####|...#.|..#..|...#.|....#|#...#|.###."},
    {U'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {U'5', "#####|#....|####.|....#|....#|#...#|.###."},
    {U'6', "..##.|.#...|#....|####.|#...#|#...#|.###."},
    {U'7', "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {U'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {U'9', ".###.|#...#|#...#|.####|....#|...#.|.##.."},
    {U':', ".....|.##..|.##..|.....|.##..|.##..|....."},
    {U';', ".....|.##..|.##..|.....|.##..|.##..|..#..|.#..."},
    {U'<', "...#.|..#..|.#...|#....|.#...|..#..|...#."},
    {U'=', ".....|.....|#####|.....|#####|.....|....."},
    {U'>', ".#...|..#..|...#.|....#|...#.|..#..|.#..."},
    {U'?', ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {U'@', ".###.|#...#|....#|.##.#|#.#.#|#.#.#|.###."},
    {U'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {U'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {U'C', ".###.|#...#|#....|#....|#....|#...#|.###."},
    {U'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###.."},
    {U'E', "#####|#....|#....|####.|#....|#....|#####"},
    {U'F', "#####|#....|#....|####.|#....|#....|#...."},
    {U'G', ".###.|#...#|#....|#.###|#...#|#...#|.####"},
    {U'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {U'I', ".###.|..#..|..#..|..#..|..#..|..#..|.###."},
    {U'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {U'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
    {U'L', "#....|#....|#....|#....|#....|#....|#####"},
    {U'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
    {U'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {U'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."},
    {U'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {U'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {U'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {U'S', ".####|#....|#....|.###.|....#|....#|####."},
    {U'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {U'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {U'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {U'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#."},
    {U'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {U'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {U'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
    {U'[', ".###.|.#...|.#...|.#...|.#...|.#...|.###."},
    {U'\\', ".....|#....|.#...|..#..|...#.|....#|....."},
    {U']', ".###.|...#.|...#.|...#.|...#.|...#.|.###."},
    {U'^', "..#..|.#.#.|#...#"},
    {U'_', ".....|.....|.....|.....|.....|.....|.....|#####"},
    {U'`', ".#...|..#..|...#."},
    {U'a', ".....|.....|.###.|....#|.####|#...#|.####"},
    {U'b', "#....|#....|#.##.|##..#|#...#|#...#|####."},
    {U'c', ".....|.....|.###.|#....|#....|#...#|.###."},
    {U'd', "....#|....#|.##.#|#..##|#...#|#...#|.####"},
    {U'e', ".....|.....|.###.|#...#|#####|#....|.###."},
    {U'f', "..##.|.#..#|.#...|###..|.#...|.#...|.#..."},
    {U'g', ".....|.....|.####|#...#|#...#|.####|....#|#...#|.###."},
    {U'h', "#....|#....|#.##.|##..#|#...#|#...#|#...#"},
    {U'i', "..#..|.....|.##..|..#..|..#..|..#..|.###."},
    {U'j', "...#.|.....|..##.|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {U'k', "#....|#....|#..#.|#.#..|##...|#.#..|#..#."},
    {U'l', ".##..|..#..|..#..|..#..|..#..|..#..|.###."},
    {U'm', ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#"},
    {U'n', ".....|.....|#.##.|##..#|#...#|#...#|#...#"},
    {U'o', ".....|.....|.###.|#...#|#...#|#...#|.###."},
    {U'p', ".....|.....|####.|#...#|#...#|####.|#....|#....|#...."},
    {U'q', ".....|.....|.####|#...#|#...#|.####|....#|....#|....#"},
    {U'r', ".....|.....|#.##.|##..#|#....|#....|#...."},
    {U's', ".....|.....|.####|#....|.###.|....#|####."},
    {U't', ".#...|.#...|###..|.#...|.#...|.#..#|..##."},
    {U'u', ".....|.....|#...#|#...#|#...#|#..##|.##.#"},
    {U'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#.."},
    {U'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#."},
    {U'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#"},
    {U'y', ".....|.....|#...#|#...#|#...#|.####|....#|#...#|.###."},
    {U'z', ".....|.....|#####|...#.|..#..|.#...|#####"},
    {U'{', "...#.|..#..|..#..|.#...|..#..|..#..|...#."},
    {U'|', "..#..|..#..|..#..|..#..|..#..|..#..|..#.."},
    {U'}', ".#...|..#..|..#..|...#.|..#..|..#..|.#..."},
    {U'~', ".....|.....|.#...|#.#.#|...#.|.....|....."},
    {0xA0, ""},
    {0xA1, "..#..|.....|..#..|..#..|..#..|..#..|..#.."},
    {0xA2, "..#..|.###.|#.#..|#.#..|#.#.#|.###.|..#.."},
    {0xA3, "..##.|.#..#|.#...|###..|.#...|.#..#|#.##."},
    {0xA4, ".....|#...#|.###.|.#.#.|.###.|#...#|....."},
    {0xA5, "#...#|.#.#.|#####|..#..|#####|..#..|..#.."},
    {0xA6, "..#..|..#..|..#..|.....|..#..|..#..|..#.."},
    {0xA7, ".###.|#....|.##..|.#.#.|..##.|....#|.###."},
    {0xA8, ".#.#."},
    {0xA9, ".###.|#...#|#.#.#|##..#|#.#.#|#...#|.###."},
    {0xAA, ".###.|....#|.####|#...#|.####|.....|#####"},
    {0xAB, ".....|..#.#|.#.#.|#.#..|.#.#.|..#.#|....."},
    {0xAC, ".....|.....|#####|....#|....#|.....|....."},
    {0xAD, ".....|.....|.....|.###.|.....|.....|....."},
    {0xAE, ".###.|#...#|###.#|##..#|#.#.#|#...#|.###."},
    {0xAF, "#####"},
    {0xB0, ".##..|#..#.|.##.."},
    {0xB1, "..#..|..#..|#####|..#..|..#..|.....|#####"},
    {0xB2, ".##..|...#.|..#..|.###."},
    {0xB3, ".###.|...#.|..##.|...#.|.###."},
    {0xB4, "...#.|..#.."},
    {0xB5, ".....|.....|#...#|#...#|#...#|##..#|#.##.|#....|#...."},
    {0xB6, ".####|###.#|###.#|.##.#|..#.#|..#.#|..#.#"},
    {0xB7, ".....|.....|.....|..#..|....."},
    {0xB8, ".....|.....|.....|.....|.....|.....|.....|..#..|.##.."},
    {0xB9, "..#..|.##..|..#..|.###."},
    {0xBA, ".###.|#...#|#...#|.###.|.....|#####"},
    {0xBB, ".....|#.#..|.#.#.|..#.#|.#.#.|#.#..|....."},
    {0xBC, "#...#|#..#.|#.#..|.#.#.|#.##.|.####|...#."},
    {0xBD, "#...#|#..#.|#.#..|.#.##|#...#|...#.|..###"},
    {0xBE, "##..#|.#.#.|##.#.|.#.#.|#.##.|.####|...#."},
    {0xBF, "..#..|.....|..#..|.#...|#....|#...#|.###."},
    {0xC6, ".####|#.#..|#.#..|#####|#.#..|#.#..|#.###"},
    {0xD0, "###..|#..#.|#...#|###.#|#...#|#..#.|###.."},
    {0xD7, ".....|#...#|.#.#.|..#..|.#.#.|#...#|....."},
    {0xD8, ".####|#..##|#.#.#|#.#.#|#.#.#|##..#|####."},
    {0xDE, "#....|####.|#...#|#...#|####.|#....|#...."},
    {0xDF, ".##..|#..#.|#..#.|#.#..|#..#.|#...#|#.##."},
    {0xE6, ".....|.....|##.#.|..#.#|.####|#.#..|.##.#"},
    {0xF0, ".#.#.|..#..|.#.#.|....#|.####|#...#|.###."},
    {0xF7, ".....|..#..|.....|#####|.....|..#..|....."},
    {0xF8, ".....|.....|.###.|#..##|#.#.#|##..#|.###."},
    {0xFE, "#....|#....|####.|#...#|#...#|#...#|####.|#....|#...."},
    {kReplacementChar, "#####|#...#|#...#|#...#|#...#|#...#|#####"},
};

// Marks over (two rows) or under (cedilla) a base letter.
enum TMark : uint8_t { mGrave, mAcute, mCircumflex, mTilde, mDiaeresis, mRing, mCedilla };
// Indexed by TMark, so the order must follow the enum. Every mark is two rows and is stamped over
// the base's bits without clearing them.
constexpr const char* kMarks[] = {".#...|..#..", "...#.|..#..", "..#..|.#.#.", ".##.#|#.##.",
                                  ".#.#.|.....", ".###.|.#.#.", "..#..|.##.."};

struct TComposed {
  char32_t Code;
  char32_t Base;
  TMark Mark;
};

// Not in kShapes; ShapeOf answers it directly. The small i's dot sits on its first shape row,
// exactly where small letters take their mark, so the marked small i letters build on this dotless
// shape instead.
constexpr char32_t kDotlessI = 0x131;

// Consulted only after kShapes misses, so a code listed in both draws from kShapes.
constexpr TComposed kComposed[] = {
    {0xC0, U'A', mGrave},      {0xC1, U'A', mAcute},     {0xC2, U'A', mCircumflex},
    {0xC3, U'A', mTilde},      {0xC4, U'A', mDiaeresis}, {0xC5, U'A', mRing},
    {0xC7, U'C', mCedilla},    {0xC8, U'E', mGrave},     {0xC9, U'E', mAcute},
    {0xCA, U'E', mCircumflex}, {0xCB, U'E', mDiaeresis}, {0xCC, U'I', mGrave},
    {0xCD, U'I', mAcute},      {0xCE, U'I', mCircumflex}, {0xCF, U'I', mDiaeresis},
    {0xD1, U'N', mTilde},      {0xD2, U'O', mGrave},     {0xD3, U'O', mAcute},
    {0xD4, U'O', mCircumflex}, {0xD5, U'O', mTilde},     {0xD6, U'O', mDiaeresis},
    {0xD9, U'U', mGrave},      {0xDA, U'U', mAcute},     {0xDB, U'U', mCircumflex},
    {0xDC, U'U', mDiaeresis},  {0xDD, U'Y', mAcute},     {0xE0, U'a', mGrave},
    {0xE1, U'a', mAcute},      {0xE2, U'a', mCircumflex}, {0xE3, U'a', mTilde},
    {0xE4, U'a', mDiaeresis},  {0xE5, U'a', mRing},      {0xE7, U'c', mCedilla},
    {0xE8, U'e', mGrave},      {0xE9, U'e', mAcute},     {0xEA, U'e', mCircumflex},
    {0xEB, U'e', mDiaeresis},  {0xEC, kDotlessI, mGrave}, {0xED, kDotlessI, mAcute},
    {0xEE, kDotlessI, mCircumflex}, {0xEF, kDotlessI, mDiaeresis}, {0xF1, U'n', mTilde},
    {0xF2, U'o', mGrave},      {0xF3, U'o', mAcute},     {0xF4, U'o', mCircumflex},
    {0xF5, U'o', mTilde},      {0xF6, U'o', mDiaeresis}, {0xF9, U'u', mGrave},
    {0xFA, U'u', mAcute},      {0xFB, U'u', mCircumflex}, {0xFC, U'u', mDiaeresis},
    {0xFD, U'y', mAcute},      {0xFF, U'y', mDiaeresis},
};

// A 6x11 cell of bits, row by row.
using TCell = std::array<uint8_t, kCellWidth * kCellHeight>;

// Draws shape rows into a cell from row `top` on.
void Stamp(TCell& cell, const char* rows, int top) {
  // Rows start at `top` and may run past the cell bottom; rows outside 0..kCellHeight-1 are
  // clipped. '.' also advances the column, so only '#' positions matter.
  int row = top, col = 0;
  for (const char* p = rows; *p != 0; ++p) {
    if (*p == '|') {
      ++row;
      col = 0;
      continue;
    }
    if (*p == '#' && row >= 0 && row < kCellHeight && col < kShapeWidth)
      cell[size_t(row * kCellWidth + col)] = 1;
    ++col;
  }
}

// Returns nullptr for unknown characters. Every Base in kComposed has a shape here, which CellOf
// relies on: it passes the result to Stamp without a check.
const char* ShapeOf(char32_t c) {
  if (c == kDotlessI) return ".....|.....|.##..|..#..|..#..|..#..|.###.";
  for (const TShape& s : kShapes)
    if (s.Code == c) return s.Rows;
  return nullptr;
}

// The cell of a character; false when the font has none.
bool CellOf(char32_t c, TCell& cell) {
  // Stamp only sets bits, and Render's TCell is left uninitialised, so the cell must be cleared
  // first.
  cell.fill(0);
  if (const char* rows = ShapeOf(c)) {
    Stamp(cell, rows, kLeading);
    return true;
  }
  for (const TComposed& k : kComposed) {
    if (k.Code != c) continue;
    Stamp(cell, ShapeOf(k.Base), kLeading);
    if (k.Mark == mCedilla) {
      // kLeading + 7 = row 9, the first row below the baseline, so the mark hangs under the
      // letter.
      Stamp(cell, kMarks[k.Mark], kLeading + 7);
    } else {
      // Capitals carry their marks in the leading, small letters over
      // their x-height.
      const bool capital = k.Base >= U'A' && k.Base <= U'Z';
      // A capital fills shape rows 0 to 6, so its mark goes into cell rows 0 and 1. Small letters
      // such as a, e and o leave their first two shape rows blank, cell rows 2 and 3, which is
      // where their mark goes.
      Stamp(cell, kMarks[k.Mark], capital ? 0 : kLeading);
    }
    return true;
  }
  return false;
}

class TFixedMetricFont : public TRealFont {
 public:
  // Negative heights ask for the em (the 9 rows below the leading), positive ones for the whole
  // 11-row cell. The scale is rounded to the nearest whole number in 1..16, and zero means 1. For
  // example -13 gives (13+4)/9 = 1, -18 gives 2, and 22 gives (22+5)/11 = 2, a 22-pixel cell with
  // ascent 18.
  explicit TFixedMetricFont(const LOGFONT& log) {
    Log = log;
    Face = kFixedMetricFace;
    const int32_t h = log.lfHeight < 0 ? -log.lfHeight : log.lfHeight;
    const int32_t unit = log.lfHeight < 0 ? kCellHeight - kLeading : kCellHeight;
    FScale = h == 0 ? 1 : std::clamp((h + unit / 2) / unit, 1, 16);
    FBold = log.lfWeight >= FW_SEMIBOLD;
    FItalic = log.lfItalic != 0;
    TFontMetrics& m = Metrics;
    m.Height = kCellHeight * FScale;
    m.Ascent = kAscent * FScale;
    m.Descent = m.Height - m.Ascent;
    m.InternalLeading = kLeading * FScale;
    // Every glyph advances the same, so average and maximum width are equal; at scale 2 in bold
    // both are (6+1)*2 = 14.
    m.AveCharWidth = Advance();
    m.MaxCharWidth = Advance();
    // At scale 1 the underline falls on row 10, the cell's last row, and the strike-out on row 6.
    m.UnderlinePos = (kAscent + 1) * FScale;
    m.StrikeOutPos = (kAscent - 3) * FScale;
    m.LineThickness = FScale;
    m.PitchAndFamily = FF_MODERN;  // fixed pitch, a raster font
  }

 protected:
  TGlyph Render(char32_t c) override {
    TGlyph g;
    // The advance stays one cell (plus one bold column) while the glyph's width grows by `extra`,
    // so bold and italic pixels overhang into the next cell.
    g.Advance = Advance();
    TCell cell;
    // The second call cannot fail, since kReplacementChar has a shape.
    if (!CellOf(c, cell)) CellOf(kReplacementChar, cell);
    // Bold smears one pixel right; italic leans the rows above the
    // baseline right by one pixel per four rows.
    const int extra = (FBold ? 1 : 0) + (FItalic ? 2 : 0);
    const int w = kCellWidth + extra;
    g.Width = w * FScale;
    g.Height = kCellHeight * FScale;
    g.Coverage.assign(size_t(g.Width) * size_t(g.Height), 0);
    for (int row = 0; row < kCellHeight; ++row) {
      // The lean counts rows above the baseline (row 8): row 0 leans (8-0)/4 = 2, rows 1 to 4 lean
      // 1, rows 5 to 8 do not lean. Rows 9 and 10 give -1/4, which truncates to 0. The lean of 2
      // plus the bold column stays within the extra width.
      const int lean = FItalic ? std::max(0, (kAscent - 1 - row) / 4) : 0;
      for (int col = 0; col < kCellWidth; ++col) {
        if (!cell[size_t(row * kCellWidth + col)]) continue;
        // Bold draws each set pixel at its column and again one column to the right.
        for (int b = 0; b <= (FBold ? 1 : 0); ++b) {
          const int x = col + lean + b;
          for (int sy = 0; sy < FScale; ++sy)
            for (int sx = 0; sx < FScale; ++sx)
              g.Coverage[size_t((row * FScale + sy) * g.Width + x * FScale + sx)] = 255;
        }
      }
    }
    return g;
  }

 private:
  // The same for every character: the cell width plus one column in bold, times the scale.
  int32_t Advance() const { return (kCellWidth + (FBold ? 1 : 0)) * FScale; }
  int FScale = 1;
  bool FBold = false;
  bool FItalic = false;
};

// The symbols of the window frames and controls, drawn into an em square.
class TSymbolFont : public TRealFont {
 public:
  explicit TSymbolFont(const LOGFONT& log) {
    Log = log;
    Face = "Marlett";
    const int32_t h = log.lfHeight < 0 ? -log.lfHeight : log.lfHeight;
    // An em of 13 when no height is asked; otherwise the size of the height in 1..4096.
    FEm = h == 0 ? 13 : std::clamp(h, 1, 4096);
    TFontMetrics& m = Metrics;
    m.Height = FEm;
    // For an em of 13 this gives ascent 11, descent 2 and underline row 12; for an em of 1 the
    // ascent is 0 and the underline falls back to row 0.
    m.Ascent = FEm * 7 / 8;
    m.Descent = m.Height - m.Ascent;
    m.AveCharWidth = FEm;
    m.MaxCharWidth = FEm;
    m.UnderlinePos = m.Ascent + 1 < m.Height ? m.Ascent + 1 : m.Height - 1;
    m.StrikeOutPos = m.Ascent / 2;
    m.LineThickness = std::max(1, FEm / 12);
    m.PitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH | FF_DECORATIVE;
  }

 protected:
  TGlyph Render(char32_t c) override {
    TGlyph g;
    // Every character, known or not, takes a full em square; characters without a case below come
    // out blank.
    g.Advance = FEm;
    g.Width = FEm;
    g.Height = FEm;
    g.Coverage.assign(size_t(FEm) * size_t(FEm), 0);
    const double e = FEm;
    // Stroke width is an eighth of the em, at least 1: 13 gives round(1.625) = 2.
    const double t = std::max(1.0, std::round(e / 8));  // stroke
    // Sets the pixels whose centres pass the test.
    auto paint = [&](auto inside) {
      for (int y = 0; y < FEm; ++y)
        for (int x = 0; x < FEm; ++x)
          if (inside(x + 0.5, y + 0.5)) g.Coverage[size_t(y * FEm + x)] = 255;
    };
    auto box = [&](double l, double tp, double r, double b) {
      paint([=](double x, double y) { return x >= l && x < r && y >= tp && y < b; });
    };
    // Only the top edge takes the thickness `top`; the other three edges are one pixel wide.
    auto frame = [&](double l, double tp, double r, double b, double top) {
      box(l, tp, r, tp + top);
      box(l, b - 1, r, b);
      box(l, tp, l + 1, b);
      box(r - 1, tp, r, b);
    };
    // A triangle pointing along (dx, dy) around the centre.
    auto triangle = [&](int dx, int dy) {
      const double cx = e / 2, cy = e / 2, r = e * 0.3;
      paint([=](double x, double y) {
        const double a = (x - cx) * dx + (y - cy) * dy;  // along
        const double b = (x - cx) * dy - (y - cy) * dx;  // across
        // `a` runs from -r/2 at the base, where the width reaches r on each side, to +r/2 at the
        // tip, where the width is 0, so the tip points along (dx, dy). For an em of 13, r = 3.9.
        return a <= r / 2 && a >= -r / 2 && std::fabs(b) <= (r / 2 - a);
      });
    };
    // A margin of a fifth of the em on each side: 13 gives l = 3 and r = 10.
    const double l = std::round(e * 0.2), r = e - l;
    switch (c) {
      case U'r':  // close
        paint([=](double x, double y) {
          if (x < l || x > r || y < l || y > r) return false;
          // The two diagonals x = y and x + y = e, each a band of half-width 0.75 times the stroke
          // (1.5 pixels at an em of 13), clipped to the margin square.
          return std::fabs(x - y) <= t * 0.75 || std::fabs(x + y - e) <= t * 0.75;
        });
        break;
      case U'a':  // check mark
        paint([=](double x, double y) {
          const double mx = e * 0.4, my = e * 0.7;
          if (x < l || x > r) return false;
          // The vertex is at (0.4e, 0.7e); the left arm runs down to it at slope 1, and the right
          // arm rises at 1.4 times that steepness, cut off at the top margin.
          if (x <= mx) return std::fabs((y - my) - (x - mx)) <= t * 0.75;
          return std::fabs((y - my) + (x - mx) * 1.4) <= t * 0.75 && y >= l;
        });
        break;
      case U'0':  // minimise
        // A bar of stroke thickness resting on the bottom margin.
        box(l, r - t, r, r);
        break;
      case U'1':  // maximise
        frame(l, l, r, r, t);
        break;
      case U'2':  // restore
        // Two frames offset by a fifth of the em (2.6 pixels at 13); the back one sits up and to
        // the right, the front one down and to the left, and both are drawn into the same
        // coverage.
        frame(l + e * 0.2, l, r, r - e * 0.2, t);
        frame(l, l + e * 0.2, r - e * 0.2, r, t);
        break;
      case U'3':
        triangle(-1, 0);
        break;
      case U'4':
        triangle(1, 0);
        break;
      case U'5':
        triangle(0, -1);
        break;
      case U'6':
        triangle(0, 1);
        break;
      default:
        break;
    }
    return g;
  }

 private:
  int32_t FEm = 13;
};

}  // namespace

std::shared_ptr<TRealFont> MakeFixedMetricFont(const LOGFONT& log) {
  // RealizeFont caches what this returns and also falls back to it when no installed face opens.
  return std::make_shared<TFixedMetricFont>(log);
}

std::shared_ptr<TRealFont> MakeSymbolFont(const LOGFONT& log) {
  // RealizeFont uses this for the face named "marlett", in any case.
  return std::make_shared<TSymbolFont>(log);
}

}  // namespace plat::gdi
