// TcbBarHintWindow, the shared tooltip window of the toolbars.
#include "toolbars/bar_hint.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarHintWindow, TCustomControl, &NewComponent<TcbBarHintWindow>)

TcbBarHintWindow::TcbBarHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clInfoBk);
  SetVisible(false);
}

void TcbBarHintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_DISABLED;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
}

void TcbBarHintWindow::ActivateHint(TPoint Point, const std::string& Text, TcbBarManager* Manager) {
  // Showing hints comes with the hint timing of the managers.
  SetText(Text);
}

void TcbBarHintWindow::Paint() {
  // Painted once hints show.
}

}  // namespace toolbars
