// The texts of the standard controls, the message box and the colour dialog.
#pragma once

namespace plat {

// The button texts of the message box. An '&' marks the letter that follows it as the button's
// access key.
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
// The labels of the colour dialog. The Red, Green and Blue labels go beside the fields for those
// components, and the Hue, Sat and Lum labels beside the hue, saturation and luminance fields.
inline constexpr const char* sColorBasic = "&Basic colors:";
inline constexpr const char* sColorCustom = "&Custom colors:";
inline constexpr const char* sColorRed = "&Red:";
inline constexpr const char* sColorGreen = "&Green:";
inline constexpr const char* sColorBlue = "Bl&ue:";
inline constexpr const char* sColorHue = "Hu&e:";
inline constexpr const char* sColorSat = "&Sat:";
inline constexpr const char* sColorLum = "&Lum:";
// The text on the button that shows the part of the dialog where custom colours are defined.
inline constexpr const char* sColorDefine = "&Define Custom Colors >>";
inline constexpr const char* sColorAdd = "&Add to Custom Colors";

// The file dialogs. "%s" stands for the name the user gave.
inline constexpr const char* sFileOpenCaption = "Open";
inline constexpr const char* sFileSaveCaption = "Save As";
inline constexpr const char* sFileLookIn = "Look &in:";
inline constexpr const char* sFileSaveIn = "Save &in:";
inline constexpr const char* sFileNameLabel = "File &name:";
inline constexpr const char* sFileTypeLabel = "Files of &type:";
inline constexpr const char* sFileSaveTypeLabel = "Save as &type:";
inline constexpr const char* sFileReadOnly = "Open as &read-only";
inline constexpr const char* sFileOpenButton = "&Open";
inline constexpr const char* sFileSaveButton = "&Save";
inline constexpr const char* sFileNameColumn = "Name";
// Each '\n' starts a new line of the message shown to the user.
inline constexpr const char* sFileNotFound = "%s\nFile not found.\nCheck the file name and try again.";
inline constexpr const char* sFilePathNotFound = "%s\nPath does not exist.\nCheck the path and try again.";
inline constexpr const char* sFileInvalidName = "%s\nThe file name is not valid.";
// Asked before an existing file is overwritten. '%s' is replaced by the name the user gave.
inline constexpr const char* sFileReplace = "%s already exists.\nDo you want to replace it?";

}  // namespace plat
