/*
 * Processes one image, FImage, which is either borrowed from an attached view or owned (empty, or
 * wrapping a platform bitmap); FOwnsImage decides whether it may be deleted. The attach setters
 * detach any previous view or image control first, and Notification and ViewChanged swap in an own
 * empty image once a source is removed. Every operation starts with PrepareImage, which re-reads
 * an attached platform bitmap. Push and RestoreAt keep the undo and redo stacks, and
 * UpdateAttached tells the view or bitmap about changes.
 */
#include "imaging/core/pictor_proc.h"

#include <algorithm>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_mask.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPictorProc, TComponent, &NewComponent<TPictorProc>)

TPictorProc::TPictorProc(TComponent* AOwner)
    : TComponent(AOwner), FImage(new TPxBitmap), FPreviewFont(new TFont()) {}

// The component unhooks from the view before anything is freed, so the view's callbacks no longer
// reach it. FImage is deleted only when owned; a borrowed image stays with the view.
TPictorProc::~TPictorProc() {
  if (FAttachedPictor != nullptr) {
    FAttachedPictor->RemoveChangeListener(FListenerHandle);
    FAttachedPictor->RemoveFreeNotification(this);
  }
  if (FAttachedTImage != nullptr) FAttachedTImage->RemoveFreeNotification(this);
  ClearAllUndo();
  ClearAllRedo();
  if (FOwnsImage) delete FImage;
  delete FPreviewFont;
}

void TPictorProc::SetPreviewFont(TFont* Value) { FPreviewFont->Assign(Value); }

// --- Attachment -----------------------------------------------------------------------

TColor TPictorProc::GetBackground() const {
  return FAttachedPictor != nullptr ? FAttachedPictor->GetBackground() : FBackground;
}

void TPictorProc::SetBackground(TColor Value) {
  if (FAttachedPictor != nullptr)
    FAttachedPictor->SetBackground(Value);
  else
    FBackground = Value;
}

// The previous image is deleted only when owned. Clearing FAttachedBitmap stops PrepareImage from
// re-reading a bitmap that is no longer wrapped.
void TPictorProc::TakeOwnEmptyImage() {
  if (FOwnsImage) delete FImage;
  FImage = new TPxBitmap;
  FOwnsImage = true;
  FAttachedBitmap = nullptr;
}

// A borrowed image is replaced by a new owned one without being deleted; an owned one is reused
// and made to wrap Bitmap.
void TPictorProc::OwnImageWrapping(TBitmap* Bitmap) {
  if (!FOwnsImage) {
    FImage = new TPxBitmap;
    FOwnsImage = true;
  }
  FImage->AttachTBitmap(Bitmap, true);
  FAttachedBitmap = Bitmap;
}

void TPictorProc::DetachView() {
  if (FAttachedPictor == nullptr) return;
  FAttachedPictor->RemoveChangeListener(FListenerHandle);
  FAttachedPictor->RemoveFreeNotification(this);
  FListenerHandle = kNoListener;
  FAttachedPictor = nullptr;
}

void TPictorProc::DetachTImage() {
  if (FAttachedTImage == nullptr) return;
  FAttachedTImage->RemoveFreeNotification(this);
  FAttachedTImage = nullptr;
}

void TPictorProc::SetAttachedTImage(TImage* Value) {
  if (Value == FAttachedTImage) return;
  // Both detaches run before the new control is taken, so a view and an image control are never
  // attached together.
  DetachView();
  DetachTImage();
  if (Value == nullptr) {
    // The pixels are the control's: let them go, never free them.
    TakeOwnEmptyImage();
    return;
  }
  FAttachedTImage = Value;
  OwnImageWrapping(Value->GetPicture()->GetBitmap());
  Value->FreeNotification(this);
}

