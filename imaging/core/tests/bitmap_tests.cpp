/*
 * Tests TPxBitmap in its three storage places (memory, temporary file, platform bitmap): the
 * threshold that decides the place, row read-back, Fill and the Full flag, resizing, rectangle
 * copies, Assign, changing place, attaching a caller's TBitmap, failed allocation, MoveContentsTo
 * and per-kind pixel colours. Most tests loop over AllPlaces and build bitmaps with NewBitmap.
 * Tests that can touch files declare a TTempFolder first, so it is destroyed after every bitmap in
 * the test. Pixels come from PaintPattern8, so an expected byte can be worked out from its
 * coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging_core_test_support.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"

using namespace imaging;

namespace {

constexpr TPxStorageKind AllPlaces[] = {iskMemory, iskTempFile, iskPlatformBitmap};

// An empty bitmap that will store its pixels in Place.
std::unique_ptr<TPxBitmap> NewBitmap(TPxStorageKind Place) {
  // The threshold is set before the place, so a temp-file request lands in a file for any image
  // over one byte; StorageFollowsTheThreshold shows a small image with a larger threshold going to
  // memory instead.
  auto b = std::make_unique<TPxBitmap>();
  if (Place == iskTempFile) b->SetMemoryThreshold(1);
  b->SetLocation(Place);
  return b;
}

// Pixel (x, y) of an 8-bit image: y * 16 + x + 1.
void PaintPattern8(TPxBitmap& B) {
  for (Integer y = 0; y < B.GetHeight(); ++y) {
    Byte* Row = B.GetScanline(y);
    for (Integer x = 0; x < B.GetWidth(); ++x) Row[x] = Byte(y * 16 + x + 1);
  }
}

// Reads byte X of row Y, which is pixel X only for 8-bit kinds; on a 1-bit image At(b, 0, 0) holds
// the first eight pixels.
Byte At(TPxBitmap& B, Integer X, Integer Y) { return B.GetScanline(Y)[X]; }

}  // namespace

TEST(PxBitmap, StorageFollowsTheThreshold) {
  TTempFolder Dir;
  struct {
    TPxStorageKind Start;
    uint64_t Threshold;
    Integer Width, Height;  // 8-bit grey: row length = width when a multiple of 4
    TPxStorageKind Result;
  } Cases[] = {
      {iskTempFile, 1000, 10, 10, iskMemory},    // the default start, small image
      {iskMemory, 1000, 100, 100, iskTempFile},  // above the threshold
      {iskMemory, 1000, 100, 10, iskMemory},     // exactly the threshold: stays
      {iskTempFile, 1000, 100, 10, iskTempFile},
  };
  // The cases show that an image above the threshold goes to a file, a smaller one to memory, and
  // one of exactly the threshold (100 x 10 = 1,000 bytes) keeps its start place.
  for (auto& c : Cases) {
    TPxBitmap b;
    b.SetMemoryThreshold(c.Threshold);
    b.SetLocation(c.Start);
    b.Allocate(c.Width, c.Height, pxpk8Gray);
    EXPECT_EQ(b.GetLocation(), c.Result) << c.Width << "x" << c.Height << " from " << int(c.Start);
    // b lives only for one pass of the loop, so at most one file exists at a time.
    EXPECT_EQ(Dir.Count(), c.Result == iskTempFile ? 1 : 0);
  }
  EXPECT_EQ(Dir.Count(), 0);  // freed bitmaps leave no file

  // A file that cannot be created: the pixels go to memory.
  TTempFolder::WriteFile(Dir / "plain", "x");
  // The folder path runs through a plain file, so no temporary file can be created beneath it.
  SetPxTempFolder(Dir / "plain/sub");
  TPxBitmap b;
  b.SetMemoryThreshold(1);
  b.Allocate(64, 64, pxpk24RGB);
  EXPECT_EQ(b.GetLocation(), iskMemory);
  // The image is 24-bit, so the pattern fills only the first 64 bytes of each row; byte 3 of row 2
  // is 2 * 16 + 3 + 1 = 36.
  PaintPattern8(b);
  EXPECT_EQ(At(b, 3, 2), 2 * 16 + 4);
}

TEST(PxBitmap, RowsReadBackTopDownInEveryPlace) {
  TTempFolder Dir;
  for (TPxStorageKind Place : AllPlaces) {
    auto b = NewBitmap(Place);
    // File rows of over 64 MB lie in more than one mapped window.
    const Integer w = 4000, h = Place == iskTempFile ? 17000 : 600;
    b->Allocate(w, h, pxpk8Gray);
    ASSERT_EQ(b->GetLocation(), Place);
    for (Integer y = 0; y < h; ++y) std::memset(b->GetScanline(y), Byte(y * 7), size_t(w));
    // Rows are read back from last to first, the reverse of the order they were written in.
    for (Integer y = h - 1; y >= 0; --y) {
      Byte* Row = b->GetScanline(y);
      ASSERT_EQ(Row[0], Byte(y * 7)) << int(Place) << " row " << y;
      ASSERT_EQ(Row[w - 1], Byte(y * 7)) << int(Place) << " row " << y;
    }
    if (Place == iskPlatformBitmap) {
      // Row 5 holds 5 * 7 = 35; this shows that the bitmap's row y and the platform bitmap's
      // scanline y are the same row.
      EXPECT_EQ(static_cast<Byte*>(b->GetTBitmap()->GetScanLine(5))[0], Byte(35));
    }
  }
}

TEST(PxBitmap, FillSetsFullForTheLargestValue) {
  DWORD Face = GetSysColor(COLOR_BTNFACE);
  struct {
    TPxPixelKind Kind;
    Integer Value;
    std::vector<Byte> FirstBytes;
    bool Full;
  } Cases[] = {
      {pxpk1Bit, 1, {255, 255, 255, 255}, true},  // padding included
      {pxpk1Bit, 0, {0, 0, 0, 0}, false},
      {pxpk8Gray, 254, {254, 254}, false},
      {pxpk8Palette, 255, {255, 255}, true},
      {pxpk16Gray, 65535, {255, 255, 255, 255}, true},
      {pxpk16Gray, 0x1234, {0x34, 0x12, 0x34, 0x12}, false},
      {pxpk24RGB, clWhite, {255, 255, 255, 255}, true},
      {pxpk24RGB, 0x030201, {3, 2, 1, 3}, false},
      {pxpk24RGB, clBtnFace, {Byte(Face >> 16), Byte(Face >> 8), Byte(Face)}, (Face & 0xFFFFFF) == 0xFFFFFF},
  };
  // Each case fills a 3 x 2 image and checks row 1. Full is set only for the largest value of the
  // kind. A 16-bit word is stored low byte first (0x1234 gives 0x34, 0x12). A 24-bit colour is
  // stored blue first (0x030201 gives 3, 2, 1). clBtnFace resolves through GetSysColor, so it
  // counts as Full only when that colour is white.
  for (auto& c : Cases) {
    TPxBitmap b;
    b.Allocate(3, 2, c.Kind);
    b.Fill(c.Value);
    Byte* Row = b.GetScanline(1);
    EXPECT_EQ(std::vector<Byte>(Row, Row + c.FirstBytes.size()), c.FirstBytes)
        << int(c.Kind) << " " << c.Value;
    EXPECT_EQ(b.GetFull(), c.Full) << int(c.Kind) << " " << c.Value;
  }
}

TEST(PxBitmap, ResizeCentresContentsAndAlphaInEveryPlace) {
  TTempFolder Dir;
  for (TPxStorageKind Place : AllPlaces) {
    auto b = NewBitmap(Place);
    b->Allocate(10, 10, pxpk8Palette);
    b->SetPaletteEntry(7, MakeRGB(1, 2, 3));
    PaintPattern8(*b);
    b->GetAlphaChannel()->FillRect(0, 0, 9, 9, 200);
    // The 10 x 10 image becomes 20 x 5 with the old pixels centred. Old columns land at x 5 to 14,
    // and old rows 2 to 6 become rows 0 to 4, so (5, 0) holds old (0, 2) = 33. The new area reads
    // 0 in the image and 9 in the alpha channel.
    b->Resize(20, 5, 0, 9, 1, 1);
    ASSERT_EQ(b->GetWidth(), 20);
    ASSERT_EQ(b->GetHeight(), 5);
    TPxBitmap* Alpha = b->GetAlphaChannel();
    ASSERT_EQ(Alpha->GetWidth(), 20);
    for (Integer y = 0; y < 5; ++y)
      for (Integer x = 0; x < 20; ++x) {
        bool Old = x >= 5 && x < 15;
        ASSERT_EQ(At(*b, x, y), Old ? Byte((y + 2) * 16 + (x - 5) + 1) : 0)
            << int(Place) << " " << x << "," << y;
        ASSERT_EQ(At(*Alpha, x, y), Old ? 200 : 9) << int(Place) << " " << x << "," << y;
      }
    // The palette survives the reshape.
    EXPECT_EQ(b->GetPaletteEntry(7), MakeRGB(1, 2, 3)) << int(Place);

    // After narrowing to 4, column 3 reads 0, the background value of the 20-wide image, and the
    // alpha channel takes the new width.
    b->SetWidth(4);
    EXPECT_EQ(At(*b, 3, 0), 0);
    EXPECT_EQ(b->GetAlphaChannel()->GetWidth(), 4);
  }
}

TEST(PxBitmap, CopyRectangleClipsAndKeepsOtherBits) {
  TPxBitmap Src, Dst;
  Src.Allocate(10, 2, pxpk8Gray);
  PaintPattern8(Src);
  Dst.Allocate(4, 2, pxpk8Gray);
  Dst.Fill(0);
  // Placing the 5-column block at x = -3 clips its first three columns, so source columns 3 and 4
  // land in destination columns 0 and 1.
  Src.CopyRectangleTo(&Dst, 0, 0, -3, 0, 5, 2);
  EXPECT_EQ(At(Dst, 0, 1), At(Src, 3, 1));
  EXPECT_EQ(At(Dst, 1, 1), At(Src, 4, 1));
  EXPECT_EQ(At(Dst, 2, 1), 0);  // three columns fewer

  TPxBitmap Bits, Ones;
  Bits.Allocate(16, 1, pxpk1Bit);
  Bits.Fill(0);
  Ones.Allocate(16, 1, pxpk1Bit);
  Ones.Fill(1);
  // Pixels are stored most significant bit first. Three zero bits written at x = 2 over all ones
  // give 11000111 = 0xC7, and the second byte stays 0xFF.
  Bits.CopyRectangleTo(&Ones, 0, 0, 2, 0, 3, 1);
  EXPECT_EQ(At(Ones, 0, 0), 0xC7);
  EXPECT_EQ(At(Ones, 1, 0), 0xFF);

  TPxBitmap Rgb;
  Rgb.Allocate(4, 2, pxpk24RGB);
  Rgb.Fill(0);
  Src.CopyRectangleTo(&Rgb, 0, 0, 0, 0, 4, 2);  // other kind: nothing
  EXPECT_EQ(At(Rgb, 0, 0), 0);

  // Moving within one file-stored image.
  TTempFolder Dir;
  auto File = NewBitmap(iskTempFile);
  File->Allocate(10, 10, pxpk8Gray);
  PaintPattern8(*File);
  // Old pixel (1, 1), value 1 * 16 + 1 + 1 = 18, ends at (9, 9), and the vacated (0, 0) reads 0.
  File->MoveRect(0, 0, 1, 1, 8, 8, 0);
  EXPECT_EQ(At(*File, 9, 9), 1 * 16 + 2);
  EXPECT_EQ(At(*File, 0, 0), 0);
}

TEST(PxBitmap, AssignCopiesPixelsPaletteAndAlpha) {
  TTempFolder Dir;
  for (TPxStorageKind Place : AllPlaces) {
    // The source is always file-stored (300 x 40 bytes is over the threshold of 1); only the
    // destination varies.
    auto Src = NewBitmap(iskTempFile);
    Src->Allocate(300, 40, pxpk8Palette);
    PaintPattern8(*Src);
    Src->SetPaletteEntry(255, MakeRGB(9, 8, 7));
    Src->GetAlphaChannel()->FillRect(0, 0, 0, 0, 17);
    Src->SetBWDitherMethod(0);
    auto Dst = NewBitmap(Place);
    Dst->Assign(Src.get());
    ASSERT_EQ(Dst->GetLocation(), Place);
    // Each source row is copied into a vector before the compare, so the check does not depend on
    // one row pointer staying valid while the other bitmap's row is fetched.
    for (Integer y = 0; y < 40; ++y)
      ASSERT_EQ(std::memcmp(Dst->GetScanline(y), std::vector<Byte>(Src->GetScanline(y),
                                                                  Src->GetScanline(y) + 300)
                                                     .data(),
                            300),
                0)
          << int(Place) << " row " << y;
    EXPECT_EQ(Dst->GetPaletteEntry(255), MakeRGB(9, 8, 7));
    EXPECT_EQ(Dst->GetBWDitherMethod(), 0);
    ASSERT_TRUE(Dst->HasAlphaChannel());
    EXPECT_EQ(At(*Dst->GetAlphaChannel(), 0, 0), 17);
    // The alpha rectangle covered only (0, 0); every other alpha pixel reads 255.
    EXPECT_EQ(At(*Dst->GetAlphaChannel(), 1, 0), 255);

    // The alpha channel follows a source that has none.
    TPxBitmap Plain;
    Plain.Allocate(5, 5, pxpk24RGB);
    Dst->Assign(&Plain);
    EXPECT_FALSE(Dst->HasAlphaChannel()) << int(Place);
  }
}

TEST(PxBitmap, AssignWithoutAlphaKeepsOwnAlphaOfTheSameSize) {
  TPxBitmap a, b;
  a.Allocate(4, 4, pxpk24RGB);
  a.GetAlphaChannel()->Fill(3);
  b.Allocate(4, 4, pxpk1Bit);
  b.Fill(1);
  // Sizes match (4 x 4), so a keeps its own alpha of 3 while taking b's 1-bit kind. b's Full flag,
  // set by Fill(1), does not come along.
  a.AssignWithoutAlpha(&b);
  EXPECT_EQ(a.GetPixelFormat(), pxpk1Bit);
  EXPECT_FALSE(a.GetFull());
  ASSERT_TRUE(a.HasAlphaChannel());
  EXPECT_EQ(At(*a.GetAlphaChannel(), 2, 2), 3);
  TPxBitmap c;
  c.Allocate(5, 4, pxpk1Bit);
  // c is 5 wide, so a's alpha channel no longer fits and is dropped.
  a.AssignWithoutAlpha(&c);
  EXPECT_FALSE(a.HasAlphaChannel());
}

TEST(PxBitmap, ChangingPlaceKeepsPixelsAndAlpha) {
  TTempFolder Dir;
  TPxBitmap b;
  b.Allocate(3, 2, pxpk16Gray);
  Byte* Row = b.GetScanline(1);
  const Byte Words[6] = {0x34, 0x12, 0xFF, 0xAB, 0x00, 0x01};
  std::memcpy(Row, Words, 6);
  b.GetAlphaChannel()->FillRect(1, 1, 1, 1, 77);
  // Moving 16-bit grey into a platform bitmap turns it into 8-bit grey and keeps each
  // little-endian word's high byte: 0x1234 gives 0x12, 0xABFF gives 0xAB, 0x0100 gives 0x01.
  b.SetLocation(iskPlatformBitmap);
  EXPECT_EQ(b.GetPixelFormat(), pxpk8Gray);
  EXPECT_EQ(b.GetTBitmap()->GetPixelFormat(), pf8bit);
  EXPECT_EQ(At(b, 0, 1), 0x12);
  EXPECT_EQ(At(b, 1, 1), 0xAB);
  EXPECT_EQ(At(b, 2, 1), 0x01);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(At(*b.GetAlphaChannel(), 1, 1), 77);

  // Asking for a canvas keeps the transparency, and drawing reaches the rows.
  TPxBitmap Rgb;
  Rgb.Allocate(4, 4, pxpk24RGB);
  Rgb.Fill(clBlack);
  Rgb.GetAlphaChannel()->Fill(128);
  // Drawing on the canvas reaches the rows, the alpha channel survives, and both carry over when
  // the image moves to a file.
  TCanvas* Canvas = Rgb.GetCanvas();
  Canvas->SetPixel(1, 2, clRed);
  EXPECT_EQ(Rgb.GetPixelRGB(1, 2), MakeRGB(255, 0, 0));
  EXPECT_EQ(At(*Rgb.GetAlphaChannel(), 3, 3), 128);
  Rgb.SetMemoryThreshold(1);
  Rgb.SetLocation(iskTempFile);
  EXPECT_EQ(Rgb.GetLocation(), iskTempFile);
  EXPECT_EQ(Rgb.GetPixelRGB(1, 2), MakeRGB(255, 0, 0));
  EXPECT_EQ(At(*Rgb.GetAlphaChannel(), 3, 3), 128);
}

TEST(PxBitmap, AttachedBitmapIsReshapedNotOwned) {
  auto Platform = std::make_unique<TBitmap>();
  Platform->SetPixelFormat(pf24bit);
  Platform->SetSize(8, 8);
  {
    TPxBitmap b;
    // Allocate then reshapes the caller's TBitmap in place rather than replacing it. FreeImage
    // detaches it, and the TBitmap outlives b.
    b.AttachTBitmap(Platform.get(), true);
    EXPECT_EQ(b.GetPixelFormat(), pxpk24RGB);
    EXPECT_TRUE(b.GetExternalBitmap());
    b.Allocate(30, 20, pxpk1Bit);  // what a codec does
    EXPECT_EQ(Platform->GetWidth(), 30);
    EXPECT_EQ(Platform->GetHeight(), 20);
    EXPECT_EQ(Platform->GetPixelFormat(), pf1bit);
    b.Fill(0);
    // A set bit reads back as white on the platform canvas, a clear bit as black.
    SetRowBit(b.GetScanline(0), 0, true);
    EXPECT_EQ(Platform->GetCanvas()->GetPixel(0, 0) & 0xFFFFFF, clWhite);
    EXPECT_EQ(Platform->GetCanvas()->GetPixel(1, 0) & 0xFFFFFF, clBlack);
    b.FreeImage();
    EXPECT_FALSE(b.GetExternalBitmap());
  }
  EXPECT_EQ(Platform->GetWidth(), 30);  // still alive

  // A palette bitmap brings its palette; other formats become 24-bit.
  TBitmap Pal;
  Pal.SetPixelFormat(pf8bit);
  Pal.SetSize(2, 2);
  TPxBitmap b;
  b.AttachTBitmap(&Pal, true);
  ASSERT_EQ(b.GetPixelFormat(), pxpk8Palette);
  PALETTEENTRY e{};
  GetPaletteEntries(Pal.GetPalette(), 5, 1, &e);
  EXPECT_EQ(b.GetPaletteEntry(5), MakeRGB(e.peRed, e.peGreen, e.peBlue));
  TBitmap Wide;
  Wide.SetPixelFormat(pf32bit);
  Wide.SetSize(3, 3);
  // A 32-bit bitmap is itself converted to 24-bit. A row of 3 pixels is 9 bytes, padded to 12.
  b.AttachTBitmap(&Wide, true);
  EXPECT_EQ(b.GetPixelFormat(), pxpk24RGB);
  EXPECT_EQ(Wide.GetPixelFormat(), pf24bit);
  EXPECT_EQ(b.GetRowLength(), 12);
}

TEST(PxBitmap, FailedAllocationLeavesItEmpty) {
  struct {
    Integer Width, Height;
    std::string Message;
  } Cases[] = {
      {INT32_MAX, 2, "Image too large"},   // the row length alone overflows
      {100000, 100000, "Out of memory"},  // 30 GB in memory
  };
  // Each case starts from a valid 4 x 4 image; the failed Allocate must still leave it empty. The
  // threshold of UINT64_MAX keeps the large request in memory. An INT32_MAX-wide 24-bit row
  // overflows before any allocation; 100,000 x 100,000 x 3 bytes is 30 GB.
  for (auto& c : Cases) {
    TPxBitmap b;
    b.SetLocation(iskMemory);
    b.SetMemoryThreshold(UINT64_MAX);
    b.Allocate(4, 4, pxpk8Gray);
    try {
      b.Allocate(c.Width, c.Height, pxpk24RGB);
      ADD_FAILURE() << "no exception for " << c.Width;
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_EQ(b.GetRowLength(), 0);
  }
}

// A picture of every kind, wherever it is stored, reaches every kind of
// bitmap whole, and the bitmap keeps its kind of storage: storage of that
// kind is handed over without a copy, and a bitmap that keeps its pixels in
// a platform bitmap (its own, or one its caller attached and reads) gets
// them in that platform bitmap.
TEST(PxBitmap, MoveContentsReachesEveryKindOfBitmap) {
  TTempFolder Dir;
  const TPxPixelKind Kinds[] = {pxpk1Bit, pxpk8Palette, pxpk8Gray, pxpk16Gray, pxpk24RGB};
  const Integer W = 5, H = 3;
  for (const TPxPixelKind Kind : Kinds)
    for (const TPxStorageKind Place : AllPlaces)
      for (const TPxStorageKind Into : AllPlaces)
        for (const bool Attached : {false, true}) {
          // Attaching applies only to a platform-stored target.
          if (Attached && Into != iskPlatformBitmap) continue;
          SCOPED_TRACE(testing::Message() << "kind " << int(Kind) << ", place " << int(Place)
                                          << ", into " << int(Into)
                                          << (Attached ? " attached" : ""));
          // Platform bitmaps first: the images below may point at them.
          TBitmap SourcePixels, DestPixels;
          DestPixels.SetPixelFormat(pf24bit);
          // The 2 x 2 24-bit start forces the move to reshape the caller's bitmap to 5 x 3.
          DestPixels.SetSize(2, 2);
          auto Source = Place == iskPlatformBitmap ? std::make_unique<TPxBitmap>() : NewBitmap(Place);
          if (Place == iskPlatformBitmap) Source->AttachTBitmap(&SourcePixels, true);
          Source->Allocate(W, H, Kind);
          // Uses the kind the source actually holds, which for platform storage can differ from
          // Kind (16-bit grey becomes 8-bit there). Only bytes that hold pixels are written: 1-bit
          // gives (5 + 7) / 8 = 1, 24-bit gives 15.
          const Integer Bytes = (W * PxPixelKindBits[Source->GetPixelFormat()] + 7) / 8;
          for (Integer y = 0; y < H; ++y)
            for (Integer i = 0; i < Bytes; ++i)
              Source->GetScanline(y)[i] = Byte(i * 37 + y * 11 + 5);
          for (Integer i = 0; i < Source->GetPaletteCount(); ++i)
            Source->SetPaletteEntry(i, MakeRGB(Byte(i), Byte(255 - i), Byte(i / 2)));
          Source->SyncTBitmapPalette();
          Source->GetAlphaChannel()->FillRect(1, 1, 2, 1, 9);
          Source->SetFull(true);
          // The colours are recorded before the move, because the move empties Source.
          std::vector<TPxRGBTriple> Colours;
          for (Integer y = 0; y < H; ++y)
            for (Integer x = 0; x < W; ++x) Colours.push_back(Source->GetPixelRGB(x, y));
          // Kept to check at the end that a memory-to-memory move hands over the rows without
          // copying.
          const Byte* SourceRows = Source->GetScanline(0);

          std::unique_ptr<TPxBitmap> Target;
          if (Attached) {
            Target = std::make_unique<TPxBitmap>();
            Target->AttachTBitmap(&DestPixels, true);
          } else {
            Target = NewBitmap(Into);
            Target->Allocate(2, 2, pxpk24RGB);
          }
          Target->SetBWDitherMethod(0);
          Source->MoveContentsTo(Target.get());

          EXPECT_EQ(Source->GetWidth(), 0);
          EXPECT_EQ(Source->GetHeight(), 0);
          EXPECT_FALSE(Source->HasAlphaChannel());
          EXPECT_EQ(Source->GetTBitmap(), nullptr);
          ASSERT_EQ(Target->GetWidth(), W);
          ASSERT_EQ(Target->GetHeight(), H);
          EXPECT_EQ(Target->GetLocation(), Into);
          // Wrong is not reset, so the check after the platform canvas comparison covers both
          // counts.
          Integer Wrong = 0;
          for (Integer y = 0; y < H; ++y)
            for (Integer x = 0; x < W; ++x)
              Wrong += Target->GetPixelRGB(x, y) != Colours[size_t(y * W + x)];
          EXPECT_EQ(Wrong, 0);
          ASSERT_TRUE(Target->HasAlphaChannel());
          EXPECT_EQ(At(*Target->GetAlphaChannel(), 2, 1), 9);
          EXPECT_EQ(At(*Target->GetAlphaChannel(), 3, 1), 255);
          EXPECT_TRUE(Target->GetFull());
          EXPECT_EQ(Target->GetBWDitherMethod(), 0);
          if (Place == iskMemory && Into == iskMemory) {
            EXPECT_EQ(Target->GetScanline(0), SourceRows);
          }
          if (Into == iskPlatformBitmap) {
            TBitmap* Pixels = Target->GetTBitmap();
            ASSERT_NE(Pixels, nullptr);
            if (Attached) {
              EXPECT_EQ(Pixels, &DestPixels);
              EXPECT_TRUE(Target->GetExternalBitmap());
            }
            ASSERT_EQ(Pixels->GetWidth(), W);
            ASSERT_EQ(Pixels->GetHeight(), H);
            for (Integer y = 0; y < H; ++y)
              for (Integer x = 0; x < W; ++x) {
                const TPxRGBTriple c = Colours[size_t(y * W + x)];
                Wrong += (Pixels->GetCanvas()->GetPixel(x, y) & 0xFFFFFF) !=
                         TColor(RGB(c.Red, c.Green, c.Blue));
              }
            EXPECT_EQ(Wrong, 0);
          } else {
            EXPECT_EQ(Target->GetTBitmap(), nullptr);
          }
          // The images are released while the platform bitmaps they may point at still exist.
          Target.reset();
          Source.reset();
        }
}

TEST(PxBitmap, PixelColoursOfEveryKind) {
  struct {
    TPxPixelKind Kind;
    std::vector<Byte> Row;
    TPxRGBTriple Colour;
  } Cases[] = {
      {pxpk1Bit, {0x40}, MakeRGB(255, 255, 255)},
      {pxpk1Bit, {0xBF}, MakeRGB(0, 0, 0)},
      {pxpk8Palette, {0, 3}, MakeRGB(30, 20, 10)},
      {pxpk8Gray, {0, 99}, MakeRGB(99, 99, 99)},
      {pxpk16Gray, {0, 0, 0x34, 0x12}, MakeRGB(0x12, 0x12, 0x12)},
      {pxpk24RGB, {0, 0, 0, 1, 2, 3}, MakeRGB(3, 2, 1)},
  };
  // Each case reads pixel 1 of an 8 x 1 row. In 1-bit, 0x40 sets only pixel 1 (white) and 0xBF
  // clears only pixel 1 (black). 16-bit grey shows its high byte. 24-bit bytes 1, 2, 3 are blue,
  // green, red. The palette entry is set for every kind, but only the palette kind reads it.
  for (auto& c : Cases) {
    TPxBitmap b;
    b.Allocate(8, 1, c.Kind);
    std::memcpy(b.GetScanline(0), c.Row.data(), c.Row.size());
    b.SetPaletteEntry(3, MakeRGB(30, 20, 10));
    EXPECT_EQ(b.GetPixelRGB(1, 0), c.Colour) << int(c.Kind);
  }
  TPxBitmap b;
  b.Allocate(1, 1, pxpk8Palette);
  // Palette indexes out of range read as black.
  EXPECT_EQ(b.GetPaletteEntry(256), MakeRGB(0, 0, 0));
  EXPECT_EQ(b.GetPaletteEntry(-1), MakeRGB(0, 0, 0));
}
