// Frames of files written by ImageMagick and gifsicle, each rendered alone
// into its bitmap and mask, against giflib's decoding of the same file
// mapped through its colour tables.
#include <gtest/gtest.h>

#include "gif/tests/gif_test_support.h"
#include "testing/giflib/giflib_reference.h"
#include "gif/tests/peer_files.h"

using namespace gif;
using namespace giftest;
using namespace ztest;

namespace {

// Whether the frame covers what the files are meant to show.
struct TCoverage {
  bool LocalMap = false, GlobalMap = false, Interlace = false, Mask = false;
};

// Decodes the file with giflib and loads it with TGIFImage, then checks frame count, frame sizes,
// each pixel's colour against giflib's index mapped through that frame's colour table, and each
// mask bit against whether the index is the transparent one; Seen is only ever ORed into, so it
// gathers coverage across calls.
void ExpectSameRendering(const std::string& File, TCoverage& Seen) {
  const TRefImage Ref = GiflibDecodeFile(File);
  TGIFImage Image;
  Image.SetPaintOptions(poTransparent);
  Image.LoadFromFile(File);
  // Asserted first so the loop below can ask both decoders for frame i.
  ASSERT_EQ(Image.GetImages()->GetCount(), static_cast<Integer>(Ref.Frames.size())) << File;
  for (size_t i = 0; i < Ref.Frames.size(); ++i) {
    const TRefFrame& R = Ref.Frames[i];
    TGIFSubImage* Frame = Image.GetImages()->FrameAt(static_cast<Integer>(i));
    const std::string Where = File + "[" + std::to_string(i) + "]";
    ASSERT_EQ(Frame->GetWidth(), R.Width) << Where;
    ASSERT_EQ(Frame->GetHeight(), R.Height) << Where;
    const std::vector<TRefColor>& Colors = Ref.ColorsOf(R);
    TBitmap* Bitmap = Frame->GetBitmap();
    ASSERT_NE(Bitmap, nullptr) << Where;
    HBITMAP Mask = Frame->GetMask();
    HDC MaskDC = CreateCompatibleDC(nullptr);
    // A frame without transparent pixels may have no mask; nothing is selected then, and Masked
    // below short-circuits before GetPixel.
    HGDIOBJ Old = Mask != nullptr ? SelectObject(MaskDC, Mask) : nullptr;
    int64_t Wrong = 0, WrongMask = 0, Transparent = 0;
    for (int y = 0; y < R.Height; ++y)
      for (int x = 0; x < R.Width; ++x) {
        // giflib's pixels are row-major: pixel (x, y) sits at y * Width + x, e.g. (2, 1) in a
        // 37-wide frame is 39.
        const uint8_t Index = R.Pixels[static_cast<size_t>(y * R.Width + x)];
        // Guards the Colors[Index] lookup on the next line.
        ASSERT_LT(Index, Colors.size()) << Where;
        const TRefColor& c = Colors[Index];
        // Mismatches are counted rather than asserted per pixel, so a bad frame reports once
        // instead of once per pixel.
        if (PixelOf(Bitmap, x, y) != static_cast<TColor>(RGB(c.Red, c.Green, c.Blue))) ++Wrong;
        const bool IsTransparent = R.Transparent && Index == R.TransparentIndex;
        Transparent += IsTransparent;
        // A set (white) mask bit marks a transparent pixel.
        const bool Masked = Mask != nullptr && GetPixel(MaskDC, x, y) == 0xFFFFFF;
        WrongMask += Masked != IsTransparent;
      }
    // The old object is put back before the context is deleted, so the frame's mask is not left
    // selected into it.
    if (Old != nullptr) SelectObject(MaskDC, Old);
    DeleteDC(MaskDC);
    EXPECT_EQ(Wrong, 0) << Where;
    EXPECT_EQ(WrongMask, 0) << Where;
    // A mask exactly when some pixel is transparent.
    EXPECT_EQ(Mask != nullptr, Transparent > 0) << Where;
    // A frame without a local table takes its colours from the global one.
    Seen.LocalMap |= !R.LocalColors.empty();
    Seen.GlobalMap |= R.LocalColors.empty();
    Seen.Interlace |= R.Interlaced;
    Seen.Mask |= Mask != nullptr;
  }
}

TEST_F(PeerFiles, FramesRenderAsGiflibDecodesThem) {
  if (!HaveProgram("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  // The runs go in order: later ones read the gradient, rose and animation files written by
  // earlier ones.
  const std::string Animation = Path("animation.gif"), Gradient = Path("gradient.gif"),
                    Rose = Path("rose.gif");
  // Each run writes the file named last.
  const std::vector<std::vector<std::string>> Runs = {
      {"convert", "-size", "37x23", "gradient:red-blue", "-colors", "13", Gradient},
      {"convert", "rose:", "-colors", "200", "-interlace", "GIF", Rose},
      {"convert", "-size", "20x20", "xc:none", "-fill", "blue", "-draw", "circle 10,10 10,4",
       Path("circle.gif")},
      // Frames with local maps, an offset and transparent pixels.
      {"convert",
       "-size",
       "36x28",
       "gradient:navy-gold",
       "(",
       "-size",
       "16x12",
       "xc:yellow",
       "-fill",
       "blue",
       "-draw",
       "circle 8,6 8,2",
       "-repage",
       "+10+9",
       ")",
       "(",
       "-size",
       "36x28",
       "xc:none",
       "-fill",
       "lime",
       "-draw",
       "circle 18,14 18,6",
       ")",
       Animation},
      // Optimised: frames cut to what changes, transparency for what stays.
      {"gifsicle", "-O3", "--colors", "64", Animation, "-o", Path("optimized.gif")},
      {"gifsicle", "--interlace", "--transparent", "#FF0000", Gradient, "-o",
       Path("transparent.gif")},
      {"gifsicle", "--use-colormap", "web", Rose, "-o", Path("web.gif")},
  };
  TCoverage Seen;
  for (const std::vector<std::string>& Args : Runs) {
    // The last argument of each run is the file it writes, so it names the failing run and is the
    // file compared.
    ASSERT_EQ(RunProgram(Args).Status, 0) << Args.back();
    ExpectSameRendering(Args.back(), Seen);
  }
  // Together the files must show local and global maps, interlacing and a mask, or the comparisons
  // above proved less than meant.
  EXPECT_TRUE(Seen.LocalMap);
  EXPECT_TRUE(Seen.GlobalMap);
  EXPECT_TRUE(Seen.Interlace);
  EXPECT_TRUE(Seen.Mask);
}

}  // namespace