void TPictorProc::SetAttachedPictor(TPxView* Value) {
  if (Value == FAttachedPictor) return;
  DetachView();
  DetachTImage();
  // The previous image may be the view's: let it go, never free it.
  TakeOwnEmptyImage();
  if (Value == nullptr) return;
  FAttachedPictor = Value;
  // TakeOwnEmptyImage has just made FImage a fresh owned image, so this delete frees only that.
  // When the view offers neither kind of image, the empty one stays.
  if (TPxBitmap* ViewImage = Value->GetPxBitmap()) {
    delete FImage;
    FImage = ViewImage;
    FOwnsImage = false;
  } else if (TBitmap* Bitmap = Value->GetBitmap()) {
    OwnImageWrapping(Bitmap);
  }
  Value->FreeNotification(this);
  // The listener's Integer flag becomes a bool. The handle is kept for removal in DetachView and
  // the destructor.
  FListenerHandle = Value->AddChangeListener(
      [this](TPxView* Sender, Integer Destroyed) { ViewChanged(Sender, Destroyed != 0); });
}

void TPictorProc::ViewChanged(TPxView* Sender, bool Destroyed) {
  if (Sender != FAttachedPictor) return;
  if (Destroyed) {
    // The view's record is already gone; its image goes with it.
    FListenerHandle = kNoListener;
    FAttachedPictor->RemoveFreeNotification(this);
    FAttachedPictor = nullptr;
    TakeOwnEmptyImage();
    return;
  }
  // Calls from any view but the attached one were ignored above. A change that is not a
  // destruction re-reads the view's image: it borrows a TPxBitmap, else wraps a platform bitmap,
  // else falls back to an own empty image.
  if (TPxBitmap* ViewImage = Sender->GetPxBitmap()) {
    if (FOwnsImage) delete FImage;
    FImage = ViewImage;
    FOwnsImage = false;
    FAttachedBitmap = nullptr;
  } else if (TBitmap* Bitmap = Sender->GetBitmap()) {
    OwnImageWrapping(Bitmap);
  } else {
    TakeOwnEmptyImage();
  }
}

void TPictorProc::SetAttachedBitmap(TBitmap* Bitmap) {
  if (Bitmap == nullptr) {
    // A view or image control keeps its attachment; otherwise the
    // component falls back to its own empty image.
    if (FAttachedPictor == nullptr && FAttachedTImage == nullptr) TakeOwnEmptyImage();
    return;
  }
  // Unlike the nil case, a bitmap always replaces a view or image control attachment.
  DetachView();
  DetachTImage();
  OwnImageWrapping(Bitmap);
}

void TPictorProc::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedPictor) {
    // The view is past its own destructor here: forget it without calling it.
    FListenerHandle = kNoListener;
    FAttachedPictor = nullptr;
    TakeOwnEmptyImage();
  } else if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedTImage) {
    // Its picture's bitmap goes with it: no pixels of it may stay in use.
    FAttachedTImage = nullptr;
    TakeOwnEmptyImage();
  }
}

void TPictorProc::UpdateAttached() {
  // Only one target is told, and a view takes precedence over an attached bitmap, which a view or
  // image control may also have set.
  if (FAttachedPictor != nullptr) {
    FAttachedPictor->Update();
    FAttachedPictor->ImageChange();
  } else if (FAttachedBitmap != nullptr) {
    FAttachedBitmap->SetModified(true);
  }
}

bool TPictorProc::PrepareImage() {
  if (FImage == nullptr) return false;
  // Changes made to the platform bitmap since are seen.
  if (FAttachedBitmap != nullptr) FImage->AttachTBitmap(FAttachedBitmap, false);
  return true;
}

// --- Undo and redo ------------------------------------------------------------------------

void TPictorProc::Push(std::vector<TEntry>& Stack, Byte Kind) {
  std::unique_ptr<TObject> Data;
  if (Kind == 1) {
    if (FImage->GetWidth() <= 0 || FImage->GetHeight() <= 0) return;
    auto Copy = std::make_unique<TPxBitmap>();
    Copy->SetLocation(FUndoLocation);
    Copy->Assign(FImage);
    Data = std::move(Copy);
  } else if (Kind == 2) {
    if (FAttachedPictor == nullptr || !FAttachedPictor->SupportsSelection()) return;
    auto Stream = std::make_unique<TMemoryStream>();
    FAttachedPictor->SaveSelectionToStream(Stream.get());
    Data = std::move(Stream);
  } else {
    return;
  }
  // The oldest entries at the front are dropped until there is room, so after the push a stack
  // holds at most FUndoLimit entries. With a limit of 3 and 3 entries, one is erased and the new
  // one makes 3 again.
  while (!Stack.empty() && static_cast<Integer>(Stack.size()) >= FUndoLimit)
    Stack.erase(Stack.begin());
  Stack.push_back(TEntry{std::move(Data), std::string()});
}

