// TPictorIO: the non-visual component through which every picture of the
// image library is read or written. It works on one image (an attached
// view's, a caller's TPxBitmap, an attached platform bitmap adopted by its
// own TPxBitmap, or simply its own), frames every codec call the same way
// (abort flag, progress record, transparency into the alpha channel, file
// type and resolution, view refresh, OnProgress(100) then OnFinishWork),
// and may hand a call to a background worker when it works on an image it
// does not own.
//
// Implemented in pictor_io.cpp (construction, attachment, the load and save
// frames, stream headers, resolution adjustment), pictor_io_thread.cpp (the
// background workers), pictor_io_formats.cpp (the per-format wrappers),
// pictor_io_dispatch.cpp (loads and saves by name, code or content),
// pictor_io_metafile.cpp (metafile import) and pictor_io_url.cpp (HTTP).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imaging/core/imaging_core_fwd.h"
#include "imaging/core/px_types.h"
#include "imaging/core/px_view.h"
#include "imaging/io/codec_progress.h"
#include "imaging/io/file_formats.h"
#include "imaging/io/io_params.h"
#include "platform/rtl/components.h"
#include "platform/rtl/rtl_fwd.h"
#include "platform/rtl/sets.h"

namespace imaging {

class TPxTWainParams;
class TPictorIO;
class TPxIOThread;

enum TIOPreviewsParamsItems { ioppDefaultLockPreview, ioppApplyButton };
using TIOPreviewsParams = TSet<TIOPreviewsParamsItems>;
enum TPxDialogsMeasureUnit { pxduInches, pxduCm, pxduSelectableDefInches, pxduSelectableDefCm };
// The page flags of the parameters dialog: bit 0 all pages, bit 1 the page
// of the parameters' file type, bits 2 to 9 JPEG, TIFF, GIF, BMP, PCX, PNG,
// Targa, JPEG 2000.
using TIOPreviewsPages = Word;

using TPxIOPreviewEvent = TEvent<void(TObject* Sender, TForm* PreviewForm)>;
using TPxAcquireBitmapEvent = TEvent<void(TObject* Sender, TPxBitmap* ABitmap, bool& Handled)>;
using TPxDoPreviewsEvent = TEvent<void(TObject* Sender, bool& Handled)>;

// The message a worker posts to the attached view's window when a
// background call has changed the image; the view updates itself on its
// own thread.
inline constexpr Cardinal PictorIOUpdateMessage = 0x0400 + 7000;

// The parameters dialog belongs to the views, which sit above this library:
// they install the function that prepares it for the component, shows it
// when it accepts Pages and returns True when the user pressed OK. Unset,
// DoPreviews shows nothing and returns False.
using TPxPreviewsDialogRunner = std::function<bool(TPictorIO* IO, TIOPreviewsPages Pages)>;
extern TPxPreviewsDialogRunner IOPreviewsDialog;

// The 12-byte header some stream saves put before their data, and the
// loads expect: a tag, four zero bytes and the data's length.
enum TPxStreamHeaderKind { shNone, shJpeg, shPcx, shTiff };

// What the load frame hands the codec of a load.
struct TPxLoadCall {
  TStream* Stream = nullptr;  // positioned at the image's data
  // Bytes from the data's start to the end of the stream, or the length a
  // stream header gave.
  int64_t Size = 0;
  bool Headed = false;  // a stream header was read before the data
  TPxCodecProgress Progress;
  std::unique_ptr<TPxMask> Mask;  // transparency the codec hands back
};

// How a load wrapper's format takes part in the common frame.
struct TPxLoadFormat {
  TPxFileType FileType = 0;
  bool DpiToView = true;  // push the resolution read to the attached view
  TPxStreamHeaderKind Header = shNone;
  bool JpegMetadata = false;  // APP13 into IPTC, APP1 into EXIF
  bool GifBackground = false;
  bool PngBackground = false;
};

class TPictorIO : public TComponent, public TPxParamsOwner {
  PLAT_DECLARE_CLASS(TPictorIO, TComponent)
  explicit TPictorIO(TComponent* AOwner);
  // Waits for the workers; `delete` through a TPictorIO (or descendant)
  // pointer waits before any destructor runs, since a worker may use the
  // members and overrides of a descendant.
  ~TPictorIO() override;
  // The allocation the class's own delete (used when a constructor raises)
  // pairs with.
  static void* operator new(size_t Size) { return ::operator new(Size); }
  static void operator delete(void* Memory) { ::operator delete(Memory); }
  static void operator delete(TPictorIO* IO, std::destroying_delete_t);

