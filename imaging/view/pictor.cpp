/*
 * TPictor is a picture view that takes its own input/output and processing components from the
 * base view when it is constructed, and keeps them as FOwnIO and FOwnProc. Every property and file
 * call is forwarded to one or both of them, so the two pointers are this class's only state.
 * LoadFromFile is the one method with its own logic. It empties the picture, runs a synchronous
 * load, and judges the result by exceptions, the abort flag and the loaded size. On failure it
 * clears the picture again and repaints, so a failed load leaves no picture.
 */
#include "imaging/view/pictor.h"

#include "imaging/core/px_bitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPictor, TPictorView, &NewComponent<TPictor>)

TPictor::TPictor(TComponent* AOwner) : TPictorView(AOwner), FOwnIO(GetIO()), FOwnProc(GetProc()) {}

bool TPictor::GetAutoUndo() const { return FOwnProc->GetAutoUndo(); }
void TPictor::SetAutoUndo(bool Value) { FOwnProc->SetAutoUndo(Value); }

TMsgLanguage TPictor::GetMsgLanguage() const { return FOwnProc->GetMsgLanguage(); }
void TPictor::SetMsgLanguage(TMsgLanguage Value) {
  FOwnProc->SetMsgLanguage(Value);
  // The language is given to the input/output component as a plain field, beside the processing
  // component's setter.
  FOwnIO->MsgLanguage = Value;
}

TPRPreviewsParams TPictor::GetProcPreviewsParams() const { return FOwnProc->GetPreviewsParams(); }
void TPictor::SetProcPreviewsParams(TPRPreviewsParams Value) { FOwnProc->SetPreviewsParams(Value); }

TIOPreviewsParams TPictor::GetIOPreviewsParams() const { return FOwnIO->GetPreviewsParams(); }
void TPictor::SetIOPreviewsParams(TIOPreviewsParams Value) { FOwnIO->SetPreviewsParams(Value); }

TFont* TPictor::GetPreviewFont() const { return FOwnIO->GetPreviewFont(); }
void TPictor::SetPreviewFont(TFont* Value) {
  FOwnIO->SetPreviewFont(Value);
  FOwnProc->SetPreviewFont(Value);
}

bool TPictor::GetStreamHeaders() const { return FOwnIO->StreamHeaders; }
void TPictor::SetStreamHeaders(bool Value) { FOwnIO->StreamHeaders = Value; }

TPxPreviewEvent TPictor::GetOnPreview() const { return FOwnProc->OnPreview; }
void TPictor::SetOnPreview(TPxPreviewEvent Value) { FOwnProc->OnPreview = Value; }

TPxIOPreviewEvent TPictor::GetOnIOPreview() const { return FOwnIO->OnIOPreview; }
void TPictor::SetOnIOPreview(TPxIOPreviewEvent Value) { FOwnIO->OnIOPreview = Value; }

TPxDialogsMeasureUnit TPictor::GetDialogsMeasureUnit() const { return FOwnIO->DialogsMeasureUnit; }
void TPictor::SetDialogsMeasureUnit(TPxDialogsMeasureUnit Value) {
  FOwnIO->DialogsMeasureUnit = Value;
}

TIOParamsVals* TPictor::GetIOParams() const { return FOwnIO->GetParams(); }

void TPictor::AssignIOParams(TComponent* Source) {
  // A TPictor source is tested first. GetIO on the other view creates that view's component if it
  // has none yet. A null Source matches neither cast, so nothing is copied.
  if (auto* Other = dynamic_cast<TPictor*>(Source))
    FOwnIO->AssignParams(Other->GetIO());
  else if (auto* IO = dynamic_cast<TPictorIO*>(Source))
    FOwnIO->AssignParams(IO);
}

void TPictor::Assign(TPersistent* Source) {
  // A source that is not a component casts to null, so only the image is copied and the parameters
  // stay as they were.
  AssignIOParams(dynamic_cast<TComponent*>(Source));
  TPictorView::Assign(Source);
}

void TPictor::ConvertTo(Integer NColors, Byte BWMethod) { FOwnProc->ConvertTo(NColors, BWMethod); }

void TPictor::ClearPicture() {
  TPxBitmap* Image = GetPxBitmap();
  // The alpha channel goes first, so no transparency from the old picture outlives it.
  Image->FreeAlphaChannel();
  if (TBitmap* Pixels = GetBitmap()) {
    // The platform bitmap is re-read by every update: empty it, not only
    // the image wrapping it.
    Pixels->SetSize(0, 0);
    // The image is attached to the same platform bitmap again, so that it takes the new 0 x 0
    // size.
    Image->AttachTBitmap(Pixels, false);
  } else {
    // Without a legacy bitmap, the image's own pixels are reallocated as an empty 24-bit image.
    Image->Allocate(0, 0, pxpk24RGB);
  }
}

void TPictor::LoadFromFile(const std::string& FileName) {
  // A background load reports on its own; only the call is made here.
  if (FOwnIO->Asynchronous) {
    // Nothing is cleared or checked here, so the old picture stays until the load replaces it.
    FOwnIO->LoadFromFile(FileName);
    return;
  }
  // The previous picture never survives a load, so a failure cannot hand
  // it out as the file's.
  ClearPicture();
  bool Failed = false;
  try {
    FOwnIO->LoadFromFile(FileName);
    // A reader can report failure through the abort flag without raising.
    Failed = AbortFlagSet(FOwnIO->AbortFlag);
  } catch (const EFOpenError&) {
    // The picture was already cleared, so Update shows the empty view before the exception
    // propagates. The abort flag is left untouched on this path.
    Update();
    throw;
  } catch (const std::exception&) {
    // Any other standard exception is swallowed and counted as a failed load.
    Failed = true;
  }
  TPxBitmap* Image = GetPxBitmap();
  // A reader that returns cleanly but leaves a zero width or height still counts as a failure. For
  // example, 640 x 0 fails.
  if (!Failed && (Image->GetWidth() == 0 || Image->GetHeight() == 0)) Failed = true;
  if (!Failed) return;
  // Callers learn of the failure from the input/output component's abort flag, which is set even
  // when the reader already set it.
  SetAbortFlag(FOwnIO->AbortFlag, true);
  // The picture is cleared a second time because a reader that failed partway may have left pixels
  // behind.
  ClearPicture();
  Update();
}

void TPictor::SaveToFile(const std::string& FileName) { FOwnIO->SaveToFile(FileName); }

void TPictor::ParamsFromFile(const std::string& FileName) { FOwnIO->ParamsFromFile(FileName); }

void TPictor::ParamsFromStream(TStream* Stream) { FOwnIO->ParamsFromStream(Stream); }

void TPictor::ParamsFromFileFormat(const std::string& FileName, TPxFileType Format) {
  FOwnIO->ParamsFromFileFormat(FileName, Format);
}

void TPictor::ParamsFromStreamFormat(TStream* Stream, TPxFileType Format) {
  FOwnIO->ParamsFromStreamFormat(Stream, Format);
}

}  // namespace imaging
