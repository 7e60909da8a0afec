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

void DrawTextLabel(benchmark::State& State) {
  TSurfaceDC Dc(320, 24);
  HFONT Font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
  SelectObject(Dc.DC, Font);
  SetBkMode(Dc.DC, TRANSPARENT);
  RECT r{0, 0, 320, 24};
  DrawText(Dc.DC, kLabel, -1, &r, DT_SINGLELINE | DT_VCENTER);  // warms the cache
  for (auto _ : State) DrawText(Dc.DC, kLabel, -1, &r, DT_SINGLELINE | DT_VCENTER);
  State.SetItemsProcessed(State.iterations() * 40);
  SelectObject(Dc.DC, GetStockObject(SYSTEM_FONT));
  DeleteObject(Font);
}

// The same face and size through FreeType alone.
void FreeTypeGlyphs(benchmark::State& State) {
  FcInit();
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult Result;
  FcPattern* Found = FcFontMatch(nullptr, p, &Result);
  FcChar8* File = nullptr;
  FcPatternGetString(Found, FC_FILE, 0, &File);
  FT_Library Library;
  FT_Init_FreeType(&Library);
  FT_Face Face;
  if (FT_New_Face(Library, reinterpret_cast<const char*>(File), 0, &Face) != 0) {
    State.SkipWithError("no face");
    return;
  }
  FT_Set_Pixel_Sizes(Face, 0, 11);
  for (auto _ : State) {
    for (const char* c = kLabel; *c; ++c) {
      FT_Load_Char(Face, FT_ULong(*c), FT_LOAD_DEFAULT | FT_LOAD_RENDER);
      benchmark::DoNotOptimize(Face->glyph->bitmap.buffer);
    }
  }
  State.SetItemsProcessed(State.iterations() * 40);
  FT_Done_Face(Face);
  FT_Done_FreeType(Library);
  FcPatternDestroy(Found);
  FcPatternDestroy(p);
}

BENCHMARK(FreeTypeGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawTextLabel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, "FreeTypeGlyphs", "vs FreeType", "items_per_second", "glyphs/s", 1);
}
