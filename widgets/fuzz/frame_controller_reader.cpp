// Arbitrary bytes as a form description holding frame controllers, the
// settings-store description and framed controls (the tests' probes, with
// their obsolete properties): the reader either loads the form or raises
// its error, never crashes or hangs, and leaves no component of a failed
// read behind. What it accepts writes back as text that reads again; the
// obsolete properties set fields without the setters' couplings, so the
// text settles after that one round: read once more, it writes the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/units.h"
#include "widgets/tests/frame_probes.h"
#include "widgets/ws_startup.h"

using namespace plat;

namespace {

std::string Write(TComponent* Root) {
  TMemoryStream Stream;
  WriteComponentToStream(&Stream, Root);
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

bool Read(const std::string& Text, TComponent* Root) {
  TMemoryStream Stream;
  if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  Stream.SetPosition(0);
  try {
    ReadComponentFromStream(&Stream, Root);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static std::once_flag Once;
  std::call_once(Once, [] {
    InitializeUnit(widgets::WidgetsUnit());
    widgetstest::RegisterFrameProbes();
  });
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  std::unique_ptr<TForm> Form(new TForm(nullptr));
  if (!Read(Text, Form.get())) {
    if (Form->GetComponentCount() != 0) __builtin_trap();
    return 0;
  }
  std::unique_ptr<TForm> Copy(new TForm(nullptr));
  if (!Read(Write(Form.get()), Copy.get())) __builtin_trap();
  const std::string Settled = Write(Copy.get());
  std::unique_ptr<TForm> Again(new TForm(nullptr));
  if (!Read(Settled, Again.get())) __builtin_trap();
  if (Write(Again.get()) != Settled) __builtin_trap();
  return 0;
}
