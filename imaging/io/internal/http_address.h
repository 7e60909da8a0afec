// Internal to imaging/io: splitting an "http://host[:port]/path" address
// for TPictorIO::LoadFromURL.
#pragma once

#include <string>

#include "imaging/core/px_types.h"

namespace imaging::internal {

struct THttpAddress {
  std::string Host;  // as written
  Integer Port = 80;
  std::string Path;  // from its "/" on; "/" when the address has none
};

// False unless the address begins with "http://" (in any case) and names a
// host. A port that is not a number from 1 to 65535 is 80.
bool SplitHttpAddress(const std::string& URL, THttpAddress& Address);

}  // namespace imaging::internal
