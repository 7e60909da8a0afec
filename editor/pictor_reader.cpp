#include "editor/pictor_reader.h"

#include "imaging/view/pictor.h"

namespace editor {

void TPictorFileReader::LoadFromFile(const std::string& FileName) {
  FPictor->LoadFromFile(FileName);
}

bool TPictorFileReader::GetAbortFlag() {
  return imaging::AbortFlagSet(FPictor->GetIO()->AbortFlag);
}

void TPictorFileReader::ConvertTo(Integer NColors, Byte BWMethod) {
  FPictor->ConvertTo(NColors, BWMethod);
}

TBitmap* TPictorFileReader::GetBitmap() { return FPictor->GetBitmap(); }

}  // namespace editor
