// The font engine: the cache of realised fonts, the substitution of the
// classic face names, fontconfig look-ups and FreeType rendering, both
// libraries loaded with the first font that needs them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/gdi/internal/font.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/system_library.h"

namespace plat::gdi {

namespace {

// The font libraries' functions this file calls, as pointers under their
// own names: a program that draws no text with an installed face (a tool,
// the headless screen's built-in font) starts without FreeType, fontconfig
// and the libraries they bring.
#define PLAT_FREETYPE_FUNCTIONS(X)                                                          \
  X(FT_Init_FreeType) X(FT_New_Face) X(FT_Done_Face) X(FT_Get_Sfnt_Table)                   \
  X(FT_Set_Pixel_Sizes) X(FT_Get_Char_Index) X(FT_Load_Glyph) X(FT_Outline_Embolden)        \
  X(FT_Outline_Transform) X(FT_Render_Glyph)
#define PLAT_FONTCONFIG_FUNCTIONS(X)                                                        \
  X(FcInit) X(FcFini) X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternAddString)          \
  X(FcPatternAddInteger) X(FcPatternAddBool) X(FcPatternGetString) X(FcPatternGetInteger)   \
  X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontMatch) X(FcWeightFromOpenType)

PLAT_FREETYPE_FUNCTIONS(PLAT_LIBRARY_POINTER)
PLAT_FONTCONFIG_FUNCTIONS(PLAT_LIBRARY_POINTER)

