/*
 * Keeps a registry, behind one mutex, that maps file extensions and clipboard formats to graphic
 * classes, and a TPicture that owns at most one graphic built from those classes. Loads pick a
 * class by extension or format, build a new graphic and swap it in through Replace only after
 * loading succeeded, so a failed load keeps the old one. Replace deletes the previous graphic,
 * routes the new one's change and progress events to the picture's own, and fires the picture's
 * change event. StartGraphics and StopGraphics, reached through GraphicsUnit, register the
 * built-in formats and colour names and remove them again.
 */
#include "platform/graphics/picture.h"

#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/icon.h"
#include "platform/graphics/metafile.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TPicture, TPersistent, &NewObject<TPicture>)

const TIntegerInfo ColorInfo{"TColor"};

namespace {

struct TFileFormat {
  std::string Extension;
  std::string Description;
  TClass GraphicClass;
};

struct TClipboardFormat {
  Word Format;
  TClass GraphicClass;
};

// Lookups walk each list from newest to oldest, so a later registration of the same extension or
// format takes precedence.
struct TFormatRegistry {
  std::mutex Lock;
  std::vector<TFileFormat> FileFormats;
  std::vector<TClipboardFormat> ClipboardFormats;
};

TFormatRegistry& Registry() {
  static TNeverDestroyed<TFormatRegistry> Registry;
  return *Registry;
}

// Compares with SameText and returns null when no class is registered for the extension.
TClass FindExtension(const std::string& Extension) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  for (auto It = r.FileFormats.rbegin(); It != r.FileFormats.rend(); ++It)
    if (SameText(It->Extension, Extension)) return It->GraphicClass;
  return nullptr;
}

TClass FindClipboardFormat(Word Format) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  for (auto It = r.ClipboardFormats.rbegin(); It != r.ClipboardFormats.rend(); ++It)
    if (It->Format == Format) return It->GraphicClass;
  return nullptr;
}

// Creates through the class's factory; an object that is not a TGraphic is deleted and an
// invalid-cast error raised, so callers get either a graphic or an exception.
std::unique_ptr<TGraphic> NewGraphic(TClass GraphicClass) {
  TObject* Obj = GraphicClass->Create();
  auto* Graphic = dynamic_cast<TGraphic*>(Obj);
  if (Graphic == nullptr) {
    delete Obj;
    RaiseInvalidCast();
  }
  return std::unique_ptr<TGraphic>(Graphic);
}

// clLtGray and clDkGray come after clSilver and clGray, whose values they share.
std::vector<TIdentMapEntry> ColorNames() {
  return {
      {clBlack, "clBlack"},
      {clMaroon, "clMaroon"},
      {clGreen, "clGreen"},
      {clOlive, "clOlive"},
      {clNavy, "clNavy"},
      {clPurple, "clPurple"},
      {clTeal, "clTeal"},
      {clGray, "clGray"},
      {clSilver, "clSilver"},
      {clRed, "clRed"},
      {clLime, "clLime"},
      {clYellow, "clYellow"},
      {clBlue, "clBlue"},
      {clFuchsia, "clFuchsia"},
      {clAqua, "clAqua"},
      {clWhite, "clWhite"},
      {clMoneyGreen, "clMoneyGreen"},
      {clSkyBlue, "clSkyBlue"},
      {clCream, "clCream"},
      {clMedGray, "clMedGray"},
      {clLtGray, "clLtGray"},
      {clDkGray, "clDkGray"},
      {clScrollBar, "clScrollBar"},
      {clBackground, "clBackground"},
      {clActiveCaption, "clActiveCaption"},
      {clInactiveCaption, "clInactiveCaption"},
      {clMenu, "clMenu"},
      {clWindow, "clWindow"},
      {clWindowFrame, "clWindowFrame"},
      {clMenuText, "clMenuText"},
      {clWindowText, "clWindowText"},
      {clCaptionText, "clCaptionText"},
      {clActiveBorder, "clActiveBorder"},
      {clInactiveBorder, "clInactiveBorder"},
      {clAppWorkSpace, "clAppWorkSpace"},
      {clHighlight, "clHighlight"},
      {clHighlightText, "clHighlightText"},
      {clBtnFace, "clBtnFace"},
      {clBtnShadow, "clBtnShadow"},
      {clGrayText, "clGrayText"},
      {clBtnText, "clBtnText"},
      {clInactiveCaptionText, "clInactiveCaptionText"},
      {clBtnHighlight, "clBtnHighlight"},
      {cl3DDkShadow, "cl3DDkShadow"},
      {cl3DLight, "cl3DLight"},
      {clInfoText, "clInfoText"},
      {clInfoBk, "clInfoBk"},
      {clHotLight, "clHotLight"},
      {clGradientActiveCaption, "clGradientActiveCaption"},
      {clGradientInactiveCaption, "clGradientInactiveCaption"},
      {clMenuHighlight, "clMenuHighlight"},
      {clMenuBar, "clMenuBar"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
  };
}

// Registered in this order, so bmp is newest: lookups and GraphicFilter meet it first and wmf
// last.
void StartGraphics() {
  RegisterIntegerConsts(ColorInfo, ColorNames());
  TPicture::RegisterFileFormat("wmf", "Metafiles", TMetafile::StaticClass());
  TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", TMetafile::StaticClass());
  TPicture::RegisterFileFormat("ico", "Icons", TIcon::StaticClass());
  TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
  TPicture::RegisterClipboardFormat(CF_BITMAP, TBitmap::StaticClass());
}

// Each call removes every entry whose class is or derives from the given one, including formats
// other code registered for subclasses.
void StopGraphics() {
  UnRegisterIntegerConsts(ColorInfo);
  TPicture::UnregisterGraphicClass(TMetafile::StaticClass());
  TPicture::UnregisterGraphicClass(TIcon::StaticClass());
  TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
}

}  // namespace

