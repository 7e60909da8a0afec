/*
 * Builds an icon or cursor file in memory: a header, one directory entry per image, then each
 * image's data in order.
 */
#include "testing/icon_file.h"

namespace ztest {

TBytes IconFile(uint16_t Type, const std::vector<TIconEntry>& Entries) {
  TByteWriter F;
  F.U16(0).U16(Type).U16(uint16_t(Entries.size()));
  // With two entries, the first image's data starts at 6 + 32 = 38.
  auto Offset = uint32_t(6 + 16 * Entries.size());
  for (const TIconEntry& e : Entries) {
    F.U8(e.Width).U8(e.Height).U8(e.Colors).U8(0).U16(e.Field4).U16(e.Field6);
    F.U32(uint32_t(e.Data.size())).U32(Offset);
    Offset += uint32_t(e.Data.size());
  }
  for (const TIconEntry& e : Entries) F.Raw(e.Data);
  return F.B;
}

}  // namespace ztest