  TIOParamsVals* GetParams() const { return FParams.get(); }
  TPxTWainParams* GetTWainParams() const { return FTWainParams.get(); }
  // The image loads go into and saves come from; nullptr when a caller
  // attached none.
  TPxBitmap* GetPxBitmap() const { return FPxBitmap; }
  bool GetOwnsBitmap() const { return FOwnsBitmap; }

  // --- Attachment ------------------------------------------------------------------
  TPxView* GetAttachedPictor() const { return FAttachedPictor; }
  TBitmap* GetAttachedBitmap() const { return FAttachedBitmap; }
  // A view with a TPxBitmap lends it; a view without one has its platform
  // bitmap adopted by an own TPxBitmap. nullptr detaches the view and
  // gives the component a fresh own image (the view's stays the view's).
  void SetAttachedPictor(TPxView* Value);
  // The caller's image (not owned). nullptr while a view is attached only
  // removes the view's change listener.
  void SetAttachedPxBitmap(TPxBitmap* Value);
  // The own image adopts the platform bitmap's storage. nullptr while a
  // view is attached only removes the view's change listener.
  void SetAttachedBitmap(TBitmap* Value);

  // The attached view's background colour, else the own one; a write with
  // a view attached is ignored.
  TColor GetBackground() const;
  void SetBackground(TColor Value);
  Byte GetBWDitherMethod() const { return FBWDitherMethod; }
  // Also the image's 1-bit conversion selector.
  void SetBWDitherMethod(Byte Value);
  TIOPreviewsParams GetPreviewsParams() const { return FPreviewsParams; }
  void SetPreviewsParams(TIOPreviewsParams Value) { FPreviewsParams = Value; }
  TFont* GetPreviewFont() const { return FPreviewFont.get(); }
  void SetPreviewFont(TFont* Value);

  // Raised by a codec that failed or by the caller to stop, and by a load
  // that leaves the image empty; cleared at the start of each call, so
  // after a call it tells the outcome. While a worker runs, reach it only
  // through AbortFlagSet and SetAbortFlag.
  bool AbortFlag = false;
  // Write (and expect) the 12-byte header on JPEG, PCX and TIFF streams.
  bool StreamHeaders = false;
  bool AutoAdjustDPI = false;
  bool FilteredAdjustDPI = false;
  // Calls on an image the component does not own run in a worker.
  bool Asynchronous = false;
  bool SimplifiedParamsDialogs = true;
  // The language of the parameters dialog.
  TMsgLanguage MsgLanguage = msSystem;
  TPxDialogsMeasureUnit DialogsMeasureUnit = pxduInches;
  std::string ProxyAddress;
  std::string ProxyUser;
  std::string ProxyPassword;

  // Pictures larger than this box are reduced while they are read, to no
  // less than the largest size of their proportions inside it (see
  // TPxRowReducer): PNG, TIFF, BMP, GIF and PNM files a row at a time, JPEG
  // and JPEG 2000 files by their libraries' own scaling first; the other
  // formats are read in full. Such a picture has no alpha; Params tell its
  // own size. 0 x 0, the default, reads every picture at its own size.
  void SetReduceBox(Integer Width, Integer Height) {
    FReduceWidth = std::max<Integer>(Width, 0);
    FReduceHeight = FReduceWidth > 0 ? std::max<Integer>(Height, 1) : 0;
  }
  Integer GetReduceWidth() const { return FReduceWidth; }
  Integer GetReduceHeight() const { return FReduceHeight; }

  TPxProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TPxAcquireBitmapEvent OnAcquireBitmap;
  TPxDoPreviewsEvent OnDoPreviews;
  TPxIOPreviewEvent OnIOPreview;

  // --- Common operations --------------------------------------------------------------
  // OnProgress(100), then OnFinishWork.
  virtual void DoFinishWork();
  // The parameters dialog for Pages; True when the user accepted.
  virtual bool DoPreviews(TIOPreviewsPages Pages);
  // From another TPictorIO (its parameters) or a TIOParamsVals; anything
  // else is ignored.
  void AssignParams(TObject* Source);
  // Refreshes the attached view and tells it its image changed (from a
  // worker only the posted message goes, and the view does both on its own
  // thread); else marks an attached platform bitmap modified.
  void UpdateAttached();
  // Resamples the shorter side so that both directions share the larger
  // resolution of Params (the alpha channel too).
  void AdjustDPI();
  // An acquired image: unless OnAcquireBitmap handles it, it becomes the
  // component's image and ParamsOut the component's parameters.
  virtual void AcquireBitmap(TPxBitmap* ABitmap, TIOParamsVals*& ParamsOut);
  virtual void ResetAcquireCount() { FAcquireCount = 0; }
  Integer GetAcquireCount() const { return FAcquireCount; }
  // Video handles are never opened here, so there is nothing to release.
  void ReleaseAVI() {}

