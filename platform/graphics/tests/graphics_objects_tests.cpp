/*
 * Checks the colour helpers and the font, pen and brush objects. The tests cover their defaults
 * and their OnChange events. They also cover the GDI handles built from their properties and the
 * properties read back when a handle is given. A handle is made on demand and kept until a
 * property that it depends on changes. SetHandle takes the given object and refills the properties
 * from its logical description.
 */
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
  const TColor System[] = {clScrollBar,    clBackground, clActiveCaption, clWindow,
                           clWindowText,   clBtnFace,    clBtnShadow,     clHighlight,
                           clBtnHighlight, cl3DDkShadow, clInfoBk,        clMenuBar};
  // A system colour's low byte is the GetSysColor index, e.g. clBtnFace 0x8000000F gives index 15.
  for (TColor c : System) EXPECT_EQ(ColorToRGB(c), TColor(GetSysColor(c & 0xFF))) << c;

  const int Index = COLOR_BTNFACE;
  const COLORREF Saved = GetSysColor(Index);
  const COLORREF Changed = RGB(1, 2, 3);
  ASSERT_TRUE(SetSysColors(1, &Index, &Changed));
  // ColorToRGB reads the current system colour: RGB(1, 2, 3) is 0x030201, red in the low byte.
  EXPECT_EQ(ColorToRGB(clBtnFace), TColor(0x030201));
  // Restores the system colour so later tests see the original.
  SetSysColors(1, &Index, &Saved);
  EXPECT_EQ(ColorToRGB(clBtnFace), TColor(Saved));

  // Plain colours and the clNone and clDefault markers pass through unchanged.
  for (TColor Plain : {clBlack, clGreen, clPurple, clWhite, clNone, clDefault})
    EXPECT_EQ(ColorToRGB(Plain), Plain);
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
  } const Table[] = {{96, 8, -11}, {96, 10, -13}, {96, 12, -16}, {120, 8, -13}, {72, 9, -9}};
  for (const auto& t : Table) {
    F.SetPixelsPerInch(t.Ppi);
    F.SetSize(t.Size);
    EXPECT_EQ(F.GetHeight(), t.Height) << t.Ppi << " " << t.Size;
    // Reading Size back converts the height at the same resolution and returns the size that was
    // set.
    EXPECT_EQ(F.GetSize(), t.Size);
  }
}

TEST(Font, EveryAttributeChangeFiresOnChange) {
  TFont F;
  int Changes = 0;
  F.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &F);
    ++Changes;
  };
  const std::vector<std::function<void()>> ChangesToMake = {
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
  for (size_t i = 0; i < ChangesToMake.size(); ++i) {
    ChangesToMake[i]();
    EXPECT_EQ(Changes, int(i + 1));
    // Setting an unchanged value fires nothing, so each setter adds exactly one change.
    ChangesToMake[i]();  // the same value again changes nothing
    EXPECT_EQ(Changes, int(i + 1));
  }
  // An empty name is rejected without changing the name or firing OnChange.
  F.SetName("");  // ignored
  EXPECT_EQ(F.GetName(), "Courier New");
  EXPECT_EQ(Changes, int(ChangesToMake.size()));
}

TEST(Font, AssignCopiesAndFiresOnChange) {
  TFont Source;
  Source.SetName("Verdana");
  Source.SetHeight(-15);
  Source.SetStyle({fsItalic, fsStrikeOut});
  Source.SetColor(clMaroon);
  Source.SetPitch(fpVariable);
  TFont F;
  int Changes = 0;
  F.OnChange = [&](TObject*) { ++Changes; };
  F.Assign(&Source);
  // Assign fires a single OnChange for all copied attributes.
  EXPECT_EQ(Changes, 1);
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
  // Source's -15 at 96 ppi is 15*72/96=11.25, so 11 points; at 192 ppi that gives 11*192/72=29.33,
  // so -29.
  EXPECT_EQ(Printer.GetHeight(), -29);  // 11 points at 192 pixels per inch

  TPen NotAFont;
  // Assigning from a different graphics object class throws EConvertError.
  EXPECT_THROW(F.Assign(&NotAFont), EConvertError);
}

