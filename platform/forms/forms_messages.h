// The texts of the class framework's visual side.
#pragma once

namespace plat {

// Fixed English texts for errors of the visual class framework and for three message-dialog
// buttons. They are inline constexpr pointers, so every unit that includes the header shares one
// definition of each. sParentRequired holds one %s slot that takes a control's name.
inline constexpr const char* sParentRequired = "Control '%s' has no parent window";
inline constexpr const char* sControlParentSetToSelf = "A control cannot have itself as its parent";
inline constexpr const char* sCannotFocus =
    "Cannot focus a disabled or invisible window";
inline constexpr const char* sWindowClass = "Error creating window class";
inline constexpr const char* sWindowCreate = "Error creating window";
inline constexpr const char* sImageIndexError = "Invalid ImageList Index";
inline constexpr const char* sReplaceImage = "Unable to Replace Image";
inline constexpr const char* sInvalidImageList = "Invalid ImageList";
inline constexpr const char* sNoTimers = "Not enough timers available";
inline constexpr const char* sCannotOpenClipboard = "Cannot open clipboard";
inline constexpr const char* sMaskEditErr = "Invalid input value";
inline constexpr const char* sInsertLineError = "Unable to insert a line";
inline constexpr const char* sImageCanvasNeedsBitmap =
    "Can only modify an image if it contains a bitmap";
// Message dialog buttons the message box has no text for.
inline constexpr const char* sMsgDlgAll = "&All";
// The & in each button text comes before the letter that serves as the button's access key, as
// Windows captions mark it.
inline constexpr const char* sMsgDlgNoToAll = "N&o to All";
inline constexpr const char* sMsgDlgYesToAll = "Yes to &All";

}  // namespace plat
