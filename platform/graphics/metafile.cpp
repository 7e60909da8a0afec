/*
 * Keeps an enhanced metafile object together with its size and units per inch, and, for a
 * placeable old-style load, the records after the placeable header. Every size getter and setter
 * converts between those stored units and pixels or 0.01 mm through ToPixels and FromPixels, using
 * 2540 units per inch whenever FInch is 0. Loads and handle swaps validate first and change fields
 * only once the new object exists. Saving writes the enhanced bytes or rebuilds the placeable
 * header from the current size.
 */
#include "platform/graphics/metafile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numeric.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TMetafile, TGraphic, &NewObject<TMetafile>)

namespace {

// Enhanced frames are measured in 0.01 mm, 2540 to the inch.
constexpr Integer kHundredthsPerInch = 2540;  // 0.01 mm

Integer ScreenPixelsPerInchX() { return GetDisplaySettings().PixelsPerInchX; }
Integer ScreenPixelsPerInchY() { return GetDisplaySettings().PixelsPerInchY; }

[[noreturn]] void InvalidMetafile() { throw EInvalidGraphic(sInvalidMetafile); }

}  // namespace

TMetafile::~TMetafile() {
  if (FHandle != nullptr) DeleteEnhMetaFile(FHandle);
}

void TMetafile::Replace(HENHMETAFILE Value) {
  // Setting the current handle again must not delete it.
  if (FHandle != nullptr && FHandle != Value) DeleteEnhMetaFile(FHandle);
  FHandle = Value;
}

void TMetafile::Clear() {
  Replace(nullptr);
  FWidth = FHeight = 0;
  FInch = 0;
  FEnhanced = true;
  FOldStyle.clear();
}

void TMetafile::SetHandle(HENHMETAFILE Value) {
  if (Value == FHandle) return;
  ENHMETAHEADER Header{};
  // A handle without a readable header raises before Clear, leaving the picture unchanged.
  if (Value != nullptr && GetEnhMetaFileHeader(Value, sizeof Header, &Header) == 0)
    InvalidMetafile();
  // Clear deletes the old handle and resets units and style, so the new one is saved enhanced and
  // measured in 0.01 mm.
  Clear();
  FHandle = Value;
  FWidth = Header.rclFrame.Right - Header.rclFrame.Left;
  FHeight = Header.rclFrame.Bottom - Header.rclFrame.Top;
  Changed(this);
}

HENHMETAFILE TMetafile::ReleaseHandle() {
  // Taken before Clear, which would otherwise delete the handle that now belongs to the caller.
  HENHMETAFILE Result = std::exchange(FHandle, nullptr);
  Clear();
  return Result;
}

void TMetafile::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* Other = dynamic_cast<TMetafile*>(Source)) {
    if (Other == this) return;
    HENHMETAFILE Copy = nullptr;
    if (Other->FHandle != nullptr) {
      Copy = CopyEnhMetaFile(Other->FHandle, nullptr);
      // A failed copy raises before any field changes.
      if (Copy == nullptr) InvalidMetafile();
    }
    Replace(Copy);
    FWidth = Other->FWidth;
    FHeight = Other->FHeight;
    FInch = Other->FInch;
    FEnhanced = Other->FEnhanced;
    FOldStyle = Other->FOldStyle;
    Changed(this);
    return;
  }
  inherited::Assign(Source);
}

Integer TMetafile::ToPixels(Integer Units, Integer PixelsPerInch) const {
  // Example: an enhanced frame 2540 wide (one inch) at 96 pixels per inch gives 96; an old-style
  // width of 2880 with FInch 1440 gives 192.
  return MulDiv(Units, PixelsPerInch, FInch != 0 ? FInch : kHundredthsPerInch);
}

Integer TMetafile::FromPixels(Integer Pixels, Integer PixelsPerInch) const {
  return MulDiv(Pixels, FInch != 0 ? FInch : kHundredthsPerInch, PixelsPerInch);
}

void TMetafile::SetUnits(Integer& Field, Integer Units) {
  if (Units == Field) return;
  Field = Units;
  Changed(this);
}

Integer TMetafile::GetWidth() { return ToPixels(FWidth, ScreenPixelsPerInchX()); }
Integer TMetafile::GetHeight() { return ToPixels(FHeight, ScreenPixelsPerInchY()); }
void TMetafile::SetWidth(Integer Value) {
  SetUnits(FWidth, FromPixels(Value, ScreenPixelsPerInchX()));
}
void TMetafile::SetHeight(Integer Value) {
  SetUnits(FHeight, FromPixels(Value, ScreenPixelsPerInchY()));
}

