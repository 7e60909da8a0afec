/*
 * Hands a writer a bitmap in the pixel format it needs: the input itself when it already matches,
 * otherwise a converted copy owned by Copy, which must outlive the returned pointer.
 */
#include "imaging/io/internal/writer_source.h"

#include "imaging/core/px_color_ops.h"


namespace imaging {

TPxBitmap* AsOneBitSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy) {
  if (Bitmap->GetPixelFormat() == pxpk1Bit) return Bitmap;
  TPxRGBTriple Color0, Color1;
  Copy = ReduceToTwoColors(Bitmap, Color0, Color1);
  // When ReduceToTwoColors yields nothing, a plain one-bit conversion of a copy is used instead.
  if (!Copy) {
    Copy = std::make_unique<TPxBitmap>();
    Copy->Assign(Bitmap);
    Copy->SetPixelFormat(pxpk1Bit);
  }
  return Copy.get();
}

TPxBitmap* AsRGBSource(TPxBitmap* Bitmap, std::unique_ptr<TPxBitmap>& Copy) {
  if (Bitmap->GetPixelFormat() == pxpk24RGB) return Bitmap;
  Copy = std::make_unique<TPxBitmap>();
  Copy->Assign(Bitmap);
  Copy->SetPixelFormat(pxpk24RGB);
  return Copy.get();
}

}  // namespace imaging
