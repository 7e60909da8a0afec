// The editor's small file, shell and string routines: the program and
// temporary folders, temporary files, file sizes, opening a document or an
// address through the desktop with the shell's error texts, and two string
// helpers. They hold no animation logic.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/system.h"
#include "platform/rtl/wintypes.h"

namespace editor {

using namespace plat;

// The running program's folder, with a trailing "/".
std::string ProgramFolder();
// Text with the path separator "/" appended unless it is empty or ends in
// one already.
std::string WithTrailingBackslash(const std::string& Text);
// The folder for temporary files, with a trailing "/".
std::string TempFolder();
// Creates a new, empty file in Folder named from Prefix and returns its
// name; "" on failure.
std::string TempFileName(const std::string& Folder, const std::string& Prefix);
// The size of exactly the file Path names (no wildcards: "*" and "?" are
// plain characters of a name here), hidden files included; 0 when there is
// none.
int64_t FileSizeOf(const std::string& Path);

// Opens File with the desktop's opener and returns the shell's result
// (above 32 on success). A File of 256 characters or more is told to the
// user and gives 2, the not-found code.
Integer ShellOpen(const std::string& File, const std::string& Parameters, const std::string& Folder,
                  Integer ShowCommand);
// ShellOpen without parameters or folder, then ShowShellOpenError.
void OpenDocument(const std::string& FileOrAddress, HWND Window);
// Tells the user what a failed open (a code of 32 or less) means.
void ShowShellOpenError(Integer Code, HWND Window);
// The text for a shell result of 32 or less.
std::string ShellErrorText(Integer Code);

// The 1-based position of SubText in Text for Start <= 1. For a larger
// Start the search begins after Start (at Start + 1) and the result counts
// from Start: the position in the whole text less Start. So an occurrence
// beginning exactly at Start is skipped rather than answered with 0, which
// would read as "not found". 0 when SubText does not occur there.
Integer PosFrom(const std::string& Text, const std::string& SubText, Integer Start);
// The last Count characters; "" when Count <= 0 or exceeds the length.
std::string RightStr(const std::string& Text, Integer Count);

}  // namespace editor
