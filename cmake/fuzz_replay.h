// The fuzz targets of one library as the corpus replay program sees them:
// the generated table kFuzzTargets, ended by a row with no name.
#pragma once

#include <cstddef>
#include <cstdint>

struct TFuzzTarget {
  const char* Name;
  int (*Run)(const uint8_t* Data, size_t Size);
};

extern const TFuzzTarget kFuzzTargets[];
