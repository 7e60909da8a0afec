// The texts of the standard controls and the message box.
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

}  // namespace plat
