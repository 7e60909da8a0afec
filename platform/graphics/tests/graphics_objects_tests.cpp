#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"

using namespace plat;

namespace {

TEST(Colors, ColorToRGBResolvesSystemColoursThroughTheTable) {
  const TColor system[] = {clScrollBar,    clBackground, clActiveCaption, clWindow,
                           clWindowText,   clBtnFace,    clBtnShadow,     clHighlight,
                           clBtnHighlight, cl3DDkShadow, clInfoBk,        clMenuBar};
  for (TColor c : system) EXPECT_EQ(ColorToRGB(c), TColor(GetSysColor(c & 0xFF))) << c;

  const int index = COLOR_BTNFACE;
  const COLORREF saved = GetSysColor(index);
  const COLORREF changed = RGB(1, 2, 3);
  ASSERT_TRUE(SetSysColors(1, &index, &changed));
  EXPECT_EQ(ColorToRGB(clBtnFace), TColor(0x030201));
  SetSysColors(1, &index, &saved);
  EXPECT_EQ(ColorToRGB(clBtnFace), TColor(saved));

  for (TColor plain : {clBlack, clGreen, clPurple, clWhite, clNone, clDefault})
    EXPECT_EQ(ColorToRGB(plain), plain);
  EXPECT_EQ(clGreen, 0x008000);
  EXPECT_EQ(clPurple, 0x800080);
  EXPECT_EQ(clBtnFace, TColor(0x8000000F));
}

TEST(Font, DefaultsAndSizeAtPixelsPerInch) {
  TFont F;
  EXPECT_EQ(F.GetName(), "MS Sans Serif");
  EXPECT_EQ(F.GetHeight(), -11);
  EXPECT_EQ(F.GetSize(), 8);
  EXPECT_EQ(F.GetColor(), clWindowText);
  EXPECT_EQ(F.GetCharset(), DEFAULT_CHARSET);
  EXPECT_EQ(F.GetPitch(), fpDefault);
  EXPECT_TRUE(F.GetStyle().Empty());

  struct {
    int Ppi, Size, Height;
  } const table[] = {{96, 8, -11}, {96, 10, -13}, {96, 12, -16}, {120, 8, -13}, {72, 9, -9}};
  for (const auto& t : table) {
    F.SetPixelsPerInch(t.Ppi);
    F.SetSize(t.Size);
    EXPECT_EQ(F.GetHeight(), t.Height) << t.Ppi << " " << t.Size;
    EXPECT_EQ(F.GetSize(), t.Size);
  }
}

TEST(Font, EveryAttributeChangeFiresOnChange) {
  TFont F;
  int changes = 0;
  F.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &F);
    ++changes;
  };
  const std::vector<std::function<void()>> changesToMake = {
      [&] { F.SetName("Courier New"); },
      [&] { F.SetHeight(-20); },
      [&] { F.SetSize(14); },
      [&] {
        F.SetStyle({fsBold, fsUnderline});
      },
      [&] { F.SetColor(clRed); },
      [&] { F.SetPitch(fpFixed); },
      [&] { F.SetCharset(OEM_CHARSET); },
  };
  for (size_t i = 0; i < changesToMake.size(); ++i) {
    changesToMake[i]();
    EXPECT_EQ(changes, int(i + 1));
    changesToMake[i]();  // the same value again changes nothing
    EXPECT_EQ(changes, int(i + 1));
  }
  F.SetName("");  // ignored
  EXPECT_EQ(F.GetName(), "Courier New");
  EXPECT_EQ(changes, int(changesToMake.size()));
}

