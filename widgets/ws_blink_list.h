// The blink list: one timer for the whole program that gives every label
// the same rhythm. Each tick flips the blink state and asks every
// registered control CM_BLINKQUERY; those that answer exactly 1 get
// CM_BLINKSTATE with the new state. Made by the first label, freed with
// the last (ReleaseBlinkListIfEmpty), so a new list starts again at
// 500 ms per phase.
#pragma once

#include <vector>

#include "platform/forms/forms_fwd.h"
#include "platform/rtl/system.h"

namespace widgets {

using namespace plat;

inline constexpr UINT CM_BLINKQUERY = 0xB3E8;
inline constexpr UINT CM_BLINKSTATE = 0xB3E9;  // WParam: the new state, 0 or 1

class TWsBlinkingControlsList : public TObject {
  PLAT_DECLARE_CLASS(TWsBlinkingControlsList, TObject)
  // State 1, both phases 500 ms, the timer running (first tick after the
  // off phase).
  TWsBlinkingControlsList();
  ~TWsBlinkingControlsList() override;
  TWsBlinkingControlsList(const TWsBlinkingControlsList&) = delete;
  TWsBlinkingControlsList& operator=(const TWsBlinkingControlsList&) = delete;

  void Add(TControl* Control);
  // Removes the control's entry (callers remove only what they added).
  void Remove(TControl* Control);
  bool Contains(TControl* Control) const;
  virtual Integer Count() const { return Integer(FControls.size()); }

  Byte GetBlinkState() const { return FBlinkState; }
  // The phase lengths in ms, common to all labels; a change takes effect
  // at the next tick.
  Word GetIntervalOff() const { return FIntervalOff; }
  void SetIntervalOff(Word Value) { FIntervalOff = Value; }
  Word GetIntervalOn() const { return FIntervalOn; }
  void SetIntervalOn(Word Value) { FIntervalOn = Value; }

 private:
  friend void ReleaseBlinkListIfEmpty();
  void Tick(TObject* Sender);

  Byte FBlinkState = 1;
  std::vector<TControl*> FControls;
  TTimer* FTimer = nullptr;
  Word FIntervalOff = 500;
  Word FIntervalOn = 500;
  // A tick in progress, and the list released during it (freed when the
  // tick ends).
  bool FTicking = false;
  bool FFreeAfterTick = false;
};

// The one list; nil until the first label is made.
extern TWsBlinkingControlsList* SharedBlinkList;
// Frees the shared list when it holds no control.
void ReleaseBlinkListIfEmpty();

}  // namespace widgets
