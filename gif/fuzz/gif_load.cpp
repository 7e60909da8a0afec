// Loads arbitrary bytes as a GIF file, then writes what was read with both
// encoders and reads that back: errors must be GIF exceptions, never
// crashes, hangs or stray memory accesses, and every frame written must
// come back with the same raster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "gif/gif_records.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

using namespace gif;

namespace {

bool Load(TGIFImage& Image, TStream& Stream) {
  Stream.SetPosition(0);
  try {
    Image.LoadFromStream(&Stream);
    return true;
  } catch (const GIFException&) {
    return false;
  } catch (const EOutOfMemory&) {  // the frames would take more memory than there is
    return false;
  }
}

// Frames that hold a raster, in order.
std::vector<TGIFSubImage*> Pictures(TGIFImage& Image) {
  std::vector<TGIFSubImage*> Result;
  for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
    if (!Image.GetImages()->FrameAt(i)->IsEmpty()) Result.push_back(Image.GetImages()->FrameAt(i));
  return Result;
}

bool SameRasters(TGIFImage& A, TGIFImage& B) {
  const std::vector<TGIFSubImage*> PA = Pictures(A), PB = Pictures(B);
  if (PA.size() != PB.size()) return false;
  for (size_t i = 0; i < PA.size(); ++i) {
    if (PA[i]->GetWidth() != PB[i]->GetWidth() || PA[i]->GetHeight() != PB[i]->GetHeight() ||
        PA[i]->GetInterlaced() != PB[i]->GetInterlaced())
      return false;
    if (std::memcmp(PA[i]->GetData(), PB[i]->GetData(), PA[i]->GetDataSize()) != 0) return false;
  }
  return true;
}

// An application block of size 10, or above 11, is rewritten with size 11
// and so may read differently the second time.
bool HasUnusualApplicationBlock(const uint8_t* Data, size_t Size) {
  for (size_t i = 0; i + 2 < Size; ++i)
    if (Data[i] == bsExtensionIntroducer && Data[i + 1] == bsApplicationExtension &&
        (Data[i + 2] == 10 || Data[i + 2] > 11))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 14) return 0;
  // A few thousand frames of this size stay within the fuzzer's memory.
  GIFMaxRasterSize = 1 << 16;
  TGIFImage Image;
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, static_cast<int32_t>(Size));
  Load(Image, In);

  // A frame whose separator is not "," is written as read, and reading it
  // back ends the file there.
  for (TGIFSubImage* Frame : Pictures(Image))
    if (Frame->ImageDescriptor().Separator != bsImageSeparator) return 0;

  for (TEncoderKind Kind : {ekLZW, ekRLE}) {
    Image.SetEncoderKind(Kind);
    TMemoryStream Out;
    try {
      Image.SaveToStream(&Out);
    } catch (const GIFException&) {
      continue;  // no frames, or a pixel outside its colour table
    }
    TGIFImage Copy;
    if (Load(Copy, Out)) {
      if (!SameRasters(Image, Copy)) std::abort();
    } else if (!HasUnusualApplicationBlock(Data, Size)) {
      std::abort();
    }
  }
  return 0;
}
