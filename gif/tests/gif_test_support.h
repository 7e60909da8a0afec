// Shared helpers of the GIF library's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/streams.h"
#include "testing/byte_writer.h"

namespace giftest {

using namespace gif;

// Collects the warnings of a document.
struct TWarnings {
  std::vector<std::string> Messages;
  std::vector<TObject*> Senders;
  void Attach(TGIFImage& Image) {
    Image.OnWarning = [this](TObject* Sender, Integer Severity, const std::string& Message) {
      EXPECT_EQ(Severity, 1);
      Senders.push_back(Sender);
      Messages.push_back(Message);
    };
  }
};

using ztest::Bytes;

// Optimises as the editor's optimisation dialog does with every box
// checked: each raster weighed in the smaller of its codings; frames
// trimmed, masked and stripped, the maps sorted; the maps sorted again over
// the result, and merged where no colour is lost and the file grows not.
inline void OptimizeAsTheWizard(TGIFImage& Image) {
  Image.SetCompactCoding(true);
  Image.Optimize(opTrim | opMaskUnchanged | opStripHidden | opSortColorMaps);
  Image.Optimize(opSortColorMaps);
  Image.MergeLocalColorMaps(false, true);
}

inline std::vector<Byte> Append(std::vector<Byte> A, const std::string& Text) {
  A.insert(A.end(), Text.begin(), Text.end());
  return A;
}

inline std::vector<Byte> Append(std::vector<Byte> A, const std::vector<Byte>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

inline void Fill(TMemoryStream& Stream, const std::vector<Byte>& Data) {
  Stream.Clear();
  if (!Data.empty()) Stream.WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
  Stream.SetPosition(0);
}

inline std::vector<Byte> Contents(TMemoryStream& Stream) {
  const Byte* p = static_cast<const Byte*>(Stream.GetMemory());
  return std::vector<Byte>(p, p + Stream.GetSize());
}

// The message of the GIFException that Action raises ("" when none).
template <class F>
std::string GIFError(F&& Action) {
  try {
    Action();
  } catch (const GIFException& e) {
    return e.Message;
  }
  return std::string();
}

// A frame's pixel indexes, row after row.
inline std::vector<Byte> Raster(TGIFSubImage* Frame) {
  return std::vector<Byte>(Frame->GetData(), Frame->GetData() + Frame->GetDataSize());
}

inline Integer PaletteSize(HPALETTE Palette) {
  PALETTEENTRY Entries[256];
  return static_cast<Integer>(GetPaletteEntries(Palette, 0, 256, Entries));
}

// A frame with a w x h raster placed at (0, 0) of Image.
inline TGIFSubImage* AddFrame(TGIFImage& Image, Word Width, Word Height) {
  auto* Frame = new TGIFSubImage(&Image);
  Frame->SetPlacementAll(0, 0, Width, Height);
  Image.AddFrame(Frame);
  return Frame;
}

// A frame at Place with a local map of Colors and the raster Pixels (row
// by row); with TransparentIndex >= 0 a graphic control extension makes
// that index transparent.
TGIFSubImage* MakeFrame(TGIFImage& Image, const TRect& Place, const std::vector<TColor>& Colors,
                        const std::vector<Byte>& Pixels, int TransparentIndex = -1);

// The progress reports of a document.
struct TProgressLog {
  struct TEntry {
    TObject* Sender;
    TProgressStage Stage;
    int Percent;
    bool Redraw;
    std::string Msg;
  };
  std::vector<TEntry> Entries;
  void Attach(TGIFImage& Image) {
    Image.OnProgress = [this](TObject* Sender, TProgressStage Stage, Byte Percent, bool Redraw,
                              const TRect&, const std::string& Msg) {
      Entries.push_back(TEntry{Sender, Stage, Percent, Redraw, Msg});
    };
  }
};

// A 32-bit bitmap of Width x Height filled with Color.
std::unique_ptr<TBitmap> FilledBitmap(Integer Width, Integer Height, TColor Color);
// The plain colour of a pixel.
inline TColor PixelOf(TBitmap* Bitmap, Integer X, Integer Y) {
  return Bitmap->GetCanvas()->GetPixel(X, Y);
}

// A graphic of no bitmap kind that owns a palette and draws nothing.
class TFakeRendering : public TGraphic {
  PLAT_DECLARE_CLASS(TFakeRendering, TGraphic)
  explicit TFakeRendering(HPALETTE APalette = nullptr) : FPalette(APalette) {}
  ~TFakeRendering() override {
    if (FPalette != nullptr) DeleteObject(FPalette);
  }
  bool GetEmpty() override { return false; }
  Integer GetWidth() override { return 1; }
  void SetWidth(Integer) override {}
  Integer GetHeight() override { return 1; }
  void SetHeight(Integer) override {}
  HPALETTE GetPalette() override { return FPalette; }
  void LoadFromStream(TStream*) override {}
  void SaveToStream(TStream*) override {}

 protected:
  void Draw(TCanvas*, const TRect&) override {}

 private:
  HPALETTE FPalette;
};

// A stand-in for a cached rendering: an empty bitmap holding Palette.
inline TBitmap* PaletteRendering(HPALETTE Palette) {
  auto* Bitmap = new TBitmap;
  Bitmap->SetPalette(Palette);
  return Bitmap;
}

// Gives the tests access to the cached renderings.
class TTestFrame : public TGIFSubImage {
 public:
  using TGIFSubImage::TGIFSubImage;
  void SetRendering(TBitmap* Rendering) {
    FreeBitmap();
    FBitmap = Rendering;
  }
};

class TTestImage : public TGIFImage {
 public:
  void SetRendering(TBitmap* Rendering) {
    FreeBitmap();
    FBitmap = Rendering;
  }
};

}  // namespace giftest
