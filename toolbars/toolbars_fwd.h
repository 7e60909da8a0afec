// Forward declarations of the toolbar framework's classes, for headers of
// any library that name them only by pointer or reference.
#pragma once

namespace toolbars {

// Each name here must match its defining header's class in namespace toolbars exactly; a
// misspelling declares a separate incomplete class and only fails where members are used.
class TcbBarManager;
class TcbBarManagerList;
class TcbBarManagerCategories;
class TcbBarGroup;
class TcbBarItem;
class TcbBarItemActionLink;
class TcbBarItemLink;
class TcbBarItemLinks;
class TcbBarItemControl;
class TcbBarButton;
class TcbBarButtonControl;
class TCustomcbBarSubItem;
// TCustomcbBarSubItem and TcbBarSubItem are separate names, and only TcbBarSubItem is registered
// as an item class at start-up.
class TcbBarSubItem;
class TcbBarSubItemControl;
class TCustomcbBarContainerItem;
class TcbBarListItem;
class TcbBarContainerItem;
class TcbBarContainerItemControl;
class TSystemMenuSubItem;
class TSystemMenuSubItemControl;
class TcbBarWindowItem;
class TcbBarEdit;
class TcbBarWinControl;
class TcbBarEditControl;
class TCustomcbBarCombo;
class TcbBarCustomCombo;
class TcbBarCombo;
class TCustomcbBarComboControl;
class TcbBarComboControl;
class TcbBarDropDownListBox;
class TcbBarQuickCustItem;
class TcbBarQuickCustItemControl;
class TcbBarQuickCustExtButton;
class TcbBarQuickCustExtButtonControl;
// Declaring a class here registers nothing: the items, their controls and the streamed classes are
// registered by the unit's start-up.
class TcbBar;
class TcbBars;
class TCustomcbBarControl;
class TcbBarControl;
class TcbBarSubMenuControl;
class TContainerItemSubMenuControl;
class TcbBarQuickControl;
class TcbDockControl;
class TcbBarDockControl;
class TcbDockRow;
class TcbDockCol;
class TcbBarPopupMenu;
class TcbBarPopupMenuLink;
class TcbBarPopupMenuLinks;
class TcbBarHintWindow;

}  // namespace toolbars
