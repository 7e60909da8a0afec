/*
 * Reads and writes the extension blocks of a GIF file and picks the class that reads each one.
 * TGIFExtensionList::LoadFromStream reads a block's introducer and label, looks the label up in a
 * shared registry, and lets the class resolve itself further (application extensions by their
 * identifier). It then builds the extension through its class factory and has it read its own
 * bytes. Each SaveToStream writes the introducer and label through the base class before its body,
 * and application extensions hand their sub-blocks to WritePayload and ReadPayload. The registries
 * sit behind one mutex, are built with the standard classes on first use and are freed by
 * FreeExtensionRegistries.
 */
#include "gif/gif_extensions.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "gif/gif_common.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "gif/gif_stream.h"
#include "platform/rtl/never_destroyed.h"

namespace gif {

namespace {

// Factory for PLAT_IMPLEMENT_CLASS: a parent that is not a TGIFSubImage gives an extension with no
// frame.
template <class T>
TObject* NewExtension(TObject* Frame) {
  return new T(dynamic_cast<TGIFSubImage*>(Frame));
}

struct TLabelRecord {
  Byte Label;
  TClass Class;
};
struct TIdentRecord {
  TAppIdentRec Ident;
  TClass Class;
};

// Created with the standard classes at first use; freed at unit shutdown.
struct TRegistries {
  std::vector<TLabelRecord> Labels;
  std::vector<TIdentRecord> Idents;
};

TNeverDestroyed<std::mutex> RegistryLock;
TRegistries* Registries = nullptr;

// Copies at most sizeof(Rec) bytes and leaves the rest zero, so a shorter string is zero-padded
// and a longer one is cut.
TAppIdentRec MakeIdent(const std::string& Ident) {
  TAppIdentRec Rec{};
  std::memcpy(&Rec, Ident.data(), std::min(Ident.size(), sizeof(Rec)));
  return Rec;
}

// Caller holds RegistryLock.
TRegistries& GetRegistries() {
  // Built once, under the caller's lock. Besides the standard entries it installs the application
  // override of ResolveClass, so that override is in force only after some registry function has
  // run; the list loader calls FindExtension before ResolveClass, which keeps that order.
  if (Registries == nullptr) {
    Registries = new TRegistries;
    Registries->Labels = {
        {bsPlainTextExtension, TGIFTextExtension::StaticClass()},
        {bsGraphicControlExtension, TGIFGraphicControlExtension::StaticClass()},
        {bsCommentExtension, TGIFCommentExtension::StaticClass()},
        {bsApplicationExtension, TGIFApplicationExtension::StaticClass()},
    };
    // Both identifiers map to the loop class; a loaded block keeps the identifier it was read
    // with, because LoadFromStream overwrites the one the constructor sets.
    Registries->Idents = {
        {MakeIdent("NETSCAPE2.0"), TGIFAppExtNSLoop::StaticClass()},
        {MakeIdent("ANIMEXTS1.0"), TGIFAppExtNSLoop::StaticClass()},
    };
    TGIFExtension::ResolveClass.Override(TGIFApplicationExtension::StaticClass(),
                                         &TGIFApplicationExtension::ResolveApplicationClass);
  }
  return *Registries;
}

// Only skips forward: a zero or negative count leaves the stream where it is.
void SkipBytes(TStream* Stream, int64_t Count) {
  if (Count > 0) Stream->Seek(Count, soFromCurrent);
}

}  // namespace

// A nullptr factory marks the two abstract classes, and Create refuses them.
PLAT_IMPLEMENT_CLASS(TGIFExtension, TGIFItem, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFGraphicControlExtension, TGIFExtension,
                     &NewExtension<TGIFGraphicControlExtension>)
PLAT_IMPLEMENT_CLASS(TGIFTextExtension, TGIFExtension, &NewExtension<TGIFTextExtension>)
PLAT_IMPLEMENT_CLASS(TGIFCommentExtension, TGIFExtension, &NewExtension<TGIFCommentExtension>)
PLAT_IMPLEMENT_CLASS(TGIFApplicationExtension, TGIFExtension, nullptr)
PLAT_IMPLEMENT_CLASS(TGIFAppExtNSLoop, TGIFApplicationExtension, &NewExtension<TGIFAppExtNSLoop>)
PLAT_IMPLEMENT_CLASS(TGIFUnknownAppExtension, TGIFApplicationExtension,
                     &NewExtension<TGIFUnknownAppExtension>)

// ---- Registries ----

void RegisterExtension(Byte Label, TClass ExtensionClass) {
  std::lock_guard<std::mutex> Guard(RegistryLock);
  // Appended, not replaced: the reverse search lets a later registration of the same label win,
  // while the earlier entry stays listed.
  GetRegistries().Labels.push_back({Label, ExtensionClass});
}

TClass FindExtension(Byte Label) {
  std::lock_guard<std::mutex> Guard(RegistryLock);
  const auto& Labels = GetRegistries().Labels;
  // Newest first, so for a label registered twice the last class wins; nullptr when none matches.
  for (auto It = Labels.rbegin(); It != Labels.rend(); ++It)
    if (It->Label == Label) return It->Class;
  return nullptr;
}

void RegisterAppExtension(const std::string& Ident, TClass ExtensionClass) {
  std::lock_guard<std::mutex> Guard(RegistryLock);
  GetRegistries().Idents.push_back({MakeIdent(Ident), ExtensionClass});
}

TClass FindAppExtension(const TAppIdentRec& Ident) {
  std::lock_guard<std::mutex> Guard(RegistryLock);
  const auto& Idents = GetRegistries().Idents;
  for (auto It = Idents.rbegin(); It != Idents.rend(); ++It)
    if (std::memcmp(&It->Ident, &Ident, sizeof(Ident)) == 0) return It->Class;
  return nullptr;
}

// Deleting drops every added registration; the next registry call rebuilds only the standard
// classes and reinstalls the override.
void FreeExtensionRegistries() {
  std::lock_guard<std::mutex> Guard(RegistryLock);
  delete Registries;
  Registries = nullptr;
}

// ---- Text sub-blocks ----

void WriteTextBlocks(TStream* Stream, TStringList* Text) {
  // Example: a 600-byte line writes sub-blocks of 255, 255 and 90 bytes; reading them back gives
  // three lines, not one.
  for (Integer i = 0; i < Text->GetCount(); ++i) {
    const std::string Line = Text->Get(i);
    for (size_t Pos = 0; Pos < Line.size(); Pos += 255) {
      const size_t Size = std::min<size_t>(255, Line.size() - Pos);
      StreamWriteByte(Stream, static_cast<Byte>(Size));
      Stream->WriteBuffer(Line.data() + Pos, static_cast<Integer>(Size));
    }
  }
  // The terminator is written even for an empty list, so an empty text costs one byte.
  StreamWriteByte(Stream, 0);
}

void ReadTextBlocks(TStream* Stream, TStringList* Text) {
  Text->Clear();
  Byte Size;
  // Stops at the zero terminator or at end of stream, whichever comes first.
  while (StreamReadByte(Stream, Size) && Size != 0) {
    std::string Line(Size, '\0');
    ReadExact(Stream, Line.data(), Size);
    Text->Add(Line);
  }
}

// ---- TGIFExtension ----

TGIFExtension::TGIFExtension(TGIFSubImage* AFrame)
    : TGIFItem(AFrame != nullptr ? AFrame->GetImage() : nullptr), FFrame(AFrame) {}

TGIFExtension::~TGIFExtension() {
  // The guards let an extension with no frame, or whose frame has no list, be deleted.
  if (FFrame != nullptr && FFrame->GetExtensions() != nullptr)
    FFrame->GetExtensions()->Remove(this);
}

void TGIFExtension::SaveToStream(TStream* Stream) {
  StreamWriteByte(Stream, bsExtensionIntroducer);
  StreamWriteByte(Stream, ExtensionLabel());
}

void TGIFExtension::LoadFromStream(TStream* Stream) {
  Byte Intro[2];
  ReadExact(Stream, Intro, 2);
  if (Intro[0] != bsExtensionIntroducer) RaiseGIFException(sBadExtensionLabel);
  if (Intro[1] != ExtensionLabel()) RaiseGIFException(sBadExtensionInstance);
}

// Default resolution: every class answers itself, which ends the loader's loop at once;
// GetRegistries overrides it for application extensions.
TClassMethod<TClass(TStream*)> TGIFExtension::ResolveClass(
    [](TClass Self, TStream*) -> TClass { return Self; });

TGIFExtension* TGIFExtension::Create(TClass Class, TGIFSubImage* Frame) {
  // Abstract classes carry no factory and raise here instead of being built.
  if (Class->Factory == nullptr) RaiseGIFException(sUnknownExtension);
  TObject* Obj = Class->Create(Frame);
  auto* Extension = dynamic_cast<TGIFExtension*>(Obj);
  // An object that is not an extension is deleted before the raise, so it is not leaked.
  if (Extension == nullptr) {
    delete Obj;
    RaiseGIFException(sUnknownExtension);
  }
  return Extension;
}

// ---- TGIFExtensionList ----

void TGIFExtensionList::LoadFromStream(TStream* Stream, TObject* Parent) {
  auto* Frame = dynamic_cast<TGIFSubImage*>(Parent);
  Byte b;
  if (!StreamReadByte(Stream, b)) return;
  // Reads consecutive extension blocks until the image separator or trailer, which the final Seek
  // leaves unread for the caller.
  while (b != bsImageSeparator && b != bsTrailer) {
    if (b != bsExtensionIntroducer) {
      // Any other byte ends the list with a warning; after the break the final Seek still steps
      // back over it.
      ReportWarning(1, sBadExtensionLabel);
      break;
    }
    // Each step of the resolution that changes the class consumes bytes, so
    // the chain ends with the data.
    const int64_t Position = Stream->GetPosition();
    TClass Class = nullptr;
    Byte Label;
    if (StreamReadByte(Stream, Label)) {
      Class = FindExtension(Label);
      // Asks the current class until it answers itself; nullptr (no label match or a failed read)
      // leaves Class null, which raises below.
      while (Class != nullptr) {
        TClass Next = TGIFExtension::ResolveClass(Class, Stream);
        if (Next == Class) break;
        Class = Next;
      }
    }
    // Comments of no text, their terminators alone, one after another say
    // no more than the first: a file of them would otherwise cost an item
    // for every three bytes.
    if (Class == TGIFCommentExtension::StaticClass() && GetCount() > 0) {
      const auto* Last = dynamic_cast<const TGIFCommentExtension*>(ExtensionAt(GetCount() - 1));
      // Position points at the label, so Position + 1 is the first sub-block size, and a zero
      // there means a comment of no text.
      Stream->SetPosition(Position + 1);
      Byte Size;
      // Only the list's last item is checked. Example: empty, text, empty comments give three
      // items, while three empty ones in a row give one. A skipped comment leaves the stream just
      // past its terminator.
      if (Last != nullptr && !Last->HasText() && StreamReadByte(Stream, Size) && Size == 0) {
        if (!StreamReadByte(Stream, b)) return;
        continue;
      }
    }
    // Undoes whatever resolution and the peek read: back to the label, then one byte more to the
    // introducer, because each extension's LoadFromStream rereads both.
    Stream->SetPosition(Position);
    if (Class == nullptr) RaiseGIFException(sUnknownExtension);
    Stream->Seek(-1, soFromCurrent);
    // Held in a unique_ptr until added, so a throw while loading deletes the half-read extension
    // instead of adding it.
    std::unique_ptr<TGIFExtension> Extension(TGIFExtension::Create(Class, Frame));
    Extension->LoadFromStream(Stream);
    Add(Extension.release());
    if (!StreamReadByte(Stream, b)) return;
  }
  // Steps back over the separator, trailer or unexpected byte so the caller reads it next.
  Stream->Seek(-1, soFromCurrent);
}

// ---- TGIFGraphicControlExtension ----

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* AFrame)
    : TGIFExtension(AFrame) {
  // The graphic control body's block size, written as part of the record.
  FGCExtension.BlockSize = 4;
  // A frame keeps the first graphic control extension made for it; later ones do not take over.
  if (AFrame != nullptr && AFrame->FGraphicControl == nullptr) AFrame->FGraphicControl = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage* Frame = GetFrame();
  if (Frame == nullptr) return;
  // Clears the frame's flag only when this extension had it set.
  if (GetTransparent()) Frame->FTransparent = false;
  if (Frame->FGraphicControl == this) Frame->FGraphicControl = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(TStream* Stream) {
  inherited::SaveToStream(Stream);
  Stream->WriteBuffer(&FGCExtension, sizeof(FGCExtension));
}

void TGIFGraphicControlExtension::LoadFromStream(TStream* Stream) {
  inherited::LoadFromStream(Stream);
  // A short body keeps what was read.
  TGraphicControlRec Rec = FGCExtension;
  // Reads into a copy so that after a short read the remaining fields keep their previous values:
  // a 3-byte read replaces only the first 3 bytes.
  const Integer Read = Stream->Read(&Rec, sizeof(Rec));
  std::memcpy(&FGCExtension, &Rec, static_cast<size_t>(std::max(Read, 0)));
  // A short body warns and leaves the frame's transparency untouched.
  if (Read != static_cast<Integer>(sizeof(Rec))) {
    ReportWarning(1, sOutOfData);
    return;
  }
  if (GetTransparent() && GetFrame() != nullptr) GetFrame()->FTransparent = true;
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  // The frame's flag and bit 0 of the packed fields are set together, so the two agree.
  if (GetFrame() != nullptr) GetFrame()->FTransparent = Value;
  if (Value)
    FGCExtension.PackedFields |= 0x01;
  else
    FGCExtension.PackedFields &= static_cast<Byte>(~0x01);
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(Byte Index) {
  TGIFColorMap* Map = GetFrame() != nullptr ? GetFrame()->EffectiveColorMap() : nullptr;
  // Example: with 4 colours, index 7 warns and stores 0; an empty or absent map accepts any index.
  if (Map != nullptr && Index >= Map->GetCount() && Map->GetCount() > 0) {
    ReportWarning(1, sBadColorIndex);
    Index = 0;
  }
  FGCExtension.TransparentColorIndex = Index;
}

TColor TGIFGraphicControlExtension::GetTransparentColor() {
  if (GetFrame() == nullptr) RaiseGIFException(sEmptyColorMap);
  return GetFrame()->EffectiveColorMap()->ColorAt(FGCExtension.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(TColor Color) {
  if (GetFrame() == nullptr) RaiseGIFException(sEmptyColorMap);
  FGCExtension.TransparentColorIndex =
      static_cast<Byte>(GetFrame()->EffectiveColorMap()->AddColorUnique(Color));
}

void TGIFGraphicControlExtension::SetDisposalMethod(TDisposalMethod Value) {
  // Bits 2 to 4 hold the method. Example: packed 0x01 with method 2 gives (0x01 & ~0x1C) | (2 <<
  // 2) = 0x09, which keeps the transparency bit.
  FGCExtension.PackedFields = static_cast<Byte>((FGCExtension.PackedFields & ~0x1C) |
                                                ((static_cast<Byte>(Value) & 0x07) << 2));
}

// ---- TGIFTextExtension ----

TGIFTextExtension::TGIFTextExtension(TGIFSubImage* AFrame)
    : TGIFExtension(AFrame), FText(new TStringList) {
  // The plain text header's block size, written before its text sub-blocks.
  FPlainTextExtension.BlockSize = 12;
}

TGIFTextExtension::~TGIFTextExtension() { delete FText; }

void TGIFTextExtension::SaveToStream(TStream* Stream) {
  inherited::SaveToStream(Stream);
  Stream->WriteBuffer(&FPlainTextExtension, sizeof(FPlainTextExtension));
  WriteTextBlocks(Stream, FText);
}

void TGIFTextExtension::LoadFromStream(TStream* Stream) {
  inherited::LoadFromStream(Stream);
  ReadExact(Stream, &FPlainTextExtension, sizeof(FPlainTextExtension));
  ReadTextBlocks(Stream, FText);
}

// ---- TGIFCommentExtension ----

TGIFCommentExtension::TGIFCommentExtension(TGIFSubImage* AFrame) : TGIFExtension(AFrame) {}

TGIFCommentExtension::~TGIFCommentExtension() { delete FText; }

TStringList* TGIFCommentExtension::GetText() const {
  // Made on the first request, even through a const object, which is why FText is mutable.
  if (FText == nullptr) FText = new TStringList;
  return FText;
}

bool TGIFCommentExtension::HasText() const {
  // Lines that are all empty count as no text, since writing them produces only the terminator.
  if (FText == nullptr) return false;
  for (Integer i = 0; i < FText->GetCount(); ++i)
    if (!FText->Get(i).empty()) return true;
  return false;
}

void TGIFCommentExtension::SaveToStream(TStream* Stream) {
  inherited::SaveToStream(Stream);
  // Without a list only the terminator is written, the same bytes WriteTextBlocks gives for an
  // empty one.
  if (FText != nullptr)
    WriteTextBlocks(Stream, FText);
  else
    StreamWriteByte(Stream, 0);
}

void TGIFCommentExtension::LoadFromStream(TStream* Stream) {
  inherited::LoadFromStream(Stream);
  // A comment of no text makes no list; nor does one the file ends before.
  Byte Size;
  // Peeks one size byte: a zero or end of stream means no text and no new list, though an existing
  // list is emptied.
  if (!StreamReadByte(Stream, Size) || Size == 0) {
    if (FText != nullptr) FText->Clear();
    return;
  }
  // Steps back so ReadTextBlocks sees the size byte just peeked.
  Stream->Seek(-1, soFromCurrent);
  ReadTextBlocks(Stream, GetText());
}

// ---- TGIFApplicationExtension ----

TGIFApplicationExtension::TGIFApplicationExtension(TGIFSubImage* AFrame) : TGIFExtension(AFrame) {}

std::string TGIFApplicationExtension::GetIdentifier() const {
  // Includes any zero padding, so the string's length is always sizeof(FIdent).
  return std::string(reinterpret_cast<const char*>(&FIdent), sizeof(FIdent));
}

void TGIFApplicationExtension::SetIdentifier(const std::string& Value) {
  FIdent = MakeIdent(Value);
}

void TGIFApplicationExtension::SaveToStream(TStream* Stream) {
  inherited::SaveToStream(Stream);
  // The block size written is sizeof(FIdent), whatever size the block was read with.
  StreamWriteByte(Stream, sizeof(FIdent));
  Stream->WriteBuffer(&FIdent, sizeof(FIdent));
  WritePayload(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream* Stream) {
  inherited::LoadFromStream(Stream);
  const Byte Size = StreamReadByte(Stream);
  // Size 10 zeroes the identifier, reads 11 bytes, then seeks 10 - 11 = -1. Sizes above 11 skip
  // the extra bytes after the identifier; any other size below 11 raises.
  if (Size == 10)
    FIdent = TAppIdentRec{};
  else if (Size < sizeof(FIdent))
    RaiseGIFException(sInvalidAppBlockSize);
  ReadExact(Stream, &FIdent, sizeof(FIdent));
  // A 10-byte identifier: the byte after it is read as the 11th and is
  // also the first payload byte.
  Stream->Seek(int64_t{Size} - int64_t{sizeof(FIdent)}, soFromCurrent);
  ReadPayload(Stream);
}

TClass TGIFApplicationExtension::ResolveApplicationClass(TClass Self, TStream* Stream) {
  const int64_t Position = Stream->GetPosition();
  Byte Size;
  // End of stream gives nullptr, which the list loader turns into an unknown-extension error.
  if (!StreamReadByte(Stream, Size)) return nullptr;
  // A 10-byte identifier is read past and never looked up, so such a block is kept as unknown.
  if (Size == 10) {
    Byte Ident[10];
    return Stream->Read(Ident, 10) == 10 ? TGIFUnknownAppExtension::StaticClass() : nullptr;
  }
  TAppIdentRec Ident;
  // The usual case: the identifier is looked up, with the unknown class as fallback, and the
  // stream is left after it.
  if (Size == sizeof(Ident) && Stream->Read(&Ident, sizeof(Ident)) == sizeof(Ident)) {
    TClass Class = FindAppExtension(Ident);
    return Class != nullptr ? Class : TGIFUnknownAppExtension::StaticClass();
  }
  // The block size or the identifier is unusual: the class asked reads it,
  // and where that is the abstract base, the class that keeps any payload.
  Stream->SetPosition(Position);
  return Self == TGIFApplicationExtension::StaticClass() ? TGIFUnknownAppExtension::StaticClass()
                                                         : Self;
}

// ---- TGIFAppExtNSLoop ----

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* AFrame) : TGIFApplicationExtension(AFrame) {
  // The default identifier; LoadFromStream overwrites it with the one read.
  SetIdentifier("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::WritePayload(TStream* Stream) {
  // Length 3 counts id 1 plus the loop count; sub-block 2 (length 5) carries the buffer size, and
  // only when it is nonzero.
  StreamWriteByte(Stream, 3);
  StreamWriteByte(Stream, 1);
  Stream->WriteBuffer(&FLoops, sizeof(FLoops));
  if (FBufferSize != 0) {
    StreamWriteByte(Stream, 5);
    StreamWriteByte(Stream, 2);
    Stream->WriteBuffer(&FBufferSize, sizeof(FBufferSize));
  }
  StreamWriteByte(Stream, 0);
}

void TGIFAppExtNSLoop::ReadPayload(TStream* Stream) {
  Byte Length, Id;
  // Reads sub-blocks until a zero length; the low 3 bits of the id choose the kind.
  while (StreamReadByte(Stream, Length) && Length != 0) {
    if (!StreamReadByte(Stream, Id)) return;
    switch (Id & 0x07) {
      case 1:
        // Lengths too short for the value raise; longer ones read the value and skip the rest.
        // Example: length 6 with id 1 reads the count and skips 3 bytes.
        if (Length < 3) RaiseGIFException(sInvalidData);
        ReadExact(Stream, &FLoops, sizeof(FLoops));
        SkipBytes(Stream, Length - 3);
        break;
      case 2:
        if (Length < 5) RaiseGIFException(sInvalidData);
        ReadExact(Stream, &FBufferSize, sizeof(FBufferSize));
        SkipBytes(Stream, Length - 5);
        break;
      default:
        // Unknown ids skip the rest of the sub-block; a length of 1 skips nothing.
        SkipBytes(Stream, Length - 1);
    }
  }
}

// ---- TGIFUnknownAppExtension ----

void TGIFBlock::LoadFromStream(TStream* Stream) { ReadExact(Stream, FData.get(), FSize); }

void TGIFBlock::SaveToStream(TStream* Stream) const {
  // The size byte comes before the data, so a block is saved as it was read.
  StreamWriteByte(Stream, FSize);
  Stream->WriteBuffer(FData.get(), FSize);
}

TGIFUnknownAppExtension::TGIFUnknownAppExtension(TGIFSubImage* AFrame)
    : TGIFApplicationExtension(AFrame) {}

void TGIFUnknownAppExtension::WritePayload(TStream* Stream) {
  for (const auto& Block : FBlocks) Block->SaveToStream(Stream);
  StreamWriteByte(Stream, 0);
}

void TGIFUnknownAppExtension::ReadPayload(TStream* Stream) {
  // Replaces any earlier blocks, so loading again does not append.
  FBlocks.clear();
  Byte Size;
  while (StreamReadByte(Stream, Size) && Size != 0) {
    // Each nonzero size byte makes one block of that many bytes.
    auto Block = std::make_unique<TGIFBlock>(Size);
    Block->LoadFromStream(Stream);
    FBlocks.push_back(std::move(Block));
  }
}

}  // namespace gif
