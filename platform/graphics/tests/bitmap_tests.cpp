#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/bmp_codec.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "testing/byte_writer.h"
#include "testing/memory_limit.h"
#include "testing/picture_support.h"

using namespace plat;
using namespace ztest;

namespace {

TEST(Bitmap, NewBitmapIsDeviceFormatUntilAFormatIsSet) {
  TDisplayGuard Display;
  // pfDevice bitmaps take the display's depth, so this 32 is the 32 bits per pixel checked below.
  Display.SetBitsPerPixel(32);
  TBitmap B;
  EXPECT_TRUE(B.GetEmpty());
  EXPECT_EQ(B.GetPixelFormat(), pfDevice);
  EXPECT_EQ(B.GetHandleType(), bmDDB);
  B.SetSize(3, 2);
  EXPECT_EQ(B.GetPixelFormat(), pfDevice);
  DIBSECTION Ds{};
  ASSERT_EQ(GetObject(B.GetHandle(), sizeof Ds, &Ds), int(sizeof Ds));
  EXPECT_EQ(Ds.dsBm.bmBitsPixel, 32);
  // With height 2 and bottom-up rows, row 1, the bottom one, starts the pixel memory.
  EXPECT_EQ(B.GetScanLine(1), Ds.dsBm.bmBits);
  // New pixels are white.
  EXPECT_EQ(*static_cast<uint32_t*>(B.GetScanLine(0)) & 0xFFFFFF, 0xFFFFFFu);

  // Switching to a DIB reports the explicit format matching the depth. Asking for pfDevice again
  // goes back to a device bitmap.
  B.SetHandleType(bmDIB);
  EXPECT_EQ(B.GetPixelFormat(), pf32bit);
  EXPECT_EQ(B.GetWidth(), 3);
  B.SetPixelFormat(pfDevice);
  EXPECT_EQ(B.GetPixelFormat(), pfDevice);
  EXPECT_EQ(B.GetHandleType(), bmDDB);
}

TEST(Bitmap, DeviceFormatOnAPaletteDisplayHasTheDisplayPalette) {
  TDisplayGuard Display;
  // An 8-bit display makes pfDevice a palette format, so its 256-entry colour table must equal the
  // palette returned by GetPalette.
  Display.SetBitsPerPixel(8);
  TBitmap B;
  B.SetSize(4, 4);
  EXPECT_EQ(B.GetPixelFormat(), pfDevice);
  EXPECT_FALSE(B.GetMonochrome());
  std::vector<COLORREF> Table = ColorTable(B.GetHandle());
  ASSERT_EQ(Table.size(), 256u);
  EXPECT_EQ(PaletteColors(B.GetPalette()), Table);
  B.SetHandleType(bmDIB);
  EXPECT_EQ(B.GetPixelFormat(), pf8bit);

  // A palette given before the pixels exist becomes their colour table.
  TBitmap C;
  C.SetPalette(MakePalette({RGB(1, 2, 3), RGB(4, 5, 6)}));
  C.SetSize(2, 2);
  Table = ColorTable(C.GetHandle());
  ASSERT_GE(Table.size(), 2u);
  EXPECT_EQ(Table[0], RGB(1, 2, 3));
  EXPECT_EQ(Table[1], RGB(4, 5, 6));
}

TEST(Bitmap, ScanLineLayout) {
  TBitmap B;
  B.SetPixelFormat(pf24bit);
  B.SetSize(5, 3);  // 15 bytes of pixels, 16 per row
  DIBSECTION Ds{};
  ASSERT_EQ(GetObject(B.GetHandle(), sizeof Ds, &Ds), int(sizeof Ds));
  auto* Start = static_cast<uint8_t*>(Ds.dsBm.bmBits);
  // Row 2, the last, starts the memory, and each earlier row lies one 16-byte stride later.
  EXPECT_EQ(B.GetScanLine(2), Start);
  EXPECT_EQ(static_cast<uint8_t*>(B.GetScanLine(1)), Start + 16);
  EXPECT_EQ(static_cast<uint8_t*>(B.GetScanLine(0)), Start + 32);

  // Row 0 is the top row, pixels are blue, green, red.
  B.GetCanvas()->SetPixel(1, 0, RGB(10, 20, 30));
  const auto* Top = static_cast<uint8_t*>(B.GetScanLine(0));
  // Pixel 1 starts at byte 3: blue 30 comes first and red 10 last.
  EXPECT_EQ(Top[3], 30);
  EXPECT_EQ(Top[4], 20);
  EXPECT_EQ(Top[5], 10);
  // Bits written by code show in the next drawing call.
  SetPixel24(B, 4, 2, RGB(1, 2, 3));
  EXPECT_EQ(B.GetCanvas()->GetPixel(4, 2), TColor(RGB(1, 2, 3)));

  // Rows outside 0..Height-1, and any row of an empty bitmap, raise instead of returning a
  // pointer.
  for (int Row : {-1, 3}) EXPECT_THROW(B.GetScanLine(Row), EInvalidGraphicOperation);
  TBitmap Empty;
  EXPECT_THROW(Empty.GetScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, PixelFormatConversions) {
  // Each case draws one row in the From format, converts it to To, then checks raw values and
  // read-back colours. An empty Raw or Colors list skips that check.
  struct TCase {
    TPixelFormat From, To;
    std::vector<TColor> In;      // one row of pixels, set through the canvas
    std::vector<uint32_t> Raw;   // expected raw values after conversion (8 and 1 bit)
    std::vector<TColor> Colors;  // expected colours after conversion
  };
  const TColor Dark = TColor(RGB(40, 40, 40)), Light = TColor(RGB(220, 220, 220));
  // pf1bit splits dark (40) from light (220) into 0 and 1. 4-bit expects table indexes 0, 9 and 15
  // for black, red and white. The 15- and 16-bit colours use channel values that come back
  // unchanged after reduction to fewer bits per channel.
  const std::vector<TCase> Cases = {
      // Black keeps index 0; every other colour, however dark, gets another index.
      {pf24bit,
       pf8bit,
       {clBlack, clWhite, clRed, TColor(RGB(1, 0, 0)), TColor(RGB(0, 0, 1))},
       {},
       {clBlack, clWhite, clRed}},
      {pf24bit, pf1bit, {clBlack, clWhite, Dark, Light}, {0, 1, 0, 1}, {}},
      {pf24bit, pf4bit, {clBlack, clRed, clWhite}, {0, 9, 15}, {clBlack, clRed, clWhite}},
      {pf24bit,
       pf32bit,
       {clBlack, clRed, TColor(RGB(1, 2, 3))},
       {},
       {clBlack, clRed, TColor(RGB(1, 2, 3))}},
      {pf24bit,
       pf15bit,
       {clWhite, clRed, TColor(RGB(8, 16, 255))},
       {},
       {clWhite, clRed, TColor(RGB(8, 16, 255))}},
      {pf24bit,
       pf16bit,
       {clWhite, clLime, TColor(RGB(8, 4, 255))},
       {},
       {clWhite, clLime, TColor(RGB(8, 4, 255))}},
      {pf1bit, pf24bit, {clBlack, clWhite}, {}, {clBlack, clWhite}},
      {pf8bit, pf24bit, {clBlack, clRed, clNavy}, {}, {clBlack, clRed, clNavy}},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(testing::Message() << int(c.From) << " -> " << int(c.To));
    TBitmap B;
    B.SetPixelFormat(c.From);
    B.SetSize(int(c.In.size()), 2);
    for (size_t x = 0; x < c.In.size(); ++x) B.GetCanvas()->SetPixel(int(x), 1, c.In[x]);
    B.SetPixelFormat(c.To);
    EXPECT_EQ(B.GetPixelFormat(), c.To);
    EXPECT_EQ(B.GetHandleType(), bmDIB);
    const auto* Row = static_cast<const uint8_t*>(B.GetScanLine(1));
    for (size_t x = 0; x < c.Raw.size(); ++x) {
      // Pixel x of a 1-bit row is bit 7 - x % 8 of byte x / 8, most significant first. In 4-bit
      // rows, even x takes the high nibble and odd x the low one, so x = 1 is Row[0] & 15.
      uint32_t Raw = c.To == pf1bit   ? (Row[x / 8] >> (7 - x % 8)) & 1
                     : c.To == pf4bit ? (x % 2 ? Row[x / 2] & 15 : Row[x / 2] >> 4)
                                      : Row[x];
      EXPECT_EQ(Raw, c.Raw[x]) << "pixel " << x;
    }
    // In 8 bits only black may take index 0. RGB(1, 0, 0) and RGB(0, 0, 1) must get non-zero
    // indexes, though their colours are not checked.
    if (c.To == pf8bit) {
      EXPECT_EQ(Row[0], 0);
      for (size_t x = 1; x < c.In.size(); ++x) EXPECT_NE(Row[x], 0) << "pixel " << x;
    }
    for (size_t x = 0; x < c.Colors.size(); ++x)
      EXPECT_EQ(B.GetCanvas()->GetPixel(int(x), 1), c.Colors[x]) << "pixel " << x;
  }
}

TEST(Bitmap, OneBitToEightBitKeepsIndexes) {
  TBitmap B;
  B.SetPixelFormat(pf1bit);
  B.SetSize(9, 1);
  *static_cast<uint8_t*>(B.GetScanLine(0)) = 0xB4;  // 1011 0100
  // Pixel 8 is the top bit of the second byte. Conversion copies each bit as an index and keeps
  // black and white as entries 0 and 1.
  static_cast<uint8_t*>(B.GetScanLine(0))[1] = 0x80;
  B.SetPixelFormat(pf8bit);
  const auto* Row = static_cast<const uint8_t*>(B.GetScanLine(0));
  EXPECT_EQ(std::vector<uint8_t>(Row, Row + 9), (std::vector<uint8_t>{1, 0, 1, 1, 0, 1, 0, 0, 1}));
  std::vector<COLORREF> Table = ColorTable(B.GetHandle());
  ASSERT_GE(Table.size(), 2u);
  EXPECT_EQ(Table[0], RGB(0, 0, 0));
  EXPECT_EQ(Table[1], RGB(255, 255, 255));
}

TEST(Bitmap, PixelFormatOnEmptyAndTinyBitmaps) {
  const TPixelFormat All[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice};
  for (TPixelFormat f : All) {
    TBitmap Empty;
    // An empty bitmap only records the format, and SetSize then builds pixels in that format.
    EXPECT_NO_THROW(Empty.SetPixelFormat(f));
    EXPECT_TRUE(Empty.GetEmpty());
    EXPECT_EQ(Empty.GetPixelFormat(), f);
    Empty.SetSize(2, 2);  // the recorded format is used
    EXPECT_EQ(Empty.GetPixelFormat(), f);
  }
  TBitmap Tiny;
  Tiny.SetSize(1, 1);
  for (TPixelFormat f : All) {
    Tiny.SetPixelFormat(f);
    EXPECT_EQ(Tiny.GetPixelFormat(), f);
    // Even a 1 x 1 bitmap, whose 1- and 4-bit row uses part of one byte, must give a scan line in
    // every format.
    EXPECT_NO_THROW(Tiny.GetScanLine(0));
  }
  // pfCustom is refused with EInvalidGraphic, unlike the eight formats above.
  EXPECT_THROW(Tiny.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(Bitmap, ResizeKeepsTheTopLeftPixels) {
  for (TPixelFormat f : {pf1bit, pf8bit, pf24bit}) {
    SCOPED_TRACE(int(f));
    TBitmap B;
    B.SetPixelFormat(f);
    B.SetSize(11, 5);
    // Black wherever (3x + y) % 4 == 0, e.g. (0,0), (1,1) and (2,2), and white elsewhere, so a
    // shift of one pixel would show.
    auto Color = [](int x, int y) { return (x * 3 + y) % 4 == 0 ? clBlack : clWhite; };
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 11; ++x) B.GetCanvas()->SetPixel(x, y, Color(x, y));
    HBITMAP Handle = B.GetHandle();
    // Growing to 9 x 7 drops columns 9 and 10, keeps rows 0-4 and adds white rows 5 and 6.
    B.SetSize(9, 7);
    EXPECT_EQ(B.GetHandle(), Handle);  // rebuilt under the same handle
    EXPECT_EQ(B.GetPixelFormat(), f);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(B.GetCanvas()->GetPixel(x, y), y < 5 ? Color(x, y) : clWhite) << x << "," << y;
    // Shrinking to 3 x 2 keeps the top-left 3 x 2 of the pattern.
    B.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(B.GetCanvas()->GetPixel(x, y), Color(x, y));
  }
}

TEST(Bitmap, ResizeToNothingAndBack) {
  TBitmap B;
  B.SetPixelFormat(pf8bit);
  B.SetSize(4, 4);
  // Width 0 frees the pixels but keeps height 4 and the 8-bit format, so setting width 2 again
  // gives a non-empty pf8bit bitmap.
  B.SetWidth(0);
  EXPECT_TRUE(B.GetEmpty());
  EXPECT_EQ(B.GetHandle(), nullptr);
  EXPECT_EQ(B.GetHeight(), 4);
  B.SetWidth(2);
  EXPECT_FALSE(B.GetEmpty());
  EXPECT_EQ(B.GetPixelFormat(), pf8bit);
  // A negative width and 2^20 x 2^20 = 2^40 pixels both raise EOutOfResources.
  EXPECT_THROW(B.SetSize(-1, 2), EOutOfResources);
  EXPECT_THROW(B.SetSize(1 << 20, 1 << 20), EOutOfResources);
  EXPECT_EQ(B.GetWidth(), 2);  // a failed resize changes nothing
}

TEST(Bitmap, PaletteMadeFromTheColourTableStaysTheBitmaps) {
  HPALETTE Got;
  {
    TBitmap B;
    B.SetPixelFormat(pf8bit);
    B.SetSize(2, 2);
    // The palette is built from the 8-bit colour table when first asked for, and asking again
    // returns the same handle. The bitmap owns it, so GetObjectType reports 0 after the scope.
    Got = B.GetPalette();
    ASSERT_NE(Got, nullptr);
    EXPECT_EQ(PaletteColors(Got), ColorTable(B.GetHandle()));
    EXPECT_EQ(B.GetPalette(), Got);
  }
  EXPECT_EQ(GetObjectType(Got), 0u);  // freed with the bitmap
}

TEST(Bitmap, SettingAPaletteHandsItOver) {
  HPALETTE Given = MakePalette({RGB(255, 0, 0), RGB(0, 255, 0)});
  {
    TBitmap B;
    B.SetPixelFormat(pf8bit);
    B.SetSize(2, 1);
    // Pixel 0 takes index 1 and pixel 1 index 0, so with the new palette they read as its second
    // (lime) and first (red) entries.
    auto* Row = static_cast<uint8_t*>(B.GetScanLine(0));
    Row[0] = 1;
    Row[1] = 0;
    int Changes = 0;
    B.OnChange = [&](TObject*) { ++Changes; };
    // SetPalette fires OnChange once, marks the palette modified and takes ownership, so Given is
    // freed together with B.
    B.SetPalette(Given);
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(B.GetPaletteModified());
    EXPECT_EQ(B.GetPalette(), Given);
    // Pixels keep their indexes and show the new colours.
    EXPECT_EQ(B.GetCanvas()->GetPixel(0, 0), clLime);
    EXPECT_EQ(B.GetCanvas()->GetPixel(1, 0), clRed);
  }
  EXPECT_EQ(GetObjectType(Given), 0u);

  // A true-colour bitmap keeps the palette as given; releasing takes it back.
  HPALETTE Kept = MakePalette({RGB(1, 1, 1)});
  {
    TBitmap B;
    MakeBitmap24(B, 2, 2);
    // A bitmap without a colour table holds the palette as given. ReleasePalette returns it and
    // gives up ownership, so Kept survives B and the test deletes it.
    B.SetPalette(Kept);
    EXPECT_EQ(B.GetPalette(), Kept);
    EXPECT_EQ(B.ReleasePalette(), Kept);
    EXPECT_EQ(B.GetPalette(), nullptr);
  }
  EXPECT_EQ(GetObjectType(Kept), DWORD(OBJ_PAL));
  DeleteObject(Kept);
}

TEST(Bitmap, TrueColourToPaletteFormatUsesTheBitmapsPalette) {
  TBitmap B;
  MakeBitmap24(B, 3, 1, clBlack);
  SetPixel24(B, 1, 0, TColor(RGB(250, 10, 10)));
  SetPixel24(B, 2, 0, TColor(RGB(10, 10, 240)));
  // Each pixel takes the nearest palette entry: black index 2, the reddish pixel index 1, the
  // bluish one index 0.
  B.SetPalette(MakePalette({RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 0, 0)}));
  B.SetPixelFormat(pf8bit);
  const auto* Row = static_cast<const uint8_t*>(B.GetScanLine(0));
  EXPECT_EQ(std::vector<uint8_t>(Row, Row + 3), (std::vector<uint8_t>{2, 1, 0}));
}

TEST(Bitmap, AssignCopiesPixelsFormatPaletteAndTransparency) {
  TBitmap Source;
  Source.SetPixelFormat(pf8bit);
  Source.SetSize(3, 2);
  // Index 2 at (2, 1) shows RGB(3, 2, 1). Setting a transparent colour switches the mode to
  // tmFixed, which Assign must carry over.
  Source.SetPalette(MakePalette({RGB(9, 8, 7), RGB(6, 5, 4), RGB(3, 2, 1)}));
  static_cast<uint8_t*>(Source.GetScanLine(1))[2] = 2;
  Source.SetTransparent(true);
  Source.SetTransparentColor(TColor(RGB(6, 5, 4)));

  TBitmap Copy;
  int Changes = 0;
  Copy.OnChange = [&](TObject*) { ++Changes; };
  Copy.Assign(&Source);
  EXPECT_GE(Changes, 1);
  EXPECT_EQ(Copy.GetPixelFormat(), pf8bit);
  EXPECT_EQ(Copy.GetWidth(), 3);
  EXPECT_EQ(Copy.GetHeight(), 2);
  // Handle and palette are new objects with equal content, not shared with Source.
  EXPECT_NE(Copy.GetHandle(), Source.GetHandle());
  EXPECT_EQ(static_cast<uint8_t*>(Copy.GetScanLine(1))[2], 2);
  EXPECT_NE(Copy.GetPalette(), Source.GetPalette());
  EXPECT_EQ(PaletteColors(Copy.GetPalette()), PaletteColors(Source.GetPalette()));
  EXPECT_TRUE(Copy.GetTransparent());
  EXPECT_EQ(Copy.GetTransparentMode(), tmFixed);
  EXPECT_EQ(Copy.GetTransparentColor(), TColor(RGB(6, 5, 4)));
  // The copy is independent.
  static_cast<uint8_t*>(Copy.GetScanLine(1))[2] = 1;
  EXPECT_EQ(static_cast<uint8_t*>(Source.GetScanLine(1))[2], 2);

  TBitmap Device;
  Device.SetSize(2, 2);
  // Assigning a device bitmap brings back pfDevice. Nil empties the copy and resets its format to
  // pfDevice.
  Copy.Assign(&Device);
  EXPECT_EQ(Copy.GetPixelFormat(), pfDevice);
  Copy.Assign(nullptr);
  EXPECT_TRUE(Copy.GetEmpty());
  EXPECT_EQ(Copy.GetPixelFormat(), pfDevice);
}

TEST(Bitmap, WrappedHandleIsKeptAndReleasedAlive) {
  // A monochrome device bitmap from 16-bit aligned rows.
  const uint8_t Bits[] = {0xA0, 0, 0x50, 0, 0xF0, 0};
  // Rows are 2 bytes each. Row 1's 0x50 gives pixels 0, 1, 0, 1, as checked after the conversion.
  HBITMAP h = CreateBitmap(4, 3, 1, 1, Bits);
  ASSERT_NE(h, nullptr);
  {
    TBitmap B;
    B.SetHandle(h);
    EXPECT_EQ(B.GetHandle(), h);
    EXPECT_EQ(B.GetWidth(), 4);
    EXPECT_EQ(B.GetHeight(), 3);
    EXPECT_EQ(B.GetPixelFormat(), pfDevice);
    EXPECT_TRUE(B.GetMonochrome());
    EXPECT_EQ(*static_cast<uint8_t*>(B.GetScanLine(0)) & 0xF0, 0xA0);
    EXPECT_EQ(*static_cast<uint8_t*>(B.GetScanLine(2)) & 0xF0, 0xF0);
    // Converting keeps the handle; the mask values 0 and 1 stay.
    B.SetPixelFormat(pf8bit);
    EXPECT_EQ(B.GetHandle(), h);
    const auto* Row = static_cast<const uint8_t*>(B.GetScanLine(1));
    EXPECT_EQ(std::vector<uint8_t>(Row, Row + 4), (std::vector<uint8_t>{0, 1, 0, 1}));
    // ReleaseHandle gives h back and empties B. h therefore outlives B, still 4 wide but now 8
    // bits per pixel from the conversion.
    EXPECT_EQ(B.ReleaseHandle(), h);
    EXPECT_TRUE(B.GetEmpty());
  }
  BITMAP Bm{};
  ASSERT_EQ(GetObject(h, sizeof Bm, &Bm), int(sizeof Bm));
  EXPECT_EQ(Bm.bmBitsPixel, 8);
  EXPECT_EQ(Bm.bmWidth, 4);
  EXPECT_TRUE(DeleteObject(h));
}

TEST(Bitmap, WrappedDibSectionIsUsedAsItIs) {
  BITMAPINFO Info{};
  Info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* Bits = nullptr;
  // biHeight 2 is positive, so rows are bottom-up and row 1 starts at Bits.
  HBITMAP h = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
  TBitmap B;
  B.SetHandle(h);
  EXPECT_EQ(B.GetPixelFormat(), pf24bit);
  EXPECT_EQ(B.GetHandleType(), bmDIB);
  EXPECT_EQ(B.GetScanLine(1), Bits);

  TBitmap Other;
  // A brush handle is no bitmap and raises EInvalidGraphic.
  EXPECT_THROW(Other.SetHandle(reinterpret_cast<HBITMAP>(CreateSolidBrush(0))), EInvalidGraphic);
  // A device bitmap to rebuild cannot be taken while a DC holds it.
  HBITMAP Held = CreateBitmap(2, 2, 1, 1, nullptr);
  HDC Dc = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, Held);
  EXPECT_THROW(Other.SetHandle(Held), EInvalidGraphicOperation);
  EXPECT_TRUE(Other.GetEmpty());
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  DeleteObject(Held);
}

TEST(Bitmap, HandleDeletedBehindItsBackActsEmpty) {
  TBitmap B;
  MakeBitmap24(B, 2, 2);
  // Once its handle is deleted behind its back, B acts empty: scan lines raise, there is no mask,
  // the transparent colour is clNone and a save writes 0 bytes.
  ASSERT_TRUE(DeleteObject(B.GetHandle()));
  EXPECT_THROW(B.GetScanLine(0), EInvalidGraphicOperation);
  EXPECT_EQ(B.GetMaskHandle(), nullptr);
  EXPECT_EQ(B.GetTransparentColor(), clNone);
  TMemoryStream S;
  B.SaveToStream(&S);
  EXPECT_EQ(S.GetSize(), 0);
  B.SetSize(3, 3);  // new pixels replace the dead ones
  EXPECT_EQ(Pixel24(B, 2, 2), clWhite);
}

TEST(Bitmap, CanvasDrawingFiresOnChangeAndIsVisibleAtOnce) {
  TBitmap B;
  MakeBitmap24(B, 4, 4);
  std::vector<TObject*> Senders;
  B.OnChange = [&](TObject* Sender) { Senders.push_back(Sender); };
  TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetColor(clRed);
  // Each drawing call fires OnChange once with the bitmap as sender, and its pixels can be read
  // through the scan lines at once. SetModified(true) fires a third time.
  C->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(Pixel24(B, 1, 1), clRed);
  EXPECT_EQ(Pixel24(B, 2, 2), clWhite);
  C->SetPixel(3, 3, clBlue);
  EXPECT_EQ(Pixel24(B, 3, 3), clBlue);
  EXPECT_EQ(Senders, (std::vector<TObject*>{&B, &B}));
  B.SetModified(true);
  EXPECT_EQ(Senders.size(), 3u);
}

TEST(Bitmap, DrawingOnABitmapHeldByAnotherContextRaisesInsteadOfVanishing) {
  TBitmap B;
  MakeBitmap24(B, 4, 4);
  int Changes = 0;
  B.OnChange = [&](TObject*) { ++Changes; };
  HDC Other = CreateCompatibleDC(nullptr);
  // While another DC holds the handle, drawing raises EInvalidGraphicOperation and OnChange stays
  // silent.
  HGDIOBJ Old = SelectObject(Other, B.GetHandle());
  ASSERT_NE(Old, nullptr);
  B.GetCanvas()->GetBrush()->SetColor(clRed);
  EXPECT_THROW(B.GetCanvas()->FillRect(Rect(0, 0, 2, 2)), EInvalidGraphicOperation);
  EXPECT_EQ(Changes, 0);
  SelectObject(Other, Old);
  DeleteDC(Other);
  // Once free again the canvas draws on the bitmap itself.
  B.GetCanvas()->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(Pixel24(B, 1, 1), clRed);
  EXPECT_EQ(Changes, 1);
}

TEST(Bitmap, MaskAndTransparentDrawing) {
  TBitmap B;
  MakeBitmap24(B, 3, 2, clGreen);
  SetPixel24(B, 0, 1, clRed);  // bottom-left: the automatic transparent colour
  SetPixel24(B, 2, 0, clRed);
  EXPECT_EQ(B.GetTransparentMode(), tmAuto);
  EXPECT_EQ(B.GetTransparentColor(), clRed);
  // Reads the mask one bit per pixel, most significant first, by wrapping its handle in a
  // throwaway TBitmap. ReleaseHandle stops the wrapper from freeing the mask.
  auto MaskBits = [&] {
    TBitmap M;
    M.SetHandle(B.GetMaskHandle());
    std::vector<int> Out;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        Out.push_back((static_cast<uint8_t*>(M.GetScanLine(y))[0] >> (7 - x)) & 1);
    M.ReleaseHandle();
    return Out;
  };
  // Mask bits are 1 on transparent pixels. The red pixels at (2, 0) and (0, 1) give rows 0 0 1 and
  // 1 0 0, and fixing green inverts both.
  EXPECT_EQ(MaskBits(), (std::vector<int>{0, 0, 1, 1, 0, 0}));
  B.SetTransparentColor(clGreen);
  EXPECT_EQ(B.GetTransparentMode(), tmFixed);
  EXPECT_EQ(MaskBits(), (std::vector<int>{1, 1, 0, 0, 1, 1}));

  // Drawing a transparent bitmap leaves the destination under its
  // transparent pixels.
  TBitmap Dest;
  MakeBitmap24(Dest, 3, 2, clYellow);
  B.SetTransparent(true);
  // With green transparent, the yellow under (0, 0) stays and the red pixels are copied over.
  Dest.GetCanvas()->Draw(0, 0, &B);
  EXPECT_EQ(Pixel24(Dest, 0, 0), clYellow);
  EXPECT_EQ(Pixel24(Dest, 2, 0), clRed);
  EXPECT_EQ(Pixel24(Dest, 0, 1), clRed);
  // Returning to tmAuto gives red again, the colour of the bottom-left pixel.
  B.SetTransparentMode(tmAuto);
  EXPECT_EQ(B.GetTransparentColor(), clRed);

  // A mask handle someone converted is made anew.
  HBITMAP Mask = B.GetMaskHandle();
  {
    TBitmap M;
    M.SetHandle(Mask);
    // Converting the wrapped mask to 8 bits rebuilds it under the same handle. B's next
    // GetMaskHandle must still return a 1-bit mask.
    M.SetPixelFormat(pf8bit);
    M.ReleaseHandle();
  }
  HBITMAP Again = B.GetMaskHandle();
  BITMAP Bm{};
  GetObject(Again, sizeof Bm, &Bm);
  EXPECT_EQ(Bm.bmBitsPixel, 1);
  // ReleaseMaskHandle hands the mask to the caller, who deletes it.
  EXPECT_EQ(B.ReleaseMaskHandle(), Again);
  EXPECT_TRUE(DeleteObject(Again));
}

TEST(Bitmap, StreamRoundTripsThroughTheBmpCodec) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(f));
    TBitmap B;
    B.SetPixelFormat(f);
    B.SetSize(5, 3);
    B.GetCanvas()->SetPixel(0, 0, clBlack);
    B.GetCanvas()->SetPixel(4, 2, clBlack);
    B.GetCanvas()->SetPixel(2, 1, clRed);
    TMemoryStream S;
    // Each format is written as a BMP stream starting with 'B' 'M'. Loading it back reads to the
    // stream's end and restores format, size, pixels and, for formats of up to 8 bits, the
    // palette.
    B.SaveToStream(&S);
    const auto* Head = static_cast<const uint8_t*>(S.GetMemory());
    EXPECT_EQ(Head[0], 'B');
    EXPECT_EQ(Head[1], 'M');
    S.SetPosition(0);
    TBitmap L;
    L.LoadFromStream(&S);
    EXPECT_EQ(S.GetPosition(), S.GetSize());
    EXPECT_EQ(L.GetPixelFormat(), f);
    EXPECT_EQ(L.GetWidth(), 5);
    EXPECT_EQ(L.GetHeight(), 3);
    // Counts the bytes of pixel data in a 5-pixel row, without padding: 24 bits gives (120 + 7) /
    // 8 = 15 and 4 bits gives (20 + 7) / 8 = 3. pf15bit and pf16bit fall to the 16-bit branch
    // through the enum's order.
    const int RowBytes = (5 * (f == pf1bit    ? 1
                               : f == pf4bit  ? 4
                               : f == pf8bit  ? 8
                               : f <= pf16bit ? 16
                               : f == pf24bit ? 24
                                              : 32) +
                          7) /
                         8;
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(std::memcmp(B.GetScanLine(y), L.GetScanLine(y), size_t(RowBytes)), 0) << y;
    if (f <= pf8bit) {
      EXPECT_EQ(PaletteColors(L.GetPalette()), PaletteColors(B.GetPalette()));
    }
    EXPECT_TRUE(L.Equals(&B));
  }
}

