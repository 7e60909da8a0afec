/*
 * Keeps a list of same-sized images in a common controls image list handle and tells registered
 * listeners whenever the list changes. GetHandle creates the handle lazily from the current size,
 * mask flag and growth step, and SetMasked drops it so that the next use rebuilds it empty. Every
 * change goes through Change, which calls each registered TChangeLink and then OnChange. Between
 * BeginUpdate and the matching EndUpdate, Change only records that something changed, and one
 * notice goes out at the end. Each link keeps a pointer back to its list, which RegisterChanges
 * sets and UnRegisterChanges clears.
 */
#include "platform/forms/img_list.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/forms/forms_messages.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TChangeLink, TObject, &NewObject<TChangeLink>)
PLAT_IMPLEMENT_CLASS(TCustomImageList, TComponent, &NewComponent<TCustomImageList>)
PLAT_IMPLEMENT_CLASS(TImageList, TCustomImageList, &NewComponent<TImageList>)

namespace {

// The colour the image list layer takes for a framework colour.
COLORREF ListColor(TColor Color) {
  // clNone and clDefault map to the library's own markers. Other colours, system colours included,
  // are turned into RGB values.
  if (Color == clNone) return CLR_NONE;
  if (Color == clDefault) return CLR_DEFAULT;
  return static_cast<COLORREF>(ColorToRGB(Color));
}

HBITMAP BitmapHandle(TBitmap* Bitmap) {
  // A null bitmap and an empty bitmap both give a null handle.
  return Bitmap != nullptr && !Bitmap->GetEmpty() ? Bitmap->GetHandle() : nullptr;
}

}  // namespace

// --- TChangeLink ----------------------------------------------------------------------

TChangeLink::~TChangeLink() {
  // A link being destroyed takes itself out of its list, so the list never calls a freed link.
  if (FSender != nullptr) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  // The listener receives the image list that sent the change, or null if the link is not
  // registered with one.
  if (OnChange) OnChange(FSender);
}

// --- TCustomImageList -------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight)
    : TComponent(AOwner) {
  SetSize(AWidth, AHeight);
}

// UnRegisterChanges removes the last link and clears its pointer back to the list, so the loop
// empties FClients. The links themselves stay alive, detached.
TCustomImageList::~TCustomImageList() {
  while (!FClients.empty()) UnRegisterChanges(FClients.back());
  FreeHandle();
}

HIMAGELIST TCustomImageList::GetHandle() {
  if (FHandle == nullptr) {
    // FAllocBy is both the initial capacity and the growth step. The new handle starts with no
    // images and takes the current background colour. If creation fails, sInvalidImageList is
    // thrown and FHandle stays null.
    FHandle = ImageList_Create(FWidth, FHeight, (FMasked ? UINT{ILC_MASK} : UINT{0}) | ILC_COLORDDB,
                               FAllocBy, FAllocBy);
    if (FHandle == nullptr) throw EInvalidOperation(sInvalidImageList);
    ImageList_SetBkColor(FHandle, ListColor(FBkColor));
  }
  return FHandle;
}

void TCustomImageList::FreeHandle() {
  if (FHandle != nullptr) ImageList_Destroy(FHandle);
  FHandle = nullptr;
}

void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
  // A zero or negative size throws before any field changes. Resizing an existing handle with
  // ImageList_SetIconSize also empties it in the common controls library.
  if (AWidth <= 0 || AHeight <= 0) throw EInvalidOperation(sInvalidImageList);
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FHandle != nullptr && !ImageList_SetIconSize(FHandle, FWidth, FHeight))
    throw EInvalidOperation(sInvalidImageList);
  Change();
}

void TCustomImageList::SetMasked(bool Value) {
  if (Value == FMasked) return;
  FMasked = Value;
  // When a handle exists it is freed, so its images are dropped and the next GetHandle builds an
  // empty list with the new mask flag. Without a handle, only the flag changes and no notice goes
  // out.
  if (FHandle != nullptr) {
    FreeHandle();
    Change();
  }
}

void TCustomImageList::SetBkColor(TColor Value) {
  if (Value == FBkColor) return;
  FBkColor = Value;
  // The background colour is applied to a live handle at once. Without a handle, GetHandle applies
  // it when the handle is created.
  if (FHandle != nullptr) ImageList_SetBkColor(FHandle, ListColor(Value));
  Change();
}

