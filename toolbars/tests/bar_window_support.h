// Shared by the tests of the bar windows and item controls: test windows
// that lay their shown links out in one row or one column (fixed cells, or
// cells the controls measure) and paint each control in its cell, and a
// fixture with a shown form, a manager, and windows of buttons.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "platform/forms/control_canvas.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {

inline constexpr Integer kCell = 30;

template <class TBase>
class TFixedLayout : public TBase {
 public:
  using TBase::TBase;
  bool Column = false;
  // Cells as wide and high as the controls ask, one after the other.
  bool Measured = false;
  Integer DrawKind = dkHorizontal;

  void RecalcBar() override {
    TcbBarItemLinks* Links = this->GetItemLinks();
    if (Links == nullptr) return;
    if (this->HandleAllocated()) UseFont();
    Links->EmptyItemRects();
    Integer At = 0, Widest = 0;
    for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
      TcbBarItemLink* Link = Links->ShownItems(i);
      Link->CreateControl();
      if (Measured && Link->GetControl() != nullptr) Widest = std::max(Widest, Link->GetControl()->Width());
    }
    for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
      TcbBarItemLink* Link = Links->ShownItems(i);
      TcbBarItemControl* Control = Link->GetControl();
      if (!Measured || Control == nullptr) {
        Link->SetItemRect(Column ? TRect{0, i * 22, 28, i * 22 + 20} : TRect{i * kCell, 0, i * kCell + 28, 20});
        Link->SetLineSize(20);
        continue;
      }
      const Integer W = Column ? Widest : Control->Width(), H = Control->Height();
      Link->SetItemRect(Column ? TRect{0, At, W, At + H} : TRect{At, 0, At + W, H});
      Link->SetLineSize(Column ? W : H);
      At += Column ? H : W;
    }
  }
  void DrawItem(TcbBarItemControl* Control) override {
    TBase::DrawItem(Control);
    if (!this->HandleAllocated() || Control == nullptr || Control->GetLink() == nullptr) return;
    UseFont();
    Control->Draw(Control->GetLink()->GetItemRect(), DrawKind);
  }
  // The window's font on its canvas, turned to run downwards for turned
  // items, as the toolbar window does.
  void UseFont() {
    plat::TFont* Font = this->GetCanvas()->GetFont();
    Font->Assign(this->GetFont());
    if (DrawKind != dkRotated) return;
    plat::LOGFONT Log{};
    plat::GetObject(this->GetFont()->GetHandle(), sizeof(Log), &Log);
    Log.lfEscapement = Log.lfOrientation = -900;
    Font->SetHandle(plat::CreateFontIndirect(&Log));
  }
  // Fills the client area and paints every shown control in its cell.
  void PaintItems() {
    FreeCanvasDC();  // a DC taken before a resize clips to the old size
    plat::TCanvas* Canvas = this->GetCanvas();
    Canvas->GetBrush()->SetColor(plat::clBtnFace);
    Canvas->FillRect(this->GetClientRect());
    TcbBarItemLinks* Links = this->GetItemLinks();
    for (Integer i = 0; Links != nullptr && i < Links->ShownItemCount(); ++i)
      DrawItem(Links->ShownItems(i)->GetControl());
    FreeCanvasDC();
  }
  void FreeCanvasDC() {
    if (auto* Canvas = dynamic_cast<plat::TControlCanvas*>(this->GetCanvas())) Canvas->FreeHandle();
  }
  bool MouseInsideCaptured() const { return this->FMouseInsideCaptured; }
};

class TTestToolbar : public TFixedLayout<TcbBarControl> {
  PLAT_DECLARE_CLASS(TTestToolbar, TcbBarControl)
  using TFixedLayout<TcbBarControl>::TFixedLayout;
};

// A menu-classed window laid out by the test, a child of the form: it keeps
// the bar window's own frame, creation and drawing, not the menu window's.
class TTestMenu : public TFixedLayout<TcbBarSubMenuControl> {
  PLAT_DECLARE_CLASS(TTestMenu, TcbBarSubMenuControl)
  using TFixedLayout<TcbBarSubMenuControl>::TFixedLayout;

 public:
  // Expanding shows every link, as the real menu window does.
  void SetMarkState(Integer State) override;
  void DrawItem(TcbBarItemControl* Control) override;
  void Paint() override {}
  void InitFont() override {}
  void CalcMetrics() override { TCustomcbBarControl::CalcMetrics(); }
  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override { TCustomcbBarControl::CreateParams(Params); }
  void CreateWnd() override { TCustomcbBarControl::CreateWnd(); }
  void CalcLayout(plat::TSize* Needed) override {}
};

class TBarWindowFixture : public TToolbarsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A toolbar window (or a menu-like one) of buttons with these captions,
  // on the shown form at the top left of its client area.
  template <class TWindow>
  TWindow* MakeWindow(const std::vector<std::string>& Captions, TcbBarItemLinks* Links) {
    for (const std::string& Caption : Captions) {
      auto* Button = new TcbBarButton(FForm);
      Button->SetCaption(Caption);
      Button->OnClick = [this, Caption](plat::TObject*) { FClicked.push_back(Caption); };
      Links->Add()->SetItem(Button);
    }
    TWindow* Window;
    if constexpr (std::is_same_v<TWindow, TTestToolbar>)
      Window = new TWindow(FManager, FBar);
    else
      Window = new TWindow(FManager);
    Window->SetItemLinks(Links);
    Links->SetBarControl(Window);
    Window->SetParent(FForm);
    Window->SetBounds(0, 0, 300, 60);
    Window->SetVisible(true);
    FForm->Show();
    Window->HandleNeeded();
    Window->RecalcBar();
    plat::TUITest::RunUntilIdle();
    return Window;
  }
  TTestToolbar* MakeToolbar(const std::vector<std::string>& Captions);
  TTestMenu* MakeMenu(const std::vector<std::string>& Captions);
  static TcbBarItemControl* ControlOf(TCustomcbBarControl* Window, Integer Index);
  static TcbBarButton* ButtonOf(TCustomcbBarControl* Window, Integer Index);
  // The caption of the selected link, "" for none.
  static std::string Selected(TCustomcbBarControl* Window);
  static void Key(TCustomcbBarControl* Window, Word Key);

  plat::TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
  TcbBar* FBar = nullptr;
  std::vector<std::string> FClicked;
};

}  // namespace toolbars::testing
