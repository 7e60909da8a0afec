// TPicture: holds one graphic of any registered class, loads it by file
// extension or clipboard format, and passes the graphic's change and
// progress notifications on. The class-level registries map file
// extensions and clipboard formats to graphic classes; the graphics unit
// registers the bitmap ("bmp", CF_BITMAP) at start-up.
#pragma once

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/persist.h"
#include "platform/rtl/units.h"

namespace plat {

class TPicture : public TPersistent {
  PLAT_DECLARE_CLASS(TPicture, TPersistent)
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The graphic held, or nil; owned by the picture.
  TGraphic* GetGraphic() const { return FGraphic; }
  // Holds a copy of Value (a new graphic of Value's class, assigned from
  // it); nil empties the picture. Fires OnChange.
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap; any other graphic is replaced by an empty
  // bitmap first.
  TBitmap* GetBitmap();
  void SetBitmap(TBitmap* Value) { SetGraphic(Value); }
  Integer GetWidth() { return FGraphic != nullptr ? FGraphic->GetWidth() : 0; }
  Integer GetHeight() { return FGraphic != nullptr ? FGraphic->GetHeight() : 0; }

  // From a picture (its graphic), a graphic (a copy of it) or nil (empty).
  void Assign(TPersistent* Source) override;

  // Loads a graphic of the class registered for the file's extension;
  // raises EInvalidGraphic "Unknown picture file extension (.ext)" for an
  // extension nobody registered. On failure the picture is unchanged.
  void LoadFromFile(const std::string& FileName);
  // Saves the graphic held (nothing when empty).
  void SaveToFile(const std::string& FileName);
  // Loads a graphic of the class registered for the format; raises
  // EInvalidGraphic "Unsupported clipboard format" for an unknown format.
  void LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette);
  void SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette);

  static bool SupportsClipboardFormat(Word AFormat);
  // Extension without the dot; later registrations take precedence.
  static void RegisterFileFormat(const std::string& AExtension, const std::string& ADescription,
                                 TClass AGraphicClass);
  static void RegisterClipboardFormat(Word AFormat, TClass AGraphicClass);
  // Removes the class and its descendants from both registries.
  static void UnregisterGraphicClass(TClass AClass);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  void AssignTo(TPersistent* Dest) override;
  // "Data" in form descriptions: the graphic's class name (a length byte
  // and the name) and then the graphic's own data. A class no file format
  // registered leaves the picture empty.
  void DefineProperties(TFiler* Filer) override;
  virtual void Changed(TObject* Sender);
  virtual void Progress(TObject* Sender, TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg);

 private:
  // Passes a graphic's progress on as the picture's.
  TProgressEvent ProgressHandler();
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream);
  void Hook(TGraphic* Graphic);
  void Replace(TGraphic* Graphic);
  void ForceType(TClass GraphicClass);

  TGraphic* FGraphic = nullptr;
};

// The file-dialog filter of the registered formats whose class is
// GraphicClass or descends from it, the latest registered first:
// "GIF Image (*.gif)|*.gif", and with several formats an "All" entry in
// front: "All (*.gif;*.bmp)|*.gif;*.bmp|GIF Image (*.gif)|*.gif|...".
std::string GraphicFilter(TClass GraphicClass);
// The extension registered last for a class of GraphicClass's name, or "".
std::string GraphicExtension(TClass GraphicClass);

// The picture classes' unit: its start-up registers the bitmap's file and
// clipboard formats.
const TUnitInfo* GraphicsUnit();

}  // namespace plat