void TCustomImageList::SetBlendColor(TColor Value) {
  if (Value == FBlendColor) return;
  // The blend colour is stored only. DoDraw passes it to each draw.
  FBlendColor = Value;
  Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
  if (Value == FDrawingStyle) return;
  FDrawingStyle = Value;
  Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
  if (Value == FImageType) return;
  FImageType = Value;
  Change();
}

Integer TCustomImageList::GetCount() {
  // GetCount does not create the handle, so a list that has never been used reports 0.
  return FHandle != nullptr ? ImageList_GetImageCount(FHandle) : 0;
}

void TCustomImageList::CheckIndex(Integer Index, Integer Limit) {
  // The limit is inclusive. Insert passes the count, so appending is allowed, while the other
  // methods pass count-1. With 3 images, Insert accepts 0 to 3 and Move accepts 0 to 2. With none,
  // count-1 is -1, so every index throws.
  if (Index < 0 || Index > Limit) throw EInvalidOperation(sImageIndexError);
}

Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  // Add creates the handle if needed. The result is the index of the first image added, or -1 on
  // failure, and Change runs only on success. A bitmap wider than the list adds several images
  // side by side.
  const Integer Result = ImageList_Add(GetHandle(), BitmapHandle(Image), BitmapHandle(Mask));
  if (Result >= 0) Change();
  return Result;
}

Integer TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  const Integer Result =
      ImageList_AddMasked(GetHandle(), BitmapHandle(Image), ListColor(MaskColor));
  if (Result >= 0) Change();
  return Result;
}

