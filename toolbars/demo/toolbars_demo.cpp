// A small program that shows toolbars on the desktop: a form with a docked
// toolbar of glyph buttons in groups, a second one with an edit field and a
// combo, a bar docked at the left with turned captions, a borderless bottom
// bar with its size grip, and a floating bar with its caption, close button
// and mark; the customising dialog shows a help button with its glyph. Run
// it on a display (e.g. under xvfb-run) and size the form to see the bars
// cut and lay out again.
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/units.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/toolbars_unit.h"

using namespace plat;
using namespace toolbars;

namespace {

std::vector<std::unique_ptr<TBitmap>> Glyphs;

TcbBar* MakeBar(TcbBarManager* Manager, TForm* Form, const std::string& Caption, int Count, bool Text) {
  TcbBar* Bar = Manager->GetBars()->Add();
  Bar->SetCaption(Caption);
  for (int i = 0; i < Count; ++i) {
    auto* Button = new TcbBarButton(Form);
    Button->SetCaption(Caption + " " + std::to_string(i + 1));
    Button->SetHint(Button->GetCaption());
    if (Text) {
      Button->SetPaintStyle(psCaption);
    } else {
      auto* Glyph = new TBitmap();
      Glyphs.emplace_back(Glyph);
      Glyph->SetWidth(16);
      Glyph->SetHeight(16);
      TCanvas* C = Glyph->GetCanvas();
      C->GetBrush()->SetColor(TColor(0xFF00FF));
      C->FillRect({0, 0, 16, 16});
      C->GetBrush()->SetColor(i % 2 == 0 ? TColor(0x800000) : TColor(0x008000));
      C->FillRect({1 + i % 3, 2, 15, 14 - i % 4});
      Button->SetGlyph(Glyph);
    }
    TcbBarItemLink* Link = Bar->GetItemLinks()->Add();
    Link->SetItem(Button);
    Link->SetBeginGroup(i > 0 && i % 3 == 0);
  }
  return Bar;
}

}  // namespace

int main() {
  InitializeUnit(ToolbarsUnit());
  Application->Initialize();
  TForm* Form = nullptr;
  Application->CreateForm(Form);
  Form->SetCaption("Toolbars");
  Form->SetBounds(100, 100, 420, 300);
  auto* Manager = new TcbBarManager(Form);
  Manager->SetStyle(bmsEnhanced);
  // The customising dialog (a bar's right-click menu, Customize...) shows
  // a help button with this glyph.
  auto* Help = new TBitmap();
  Glyphs.emplace_back(Help);
  Help->SetWidth(16);
  Help->SetHeight(16);
  Help->GetCanvas()->GetBrush()->SetColor(TColor(0xFF00FF));
  Help->GetCanvas()->FillRect({0, 0, 16, 16});
  Help->GetCanvas()->GetBrush()->SetColor(TColor(0x008000));
  Help->GetCanvas()->FillRect({5, 3, 11, 13});
  Manager->SetHelpButtonGlyph(Help);
  Manager->SetShowHelpButton(true);
  TcbBar* Top = MakeBar(Manager, Form, "Tools", 18, false);
  Top->SetDockingStyle(dsTop);
  Top->SetVisible(true);
  TcbBar* Find = Manager->GetBars()->Add();
  Find->SetCaption("Find");
  auto* Edit = new TcbBarEdit(Form);
  Edit->SetCaption("&Text");
  Edit->SetShowCaption(true);
  Edit->SetText("frame");
  Find->GetItemLinks()->Add()->SetItem(Edit);
  auto* Combo = new TcbBarCombo(Form);
  Combo->SetCaption("&Delay");
  Combo->SetShowCaption(true);
  for (const char* Entry : {"10 ms", "20 ms", "50 ms", "100 ms", "200 ms", "500 ms", "1 s", "2 s", "5 s", "10 s"})
    Combo->GetItems()->Add(Entry);
  Combo->SetItemIndex(2);
  Combo->SetWidth(80);
  Find->GetItemLinks()->Add()->SetItem(Combo);
  Find->SetDockingStyle(dsTop);
  Find->SetRow(1);
  Find->SetOneOnRow(true);
  Find->SetVisible(true);
  TcbBar* Side = MakeBar(Manager, Form, "Side", 3, true);
  Side->SetDockingStyle(dsLeft);
  Side->SetVisible(true);
  TcbBar* Bottom = MakeBar(Manager, Form, "Status", 4, false);
  Bottom->SetBorderStyle(bbsNone);
  Bottom->SetDockingStyle(dsBottom);
  Bottom->SetVisible(true);
  Form->Show();
  TcbBar* Floating = MakeBar(Manager, Form, "Float", 5, false);
  Floating->SetFloatLeft(560);
  Floating->SetFloatTop(120);
  Floating->SetFloatClientWidth(3 * 23);
  Floating->SetDockingStyle(dsNone);
  Floating->SetVisible(true);
  Application->Run();
  FinalizeUnit(ToolbarsUnit());
  return 0;
}
