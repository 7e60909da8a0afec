// The widget set's start-up services and unit.
#include "widgets/ws_startup.h"

#include <vector>

#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/system_identity.h"
#include "platform/user/modules.h"
#include "widgets/internal/stock_buttons.h"
#include "widgets/internal/style_library.h"
#include "widgets/internal/theme_services.h"
#include "widgets/internal/ws_published.h"

PLAT_DECLARE_RESOURCES(widgets)

namespace widgets {

// The file version of comctl32.dll, set by Start through QueryComCtlVersion; it stays 0 until
// then, and also when the read fails.
uint64_t ComCtlFileVersion = 0;

namespace {

// The query QueryComCtlVersion calls; SetComCtlVersionQuery swaps it, and a null query puts
// ReadComCtlFileVersion back.
TComCtlVersionQuery VersionQuery = &ReadComCtlFileVersion;

// Start runs the style library, widget classes and stock buttons in order, then COM, then reads
// the version; a query installed beforehand decides ComCtlFileVersion.
void Start() {
  internal::InitializeStyleLibrary();
  internal::RegisterWidgetClasses();
  internal::StartStockButtons();
  CoInitialize(nullptr);
  ComCtlFileVersion = QueryComCtlVersion();
}

// Stop stops the stock buttons before unregistering the widget classes, and frees the theme
// services before finalizing the style library.
void Stop() {
  internal::StopStockButtons();
  internal::UnregisterWidgetClasses();
  internal::FreeThemeServices();
  internal::FinalizeStyleLibrary();
  CoUninitialize();
}

}  // namespace

uint64_t ReadComCtlFileVersion() {
  DWORD Handle = 0;
  const DWORD Size = GetFileVersionInfoSize("comctl32.dll", &Handle);
  // A size of 0 means no version resource could be read, so the version is 0.
  if (Size == 0) return 0;
  std::vector<uint8_t> Block(Size);
  if (!GetFileVersionInfo("comctl32.dll", Handle, Size, Block.data())) return 0;
  void* Info = nullptr;
  UINT Length = 0;
  // The root block "\\" holds the fixed file info; a missing or short block also gives 0.
  if (!VerQueryValue(Block.data(), "\\", &Info, &Length) || Info == nullptr ||
      Length < sizeof(VS_FIXEDFILEINFO))
    return 0;
  const auto* Fixed = static_cast<const VS_FIXEDFILEINFO*>(Info);
  // For example, an MS dword of 0x00050002 and an LS dword of 0x00030004 give 0x0005000200030004.
  return (uint64_t(Fixed->dwFileVersionMS) << 32) | Fixed->dwFileVersionLS;
}

TComCtlVersionQuery SetComCtlVersionQuery(TComCtlVersionQuery Query) {
  const TComCtlVersionQuery Old = VersionQuery;
  VersionQuery = Query != nullptr ? Query : &ReadComCtlFileVersion;
  // The previous query is returned so a caller can put it back later.
  return Old;
}

uint64_t QueryComCtlVersion() { return VersionQuery(); }

const TUnitInfo* WidgetsUnit() {
  // The unit record is built on the first call; each later call returns the same address.
  static const TUnitInfo Unit{
      "Widgets",
      // The edits and the combo box stream the platform edit's and list's
      // properties too.
      {FormsUnit(), StdEditsUnit(), StdListsUnit(), res::ResourcesUnit_widgets()},
      &Start,
      &Stop};
  return &Unit;
}

}  // namespace widgets
