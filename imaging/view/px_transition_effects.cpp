#include "imaging/view/px_transition_effects.h"

#include "imaging/core/px_view.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/graphics/bitmap.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxTransitionEffects, TObject, nullptr)

namespace {

std::unique_ptr<TBitmap> SmallBitmap() {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(1, 1);
  return Bitmap;
}

}  // namespace

TPxTransitionEffects::TPxTransitionEffects(TPxView* View)
    : FView(View), FSource(SmallBitmap()), FTarget(SmallBitmap()), FWork(SmallBitmap()) {
  FTimer = new TTimer(View);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(1);
  FTimer->SetOnTimer([this](TObject* Sender) { Step(Sender); });
}

TPxTransitionEffects::~TPxTransitionEffects() { delete FTimer; }

void TPxTransitionEffects::Stop() {
  if (!FRunning || FKind == pxttNone) return;
  FTimer->SetEnabled(false);
  FRunning = false;
  for (TBitmap* Bitmap : {FWork.get(), FSource.get(), FTarget.get()}) Bitmap->SetSize(1, 1);
  FView->EndPaintLockQuiet();
  if (FUpdateAfter) FView->Update();
}

void TPxTransitionEffects::Step(TObject* Sender) {
  // Nothing in the program starts a transition, so the effects have no
  // caller yet; an idle object's tick does nothing.
  if (!FRunning) return;
  ++FStepCount;
}

}  // namespace imaging
