/*
 * Keeps the logical screen descriptor and the global colour map, which the header creates, owns
 * and deletes. Assign copies either a whole header or only a colour map. The background colour is
 * set through the map, so its index stays inside it. Prepare rebuilds the packed byte from the map
 * and the owning document before the descriptor is written, and RequiredVersion tells the writer
 * when 89a is needed.
 */
#include "gif/gif_header.h"

#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"

namespace gif {

namespace {
TObject* NewHeader(TObject* Image) { return new TGIFHeader(dynamic_cast<TGIFImage*>(Image)); }
}  // namespace

PLAT_IMPLEMENT_CLASS(TGIFHeader, TGIFItem, &NewHeader)

TGIFHeader::TGIFHeader(TGIFImage* AImage)
    : TGIFItem(AImage), FColorMap(new TGIFGlobalColorMap(this)) {
  Clear();
}

TGIFHeader::~TGIFHeader() {
  delete FColorMap;
  FColorMap = nullptr;
}

void TGIFHeader::Clear() {
  FColorMap->Clear();
  FScreenDescriptor = TScreenDescriptorRec{};
}

void TGIFHeader::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* Header = dynamic_cast<TGIFHeader*>(Source)) {
    FColorMap->Assign(Header->FColorMap);
    FScreenDescriptor = Header->FScreenDescriptor;
  } else if (auto* Map = dynamic_cast<TGIFColorMap*>(Source)) {
    Clear();
    FColorMap->Assign(Map);
  } else {
    inherited::Assign(Source);
  }
}

void TGIFHeader::SetBackgroundColorIndex(Byte Index) {
  // An empty map accepts any index, so a background index can be set before any colours exist.
  if (Index >= FColorMap->GetCount() && FColorMap->GetCount() > 0) {
    ReportWarning(1, sBadColorIndex);
    Index = 0;
  }
  FScreenDescriptor.BackgroundColorIndex = Index;
}

TColor TGIFHeader::GetBackgroundColor() {
  return FColorMap->ColorAt(FScreenDescriptor.BackgroundColorIndex);
}

void TGIFHeader::SetBackgroundColor(TColor Color) {
  SetBackgroundColorIndex(static_cast<Byte>(FColorMap->AddColorUnique(Color)));
}

Byte TGIFHeader::RequiredVersion() {
  return FColorMap->GetSorted() || FScreenDescriptor.AspectRatio != 0 ? 2 : 1;
}

void TGIFHeader::Prepare() {
  Byte Packed = 0;
  if (FColorMap->GetCount() > 0) {
    Packed |= 0x80;
    if (FColorMap->GetSorted()) Packed |= 0x08;
  }
  const Integer Resolution =
      FImage != nullptr ? FImage->GetColorResolution() : GetColorResolution();
  Packed |= static_cast<Byte>((Resolution & 0x07) << 4);
  // Without a global map the size field still carries the document's depth. With no document
  // either, Bits is 0 and (0 - 1) & 0x07 stores 7.
  const Integer Bits = FColorMap->GetCount() > 0 ? FColorMap->WrittenBits()
                       : FImage != nullptr       ? FImage->GetBitsPerPixel()
                                                 : 0;
  Packed |= static_cast<Byte>((Bits - 1) & 0x07);
  FScreenDescriptor.PackedFields = Packed;
}

}  // namespace gif
