// The routines over frames and whole animations: the loop extension,
// moving frames, preparing an animation, adding frames from bitmaps and
// fitting sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "editor/tests/editor_test_support.h"
#include "platform/forms/controls.h"
#include "platform/rtl/streams.h"

namespace editortest {
namespace {

using ztest::MakeBitmap24;
using ztest::Pixel24;

// ---- The loop extension

TEST_F(EditorTest, LoopExtensionStoresTheRepetitionsAfterTheFirstPlay) {
  struct Case {
    Integer PlayCount;
    const char* Extensions;
    Integer Read;  // the plays shown afterwards
  };
  for (const Case& C : {Case{1, "", 1}, Case{0, "Loop 0", 0}, Case{2, "Loop 1", 2},
                        Case{5, "Loop 4", 5}, Case{65536, "Loop 65535", 65536}, Case{-1, "", 1},
                        Case{65537, "", 1}}) {
    TGIFImage Image;
    MakeAnimation(Image, 1);
    AddLoopExtension(&Image, 0, C.PlayCount);
    EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), C.Extensions) << C.PlayCount;
    EXPECT_EQ(GetLoopCount(&Image), C.Read) << C.PlayCount;
  }

  // It goes first, ahead of what the frame carries; a missing frame takes none.
  TGIFImage Image;
  MakeAnimation(Image, 1);
  AddControl(FrameOf(Image, 0), 50);
  AddLoopExtension(&Image, 0, 3);
  AddLoopExtension(&Image, 4, 3);
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 2, GCE 50");
}

TEST_F(EditorTest, LoopCountReadsTheFirstExtensionOfFrameZero) {
  TGIFImage Image;
  EXPECT_EQ(GetLoopCount(&Image), 1);
  EXPECT_FALSE(HasLoopExtension(&Image));
  MakeAnimation(Image, 2);
  AddLoop(FrameOf(Image, 1), 9);  // not frame 0's
  EXPECT_EQ(GetLoopCount(&Image), 1);
  EXPECT_FALSE(HasLoopExtension(&Image));
  AddLoop(FrameOf(Image, 0), 3);
  AddLoop(FrameOf(Image, 0), 7);
  EXPECT_TRUE(HasLoopExtension(&Image));
  EXPECT_EQ(GetLoopCount(&Image), 4);
}

TEST_F(EditorTest, SetLoopCountWritesAddsOrDeletes) {
  TGIFImage Image;
  SetLoopCount(&Image, 4);  // no frames: nothing
  MakeAnimation(Image, 1);

  SetLoopCount(&Image, 1);  // none to delete
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "");
  SetLoopCount(&Image, 4);
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 3");
  EXPECT_EQ(GetLoopCount(&Image), 4);
  SetLoopCount(&Image, -2);  // out of range: unchanged
  EXPECT_EQ(GetLoopCount(&Image), 4);

  AddLoop(FrameOf(Image, 0), 2);
  SetLoopCount(&Image, 6);  // every one gets the count
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 5, Loop 5");
  SetLoopCount(&Image, 0);
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 0, Loop 0");
  SetLoopCount(&Image, 1);  // once: none is left to outvote it
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "");
  EXPECT_EQ(GetLoopCount(&Image), 1);
}

TEST_F(EditorTest, MovingFramesKeepsTheLoopExtensionOnFrameZeroUnchanged) {
  struct Case {
    Integer From, To;
    Word Loops;
  };
  for (const Case& C : {Case{0, 1, 3}, Case{0, 2, 1}, Case{2, 0, 0}, Case{1, 2, 5}}) {
    TGIFImage Image;
    MakeAnimation(Image, 3);
    TGIFSubImage* Moved = FrameOf(Image, C.From);
    AddControl(FrameOf(Image, 0), 20);
    TGIFAppExtNSLoop* Loop = AddLoop(FrameOf(Image, 0), C.Loops);
    Loop->SetIdentifier("ANIMEXTS1.0");
    Loop->SetBufferSize(4096);
    MoveFrame(C.From, C.To, &Image);
    SCOPED_TRACE(std::to_string(C.From) + " to " + std::to_string(C.To));
    EXPECT_EQ(FrameOf(Image, C.To), Moved);
    EXPECT_EQ(GetLoopCount(&Image), C.Loops == 0 ? 0 : C.Loops + 1);
    // A carried extension goes first.
    const Integer At = C.From == 0 || C.To == 0 ? 0 : 1;
    auto* Carried =
        dynamic_cast<TGIFAppExtNSLoop*>(FrameOf(Image, 0)->GetExtensions()->ExtensionAt(At));
    ASSERT_NE(Carried, nullptr);
    EXPECT_EQ(Carried->GetIdentifier(), "ANIMEXTS1.0");
    EXPECT_EQ(Carried->GetBufferSize(), 4096u);
    for (Integer i = 1; i < 3; ++i)
      EXPECT_EQ(ExtensionsOf(FrameOf(Image, i)).find("Loop"), std::string::npos);
  }

  // Out of range, or -1: nothing moves and nothing is lost.
  TGIFImage Image;
  MakeAnimation(Image, 2);
  AddLoop(FrameOf(Image, 0), 3);
  TGIFSubImage* First = FrameOf(Image, 0);
  MoveFrame(0, 2, &Image);
  MoveFrame(-1, 0, &Image);
  MoveFrame(0, 1, nullptr);
  EXPECT_EQ(FrameOf(Image, 0), First);
  EXPECT_EQ(ExtensionsOf(First), "Loop 3");
}

