// Published enumerations that several control classes share, named once so
// that every class streams them the same way.
#pragma once

#include "platform/rtl/published.h"

namespace plat {

inline const TEnumInfo AlignmentInfo{"TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"}};
inline const TEnumInfo BorderStyleInfo{"TBorderStyle", {"bsNone", "bsSingle"}};
inline const TEnumInfo CharCaseInfo{"TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}};

}  // namespace plat
