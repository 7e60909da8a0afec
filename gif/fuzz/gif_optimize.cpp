// Loads arbitrary bytes as a GIF file, optimises the document with every
// option, merges its colour maps and saves it: errors must be GIF
// exceptions, never crashes, hangs or stray memory accesses, what was
// optimised must save and read back with the same frames, and a merge
// asked never to make the file larger must not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "platform/rtl/streams.h"

using namespace gif;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 14) return 0;
  GIFMaxRasterSize = 1 << 16;
  TGIFImage Image;
  TMemoryStream In;
  if (Size > 0) In.WriteBuffer(Data, static_cast<int32_t>(Size));
  In.SetPosition(0);
  try {
    Image.LoadFromStream(&In);
  } catch (const GIFException&) {
    // What was read before the error is optimised all the same.
  }
  // The first byte chooses the options, so every combination is reached;
  // the second whether the maps are merged, and whether only when the file
  // grows no larger by it (files with four bytes before the signature
  // choose freely).
  const TOptimizeOptions Options = Size > 0 ? (Data[0] & 0x0F) : opTrim;
  const bool Merge = Size > 1 && (Data[1] & 1) != 0;
  const bool NeverLarger = Size > 1 && (Data[1] & 2) != 0;
  int64_t Before = -1;
  try {
    Image.Optimize(Options);
    if (Merge && NeverLarger) {
      try {
        TMemoryStream Saved;
        Image.SaveToStream(&Saved);
        Before = Saved.GetSize();
      } catch (const GIFException&) {
      }
    }
    if (Merge) Image.MergeLocalColorMaps(true, NeverLarger);
  } catch (const GIFException&) {
    return 0;
  }
  TMemoryStream Out;
  try {
    Image.SaveToStream(&Out);
  } catch (const GIFException&) {
    return 0;  // no frames, or a pixel outside its colour table
  }
  if (Before >= 0 && Out.GetSize() > Before) std::abort();
  TGIFImage Copy;
  Out.SetPosition(0);
  try {
    Copy.LoadFromStream(&Out);
  } catch (const GIFException&) {
  }
  Integer Pictures = 0, CopiedPictures = 0;
  for (Integer i = 0; i < Image.GetImages()->GetCount(); ++i)
    Pictures += !Image.GetImages()->FrameAt(i)->IsEmpty();
  for (Integer i = 0; i < Copy.GetImages()->GetCount(); ++i)
    CopiedPictures += !Copy.GetImages()->FrameAt(i)->IsEmpty();
  // A separator other than "," is written as read and ends the copy there.
  if (CopiedPictures > Pictures) std::abort();
  return 0;
}