TEST(Bitmap, StreamEdgeCases) {
  TBitmap Empty;
  TMemoryStream S;
  // An empty bitmap writes nothing. Loading from a stream with no bytes left then empties B
  // instead of raising.
  Empty.SaveToStream(&S);
  EXPECT_EQ(S.GetSize(), 0);

  TBitmap B;
  MakeBitmap24(B, 2, 2);
  B.LoadFromStream(&S);  // nothing left to read: an empty bitmap
  EXPECT_TRUE(B.GetEmpty());

  // A device-format bitmap saves its pixels as they are.
  TDisplayGuard Display;
  Display.SetBitsPerPixel(32);
  TBitmap D;
  D.SetSize(2, 1);
  // D has no explicit format, so on the 32-bit display its pixels are saved as they are and load
  // back as pf32bit.
  D.SaveToStream(&S);
  S.SetPosition(0);
  B.LoadFromStream(&S);
  EXPECT_EQ(B.GetPixelFormat(), pf32bit);
}

TEST(Bitmap, HostileBmpLeavesTheBitmapUnchanged) {
  TBitmap Good;
  MakeBitmap24(Good, 4, 3, clRed);
  TMemoryStream Valid;
  Good.SaveToStream(&Valid);
  const auto* Bytes = static_cast<const uint8_t*>(Valid.GetMemory());
  // Each hostile case is the bytes of a valid 4 x 3 24-bit file, patched or cut.
  const std::vector<uint8_t> ValidBytes(Bytes, Bytes + Valid.GetSize());

  auto Patched = [&](size_t Offset, std::vector<uint8_t> With) {
    std::vector<uint8_t> v = ValidBytes;
    std::copy(With.begin(), With.end(), v.begin() + std::ptrdiff_t(Offset));
    return v;
  };
  // Run-length codes of a 4 x 2 picture whose first run passes its row's
  // end: refused once the pixels are being written.
  TByteWriter Rle;
  // A BI_RLE8 file built field by field: 4 x 2 pixels, 8 bits and two colour entries. The data
  // offset 14 + 40 + 8 covers the file header, the info header and the two 4-byte entries.
  Rle.U16(0x4D42).U32(0).U32(0).U32(14 + 40 + 8);
  Rle.U32(40).U32(4).U32(2).U16(1).U16(8).U32(BI_RLE8).U32(0).U32(0).U32(0).U32(2).U32(0);
  Rle.U32(0).U32(0xFFFFFF).U8(9).U8(1).U8(0).U8(1);
  const std::vector<std::vector<uint8_t>> Hostile = {
      std::vector<uint8_t>(ValidBytes.begin(), ValidBytes.begin() + 30),  // cut in the header
      std::vector<uint8_t>(ValidBytes.begin(), ValidBytes.end() - 8),     // rows missing
      Patched(18, {0xFF, 0xFF, 0xFF, 0x7F}),                              // absurd width
      Patched(10, {0xFF, 0xFF, 0, 0}),                                    // pixels beyond the data
      Patched(0, {'X', 'Y'}),                                             // not a BMP
      Rle.B,                                                              // a run past its row
  };
  for (size_t i = 0; i < Hostile.size(); ++i) {
    SCOPED_TRACE(i);
    TBitmap B;
    B.SetPixelFormat(pf8bit);
    B.SetSize(2, 2);
    // Marks the target with index 7 so that any partial write would show.
    static_cast<uint8_t*>(B.GetScanLine(0))[0] = 7;
    HBITMAP Handle = B.GetHandle();
    int Changes = 0;
    B.OnChange = [&](TObject*) { ++Changes; };
    TMemoryStream S;
    S.WriteBuffer(Hostile[i].data(), int32_t(Hostile[i].size()));
    S.SetPosition(0);
    const DWORD Bitmaps = GetLiveObjectCount(OBJ_BITMAP);
    // Every case must raise EInvalidGraphic, fire no OnChange and leave handle, format, size and
    // marker pixel as they were.
    EXPECT_THROW(B.LoadFromStream(&S), EInvalidGraphic);
    EXPECT_EQ(GetLiveObjectCount(OBJ_BITMAP), Bitmaps);  // none made for it is left
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(B.GetHandle(), Handle);
    EXPECT_EQ(B.GetPixelFormat(), pf8bit);
    EXPECT_EQ(B.GetWidth(), 2);
    EXPECT_EQ(static_cast<uint8_t*>(B.GetScanLine(0))[0], 7);
  }
}