void TPictorProc::SaveUndo(Byte Kind) {
  // PrepareImage runs first so that a copy holds the platform bitmap's latest pixels.
  if (PrepareImage()) Push(FUndo, Kind);
}

void TPictorProc::SaveRedo(Byte Kind) {
  if (PrepareImage()) Push(FRedo, Kind);
}

void TPictorProc::SaveUndoCaptioned(const std::string& Caption, Byte Kind) {
  if (!PrepareImage() || FImage->GetWidth() <= 0 || FImage->GetHeight() <= 0) return;
  // Both size and newest pointer are remembered because a full stack keeps its size when pushing.
  // With a limit of 1, the old entry is erased and the new one takes its place, so only the
  // changed pointer shows the push. If Push skipped, neither changes and the older entry keeps its
  // caption.
  const size_t Before = FUndo.size();
  const TObject* Newest = FUndo.empty() ? nullptr : FUndo.back().Data.get();
  SaveUndo(Kind);
  // Caption only an entry this call pushed.
  if (!FUndo.empty() && (FUndo.size() != Before || FUndo.back().Data.get() != Newest))
    FUndo.back().Caption = Caption;
}

void TPictorProc::RestoreAt(std::vector<TEntry>& Stack, Integer Index) {
  if (!PrepareImage()) return;
  if (Index < 0 || Index >= static_cast<Integer>(Stack.size())) return;
  // Index counts from the back: with 5 entries, Index 1 reads element 3.
  TObject* Data = Stack[Stack.size() - 1 - size_t(Index)].Data.get();
  if (auto* Copy = dynamic_cast<TPxBitmap*>(Data)) {
    FImage->Assign(Copy);
    UpdateAttached();
  } else if (auto* Stream = dynamic_cast<TMemoryStream*>(Data)) {
    // Rewinding lets the same selection entry be restored more than once.
    Stream->SetPosition(0);
    if (FAttachedPictor != nullptr && FAttachedPictor->SupportsSelection())
      FAttachedPictor->LoadSelectionFromStream(Stream);
  }
}

void TPictorProc::UndoAt(Integer Index) { RestoreAt(FUndo, Index); }

void TPictorProc::RedoAt(Integer Index) { RestoreAt(FRedo, Index); }

void TPictorProc::DropNewestRedo() {
  if (!FRedo.empty()) FRedo.pop_back();
}

void TPictorProc::ClearAllUndo() { FUndo.clear(); }

void TPictorProc::ClearAllRedo() { FRedo.clear(); }

TPxBitmap* TPictorProc::GetUndoImage(Integer Index) const {
  if (Index < 0 || Index >= GetUndoCount()) return nullptr;
  // This index runs the other way from UndoAt's: with 5 entries, UndoAt(0) and GetUndoImage(4)
  // name the same entry.
  return dynamic_cast<TPxBitmap*>(FUndo[size_t(Index)].Data.get());
}

bool TPictorProc::GetViewSelection(Integer& X1, Integer& Y1, Integer& X2, Integer& Y2,
                                   const TPoint*& Points, Integer& PointCount, TPxMask*& Mask) {
  // Every output except Points is set before any early return, so a false result still leaves
  // defined values; Points is set only on true.
  X1 = Y1 = 0;
  X2 = Y2 = 0;
  Mask = nullptr;
  PointCount = 0;
  if (!PrepareImage()) return false;
  X2 = FImage->GetWidth();
  Y2 = FImage->GetHeight();
  if (FAttachedPictor == nullptr || !FAttachedPictor->SupportsSelection()) return false;
  // Mask is handed back even when HasSelection is false, and ConvertToGray goes by Mask rather
  // than by the result.
  Mask = FAttachedPictor->GetSelectionMask();
  if (!FAttachedPictor->HasSelection()) return false;
  if (Mask != nullptr && !Mask->IsEmpty()) {
    X1 = Mask->FX1;
    Y1 = Mask->FY1;
    // The mask's bounds are inclusive and the result is exclusive: FX1 10 and FX2 19 give X1 10
    // and X2 20, ten columns.
    X2 = Mask->FX2 + 1;
    Y2 = Mask->FY2 + 1;
  }
  Points = FAttachedPictor->GetSelectionPoints();
  PointCount = FAttachedPictor->GetSelectionPointCount();
  return true;
}