TPicture::~TPicture() { delete FGraphic; }

void TPicture::DefineProperties(TFiler* Filer) {
  // Data is stored only when the picture holds a graphic.
  Filer->DefineBinaryProperty(
      "Data", [this](TStream* Stream) { ReadData(Stream); },
      [this](TStream* Stream) { WriteData(Stream); }, FGraphic != nullptr);
}

// Layout: one length byte, the class name, then the graphic's own data.
void TPicture::ReadData(TStream* Stream) {
  Byte Length = 0;
  Stream->ReadBuffer(&Length, 1);
  std::string Name(Length, '\0');
  if (Length > 0) Stream->ReadBuffer(Name.data(), Length);
  TClass GraphicClass = nullptr;
  {
    TFormatRegistry& r = Registry();
    std::lock_guard<std::mutex> Guard(r.Lock);
    // The name is matched only against classes registered for a file extension; an unknown name
    // leaves the picture empty.
    for (auto It = r.FileFormats.rbegin(); It != r.FileFormats.rend(); ++It)
      if (SameText(std::string(It->GraphicClass->Name), Name)) {
        GraphicClass = It->GraphicClass;
        break;
      }
  }
  std::unique_ptr<TGraphic> Graphic;
  if (GraphicClass != nullptr) {
    Graphic = NewGraphic(GraphicClass);
    Graphic->ReadData(Stream);
  }
  // Replace fires the change event even when no graphic was built.
  Replace(Graphic.release());
}

void TPicture::WriteData(TStream* Stream) {
  if (FGraphic == nullptr) return;
  std::string Name = FGraphic->ClassName();
  // Cut to 255 so the length fits in its single byte.
  if (Name.size() > 255) Name.resize(255);
  const auto Length = static_cast<Byte>(Name.size());
  Stream->WriteBuffer(&Length, 1);
  Stream->WriteBuffer(Name.data(), Length);
  FGraphic->WriteData(Stream);
}

void TPicture::Hook(TGraphic* Graphic) {
  // The handlers capture the picture, which owns the graphic and deletes it in Replace and in its
  // destructor.
  Graphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
  Graphic->OnProgress = ProgressHandler();
}

TProgressEvent TPicture::ProgressHandler() {
  return [this](TObject* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                const TRect& R, const std::string& Msg) {
    Progress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
  };
}

// Takes ownership of Graphic, which may be null, after deleting the current one.
void TPicture::Replace(TGraphic* Graphic) {
  delete FGraphic;
  FGraphic = Graphic;
  if (FGraphic != nullptr) Hook(FGraphic);
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  // The same non-null graphic is a no-op; null fires a change even when the picture is already
  // empty.
  if (Value == FGraphic && Value != nullptr) return;
  std::unique_ptr<TGraphic> Copy;
  if (Value != nullptr) {
    // The picture keeps its own copy, built from Value's class and filled through Assign, while
    // the caller keeps Value; if Assign throws, the copy is freed and the picture is unchanged.
    Copy = NewGraphic(Value->ClassType());
    Copy->Assign(Value);
  }
  Replace(Copy.release());
}

void TPicture::ForceType(TClass GraphicClass) {
  // A graphic of the class or a descendant is kept; any other is discarded for a new empty one.
  if (FGraphic != nullptr && FGraphic->InheritsFrom(GraphicClass)) return;
  Replace(NewGraphic(GraphicClass).release());
}