// Memory running out while a picture loads raises EOutOfMemory and leaves
// the bitmap as it was: a plain image whose bytes are all in the stream,
// and a run-length image whose few codes expand to 16 M pixels.
TEST(Bitmap, RunningOutOfMemoryWhileLoadingRaisesOutOfMemory) {
  if (!AddressSpaceLimitWorks()) GTEST_SKIP() << "sanitizer allocators ignore address-space limits";
  // 4000 x 2000 pixels at 3 bytes each is 24,000,000 bytes, well beyond the limit used below.
  const std::vector<uint8_t> Plain = EncodeBmp(MakeDibImage(4000, 2000, 24));  // 24 MB
  TByteWriter Rle;
  Rle.U16(0x4D42).U32(0).U32(0).U32(14 + 40 + 8);
  // A 4096 x 4096 8-bit run-length file: a few bytes of codes that need 16,777,216 bytes of
  // pixels.
  Rle.U32(40).U32(4096).U32(4096).U16(1).U16(8).U32(BI_RLE8).U32(0).U32(0).U32(0).U32(2).U32(0);
  Rle.U32(0).U32(0xFFFFFF).U8(0).U8(1);
  const std::vector<uint8_t>& RleFile = Rle.B;
  for (const std::vector<uint8_t>* File : {&Plain, &RleFile}) {
    TMemoryStream S;
    S.WriteBuffer(File->data(), int32_t(File->size()));
    S.SetPosition(0);
    // 8 << 20 is 8,388,608 bytes of address space. The lambda returns 0 when EOutOfMemory leaves
    // width, format and marker intact, 1 when the load succeeds and 2 when the bitmap was changed.
    const int Status = RunWithAddressSpaceLimit(8 << 20, [&] {
      TBitmap B;
      B.SetPixelFormat(pf8bit);
      B.SetSize(2, 2);
      static_cast<uint8_t*>(B.GetScanLine(0))[0] = 7;
      try {
        B.LoadFromStream(&S);
      } catch (const EOutOfMemory&) {
        const bool Kept = B.GetWidth() == 2 && B.GetPixelFormat() == pf8bit &&
                          static_cast<uint8_t*>(B.GetScanLine(0))[0] == 7;
        return Kept ? 0 : 2;
      }
      return 1;
    });
    EXPECT_EQ(Status, 0) << (File == &Plain ? "plain" : "RLE")
                         << ": 1 loaded, 2 bitmap changed, 123 another exception";
  }
}

