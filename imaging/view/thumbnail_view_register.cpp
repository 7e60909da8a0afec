// The published properties of the thumbnail view and its companion, so
// forms can stream them.
#include <any>
#include <type_traits>
#include <typeinfo>

#include "imaging/view/thumbnail_companion.h"
#include "imaging/view/thumbnail_view.h"
#include "imaging/view/thumbnail_view_internal.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/published.h"

namespace imaging {

namespace {

// Each name list is in ordinal order, so a name's position is the value stored for it. The list's
// length also bounds what FieldOrdinalProperty accepts and sets how many bits FieldSetProperty
// converts. For example, ThumbStoreTypeInfo has two names, so only 0 and 1 can be written.
const TEnumInfo ThumbScrollStyleInfo{"TScrollStyle",
                                     {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
const TEnumInfo ThumbStoreTypeInfo{"TPxStoreType", {"pxtNormal", "pxtThumb"}};
const TEnumInfo ThumbDisplayModeInfo{"TPxMDisplayMode", {"mdGrid", "mdSingle"}};
const TEnumInfo ThumbStyleInfo{"TPxMStyle", {"pxmsFlat", "pxmsACD"}};
const TEnumInfo ThumbSelectionStyleInfo{"TPxSStyle", {"pxssAround", "pxssACD"}};
const TEnumInfo ThumbWallPaperStyleInfo{"TPxWallPaperStyle",
                                        {"pxwoNormal", "pxwoStretch", "pxwoTile"}};
const TEnumInfo ThumbMouseInteractInfo{"TPxMMouseInteractItem", {"mmiScroll", "mmiSelect"}};
const TEnumInfo ThumbKeyInteractInfo{"TPxMKeyInteractItem", {"mkiMoveSelected"}};
const TEnumInfo ThumbMultiSelectionInfo{"TPxMultiSelectionOption", {"pxmoRegion"}};
// With thirteen names, MsgLanguage accepts ordinals 0 through 12 and rejects every other value
// with a range error.
const TEnumInfo ThumbMsgLanguageInfo{
    "TMsgLanguage",
    {"msSystem", "msEnglish", "msItalian", "msGerman", "msSpanish", "msFrench", "msPortuguese",
     "msGreek", "msRussian", "msDutch", "msSwedish", "msPolish", "msUser"}};
const TEnumInfo ThumbPreviewsParamsInfo{"TIOPreviewsParamsItems",
                                        {"ioppDefaultLockPreview", "ioppApplyButton"}};
// There are thirty-one transition names, so TransitionEffect values run from 0 to 30.
const TEnumInfo ThumbTransitionInfo{
    "TPxTransitionType",
    {"pxttNone",           "pxttCrossDissolve",  "pxttFadeOut",        "pxttFadeIn",
     "pxttFadeOutIn",      "pxttLeftRight1",     "pxttLeftRight2",     "pxttRightLeft1",
     "pxttRightLeft2",     "pxttUpDown1",        "pxttUpDown2",        "pxttDownUp1",
     "pxttDownUp2",        "pxttFromUpLeft",     "pxttFromUpRight",    "pxttFromBottomLeft",
     "pxttFromBottomRight", "pxttMoveLeftRight1", "pxttMoveLeftRight2", "pxttMoveRightLeft1",
     "pxttMoveRightLeft2", "pxttMoveUpDown1",    "pxttMoveUpDown2",    "pxttMoveDownUp1",
     "pxttMoveDownUp2",    "pxttRandomPoints",   "pxttRandomBoxes",    "pxttCenter1",
     "pxttCenter2",        "pxttCenterZoom1",    "pxttCenterZoom2"}};

// An ordinal property kept in a plain field (no setter side effects).
template <class T, class F>
TPropInfo FieldOrdinalProperty(const std::string& Name, TTypeKind Kind, const TEnumInfo* Type,
                               F T::*Field, int64_t Default) {
  // The default is stored as a raw ordinal. For a bool field that ordinal is 0 or 1, as with
  // AutoAdjustDPI and SimplifiedParamsDialogs below.
  TPropInfo Info = MakePropInfo(Name, Kind, Type);
  Info.Default = Default;
  // The instance is cast to T without any check, so the stream must call this only on objects of
  // the class the table is registered for.
  Info.GetOrd = [Field](TObject* I) -> int64_t {
    return static_cast<int64_t>(static_cast<T*>(I)->*Field);
  };
  // Without an enumeration type (integer and boolean fields), Count is 0 and the setter skips the
  // range test. TransitionDuration, ThreadPoolSize and ThumbnailsBackground therefore take any
  // value the field type can hold.
  const size_t Count = Type ? Type->Names.size() : 0;
  Info.SetOrd = [Field, Count](TObject* I, int64_t V) {
    // Only named values are values of an enumeration.
    if (Count > 0 && (V < 0 || static_cast<uint64_t>(V) >= Count)) detail::RaiseRangeError();
    // A bool field stores any nonzero ordinal as true, so a streamed 5 becomes true and reads back
    // as 1.
    if constexpr (std::is_same_v<F, bool>)
      static_cast<T*>(I)->*Field = V != 0;
    else
      static_cast<T*>(I)->*Field = static_cast<F>(V);
  };
  // GetOrd and SetOrd both capture the member pointer by value, so the returned info does not
  // depend on this call's arguments staying alive.
  return Info;
}

// A set kept in a plain field.
template <class T, class E>
TPropInfo FieldSetProperty(const std::string& Name, const TEnumInfo& Type, TSet<E> T::*Field,
                           TSet<E> Default) {
  // A set's default, getter and setter all pass through the same name count. The bit layout used
  // for streaming is therefore the same in both directions.
  TPropInfo Info = MakePropInfo(Name, tkSet, &Type);
  const size_t Count = Type.Names.size();
  // An empty default set, as for MultiSelectionOptions and PreviewsParams, goes through the same
  // conversion as any other default.
  Info.Default = static_cast<int64_t>(detail::SetBits(Default, Count));
  Info.GetOrd = [Field, Count](TObject* I) -> int64_t {
    return static_cast<int64_t>(detail::SetBits<E>(static_cast<T*>(I)->*Field, Count));
  };
  Info.SetOrd = [Field, Count](TObject* I, int64_t V) {
    // Unlike the ordinal setter, this one raises no range error. Whatever the incoming bits are,
    // they are handed to detail::BitsSet together with Count.
    static_cast<T*>(I)->*Field = detail::BitsSet<E>(static_cast<uint64_t>(V), Count);
  };
  return Info;
}

}  // namespace

// Each class gets its property table first and is registered as a class afterwards.
// UnRegisterThumbnailView undoes these steps in the opposite order.
void RegisterThumbnailView() {
  // The loading lock exists before any view does.
  ThumbnailLoadLock();
  using M = TPictorMView;
  // Entries that name a getter and a setter go through the view's methods. FieldOrdinalProperty
  // and FieldSetProperty entries read and write members directly, so no setter logic runs for
  // StoreType, TransitionEffect, TransitionDuration, MultiSelectionOptions, ThumbnailsBackground
  // or ThreadPoolSize.
  RegisterProperties(
      TPictorMView::StaticClass(),
      {
          EnumProperty<M, TScrollStyle>("ScrollBars", ThumbScrollStyleInfo, &M::GetScrollBars,
                                        &M::SetScrollBars, ssBoth),
          FieldOrdinalProperty<M>("StoreType", tkEnumeration, &ThumbStoreTypeInfo, &M::StoreType,
                                  pxtNormal),
          IntegerProperty<M>("ThumbWidth", &M::GetThumbWidth, &M::SetThumbWidth, 100),
          IntegerProperty<M>("ThumbHeight", &M::GetThumbHeight, &M::SetThumbHeight, 100),
          IntegerProperty<M>("HorizBorder", &M::GetHorizBorder, &M::SetHorizBorder, 4),
          IntegerProperty<M>("VertBorder", &M::GetVertBorder, &M::SetVertBorder, 4),
          IntegerProperty<M>("BottomGap", &M::GetBottomGap, &M::SetBottomGap, 0),
          IntegerProperty<M>("UpperGap", &M::GetUpperGap, &M::SetUpperGap, 0),
          EventProperty<M>("OnViewChange", &M::OnViewChange),
          EventProperty<M>("OnImageIDRequest", &M::OnImageIDRequest),
          EventProperty<M>("OnBeforeImageDraw", &M::OnBeforeImageDraw),
          EventProperty<M>("OnImageDraw", &M::OnImageDraw),
          EventProperty<M>("OnImageSelect", &M::OnImageSelect),
          EventProperty<M>("OnDrawProgress", &M::OnDrawProgress),
          EventProperty<M>("OnWrongImage", &M::OnWrongImage),
          BooleanProperty<M>("VisibleSelection", &M::GetVisibleSelection, &M::SetVisibleSelection,
                             true),
          SetProperty<M, TPxMMouseInteractItem>("MouseInteract", ThumbMouseInteractInfo,
                                                &M::GetMouseInteract, &M::SetMouseInteract,
                                                TPxMMouseInteract{mmiSelect}),
          SetProperty<M, TPxMKeyInteractItem>("KeyInteract", ThumbKeyInteractInfo,
                                              &M::GetKeyInteract, &M::SetKeyInteract,
                                              TPxMKeyInteract{mkiMoveSelected}),
          EnumProperty<M, TPxMDisplayMode>("DisplayMode", ThumbDisplayModeInfo, &M::GetDisplayMode,
                                           &M::SetDisplayMode, mdGrid),
          IntegerProperty<M>("GridWidth", &M::GetGridWidth, &M::SetGridWidth, 0),
          IntegerProperty<M>("SelectionWidth", &M::GetSelectionWidth, &M::SetSelectionWidth, 3),
          IntegerProperty<M>("SelectionColor", &M::GetSelectionColor, &M::SetSelectionColor, 255),
          BooleanProperty<M>("RemoveCorrupted", &M::GetRemoveCorrupted, &M::SetRemoveCorrupted,
                             false),
          BooleanProperty<M>("DrawImageBackground", &M::GetDrawImageBackground,
                             &M::SetDrawImageBackground, false),
          IntegerProperty<M>("ImageCacheSize", &M::GetImageCacheSize, &M::SetImageCacheSize, 10),
          FieldOrdinalProperty<M>("TransitionEffect", tkEnumeration, &ThumbTransitionInfo,
                                  &M::TransitionEffect, pxttNone),
          FieldOrdinalProperty<M>("TransitionDuration", tkInteger, nullptr, &M::TransitionDuration,
                                  1000),
          EnumProperty<M, TPxMStyle>("Style", ThumbStyleInfo, &M::GetStyle, &M::SetStyle, pxmsACD),
          EnumProperty<M, TPxSStyle>("SelectionStyle", ThumbSelectionStyleInfo,
                                     &M::GetSelectionStyle, &M::SetSelectionStyle, pxssAround),
          BooleanProperty<M>("EnableMultiSelect", &M::GetEnableMultiSelect,
                             &M::SetEnableMultiSelect, false),
          FieldSetProperty<M>("MultiSelectionOptions", ThumbMultiSelectionInfo,
                              &M::MultiSelectionOptions, TPxMultiSelectionOptions{}),
          FieldOrdinalProperty<M>("ThumbnailsBackground", tkInteger, nullptr,
                                  &M::ThumbnailsBackground, clBtnFace),
          IntegerProperty<M>("ThumbnailsBorderWidth", &M::GetThumbnailsBorderWidth,
                             &M::SetThumbnailsBorderWidth, 0),
          IntegerProperty<M>("ThumbnailsBorderColor", &M::GetThumbnailsBorderColor,
                             &M::SetThumbnailsBorderColor, clBtnFace),
          ClassProperty<M, TPicture>("WallPaper", &M::GetWallPaper, &M::SetWallPaper),
          EnumProperty<M, TPxWallPaperStyle>("WallPaperStyle", ThumbWallPaperStyleInfo,
                                             &M::GetWallPaperStyle, &M::SetWallPaperStyle,
                                             pxwoNormal),
          EventProperty<M, TPxProgressEvent>("OnProgress", &M::GetOnProgress, &M::SetOnProgress),
          FieldOrdinalProperty<M>("ThreadPoolSize", tkInteger, nullptr, &M::ThreadPoolSize, 5),
      });
  // The view is registered as a class only after its published properties are in place.
  RegisterClass(TPictorMView::StaticClass());
  using C = TPictorMIO;
  // TPictorMIO follows the same pattern as the view. Its AttachedMView goes through a getter and
  // setter, while its language, preview options and three DPI and dialog flags are plain fields.
  RegisterProperties(
      TPictorMIO::StaticClass(),
      {
          ComponentProperty<C, TPxView>("AttachedMView", &C::GetAttachedMView,
                                        &C::SetAttachedMView),
          EventProperty<C>("OnProgress", &C::OnProgress),
          EventProperty<C>("OnAcquireBitmap", &C::OnAcquireBitmap),
          FieldOrdinalProperty<C>("MsgLanguage", tkEnumeration, &ThumbMsgLanguageInfo,
                                  &C::MsgLanguage, msSystem),
          FieldSetProperty<C>("PreviewsParams", ThumbPreviewsParamsInfo, &C::PreviewsParams,
                              TIOPreviewsParams{}),
          ClassProperty<C, TFont>("PreviewFont", &C::GetPreviewFont, &C::SetPreviewFont),
          FieldOrdinalProperty<C>("AutoAdjustDPI", tkBoolean, nullptr, &C::AutoAdjustDPI, 0),
          FieldOrdinalProperty<C>("FilteredAdjustDPI", tkBoolean, nullptr, &C::FilteredAdjustDPI,
                                  0),
          FieldOrdinalProperty<C>("SimplifiedParamsDialogs", tkBoolean, nullptr,
                                  &C::SimplifiedParamsDialogs, 1),
      });
  // The companion class is registered last, after the view and after its own table.
  RegisterClass(TPictorMIO::StaticClass());
}

// This mirrors the registration in reverse. The companion goes before the view, and each class is
// removed before its property table.
void UnRegisterThumbnailView() {
  UnRegisterClass(TPictorMIO::StaticClass());
  UnRegisterPublished(TPictorMIO::StaticClass());
  UnRegisterClass(TPictorMView::StaticClass());
  UnRegisterPublished(TPictorMView::StaticClass());
}

}  // namespace imaging
