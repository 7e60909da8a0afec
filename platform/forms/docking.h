// Docking: the drag object of a dock drag (TDragDockObject) and the
// default dock manager (TDockTree), which places the clients of a dock
// site side by side along it (a row, or a column for a left- or
// right-aligned site), each with a grabber bar, and paints the grabbers by
// hooking the site's window procedure. Zones inside zones, splitters and
// moving clients between zones are not part of it.
//
// Implemented in docking.cpp, with the dock methods of TControl and
// TWinControl.
#pragma once

#include <vector>

#include "platform/forms/controls.h"

namespace plat {

// What a dock drag carries: the control, the rectangle (screen) it would
// take where it is now, the side and control it would dock beside, and the
// site under the mouse.
class TDragDockObject : public TObject {
  PLAT_DECLARE_CLASS(TDragDockObject, TObject)
  explicit TDragDockObject(TControl* AControl) : FControl(AControl) {}

  TControl* GetControl() const { return FControl; }
  TRect DockRect;
  TAlign DropAlign = alNone;
  TControl* DropOnControl = nullptr;
  // The site the control would dock into, nil over no site.
  TWinControl* DragTarget = nullptr;
  TPoint DragPos;
  // Dropped outside every site: the control floats at DockRect.
  bool GetFloating() const { return DragTarget == nullptr; }

 private:
  TControl* FControl;
};

class TDockTree : public TObject {
  PLAT_DECLARE_CLASS(TDockTree, TObject)
  // Hooks DockSite's window procedure; the destructor gives it back.
  explicit TDockTree(TWinControl* DockSite);
  ~TDockTree() override;

  TWinControl* GetDockSite() const { return FDockSite; }
  // Clients in placing order.
  Integer GetZoneCount() const { return static_cast<Integer>(FZones.size()); }
  TControl* GetZoneControl(Integer Index) const { return FZones.at(size_t(Index)); }

  // Adds Control beside DropCtl (before it for alLeft/alTop, after it
  // otherwise; at the end without one) and places every client.
  virtual void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl);
  virtual void RemoveControl(TControl* Control);
  // Places each client in its zone (less its grabber).
  virtual void ResetBounds(bool Force);
  // The rectangle (screen) Client would take if dropped beside DropCtl.
  virtual void PositionDockRect(TControl* Client, TControl* DropCtl, TAlign DropAlign,
                                TRect& DockRect);
  // The zone of Control (site client coordinates), empty when not a client.
  TRect GetZoneRect(TControl* Control) const;
  // Paints the grabber of each visible client.
  virtual void PaintSite(HDC DC);
  // The part of a zone left to its control: the zone less the grabber.
  virtual void AdjustDockRect(TControl* Control, TRect& ARect);
  // Paints the grabber of Control in ARect (its zone).
  virtual void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect);
  // The site's messages pass through here first.
  virtual void WindowProcHook(TMessage& Message);

  static constexpr Integer kGrabberSize = 12;

 protected:
  // Clients run along a column (left- or right-aligned site) rather than a row.
  bool Vertical() const;
  // The zone rectangles for Count clients.
  std::vector<TRect> Zones(size_t Count) const;
  // The client whose grabber (its zone less AdjustDockRect's part) holds P.
  TControl* GrabberAt(const TPoint& P);

  TWinControl* FDockSite;
  std::vector<TControl*> FZones;
  TWndMethod FOldWndProc;
};

}  // namespace plat
