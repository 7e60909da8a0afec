// DrawText of a 40-character label with an installed face on a 32-bit
// surface, glyphs per second with a warm glyph cache, beside FreeType
// rendering the same glyphs one by one without a cache (the work the
// cache saves). Prints each rate and its ratio to FreeType's.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gdi_bench.h"
#include "bench/ratio_reporter.h"
#include "platform/gdi/gdi.h"

namespace {

using namespace plat;
using plat::bench::TSurfaceDC;

constexpr const char* kLabel = "Frame 12 of 40: delay 0.10 s, disposal 2";
static_assert(std::char_traits<char>::length(kLabel) == 40);

void DrawTextLabel(benchmark::State& state) {
  TSurfaceDC dc(320, 24);
  HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  SelectObject(dc.DC, font);
  SetBkMode(dc.DC, TRANSPARENT);
  RECT r{0, 0, 320, 24};
  DrawText(dc.DC, kLabel, -1, &r, DT_SINGLELINE | DT_VCENTER);  // warms the cache
  for (auto _ : state) DrawText(dc.DC, kLabel, -1, &r, DT_SINGLELINE | DT_VCENTER);
  state.SetItemsProcessed(state.iterations() * 40);
  SelectObject(dc.DC, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// The same face and size through FreeType alone.
void FreeTypeGlyphs(benchmark::State& state) {
  FcInit();
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, p, &result);
  FcChar8* file = nullptr;
  FcPatternGetString(found, FC_FILE, 0, &file);
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  if (FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) != 0) {
    state.SkipWithError("no face");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, 11);
  for (auto _ : state) {
    for (const char* c = kLabel; *c; ++c) {
      FT_Load_Char(face, FT_ULong(*c), FT_LOAD_DEFAULT | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * 40);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  FcPatternDestroy(found);
  FcPatternDestroy(p);
}

BENCHMARK(FreeTypeGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawTextLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, "FreeTypeGlyphs", "vs FreeType", "items_per_second", "glyphs/s", 1);
}