// --- Colour operations ---------------------------------------------------------------------

void TPictorProc::ConvertToColors(Integer NColors, TPxRGBTriple* Palette, Byte BWMethod,
                                  const std::string& Caption) {
  if (!PrepareImage() || FImage->GetPixelFormat() != pxpk24RGB) return;
  // The undo copy is taken before any pixel changes, and only of a 24-bit image.
  if (FAutoUndo) SaveUndoCaptioned(Caption, 1);
  if (NColors < 3) {
    if (BWMethod == 0)
      OrderedDitherTo1Bit(FImage, OnProgress, this);
    else
      ThresholdTo1Bit(FImage, -1, OnProgress, this);
    // Palette needs room for two entries here; the 1-bit colours are black, then white.
    if (Palette != nullptr) {
      Palette[0] = TPxRGBTriple{0, 0, 0};
      Palette[1] = TPxRGBTriple{255, 255, 255};
    }
  } else if (NColors <= 1024) {
    // From 3 to 1024 colours the image is quantised in place and Palette, nil when called from
    // ConvertTo, is passed on. Above 1024 nothing is converted, though the undo entry and
    // UpdateAttached still happen.
    QuantizeBitmap(FImage, NColors, Palette, OnProgress, this);
  }
  UpdateAttached();
}

void TPictorProc::ConvertTo(Integer NColors, Byte BWMethod) {
  // The undo caption carries the count, as in "ConvertTo 16".
  ConvertToColors(NColors, nullptr, BWMethod, "ConvertTo " + std::to_string(NColors));
}

void TPictorProc::ConvertToPalette(Integer NColors, TPxRGBTriple* Palette, Byte BWMethod) {
  // A count of 0 returns before any undo entry is pushed; negative counts take the 1-bit path.
  if (NColors == 0) return;
  ConvertToColors(NColors, Palette, BWMethod, "ConvertToPalette");
}

void TPictorProc::ConvertToGray() {
  if (!PrepareImage() || FImage->GetPixelFormat() != pxpk24RGB) return;
  if (FAutoUndo) SaveUndoCaptioned("ConvertToGray", 1);
  Integer X1, Y1, X2, Y2, PointCount;
  const TPoint* Points = nullptr;
  TPxMask* Mask = nullptr;
  // The result is not used: Mask alone decides between the whole image and the selection.
  GetViewSelection(X1, Y1, X2, Y2, Points, PointCount, Mask);
  if (Mask == nullptr || Mask->IsEmpty()) {
    ConvertRectToGray(FImage, 0, 0, FImage->GetWidth(), FImage->GetHeight(), OnProgress, this);
  } else {
    TPxBitmap Box;
    // The box spans the mask's inclusive bounds, so FX1 10 to FX2 19 makes it 10 wide. It is
    // greyed on its own, then written back into the image through the mask.
    Box.Allocate(Mask->FX2 - Mask->FX1 + 1, Mask->FY2 - Mask->FY1 + 1, FImage->GetPixelFormat());
    FImage->CopyRectangleTo(&Box, Mask->FX1, Mask->FY1, 0, 0, Box.GetWidth(), Box.GetHeight());
    ConvertRectToGray(&Box, 0, 0, Box.GetWidth(), Box.GetHeight(), OnProgress, this);
    Mask->CopyBitmapThroughMask(FImage, &Box, false, true);
  }
  UpdateAttached();
}

}  // namespace imaging

