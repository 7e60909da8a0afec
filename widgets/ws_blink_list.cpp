// The blink list.
#include "widgets/ws_blink_list.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/forms/ext_ctrls.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsBlinkingControlsList, TObject, nullptr)

TWsBlinkingControlsList* SharedBlinkList = nullptr;

TWsBlinkingControlsList::TWsBlinkingControlsList() {
  FTimer = new TTimer(nullptr);
  FTimer->SetInterval(FIntervalOff);
  // The timer is owned by the list and deleted in the destructor, so the captured this never
  // outlives it.
  FTimer->SetOnTimer([this](TObject* Sender) { Tick(Sender); });
  FTimer->SetEnabled(true);
}

TWsBlinkingControlsList::~TWsBlinkingControlsList() { delete FTimer; }

// There is no duplicate check; Remove erases one entry per call.
void TWsBlinkingControlsList::Add(TControl* Control) { FControls.push_back(Control); }

void TWsBlinkingControlsList::Remove(TControl* Control) {
  auto It = std::find(FControls.begin(), FControls.end(), Control);
  if (It != FControls.end()) FControls.erase(It);
}

bool TWsBlinkingControlsList::Contains(TControl* Control) const {
  return std::find(FControls.begin(), FControls.end(), Control) != FControls.end();
}

void TWsBlinkingControlsList::Tick(TObject* Sender) {
  // The interval set is the length of the phase just entered, so a changed phase length shows from
  // the next flip.
  if (FBlinkState != 0) {
    FBlinkState = 0;
    FTimer->SetInterval(FIntervalOff);
  } else {
    FBlinkState = 1;
    FTimer->SetInterval(FIntervalOn);
  }
  // The controls registered when the tick began; one removed meanwhile (a
  // handler may destroy a label) is not messaged.
  FTicking = true;
  // Iterating over a copy lets handlers add or remove controls without invalidating the loop.
  const std::vector<TControl*> Snapshot = FControls;
  const Byte State = FBlinkState;
  for (TControl* Control : Snapshot) {
    // The list was released during this tick, so messaging stops before it is deleted.
    if (FFreeAfterTick) break;
    if (!Contains(Control)) continue;
    if (Control->Perform(CM_BLINKQUERY, 0, 0) != 1) continue;
    if (!Contains(Control)) continue;
    Control->Perform(CM_BLINKSTATE, State, 0);
  }
  FTicking = false;
  // Deleting comes last, so no member is touched afterwards.
  if (FFreeAfterTick) delete this;
}

void ReleaseBlinkListIfEmpty() {
  TWsBlinkingControlsList* List = SharedBlinkList;
  if (List == nullptr || List->Count() != 0) return;
  // Cleared first so a label created afterwards makes a new list instead of reaching the one being
  // freed.
  SharedBlinkList = nullptr;
  // Inside a tick the list cannot be deleted under the running loop, so Tick deletes it when the
  // loop is done.
  if (List->FTicking)
    List->FFreeAfterTick = true;  // freed when its tick ends
  else
    delete List;
}

}  // namespace widgets
