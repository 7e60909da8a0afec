/*
 * Wraps the system clipboard in a TClipboard whose Open and Close nest by a reference count, so
 * only the outermost Open calls OpenClipboard and only the matching Close calls CloseClipboard.
 * Every reader and writer opens through the scoped TOpened helper, so the clipboard is closed
 * again even when a call throws. Writers call Adding first, which empties the clipboard once per
 * outermost opening; several formats set inside one Open/Close therefore end up together.
 * Clipboard() makes the shared object on first use and SetClipboard swaps it.
 */
#include "platform/forms/clipbrd.h"

#include <cstring>
#include <memory>

#include "platform/forms/forms_messages.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/global_memory.h"
#include "platform/rtl/utf8.h"
#include "platform/user/clipboard.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TClipboard, TPersistent, &NewObject<TClipboard>)

namespace {

// The object Clipboard() returns; null until the first call or after SetClipboard(nullptr).
TClipboard* TheClipboard = nullptr;
// Formats at or above this value are registered ones; AssignTo tries them before the predefined
// formats.
constexpr UINT kFirstRegisteredFormat = 0xC000;

// Opens the clipboard for a while, closing it however the block ends.
class TOpened {
 public:
  // If Open throws, the object is not constructed and its destructor does not run, so no Close is
  // made without a matching Open.
  explicit TOpened(TClipboard* Clip) : FClip(Clip) { FClip->Open(); }
  ~TOpened() { FClip->Close(); }
  TOpened(const TOpened&) = delete;
  TOpened& operator=(const TOpened&) = delete;

 private:
  TClipboard* FClip;
};

}  // namespace

// Closes once per open still outstanding, so the system clipboard is released even if the object
// is freed while nested.
TClipboard::~TClipboard() {
  while (FOpenRefCount > 0) Close();
}

void TClipboard::Open() {
  // Only the outermost opening reaches the system; FEmptied is reset so the first write of this
  // opening empties the clipboard again.
  if (FOpenRefCount == 0) {
    // On failure the count stays unchanged, so a later Close does not close a clipboard that was
    // never opened.
    if (!OpenClipboard(nullptr)) throw EOutOfResources(sCannotOpenClipboard);
    FEmptied = false;
  }
  ++FOpenRefCount;
}

void TClipboard::Close() {
  // An unmatched Close is ignored, which keeps the count from going below zero.
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::Clear() {
  TOpened Opened(this);
  EmptyClipboard();
}

void TClipboard::Adding() {
  // Outside an opening nothing is emptied. Clear's own TOpened nests inside the current opening,
  // so it does not close the clipboard.
  if (FOpenRefCount != 0 && !FEmptied) {
    Clear();
    FEmptied = true;
  }
}

bool TClipboard::HasFormat(Word Format) { return IsClipboardFormatAvailable(Format) != FALSE; }

Integer TClipboard::GetFormatCount() { return CountClipboardFormats(); }

Word TClipboard::GetFormats(Integer Index) {
  TOpened Opened(this);
  // Walks the enumeration Index steps from the first format. For Index 2 it returns the third
  // format; past the end, or on an empty clipboard, it returns 0.
  UINT Format = EnumClipboardFormats(0);
  for (Integer i = 0; i < Index && Format != 0; ++i) Format = EnumClipboardFormats(Format);
  return static_cast<Word>(Format);
}

std::string TClipboard::GetAsText() {
  TOpened Opened(this);
  HANDLE Data = GetClipboardData(CF_UNICODETEXT);
  if (Data == nullptr) return {};
  // The length comes from the block's size rather than from a terminator.
  const SIZE_T Bytes = GlobalSize(Data);
  const void* Units = GlobalLock(Data);
  if (Units == nullptr) return {};
  std::string Text = FromUtf16(static_cast<const char16_t*>(Units), Bytes / sizeof(char16_t));
  GlobalUnlock(Data);
  return Text;
}

void TClipboard::SetAsText(const std::string& Value) {
  const std::u16string Units = ToUtf16(Value);
  // One extra unit for the terminating zero that c_str supplies, so the copy includes it.
  const SIZE_T Bytes = (Units.size() + 1) * sizeof(char16_t);
  HGLOBAL Data = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Bytes);
  if (Data == nullptr) throw EOutOfMemory("Out of memory");
  void* Target = GlobalLock(Data);
  if (Target == nullptr) {
    // Freed here only because the clipboard has not yet been given the block.
    GlobalFree(Data);
    throw EOutOfMemory("Out of memory");
  }
  std::memcpy(Target, Units.c_str(), Bytes);
  GlobalUnlock(Data);
  SetAsHandle(CF_UNICODETEXT, Data);
}

HANDLE TClipboard::GetAsHandle(Word Format) {
  TOpened Opened(this);
  return GetClipboardData(Format);
}

void TClipboard::SetAsHandle(Word Format, HANDLE Value) {
  TOpened Opened(this);
  Adding();
  SetClipboardData(Format, Value);
}

void TClipboard::Assign(TPersistent* Source) {
  // A picture contributes its current graphic; anything that is neither goes to the inherited
  // Assign.
  TGraphic* Graphic = nullptr;
  if (auto* Picture = dynamic_cast<TPicture*>(Source))
    Graphic = Picture->GetGraphic();
  else
    Graphic = dynamic_cast<TGraphic*>(Source);
  if (Graphic == nullptr) {
    inherited::Assign(Source);
    return;
  }
  TOpened Opened(this);
  Adding();
  Word Format = 0;
  HANDLE Data = nullptr;
  HPALETTE Palette = nullptr;
  // The graphic picks Format and may add a palette; whichever stays null is not set.
  Graphic->SaveToClipboardFormat(Format, Data, Palette);
  if (Data != nullptr) SetClipboardData(Format, Data);
  if (Palette != nullptr) SetClipboardData(CF_PALETTE, Palette);
}

void TClipboard::AssignTo(TPersistent* Dest) {
  TOpened Opened(this);
  // The palette is read once and passed to whichever loader runs; it may be null.
  auto* Palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
  if (auto* Picture = dynamic_cast<TPicture*>(Dest)) {
    // A registered format (a document's own) before the predefined ones.
    for (const bool Registered : {true, false}) {
      for (UINT Format = EnumClipboardFormats(0); Format != 0;
           Format = EnumClipboardFormats(Format)) {
        if ((Format >= kFirstRegisteredFormat) != Registered ||
            !TPicture::SupportsClipboardFormat(static_cast<Word>(Format)))
          continue;
        Picture->LoadFromClipboardFormat(static_cast<Word>(Format), GetClipboardData(Format),
                                         Palette);
        return;
      }
    }
    // Nothing a picture reads: "Unsupported clipboard format".
    Picture->LoadFromClipboardFormat(0, nullptr, nullptr);
    return;
  }
  if (auto* Bitmap = dynamic_cast<TBitmap*>(Dest)) {
    // A bitmap reads only CF_BITMAP; the data is null when that format is absent.
    Bitmap->LoadFromClipboardFormat(CF_BITMAP, GetClipboardData(CF_BITMAP), Palette);
    return;
  }
  inherited::AssignTo(Dest);
}

TClipboard* Clipboard() {
  if (TheClipboard == nullptr) TheClipboard = new TClipboard;
  return TheClipboard;
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
  // The old object is only returned here, not freed.
  TClipboard* Old = TheClipboard;
  TheClipboard = NewClipboard;
  return Old;
}

}  // namespace plat
