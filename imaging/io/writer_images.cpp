/*
 * Gives a writer its working image in the pixel format it codes: the caller's bitmap itself when
 * already in that format, with Owned empty, or else an owned copy that Image points at.
 */
#include "imaging/io/internal/writer_images.h"

#include "imaging/core/px_color_ops.h"

namespace imaging::internal {

namespace {

// The copy loses its alpha channel before conversion, so the working image never carries a mask.
TWriterImage ConvertedCopy(TPxBitmap* Bitmap, TPxPixelKind Kind) {
  TWriterImage Result;
  Result.Owned = std::make_unique<TPxBitmap>();
  Result.Owned->Assign(Bitmap);
  Result.Owned->FreeAlphaChannel();
  Result.Owned->SetPixelFormat(Kind);
  Result.Image = Result.Owned.get();
  return Result;
}

}  // namespace

TWriterImage OneBitImage(TPxBitmap* Bitmap) {
  if (Bitmap->GetPixelFormat() == pxpk1Bit) {
    TWriterImage Result;
    Result.Image = Bitmap;
    return Result;
  }
  TPxRGBTriple C0, C1;
  // When two colours suffice, they are recorded as Color0 and Color1 beside the reduced bitmap.
  if (auto Two = ReduceToTwoColors(Bitmap, C0, C1)) {
    TWriterImage Result;
    Result.Owned = std::move(Two);
    Result.Image = Result.Owned.get();
    Result.Color0 = C0;
    Result.Color1 = C1;
    return Result;
  }
  return ConvertedCopy(Bitmap, pxpk1Bit);
}

TWriterImage TrueColorImage(TPxBitmap* Bitmap) {
  if (Bitmap->GetPixelFormat() == pxpk24RGB) {
    TWriterImage Result;
    Result.Image = Bitmap;
    return Result;
  }
  return ConvertedCopy(Bitmap, pxpk24RGB);
}

}  // namespace imaging::internal
