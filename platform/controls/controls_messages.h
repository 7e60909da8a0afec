// The texts of the standard controls, the message box and the colour dialog.
#pragma once

namespace plat {

inline constexpr const char* sMsgBoxOK = "OK";
inline constexpr const char* sMsgBoxCancel = "Cancel";
inline constexpr const char* sMsgBoxAbort = "&Abort";
inline constexpr const char* sMsgBoxRetry = "&Retry";
inline constexpr const char* sMsgBoxIgnore = "&Ignore";
inline constexpr const char* sMsgBoxYes = "&Yes";
inline constexpr const char* sMsgBoxNo = "&No";
inline constexpr const char* sMsgBoxHelp = "Help";
// The caption of a message box given none.
inline constexpr const char* sMsgBoxDefaultCaption = "Error";

// The colour dialog.
inline constexpr const char* sColorCaption = "Color";
inline constexpr const char* sColorBasic = "&Basic colors:";
inline constexpr const char* sColorCustom = "&Custom colors:";
inline constexpr const char* sColorRed = "&Red:";
inline constexpr const char* sColorGreen = "&Green:";
inline constexpr const char* sColorBlue = "Bl&ue:";

}  // namespace plat
