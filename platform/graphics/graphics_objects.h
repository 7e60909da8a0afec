// Fonts, pens and brushes: attribute records that a canvas selects into
// its device context. Each makes its drawing-layer object on first request
// and deletes it when an attribute changes; every change fires OnChange,
// which is how a canvas learns that it must select the new object.
#pragma once

#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/persist.h"

namespace plat {

class TBitmap;

class TGraphicsObject : public TPersistent {
  PLAT_DECLARE_CLASS(TGraphicsObject, TPersistent)
  TNotifyEvent OnChange;

 protected:
  // Fires OnChange with this object as Sender.
  virtual void Changed();
};

class TFont : public TGraphicsObject {
  PLAT_DECLARE_CLASS(TFont, TGraphicsObject)
  // "MS Sans Serif", height -11 (8 points at 96 pixels per inch), no style,
  // clWindowText, default pitch and character set.
  TFont();
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // Copies every attribute of another font (its handle's description
  // included) and fires OnChange once. When the two fonts measure at
  // different resolutions the point size is kept.
  void Assign(TPersistent* Source) override;

  // The font object, made on first request and owned by the font.
  HFONT GetHandle();
  // Takes over a font object: the attributes are read from its
  // description and the font deletes the object when it changes or dies.
  // 0, or a handle that is not a font, gives the default font.
  void SetHandle(HFONT Value);

  std::string GetName() const { return FLog.lfFaceName; }
  // Names are cut to 31 bytes; an empty name is ignored.
  void SetName(const std::string& Value);
  // Negative: the character height in pixels; positive: the cell height.
  Integer GetHeight() const { return FLog.lfHeight; }
  void SetHeight(Integer Value);
  // Points at PixelsPerInch: -Height * 72 / PixelsPerInch, rounded.
  Integer GetSize() const;
  void SetSize(Integer Value);
  TFontStyles GetStyle() const;
  void SetStyle(TFontStyles Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFontPitch GetPitch() const;
  void SetPitch(TFontPitch Value);
  TFontCharset GetCharset() const { return FLog.lfCharSet; }
  void SetCharset(TFontCharset Value);
  // The resolution Size converts at (the display's by default); setting it
  // changes no attribute.
  Integer GetPixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer Value) { FPixelsPerInch = Value; }

 private:
  // Applies a new description: drops the font object and fires OnChange
  // when anything differs.
  void SetLog(const LOGFONT& Log);
  void FreeHandle();

  LOGFONT FLog{};
  TColor FColor;
  Integer FPixelsPerInch;
  HFONT FHandle = nullptr;
};

class TPen : public TGraphicsObject {
  PLAT_DECLARE_CLASS(TPen, TGraphicsObject)
  // Black, one pixel wide, solid, pmCopy.
  TPen() = default;
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  void Assign(TPersistent* Source) override;

  // The pen object (colour, width and style; the mode is a device context
  // setting the canvas makes), owned by the pen.
  HPEN GetHandle();
  // Takes over a pen object; its colour, width and style become the pen's.
  void SetHandle(HPEN Value);

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  Integer GetWidth() const { return FWidth; }
  // Negative widths are ignored.
  void SetWidth(Integer Value);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode Value);

 private:
  void Change();
  void FreeHandle();

  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  HPEN FHandle = nullptr;
};

// The mix mode (SetROP2 value) of a pen mode.
int PenModeToRop2(TPenMode Mode);

class TBrush : public TGraphicsObject {
  PLAT_DECLARE_CLASS(TBrush, TGraphicsObject)
  // White and solid.
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  void Assign(TPersistent* Source) override;

  // The brush object: a pattern brush of Bitmap when one is set, else by
  // Style; owned by the brush.
  HBRUSH GetHandle();
  // Takes over a brush object; its style and colour become the brush's and
  // the pattern bitmap is dropped.
  void SetHandle(HBRUSH Value);

  TColor GetColor() const { return FColor; }
  // A clear brush given a colour becomes solid.
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // The pattern bitmap, not owned; it must outlive its use by the brush.
  // Setting one resets colour and style to white and solid.
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);

 private:
  void Change();
  void FreeHandle();

  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
  HBRUSH FHandle = nullptr;
};

}  // namespace plat