TBitmap* TPicture::GetBitmap() {
  // A picture holding an icon, for example, loses it here for an empty bitmap.
  ForceType(TBitmap::StaticClass());
  return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(TPersistent* Source) {
  // TPicture is tested before TGraphic so another picture's graphic is copied rather than the
  // picture.
  if (Source == nullptr)
    SetGraphic(nullptr);
  else if (auto* Picture = dynamic_cast<TPicture*>(Source))
    SetGraphic(Picture->FGraphic);
  else if (auto* Graphic = dynamic_cast<TGraphic*>(Source))
    SetGraphic(Graphic);
  else
    inherited::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  // Dest takes the graphic only when it is of Dest's class or a descendant; otherwise the base
  // class decides.
  if (FGraphic != nullptr && FGraphic->InheritsFrom(Dest->ClassType()))
    Dest->Assign(FGraphic);
  else
    inherited::AssignTo(Dest);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string Ext = ExtractFileExt(FileName);
  // Drops the dot, so "photo.ico" gives "ico"; a name without an extension looks up an empty one.
  if (!Ext.empty()) Ext.erase(0, 1);
  TClass Cls = FindExtension(Ext);
  if (Cls == nullptr) throw EInvalidGraphic(Format(sUnknownPictureExtension, {Ext}));
  std::unique_ptr<TGraphic> Graphic = NewGraphic(Cls);
  // Only progress is routed during the load, and Replace adds change events afterwards; a throw
  // from LoadFromFile frees the new graphic and keeps the old.
  Graphic->OnProgress = ProgressHandler();
  Graphic->LoadFromFile(FileName);
  Replace(Graphic.release());
}

void TPicture::SaveToFile(const std::string& FileName) {
  // An empty picture writes no file.
  if (FGraphic != nullptr) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) {
  TClass Cls = FindClipboardFormat(AFormat);
  if (Cls == nullptr) throw EInvalidGraphic(sUnknownClipboardFormat);
  std::unique_ptr<TGraphic> Graphic = NewGraphic(Cls);
  Graphic->OnProgress = ProgressHandler();
  Graphic->LoadFromClipboardFormat(AFormat, AData, APalette);
  Replace(Graphic.release());
}

void TPicture::SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette) {
  if (FGraphic != nullptr) FGraphic->SaveToClipboardFormat(AFormat, AData, APalette);
}

bool TPicture::SupportsClipboardFormat(Word AFormat) {
  return FindClipboardFormat(AFormat) != nullptr;
}

void TPicture::RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                  TClass AGraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  // Appended without a duplicate check; the newest entry wins lookups.
  r.FileFormats.push_back(TFileFormat{AExtension, ADescription, AGraphicClass});
}

void TPicture::RegisterClipboardFormat(Word AFormat, TClass AGraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  r.ClipboardFormats.push_back(TClipboardFormat{AFormat, AGraphicClass});
}

void TPicture::UnregisterGraphicClass(TClass AClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  // Removes the class and all its descendants from both lists.
  std::erase_if(r.FileFormats,
                [&](const TFileFormat& f) { return f.GraphicClass->InheritsFrom(AClass); });
  std::erase_if(r.ClipboardFormats,
                [&](const TClipboardFormat& f) { return f.GraphicClass->InheritsFrom(AClass); });
}

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::Progress(TObject* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

// Builds an open-dialog filter of description and pattern pairs joined by '|', newest first, for
// every registered class that is or derives from GraphicClass, skipping empty extensions. With
// more than one match an "All" pair comes first: for TMetafile after StartGraphics this gives "All
// (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf".
std::string GraphicFilter(TClass GraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  std::string Descriptions, Filters;
  int Count = 0;
  for (auto It = r.FileFormats.rbegin(); It != r.FileFormats.rend(); ++It) {
    if (!It->GraphicClass->InheritsFrom(GraphicClass) || It->Extension.empty()) continue;
    if (Count != 0) {
      Descriptions += '|';
      Filters += ';';
    }
    Descriptions += It->Description + " (*." + It->Extension + ")|*." + It->Extension;
    Filters += "*." + It->Extension;
    ++Count;
  }
  if (Count > 1) Descriptions = "All (" + Filters + ")|" + Filters + "|" + Descriptions;
  return Descriptions;
}

// Matches the class name exactly, not descendants, newest first: TMetafile gives "emf", and an
// unregistered class gives an empty string.
std::string GraphicExtension(TClass GraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> Guard(r.Lock);
  for (auto It = r.FileFormats.rbegin(); It != r.FileFormats.rend(); ++It)
    if (std::string(It->GraphicClass->Name) == GraphicClass->Name) return It->Extension;
  return std::string();
}

// Bundles StartGraphics and StopGraphics as the unit's start and stop routines.
const TUnitInfo* GraphicsUnit() {
  static const TUnitInfo Unit{"Graphics", {}, &StartGraphics, &StopGraphics};
  return &Unit;
}

}  // namespace plat