TEST(Font, HandleFromAndToALogicalFont) {
  TFont F;
  F.SetName("DejaVu Sans");
  F.SetHeight(-13);
  F.SetStyle({fsBold, fsItalic});
  F.SetCharset(ANSI_CHARSET);
  HFONT h = F.GetHandle();
  // The handle is made once and returned again while nothing changes.
  EXPECT_EQ(F.GetHandle(), h);
  LOGFONT Log{};
  ASSERT_EQ(GetObject(h, sizeof Log, &Log), int(sizeof Log));
  EXPECT_EQ(Log.lfHeight, -13);
  EXPECT_EQ(Log.lfWeight, FW_BOLD);
  EXPECT_EQ(Log.lfItalic, 1);
  EXPECT_EQ(Log.lfUnderline, 0);
  EXPECT_STREQ(Log.lfFaceName, "DejaVu Sans");
  F.SetHeight(-14);  // the old object goes with the change
  // GetObjectType gives 0 because the old font object was deleted when the height changed.
  EXPECT_EQ(GetObjectType(h), 0u);

  LOGFONT Other{};
  Other.lfHeight = 20;
  Other.lfWeight = FW_NORMAL;
  Other.lfUnderline = 1;
  Other.lfEscapement = 900;
  Other.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::strcpy(Other.lfFaceName, "Monospace");
  HFONT Given = CreateFontIndirect(&Other);
  int Changes = 0;
  F.OnChange = [&](TObject*) { ++Changes; };
  // SetHandle fires once and refills the properties from the font's description: a positive
  // lfHeight is kept as is, lfUnderline becomes fsUnderline, FIXED_PITCH becomes fpFixed.
  F.SetHandle(Given);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(F.GetHandle(), Given);
  EXPECT_EQ(F.GetName(), "Monospace");
  EXPECT_EQ(F.GetHeight(), 20);
  EXPECT_TRUE(F.GetStyle() == TFontStyles{fsUnderline});
  EXPECT_EQ(F.GetPitch(), fpFixed);
  // The description stays whole through a copy.
  TFont Copy;
  Copy.Assign(&F);
  ASSERT_EQ(GetObject(Copy.GetHandle(), sizeof Log, &Log), int(sizeof Log));
  // Assign copies the whole logical font, including escapement, which has no TFont property.
  EXPECT_EQ(Log.lfEscapement, 900);
  F.SetColor(clRed);  // the colour is not part of the font object
  // Colour is applied when drawing, so the handle is not remade.
  EXPECT_EQ(F.GetHandle(), Given);
}

TEST(Pen, HandleAndChanges) {
  TPen P;
  EXPECT_EQ(P.GetColor(), clBlack);
  EXPECT_EQ(P.GetWidth(), 1);
  EXPECT_EQ(P.GetStyle(), psSolid);
  EXPECT_EQ(P.GetMode(), pmCopy);
  int Changes = 0;
  P.OnChange = [&](TObject*) { ++Changes; };
  P.SetColor(clBtnShadow);
  P.SetWidth(3);
  // A negative width is ignored and fires nothing; the four changes are colour, width 3, style and
  // mode.
  P.SetWidth(-1);  // ignored
  P.SetStyle(psDot);
  P.SetMode(pmXor);
  EXPECT_EQ(Changes, 4);
  LOGPEN Log{};
  ASSERT_EQ(GetObject(P.GetHandle(), sizeof Log, &Log), int(sizeof Log));
  EXPECT_EQ(Log.lopnStyle, PS_DOT);
  EXPECT_EQ(Log.lopnWidth.X, 3);
  // The system colour is resolved into the pen's logical colour.
  EXPECT_EQ(Log.lopnColor, GetSysColor(COLOR_BTNSHADOW));
  P.SetStyle(psClear);
  ASSERT_EQ(GetObject(P.GetHandle(), sizeof Log, &Log), int(sizeof Log));
  // psClear maps to a null pen.
  EXPECT_EQ(Log.lopnStyle, PS_NULL);

  const struct {
    TPenMode Mode;
    int Rop2;
  } Modes[] = {{pmCopy, R2_COPYPEN}, {pmNot, R2_NOT},          {pmXor, R2_XORPEN},
               {pmBlack, R2_BLACK},  {pmNotXor, R2_NOTXORPEN}, {pmMaskPenNot, R2_MASKPENNOT}};
  for (const auto& m : Modes) EXPECT_EQ(PenModeToRop2(m.Mode), m.Rop2);

  TPen Other;
  // Assign copies width and mode along with colour and style.
  Other.Assign(&P);
  EXPECT_EQ(Other.GetWidth(), 3);
  EXPECT_EQ(Other.GetMode(), pmXor);
  HPEN Given = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
  // SetHandle reads style, width and colour back from the given pen.
  Other.SetHandle(Given);
  EXPECT_EQ(Other.GetStyle(), psDash);
  EXPECT_EQ(Other.GetWidth(), 2);
  EXPECT_EQ(Other.GetColor(), TColor(RGB(1, 2, 3)));
  EXPECT_EQ(Other.GetHandle(), Given);
}