// 0.01 mm are pixels at 2540 an inch.
Integer TMetafile::GetMMWidth() { return ToPixels(FWidth, kHundredthsPerInch); }
Integer TMetafile::GetMMHeight() { return ToPixels(FHeight, kHundredthsPerInch); }
void TMetafile::SetMMWidth(Integer Value) {
  SetUnits(FWidth, FromPixels(Value, kHundredthsPerInch));
}
void TMetafile::SetMMHeight(Integer Value) {
  SetUnits(FHeight, FromPixels(Value, kHundredthsPerInch));
}

void TMetafile::SetEnhanced(bool Value) {
  if (Value == FEnhanced) return;
  FEnhanced = Value;
  Changed(this);
}

void TMetafile::LoadFromStream(TStream* Stream) {
  const int64_t Size = Stream->GetSize() - Stream->GetPosition();
  // At least four bytes are needed for the key; the upper limit also keeps the size within the
  // int32 given to ReadBuffer.
  if (Size < int64_t(sizeof(DWORD)) || Size > kMaxMetafileBytes) InvalidMetafile();
  std::vector<uint8_t> Data(static_cast<size_t>(Size));
  Stream->ReadBuffer(Data.data(), int32_t(Size));
  DWORD Key;
  std::memcpy(&Key, Data.data(), sizeof Key);
  HENHMETAFILE Loaded = nullptr;
  PLACEABLEMETAHEADER Placeable{};
  // The first DWORD picks the kind, the placeable key or the EMR_HEADER record type; any other
  // value leaves Loaded null and raises.
  const bool OldStyle = Key == PLACEABLE_KEY;
  if (OldStyle) {
    Loaded = SetPlaceableMetaFileBits(UINT(Data.size()), Data.data(), &Placeable);
  } else if (Key == EMR_HEADER) {
    Loaded = SetEnhMetaFileBits(UINT(Data.size()), Data.data());
  }
  if (Loaded == nullptr) InvalidMetafile();
  // Everything read is sound: only now does the picture change.
  Clear();
  FHandle = Loaded;
  if (OldStyle) {
    FEnhanced = false;
    FInch = Placeable.inch;
    // Bounds may run in either direction, hence the absolute values.
    FWidth = std::abs(Integer(Placeable.right) - Placeable.left);
    FHeight = std::abs(Integer(Placeable.bottom) - Placeable.top);
    // Only the records after the placeable header are kept; SaveToStream writes a fresh header
    // before them.
    FOldStyle.assign(Data.begin() + sizeof Placeable, Data.end());
  } else {
    ENHMETAHEADER Header{};
    GetEnhMetaFileHeader(Loaded, sizeof Header, &Header);
    FWidth = Header.rclFrame.Right - Header.rclFrame.Left;
    FHeight = Header.rclFrame.Bottom - Header.rclFrame.Top;
  }
  Changed(this);
}

void TMetafile::SaveToStream(TStream* Stream) {
  if (FHandle == nullptr) return;
  if (FEnhanced) {
    // The first call gives the size and the second fills the buffer.
    std::vector<uint8_t> Bytes(GetEnhMetaFileBits(FHandle, 0, nullptr));
    GetEnhMetaFileBits(FHandle, UINT(Bytes.size()), Bytes.data());
    Stream->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    return;
  }
  // Old style needs the records and units per inch that only a placeable load supplies.
  if (FOldStyle.empty() || FInch == 0) throw EInvalidGraphicOperation(sMetafileNotOldStyle);
  PLACEABLEMETAHEADER Header{};
  Header.key = PLACEABLE_KEY;
  // The header's bounds are 16-bit with left and top at 0, so the size is clamped to 0..32767.
  Header.right = int16_t(std::clamp<Integer>(FWidth, 0, INT16_MAX));
  Header.bottom = int16_t(std::clamp<Integer>(FHeight, 0, INT16_MAX));
  Header.inch = FInch;
  // Computed last, since it covers the fields set above.
  Header.checksum = PlaceableChecksum(Header);
  Stream->WriteBuffer(&Header, sizeof Header);
  Stream->WriteBuffer(FOldStyle.data(), int32_t(FOldStyle.size()));
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (FHandle == nullptr) return;
  // PlayEnhMetaFile scales the recording to fill Rect.
  PlayEnhMetaFile(ACanvas->GetHandle(), FHandle, &Rect);
}

}  // namespace plat