// ---- Preparing an animation

TEST_F(EditorTest, PrepareMovesLoopExtensionsToFrameZeroWithoutDoublingThem) {
  // A later frame's loop extension goes; frame 0 gets one holding the count
  // passed, ahead of its other extensions, unless it has one already.
  struct Case {
    bool FirstHasLoop;
    bool Preview;
    const char* First;
  };
  for (const Case& C : {Case{false, false, "Loop 0, GCE 10"}, Case{true, true, "Loop 3, GCE 10"},
                        Case{true, false, "Loop 3, GCE 10"}}) {
    TGIFImage Image;
    MakeAnimation(Image, 3);
    if (C.FirstHasLoop) AddLoop(FrameOf(Image, 0), 3);
    AddControl(FrameOf(Image, 0), 10);
    AddLoop(FrameOf(Image, 2), 4);
    PrepareAnimation(&Image, C.Preview, 0);
    EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), C.First);
    EXPECT_EQ(ExtensionsOf(FrameOf(Image, 2)), "");
  }
}

TEST_F(EditorTest, PrepareDropsEmptyCommentsBeforeASaveOnly) {
  // An empty comment is written as a lone terminator, which giflib misreads.
  for (bool Preview : {false, true}) {
    TGIFImage Image;
    MakeAnimation(Image, 2);
    AddCommentExtension(FrameOf(Image, 0), "");
    AddCommentExtension(FrameOf(Image, 1), "kept");
    PrepareAnimation(&Image, Preview, 0);
    EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), Preview ? "Comment" : "") << Preview;
    EXPECT_EQ(ExtensionsOf(FrameOf(Image, 1)), "Comment") << Preview;
  }
}

TEST_F(EditorTest, PrepareKeepsOnlyTheLastGraphicControlOfAFrame) {
  for (bool LastTransparent : {false, true}) {
    TGIFImage Image;
    MakeAnimation(Image, 2);
    TGIFSubImage* Frame = FrameOf(Image, 1);
    AddControl(Frame, 10, true);
    AddControl(Frame, 20);
    AddControl(Frame, 30, LastTransparent);
    PrepareAnimation(&Image, true, 0);
    SCOPED_TRACE(LastTransparent);
    EXPECT_EQ(ExtensionsOf(Frame), "GCE 30");
    // The frame follows the one that is left, as a reader of the file would.
    TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->GetDelayTime(), 30);
    EXPECT_EQ(Frame->GetTransparent(), LastTransparent);
    SetFrameDelay(Frame, 40);
    EXPECT_EQ(ExtensionsOf(Frame), "GCE 40");
  }
}

// A delta-coded file's transparent frames over the whole screen keep what
// lies below them; neither a save nor a play changes what a frame says.
TEST_F(EditorTest, PrepareKeepsEveryFramesDisposal) {
  for (bool Preview : {false, true})
    for (TDisposalMethod Disposal : {dpNone, dpKeep, dpBackground, dpPrevious}) {
      TGIFImage Image;
      MakeAnimation(Image, 2);
      TGIFGraphicControlExtension* Control = AddControl(FrameOf(Image, 1), 10, true);
      Control->SetDisposalMethod(Disposal);
      PrepareAnimation(&Image, Preview, 0);
      EXPECT_EQ(FrameOf(Image, 1)->GetGraphicControlExtension()->GetDisposalMethod(), Disposal)
          << Preview << " " << Disposal;
    }
}

// A picture with holes inserted over the whole screen is cleared after it
// is shown, so the frames around it do not show through one another; a
// smaller one keeps the disposal its picture gave it.
TEST_F(EditorTest, AnInsertedTransparentPictureOverTheWholeScreenClearsToTheBackground) {
  for (const auto& [Width, Disposal] : {std::pair{8, dpBackground}, std::pair{7, dpNone}}) {
    TGIFImage Image;
    MakeAnimation(Image, 1);
    TBitmap Picture;
    MakeBitmap24(Picture, Width, 6, clRed);
    ztest::SetPixel24(Picture, 2, 2, clBlue);
    Picture.SetTransparentColor(clBlue);
    Picture.SetTransparent(true);
    const Integer Index = AddFrameFromBitmap(&Image, &Picture, 1);
    TGIFSubImage* Added = FrameOf(Image, Index);
    ASSERT_TRUE(Added->GetTransparent()) << Width;
    EXPECT_EQ(Added->GetGraphicControlExtension()->GetDisposalMethod(), Disposal) << Width;
  }
}

