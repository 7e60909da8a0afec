// The framework's program-wide registries, which know the classes they
// hold only by pointer: which item control class shows which item class,
// the live bar windows (code that keeps a bar window across a callout asks
// IsBarControlAlive before touching it again) with the active one, the
// customising dialog while it is open, and the temporary items the framework
// makes for its own menus. The unit makes them at start-up and frees them
// at shutdown.
//
// Implemented in bar_registry.cpp.
#pragma once

#include <vector>

#include "platform/forms/forms_fwd.h"
#include "toolbars/bar_types.h"

namespace toolbars {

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
// The live bar windows now, in the order they were made.
std::vector<TCustomcbBarControl*> LiveBarControls();

// The innermost window of the chain of active bar windows; nil when no
// menu or toolbar is active. Set by the bar windows as they join and leave
// the chain.
TCustomcbBarControl* ActiveBarControl();
void SetActiveBarControl(TCustomcbBarControl* Control);
// Once the user expands one menu, every menu opened while the same chain
// stays active shows all its links; a new chain starts with the
// customising state.
extern bool MenusExpanded;

// --- The customising dialog ---------------------------------------------------
// The program-wide customising dialog while it is open, else nil; the
// dialog (bar_customizing_form.h) sets itself here while it is up.
plat::TCustomForm* CustomizingForm();
void SetCustomizingForm(plat::TCustomForm* Form);

// --- Temporary items ----------------------------------------------------------
// Items the framework makes for its own menus. An item leaves the list when
// it is destroyed; freeing the unused ones is FreeUnusedTempItems
// (bar_item.h).
void AddTempItem(TcbBarItem* Item);
void RemoveTempItem(TcbBarItem* Item);
Integer TempItemCount();
TcbBarItem* TempItem(Integer Index);

}  // namespace toolbars
