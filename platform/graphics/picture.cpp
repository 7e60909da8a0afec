#include "platform/graphics/picture.h"

#include "platform/graphics/graphics_messages.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TPicture, TPersistent, &NewObject<TPicture>)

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

struct TFormatRegistry {
  std::mutex Lock;
  std::vector<TFileFormat> FileFormats;
  std::vector<TClipboardFormat> ClipboardFormats;
};

TFormatRegistry& Registry() {
  static TFormatRegistry* registry = new TFormatRegistry();  // outlives every static destructor
  return *registry;
}

TClass FindExtension(const std::string& Extension) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto it = r.FileFormats.rbegin(); it != r.FileFormats.rend(); ++it)
    if (SameText(it->Extension, Extension)) return it->GraphicClass;
  return nullptr;
}

TClass FindClipboardFormat(Word Format) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto it = r.ClipboardFormats.rbegin(); it != r.ClipboardFormats.rend(); ++it)
    if (it->Format == Format) return it->GraphicClass;
  return nullptr;
}

std::unique_ptr<TGraphic> NewGraphic(TClass GraphicClass) {
  TObject* obj = GraphicClass->Create();
  auto* graphic = dynamic_cast<TGraphic*>(obj);
  if (graphic == nullptr) {
    delete obj;
    RaiseInvalidCast();
  }
  return std::unique_ptr<TGraphic>(graphic);
}

void StartGraphics() {
  TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
  TPicture::RegisterClipboardFormat(CF_BITMAP, TBitmap::StaticClass());
}

void StopGraphics() { TPicture::UnregisterGraphicClass(TBitmap::StaticClass()); }

}  // namespace

TPicture::~TPicture() { delete FGraphic; }

void TPicture::Hook(TGraphic* Graphic) {
  Graphic->OnChange = [this](TObject* Sender) { Changed(Sender); };
  Graphic->OnProgress = ProgressHandler();
}

TProgressEvent TPicture::ProgressHandler() {
  return [this](TObject* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                const TRect& R, const std::string& Msg) {
    Progress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
  };
}

void TPicture::Replace(TGraphic* Graphic) {
  delete FGraphic;
  FGraphic = Graphic;
  if (FGraphic != nullptr) Hook(FGraphic);
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == FGraphic && Value != nullptr) return;
  std::unique_ptr<TGraphic> copy;
  if (Value != nullptr) {
    copy = NewGraphic(Value->ClassType());
    copy->Assign(Value);
  }
  Replace(copy.release());
}

void TPicture::ForceType(TClass GraphicClass) {
  if (FGraphic != nullptr && FGraphic->InheritsFrom(GraphicClass)) return;
  Replace(NewGraphic(GraphicClass).release());
}

TBitmap* TPicture::GetBitmap() {
  ForceType(TBitmap::StaticClass());
  return static_cast<TBitmap*>(FGraphic);
}

void TPicture::Assign(TPersistent* Source) {
  if (Source == nullptr)
    SetGraphic(nullptr);
  else if (auto* picture = dynamic_cast<TPicture*>(Source))
    SetGraphic(picture->FGraphic);
  else if (auto* graphic = dynamic_cast<TGraphic*>(Source))
    SetGraphic(graphic);
  else
    inherited::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (FGraphic != nullptr && FGraphic->InheritsFrom(Dest->ClassType()))
    Dest->Assign(FGraphic);
  else
    inherited::AssignTo(Dest);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string ext = ExtractFileExt(FileName);
  if (!ext.empty()) ext.erase(0, 1);
  TClass cls = FindExtension(ext);
  if (cls == nullptr) throw EInvalidGraphic(Format(sUnknownPictureExtension, {ext}));
  std::unique_ptr<TGraphic> graphic = NewGraphic(cls);
  graphic->OnProgress = ProgressHandler();
  graphic->LoadFromFile(FileName);
  Replace(graphic.release());
}

void TPicture::SaveToFile(const std::string& FileName) {
  if (FGraphic != nullptr) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) {
  TClass cls = FindClipboardFormat(AFormat);
  if (cls == nullptr) throw EInvalidGraphic(sUnknownClipboardFormat);
  std::unique_ptr<TGraphic> graphic = NewGraphic(cls);
  graphic->OnProgress = ProgressHandler();
  graphic->LoadFromClipboardFormat(AFormat, AData, APalette);
  Replace(graphic.release());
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
  std::lock_guard<std::mutex> guard(r.Lock);
  r.FileFormats.push_back(TFileFormat{AExtension, ADescription, AGraphicClass});
}

void TPicture::RegisterClipboardFormat(Word AFormat, TClass AGraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.ClipboardFormats.push_back(TClipboardFormat{AFormat, AGraphicClass});
}

void TPicture::UnregisterGraphicClass(TClass AClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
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

std::string GraphicFilter(TClass GraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::string descriptions, filters;
  int count = 0;
  for (auto it = r.FileFormats.rbegin(); it != r.FileFormats.rend(); ++it) {
    if (!it->GraphicClass->InheritsFrom(GraphicClass) || it->Extension.empty()) continue;
    if (count != 0) {
      descriptions += '|';
      filters += ';';
    }
    descriptions += it->Description + " (*." + it->Extension + ")|*." + it->Extension;
    filters += "*." + it->Extension;
    ++count;
  }
  if (count > 1) descriptions = "All (" + filters + ")|" + filters + "|" + descriptions;
  return descriptions;
}

std::string GraphicExtension(TClass GraphicClass) {
  TFormatRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto it = r.FileFormats.rbegin(); it != r.FileFormats.rend(); ++it)
    if (std::string(it->GraphicClass->Name) == GraphicClass->Name) return it->Extension;
  return std::string();
}

const TUnitInfo* GraphicsUnit() {
  static const TUnitInfo unit{"Graphics", {}, &StartGraphics, &StopGraphics};
  return &unit;
}

}  // namespace plat