TEST_F(EditorTest, PreviewOfASmallFirstFrameTakesTheSwatchAsBackground) {
  struct Case {
    bool Preview;
    Integer FirstWidth;
    bool Transparent;
    bool Swatched;
  };
  for (const Case& C : {Case{true, 6, true, true}, Case{false, 6, true, false},
                        Case{true, 8, true, false}, Case{true, 6, false, false}}) {
    TGIFImage Image;
    Image.SetWidth(8);
    Image.SetHeight(6);
    AddPlainFrame(Image, 0, 0, C.FirstWidth, 6);
    AddPlainFrame(Image, 0, 0, 8, 6);
    AddControl(FrameOf(Image, 1), 10, C.Transparent);
    PrepareAnimation(&Image, C.Preview, 0, clLime);
    const bool HasSwatch =
        Image.GetGlobalColorMap()->FindColor(clLime) >= 0 && Image.GetBackgroundColor() == clLime;
    EXPECT_EQ(HasSwatch, C.Swatched) << C.Preview << " " << C.FirstWidth << " " << C.Transparent;
    // An empty global map is never left for the painter.
    EXPECT_GT(Image.GetGlobalColorMap()->GetCount(), 0);
  }
}

TEST_F(EditorTest, PrepareRestoresTheCursorWhenItFails) {
  // A full global map has no room for the swatch colour.
  TGIFImage Image;
  Image.SetWidth(8);
  Image.SetHeight(6);
  for (Integer i = 0; i < 256; ++i) Image.GetGlobalColorMap()->AddColor(TColor(RGB(i, 0, 0)));
  AddPlainFrame(Image, 0, 0, 4, 6);
  AddControl(FrameOf(Image, 0), 10, true);
  Screen->SetCursor(crCross);
  EXPECT_THROW(PrepareAnimation(&Image, true, 0, clLime), GIFException);
  EXPECT_EQ(Screen->GetCursor(), crCross);
}

// ---- Adding frames from bitmaps

TEST_F(EditorTest, TheFirstFrameStartsTheAnimation) {
  TGIFImage Image;
  TBitmap Picture;
  MakeBitmap24(Picture, 5, 4, clBlue);
  EXPECT_EQ(AddFrameFromBitmap(&Image, &Picture, 0), 0);
  TGIFSubImage* First = FrameOf(Image, 0);
  EXPECT_EQ(ExtensionsOf(First), "Loop 0, GCE 100, Comment");
  EXPECT_EQ(First->GetGraphicControlExtension()->GetDisposalMethod(), dpBackground);
  auto* Comment = dynamic_cast<TGIFCommentExtension*>(First->GetExtensions()->ExtensionAt(2));
  ASSERT_NE(Comment, nullptr);
  EXPECT_EQ(Comment->GetText()->GetText(), "");
  EXPECT_GE(Image.GetGlobalColorMap()->FindColor(clBlue), 0);

  // Later frames get nothing from here; their callers give them delays.
  EXPECT_EQ(AddFrameFromBitmap(&Image, &Picture, 1), 1);
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 1)), "");
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "Loop 0, GCE 100, Comment");
  EXPECT_EQ(GetLoopCount(&Image), 0);
}

TEST_F(EditorTest, AddingAFrameKeepsThePlayCount) {
  struct Case {
    Integer Plays;
    Integer Index;  // 0 puts the new frame in front
  };
  for (const Case& C : {Case{1, 0}, Case{1, 9}, Case{3, 0}, Case{3, 1}, Case{0, 0}}) {
    SCOPED_TRACE(std::to_string(C.Plays) + " plays, at " + std::to_string(C.Index));
    TGIFImage Image;
    TBitmap Picture;
    MakeBitmap24(Picture, 3, 3, clRed);
    for (Integer i = 0; i < 3; ++i) AddFrameFromBitmap(&Image, &Picture, i);
    SetLoopCount(&Image, C.Plays);
    const Integer At = AddFrameFromBitmap(&Image, &Picture, C.Index);
    EXPECT_EQ(GetLoopCount(&Image), C.Plays);
    // The new frame gets no delay of its own, and the extension stays first.
    EXPECT_EQ(FrameOf(Image, At)->GetGraphicControlExtension(), nullptr);
    for (Integer i = 1; i < Image.GetImages()->GetCount(); ++i)
      EXPECT_EQ(ExtensionsOf(FrameOf(Image, i)).find("Loop"), std::string::npos) << i;
  }
}

