// Font engine: realised fonts with their metrics and cached glyphs, made
// from a LOGFONT at a pixel height. Three kinds stand behind one interface:
// the built-in fixed-metric bitmap font, installed faces rendered by
// FreeType and found through fontconfig, and the drawn "Marlett" symbols.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace plat::gdi {

// A glyph's coverage (0..255 per pixel, row by row), placed at (Left, Top)
// from the pen position on the top edge of the character cell.
struct TGlyph {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t Advance = 0;
  std::vector<uint8_t> Coverage;
};

struct TFontMetrics {
  int32_t Height = 0;  // ascent + descent
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;
  int32_t ExternalLeading = 0;
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;
  // Offsets from the cell top of the underline and strike-out bars.
  int32_t UnderlinePos = 0;
  int32_t StrikeOutPos = 0;
  int32_t LineThickness = 1;
  BYTE PitchAndFamily = 0;
};

class TRealFont {
 public:
  TRealFont();
  virtual ~TRealFont() = default;

  LOGFONT Log{};      // as asked for, lfHeight in device pixels
  std::string Face;   // the face actually used
  TFontMetrics Metrics;

  // The glyph of a character, rendered when it is not in the glyph cache
  // and kept there; what is handed out stays valid while it is held.
  // Control characters have no pixels and no advance. Safe on any thread.
  std::shared_ptr<const TGlyph> Glyph(char32_t c);
  int32_t Advance(char32_t c);

 protected:
  virtual TGlyph Render(char32_t c) = 0;

 private:
  std::mutex FRenderLock;  // one rendering of this font at a time
  const uint64_t FSerial;  // the font's part of its glyphs' keys
  // The advances of the first characters once known (kUnknownAdvance
  // before): text is measured several times a draw, and an advance never
  // changes, so measuring asks the shared glyph cache only the first time.
  static constexpr int32_t kUnknownAdvance = INT32_MIN;
  std::array<std::atomic<int32_t>, 128> FAdvances;
};

// The glyphs of every font share one cache of at most kGlyphCacheBytes,
// the least recently used leaving first, so large or many glyphs cost
// their rendering again rather than memory without end. A glyph larger
// than a quarter of the cache is rendered each time it is asked for.
constexpr size_t kGlyphCacheBytes = size_t{32} << 20;
// The bytes the glyph cache holds now.
size_t GlyphCacheBytes();

// The realised font of a description at a device height (lfHeight already
// scaled to device pixels). Fonts are shared and cached.
std::shared_ptr<TRealFont> RealizeFont(const LOGFONT& log);

// Where fontconfig finds an installed face for a name, after the
// substitution table: the family it matched and the file; false when no
// face is installed.
struct TFaceMatch {
  std::string Family;
  std::string File;
  int Index = 0;
  int Weight = 0;  // fontconfig weight of the face found
  bool Italic = false;
};
bool FindFace(std::string_view name, LONG weight, bool italic, TFaceMatch& match);
// The family a face name is substituted by, or the name itself.
std::string SubstituteFace(std::string_view name);

// Characters of UTF-8 text: each invalid or cut sequence becomes one
// U+FFFD and the decoder moves on by one byte.
std::u32string DecodeUtf8(std::string_view text);
constexpr char32_t kReplacementChar = 0xFFFD;

// The built-in font and the drawn symbols (font_builtin.cpp).
std::shared_ptr<TRealFont> MakeFixedMetricFont(const LOGFONT& log);
std::shared_ptr<TRealFont> MakeSymbolFont(const LOGFONT& log);

}  // namespace plat::gdi
