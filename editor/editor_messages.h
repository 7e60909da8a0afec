// The editor's message texts.
#pragma once

namespace editor {

// The program's start.
inline constexpr const char* sDesktopUnavailable =
    "Zandrel cannot show its windows: the desktop cannot be used.";
// The editor's dialogs.
inline constexpr const char* sHtmlCopied = "HTML Code successfully copied to clipboard.";
// No placeholders; this text is shown as it stands.
inline constexpr const char* sFlashHtmlCopied = "Copied HTML to the clipboard.";
inline constexpr const char* sSavingsNone = "None";
inline constexpr const char* sOptimizedNotSmaller =
    "The optimized animation would be no smaller than the animation as it is. Select the finish "
    "button to keep the animation as it is.";
// The two %d take the screen's width, then its height, in pixels, in that order.
inline constexpr const char* sOptimizedNotShown =
    "The optimized animation could not be shown: its screen of %d x %d pixels is far larger than "
    "its optimized frames can fill. Select the finish button to keep the animation as it is.";
// Importing video.
inline constexpr const char* sAviTooLarge = "You can only import AVI files less than 500 KB.";
// The single %s takes the name of the file that was being imported.
inline constexpr const char* sAviImportError = "Error importing %s to GIF.";
// The arguments in order: the file's name, its frame count, then the frame width and height in
// pixels.
inline constexpr const char* sAviTooLargeForMemory =
    "%s is too large to import: its %d frames of %d x %d pixels need more memory than Zandrel "
    "may use.";
inline constexpr const char* sAviCancelled = "AVI import was cancelled by the user.";
// One %s, the name of the file being prepared.
inline constexpr const char* sAviPreparing = "Preparing %s for AVI to GIF import...";
inline constexpr const char* sAviReadingResult =
    "Reading and updating GIF animation window, one moment please...";
// Each failure text from here to the frame decompression names one step of reading the video, and
// only the decoder text takes an argument.
inline constexpr const char* sAviOpenFile = "Failed to open AVI file";
inline constexpr const char* sAviOpenStream = "Failed to open AVI stream";
inline constexpr const char* sAviStreamInfo = "Failed to get AVI stream info";
inline constexpr const char* sAviFormatSize = "Failed to get AVI stream format size";
inline constexpr const char* sAviFormat = "Failed to get AVI stream format";
inline constexpr const char* sAviStartStream = "Failed to start AVI stream";
inline constexpr const char* sAviStartDecompression = "Failed to start AVI decompression";
// The %s takes the codec's name, which is shown inside quotation marks.
inline constexpr const char* sAviNoDecoder =
    "Failed to start AVI decompression: no decoder takes the video codec \"%s\"";
inline constexpr const char* sAviDecompressFrame = "Failed to decompress AVI frame";
// The progress texts below name the same steps; only the decompression and frame-creation texts
// take a number.
inline constexpr const char* sAviOpeningFile = "Opening AVI file...";
inline constexpr const char* sAviOpeningStream = "Opening AVI data stream...";
inline constexpr const char* sAviScanningInfo = "Scanning AVI data stream info...";
inline constexpr const char* sAviGettingFormat = "Getting AVI data stream format...";
inline constexpr const char* sAviReadingStart = "Reading AVI start stream...";
inline constexpr const char* sAviReadingFrames = "Reading AVI frames...";
// One %d: the total number of frames to decompress.
inline constexpr const char* sAviDecompressing = "Decompressing AVI frames (Total %d)...";
inline constexpr const char* sAviReadingPalette = "Reading frame palette...";
// One %d: the number of the frame being created.
inline constexpr const char* sAviCreatingFrame = "Creating GIF frame %d...";
inline constexpr const char* sAviOptimizingPalette = "Optimizing GIF color palette...";

// Exporting a Flash movie.
inline constexpr const char* sPleaseSaveFirstCaption = "Please Save First";
// Each \r\n pair is a line break, so a blank line separates the notice from the question; the text
// is worded as a yes-or-no question.
inline constexpr const char* sPleaseSaveFirst =
    "You must save the image before converting it to a Flash file.\r\n\r\nWould you like to save "
    "it now?";
// A file-dialog filter: the description, a vertical bar, then the pattern that matches files
// ending in .swf.
inline constexpr const char* sFlashFilter = "Macromedia Flash|*.swf";
inline constexpr const char* sFlashConverting =
    "Initializing GIF for Flash Movie conversion, one moment please...";
inline constexpr const char* sFlashFailed =
    "There was a problem converting the GIF to SWF. Please try again.";

// The text begins with a space, and that space is kept when the text is joined after another.
inline constexpr const char* sFlashHint =
    " Don't forget you need to change the name (your_flash_movie.swf), WIDTH, and HEIGHT in this "
    "code to match your movie. (It's in there twice). If you don't the movie will not be "
    "displayed.";

// One %s: the name of the file that failed to load.
inline constexpr const char* sErrorLoading =
    "Error loading %s! Zandrel does not support the file type or it is a corrupted file.";
// One %s: the name whose type is not recognised.
inline constexpr const char* sUnrecognizedFileType = "%s is an unrecognized file type!";
// One %s: the name of the file that could not be written.
inline constexpr const char* sErrorSaving = "Error saving file! Unable to save %s to disk.";
// The name, then the screen's width and height in pixels, in that order.
inline constexpr const char* sScreenTooLarge =
    "%s cannot be shown: its screen of %d x %d pixels is far larger than its frames can fill.";
// The name, then the count of frames that were read before the damage.
inline constexpr const char* sDamagedFile =
    "%s is damaged. Only the %d frame(s) before the damage could be read; the rest of the file "
    "is lost.";
// The name, then how many frames lack their last pixels, then the total number of frames.
inline constexpr const char* sDamagedFrames =
    "%s is damaged. Every frame could be read, but the last pixels of %d of its %d frame(s) are "
    "missing.";
// Two %s and one %d: the name, the count of whole frames, then a text that lists the damaged
// frames.
inline constexpr const char* sDamagedFileAndFrames =
    "%s is damaged. Only %d frame(s) could be read whole; the last pixels of frame(s) %s are "
    "missing and the rest of the file is lost.";
// The %s takes the text that could not be read as an integer; the single quotes belong to the
// message.
inline constexpr const char* sNotValidInteger = "'%s' is not a valid integer value.";
// No placeholders; worded as a yes-or-no question.
inline constexpr const char* sReduceToOneMap =
    "The frames show more than 256 colors, more than one color map can hold. Reduce the rarest "
    "colors to their nearest to merge the color maps?";
// The %s takes the text entered; 0 and 255 are the bounds of one byte.
inline constexpr const char* sNotWithinByteRange = "'%s' is not within the 0-255 range.";
inline constexpr const char* sColorRequired =
    "This color is required by the image and cannot be removed.";
inline constexpr const char* sSettingsNotSaved = "The settings could not be saved.";

// The document road.
inline constexpr const char* sFileNotFound = "The following file could not be found:\r\n\r\n";
// The notice above ends with a blank line, so any text appended to it stands apart from the
// sentence; this is the caption that goes with it.
inline constexpr const char* sFileNotFoundCaption = "File Not Found";
// Ends with two \n breaks, so text appended after it starts past a blank line.
inline constexpr const char* sErrorLoadingImage = "Error Loading Image:\n\n";
// One %s, followed by a space before the question mark.
inline constexpr const char* sSaveChanges = "Would you like to save the changes to %s ?";
inline constexpr const char* sUntitledImage = "the UNTITLED Image";
inline constexpr const char* sConfirm = "Confirm";
inline constexpr const char* sAtLeastOneFrame = "The image must have at least one frame.";
inline constexpr const char* sCantDeleteFrame = "Can't Delete Frame";
// Two %d: the screen's width, then its height.
inline constexpr const char* sFramesHoldTheScreen =
    "Without the selected frames the image could not be shown: its screen of %d x %d pixels is "
    "far larger than the frames left can fill.";
// The name, then the picture's width and height in pixels.
inline constexpr const char* sPictureTooLarge =
    "%s is too large to insert: a picture of %d x %d pixels needs more memory than Zandrel may "
    "use.";

// Opening documents through the desktop.
inline constexpr const char* sPathTooLong =
    "The path to the file is too long, please ensure the path is less than 255 characters.";
// ShowShellOpenError puts this line and a blank line in front of the text ShellErrorText picks,
// and titles the box with the caption below.
inline constexpr const char* sUnableToExecute = "Unable to execute file:\n\n";
inline constexpr const char* sShellErrorCaption = "Error";
// ShellErrorText returns this for code 0.
inline constexpr const char* sShellOutOfResources =
    "The operating system is out of memory or resources.";
inline constexpr const char* sShellFileNotFound = "The specified file was not found.";
inline constexpr const char* sShellPathNotFound = "The specified path was not found.";
inline constexpr const char* sShellAccessDenied =
    "The operating system denied access to the specified file.";
inline constexpr const char* sShellOutOfMemory =
    "There was not enough memory to complete the operation.";
// ShellErrorText picks this for code 11, the only code it matches by its number rather than by a
// named constant.
inline constexpr const char* sShellBadFormat =
    "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
inline constexpr const char* sShellSharingViolation = "A sharing violation occurred.";
inline constexpr const char* sShellAssocIncomplete =
    "The filename association is incomplete or invalid.";
inline constexpr const char* sShellDdeTimeout =
    "The DDE transaction could not be completed because the request timed out.";
inline constexpr const char* sShellDdeFail = "The DDE transaction failed.";
inline constexpr const char* sShellDdeBusy =
    "The DDE transaction could not be completed because other DDE transactions were being "
    "processed.";
inline constexpr const char* sShellNoAssociation =
    "There is no application associated with the given filename extension.";
inline constexpr const char* sShellDllNotFound =
    "The specified dynamic-link library was not found.";
// The fallback for any code ShellErrorText does not match; through ShowShellOpenError, only codes
// of 32 or below ever reach it.
inline constexpr const char* sShellUnknownError =
    "An unknown error occurred when trying to load file in associated application.";

}  // namespace editor