TEST_F(EditorTest, AFrameIsInsertedAtAnyIndexBelowTheCountAndAppendedFromIt) {
  TGIFImage Image;
  TBitmap Picture;
  MakeBitmap24(Picture, 4, 4, clRed);
  for (Integer i = 0; i < 3; ++i) AddFrameFromBitmap(&Image, &Picture, i);
  TGIFSubImage* Last = FrameOf(Image, 2);
  MakeBitmap24(Picture, 4, 3, clRed);                     // told apart by its height
  EXPECT_EQ(AddFrameFromBitmap(&Image, &Picture, 2), 2);  // before the last frame
  EXPECT_EQ(FrameOf(Image, 2)->GetHeight(), 3);
  EXPECT_EQ(FrameOf(Image, 3), Last);
  MakeBitmap24(Picture, 4, 2, clRed);
  EXPECT_EQ(AddFrameFromBitmap(&Image, &Picture, 1), 1);
  EXPECT_EQ(FrameOf(Image, 1)->GetHeight(), 2);
  EXPECT_EQ(Image.GetImages()->GetCount(), 5);
  MakeBitmap24(Picture, 4, 1, clRed);
  EXPECT_EQ(AddFrameFromBitmap(&Image, &Picture, 99), 5);
  EXPECT_EQ(FrameOf(Image, 5)->GetHeight(), 1);
}

// The colour a frame gives its top-left pixel.
TColor FirstColor(TGIFSubImage* Frame) {
  return Frame->EffectiveColorMap()->ColorAt(Frame->PixelAt(0, 0));
}

