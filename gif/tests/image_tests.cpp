/*
 * Tests of the document class: defaults taken from unit globals, checks in the setters, the cached
 * palette and rendering, deep copying by Assign, adding frames, the colour depth kept in step with
 * map and frame changes, creation by class reference, file saving and unit start-up. Each test
 * builds its own documents with the shared helpers. Tests that change unit globals or display
 * settings save them first and restore them at the end, since later tests read the same globals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_messages.h"
#include "gif/tests/gif_test_support.h"
#include "testing/temp_folder.h"

using namespace gif;
using namespace giftest;

namespace {

TEST(GIFImageDefaults, FollowTheUnitGlobals) {
  {
    TGIFImage Image;
    EXPECT_EQ(Image.GetPaintOptions(), 0x060F);
    EXPECT_EQ(Image.GetReductionMethod(), crWebCube);
    EXPECT_EQ(Image.GetQuantizeBits(), 8);
    EXPECT_EQ(Image.GetDitherMethod(), dtNearest);
    EXPECT_EQ(Image.GetEncoderKind(), ekLZW);
    EXPECT_EQ(Image.GetPainterPriority(), 3);
    EXPECT_EQ(Image.GetPlaySpeedPercent(), 100);
    EXPECT_EQ(Image.GetPaintBackground(), 0x1FFFFFFF);
    EXPECT_TRUE(Image.GetEmpty());
    EXPECT_EQ(Image.GetWidth(), 0);
  }
  // Construction reads GIFDefaultPaintOptions, so the global is restored as soon as the second
  // document exists. The expected value differs from 0x060F only by 0x40, the bit poDirect adds
  // here.
  const TPaintOptions Saved = GIFDefaultPaintOptions;
  GIFDefaultPaintOptions |= poDirect;
  TGIFImage Image;
  GIFDefaultPaintOptions = Saved;
  EXPECT_EQ(Image.GetPaintOptions(), 0x064F);
}

TEST(GIFImageSettings, QuantizeBitsStayWithin3And8) {
  TGIFImage Image;
  // Values outside 3..8, whether below, above or negative, raise sInvalidBitsPerPixel and leave
  // the previous 8 in place.
  for (Integer Bits : {2, 9, -1}) {
    EXPECT_EQ(GIFError([&] { Image.SetQuantizeBits(Bits); }), sInvalidBitsPerPixel) << Bits;
    EXPECT_EQ(Image.GetQuantizeBits(), 8);
  }
  for (Integer Bits : {3, 8}) {
    Image.SetQuantizeBits(Bits);
    EXPECT_EQ(Image.GetQuantizeBits(), Bits);
  }
}

TEST(GIFImageSettings, UseDitherFollowsTheOptionsAndTheDisplay) {
  TGIFImage Image;
  const bool Saved = GIFAutoDither;
  struct Case {
    TPaintOptions Options;
    bool AutoDither, Expected;
  };
  // poDither alone dithers. With poAutoDither added, it dithers only while GIFAutoDither is set.
  // poAutoDither without poDither never dithers.
  const Case Cases[] = {{poDither, false, true},
                        {poDither | poAutoDither, false, false},
                        {poDither | poAutoDither, true, true},
                        {poAutoDither, true, false}};
  for (const Case& c : Cases) {
    GIFAutoDither = c.AutoDither;
    Image.SetPaintOptions(c.Options);
    EXPECT_EQ(Image.UseDither(), c.Expected) << c.Options << " " << c.AutoDither;
  }
  GIFAutoDither = Saved;
}

TEST(GIFImageSize, TheScreenCannotShrinkBelowAFrame) {
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 20, 10);
  Frame->SetPlacementAll(5, 3, 20, 10);
  int Changes = 0;
  Image.OnChange = [&](TObject*) { ++Changes; };

  // The frame at (5, 3) sized 20 x 10 reaches x 25 and y 13. Setting exactly these fires no change
  // event.
  Image.SetWidth(25);
  Image.SetHeight(13);
  EXPECT_EQ(Changes, 0);
  // One pixel less on either axis raises, and the size stays as it was.
  EXPECT_EQ(GIFError([&] { Image.SetWidth(24); }), sScreenWidthTooSmall);
  EXPECT_EQ(GIFError([&] { Image.SetHeight(12); }), sScreenHeightTooSmall);
  EXPECT_EQ(Image.GetWidth(), 25);
  EXPECT_EQ(Image.GetHeight(), 13);
  Image.SetWidth(40);
  EXPECT_EQ(Image.GetWidth(), 40);
  EXPECT_EQ(Changes, 1);
  // 70000 is out of range for the width, so ERangeError is raised rather than a GIFException.
  EXPECT_THROW(Image.SetWidth(70000), ERangeError);
}

TEST(GIFImagePalette, WithoutAnyColoursItRaisesEveryTime) {
  TGIFImage Image;
  Image.SetPaintOptions(0);
  AddFrame(Image, 1, 1);
  // With no colour map anywhere and no dithering, each call raises anew, so the failure is not
  // cached. Once the frames are gone, null is returned instead.
  EXPECT_EQ(GIFError([&] { Image.GetPalette(); }), sNoColorTable);
  EXPECT_EQ(GIFError([&] { Image.GetPalette(); }), sNoColorTable);
  Image.GetImages()->Clear();
  EXPECT_EQ(Image.GetPalette(), nullptr);

  Image.SetPaintOptions(poDither);
  // With poDither the palette has 216 entries, and the same handle comes back on each call.
  EXPECT_EQ(PaletteSize(Image.GetPalette()), 216);
  EXPECT_EQ(Image.GetPalette(), Image.GetPalette());
}

TEST(GIFImagePalette, AGlobalMapChangeDropsTheCachedPaletteAndRendering) {
  TTestImage Image;
  Image.SetPaintOptions(0);
  Image.GetGlobalColorMap()->AddColor(RGB(1, 1, 1));
  EXPECT_EQ(PaletteSize(Image.GetPalette()), 1);
  int Changes = 0;
  Image.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Image);
    ++Changes;
  };

  // With no cached rendering, a map change only affects the palette built on demand:
  // PaletteModified stays false and no change event fires.
  Image.GetGlobalColorMap()->AddColor(RGB(2, 2, 2));
  EXPECT_FALSE(Image.GetPaletteModified());
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(PaletteSize(Image.GetPalette()), 2);

  Image.SetRendering(PaletteRendering(WebSafePalette()));
  // With a rendering cached, the same kind of change frees it, marks the palette modified and
  // fires one change event sent by the document itself.
  Image.GetGlobalColorMap()->AddColor(RGB(3, 3, 3));
  EXPECT_TRUE(Image.GetPaletteModified());
  EXPECT_EQ(Image.GetCachedBitmap(), nullptr);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(PaletteSize(Image.GetPalette()), 3);
}

TEST(GIFImagePalette, TheRenderingsPaletteComesFirst) {
  TTestImage Image;
  Image.SetPaintOptions(0);
  Image.GetGlobalColorMap()->AddColor(RGB(1, 1, 1));
  HPALETTE Web = WebSafePalette();
  // A cached rendering's palette is returned in place of the one the global map would give.
  Image.SetRendering(PaletteRendering(Web));
  EXPECT_EQ(Image.GetPalette(), Web);
}

TEST(GIFImageAssign, CopiesAnotherDocumentDeeply) {
  TGIFImage Source;
  Source.SetPaintOptions(poLoop);
  Source.SetReductionMethod(crOctree);
  Source.SetDitherMethod(dtBurkes);
  Source.SetQuantizeBits(4);
  Source.SetEncoderKind(ekRLE);
  Source.SetPlaySpeedPercent(50);
  Source.SetPainterPriority(5);
  Source.SetPaintBackground(0x123456);
  Source.GetGlobalColorMap()->AddColor(RGB(9, 8, 7));
  Source.GetHeader()->SetAspectRatio(49);
  int Events = 0;
  Source.OnPlayStart = [&](TObject*) { Events += 1; };
  Source.OnFramePaint = [&](TObject*) { Events += 10; };
  Source.OnFramePainted = [&](TObject*) { Events += 100; };
  Source.OnLoopStart = [&](TObject*) { Events += 1000; };
  Source.OnPlayEnd = [&](TObject*) { Events += 10000; };
  std::vector<std::pair<int, int>> Stages;
  Source.OnProgress = [&](TObject* Sender, TProgressStage Stage, Byte Percent, bool, const TRect&,
                          const std::string& Msg) {
    EXPECT_EQ(Msg, sCopying);
    Stages.emplace_back(Stage, Percent);
  };
  Source.OnWarning = [](TObject*, Integer, const std::string&) {};
  for (int i = 0; i < 2; ++i) {
    TGIFSubImage* Frame = AddFrame(Source, 3, 2);
    Frame->PixelAt(2, 1) = static_cast<Byte>(i + 1);
    auto* Comment = new TGIFCommentExtension(Frame);
    Frame->GetExtensions()->Add(Comment);
    Comment->GetText()->Add("frame " + std::to_string(i));
  }

  TGIFImage Target;
  // The target's own quantize bits survive Assign. The checks below show that encoder kind and
  // play speed are not copied either.
  Target.SetQuantizeBits(6);
  Target.Assign(&Source);

  // Progress goes through the source's handler, once per copied frame, so two frames give running
  // steps of 50 and 100 percent.
  EXPECT_EQ(Stages, (std::vector<std::pair<int, int>>{
                        {psStarting, 0}, {psRunning, 50}, {psRunning, 100}, {psEnding, 100}}));
  // OnProgress and OnWarning stay unset on the target, while the five play events are copied.
  EXPECT_FALSE(Target.OnProgress);
  EXPECT_FALSE(Target.OnWarning);
  EXPECT_EQ(Target.GetPaintOptions(), poLoop);
  EXPECT_EQ(Target.GetReductionMethod(), crOctree);
  EXPECT_EQ(Target.GetDitherMethod(), dtBurkes);
  EXPECT_EQ(Target.GetPainterPriority(), 5);
  EXPECT_EQ(Target.GetPaintBackground(), 0x123456);
  EXPECT_EQ(Target.GetQuantizeBits(), 6);
  EXPECT_EQ(Target.GetEncoderKind(), ekLZW);
  EXPECT_EQ(Target.GetPlaySpeedPercent(), 100);
  EXPECT_EQ(Target.GetHeader()->GetAspectRatio(), 49);
  EXPECT_EQ(Target.GetGlobalColorMap()->ColorAt(0), static_cast<TColor>(RGB(9, 8, 7)));
  EXPECT_EQ(Target.GetWidth(), 3);
  for (TNotifyEvent* e : {&Target.OnPlayStart, &Target.OnFramePaint, &Target.OnFramePainted,
                          &Target.OnLoopStart, &Target.OnPlayEnd})
    (*e)(&Target);
  // Each handler adds a different power of ten, so 11111 shows that each of the five copied
  // handlers ran exactly once.
  EXPECT_EQ(Events, 11111);

  ASSERT_EQ(Target.GetImages()->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    TGIFSubImage* Frame = Target.GetImages()->FrameAt(i);
    EXPECT_EQ(Frame->GetImage(), &Target);
    EXPECT_NE(Frame, Source.GetImages()->FrameAt(i));
    EXPECT_EQ(Frame->PixelAt(2, 1), i + 1);
    auto* Comment = dynamic_cast<TGIFCommentExtension*>(Frame->GetExtensions()->ExtensionAt(0));
    ASSERT_NE(Comment, nullptr);
    EXPECT_EQ(Comment->GetImage(), &Target);
    EXPECT_EQ(Comment->GetText()->Get(0), "frame " + std::to_string(i));
  }
  // Clearing the source leaves the target's pixels intact, so frames and extensions were
  // duplicated, not shared.
  Source.Clear();
  EXPECT_EQ(Target.GetImages()->FrameAt(1)->PixelAt(2, 1), 2);

  Target.Assign(nullptr);
  EXPECT_TRUE(Target.GetEmpty());
}

TEST(GIFImageAssign, AnObjectThatCannotBecomeAFrameFallsBackToTheDefault) {
  TGIFImage Image;
  AddFrame(Image, 1, 1);
  TStringList Other;
  try {
    // The refusal carries the base class's conversion message, and the document is left empty
    // afterwards.
    Image.Assign(&Other);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Cannot assign a TStringList to a TGIFImage");
  }
  EXPECT_TRUE(Image.GetEmpty());
}

TEST(GIFImageFrames, AddFrameTakesFramesAndRefusesOtherObjects) {
  TGIFImage Image;
  int Changes = 0;
  Image.OnChange = [&](TObject*) { ++Changes; };
  auto* Frame = new TGIFSubImage(&Image);
  // AddFrame returns the new frame's index and fires one change event.
  EXPECT_EQ(Image.AddFrame(Frame), 0);
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(Image.GetEmpty());
  TGIFCommentExtension NotAPicture(Frame);
  // An object that is not a frame is refused with sUnsupportedClass, adds nothing and fires no
  // change.
  EXPECT_EQ(GIFError([&] { Image.AddFrame(&NotAPicture); }), sUnsupportedClass);
  EXPECT_EQ(Image.GetImages()->GetCount(), 1);
  EXPECT_EQ(Changes, 1);
}

TEST(GIFImagePaintOptions, ALoneFramesLocalMapBecomesGlobal) {
  TGIFImage Image;
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  Frame->GetColorMap()->AddColor(RGB(1, 2, 3));
  Frame->GetColorMap()->AddColor(RGB(4, 5, 6));
  int Changes = 0;
  Image.OnChange = [&](TObject*) { ++Changes; };

  // Setting the options already in force does nothing: no event, and the local map stays.
  Image.SetPaintOptions(Image.GetPaintOptions());
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Frame->GetColorMap()->GetCount(), 2);

  // Changing the options, here to poAnimate, moves the lone frame's local map into the global map
  // in the same order and fires one change.
  Image.SetPaintOptions(poAnimate);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Frame->GetColorMap()->GetCount(), 0);
  ASSERT_EQ(Image.GetGlobalColorMap()->GetCount(), 2);
  EXPECT_EQ(Image.GetGlobalColorMap()->ColorAt(1), static_cast<TColor>(RGB(4, 5, 6)));
}

TEST(GIFImageInfo, DepthsVersionAndBackground) {
  TGIFImage Image;
  TWarnings Warnings;
  Warnings.Attach(Image);
  for (int i = 0; i < 3; ++i) Image.GetGlobalColorMap()->AddColor(RGB(i, 0, 0));
  TGIFSubImage* Frame = AddFrame(Image, 1, 1);
  for (int i = 0; i < 20; ++i) Frame->GetColorMap()->AddColor(RGB(0, i, 0));
  // The deepest map sets the depth: 20 colours need 5 bits, and the colour resolution is one less,
  // 4.
  EXPECT_EQ(Image.GetBitsPerPixel(), 5);
  EXPECT_EQ(Image.GetColorResolution(), 4);
  EXPECT_EQ(Image.GetVersion(), 1);

  // Without frames only the global map counts.
  TGIFImage Lone;
  Lone.GetGlobalColorMap()->AddColor(RGB(0, 0, 0));
  // A single colour still takes 1 bit, giving resolution 0.
  EXPECT_EQ(Lone.GetBitsPerPixel(), 1);
  EXPECT_EQ(Lone.GetColorResolution(), 0);

  Image.SetBackgroundColor(RGB(2, 0, 0));
  // A colour already in the global map gives its index, 2. A new colour is appended and gets index
  // 3.
  EXPECT_EQ(Image.GetBackgroundColorIndex(), 2);
  Image.SetBackgroundColor(RGB(7, 7, 7));
  EXPECT_EQ(Image.GetBackgroundColorIndex(), 3);
  // Index 9 lies beyond the 4-entry map, so one sBadColorIndex warning is raised and the index
  // falls back to 0.
  Image.SetBackgroundColorIndex(9);
  EXPECT_EQ(Image.GetBackgroundColorIndex(), 0);
  EXPECT_EQ(Warnings.Messages, std::vector<std::string>{sBadColorIndex});
  EXPECT_EQ(Image.GetBackgroundColor(), static_cast<TColor>(RGB(0, 0, 0)));

  Image.GetHeader()->Prepare();
  // In the GIF packed byte, 0x80 flags the global table and 0x40 is resolution 4 in bits 4 to 6.
  // 0x01 is the size field, because the 4-entry table holds 2^(1+1) colours.
  EXPECT_EQ(Image.GetHeader()->ScreenDescriptor().PackedFields, 0x80 | 0x40 | 0x01);
}

// The document's depth follows every change of a frame's local map and of
// its frame list, as a walk over the maps finds it.
TEST(GIFImageInfo, DepthFollowsMapsAndFrames) {
  TGIFImage Image, Other;
  for (int i = 0; i < 3; ++i) Image.GetGlobalColorMap()->AddColor(RGB(i, 0, 0));
  // Recomputes the depth from scratch as the deepest of the global and frame maps, for comparison
  // with the value the document reports.
  auto Walked = [](TGIFImage& Doc) {
    Integer Bits = Doc.GetGlobalColorMap()->BitsPerPixel();
    for (Integer i = 0; i < Doc.GetImages()->GetCount(); ++i)
      Bits = std::max(Bits, Doc.GetImages()->FrameAt(i)->GetColorMap()->BitsPerPixel());
    return Bits;
  };
  auto Fill = [](TGIFSubImage* Frame, int Count) {
    for (int i = 0; i < Count; ++i) Frame->GetColorMap()->AddColor(RGB(0, i, 0));
  };
  TGIFSubImage* A = AddFrame(Image, 1, 1);
  TGIFSubImage* B = AddFrame(Image, 1, 1);
  TGIFColor Table[MaxColors] = {};
  TMemoryStream Colors;
  // Writes 64 zeroed entries, so the map read step loads a 64-colour map that needs 6 bits.
  Colors.WriteBuffer(Table, 3 * 64);
  // The steps run in order on shared state, and each names the depth expected for Image and for
  // Other. 200 colours give 8 bits, 199 after a delete still 8, 100 give 7, 64 give 6 and A's 20
  // give 5. A frame outside Image no longer counts, yet inside Other its 100 colours give 8. Clear
  // empties the global map too, giving 0.
  const struct {
    const char* Step;
    std::function<void()> Change;
    Integer Bits, OtherBits;
  } Steps[] = {
      {"local map grows", [&] { Fill(A, 20); }, 5, 0},
      {"deeper map", [&] { Fill(B, 200); }, 8, 0},
      {"entry deleted", [&] { B->GetColorMap()->DeleteColor(0); }, 8, 0},
      {"map set", [&] { B->GetColorMap()->SetEntries(Table, 100); }, 7, 0},
      {"map read", [&] { Colors.SetPosition(0); B->GetColorMap()->LoadFromStream(&Colors, 64); },
       6, 0},
      {"map assigned", [&] { B->GetColorMap()->Assign(A->GetColorMap()); }, 5, 0},
      {"map cleared", [&] { A->GetColorMap()->Clear(); }, 5, 0},
      {"frame cleared", [&] { B->Clear(); }, 2, 0},
      {"map grows again", [&] { Fill(B, 40); }, 6, 0},
      {"frame taken out", [&] { Image.GetImages()->Remove(B); }, 2, 0},
      {"map grows outside", [&] { Fill(B, 100); }, 2, 0},
      {"frame in another document", [&] { Other.GetImages()->Add(B); }, 2, 8},
      {"frame back", [&] { Other.GetImages()->Remove(B); Image.GetImages()->Insert(0, B); }, 8, 0},
      {"frame deleted", [&] { Image.GetImages()->Delete(0); }, 2, 0},
      {"frame freed", [&] { Fill(A, 9); delete A; }, 2, 0},
      {"document cleared", [&] { Fill(AddFrame(Image, 1, 1), 5); Image.Clear(); }, 0, 0},
  };
  for (const auto& S : Steps) {
    S.Change();
    EXPECT_EQ(Image.GetBitsPerPixel(), S.Bits) << S.Step;
    EXPECT_EQ(Image.GetBitsPerPixel(), Walked(Image)) << S.Step;
    // Resolution is depth minus one in every state, including -1 for the cleared document.
    EXPECT_EQ(Image.GetColorResolution(), S.Bits - 1) << S.Step;
    EXPECT_EQ(Other.GetBitsPerPixel(), S.OtherBits) << S.Step;
  }
}

TEST(GIFImageInfo, EqualsIsIdentity) {
  TGIFImage A, B;
  // Equals compares identity, so two empty documents are still unequal.
  EXPECT_TRUE(A.Equals(&A));
  EXPECT_FALSE(A.Equals(&B));
}

TEST(GIFImageClass, IsConstructedByClassReference) {
  // Creation through the class reference gives an empty document in the graphic hierarchy, and
  // GIFException derives from EInvalidGraphic.
  std::unique_ptr<TObject> Made(TGIFImage::StaticClass()->Create());
  auto* Image = dynamic_cast<TGIFImage*>(Made.get());
  ASSERT_NE(Image, nullptr);
  EXPECT_TRUE(Image->GetEmpty());
  EXPECT_TRUE(Image->InheritsFrom(TGraphic::StaticClass()));
  GIFException E("x");
  EXPECT_TRUE(E.InheritsFrom(EInvalidGraphic::StaticClass()));
}

// A document whose saving writes some bytes and then fails, or succeeds.
class TSavingImage : public TGIFImage {
 public:
  bool Fail = true;
  void SaveToStream(TStream* Stream) override {
    // Bytes are written before the failure, so the test can see whether they reach the target
    // file.
    Stream->WriteBuffer("new", 3);
    if (Fail) RaiseGIFException("Unsupported GIF version");
  }
};

using ztest::ReadFile;

TEST(GIFImageFiles, AFailedSaveKeepsTheExistingFile) {
  const ztest::TTempFolder Dir;
  const std::string Name = Dir / "a.gif";
  std::ofstream(Name, std::ios::binary) << "old contents";

  TSavingImage Image;
  // The failed save leaves the old contents in place despite the three bytes written, and a
  // successful save then replaces them.
  EXPECT_EQ(GIFError([&] { Image.SaveToFile(Name); }), "Unsupported GIF version");
  EXPECT_EQ(ReadFile(Name), "old contents");
  Image.Fail = false;
  Image.SaveToFile(Name);
  EXPECT_EQ(ReadFile(Name), "new");
}

}  // namespace

namespace {

TEST(GIFUnit, StartUpReadsTheDisplayDepthOnce) {
  const TDisplaySettings Saved = GetDisplaySettings();
  const bool SavedNeeds = GIFDisplayNeedsDither, SavedAuto = GIFAutoDither;
  struct Case {
    int Bits;
    bool NeedsDither;
  };
  // An 8-bit display turns on both dither flags, while 16 and 32 bits turn them off.
  for (const Case c : {Case{8, true}, Case{16, false}, Case{32, false}}) {
    TDisplaySettings Display = Saved;
    Display.BitsPerPixel = c.Bits;
    SetDisplaySettings(Display);
    InitializeGIFUnit();
    EXPECT_EQ(GIFDisplayNeedsDither, c.NeedsDither) << c.Bits;
    EXPECT_EQ(GIFAutoDither, c.NeedsDither) << c.Bits;
    // Only the first of nested start-ups acts.
    Display.BitsPerPixel = c.NeedsDither ? 32 : 8;
    SetDisplaySettings(Display);
    InitializeGIFUnit();
    EXPECT_EQ(GIFDisplayNeedsDither, c.NeedsDither) << c.Bits;
    // Each start-up is matched by a finish, so the next case begins again at the outermost level.
    FinalizeGIFUnit();
    FinalizeGIFUnit();
  }
  FinalizeGIFUnit();  // unmatched: harmless
  SetDisplaySettings(Saved);
  // InitializeGIFUnit overwrote both dither globals, so they are restored along with the display
  // for later tests.
  GIFDisplayNeedsDither = SavedNeeds;
  GIFAutoDither = SavedAuto;
}

}  // namespace