  // --- Loads and saves by name, code or content --------------------------------------------
  // A known extension picks its format's load or save; any other goes to
  // the format registry. A load the registry cannot serve raises the abort
  // flag and finishes; such a save only raises the flag. Saving to an empty
  // name does nothing.
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName);
  virtual void LoadFromFileFormat(const std::string& FileName, TPxFileType FileType);
  // By the content from the stream's position.
  virtual void LoadFromStream(TStream* Stream);
  virtual void LoadFromStreamFormat(TStream* Stream, TPxFileType FileType);
  virtual void SaveToStream(TStream* Stream, TPxFileType FileType);
  // Fill Params only, leaving the image alone; never raise: a failure
  // leaves FileType 0.
  virtual void ParamsFromFile(const std::string& FileName);
  virtual void ParamsFromFileFormat(const std::string& FileName, TPxFileType FileType);
  virtual void ParamsFromStream(TStream* Stream);
  virtual void ParamsFromStreamFormat(TStream* Stream, TPxFileType FileType);

  // Reads an "http://host[:port]/path" address (a port that is not a number
  // is 80; a bare host asks for "/") into memory, through ProxyAddress when
  // it is set (ProxyUser and ProxyPassword go to the proxy only), and loads
  // what came by its content. Any other address, a failed exchange, a
  // status that is not success or a body over the client's cap raise the
  // abort flag and finish.
  void LoadFromURL(const std::string& URL);
  // Renders a placeable old-style or an enhanced metafile into the image:
  // Width x Height, -1 on one side keeping the picture's proportions, -1 on
  // both its own size; the longer side at most 2800 pixels. A 0 side does
  // nothing but finish.
  void ImportMetafile(const std::string& FileName, Integer Width, Integer Height);

  // --- Per-format loads and saves ---------------------------------------------------------
  // Each runs the common frame around its codec. A load that is handed to a
  // worker returns at once (the count-returning ones -1); the count-returning
  // ones give the codec's count of pages or frames otherwise (a refused
  // headed TIFF stream: 0). Saves change neither FileName nor FileType.
  Integer LoadFromFileTIFF(const std::string& FileName);
  Integer LoadFromStreamTIFF(TStream* Stream);
  void SaveToFileTIFF(const std::string& FileName);
  void SaveToStreamTIFF(TStream* Stream);
  Integer LoadFromFileGIF(const std::string& FileName);
  Integer LoadFromStreamGIF(TStream* Stream);
  void SaveToFileGIF(const std::string& FileName);
  void SaveToStreamGIF(TStream* Stream);
  void LoadFromFileJPEG(const std::string& FileName);
  void LoadFromStreamJPEG(TStream* Stream);
  void SaveToFileJPEG(const std::string& FileName);
  void SaveToStreamJPEG(TStream* Stream);
  void LoadFromFilePCX(const std::string& FileName);
  void LoadFromStreamPCX(TStream* Stream);
  void SaveToFilePCX(const std::string& FileName);
  void SaveToStreamPCX(TStream* Stream);
  void LoadFromFileBMP(const std::string& FileName);
  void LoadFromStreamBMP(TStream* Stream);
  void SaveToFileBMP(const std::string& FileName);
  void SaveToStreamBMP(TStream* Stream);
  void LoadFromFileICO(const std::string& FileName);
  void LoadFromStreamICO(TStream* Stream);
  void LoadFromFileCUR(const std::string& FileName);
  void LoadFromStreamCUR(TStream* Stream);
  void LoadFromFilePNG(const std::string& FileName);
  void LoadFromStreamPNG(TStream* Stream);
  void SaveToFilePNG(const std::string& FileName);
  void SaveToStreamPNG(TStream* Stream);
  void LoadFromFileTGA(const std::string& FileName);
  void LoadFromStreamTGA(TStream* Stream);
  void SaveToFileTGA(const std::string& FileName);
  void SaveToStreamTGA(TStream* Stream);
  void LoadFromFilePXM(const std::string& FileName);
  void LoadFromStreamPXM(TStream* Stream);
  void SaveToFilePXM(const std::string& FileName);
  void SaveToStreamPXM(TStream* Stream);
  void LoadFromFileJP2(const std::string& FileName);
  void LoadFromStreamJP2(TStream* Stream);
  void SaveToFileJP2(const std::string& FileName);
  void SaveToStreamJP2(TStream* Stream);
  void LoadFromFileJ2K(const std::string& FileName);
  void LoadFromStreamJ2K(TStream* Stream);
  void SaveToFileJ2K(const std::string& FileName);
  void SaveToStreamJ2K(TStream* Stream);

