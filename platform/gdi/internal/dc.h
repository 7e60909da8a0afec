// Device contexts. A device context draws on a surface: a memory DC on the
// bitmap selected into it, a window or screen DC on the window system's
// surface for that window. Device coordinates are relative to the DC's
// origin on the surface, and drawing stays inside the DC's clip, a list of
// device rectangles: the visible part of the surface, cut further by the
// clip region once one is selected.
#pragma once

#include "platform/gdi/gdi_surface_dc.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/internal/objects.h"
#include "platform/gdi/internal/region.h"

namespace plat::gdi {

// Everything SaveDC keeps and RestoreDC brings back.
struct TDCState {
  COLORREF TextColor = RGB(0, 0, 0);
  COLORREF BkColor = RGB(255, 255, 255);
  int BkMode = OPAQUE;
  int Rop2 = R2_COPYPEN;
  int StretchMode = BLACKONWHITE;
  int MapMode = MM_TEXT;
  TPoint WindowOrg;
  TPoint ViewportOrg;
  TSize WindowExt{1, 1};
  TSize ViewportExt{1, 1};
  TPoint BrushOrg;  // device coordinates
  int PolyFillMode = ALTERNATE;
  UINT TextAlign = TA_TOP | TA_LEFT;
  TPoint PenPos;  // logical coordinates
  // The clip region in device coordinates; none means the whole surface.
  // Shared between saved states and never changed in place.
  std::shared_ptr<const TRegion> ClipRgn;
  std::shared_ptr<TBitmapObj> Bitmap;  // memory DCs only
  std::shared_ptr<TBrushObj> Brush;
  std::shared_ptr<TPenObj> Pen;
  std::shared_ptr<TFontObj> Font;
  std::shared_ptr<TPaletteObj> Palette;
  bool PaletteBackground = false;
};

class TDCObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_DC || type == OBJ_MEMDC; }
  explicit TDCObj(DWORD type);
  ~TDCObj() override;

  bool IsMemoryDC() const { return Type == OBJ_MEMDC; }

  TDCState State;
  std::vector<TDCState> Saved;

  // The surface drawn on (null for a window without pixels), the surface
  // position of device (0, 0), and the device rectangles the DC may touch.
  std::shared_ptr<TSurface> Surface;
  TPoint Origin;
  std::vector<TRect> Visible;
  // The same as a region, made once as they are set: the clip is cut from
  // it each time the clip region changes (every SaveDC, RestoreDC and
  // IntersectClipRect of a paint).
  TRegion VisibleRegion;
  // Where drawing may happen, in device coordinates: the visible area cut
  // by the clip region, as a region, as its rectangles (sorted by top then
  // left), and their bounding box. UpdateClip remakes them.
  TRegion ClipRegion;
  std::vector<TRect> Clip;
  TRect ClipBox;
  void UpdateClip();
  // Where a styled pen's pattern stands; MoveToEx starts it afresh.
  uint64_t PenStyleStep = 0;
  // The clip rectangles' pieces of row y between x0 and x1, left to right.
  void ClipSpans(int32_t y, int32_t x0, int32_t x1,
                 std::vector<std::pair<int32_t, int32_t>>& spans) const;

  // A display DC made deferred: where it draws, asked for once, when its
  // pixels or clip are first used (TakeSite).
  std::function<TSurfaceSite()> PendingSite;
  void TakeSite();

  // Memory DCs: selects a bitmap (its surface becomes the DC's); false when
  // the bitmap is held by another DC or deleted.
  bool SelectBitmap(const std::shared_ptr<TBitmapObj>& bitmap);
  // Takes the selected bitmap's surface again when it has changed since the
  // DC last took it (a new colour table comes on a new surface).
  void FollowBitmap();

  // Logical to device coordinates and back.
  TPoint ToDevice(TPoint p) const;
  TPoint ToLogical(TPoint p) const;
  // A colour reference as rgb32, palette indexes looked up in the DC's palette.
  uint32_t ResolveRgb(COLORREF color) const;

 private:
  void ShowSelectedBitmap();
  uint64_t FBitmapGeneration = 0;  // the selected bitmap's, when the DC took its surface
};

// The live DC of a handle, or null. A memory DC found here follows its
// bitmap's surface first, so every call draws on the bitmap as it is now;
// a deferred display DC takes its surface.
std::shared_ptr<TDCObj> FindDC(HDC dc);
// The same for calls that only read or set the DC's state (modes, colours,
// objects, coordinates, capabilities, text measures): a deferred display
// DC's surface is left unasked.
std::shared_ptr<TDCObj> FindDCState(HDC dc);

}  // namespace plat::gdi
