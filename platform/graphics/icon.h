// TIcon: an icon picture, an image drawn through its mask. It loads the
// first image of an .ico file (every size and offset checked against the
// data before anything is allocated; a damaged file raises EInvalidGraphic
// and leaves the icon as it was) and saves a one-image .ico file of 32 bits
// per pixel with its mask.
#pragma once

#include "platform/graphics/graphic.h"

namespace plat {

class TIcon : public TGraphic {
  PLAT_DECLARE_CLASS(TIcon, TGraphic)
  TIcon() = default;
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  // Copies another icon (its own copy of the icon object); nil empties.
  void Assign(TPersistent* Source) override;

  // The icon object, owned by the icon; 0 when empty.
  HICON GetHandle() const { return FHandle; }
  // Takes over an icon object (0 empties the icon).
  void SetHandle(HICON Value);
  // Gives up the icon object to the caller; the icon becomes empty.
  HICON ReleaseHandle();

  bool GetEmpty() override { return FHandle == nullptr; }
  Integer GetWidth() override { return FWidth; }
  Integer GetHeight() override { return FHeight; }
  // An icon's size is fixed: EInvalidGraphicOperation.
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  bool GetTransparent() override { return true; }

  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  void Replace(HICON Value);
  HICON FHandle = nullptr;
  Integer FWidth = 0;
  Integer FHeight = 0;
};

}  // namespace plat
