/*
 * Shared behaviour of every graphic: change tracking, comparison, file loading and saving, and
 * form streaming, all built on the descendant's LoadFromStream, SaveToStream and GetEmpty. Changed
 * is the single point that sets FModified and fires OnChange, and SetTransparent and
 * SetModified(true) both go through it. Equals and DefineProperties depend on the descendant's
 * stream format and its idea of empty.
 */
#include "platform/graphics/graphic.h"

#include "platform/graphics/graphics_messages.h"

#include "platform/rtl/filer.h"

#include <cstring>

#include "platform/rtl/buffered_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TGraphic, TPersistent, nullptr)

void TGraphic::SetTransparent(bool Value) {
  // Returning early on an unchanged value means no OnChange fires and Modified is left as it was.
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed(this);
}

void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed(this);
  else
    FModified = false;
}

bool TGraphic::Equals(TGraphic* Graphic) {
  // The class check comes first, so graphics of different classes never compare equal, even when
  // their saved bytes match.
  if (Graphic == nullptr || Graphic->ClassType() != ClassType()) return false;
  if (Graphic == this) return true;
  // Emptiness decides the result without saving anything, since an empty graphic may save nothing;
  // if only one is empty, the result is false.
  if (GetEmpty() || Graphic->GetEmpty()) return GetEmpty() && Graphic->GetEmpty();
  TMemoryStream Mine, Theirs;
  SaveToStream(&Mine);
  Graphic->SaveToStream(&Theirs);
  // The sizes are compared first, so memcmp only runs over two buffers of the same length.
  return Mine.GetSize() == Theirs.GetSize() &&
         std::memcmp(Mine.GetMemory(), Theirs.GetMemory(), static_cast<size_t>(Mine.GetSize())) ==
             0;
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TBufferedFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  SafeSaveToFile(FileName, [this](TStream& Stream) { SaveToStream(&Stream); });
}

void TGraphic::LoadFromClipboardFormat(Word, HANDLE, HPALETTE) {
  throw EAbstractError(sAbstractGraphic);
}

void TGraphic::SaveToClipboardFormat(Word&, HANDLE&, HPALETTE&) {
  throw EAbstractError(sAbstractGraphic);
}

// Sender is not used, so OnChange always reports the graphic itself, whoever caused the change.
void TGraphic::Changed(TObject* Sender) {
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TGraphic::DefineProperties(TFiler* Filer) {
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* Stream) { ReadData(Stream); },
      [this](TStream* Stream) { WriteData(Stream); }, !GetEmpty());
}

}  // namespace plat