// Both font libraries, loaded at the first call; false, with the missing
// one named on the debug output, when either cannot be loaded (text then
// draws with the built-in font).
bool LoadFontLibraries() {
  // Never destroyed: the painter thread may still draw text while the
  // program exits.
  static TNeverDestroyed<TSystemLibrary> freeType(
      "Drawing text with installed fonts", "libfreetype.so.6",
      TSystemLibrary::TFunctions{PLAT_FREETYPE_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  static TNeverDestroyed<TSystemLibrary> fontconfig(
      "Finding installed fonts", "libfontconfig.so.1",
      TSystemLibrary::TFunctions{PLAT_FONTCONFIG_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return freeType->Load() && fontconfig->Load();
}

struct TGlyphKey {
  uint64_t Font;
  char32_t C;
  bool operator==(const TGlyphKey&) const = default;
};

struct TGlyphKeyHash {
  size_t operator()(const TGlyphKey& k) const {
    return size_t((k.Font * 0x9E3779B97F4A7C15ull) ^ k.C);
  }
};

// The glyphs of all fonts, most recently used first, within
// kGlyphCacheBytes. Glyphs of fonts no longer alive are never asked for
// again and so leave first.
class TGlyphCache {
 public:
  std::shared_ptr<const TGlyph> Find(const TGlyphKey& key) {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FIndex.find(key);
    if (it == FIndex.end()) return nullptr;
    FOrder.splice(FOrder.begin(), FOrder, it->second);
    return it->second->Glyph;
  }

  // Keeps a glyph just rendered and hands back the one kept for its key
  // (another thread's, when it rendered the same glyph first).
  std::shared_ptr<const TGlyph> Keep(const TGlyphKey& key, std::shared_ptr<const TGlyph> glyph) {
    const size_t bytes = sizeof(TGlyph) + glyph->Coverage.size() + kEntryBytes;
    if (bytes > kGlyphCacheBytes / 4) return glyph;
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FIndex.find(key);
    if (it != FIndex.end()) return it->second->Glyph;
    while (!FOrder.empty() && FBytes + bytes > kGlyphCacheBytes) {
      FBytes -= FOrder.back().Bytes;
      FIndex.erase(FOrder.back().Key);
      FOrder.pop_back();
    }
    FOrder.push_front(TEntry{key, glyph, bytes});
    FIndex.emplace(key, FOrder.begin());
    FBytes += bytes;
    return glyph;
  }

  size_t Bytes() {
    std::lock_guard<std::mutex> guard(FLock);
    return FBytes;
  }

 private:
  // What an entry costs besides its glyph: its list and index nodes.
  static constexpr size_t kEntryBytes = 96;
  struct TEntry {
    TGlyphKey Key;
    std::shared_ptr<const TGlyph> Glyph;
    size_t Bytes;
  };
  std::mutex FLock;
  std::list<TEntry> FOrder;
  std::unordered_map<TGlyphKey, std::list<TEntry>::iterator, TGlyphKeyHash> FIndex;
  size_t FBytes = 0;
};

// Never destroyed: fonts live in RealizeFont's cache until the program
// ends, and may draw from any static's destructor.
TGlyphCache& Glyphs() {
  static TNeverDestroyed<TGlyphCache> cache;
  return *cache;
}

std::atomic<uint64_t> g_fontSerial{0};

}  // namespace

TRealFont::TRealFont() : FSerial(++g_fontSerial) {
  for (auto& a : FAdvances) a.store(kUnknownAdvance, std::memory_order_relaxed);
}

int32_t TRealFont::Advance(char32_t c) {
  if (c >= FAdvances.size()) return Glyph(c)->Advance;
  std::atomic<int32_t>& kept = FAdvances[c];
  int32_t a = kept.load(std::memory_order_relaxed);
  if (a == kUnknownAdvance) {
    a = Glyph(c)->Advance;
    kept.store(a, std::memory_order_relaxed);
  }
  return a;
}

std::shared_ptr<const TGlyph> TRealFont::Glyph(char32_t c) {
  const TGlyphKey key{FSerial, c};
  if (auto kept = Glyphs().Find(key)) return kept;
  auto g = std::make_shared<TGlyph>();
  if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
    std::lock_guard<std::mutex> guard(FRenderLock);
    *g = Render(c);
  }
  return Glyphs().Keep(key, std::move(g));
}

size_t GlyphCacheBytes() { return Glyphs().Bytes(); }

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    bool ok = len > 0 && i + size_t(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((p[i + size_t(k)] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (p[i + size_t(k)] & 0x3F);
    }
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(c);
      i += size_t(len);
    } else {
      out.push_back(kReplacementChar);
      ++i;
    }
  }
  return out;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// The classic faces and the installed faces that stand in for them.
struct TSubstitute {
  const char* Name;
  const char* Family;
};
constexpr TSubstitute kSubstitutes[] = {
    {"", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"ms shell dlg 2", "Liberation Sans"},
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"system", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans"},
    {"verdana", "DejaVu Sans"},
    {"times new roman", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"fixedsys", "DejaVu Sans Mono"},
    {"terminal", "DejaVu Sans Mono"},
};

// Faces that stand for "the default font": with fixed-metric fonts on,
// these draw with the built-in font.
constexpr const char* kDefaultFaces[] = {"",       "ms sans serif", "ms shell dlg", "ms shell dlg 2",
                                         "system", "sans",          "monospace",    "fixedsys",
                                         "terminal"};

TNeverDestroyed<std::mutex> g_engineLock;  // fontconfig and the FreeType library
bool g_fontconfigEnded = false;  // under g_engineLock: the process exits

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (!LoadFontLibraries() || FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

int FcWeightOf(LONG weight) {
  if (weight <= 0) weight = FW_NORMAL;
  return FcWeightFromOpenType(std::clamp<int>(int(weight), 1, 1000));
}

int32_t Scaled(FT_Long units, int32_t ppem, FT_UShort upem) {
  return int32_t(std::lround(double(units) * ppem / std::max<FT_UShort>(upem, 1)));
}

class TFreeTypeFont : public TRealFont {
 public:
  ~TFreeTypeFont() override {
    std::lock_guard<std::mutex> guard(g_engineLock);
    if (FFace != nullptr) FT_Done_Face(FFace);
  }

  // False when the face cannot be opened.
  bool Open(const LOGFONT& log, const TFaceMatch& match) {
    Log = log;
    Face = match.Family;
    {
      std::lock_guard<std::mutex> guard(g_engineLock);
      if (Library() == nullptr ||
          FT_New_Face(Library(), match.File.c_str(), match.Index, &FFace) != 0) {
        FFace = nullptr;
        return false;
      }
    }
    if (!FT_IS_SCALABLE(FFace)) return false;
    const FT_UShort upem = FFace->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
    FT_Long asc = FFace->ascender, desc = -FFace->descender;
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    }
    const FT_Long cell = std::max<FT_Long>(asc + desc, 1);
    // Negative heights give the em, positive ones the cell; 0 a cell of 16.
    const int32_t h = log.lfHeight == 0 ? 16 : std::min<int32_t>(std::abs(log.lfHeight), 4096);
    FPpem = log.lfHeight < 0 ? h : std::max<int32_t>(1, int32_t(std::lround(double(h) * upem / cell)));
    int32_t xppem = FPpem;
    if (log.lfWidth > 0 && os2 != nullptr && os2->xAvgCharWidth > 0)
      xppem = std::clamp<int32_t>(int32_t(std::lround(double(log.lfWidth) * upem / os2->xAvgCharWidth)),
                                  1, 4096);
    if (FT_Set_Pixel_Sizes(FFace, FT_UInt(xppem), FT_UInt(FPpem)) != 0) return false;
    TFontMetrics& m = Metrics;
    m.Ascent = Scaled(asc, FPpem, upem);
    m.Descent = Scaled(desc, FPpem, upem);
    if (log.lfHeight > 0 && m.Ascent + m.Descent != h) m.Descent = std::max(0, h - m.Ascent);
    m.Height = m.Ascent + m.Descent;
    m.InternalLeading = std::max(0, m.Height - FPpem);
    const FT_Long gap = FFace->height - (FFace->ascender - FFace->descender);
    m.ExternalLeading = std::max(0, Scaled(gap, FPpem, upem));
    m.AveCharWidth = os2 != nullptr && os2->xAvgCharWidth > 0
                         ? Scaled(os2->xAvgCharWidth, xppem, upem)
                         : Scaled(FFace->max_advance_width, xppem, upem) / 2;
    m.MaxCharWidth = Scaled(FFace->max_advance_width, xppem, upem);
    m.LineThickness = std::max(1, Scaled(FFace->underline_thickness, FPpem, upem));
    m.UnderlinePos = std::min(m.Height - 1, m.Ascent - Scaled(FFace->underline_position, FPpem, upem));
    m.StrikeOutPos = m.Ascent - (os2 != nullptr && os2->yStrikeoutPosition > 0
                                     ? Scaled(os2->yStrikeoutPosition, FPpem, upem)
                                     : m.Ascent / 3);
    BYTE family = log.lfPitchAndFamily & 0xF0;
    if (family == 0) family = FT_IS_FIXED_WIDTH(FFace) ? FF_MODERN : FF_SWISS;
    m.PitchAndFamily = BYTE(TMPF_TRUETYPE | TMPF_VECTOR |
                            (FT_IS_FIXED_WIDTH(FFace) ? 0 : TMPF_FIXED_PITCH) | family);
    // Styles the face itself lacks are made up.
    const LONG weight = log.lfWeight <= 0 ? FW_NORMAL : log.lfWeight;
    FEmbolden = weight >= FW_SEMIBOLD && match.Weight < FC_WEIGHT_DEMIBOLD;
    FSlant = log.lfItalic != 0 && !match.Italic;
    FMono = log.lfQuality == NONANTIALIASED_QUALITY;
    return true;
  }

 protected:
  TGlyph Render(char32_t c) override {
    TGlyph g;
    FT_UInt index = FT_Get_Char_Index(FFace, c);
    if (index == 0 && c != kReplacementChar) index = FT_Get_Char_Index(FFace, kReplacementChar);
    if (FT_Load_Glyph(FFace, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return g;
    FT_GlyphSlot slot = FFace->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (FEmbolden) {
        const FT_Pos strength = std::max<FT_Pos>(64, FPpem * 64 / 16);
        FT_Outline_Embolden(&slot->outline, strength);
        advance += strength;
      }
      if (FSlant) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
    }
    g.Advance = int32_t((advance + 32) >> 6);
    if (FT_Render_Glyph(slot, FMono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.Left = slot->bitmap_left;
    g.Top = Metrics.Ascent - slot->bitmap_top;
    g.Width = int32_t(bm.width);
    g.Height = int32_t(bm.rows);
    g.Coverage.assign(size_t(g.Width) * size_t(g.Height), 0);
    for (int32_t y = 0; y < g.Height; ++y) {
      const uint8_t* row = bm.buffer + int64_t(y) * bm.pitch;
      for (int32_t x = 0; x < g.Width; ++x) {
        uint8_t v = 0;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          v = ((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
          v = row[x];
        g.Coverage[size_t(y * g.Width + x)] = v;
      }
    }
    return g;
  }

 private:
  FT_Face FFace = nullptr;
  int32_t FPpem = 16;
  bool FEmbolden = false;
  bool FSlant = false;
  bool FMono = false;
};

std::string KeyOf(const LOGFONT& log, bool fixedMetric) {
  LOGFONT k = log;
  k.lfEscapement = 0;  // turning is the drawer's
  k.lfOrientation = 0;
  k.lfUnderline = 0;
  k.lfStrikeOut = 0;
  k.lfFaceName[LF_FACESIZE - 1] = 0;
  std::string key(reinterpret_cast<const char*>(&k), offsetof(LOGFONT, lfFaceName));
  key += fixedMetric ? '1' : '0';
  key += Lower(k.lfFaceName);
  return key;
}

}  // namespace

std::string SubstituteFace(std::string_view name) {
  const std::string lower = Lower(name);
  for (const TSubstitute& s : kSubstitutes)
    if (lower == s.Name) return s.Family;
  return std::string(name);
}

bool FindFace(std::string_view name, LONG weight, bool italic, TFaceMatch& match) {
  const std::string family = SubstituteFace(name);
  std::lock_guard<std::mutex> guard(g_engineLock);
  static const bool ready = [] {
    if (!LoadFontLibraries() || FcInit() == FcFalse) return false;
    // Hands back what fontconfig keeps for the process, which leak checkers
    // would otherwise report; once no other thread is in it, and for good.
    std::atexit([] {
      std::lock_guard<std::mutex> ending(g_engineLock);
      g_fontconfigEnded = true;
      FcFini();
    });
    return true;
  }();
  if (!ready || g_fontconfigEnded) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightOf(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0, w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  const bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    match.File = reinterpret_cast<const char*>(file);
    if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch)
      match.Family = reinterpret_cast<const char*>(fam);
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &w);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    match.Index = index;
    match.Weight = w;
    match.Italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return ok;
}

std::shared_ptr<TRealFont> RealizeFont(const LOGFONT& asked) {
  LOGFONT log = asked;
  log.lfFaceName[LF_FACESIZE - 1] = 0;
  const bool fixedMetric = GetDisplaySettings().FixedMetricFonts;
  const std::string key = KeyOf(log, fixedMetric);

  // Never destroyed: another thread may draw text while the process exits.
  static TNeverDestroyed<std::mutex> cacheLock;
  static TNeverDestroyed<std::map<std::string, std::shared_ptr<TRealFont>>> cacheHeld;
  auto& cache = *cacheHeld;
  {
    std::lock_guard<std::mutex> guard(cacheLock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }

  std::shared_ptr<TRealFont> font;
  const std::string face = Lower(log.lfFaceName);
  const bool defaultFace =
      std::find(std::begin(kDefaultFaces), std::end(kDefaultFaces), face) != std::end(kDefaultFaces);
  if (face == Lower(kFixedMetricFace) ||
      (fixedMetric && defaultFace && log.lfOutPrecision != OUT_TT_ONLY_PRECIS)) {
    font = MakeFixedMetricFont(log);
  } else if (face == "marlett") {
    font = MakeSymbolFont(log);
  } else {
    TFaceMatch match;
    if (FindFace(log.lfFaceName, log.lfWeight, log.lfItalic != 0, match)) {
      auto ft = std::make_shared<TFreeTypeFont>();
      if (ft->Open(log, match)) font = ft;
    }
    // Without installed faces the built-in font still draws.
    if (!font) font = MakeFixedMetricFont(log);
  }

  std::lock_guard<std::mutex> guard(cacheLock);
  // A bound on the cache: fonts in use keep living through their holders.
  if (cache.size() >= 512) cache.clear();
  return cache.emplace(key, font).first->second;
}

}  // namespace plat::gdi
