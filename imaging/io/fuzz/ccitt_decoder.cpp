// Decodes arbitrary bytes as fax rows in every coding: the first two bytes
// choose the width, the coding, the fill order and the fill-bits flag. The
// decoders must stay inside the source and the rows, and every row must end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/io/ccitt_codec.h"

using namespace imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2 || Size > 1 << 16) return 0;
  const Integer Width = 1 + ((Data[0] | (Data[1] & 0x0F) << 8) % 3000);
  const Integer Coding = (Data[1] >> 4) & 3;
  const Integer FillOrder = (Data[1] & 0x40) ? 2 : 1;
  const bool FillBits = (Data[1] & 0x80) != 0;
  const Integer SourceBytes = Integer(Size - 2);
  std::unique_ptr<Byte[]> Source(new Byte[SourceBytes]);
  if (SourceBytes > 0) std::memcpy(Source.get(), Data + 2, SourceBytes);
  const size_t RowBytes = size_t(Width + 7) / 8;
  std::unique_ptr<Byte[]> Row(new Byte[RowBytes]);
  std::unique_ptr<Byte[]> Ref(new Byte[RowBytes]);
  std::memset(Ref.get(), 0xFF, RowBytes);
  Integer BitPos = 0, BytePos = 0;
  for (int y = 0; y < 64; ++y) {
    switch (Coding) {
      case 0:
        if (BytePos >= SourceBytes) return 0;
        BytePos += CCITTDecodeMHRow(Row.get(), Source.get() + BytePos, SourceBytes - BytePos,
                                    Width, FillOrder);
        break;
      case 1: BitPos = CCITTDecode1DRow(Row.get(), Source.get(), SourceBytes, Width, FillOrder, BitPos); break;
      default:
        BitPos = CCITTDecode2DRow(Row.get(), Source.get(), SourceBytes, FillBits, FillOrder, BitPos,
                                  Ref.get(), Width);
        break;
    }
  }
  return 0;
}
