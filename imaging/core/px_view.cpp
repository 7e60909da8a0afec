#include "imaging/core/px_view.h"

#include <algorithm>

#include "platform/forms/control_messages.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxView, TCustomControl, nullptr)

TPxView::TPxView(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csReplicatable);
  if (!NewStyleControls) FControlStyle.Include(csFramed);
}

TPxView::~TPxView() {
  // Each listener hears of the end once, front first; its record is gone
  // before the call, so a listener that removes itself finds nothing.
  while (!FListeners.empty()) {
    std::unique_ptr<TListenerRecord> Front = std::move(FListeners.front());
    FListeners.erase(FListeners.begin());
    if (Front->Callback) Front->Callback(this, 1);
  }
}

void TPxView::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TPxView::SetDpiX(Integer Value) {
  if (Value != 0) FDpiX = Value;
}

void TPxView::SetDpiY(Integer Value) {
  if (Value != 0) FDpiY = Value;
}

void TPxView::SetDPI(Integer X, Integer Y) {
  SetDpiX(X);
  SetDpiY(Y);
}

TPxListenerHandle TPxView::AddChangeListener(const TPxViewChangeEvent& Callback) {
  FListeners.push_back(std::make_unique<TListenerRecord>(TListenerRecord{Callback}));
  return reinterpret_cast<TPxListenerHandle>(FListeners.back().get());
}

void TPxView::RemoveChangeListener(TPxListenerHandle Handle) {
  if (Handle < 0) return;
  auto It = std::find_if(FListeners.begin(), FListeners.end(), [Handle](const auto& R) {
    return reinterpret_cast<TPxListenerHandle>(R.get()) == Handle;
  });
  if (It != FListeners.end()) FListeners.erase(It);
}

void TPxView::NotifyChangeListeners() {
  // Listeners may detach (or attach) while being told: walk a snapshot of
  // the handles and skip those removed meanwhile.
  std::vector<TPxListenerHandle> Snapshot;
  Snapshot.reserve(FListeners.size());
  for (const auto& R : FListeners) Snapshot.push_back(reinterpret_cast<TPxListenerHandle>(R.get()));
  for (TPxListenerHandle Handle : Snapshot) {
    auto It = std::find_if(FListeners.begin(), FListeners.end(), [Handle](const auto& R) {
      return reinterpret_cast<TPxListenerHandle>(R.get()) == Handle;
    });
    if (It == FListeners.end()) continue;
    TPxViewChangeEvent Callback = (*It)->Callback;
    if (Callback) Callback(this, 0);
  }
}

void TPxView::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    if (NewStyleControls && FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  // Resizing repaints only what is uncovered.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TPxView::WndProc(TMessage& Message) {
  inherited::WndProc(Message);
  switch (Message.Msg) {
    // LParam names a child when the mouse entered or left one of ours.
    case CM_MOUSEENTER:
      if (Message.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
      break;
    case CM_MOUSELEAVE:
      if (Message.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
      break;
    case CM_CTL3DCHANGED:
      // The frame depends on Ctl3D.
      if (!FControlStyle.Contains(csFramed)) RecreateWnd();
      break;
    default:
      break;
  }
}

}  // namespace imaging
