// Reading and writing whole GIF files: signature, logical screen, global
// colour table, the block loop of frames and extensions, and the trailer.
#include "gif/gif_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "gif/gif_source.h"
#include "gif/gif_stream.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/decode_limits.h"

namespace gif {

namespace {

TObject* NewTrailer(TObject* Image) { return new TGIFTrailer(dynamic_cast<TGIFImage*>(Image)); }

// The version letters are not looked at; the signature's case is not either.
bool IsSignature(const char* Text) {
  return std::toupper(static_cast<unsigned char>(Text[0])) == 'G' &&
         std::toupper(static_cast<unsigned char>(Text[1])) == 'I' &&
         std::toupper(static_cast<unsigned char>(Text[2])) == 'F';
}

// Entries of a table whose packed size field is Packed's bits 2-0.
Integer TableEntries(Byte Packed) { return 2 << (Packed & 0x07); }

void StepBack(TStream* Stream) { Stream->Seek(-1, soFromCurrent); }

const TRect NoRect{};

}  // namespace

PLAT_IMPLEMENT_CLASS(TGIFTrailer, TGIFItem, &NewTrailer)

// ---- Header ----

void TGIFHeader::SaveToStream(TStream* Stream) {
  Byte Version = FImage != nullptr ? FImage->GetVersion() : 0;
  if (Version == 0) RaiseGIFException(sUnsupportedVersion);
  // A sorted global table and an aspect ratio are 89a features too.
  Version = std::max(Version, RequiredVersion());
  Stream->WriteBuffer(Version >= 2 ? "GIF89a" : "GIF87a", 6);
  Prepare();
  Stream->WriteBuffer(&FScreenDescriptor, sizeof(FScreenDescriptor));
  if ((FScreenDescriptor.PackedFields & 0x80) != 0) FColorMap->SaveToStream(Stream);
}

void TGIFHeader::LoadFromStream(TStream* Stream) {
  const int64_t Start = Stream->GetPosition();
  char Signature[6];
  ReadExact(Stream, Signature, sizeof(Signature));
  if (!IsSignature(Signature)) {
    // Some files carry four bytes in front of the signature.
    Stream->SetPosition(Start + 4);
    ReadExact(Stream, Signature, sizeof(Signature));
    if (!IsSignature(Signature)) RaiseGIFException(sBadSignature);
  }
  TScreenDescriptorRec Descriptor;
  ReadExact(Stream, &Descriptor, sizeof(Descriptor));
  FScreenDescriptor = Descriptor;
  if ((Descriptor.PackedFields & 0x80) != 0)
    FColorMap->LoadFromStream(Stream, TableEntries(Descriptor.PackedFields));
  else
    FColorMap->Clear();
}

// ---- Trailer ----

void TGIFTrailer::SaveToStream(TStream* Stream) { StreamWriteByte(Stream, bsTrailer); }

void TGIFTrailer::LoadFromStream(TStream* Stream) {
  Byte b;
  FParsed = false;
  if (!StreamReadByte(Stream, b)) return;
  FParsed = b == bsTrailer;
  if (!FParsed) ReportWarning(1, sBadTrailer);
}

// ---- Frames ----

void TGIFSubImage::SaveToStream(TStream* Stream) { SaveWithin(Stream, -1); }

bool TGIFSubImage::SaveWithin(TStream* Stream, int64_t Limit, TTableTrial* Trial) {
  const int64_t Start = Limit >= 0 ? Stream->GetPosition() : 0;
  FExtensions->SaveToStream(Stream);
  if (IsEmpty()) return Limit < 0 || Stream->GetPosition() - Start <= Limit;
  // The table bits follow the local map; interlace and reserved bits stay.
  Byte Packed = FImageDescriptor.PackedFields & 0x58;
  if (FColorMap->GetCount() > 0) {
    Packed |= 0x80;
    if (FColorMap->GetSorted()) Packed |= 0x20;
    Packed |= static_cast<Byte>((FColorMap->WrittenBits() - 1) & 0x07);
  }
  FImageDescriptor.PackedFields = Packed;
  Stream->WriteBuffer(&FImageDescriptor, sizeof(FImageDescriptor));
  FColorMap->SaveToStream(Stream);
  if (Limit < 0) return EncodeRaster(Stream, -1, nullptr, Trial);
  const int64_t Before = Stream->GetPosition() - Start;
  return Before <= Limit && EncodeRaster(Stream, Limit - Before, nullptr, Trial);
}

void TGIFSubImage::LoadFromStream(TStream* Stream) {
  Clear();
  FExtensions->LoadFromStream(Stream, this);
  Byte Next;
  if (!StreamReadByte(Stream, Next)) return;
  StepBack(Stream);
  // Extensions after the last image make a frame of their own.
  if (Next == bsTrailer || Next == 0) return;

  TFrameDescriptorRec Descriptor;
  ReadExact(Stream, &Descriptor, sizeof(Descriptor));
  FImageDescriptor = Descriptor;
  if (FImageDescriptor.Width == 0 || FImageDescriptor.Height == 0) {
    if (FImage != nullptr) {
      FImageDescriptor.Width = FImage->GetHeader()->GetWidth();
      FImageDescriptor.Height = FImage->GetHeader()->GetHeight();
    }
    ReportWarning(1, sScreenSizeExceeded);
  }
  if ((FImageDescriptor.PackedFields & 0x80) != 0)
    FColorMap->LoadFromStream(Stream, TableEntries(FImageDescriptor.PackedFields));
  const int64_t DataAt = Stream->GetPosition();
  DecodeRaster(Stream);
  CoverPixels();
  // Only the document's own reading knows its stream as its source.
  if (FImage != nullptr && FImage->GetLoadTally() != nullptr && FImage->GetSource() != nullptr) {
    FSourceAt = DataAt;
    FSourceSize = Stream->GetPosition() - DataAt;
  }
  if (GIFRenderOnLoad) GetBitmap();
}

void TGIFSubImage::CoverPixels() {
  if (IsEmpty()) return;
  TGIFColorMap* Map = EffectiveColorMap();
  const Byte* Data = FData.Get();
  const Byte Highest = *std::max_element(Data, Data + FDataSize);
  TGIFImage::TLoadTally* Tally = FImage != nullptr ? FImage->GetLoadTally() : nullptr;
  // A file may hold no colour map at all, its reader to supply one: a grey
  // ramp from black to white over the indexes the pixels use (black and
  // white for two), in the global map that serves every frame without
  // its own, grown while later frames use more.
  const bool Supplied =
      Tally != nullptr && Tally->RampSupplied && Map == FImage->GetGlobalColorMap();
  if (Map->GetCount() == 0 || Supplied) {
    if (Highest < Map->GetCount()) return;
    const Integer Count = std::max(2, 1 << BitsNeededForColors(Highest + 1));
    TGIFColor Ramp[MaxColors];
    for (Integer i = 0; i < Count; ++i) {
      const auto Grey = static_cast<Byte>((i * 255 + (Count - 1) / 2) / (Count - 1));
      Ramp[i] = TGIFColor{Grey, Grey, Grey};
    }
    (FImage != nullptr ? static_cast<TGIFColorMap*>(FImage->GetGlobalColorMap()) : FColorMap)
        ->SetEntries(Ramp, Count);
    if (Tally == nullptr || !Tally->RampSupplied) ReportWarning(1, sNoColorTable);
    if (Tally == nullptr) return;
    // Frames rendered as they were read showed the ramp before it grew.
    if (Supplied)
      for (Integer i = 0; i < FImage->GetImages()->GetCount(); ++i)
        FImage->GetImages()->FrameAt(i)->FreeBitmap();
    Tally->RampSupplied = true;
    return;
  }
  if (Highest < Map->GetCount()) return;
  // Pixels of the transparent index show no colour of the map.
  const Byte Transparent =
      FTransparent && FGraphicControl != nullptr ? FGraphicControl->GetTransparentColorIndex() : 0;
  const bool Shown = std::any_of(Data, Data + FDataSize, [&](Byte b) {
    return b >= Map->GetCount() && !(FTransparent && b == Transparent);
  });
  if (Shown && (Tally == nullptr || !Tally->ColorsWarned)) {
    ReportWarning(1, sInvalidColor);
    if (Tally != nullptr) Tally->ColorsWarned = true;
  }
  Map->PadBeyondFile(Highest + 1);
}

void TGIFImageList::LoadFromStream(TStream* Stream, TObject* Parent) {
  // Asked once: a file stream asks the system each time.
  const int64_t Size = Stream->GetSize();
  for (;;) {
    Byte b;
    do {
      if (!StreamReadByte(Stream, b)) return;
    } while (b == 0);
    if (b == bsTrailer) {
      StepBack(Stream);
      return;
    }
    if (b != bsExtensionIntroducer && b != bsImageSeparator) {
      ReportWarning(1, sUnknownBlockType);
      StepBack(Stream);
      return;
    }
    StepBack(Stream);
    std::unique_ptr<TGIFSubImage> Frame(new TGIFSubImage(FImage));
    Frame->LoadFromStream(Stream);
    // A frame the file's end cut off before its first pixel holds nothing
    // of its own: an image whose data gave no pixel, or the extensions
    // that came before the image. It is not kept.
    if (Frame->GetPixelsRead() <= 0 && Stream->GetPosition() >= Size) return;
    Add(Frame.release());
    if (FImage != nullptr) {
      const int64_t Percent = Size > 0 ? Stream->GetPosition() * 100 / Size : 100;
      FImage->Progress(FImage, psRunning, static_cast<Byte>(std::clamp<int64_t>(Percent, 0, 100)),
                       GIFRenderOnLoad, NoRect, sLoading);
    }
  }
}

// ---- Document ----

void TGIFImage::LoadFromStream(TStream* Stream) {
  Progress(this, psStarting, 0, false, NoRect, sLoading);
  try {
    Clear();
    FTrailerRead = false;
    const int64_t Start = Stream->GetPosition();
    FSource = TGIFSource::Of(Stream);
    TDecodeBudget Budget;
    TLoadTally Tally;
    Tally.FileBytes = std::max<int64_t>(Stream->GetSize() - Start, 0);
    FLoadBudget = &Budget;
    FLoadTally = &Tally;
    struct TEndLoad {
      TDecodeBudget*& Budget;
      TLoadTally*& Tally;
      ~TEndLoad() {
        Budget = nullptr;
        Tally = nullptr;
      }
    } EndLoad{FLoadBudget, FLoadTally};
    try {
      FHeader->LoadFromStream(Stream);
      FImages->LoadFromStream(Stream, this);
      TGIFTrailer Trailer(this);
      Trailer.LoadFromStream(Stream);
      FTrailerRead = Trailer.GetParsed();
    } catch (...) {
      // The frames read so far stay.
      Stream->SetPosition(Start);
      throw;
    }
  } catch (...) {
    Progress(this, psEnding, 0, true, NoRect, sLoading);
    throw;
  }
  Progress(this, psEnding, 100, true, NoRect, sLoading);
}

void TGIFImage::SaveToStream(TStream* Stream) {
  Progress(this, psStarting, 0, false, NoRect, sSaving);
  try {
    FHeader->SaveToStream(Stream);
    const Integer Count = FImages->GetCount();
    for (Integer i = 0; i < Count; ++i) {
      FImages->FrameAt(i)->SaveToStream(Stream);
      Progress(this, psRunning, static_cast<Byte>((i + 1) * 100 / Count), false, NoRect, sSaving);
    }
    TGIFTrailer Trailer(this);
    Trailer.SaveToStream(Stream);
  } catch (...) {
    FKeptCodings.clear();
    Progress(this, psEnding, 0, true, NoRect, sSaving);
    throw;
  }
  FKeptCodings.clear();
  Progress(this, psEnding, 100, true, NoRect, sSaving);
}

}  // namespace gif
