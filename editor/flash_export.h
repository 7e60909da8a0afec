// Exporting the animation as a Flash movie: the GIF file on disk made to
// match the animation first (an untitled or changed animation is saved, or
// nothing happens), the movie's name asked in the save dialog with the
// Flash filter, the converter called on the saved file, a failure
// reported, the dialog and the status bar set back on every path, and on
// success the HTML block for the movie shown.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/std_dialogs.h"
#include "platform/rtl/wintypes.h"

namespace editor {

using namespace plat;

// The converter: 1 when the movie at Target was made from the GIF file at
// Source, anything else a failure.
using TFlashConverter =
    std::function<Integer(const std::string& Source, const std::string& Target, HWND Owner)>;

// The project's converter, run synchronously on the calling thread's
// behalf.
Integer ConvertGifToFlash(const std::string& Source, const std::string& Target, HWND Owner);

// What the export needs of the main window.
struct TFlashExportHost {
  HWND Owner = nullptr;
  // The animation's state, read again after a save.
  std::function<bool()> Modified;
  std::function<std::string()> FileName;
  std::function<bool()> SaveAnimation;
  // The window's save dialog, borrowed: its filter and file name come back.
  TSaveDialog* SaveDialog = nullptr;
  std::function<void(const std::string& Text, Integer Panel)> SetStatusText;
  std::function<void()> HideProgressBar;
  Integer Width = 0;
  Integer Height = 0;
  // Whether the animation, as saved, plays for ever; read after a save.
  std::function<bool()> LoopsForever;
  TFlashConverter Convert = ConvertGifToFlash;
};

// Command "Save As Macromedia Flash (*.swf)"; true when a movie was made.
bool ExportFlash(const TFlashExportHost& Host);

}  // namespace editor
