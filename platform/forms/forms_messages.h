// The texts of the class framework's visual side.
#pragma once

namespace plat {

inline constexpr const char* sParentRequired = "Control '%s' has no parent window";
inline constexpr const char* sControlParentSetToSelf = "A control cannot have itself as its parent";
inline constexpr const char* sCannotFocus =
    "Cannot focus a disabled or invisible window";
inline constexpr const char* sWindowClass = "Error creating window class";
inline constexpr const char* sWindowCreate = "Error creating window";

}  // namespace plat
