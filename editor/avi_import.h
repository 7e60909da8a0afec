// Importing the first video stream of an AVI file as a new animation:
// ImportAviToGif reads it through the platform's video-file interface
// step by step, wraps each decoded frame as a BMP image in one memory
// stream reused frame after frame, decodes it and adds it as a frame with
// the stream's delay;
// ImportAviFile runs the whole command around it (the size limit, the
// progress window with the main window disabled, the temporary GIF opened
// as an untitled, modified animation, and the messages, among them the
// refusal of a clip too large for the memory there is). Every step reads
// outside data and checks it before use; every failure raises or shows
// its message and releases what it took.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gif/gif_fwd.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/graphics_types.h"
#include "platform/media/avifile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_fwd.h"

namespace editor {

using namespace plat;

class TfrmProgress;

// Raised by ImportAviToGif for a clip whose animation would not fit in
// the memory there is; the command tells its message.
PLAT_EXCEPTION(EAviTooLarge, EOutOfMemory);

// Files of this many bytes or more are refused.
inline constexpr int64_t kMaxAviFileSize = 500000;

// What the import tells its progress window and asks of it.
class TAviImportProgress {
 public:
  virtual ~TAviImportProgress() = default;
  virtual void SetText(const std::string& Text) = 0;
  virtual void SetBarRange(Integer Min, Integer Max) = 0;
  virtual void SetBarPosition(Integer Position) = 0;
  virtual void StepBar() = 0;
  // The waiting messages handled, then whether the user asked to stop.
  virtual bool Cancelled() = 0;
};

// The progress window as the import's progress.
class TProgressFormReporter : public TAviImportProgress {
 public:
  explicit TProgressFormReporter(TfrmProgress* Form) : FForm(Form) {}
  void SetText(const std::string& Text) override;
  void SetBarRange(Integer Min, Integer Max) override;
  void SetBarPosition(Integer Position) override;
  void StepBar() override;
  bool Cancelled() override;

 private:
  TfrmProgress* FForm;
};

// A frame's delay in hundredths of a second from the stream's scale and
// rate: Scale * 100 / Rate rounded (Scale div 100 for a rate of 0), at most
// 65535.
Word AviFrameDelay(DWORD Scale, DWORD Rate);

// The BMP file image of a packed DIB as the frame reader gives it (the
// 40-byte header, its colour table of 1 << bits entries for palette depths
// or its three masks for bit fields, the rows): a 14-byte file header whose
// pixel offset is 14 + 40 + the table it carries, then the DIB, written
// over Into, which then holds that image alone, at position 0 (its memory
// serves frame after frame). Raises with Failure, Into untouched, when the
// header does not describe a frame the reader delivers.
void AviFrameToBmp(const BITMAPINFOHEADER* Dib, const char* Failure, TMemoryStream& Into);

// Copies the stream format's colours over the start of the colour table of
// the frame whose header is at Frame (any alignment): as many as the
// format says it uses and both really hold.
void CopyStreamColors(void* Frame, const void* StreamFormat, size_t FormatSize);

// Reads FileName's first video stream into Image: the frames are read
// once for one palette made from all their colours (as a picture's is
// when it is inserted) and kept, to become frames in it (read a second
// time only where the memory there is cannot keep them), each pixel its
// nearest colour or dithered as the "DitherMethod" setting says; frame 0
// loops forever, every frame has the stream's delay, the colour maps are
// merged and frame 0 carries an empty comment. Each failure of the video
// interface raises its message, with everything released. A clip whose
// frames would take more memory in the animation (a byte a pixel) than
// there is (a TDecodeBudget) raises EAviTooLarge, naming the file, its
// frames and their size, before a frame is read. A cancel seen between
// the steps, before a frame or within a frame's work (asked after every
// million pixels or so) ends the reading early (Image is then to be
// discarded).
void ImportAviToGif(gif::TGIFImage* Image, const std::string& FileName,
                    TAviImportProgress* Progress);

// What the command needs of the main window.
struct TAviImportHost {
  // Disabled while the import runs, so no command can start meanwhile.
  TWinControl* MainWindow = nullptr;
  std::function<void()> StopPreview;
  std::function<void(const std::string& Text, Integer Panel)> SetStatusText;
  // The importing image's progress (the status bar's progress bar).
  TProgressEvent OnProgress;
  // Opens the GIF file as the document; false when it did not load.
  std::function<bool(const std::string& FileName)> LoadAnimation;
  // After a load: the document untitled and modified.
  std::function<void()> MarkUntitledModified;
  // The transparent colour the preview uses when the temporary GIF is written.
  TColor SwatchColor = clNone;
  // Makes the temporary GIF's (empty) file and names it; "" on failure.
  std::function<std::string()> MakeTempFile;
};

// Command "&Import AVI..." for the chosen file; true when the animation
// was replaced. A clip too large for the memory there is is refused with
// EAviTooLarge's message; a failure of the video interface passes on (to
// the application's handler) after the window is set right.
bool ImportAviFile(const TAviImportHost& Host, const std::string& FileName);

// The main window's progress bar as the status bar's: shown in it at 0 on
// start, following the percentage, hidden at 0 at the end.
void ShowLoadProgress(TProgressBar* Bar, TStatusBar* StatusBar, TProgressStage Stage,
                      Byte PercentDone);

}  // namespace editor