TEST(Brush, HandleByStyle) {
  TBrush B;
  LOGBRUSH Log{};
  struct {
    TBrushStyle Style;
    UINT GdiStyle;
    ULONG_PTR Hatch;
  } const Table[] = {{bsSolid, BS_SOLID, 0},
                     {bsClear, BS_NULL, 0},
                     {bsHorizontal, BS_HATCHED, HS_HORIZONTAL},
                     {bsVertical, BS_HATCHED, HS_VERTICAL},
                     {bsFDiagonal, BS_HATCHED, HS_FDIAGONAL},
                     {bsBDiagonal, BS_HATCHED, HS_BDIAGONAL},
                     {bsCross, BS_HATCHED, HS_CROSS},
                     {bsDiagCross, BS_HATCHED, HS_DIAGCROSS}};
  B.SetColor(clBlue);
  for (const auto& t : Table) {
    B.SetStyle(t.Style);
    ASSERT_EQ(GetObject(B.GetHandle(), sizeof Log, &Log), int(sizeof Log));
    EXPECT_EQ(Log.lbStyle, t.GdiStyle) << int(t.Style);
    // A null brush's colour and hatch fields are not checked; every other style must carry blue
    // and its hatch.
    if (t.GdiStyle != BS_NULL) {
      EXPECT_EQ(Log.lbColor, RGB(0, 0, 255));
      EXPECT_EQ(Log.lbHatch, t.Hatch);
    }
  }
  // A colour makes a clear brush solid.
  B.SetStyle(bsClear);
  B.SetColor(clRed);
  // Setting a colour on a clear brush makes it solid.
  EXPECT_EQ(B.GetStyle(), bsSolid);

  TBitmap Pattern;
  Pattern.SetSize(8, 8);
  int Changes = 0;
  B.OnChange = [&](TObject*) { ++Changes; };
  B.SetBitmap(&Pattern);
  EXPECT_EQ(Changes, 1);
  // Setting a pattern bitmap fires once, resets the colour to white and makes a BS_PATTERN brush.
  EXPECT_EQ(B.GetColor(), clWhite);
  ASSERT_EQ(GetObject(B.GetHandle(), sizeof Log, &Log), int(sizeof Log));
  EXPECT_EQ(Log.lbStyle, BS_PATTERN);

  TBrush Other;
  Other.SetHandle(CreateHatchBrush(HS_CROSS, RGB(0, 255, 0)));
  EXPECT_EQ(Other.GetStyle(), bsCross);
  // RGB(0, 255, 0) read from the hatch brush comes back as clLime, with no pattern bitmap.
  EXPECT_EQ(Other.GetColor(), clLime);
  EXPECT_EQ(Other.GetBitmap(), nullptr);
}

}  // namespace
