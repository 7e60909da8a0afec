// The toolbar framework's unit: start-up makes the program-wide structures,
// registers the item classes and the streamed classes, and loads the drag
// cursors; shutdown frees everything, managers and temporary items still
// alive included.
#include "toolbars/toolbars_unit.h"

#include <cstdlib>

#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/system_identity.h"
#include "platform/user/modules.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "toolbars/dock_control.h"
#include "toolbars/internal/globals.h"

// Declares the toolbars resources; their unit, res::ResourcesUnit_toolbars(), is listed among
// ToolbarsUnit's prerequisites next to the forms units.
PLAT_DECLARE_RESOURCES(toolbars)

namespace toolbars {

using namespace plat;

namespace {

// Holds the reference LoadLibrary took in Start so that Stop can release it. It stays null when
// loading fails, and then TrackMouseEventProc is never set.
HMODULE User32Module = nullptr;

// Sets the three flags from the platform id and version. 9x with minor 0 gives IsWin95 only, and
// 9x with minor 10 gives IsWin98OrW2K only. NT with major 5 gives IsWin98OrW2K, and other NT
// versions leave all three false.
void ReadSystemFlags() {
  IsWin9x = Win32Platform == VER_PLATFORM_WIN32_WINDOWS;
  IsWin95 = IsWin9x && Win32MinorVersion == 0;
  IsWin98OrW2K = (IsWin9x && Win32MinorVersion != 0) ||
                 (Win32Platform == VER_PLATFORM_WIN32_NT && Win32MajorVersion == 5);
}

// The streamed classes other than the items (registered with their rows).
TClass const kStreamedClasses[] = {
    TcbBarManager::StaticClass(), TcbBarPopupMenu::StaticClass(),
    TcbBarDockControl::StaticClass(), TcbBarGroup::StaticClass()};

void Start() {
  ReadSystemFlags();
  // Looked up at run time, so a test can hide it and reach the polling.
  User32Module = LoadLibrary("USER32");
  if (User32Module != nullptr)
    internal::TrackMouseEventProc =
        reinterpret_cast<internal::TTrackMouseEventProc>(GetProcAddress(User32Module, "TrackMouseEvent"));
  // The buffer starts zeroed and is kClassNameBufferSize bytes long. Stop frees it with std::free,
  // matching calloc, and then clears the pointer.
  internal::ClassNameBuffer = static_cast<char*>(std::calloc(internal::kClassNameBufferSize, 1));
  // The manager list and the registries are made before the RegisterBarItem calls below. Stop
  // frees the item-class registry only after every row is unregistered.
  internal::CreateBarManagerList();
  internal::CreateRegistries();
  CreateCheckeredBrush();
  // The same array drives UnRegisterClass in Stop, so the two lists stay in step.
  for (TClass Cls : kStreamedClasses) RegisterClass(Cls);
  // Ten rows pair each item class with its control class, and TcbBarListItem and
  // TcbBarContainerItem share TcbBarContainerItemControl. The last three rows pass false where the
  // first seven pass true.
  RegisterBarItem(TcbBarButton::StaticClass(), TcbBarButtonControl::StaticClass(), true);
  RegisterBarItem(TcbBarEdit::StaticClass(), TcbBarEditControl::StaticClass(), true);
  RegisterBarItem(TCustomcbBarCombo::StaticClass(), TCustomcbBarComboControl::StaticClass(), true);
  RegisterBarItem(TcbBarCombo::StaticClass(), TcbBarComboControl::StaticClass(), true);
  RegisterBarItem(TcbBarSubItem::StaticClass(), TcbBarSubItemControl::StaticClass(), true);
  RegisterBarItem(TcbBarListItem::StaticClass(), TcbBarContainerItemControl::StaticClass(), true);
  RegisterBarItem(TcbBarContainerItem::StaticClass(), TcbBarContainerItemControl::StaticClass(),
                  true);
  RegisterBarItem(TcbBarQuickCustExtButton::StaticClass(),
                  TcbBarQuickCustExtButtonControl::StaticClass(), false);
  RegisterBarItem(TcbBarQuickCustItem::StaticClass(), TcbBarQuickCustItemControl::StaticClass(),
                  false);
  RegisterBarItem(TSystemMenuSubItem::StaticClass(), TSystemMenuSubItemControl::StaticClass(),
                  false);
  internal::RegisterPublished();
  internal::LoadDragCursors();
}

void Stop() {
  // Unregisters the ten rows in exactly the reverse order of Start.
  UnregisterBarItem(TSystemMenuSubItem::StaticClass());
  UnregisterBarItem(TcbBarQuickCustItem::StaticClass());
  UnregisterBarItem(TcbBarQuickCustExtButton::StaticClass());
  UnregisterBarItem(TcbBarContainerItem::StaticClass());
  UnregisterBarItem(TcbBarListItem::StaticClass());
  UnregisterBarItem(TcbBarSubItem::StaticClass());
  UnregisterBarItem(TcbBarCombo::StaticClass());
  UnregisterBarItem(TCustomcbBarCombo::StaticClass());
  UnregisterBarItem(TcbBarEdit::StaticClass());
  UnregisterBarItem(TcbBarButton::StaticClass());
  internal::FreeItemClassRegistry();
  DeleteCheckeredBrush();
  // The temporary items first: managers they belong to are freed next.
  internal::FreeTempItems();
  internal::FreeBarManagers();
  internal::FreeBarControlList();
  internal::ResetMouseTracking();
  for (TClass Cls : kStreamedClasses) UnRegisterClass(Cls);
  internal::UnregisterPublished();
  internal::FreeDragCursors();
  std::free(internal::ClassNameBuffer);
  internal::ClassNameBuffer = nullptr;
  // The function pointer is cleared once the library is freed, since it pointed into that module.
  // A later Start loads and resolves it afresh.
  if (User32Module != nullptr) FreeLibrary(User32Module);
  User32Module = nullptr;
  internal::TrackMouseEventProc = nullptr;
}

}  // namespace

// The unit info is a function-local static built on the first call. Each call returns the same
// address, with Start and Stop as its start-up and shutdown.
const TUnitInfo* ToolbarsUnit() {
  // The customising dialogs read pages, panels, lists, buttons (the help
  // button with its glyph) and edits.
  static const TUnitInfo Unit{"cbBar",
                              {FormsUnit(), StdCtrlsUnit(), StdEditsUnit(), StdListsUnit(), ExtCtrlsUnit(),
                               ComCtrlsUnit(), ButtonsUnit(), res::ResourcesUnit_toolbars()},
                              &Start, &Stop};
  return &Unit;
}

}  // namespace toolbars
