/*
 * Fonts, pens and brushes are attribute records, each with a drawing-layer object that is made
 * only when asked for. GetHandle builds the object from the current attributes on first call. A
 * setter that changes an attribute held in that object deletes it with FreeHandle and then calls
 * Changed, so the next GetHandle rebuilds it and OnChange listeners learn of the change. SetHandle
 * goes the other way: it reads the attributes out of a given object and takes ownership of it.
 * Assign copies attributes between objects of the same class and hands any other source to the
 * inherited Assign.
 */
#include "platform/graphics/graphics_objects.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/numeric.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TGraphicsObject, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TFont, TGraphicsObject, &NewObject<TFont>)
PLAT_IMPLEMENT_CLASS(TPen, TGraphicsObject, &NewObject<TPen>)
PLAT_IMPLEMENT_CLASS(TBrush, TGraphicsObject, &NewObject<TBrush>)

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TFont ----

namespace {

constexpr BYTE kDefaultPitch = 0;

// Height -11 is a character height in pixels, which is 8 points at 96 pixels per inch (see
// GetSize); every field not set here stays zero.
LOGFONT DefaultFont() {
  LOGFONT Log{};
  Log.lfHeight = -11;
  Log.lfWeight = FW_NORMAL;
  Log.lfCharSet = DEFAULT_CHARSET;
  Log.lfPitchAndFamily = kDefaultPitch;
  std::strncpy(Log.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
  return Log;
}

// The fields before lfFaceName are compared byte for byte and the face name only up to its
// terminator, so stale bytes after the terminator never count as a difference.
bool SameLog(const LOGFONT& a, const LOGFONT& b) {
  return std::memcmp(&a, &b, offsetof(LOGFONT, lfFaceName)) == 0 &&
         std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

}  // namespace

TFont::TFont()
    : FLog(DefaultFont()),
      FColor(clWindowText),
      FPixelsPerInch(GetDisplaySettings().PixelsPerInchY) {}

TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TFont::SetLog(const LOGFONT& Log) {
  if (SameLog(Log, FLog)) return;
  FreeHandle();
  FLog = Log;
  Changed();
}

void TFont::Assign(TPersistent* Source) {
  if (auto* Font = dynamic_cast<TFont*>(Source)) {
    if (Font == this) return;
    FreeHandle();
    FLog = Font->FLog;
    FColor = Font->FColor;
    // The height is derived again from the source's point size at this font's resolution: -11 at
    // 96 is 8 points, which gives -MulDiv(8, 120, 72) = -13 at 120.
    if (FPixelsPerInch != Font->FPixelsPerInch)
      FLog.lfHeight = -MulDiv(Font->GetSize(), FPixelsPerInch, 72);
    Changed();
    return;
  }
  inherited::Assign(Source);
}

HFONT TFont::GetHandle() {
  if (FHandle == nullptr) FHandle = CreateFontIndirect(&FLog);
  return FHandle;
}

void TFont::SetHandle(HFONT Value) {
  // Without this return, FreeHandle would delete the very object that is about to be stored.
  if (Value != nullptr && Value == FHandle) return;
  LOGFONT Log{};
  // A handle that cannot be described falls back to the default attributes and is not kept, so the
  // next GetHandle makes a fresh default font.
  if (Value == nullptr || GetObjectType(Value) != OBJ_FONT ||
      GetObject(Value, sizeof Log, &Log) == 0) {
    Log = DefaultFont();
    Value = nullptr;
  }
  // Forces a terminator, so a face name read from the object always ends inside the buffer.
  Log.lfFaceName[LF_FACESIZE - 1] = 0;
  FreeHandle();
  FLog = Log;
  FHandle = Value;
  Changed();
}

void TFont::SetName(const std::string& Value) {
  if (Value.empty()) return;
  LOGFONT Log = FLog;
  std::memset(Log.lfFaceName, 0, LF_FACESIZE);
  // The buffer is zeroed first and at most LF_FACESIZE - 1 bytes are copied, so the last byte is
  // always a terminator.
  std::memcpy(Log.lfFaceName, Value.data(), std::min<size_t>(Value.size(), LF_FACESIZE - 1));
  SetLog(Log);
}

void TFont::SetHeight(Integer Value) {
  LOGFONT Log = FLog;
  Log.lfHeight = Value;
  SetLog(Log);
}

// MulDiv rounds to the nearest integer: -MulDiv(-11, 72, 96) = -(-8.25, rounded to -8) = 8.
Integer TFont::GetSize() const { return -MulDiv(FLog.lfHeight, 72, FPixelsPerInch); }

// SetSize(8) at 96 gives -MulDiv(8, 96, 72) = -(10.67, rounded to 11) = -11.
void TFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

TFontStyles TFont::GetStyle() const {
  TFontStyles Style;
  // Any weight from bold upward reads as bold; SetStyle writes only normal or bold weights.
  if (FLog.lfWeight >= FW_BOLD) Style.Include(fsBold);
  if (FLog.lfItalic != 0) Style.Include(fsItalic);
  if (FLog.lfUnderline != 0) Style.Include(fsUnderline);
  if (FLog.lfStrikeOut != 0) Style.Include(fsStrikeOut);
  return Style;
}

void TFont::SetStyle(TFontStyles Value) {
  LOGFONT Log = FLog;
  Log.lfWeight = Value.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  Log.lfItalic = Value.Contains(fsItalic);
  Log.lfUnderline = Value.Contains(fsUnderline);
  Log.lfStrikeOut = Value.Contains(fsStrikeOut);
  SetLog(Log);
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

TFontPitch TFont::GetPitch() const {
  // The low four bits hold the pitch; any value other than variable or fixed reads as default.
  switch (FLog.lfPitchAndFamily & 0x0F) {
    case VARIABLE_PITCH:
      return fpVariable;
    case FIXED_PITCH:
      return fpFixed;
    default:
      return fpDefault;
  }
}

void TFont::SetPitch(TFontPitch Value) {
  static constexpr BYTE kPitches[] = {kDefaultPitch, VARIABLE_PITCH, FIXED_PITCH};
  LOGFONT Log = FLog;
  // Keeps the family bits in the high nibble and replaces only the pitch bits; kPitches is indexed
  // by the order of TFontPitch.
  Log.lfPitchAndFamily = BYTE((Log.lfPitchAndFamily & 0xF0) | kPitches[Value]);
  SetLog(Log);
}

void TFont::SetCharset(TFontCharset Value) {
  LOGFONT Log = FLog;
  Log.lfCharSet = Value;
  SetLog(Log);
}

// ---- TPen ----

namespace {

UINT PenStyleToGdi(TPenStyle Style) {
  // Indexed by the order of TPenStyle; PenStyleFromGdi maps back, and unknown styles become solid.
  static constexpr UINT kStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                     PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  return kStyles[Style];
}

TPenStyle PenStyleFromGdi(UINT Style) {
  switch (Style & 0x0F) {
    case PS_DASH:
      return psDash;
    case PS_DOT:
      return psDot;
    case PS_DASHDOT:
      return psDashDot;
    case PS_DASHDOTDOT:
      return psDashDotDot;
    case PS_NULL:
      return psClear;
    case PS_INSIDEFRAME:
      return psInsideFrame;
    default:
      return psSolid;
  }
}

}  // namespace

int PenModeToRop2(TPenMode Mode) {
  static constexpr int kModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                   R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                   R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                   R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  return kModes[Mode];
}

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = nullptr;
}

// Used for attributes stored in the pen object itself; SetMode calls only Changed.
void TPen::Change() {
  FreeHandle();
  Changed();
}

void TPen::Assign(TPersistent* Source) {
  if (auto* Pen = dynamic_cast<TPen*>(Source)) {
    if (Pen == this) return;
    FColor = Pen->FColor;
    FWidth = Pen->FWidth;
    FStyle = Pen->FStyle;
    FMode = Pen->FMode;
    Change();
    return;
  }
  inherited::Assign(Source);
}

HPEN TPen::GetHandle() {
  if (FHandle == nullptr)
    FHandle = CreatePen(int(PenStyleToGdi(FStyle)), FWidth, COLORREF(ColorToRGB(FColor)));
  return FHandle;
}

void TPen::SetHandle(HPEN Value) {
  if (Value != nullptr && Value == FHandle) return;
  LOGPEN Log{};
  if (Value != nullptr && GetObjectType(Value) == OBJ_PEN &&
      GetObject(Value, sizeof Log, &Log) != 0) {
    // Only the low 24 colour bits are kept, and the mode stays as it was.
    FColor = TColor(Log.lopnColor & 0xFFFFFF);
    FWidth = Log.lopnWidth.X;
    FStyle = PenStyleFromGdi(Log.lopnStyle);
  } else {
    // An unreadable handle keeps the current attributes but drops the object, so the next
    // GetHandle rebuilds it from them.
    Value = nullptr;
  }
  FreeHandle();
  FHandle = Value;
  Changed();
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Change();
}

void TPen::SetWidth(Integer Value) {
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  Change();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Change();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();  // the pen object itself stays
}

// ---- TBrush ----

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TBrush::Change() {
  FreeHandle();
  Changed();
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* Brush = dynamic_cast<TBrush*>(Source)) {
    if (Brush == this) return;
    FColor = Brush->FColor;
    FStyle = Brush->FStyle;
    // Only the pointer is copied, so both brushes then draw with the same bitmap.
    FBitmap = Brush->FBitmap;
    Change();
    return;
  }
  inherited::Assign(Source);
}

HBRUSH TBrush::GetHandle() {
  if (FHandle != nullptr) return FHandle;
  const COLORREF Color = COLORREF(ColorToRGB(FColor));
  // A non-empty pattern bitmap takes precedence over both style and colour.
  if (FBitmap != nullptr && !FBitmap->GetEmpty())
    FHandle = CreatePatternBrush(FBitmap->GetHandle());
  else if (FStyle == bsSolid)
    FHandle = CreateSolidBrush(Color);
  else if (FStyle == bsClear)
    FHandle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  else
    FHandle = CreateHatchBrush(int(FStyle) - int(bsHorizontal), Color);
  return FHandle;
}

void TBrush::SetHandle(HBRUSH Value) {
  if (Value != nullptr && Value == FHandle) return;
  LOGBRUSH Log{};
  // The pattern bitmap is dropped in every case, whether or not the handle turns out to be valid.
  FBitmap = nullptr;
  if (Value != nullptr && GetObjectType(Value) == OBJ_BRUSH &&
      GetObject(Value, sizeof Log, &Log) != 0) {
    FColor = TColor(Log.lbColor & 0xFFFFFF);
    if (Log.lbStyle == BS_NULL)
      FStyle = bsClear;
    else if (Log.lbStyle == BS_HATCHED && Log.lbHatch <= 5)
      FStyle = TBrushStyle(bsHorizontal + Log.lbHatch);
    else
      FStyle = bsSolid;
  } else {
    // Unlike the pen, an unreadable brush handle resets the attributes to white and solid.
    Value = nullptr;
    FColor = clWhite;
    FStyle = bsSolid;
  }
  FreeHandle();
  FHandle = Value;
  Changed();
}

void TBrush::SetColor(TColor Value) {
  // A clear brush passes this check even when the colour is unchanged, so it still becomes solid.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Change();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Change();
}

void TBrush::SetBitmap(TBitmap* Value) {
  // There is no equality check, so setting the same bitmap again still resets colour and style and
  // fires OnChange.
  FBitmap = Value;
  FColor = clWhite;
  FStyle = bsSolid;
  Change();
}

}  // namespace plat
