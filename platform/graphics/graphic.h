// TGraphic: the abstract picture that picture holders load, save, draw,
// copy to the clipboard and assign. Descendants are constructed by class
// reference (ClassType()->Create()), so a holder can clone any graphic.
#pragma once

#include <string>

#include "platform/graphics/graphics_types.h"
#include "platform/rtl/persist.h"
#include "platform/rtl/streams.h"

namespace plat {

class TCanvas;

class TGraphic : public TPersistent {
  PLAT_DECLARE_CLASS(TGraphic, TPersistent)
  TGraphic() = default;
  ~TGraphic() override = default;

  virtual bool GetEmpty() = 0;
  virtual Integer GetWidth() = 0;
  virtual void SetWidth(Integer Value) = 0;
  virtual Integer GetHeight() = 0;
  virtual void SetHeight(Integer Value) = 0;
  // The graphic's palette, or 0 when it has none; the graphic keeps owning it.
  virtual HPALETTE GetPalette() { return nullptr; }
  virtual void SetPalette(HPALETTE Value) {}
  virtual bool GetTransparent() { return FTransparent; }
  virtual void SetTransparent(bool Value);
  bool GetModified() const { return FModified; }
  // True fires the change event; false only clears the flag.
  virtual void SetModified(bool Value);
  bool GetPaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool Value) { FPaletteModified = Value; }

  // Same class and same saved contents (two empty graphics are equal).
  virtual bool Equals(TGraphic* Graphic);

  virtual void LoadFromFile(const std::string& FileName);
  // Writes through a temporary file beside the target, so a failed save
  // leaves the previous file as it was.
  virtual void SaveToFile(const std::string& FileName);
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  // The base has no clipboard format and raises EAbstractError.
  virtual void LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette);
  virtual void SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  friend class TCanvas;
  friend class TPicture;
  // Marks the graphic modified and fires OnChange with the graphic as Sender.
  virtual void Changed(TObject* Sender);
  virtual void Progress(TObject* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg);
  // Reached only through a canvas.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  // The binary "Data" property of form streaming, in the graphic's own
  // stream format; stored only when the graphic is not empty.
  void DefineProperties(TFiler* Filer) override;
  virtual void ReadData(TStream* Stream) { LoadFromStream(Stream); }
  virtual void WriteData(TStream* Stream) { SaveToStream(Stream); }

 protected:
  bool FModified = false;
  bool FTransparent = false;
  bool FPaletteModified = false;
};

using TGraphicClass = TClass;

}  // namespace plat