TEST_F(EditorTest, TrueColourBitmapsAlwaysGetTheOctreeAndMergedMaps) {
  WriteSetting("PaletteType", "2");  // local palettes: not for true colour
  WriteSetting("DitherMethod", "0");
  const TColor Odd = TColor(RGB(10, 20, 30));  // not in the web cube
  for (TPixelFormat Format : {pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    TGIFImage Image;
    Image.SetReductionMethod(crWebCube);
    Image.SetQuantizeBits(4);
    Image.SetDitherMethod(dtNearest);
    TBitmap Picture;
    MakeBitmap24(Picture, 6, 6, Odd);
    Picture.SetPixelFormat(Format);
    AddFrameFromBitmap(&Image, &Picture, 0);
    SCOPED_TRACE(static_cast<int>(Format));
    EXPECT_EQ(Image.GetReductionMethod(), crOctree);
    EXPECT_EQ(Image.GetQuantizeBits(), 8);
    EXPECT_EQ(Image.GetDitherMethod(), dtFloydSteinberg);
    if (Format == pf24bit || Format == pf32bit) {
      EXPECT_EQ(FirstColor(FrameOf(Image, 0)), Odd);
    }
    // From the second frame on every map is merged into the global one.
    MakeBitmap24(Picture, 6, 6, clYellow);
    Picture.SetPixelFormat(Format);
    AddFrameFromBitmap(&Image, &Picture, 1);
    for (Integer i = 0; i < 2; ++i) EXPECT_EQ(FrameOf(Image, i)->GetColorMap()->GetCount(), 0);
    EXPECT_GE(Image.GetGlobalColorMap()->FindColor(clYellow), 0);
  }
}

// A 32-bit bitmap whose masks put red in the low byte, a layout no pixel
// format names, loaded from the BMP file that says so; Shaded, pixel i
// (from the bottom row) has i added to Color's blue, carried into red.
void CustomLayoutBitmap(TBitmap& Bitmap, Integer Width, Integer Height, TColor Color,
                        bool Shaded = false) {
  TMemoryStream File;
  const auto U16 = [&](Word v) { File.WriteBuffer(&v, 2); };
  const auto U32 = [&](Cardinal v) { File.WriteBuffer(&v, 4); };
  const Cardinal Pixels = Cardinal(Width * Height * 4);
  U16(0x4D42);
  U32(14 + 108 + Pixels);
  U32(0);
  U32(14 + 108);
  U32(108);
  U32(Cardinal(Width));
  U32(Cardinal(Height));
  U16(1);
  U16(32);
  U32(3);  // bit fields
  U32(Pixels);
  for (Integer i = 0; i < 4; ++i) U32(0);
  for (const Cardinal Mask : {0xFFu, 0xFF00u, 0xFF0000u, 0u}) U32(Mask);
  for (Integer i = 0; i < 13; ++i) U32(0);
  for (Integer i = 0; i < Width * Height; ++i) {
    const Cardinal c = Cardinal(Color) & 0xFFFFFF, Add = Shaded ? Cardinal(i) : 0;
    U32(((c & 0xFF) + (Add >> 8)) | (c & 0xFF00) | (((c >> 16) + Add) & 0xFF) << 16);
  }
  File.SetPosition(0);
  Bitmap.LoadFromStream(&File);
}

TEST_F(EditorTest, OtherBitmapsUseTheDocumentsSettingsAndMergeOnlyForTheGlobalPalette) {
  const TColor Odd = TColor(RGB(10, 20, 30));
  struct Case {
    const char* PaletteType;
    bool Merged;
  };
  for (const Case& C : {Case{"0", true}, Case{"2", false}, Case{"1", false}, Case{"", false}}) {
    WriteSetting("PaletteType", C.PaletteType);
    TGIFImage Image;
    Image.SetReductionMethod(crWebCube);
    Image.SetDitherMethod(dtNearest);
    // More colours than a map holds.
    TBitmap Custom;
    CustomLayoutBitmap(Custom, 20, 13, Odd, true);
    ASSERT_EQ(Custom.GetPixelFormat(), pfCustom);
    AddFrameFromBitmap(&Image, &Custom, 0);
    SCOPED_TRACE(C.PaletteType);
    EXPECT_EQ(Image.GetReductionMethod(), crWebCube);
    EXPECT_EQ(Image.GetDitherMethod(), dtNearest);
    // The web cube moves the colour to one of its corners.
    const TColor Reduced = FirstColor(FrameOf(Image, 0));
    EXPECT_NE(Reduced, Odd);
    for (Integer Shift : {0, 8, 16}) EXPECT_EQ(((Reduced >> Shift) & 0xFF) % 51, 0u);
    // A picture of a few colours keeps them.
    TGIFImage Few;
    TBitmap One;
    CustomLayoutBitmap(One, 6, 6, Odd);
    AddFrameFromBitmap(&Few, &One, 0);
    EXPECT_EQ(FirstColor(FrameOf(Few, 0)), Odd);

    TBitmap Palette;
    MakeBitmap24(Palette, 6, 6, clWhite);
    Palette.SetPixelFormat(pf4bit);
    AddFrameFromBitmap(&Image, &Palette, 1);
    EXPECT_EQ(FrameOf(Image, 1)->GetColorMap()->GetCount() == 0, C.Merged);
    EXPECT_EQ(FirstColor(FrameOf(Image, 1)), clWhite);
  }
  // A 1-bit picture keeps its two colours.
  TGIFImage Image;
  TBitmap Mono;
  MakeBitmap24(Mono, 8, 2, clWhite);
  Mono.SetPixelFormat(pf1bit);
  AddFrameFromBitmap(&Image, &Mono, 0);
  EXPECT_EQ(FirstColor(FrameOf(Image, 0)), clWhite);
}

TEST_F(EditorTest, SetupColorReductionByPaletteType) {
  struct Case {
    Integer PaletteType, Dither, Colors;
    TReductionMethod Method;
    Integer Bits;
    TDitherMethod Ditherer;
    bool Merge;
  };
  const Case Cases[] = {
      {0, 1, 64, crOctree, 6, dtFloydSteinberg, true},    {2, 0, 8, crOctree, 3, dtNearest, false},
      {2, 0, 100, crOctree, 5, dtNearest, false},  // an odd count keeps the bits
      {1, 7, 16, crWebCube, 8, dtStucki, true},    // an odd ditherer keeps it
      {5, 1, 8, crGrayScale, 5, dtFloydSteinberg, false},
  };
  for (const Case& C : Cases) {
    TGIFImage Image;
    Image.SetReductionMethod(crGrayScale);
    Image.SetQuantizeBits(5);
    Image.SetDitherMethod(dtStucki);
    EXPECT_EQ(SetupColorReduction(&Image, C.PaletteType, C.Dither, C.Colors), C.Merge)
        << C.PaletteType;
    EXPECT_EQ(Image.GetReductionMethod(), C.Method) << C.PaletteType;
    EXPECT_EQ(Image.GetQuantizeBits(), C.Bits) << C.PaletteType;
    EXPECT_EQ(Image.GetDitherMethod(), C.Ditherer) << C.PaletteType;
  }
}

TEST_F(EditorTest, FrameControlHelpersMakeOneExtension) {
  TGIFImage Image;
  MakeAnimation(Image, 2);
  SetFrameDisposal(FrameOf(Image, 0), dpPrevious);
  SetFrameDelay(FrameOf(Image, 0), 250);
  EXPECT_EQ(ExtensionsOf(FrameOf(Image, 0)), "GCE 250");
  EXPECT_EQ(FrameOf(Image, 0)->GetGraphicControlExtension()->GetDisposalMethod(), dpPrevious);
  // A frame without one gets one that changes nothing but the delay.
  SetFrameDelay(FrameOf(Image, 1), 7);
  EXPECT_EQ(FrameOf(Image, 1)->GetGraphicControlExtension()->GetDisposalMethod(), dpNone);
  EXPECT_FALSE(FrameOf(Image, 1)->GetTransparent());
  AddCommentExtension(FrameOf(Image, 1), "one\r\ntwo");
  auto* Comment =
      dynamic_cast<TGIFCommentExtension*>(FrameOf(Image, 1)->GetExtensions()->ExtensionAt(1));
  ASSERT_NE(Comment, nullptr);
  EXPECT_EQ(Comment->GetText()->GetCount(), 2);
}

// ---- Colour maps

TEST_F(EditorTest, MergingMapsAsksBeforeItReducesColours) {
  struct Case {
    Integer Colours;  // in each of two frames' maps, none shared
    int Answer;       // to the question, when asked
    bool Asked, Merged;
  };
  for (const Case& C : {Case{100, IDYES, false, true}, Case{200, IDNO, true, false},
                        Case{200, IDYES, true, true}}) {
    SCOPED_TRACE(std::to_string(C.Colours) + " colours, answer " + std::to_string(C.Answer));
    TGIFImage Image;
    MakeAnimation(Image, 2, C.Colours, 1);
    for (Integer f = 0; f < 2; ++f) {
      TGIFSubImage* Frame = FrameOf(Image, f);
      Frame->GetColorMap()->Clear();
      for (Integer i = 0; i < C.Colours; ++i) {
        Frame->GetColorMap()->AddColor(static_cast<TColor>(RGB(i, f * 100, 7)));
        Frame->GetData()[i] = static_cast<Byte>(i);
      }
    }
    bool Asked = false;
    TUITest::AnswerNextMessageBox(C.Answer,
                                  [&](const std::string&, const std::string&) { Asked = true; });
    OptimizeColorMaps(&Image);
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(Asked, C.Asked);
    EXPECT_EQ(FrameOf(Image, 0)->GetColorMap()->GetCount() == 0, C.Merged);
    EXPECT_EQ(Image.GetGlobalColorMap()->GetCount(),
              C.Merged ? std::min<Integer>(2 * C.Colours, 256) : 0);
  }
}

// ---- Sizes

TEST_F(EditorTest, TrimmingFramesToASizeCutsThemAndKeepsTheirSettings) {
  TGIFImage Image;
  Image.SetWidth(10);
  Image.SetHeight(10);
  TGIFSubImage* Whole = AddPlainFrame(Image, 0, 0, 10, 10, clRed);
  TGIFSubImage* Low = AddPlainFrame(Image, 2, 4, 6, 6, clGreen);
  TGIFSubImage* Outside = AddPlainFrame(Image, 0, 8, 3, 2, clBlue);
  TGIFSubImage* Inside = AddPlainFrame(Image, 1, 1, 2, 2, clBlue);
  AddLoop(Whole, 3);
  AddControl(Whole, 40);
  AddCommentExtension(Whole, "kept");
  TGIFGraphicControlExtension* Control = AddControl(Low, 25, true);
  SetFrameDisposal(Low, dpPrevious);
  Low->PixelAt(1, 0) = 1;

  TBitmap Picture;
  MakeBitmap24(Picture, 12, 5);
  TrimFramesToSize(&Image, &Picture);
  Image.SetWidth(12);
  Image.SetHeight(5);
  EXPECT_EQ(Image.GetImages()->GetCount(), 4);

  EXPECT_EQ(Whole->PlacementRect(), Rect(0, 0, 10, 5));
  EXPECT_EQ(ExtensionsOf(Whole), "Loop 3, GCE 40, Comment");
  EXPECT_EQ(Low->PlacementRect(), Rect(2, 4, 8, 5));
  EXPECT_EQ(Low->GetGraphicControlExtension(), Control);
  EXPECT_EQ(Control->GetDelayTime(), 25);
  EXPECT_EQ(Control->GetDisposalMethod(), dpPrevious);
  EXPECT_TRUE(Low->GetTransparent());
  EXPECT_EQ(Control->GetTransparentColor(), clBlack);
  EXPECT_EQ(Low->PixelAt(1, 0), 1);
  EXPECT_EQ(FirstColor(Low), clGreen);
  // Wholly below the new height: one row, moved to the edge, never dropped.
  EXPECT_EQ(Outside->PlacementRect(), Rect(0, 4, 3, 5));
  EXPECT_EQ(Inside->PlacementRect(), Rect(1, 1, 3, 3));

  // The document still writes and reads back.
  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  Stream.SetPosition(0);
  TGIFImage Read;
  Read.LoadFromStream(&Stream);
  ASSERT_EQ(Read.GetImages()->GetCount(), 4);
  EXPECT_EQ(FrameOf(Read, 1)->GetGraphicControlExtension()->GetDelayTime(), 25);
  EXPECT_EQ(GetLoopCount(&Read), 4);
}

// A larger picture gives the animation the larger of the two sizes on each
// side: no frame already there loses a pixel, wherever it stands.
TEST_F(EditorTest, ChangingTheAnimationSizeForALargerPictureCutsNoFrame) {
  struct TCase {
    const char* What;
    Integer Width, Height;  // the picture's; the animation is 10 x 10
    Integer ScreenWidth, ScreenHeight;
  };
  const TCase Cases[] = {
      {"wider and lower", 40, 2, 40, 10},
      {"narrower and taller", 3, 30, 10, 30},
      {"larger both ways", 12, 11, 12, 11},
      {"one row very wide", 65500, 1, 65500, 10},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TGIFImage Image;
    Image.SetWidth(10);
    Image.SetHeight(10);
    TGIFSubImage* Whole = AddPlainFrame(Image, 0, 0, 10, 10, clRed);
    TGIFSubImage* Low = AddPlainFrame(Image, 2, 4, 6, 6, clGreen);
    AddControl(Low, 25, true);
    SetFrameDisposal(Low, dpPrevious);
    TBitmap Picture;
    MakeBitmap24(Picture, Case.Width, Case.Height);
    FitFrameSize(&Image, &Picture, 0);
    EXPECT_EQ(Image.GetWidth(), Case.ScreenWidth);
    EXPECT_EQ(Image.GetHeight(), Case.ScreenHeight);
    EXPECT_EQ(Whole->PlacementRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(Low->PlacementRect(), Rect(2, 4, 8, 10));
    EXPECT_EQ(FirstColor(Low), clGreen);
    EXPECT_EQ(Low->GetGraphicControlExtension()->GetDisposalMethod(), dpPrevious);
    // The picture keeps its own size.
    EXPECT_EQ(Picture.GetWidth(), Case.Width);
  }
}

TEST_F(EditorTest, TrimmingTheFrameCutsThePicture) {
  TGIFImage Image;
  MakeAnimation(Image, 1, 4, 3);
  TBitmap Picture;
  MakeBitmap24(Picture, 6, 2, clRed);
  ztest::SetPixel24(Picture, 3, 1, clBlue);
  ztest::SetPixel24(Picture, 4, 1, clLime);
  FitFrameSize(&Image, &Picture, 1);
  EXPECT_EQ(Picture.GetWidth(), 4);
  EXPECT_EQ(Picture.GetHeight(), 2);
  EXPECT_EQ(Picture.GetPixelFormat(), pfDevice);
  EXPECT_EQ(Picture.GetCanvas()->GetPixel(3, 1), clBlue);
  EXPECT_EQ(Picture.GetCanvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(Image.GetWidth(), 4);

  FitFrameSize(&Image, &Picture, 2);  // no such mode
  TGIFImage Empty;
  FitFrameSize(&Empty, &Picture, 0);
  EXPECT_EQ(Picture.GetWidth(), 4);
  EXPECT_EQ(Empty.GetWidth(), 0);

  CropBitmap(&Picture, 1, 2);
  EXPECT_EQ(Picture.GetWidth(), 2);
  EXPECT_EQ(Picture.GetHeight(), 1);
  EXPECT_EQ(Picture.GetCanvas()->GetPixel(1, 0), clRed);
}

// A picture cut to the animation's size stays clear where it was: marked
// by a colour fixed for its clear places, or by its bottom-left pixel,
// which the cut takes away; the frame made of it is transparent there.
TEST_F(EditorTest, TrimmingThePictureKeepsItsClearPlaces) {
  const TColor Key = RGB(255, 0, 255);
  for (const bool Fixed : {true, false}) {
    SCOPED_TRACE(Fixed ? "a fixed colour" : "the bottom-left colour");
    TBitmap Picture;
    MakeBitmap24(Picture, 6, 4, clRed);
    for (const auto& [x, y] : {std::pair{1, 0}, std::pair{3, 1}, std::pair{0, 3}})
      ztest::SetPixel24(Picture, x, y, Key);
    if (Fixed) Picture.SetTransparentColor(Key);
    Picture.SetTransparent(true);
    TGIFImage Image;
    MakeAnimation(Image, 1, 4, 2);
    FitFrameSize(&Image, &Picture, 1);
    ASSERT_EQ(Picture.GetWidth(), 4);
    ASSERT_EQ(Picture.GetHeight(), 2);
    EXPECT_TRUE(Picture.GetTransparent());
    AddFrameFromBitmap(&Image, &Picture, 1);
    TGIFSubImage* Frame = FrameOf(Image, 1);
    TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
    ASSERT_TRUE(Frame->GetTransparent() && Control != nullptr);
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 4; ++x)
        EXPECT_EQ(Frame->PixelAt(x, y) == Control->GetTransparentColorIndex(),
                  (x == 1 && y == 0) || (x == 3 && y == 1))
            << x << "," << y;
  }
}

TEST_F(EditorTest, SmallQuestions) {
  TGIFImage Odd;
  MakeAnimation(Odd, 1, 3, 2);
  TGIFSubImage* Frame = FrameOf(Odd, 0);
  Frame->PixelAt(0, 1) = 1;
  EXPECT_EQ(BottomLeftPixel(Frame), 1);
  EXPECT_EQ(BottomLeftColor(Frame), clBlack);
  Frame->PixelAt(0, 1) = 7;  // beyond its map
  EXPECT_EQ(BottomLeftColor(Frame), clWhite);
  Frame->GetColorMap()->Clear();  // no colours anywhere
  EXPECT_EQ(BottomLeftColor(Frame), clWhite);
  TGIFSubImage Loose(nullptr);  // no pixels
  EXPECT_EQ(BottomLeftColor(&Loose), clWhite);

  TGIFImage Image;
  MakeAnimation(Image, 1, 3, 2);

  EXPECT_FALSE(HasSeveralFrames(&Image));
  AddPlainFrame(Image, 0, 0, 0, 0);
  EXPECT_FALSE(HasSeveralFrames(&Image));
  AddPlainFrame(Image, 0, 0, 3, 2);
  EXPECT_TRUE(HasSeveralFrames(&Image));

  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  EXPECT_EQ(EncodedSize(&Image), Stream.GetSize());
  EXPECT_GT(EncodedSize(&Image), 13);
}

TEST_F(EditorTest, TheCommandColorMapIsInert) {
  TCmdColorMap Map;
  EXPECT_EQ(Map.GetCount(), 0);
  EXPECT_FALSE(Map.GetSorted());
  Map.AddColor(clRed);
  Map.AddColor(clBlue);
  EXPECT_FALSE(Map.Optimize());
  EXPECT_EQ(Map.FindColor(clBlue), 1);
  TGIFImage Image;
  MakeAnimation(Image, 1);
  Image.GetGlobalColorMap()->Assign(&Map);
  EXPECT_EQ(Image.GetGlobalColorMap()->GetCount(), 2);
}

// A picture cut to the animation's size is a device-format bitmap, which on
// this platform's true-colour display is a true-colour picture: it imports
// as the whole picture does, with its colours, not through the document's
// web cube.
TEST_F(EditorTest, ATrimmedPhotoKeepsItsColours) {
  TBitmap Photo;
  MakeBitmap24(Photo, 96, 64);
  for (Integer y = 0; y < 64; ++y)
    for (Integer x = 0; x < 96; ++x)
      ztest::SetPixel24(Photo, x, y,
                        TColor(RGB(Byte(x * 2 + y), Byte(120 + 60 * std::sin(x / 9.0)),
                                   Byte(200 - y * 2 + (x * y) % 13))));
  const auto Import = [&](TBitmap& Picture, Integer Width, Integer Height) {
    TGIFImage Image;
    Image.SetReductionMethod(crWebCube);
    Image.SetDitherMethod(dtNearest);
    MakeAnimation(Image, 1, Width, Height);
    AddFrameFromBitmap(&Image, &Picture, 1);
    TGIFSubImage* Frame = FrameOf(Image, 1);
    TGIFColorMap* Map = Frame->EffectiveColorMap();
    // Colours used, and the squared error against the photograph.
    std::vector<bool> Used(256);
    double Error = 0;
    for (Integer y = 0; y < Frame->GetHeight(); ++y)
      for (Integer x = 0; x < Frame->GetWidth(); ++x) {
        const Integer Index = Frame->PixelAt(x, y);
        Used[size_t(Index)] = true;
        const TColor Got = Map->ColorAt(Index), Want = Photo.GetCanvas()->GetPixel(x, y);
        for (Integer Shift : {0, 8, 16}) {
          const double d = double((Got >> Shift) & 0xFF) - double((Want >> Shift) & 0xFF);
          Error += d * d;
        }
      }
    return std::pair{Integer(std::count(Used.begin(), Used.end(), true)),
                     Error / (3.0 * Frame->GetWidth() * Frame->GetHeight())};
  };
  TBitmap Whole;
  Whole.Assign(&Photo);
  const auto [WholeColours, WholeError] = Import(Whole, 96, 64);
  TGIFImage Small;
  MakeAnimation(Small, 1, 80, 50);
  TBitmap Cut;
  Cut.Assign(&Photo);
  FitFrameSize(&Small, &Cut, 1);
  ASSERT_EQ(Cut.GetPixelFormat(), pfDevice);
  const auto [CutColours, CutError] = Import(Cut, 80, 50);
  EXPECT_GT(WholeColours, 200);
  EXPECT_GT(CutColours, 200);
  EXPECT_LT(CutError, WholeError * 1.5 + 1);
}


}  // namespace
}  // namespace editortest
