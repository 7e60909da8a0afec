// Arbitrary bytes as the text of a spin edit, as a paste would put them
// there: the first byte picks the set-up (decimals, range, blank state),
// the rest is the text. Reading Value gives a finite number; after the
// edit is left, the text reads back as a value within [Min, Max] that is
// written as that same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/forms/control_messages.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "widgets/ws_spin_edit.h"
#include "widgets/ws_startup.h"

using namespace plat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static std::once_flag Once;
  std::call_once(Once, [] {
    InstallTestClock();
    headless::ResetScreen();
    InitializeUnit(widgets::WidgetsUnit());
  });
  if (Size == 0) return 0;
  const uint8_t Setup = Data[0];
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);

  std::unique_ptr<TForm> Form(new TForm(nullptr));
  auto* Edit = new widgets::TWsSpinEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetIntegersOnly((Setup & 1) != 0);
  Edit->SetDecimals(Setup & 1 ? 0 : (Setup >> 1) & 7);
  Edit->SetAllowBlank((Setup & 0x10) != 0);
  if (Setup & 0x20) {
    Edit->SetMin(-10000);
    Edit->SetMax(10000);
  }
  if (Setup & 0x40) Edit->SetCheckRange(true);

  Edit->SetText(Text);
  if (!std::isfinite(Edit->GetValue())) __builtin_trap();
  (void)Edit->GetIntegerValue();

  // Leaving the edit re-reads and clamps its text.
  Edit->Perform(CM_EXIT, 0, 0);
  const std::string Left = Edit->GetText();
  if (Left.empty() && Edit->GetAllowBlank()) return 0;
  const double Value = Edit->GetValue();
  if (!std::isfinite(Value) || Value < Edit->GetMin() || Value > Edit->GetMax()) __builtin_trap();
  Edit->SetValue(Value);
  if (Edit->GetText() != Left) __builtin_trap();
  return 0;
}