void TCustomImageList::Insert(Integer Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index, GetCount());
  // The update bracket merges the notices from Add and from each Move into one at EndUpdate. The
  // catch calls EndUpdate before rethrowing so the count stays balanced.
  BeginUpdate();
  try {
    const Integer First = Add(Image, Mask);
    // Each image added is moved from the end into place. With 3 images, inserting at 1 adds index
    // 3, and Move(3,1) puts it at 1. A wide bitmap that adds two images at 3 and 4 gives
    // Move(3,1), then Move(4,2). If Add fails, First is -1 and the loop does not run.
    for (Integer i = First; First >= 0 && i < GetCount(); ++i) Move(i, Index + (i - First));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCustomImageList::InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor) {
  CheckIndex(Index, GetCount());
  BeginUpdate();
  try {
    const Integer First = AddMasked(Image, MaskColor);
    for (Integer i = First; First >= 0 && i < GetCount(); ++i) Move(i, Index + (i - First));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCustomImageList::Move(Integer CurIndex, Integer NewIndex) {
  const Integer Count = GetCount();
  CheckIndex(CurIndex, Count - 1);
  CheckIndex(NewIndex, Count - 1);
  // A valid index implies a count above zero, so the handle exists. Moving image 0 to 2 swaps
  // positions 0 and 1, then 1 and 2, which leaves the old images 1 and 2 at 0 and 1.
  if (CurIndex == NewIndex) return;
  // Neighbouring swaps carry the image along and keep the others' order.
  const Integer Step = NewIndex > CurIndex ? 1 : -1;
  for (Integer i = CurIndex; i != NewIndex; i += Step)
    ImageList_Copy(FHandle, i + Step, FHandle, i, ILCF_SWAP);
  Change();
}

void TCustomImageList::Replace(Integer Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index, GetCount() - 1);
  // A failed replace throws sReplaceImage and sends no notice.
  if (!ImageList_Replace(FHandle, Index, BitmapHandle(Image), BitmapHandle(Mask)))
    throw EInvalidOperation(sReplaceImage);
  Change();
}

void TCustomImageList::Delete(Integer Index) {
  CheckIndex(Index, GetCount() - 1);
  ImageList_Remove(FHandle, Index);
  Change();
}

void TCustomImageList::Clear() {
  // Index -1 removes every image. Change runs even when there is no handle.
  if (FHandle != nullptr) ImageList_Remove(FHandle, -1);
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
  if (FHandle == nullptr || Canvas == nullptr) return;
  // The table is indexed by FDrawingStyle in the order dsFocus, dsSelected, dsNormal,
  // dsTransparent. An itMask list adds ILD_MASK. Nothing is drawn without a handle or a canvas.
  static constexpr UINT kStyles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
  UINT Style = kStyles[FDrawingStyle];
  if (FImageType == itMask) Style |= ILD_MASK;
  DoDraw(Index, Canvas, X, Y, Style, Enabled);
}

void TCustomImageList::DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, UINT Style,
                              bool Enabled) {
  HDC DC = Canvas->GetHandle();
  if (Enabled) {
    // Zero width and height draw the whole image, blended with the list's background and blend
    // colours.
    ImageList_DrawEx(FHandle, Index, DC, X, Y, 0, 0, ListColor(FBkColor), ListColor(FBlendColor),
                     Style);
    return;
  }
  // The greyed look: the image drawn on white, and every pixel that is not
  // white painted in the highlight colour one pixel down and right, then in
  // the shadow colour in place.
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(FWidth, FHeight);
  TCanvas* WorkCanvas = Work.GetCanvas();
  WorkCanvas->GetBrush()->SetColor(clWhite);
  WorkCanvas->FillRect(Rect(0, 0, FWidth, FHeight));
  ImageList_DrawEx(FHandle, Index, WorkCanvas->GetHandle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE,
                   ILD_TRANSPARENT);
  // A monochrome mask, set (transparent) where the image is white.
  const size_t Stride = ((static_cast<size_t>(FWidth) + 15) / 16) * 2;
  std::vector<uint8_t> Bits(Stride * static_cast<size_t>(FHeight), 0);
  for (Integer y = 0; y < FHeight; ++y) {
    const auto* Row = static_cast<const uint8_t*>(Work.GetScanLine(y));
    for (Integer x = 0; x < FWidth; ++x)
      if (Row[3 * x] == 0xFF && Row[3 * x + 1] == 0xFF && Row[3 * x + 2] == 0xFF)
        Bits[y * Stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  HBITMAP Mask = CreateBitmap(FWidth, FHeight, 1, 1, Bits.data());
  HDC MaskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ OldMask = SelectObject(MaskDC, Mask);
  // On each pass the whole work bitmap is filled with one colour and copied through the mask, so
  // only the image's non-white pixels reach DC. The shadow pass runs second and covers the
  // highlight wherever the two overlap.
  for (const auto& [Offset, Color] : {std::pair<Integer, TColor>{1, clBtnHighlight},
                                      std::pair<Integer, TColor>{0, clBtnShadow}}) {
    WorkCanvas->GetBrush()->SetColor(Color);
    WorkCanvas->FillRect(Rect(0, 0, FWidth, FHeight));
    TransparentStretchBlt(DC, X + Offset, Y + Offset, FWidth, FHeight, WorkCanvas->GetHandle(), 0,
                          0, FWidth, FHeight, MaskDC, 0, 0);
  }
  // The old bitmap is put back before the DC is deleted, and only then is the mask freed.
  SelectObject(MaskDC, OldMask);
  DeleteDC(MaskDC);
  DeleteObject(Mask);
}

void TCustomImageList::GetBitmap(Integer Index, TBitmap* Image) {
  // The target bitmap is resized to one image of the list and receives it at (0,0) through Draw.
  if (Image == nullptr || FHandle == nullptr) return;
  Image->SetSize(FWidth, FHeight);
  Draw(Image->GetCanvas(), 0, 0, Index);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (Value == nullptr) return;
  // A link already registered with another list is moved here. A null link is ignored, and a link
  // already in the list is not added twice.
  if (Value->GetSender() != nullptr && Value->GetSender() != this)
    Value->GetSender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end())
    FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  // A link that is not registered here is left untouched.
  if (It == FClients.end()) return;
  FClients.erase(It);
  Value->SetSender(nullptr);
}

void TCustomImageList::EndUpdate() {
  // The count never drops below zero. A change recorded during the update is sent once, when the
  // count reaches zero.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount == 0 && FChanged) Change();
}

void TCustomImageList::Change() {
  // FChanged is set before the update test, so a change made during an update is remembered for
  // EndUpdate.
  FChanged = true;
  if (FUpdateCount > 0) return;
  FChanged = false;
  // A client may unregister (or free its link) while it is told.
  const std::vector<TChangeLink*> Clients = FClients;
  for (TChangeLink* Link : Clients)
    if (std::find(FClients.begin(), FClients.end(), Link) != FClients.end()) Link->Change();
  if (OnChange) OnChange(this);
}

}  // namespace plat
