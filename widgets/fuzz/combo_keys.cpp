// Arbitrary bytes as key sequences into a drop-down combo box and a
// drop-down list with fixed items: characters (any code point, surrogates
// and values past Unicode included), editing and navigation keys, the
// clipboard keys with clipboard text (any bytes) from the input, focus
// moves and clock steps. Afterwards each text is well-formed UTF-8 and each
// ItemIndex is -1 or an item.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/forms/clipbrd.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/units.h"
#include "platform/rtl/utf8.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_startup.h"

using namespace plat;

namespace {

const Word kKeys[] = {VK_BACK, VK_DELETE, VK_ESCAPE, VK_RETURN, VK_LEFT, VK_RIGHT,
                      VK_UP,   VK_DOWN,   VK_HOME,   VK_END,    VK_F4,   VK_PRIOR};

widgets::TWsComboBox* AddBox(TForm* Form, TComboBoxStyle Style, Integer Top) {
  auto* Box = new widgets::TWsComboBox(Form);
  Box->SetParent(Form);
  Box->SetBounds(10, Top, 120, 21);
  Box->SetStyle(Style);
  for (const char* Item : {"None", "Don't Remove", "Background", "Previous", "\xC3\xA9t\xC3\xA9"})
    Box->GetItems()->Add(Item);
  return Box;
}

bool Sound(widgets::TWsComboBox* Box) {
  const std::string Text = Box->GetText();
  const Integer Index = Box->GetItemIndex();
  return Utf8Sanitize(Text) == Text && Index >= -1 && Index < Box->GetItems()->GetCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static std::once_flag Once;
  std::call_once(Once, [] {
    InstallTestClock();
    headless::ResetScreen();
    InitializeUnit(widgets::WidgetsUnit());
  });
  std::unique_ptr<TForm> Form(new TForm(nullptr));
  Form->SetBounds(0, 0, 200, 120);
  widgets::TWsComboBox* Boxes[] = {AddBox(Form.get(), csDropDown, 10),
                                   AddBox(Form.get(), csDropDownList, 50)};
  Boxes[1]->SetAllowEdit(false);
  Form->Show();
  TUITest::RunUntilIdle();
  Boxes[0]->SetFocus();
  TUITest::RunUntilIdle();
  size_t i = 0;
  auto Next = [&]() -> uint8_t { return i < Size ? Data[i++] : 0; };
  for (int Steps = 0; i < Size && Steps < 64; ++Steps) {
    const uint8_t Op = Next();
    switch (Op % 8) {
      case 0: {  // one character as the window system delivers it
        uint32_t Code = Next();
        if (Op & 0x80) Code = (Code << 8 | Next()) << 8 | Next();
        if (HWND Focus = GetFocus()) PostMessage(Focus, WM_CHAR, WPARAM(Code), 1);
        break;
      }
      case 1:
      case 2:
        TUITest::PressKey(kKeys[Next() % (sizeof(kKeys) / sizeof(kKeys[0]))]);
        break;
      case 3: {  // clipboard text, then Ctrl+C, Ctrl+V or Ctrl+X
        const size_t Wanted = Next() % 16;
        const size_t Length = std::min<size_t>(Wanted, Size - i);
        Clipboard()->SetAsText(std::string(reinterpret_cast<const char*>(Data + i), Length));
        i += Length;
        const char Keys[] = {'C', 'V', 'X'};
        TUITest::PressKey(Keys[Next() % 3], TShiftState{ssCtrl});
        break;
      }
      case 4:
        AdvanceTestClock(uint64_t(Next()) * 20);
        break;
      case 5:
        Boxes[Next() & 1]->SetFocus();
        break;
      case 6: {  // typed text, any bytes
        const size_t Wanted = Next() % 8;
        const size_t Length = std::min<size_t>(Wanted, Size - i);
        TUITest::TypeText(std::string(reinterpret_cast<const char*>(Data + i), Length));
        i += Length;
        break;
      }
      default:
        TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
        break;
    }
    TUITest::RunUntilIdle();
  }
  TUITest::ReleaseAll();
  for (auto* Box : Boxes)
    if (!Sound(Box)) __builtin_trap();
  return 0;
}