TEST(Bitmap, LoadsAnImageMadeByTheCodec) {
  TDibImage Dib = MakeDibImage(2, 2, 8);
  // RGBQUAD entries are blue, green, red, reserved, so entry 1 is pure blue.
  Dib.Colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 0, 0, 0}};  // black, blue
  Dib.Header.biClrUsed = 2;
  Dib.Row(1)[1] = 1;  // top row, right pixel
  std::vector<uint8_t> File = EncodeBmp(Dib);
  TMemoryStream S;
  S.WriteBuffer(File.data(), int32_t(File.size()));
  S.SetPosition(0);
  TBitmap B;
  B.LoadFromStream(&S);
  EXPECT_EQ(B.GetPixelFormat(), pf8bit);
  EXPECT_EQ(B.GetCanvas()->GetPixel(1, 0), clBlue);
  EXPECT_EQ(B.GetCanvas()->GetPixel(0, 1), clBlack);
}

TEST(Bitmap, ClipboardFormat) {
  TBitmap B;
  MakeBitmap24(B, 2, 1, clNavy);
  Word Format = 0;
  HANDLE Data = nullptr;
  HPALETTE Palette = nullptr;
  // Saving gives CF_BITMAP and a new bitmap handle, not B's own.
  B.SaveToClipboardFormat(Format, Data, Palette);
  EXPECT_EQ(Format, CF_BITMAP);
  ASSERT_NE(Data, nullptr);
  EXPECT_NE(Data, static_cast<HANDLE>(B.GetHandle()));

  TBitmap L;
  // Loading copies from Data and leaves it with the caller, which deletes it afterwards.
  L.LoadFromClipboardFormat(Format, Data, Palette);
  EXPECT_EQ(L.GetWidth(), 2);
  EXPECT_EQ(Pixel24(L, 1, 0), clNavy);
  EXPECT_EQ(GetObjectType(Data), DWORD(OBJ_BITMAP));  // the clipboard keeps its data
  DeleteObject(Data);
  // A format other than CF_BITMAP, or a null data handle, raises EInvalidGraphic and leaves L at
  // width 2.
  EXPECT_THROW(L.LoadFromClipboardFormat(CF_BITMAP + 1, Data, nullptr), EInvalidGraphic);
  EXPECT_THROW(L.LoadFromClipboardFormat(CF_BITMAP, nullptr, nullptr), EInvalidGraphic);
  EXPECT_EQ(L.GetWidth(), 2);
}

