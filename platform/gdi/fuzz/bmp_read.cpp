// Feeds arbitrary bytes to the BMP reader, as a file image and as a packed
// DIB; whatever decodes must encode and decode again to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/gdi/bmp_codec.h"
#include "platform/rtl/exceptions.h"

namespace {

void CheckRoundTrip(const plat::TDibImage& dib) {
  const plat::TDibImage back = plat::DecodeBmp(plat::EncodeBmp(dib));
  if (std::memcmp(&back.Header, &dib.Header, sizeof dib.Header) != 0 ||
      std::memcmp(back.Masks, dib.Masks, sizeof dib.Masks) != 0 ||
      back.Colors.size() != dib.Colors.size() || back.Bits != dib.Bits ||
      (!dib.Colors.empty() && std::memcmp(back.Colors.data(), dib.Colors.data(),
                                          dib.Colors.size() * sizeof(plat::RGBQUAD)) != 0))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (bool packed : {false, true}) {
    try {
      size_t consumed = 0;
      const plat::TDibImage dib =
          packed ? plat::DecodePackedDib(bytes, &consumed) : plat::DecodeBmp(bytes, &consumed);
      if (consumed > size) std::abort();
      // Huge mostly-empty RLE images prove nothing more and slow the search.
      if (dib.Bits.size() <= (size_t{16} << 20)) CheckRoundTrip(dib);
    } catch (const plat::EInvalidGraphic&) {
    }
  }
  return 0;
}
