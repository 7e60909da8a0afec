// The text form of a component's description, for tests that compare what
// components write (header only; for test executables that link
// platform/rtl's form streaming).
#pragma once

#include <string>

#include "platform/rtl/components.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"

namespace ztest {

inline std::string DescriptionText(plat::TComponent* Root) {
  plat::TMemoryStream Stored;
  plat::WriteComponentToStream(&Stored, Root);
  Stored.SetPosition(0);
  plat::TMemoryStream Text;
  plat::ObjectBinaryToText(&Stored, &Text);
  return std::string(static_cast<const char*>(Text.GetMemory()), size_t(Text.GetSize()));
}

}  // namespace ztest
