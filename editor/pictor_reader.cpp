#include "editor/pictor_reader.h"

#include "imaging/core/px_bitmap.h"
#include "imaging/io/file_formats.h"
#include "imaging/io/io_params.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor.h"
#include "platform/rtl/files.h"

namespace editor {

void TPictorFileReader::LoadFromFile(const std::string& FileName) {
  // A file refused before its reader knew its size declares none: the
  // size of the file read before must not be taken for its own.
  if (imaging::TIOParamsVals* Params = FPictor->GetIO()->GetParams())
    Params->Width = Params->Height = 0;
  FPictor->LoadFromFile(FileName);
}

void TPictorFileReader::DeclaredSizeOf(const std::string& FileName, Integer& Width,
                                       Integer& Height) {
  Width = Height = 0;
  // The reader the load takes for the name's extension, asked for what it
  // reads before the pixels.
  std::string Extension = ExtractFileExt(FileName);
  if (!Extension.empty()) Extension.erase(0, 1);
  const imaging::TPxFileFormatInfo* Format =
      Extension.empty() ? nullptr : imaging::FindFileFormatInfo(Extension);
  imaging::TIOParamsVals* Params = FPictor->GetIO()->GetParams();
  if (Format == nullptr || Format->ReadFunction == nullptr || Params == nullptr) return;
  // The parameters keep the size of the picture read before until a
  // reader sets its own.
  Params->Width = Params->Height = 0;
  FPictor->ParamsFromFileFormat(FileName, Format->FileType);
  Width = Params->Width;
  Height = Params->Height;
}

bool TPictorFileReader::GetAbortFlag() {
  return imaging::AbortFlagSet(FPictor->GetIO()->AbortFlag);
}

void TPictorFileReader::ConvertTo(Integer NColors, Byte BWMethod) {
  FPictor->ConvertTo(NColors, BWMethod);
}

TBitmap* TPictorFileReader::GetBitmap() { return FPictor->GetBitmap(); }

void TPictorFileReader::PictureSize(Integer& Width, Integer& Height) {
  imaging::TPxBitmap* Image = FPictor->GetPxBitmap();
  Width = Image != nullptr ? Image->GetWidth() : 0;
  Height = Image != nullptr ? Image->GetHeight() : 0;
}

void TPictorFileReader::DeclaredSize(Integer& Width, Integer& Height) {
  const imaging::TIOParamsVals* Params = FPictor->GetIO()->GetParams();
  Width = Params != nullptr ? Params->Width : 0;
  Height = Params != nullptr ? Params->Height : 0;
}

std::vector<bool> TPictorFileReader::TransparentPixels() {
  imaging::TPxBitmap* Image = FPictor->GetPxBitmap();
  if (Image == nullptr || !Image->HasAlphaChannel()) return {};
  imaging::TPxBitmap* Alpha = Image->GetAlphaChannel();
  const Integer Width = Image->GetWidth(), Height = Image->GetHeight();
  if (Alpha->GetWidth() != Width || Alpha->GetHeight() != Height) return {};
  std::vector<bool> Clear(size_t(Width) * size_t(Height), false);
  for (Integer y = 0; y < Height; ++y) {
    const Byte* Row = Alpha->GetScanline(y);
    for (Integer x = 0; x < Width; ++x) Clear[size_t(y) * size_t(Width) + size_t(x)] = Row[x] < 128;
  }
  return Clear;
}

}  // namespace editor