  // --- Background workers -------------------------------------------------------------
  // True when the calling thread is one of this component's workers.
  bool InWorkerThread();
  // Waits until no worker runs; with Abort the abort flag is raised on
  // every pass so running codecs stop at their next row.
  void WaitThreads(bool Abort);
  Integer GetWorkerCount();

  // --- TPxParamsOwner ---------------------------------------------------------------------
  TBitmap* GetParamsBitmap() const override { return FAttachedBitmap; }
  bool GetParamsViewDpi(Integer& DpiX, Integer& DpiY) const override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ViewChanged(TPxView* Sender, bool Destroyed);
  virtual void DoAcquireBitmapEvent(TPxBitmap* ABitmap, bool& Handled);

  // --- The frames the wrappers share ----------------------------------------------------
  // Step 1 of every call: with an image the component does not own and
  // Asynchronous set, outside a worker, Call runs in a new worker and the
  // result is True (the caller returns at once).
  bool HandOff(std::function<void()> Call);
  // A load of the file FileName (opened for reading, writes denied to
  // others) or of Stream from its position; Codec reads into PxBitmap.
  void LoadFileFrame(const std::string& FileName, const TPxLoadFormat& Format,
                     const std::function<void(TPxLoadCall&)>& Codec);
  // False when a stream header was refused (the frame has finished).
  bool LoadStreamFrame(TStream* Stream, const TPxLoadFormat& Format,
                       const std::function<void(TPxLoadCall&)>& Codec);
  // A save to the file FileName through the safe save (the old file
  // survives any failure, the abort flag included) or to Stream at its
  // position; Codec writes PxBitmap, made 1-bit or 24-bit first.
  void SaveFileFrame(const std::string& FileName,
                     const std::function<void(TStream*, TPxCodecProgress&)>& Codec);
  void SaveStreamFrame(TStream* Stream, TPxStreamHeaderKind Header,
                       const std::function<void(TStream*, TPxCodecProgress&)>& Codec);
  // A progress record for a call of this component.
  TPxCodecProgress MakeProgress();
  // The attached platform bitmap's current pixels are taken over, so
  // outside changes to it are seen.
  void ReadoptAttachedBitmap();
  // The alpha channel as a mask for the writers that store one; nullptr
  // without one.
  std::unique_ptr<TPxMask> AlphaAsMask();
  void DpiToView();
  // Runs Body; DoFinishWork follows once whether Body returns or raises
  // (the exception then goes on).
  void Finishing(const std::function<void()>& Body);
  // The start of every save: the attached bitmap's pixels taken over and
  // an image of any other kind made 24-bit, since every writer takes 1-bit
  // or 24-bit images.
  void PrepareSave();

 private:
  friend class TPxIOThread;
  void RunLoad(TStream* Stream, const std::string& FileName, int64_t Size, bool Headed,
               const TPxLoadFormat& Format, const std::function<void(TPxLoadCall&)>& Codec);
  void RegistryLoadFile(const std::string& FileName, const TPxFileFormatInfo* Row, bool Trap);
  // After a reader has run: raises the abort flag when the image is empty.
  void FailEmptyResult();
  // Clears the last load's description and gives the registry row that reads FileType; without
  // one (or without an image) raises the abort flag, finishes and gives nil.
  const TPxFileFormatInfo* ReaderRowOrFinish(TPxFileType FileType);
  void ReadParamsOnly(TStream* Stream, TPxFileType FileType, int64_t Size);
  void DetachView();
  void TakeOwnBitmap();
  void OwnBitmapAdopting(TBitmap* Bitmap);

  std::unique_ptr<TIOParamsVals> FParams;
  std::unique_ptr<TPxTWainParams> FTWainParams;
  Integer FReduceWidth = 0;
  Integer FReduceHeight = 0;
  std::unique_ptr<TFont> FPreviewFont;
  TBitmap* FAttachedBitmap = nullptr;
  TPxBitmap* FPxBitmap = nullptr;
  bool FOwnsBitmap = true;
  TPxView* FAttachedPictor = nullptr;
  TPxListenerHandle FListenerHandle = kNoListener;
  TColor FBackground = 0;
  TIOPreviewsParams FPreviewsParams;
  Byte FBWDitherMethod = 1;
  Integer FAcquireCount = 0;
  std::unique_ptr<TCriticalSection> FWorkerLock;
  std::vector<TPxIOThread*> FWorkers;
};

// The JPEG metadata step after a load: the first APP13 marker's datasets
// into IptcInfo; an APP1 marker that holds EXIF data into the EXIF fields,
// and when the file's density was 1 x 1, the EXIF resolution (centimetres
// counted as 2.54 of an inch) becomes DpiX and DpiY.
void JpegMetadataAfterLoad(TIOParamsVals* Params);

}  // namespace imaging
