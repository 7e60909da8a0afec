// The framework's program-wide structures and the lookups over them: the
// list of live managers, the registry of which item control shows which
// item class, the list of live bar windows (every callout re-checks a bar
// window through IsBarControlAlive), the temporary items the framework
// makes for its own menus, the operating-system flags, the shared
// checkered brush, the active bar window, and the toolbar unit that makes
// and frees all of them.
#pragma once

#include <string>

#include "platform/forms/forms_fwd.h"
#include "platform/rtl/rtl_fwd.h"
#include "platform/rtl/units.h"
#include "platform/rtl/wintypes.h"
#include "toolbars/bar_types.h"

namespace toolbars {

// The live managers, in creation order. Managers add and remove themselves
// (AddBarManager, RemoveBarManager); freeing the list frees every manager
// still in it.
class TcbBarManagerList : public TObject {
  PLAT_DECLARE_CLASS(TcbBarManagerList, TObject)
  TcbBarManagerList();
  TcbBarManagerList(const TcbBarManagerList&) = delete;
  TcbBarManagerList& operator=(const TcbBarManagerList&) = delete;
  ~TcbBarManagerList() override;

  Integer GetCount() const;
  // Managers[Index]; nil outside 0..Count-1.
  TcbBarManager* GetManager(Integer Index) const;
  // The first manager that customises (or is designed), nil when none.
  TcbBarManager* CustomizingManager() const;
  Integer IndexOf(TcbBarManager* Manager) const;

 private:
  friend void AddBarManager(TcbBarManager* Manager);
  friend void RemoveBarManager(TcbBarManager* Manager);
  plat::TList* FList;
};

// Nil outside the time between the unit's start-up and its shutdown.
extern TcbBarManagerList* BarManagers;

// --- The item-class registry ------------------------------------------------
// A row says which item control class shows an item of exactly ItemClass
// (no inheritance), and whether the customising dialog lists the class.
// Registering also registers ItemClass for streaming by name. The control
// class is made through its class factory with the link as argument.
void RegisterBarItem(TClass ItemClass, TClass ControlClass, bool ShownInCustomizing);
// Removes the first row of ItemClass (nothing when none) and unregisters it.
void UnregisterBarItem(TClass ItemClass);
// The item class of the N-th row shown in customising; nil past the last.
TClass GetRegisteredItemClass(Integer N);
Integer RegisteredItemClassCount();
// The control class of the first row whose item class is exactly ItemClass;
// nil when there is none.
TClass GetItemControlClass(TClass ItemClass);

// --- Live bar windows ---------------------------------------------------------
// Every bar window adds itself when constructed and removes itself when
// destroyed; code holding a bar window across application code asks here
// before touching it again.
void AddBarControl(TCustomcbBarControl* Control);
void RemoveBarControl(TCustomcbBarControl* Control);
bool IsBarControlAlive(const TCustomcbBarControl* Control);

// The innermost window of the chain of active bar windows; nil when no
// menu or toolbar is active. Set by the bar windows as they join and leave
// the chain.
TCustomcbBarControl* ActiveBarControl();
void SetActiveBarControl(TCustomcbBarControl* Control);
// Once the user expands one menu, every menu opened while the same chain
// stays active shows all its links; a new chain starts with the
// customising state.
extern bool MenusExpanded;

// --- Temporary items ----------------------------------------------------------
// Items the framework makes for its own menus. An item leaves the list when
// it is destroyed.
void AddTempItem(TcbBarItem* Item);
void RemoveTempItem(TcbBarItem* Item);
Integer TempItemCount();
TcbBarItem* TempItem(Integer Index);
// Frees, walking from the last to the first, every temporary item none of
// whose links has a control. Called only before a menu of the framework
// makes new temporary items.
void FreeUnusedTempItems();

// --- The operating system -----------------------------------------------------
// Read at start-up from the platform's identity; tests may set them to reach
// the other branch of a reader.
extern bool IsWin9x;
extern bool IsWin95;
extern bool IsWin98OrW2K;

// The pattern brush of pressed check buttons (made at start-up and on every
// system colour change).
extern plat::HBRUSH CheckeredBrush;

// The sound aliases of PlayBarSound.
inline constexpr int kBarSoundPopup = 0;
inline constexpr int kBarSoundCommand = 1;
const char* BarSoundName(int Index);

// --- Lookups ------------------------------------------------------------------
// The live, fully constructed manager serving Component (its OwnerForm);
// nil for nil, before start-up or when none matches.
TcbBarManager* GetBarManagerByForm(plat::TComponent* Component);
// Tells the manager (when there is one) that its design changed.
void BarManagerModified(TcbBarManager* Manager);
// From a bar window up through the windows that opened it: the parent bar,
// or for a button's drop-down menu that button's bar window. The toolbar
// forms give nil when the top is a menu window; the item forms start at an
// item control's bar window.
TCustomcbBarControl* GetTopBarControl(TCustomcbBarControl* Control);
TcbBarControl* GetTopToolbarControl(TCustomcbBarControl* Control);
TCustomcbBarControl* GetItemTopBarControl(TcbBarItemControl* ItemControl);
TcbBarControl* GetItemTopToolbarControl(TcbBarItemControl* ItemControl);
// The control of the window, or of its nearest ancestor that has one.
plat::TWinControl* FindControlOrParent(plat::HWND Handle);
// Whether Ancestor is the parent, grandparent, ... of Window.
bool IsAncestorWindow(plat::HWND Window, plat::HWND Ancestor);
// The deepest visible descendant of Window at Point (Window's client
// coordinates), disabled ones included; Window itself when no child holds
// it.
plat::HWND ChildWindowAtPoint(plat::HWND Window, TPoint Point);
// The deepest visible window at a screen point, disabled children
// included; nil when none.
plat::HWND WindowAtScreenPoint(TPoint Point);
// A toolbar window docked left or right (and, rotated, whose bar turns its
// captions).
bool IsVerticalToolbar(TCustomcbBarControl* Control);
bool IsRotatedVerticalToolbar(TCustomcbBarControl* Control);
// Whether P lies in R, its right and bottom edges outside, as hit tests of
// bar windows count.
inline bool PointInRect(const plat::TRect& R, plat::TPoint P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
inline TcbBarItemVisible BoolToItemVisible(bool Value) { return Value ? ivAlways : ivNever; }
// The caption without its accelerator marks: "&" goes, "&&" becomes "&",
// and an "&" in the last place stays.
std::string StripAccelChars(const std::string& Caption);

// --- Managers and the customising dialog -------------------------------------
// Called by the manager's constructor and destructor: the manager list, the
// shared hint window and the thread hooks.
void AddBarManager(TcbBarManager* Manager);
void RemoveBarManager(TcbBarManager* Manager);
// The shared hint window while a manager exists, else nil.
TcbBarHintWindow* BarHintWindow();
// Shows (Show true) or hides the customising dialog of Manager; the dialog
// while it is open, else nil.
void ShowCustomizingForm(TcbBarManager* Manager, bool Show);
plat::TCustomForm* CustomizingForm();

// The framework's unit: starts the forms unit and its resources; its
// start-up makes everything above, its shutdown frees it (managers and
// temporary items still alive included).
const plat::TUnitInfo* ToolbarsUnit();

}  // namespace toolbars