TEST(Bitmap, MonochromeAndHandleTypeSwitches) {
  TBitmap B;
  MakeBitmap24(B, 2, 1, clBlack);
  SetPixel24(B, 1, 0, clWhite);
  // Making the bitmap monochrome turns it into a device bitmap.
  B.SetMonochrome(true);
  EXPECT_TRUE(B.GetMonochrome());
  EXPECT_EQ(B.GetHandleType(), bmDDB);
  EXPECT_EQ(B.GetPixelFormat(), pfDevice);
  EXPECT_EQ(B.GetTransparentColor(), clWhite);
  B.SetHandleType(bmDIB);
  EXPECT_EQ(B.GetPixelFormat(), pf1bit);
  // In the 1-bit DIB the top two bits are pixels 0 and 1: black 0, then white 1, so the byte
  // shifted right by 6 is 1.
  EXPECT_EQ(*static_cast<uint8_t*>(B.GetScanLine(0)) >> 6, 1);
  // Leaving monochrome keeps both pixels' colours.
  B.SetMonochrome(false);
  EXPECT_FALSE(B.GetMonochrome());
  EXPECT_EQ(B.GetCanvas()->GetPixel(1, 0), clWhite);
  EXPECT_EQ(B.GetCanvas()->GetPixel(0, 0), clBlack);
}

}  // namespace