// --- Registration -------------------------------------------------------------------------

namespace imaging {
namespace {

const TEnumInfo BorderStyleInfo{"TBorderStyle", {"bsNone", "bsSingle"}};
const TEnumInfo MsgLanguageInfo{"TMsgLanguage",
                                {"msSystem", "msEnglish", "msItalian", "msGerman", "msSpanish",
                                 "msFrench", "msPortuguese", "msGreek", "msRussian", "msDutch",
                                 "msSwedish", "msPolish", "msUser"}};

void StartImagingCore() {
  RegisterProperties(
      TPxView::StaticClass(),
      {
          IntegerProperty<TPxView>("Background", &TPxView::GetBackground, &TPxView::SetBackground,
                                   clBtnFace),
          BooleanProperty<TPxView>("Ctl3D", &TPxView::GetCtl3D, &TPxView::SetCtl3D, true),
          BooleanProperty<TPxView>("ParentCtl3D", &TPxView::GetParentCtl3D,
                                   &TPxView::SetParentCtl3D, true),
          EventProperty<TPxView>("OnMouseEnter", &TPxView::OnMouseEnter),
          EventProperty<TPxView>("OnMouseLeave", &TPxView::OnMouseLeave),
          EnumProperty<TPxView, TBorderStyle>("BorderStyle", BorderStyleInfo,
                                              &TPxView::GetBorderStyle, &TPxView::SetBorderStyle,
                                              bsSingle),
      });
  // The registered defaults match the fields' initial values (AutoUndo true, Background 0,
  // MsgLanguage msSystem, PreviewsParams 0, UndoLimit 1), so a change to one needs the same change
  // to the other.
  RegisterProperties(
      TPictorProc::StaticClass(),
      {
          ComponentProperty<TPictorProc, TPxView>("AttachedPictor", &TPictorProc::GetAttachedPictor,
                                                  &TPictorProc::SetAttachedPictor),
          BooleanProperty<TPictorProc>("AutoUndo", &TPictorProc::GetAutoUndo,
                                       &TPictorProc::SetAutoUndo, true),
          IntegerProperty<TPictorProc>("Background", &TPictorProc::GetBackground,
                                       &TPictorProc::SetBackground, 0),
          EventProperty<TPictorProc>("OnProgress", &TPictorProc::OnProgress),
          EnumProperty<TPictorProc, TMsgLanguage>("MsgLanguage", MsgLanguageInfo,
                                                  &TPictorProc::GetMsgLanguage,
                                                  &TPictorProc::SetMsgLanguage, msSystem),
          IntegerProperty<TPictorProc>("PreviewsParams", &TPictorProc::GetPreviewsParams,
                                       &TPictorProc::SetPreviewsParams, 0),
          ClassProperty<TPictorProc, TFont>("PreviewFont", &TPictorProc::GetPreviewFont,
                                            &TPictorProc::SetPreviewFont),
          ComponentProperty<TPictorProc, TImage>("AttachedTImage",
                                                 &TPictorProc::GetAttachedTImage,
                                                 &TPictorProc::SetAttachedTImage),
          EventProperty<TPictorProc>("OnPreview", &TPictorProc::OnPreview),
          IntegerProperty<TPictorProc>("UndoLimit", &TPictorProc::GetUndoLimit,
                                       &TPictorProc::SetUndoLimit, 1),
      });
  RegisterClass(TPictorProc::StaticClass());
}

// Reverses StartImagingCore: the class is unregistered, then both classes' published properties.
void StopImagingCore() {
  UnRegisterClass(TPictorProc::StaticClass());
  UnRegisterPublished(TPictorProc::StaticClass());
  UnRegisterPublished(TPxView::StaticClass());
}

}  // namespace

// The unit record is a function-local static: it is built on the first call, and the same pointer
// comes back every time.
const TUnitInfo* ImagingCoreUnit() {
  // The image control and the font's properties come from the units below.
  static const TUnitInfo Unit{"ImagingCore", {ExtCtrlsUnit()}, &StartImagingCore,
                              &StopImagingCore};
  return &Unit;
}

}  // namespace imaging
