// Icon and cursor files built in memory: the directory of their images,
// then the images' data in the directory's order.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/byte_writer.h"

namespace ztest {

// One image of the directory. A side of 256 is stored as 0, as icon files
// store it.
struct TIconEntry {
  uint8_t Width = 0, Height = 0, Colors = 0;
  uint16_t Field4 = 0, Field6 = 0;  // planes and bits, or the hot spot
  TBytes Data;                      // from the info header on, or a PNG file
};

// A file of Type (1 icon, 2 cursor) holding Entries, each entry's size and
// offset those of its data.
TBytes IconFile(uint16_t Type, const std::vector<TIconEntry>& Entries);

}  // namespace ztest
