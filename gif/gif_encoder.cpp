// The shared part of the raster encoders: code packing into sub-blocks, the
// frame's choice of encoder, code size and colour limit.
#include "gif/gif_codecs.h"
#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_stream.h"
#include "gif/gif_subimage.h"

namespace gif {

void TGIFWriter::Flush() {
  if (FCount == 0) return;
  FBuffer[0] = static_cast<Byte>(FCount);
  FTarget->WriteBuffer(FBuffer, FCount + 1);
  FCount = 0;
}

void TGIFEncoder::Encode(TStream* Stream, Integer Bits, Integer AColorLimit, const Byte* ARaster,
                         bool AInterlaced, Integer AHeight, Integer AWidth) {
  ColorLimit = AColorLimit;
  MinCodeSize = Bits < 2 ? 2 : Bits;
  Raster = ARaster;
  Interlaced = AInterlaced;
  Height = AHeight;
  Width = AWidth;
  StartWidth = MinCodeSize + 1;
  StreamWriteByte(Stream, static_cast<Byte>(MinCodeSize));

  CodeWidth = StartWidth;
  WidthLimit = (1 << CodeWidth) - 1;
  ClearCode = 1 << MinCodeSize;
  EndCode = ClearCode + 1;
  FirstFree = ClearCode + 2;
  BitAccumulator = 0;
  BitCount = 0;

  TGIFWriter SubBlocks(Stream);
  Writer = &SubBlocks;
  try {
    if (Raster != nullptr && Width > 0 && Height > 0) EncodePixels();
    PutCode(EndCode);
  } catch (...) {
    // What was coded stays in the stream as whole sub-blocks.
    Writer = nullptr;
    SubBlocks.Flush();
    throw;
  }
  Writer = nullptr;
  SubBlocks.Flush();
  StreamWriteByte(Stream, 0);
}

void TGIFEncoder::PutCode(Integer Code) {
  if (BitCount > 0)
    BitAccumulator = (BitAccumulator & ((1u << BitCount) - 1)) + (Cardinal(Code) << BitCount);
  else
    BitAccumulator = Cardinal(Code);
  BitCount += CodeWidth;
  while (BitCount >= 8) {
    Writer->Put(static_cast<Byte>(BitAccumulator));
    BitAccumulator >>= 8;
    BitCount -= 8;
  }
  // The end code's last byte is padded with zero bits.
  if (Code == EndCode && BitCount > 0) {
    Writer->Put(static_cast<Byte>(BitAccumulator));
    BitAccumulator = 0;
    BitCount = 0;
  }
}

void TGIFEncoder::Restart() {
  JustCleared = true;
  PutCode(ClearCode);
}

void TGIFEncoder::RaiseInvalidColor() { RaiseGIFException(sInvalidColor); }

// ---- The frame's side ----

void TGIFSubImage::EncodeRaster(TStream* Stream) {
  Integer Bits, ColorLimit;
  if (FColorMap->GetCount() > 0) {
    Bits = FColorMap->BitsPerPixel();
    ColorLimit = FColorMap->GetCount();
  } else {
    // Frames served by the global map may use every index the document's
    // deepest map can name.
    Bits = FImage != nullptr ? FImage->GetBitsPerPixel() : 0;
    ColorLimit = 1 << Bits;
  }
  std::unique_ptr<TGIFEncoder> Encoder;
  if (FImage != nullptr && FImage->GetEncoderKind() == ekRLE)
    Encoder = std::make_unique<TRLEEncoder>();
  else
    Encoder = std::make_unique<TLZWEncoder>();
  Encoder->Encode(Stream, Bits, ColorLimit, FData.get(), GetInterlaced(), GetHeight(), GetWidth());
}

}  // namespace gif