TEST(Font, AssignCopiesAndFiresOnChange) {
  TFont Source;
  Source.SetName("Verdana");
  Source.SetHeight(-15);
  Source.SetStyle({fsItalic, fsStrikeOut});
  Source.SetColor(clMaroon);
  Source.SetPitch(fpVariable);
  TFont F;
  int changes = 0;
  F.OnChange = [&](TObject*) { ++changes; };
  F.Assign(&Source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(F.GetName(), "Verdana");
  EXPECT_EQ(F.GetHeight(), -15);
  EXPECT_TRUE(F.GetStyle() == (TFontStyles{fsItalic, fsStrikeOut}));
  EXPECT_EQ(F.GetColor(), clMaroon);
  EXPECT_EQ(F.GetPitch(), fpVariable);

  // At another resolution the point size is kept.
  TFont Printer;
  Printer.SetPixelsPerInch(192);
  Printer.Assign(&Source);
  EXPECT_EQ(Printer.GetSize(), Source.GetSize());
  EXPECT_EQ(Printer.GetHeight(), -29);  // 11 points at 192 pixels per inch

  TPen NotAFont;
  EXPECT_THROW(F.Assign(&NotAFont), EConvertError);
}

TEST(Font, HandleFromAndToALogicalFont) {
  TFont F;
  F.SetName("DejaVu Sans");
  F.SetHeight(-13);
  F.SetStyle({fsBold, fsItalic});
  F.SetCharset(ANSI_CHARSET);
  HFONT h = F.GetHandle();
  EXPECT_EQ(F.GetHandle(), h);
  LOGFONT log{};
  ASSERT_EQ(GetObject(h, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lfHeight, -13);
  EXPECT_EQ(log.lfWeight, FW_BOLD);
  EXPECT_EQ(log.lfItalic, 1);
  EXPECT_EQ(log.lfUnderline, 0);
  EXPECT_STREQ(log.lfFaceName, "DejaVu Sans");
  F.SetHeight(-14);  // the old object goes with the change
  EXPECT_EQ(GetObjectType(h), 0u);

  LOGFONT other{};
  other.lfHeight = 20;
  other.lfWeight = FW_NORMAL;
  other.lfUnderline = 1;
  other.lfEscapement = 900;
  other.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::strcpy(other.lfFaceName, "Monospace");
  HFONT given = CreateFontIndirect(&other);
  int changes = 0;
  F.OnChange = [&](TObject*) { ++changes; };
  F.SetHandle(given);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(F.GetHandle(), given);
  EXPECT_EQ(F.GetName(), "Monospace");
  EXPECT_EQ(F.GetHeight(), 20);
  EXPECT_TRUE(F.GetStyle() == TFontStyles{fsUnderline});
  EXPECT_EQ(F.GetPitch(), fpFixed);
  // The description stays whole through a copy.
  TFont Copy;
  Copy.Assign(&F);
  ASSERT_EQ(GetObject(Copy.GetHandle(), sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lfEscapement, 900);
  F.SetColor(clRed);  // the colour is not part of the font object
  EXPECT_EQ(F.GetHandle(), given);
}

TEST(Pen, HandleAndChanges) {
  TPen P;
  EXPECT_EQ(P.GetColor(), clBlack);
  EXPECT_EQ(P.GetWidth(), 1);
  EXPECT_EQ(P.GetStyle(), psSolid);
  EXPECT_EQ(P.GetMode(), pmCopy);
  int changes = 0;
  P.OnChange = [&](TObject*) { ++changes; };
  P.SetColor(clBtnShadow);
  P.SetWidth(3);
  P.SetWidth(-1);  // ignored
  P.SetStyle(psDot);
  P.SetMode(pmXor);
  EXPECT_EQ(changes, 4);
  LOGPEN log{};
  ASSERT_EQ(GetObject(P.GetHandle(), sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lopnStyle, PS_DOT);
  EXPECT_EQ(log.lopnWidth.X, 3);
  EXPECT_EQ(log.lopnColor, GetSysColor(COLOR_BTNSHADOW));
  P.SetStyle(psClear);
  ASSERT_EQ(GetObject(P.GetHandle(), sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lopnStyle, PS_NULL);

  const struct {
    TPenMode Mode;
    int Rop2;
  } modes[] = {{pmCopy, R2_COPYPEN}, {pmNot, R2_NOT},          {pmXor, R2_XORPEN},
               {pmBlack, R2_BLACK},  {pmNotXor, R2_NOTXORPEN}, {pmMaskPenNot, R2_MASKPENNOT}};
  for (const auto& m : modes) EXPECT_EQ(PenModeToRop2(m.Mode), m.Rop2);

  TPen Other;
  Other.Assign(&P);
  EXPECT_EQ(Other.GetWidth(), 3);
  EXPECT_EQ(Other.GetMode(), pmXor);
  HPEN given = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
  Other.SetHandle(given);
  EXPECT_EQ(Other.GetStyle(), psDash);
  EXPECT_EQ(Other.GetWidth(), 2);
  EXPECT_EQ(Other.GetColor(), TColor(RGB(1, 2, 3)));
  EXPECT_EQ(Other.GetHandle(), given);
}

TEST(Brush, HandleByStyle) {
  TBrush B;
  LOGBRUSH log{};
  struct {
    TBrushStyle Style;
    UINT GdiStyle;
    ULONG_PTR Hatch;
  } const table[] = {{bsSolid, BS_SOLID, 0},
                     {bsClear, BS_NULL, 0},
                     {bsHorizontal, BS_HATCHED, HS_HORIZONTAL},
                     {bsVertical, BS_HATCHED, HS_VERTICAL},
                     {bsFDiagonal, BS_HATCHED, HS_FDIAGONAL},
                     {bsBDiagonal, BS_HATCHED, HS_BDIAGONAL},
                     {bsCross, BS_HATCHED, HS_CROSS},
                     {bsDiagCross, BS_HATCHED, HS_DIAGCROSS}};
  B.SetColor(clBlue);
  for (const auto& t : table) {
    B.SetStyle(t.Style);
    ASSERT_EQ(GetObject(B.GetHandle(), sizeof log, &log), int(sizeof log));
    EXPECT_EQ(log.lbStyle, t.GdiStyle) << int(t.Style);
    if (t.GdiStyle != BS_NULL) {
      EXPECT_EQ(log.lbColor, RGB(0, 0, 255));
      EXPECT_EQ(log.lbHatch, t.Hatch);
    }
  }
  // A colour makes a clear brush solid.
  B.SetStyle(bsClear);
  B.SetColor(clRed);
  EXPECT_EQ(B.GetStyle(), bsSolid);

  TBitmap Pattern;
  Pattern.SetSize(8, 8);
  int changes = 0;
  B.OnChange = [&](TObject*) { ++changes; };
  B.SetBitmap(&Pattern);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(B.GetColor(), clWhite);
  ASSERT_EQ(GetObject(B.GetHandle(), sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, BS_PATTERN);

  TBrush Other;
  Other.SetHandle(CreateHatchBrush(HS_CROSS, RGB(0, 255, 0)));
  EXPECT_EQ(Other.GetStyle(), bsCross);
  EXPECT_EQ(Other.GetColor(), clLime);
  EXPECT_EQ(Other.GetBitmap(), nullptr);
}

}  // namespace
