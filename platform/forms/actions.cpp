/*
 * Runs actions and keeps the controls that show them in step. A client's link joins an action
 * through RegisterChanges, which sets the link's FAction and adds the link to FClients. Each
 * TCustomAction setter returns on an equal value; otherwise it tells every TActionLink among the
 * clients through the matching link setter while the action still holds the old value, then stores
 * the new value and fires Change. TControlActionLink's tests compare the control's current value
 * with that old one, so a control given its own caption, hint and so on keeps it. Execute watches
 * for the action being freed by the handlers it runs.
 */
#include "platform/forms/actions.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/rtl/free_watch.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TBasicActionLink, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TBasicAction, TComponent, &NewComponent<TBasicAction>)
PLAT_IMPLEMENT_CLASS(TCustomAction, TBasicAction, &NewComponent<TCustomAction>)
PLAT_IMPLEMENT_CLASS(TAction, TCustomAction, &NewComponent<TAction>)
PLAT_IMPLEMENT_CLASS(TActionLink, TBasicActionLink, nullptr)
PLAT_IMPLEMENT_CLASS(TControlActionLink, TActionLink, nullptr)

// --- TBasicActionLink --------------------------------------------------------------------

TBasicActionLink::TBasicActionLink(TObject* AClient) { AssignClient(AClient); }

// Leaves the action no pointer to this link once it is gone.
TBasicActionLink::~TBasicActionLink() {
  if (FAction != nullptr) FAction->UnRegisterChanges(this);
}

// FAction is never stored here: UnRegisterChanges clears it and RegisterChanges sets it, so a null
// Value leaves the link with no action.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == FAction) return;
  if (FAction != nullptr) FAction->UnRegisterChanges(this);
  if (Value != nullptr) Value->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (FAction == nullptr) return false;
  TBasicAction* Action = FAction;
  // Lets handlers ask GetActionComponent which component started the run; it is cleared
  // afterwards, even on an exception, as long as the action still exists.
  Action->SetActionComponent(AComponent);
  // What the action runs may free the action, or the client and this link
  // with it: only the action is asked after.
  TFreeWatch Watch(Action);
  try {
    const bool Result = Action->Execute();
    if (!Watch.Freed()) Action->SetActionComponent(nullptr);
    return Result;
  } catch (...) {
    if (!Watch.Freed()) Action->SetActionComponent(nullptr);
    throw;
  }
}

// False without an action, or when the action has no OnUpdate.
bool TBasicActionLink::Update() { return FAction != nullptr && FAction->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) OnChange(FAction);
}

namespace {

// Tells every TActionLink among Clients.
template <class F>
void TellLinks(const std::vector<TBasicActionLink*>& Clients, F Tell) {
  // Iterates a copy, because a link setter runs client code that may register or unregister links
  // and so change FClients. The dynamic_cast skips plain TBasicActionLinks.
  const std::vector<TBasicActionLink*> Copy = Clients;
  for (TBasicActionLink* Link : Copy)
    if (auto* ActionLink = dynamic_cast<TActionLink*>(Link)) Tell(ActionLink);
}

}  // namespace

// --- TBasicAction -----------------------------------------------------------------------------

TBasicAction::~TBasicAction() {
  while (!FClients.empty()) UnRegisterChanges(FClients.back());
}

// True whenever a handler exists, whatever the handler does.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

// A null link is ignored and a link already in the list is not added twice; leaving a previous
// action is SetAction's job.
void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  if (Value == nullptr) return;
  Value->FAction = this;
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end())
    FClients.push_back(Value);
}

// An unknown link is ignored, and its FAction is left as it is.
void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  auto It = std::find(FClients.begin(), FClients.end(), Value);
  if (It == FClients.end()) return;
  FClients.erase(It);
  Value->FAction = nullptr;
}

// The free notification lets Notification clear FActionComponent if the component is destroyed
// while the action runs.
void TBasicAction::SetActionComponent(TComponent* Value) {
  if (Value == FActionComponent) return;
  if (FActionComponent != nullptr) FActionComponent->RemoveFreeNotification(this);
  FActionComponent = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TBasicAction::SetOnExecute(const TNotifyEvent& Value) {
  if (Value == OnExecute) return;
  // The links hear first, so IsOnExecuteLinked still compares the client's OnClick with the old
  // OnExecute.
  TellLinks(FClients, [&](TActionLink* L) { L->SetOnExecute(Value); });
  OnExecute = Value;
  Change();
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

void TBasicAction::Change() {
  if (OnChange) OnChange(this);
}

// --- TCustomAction ----------------------------------------------------------------------------


bool TCustomAction::Execute() {
  // OnUpdate may free the action.
  TFreeWatch Watch(this);
  // OnUpdate typically sets Enabled; a disabled action returns false without running OnExecute.
  Update();
  if (Watch.Freed() || !FEnabled) return false;
  return inherited::Execute();
}

// CanShow starts true, so without OnHint the hint shows unchanged.
bool TCustomAction::DoHint(std::string& HintStr) {
  bool CanShow = true;
  if (OnHint) OnHint(HintStr, CanShow);
  return CanShow;
}

void TCustomAction::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  // If the action's caption is "Open", a button showing "Open" is passed "Save", while a button
  // whose caption was set to "Close" keeps it.
  TellLinks(FClients, [&](TActionLink* L) { L->SetCaption(Value); });
  FCaption = Value;
  Change();
}

// The remaining setters follow the same order as SetCaption: links first, then the store, then
// Change.
void TCustomAction::SetChecked(bool Value) {
  if (Value == FChecked) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetChecked(Value); });
  FChecked = Value;
  Change();
}

void TCustomAction::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetEnabled(Value); });
  FEnabled = Value;
  Change();
}

void TCustomAction::SetHelpContext(Integer Value) {
  if (Value == FHelpContext) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetHelpContext(Value); });
  FHelpContext = Value;
  Change();
}

void TCustomAction::SetHint(const std::string& Value) {
  if (Value == FHint) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetHint(Value); });
  FHint = Value;
  Change();
}

// TActionLink::SetImageIndex takes an Integer, so TImageIndex converts on the way.
void TCustomAction::SetImageIndex(TImageIndex Value) {
  if (Value == FImageIndex) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetImageIndex(Value); });
  FImageIndex = Value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (Value == FShortCut) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetShortCut(Value); });
  FShortCut = Value;
  Change();
}

void TCustomAction::SetVisible(bool Value) {
  if (Value == FVisible) return;
  TellLinks(FClients, [&](TActionLink* L) { L->SetVisible(Value); });
  FVisible = Value;
  Change();
}

// --- TActionLink ------------------------------------------------------------------------------

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(GetAction()); }

// True only for a TCustomAction. TControlActionLink leaves the Checked, HelpContext, ImageIndex
// and ShortCut tests as they are, but its setters for those are the base no-ops, so those values
// never reach a control.
bool TActionLink::IsCaptionLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHelpContextLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() { return CustomAction() != nullptr; }
bool TActionLink::IsOnExecuteLinked() { return true; }

// --- TControlActionLink -----------------------------------------------------------------------

void TControlActionLink::AssignClient(TObject* AClient) { FClient = dynamic_cast<TControl*>(AClient); }

// The inherited test goes first, which makes CustomAction() non-null before it is dereferenced.
bool TControlActionLink::IsCaptionLinked() {
  return inherited::IsCaptionLinked() && FClient != nullptr &&
         FClient->GetCaption() == CustomAction()->GetCaption();
}

bool TControlActionLink::IsEnabledLinked() {
  return inherited::IsEnabledLinked() && FClient != nullptr &&
         FClient->GetEnabled() == CustomAction()->GetEnabled();
}

bool TControlActionLink::IsHintLinked() {
  return inherited::IsHintLinked() && FClient != nullptr &&
         FClient->GetHint() == CustomAction()->GetHint();
}

bool TControlActionLink::IsVisibleLinked() {
  return inherited::IsVisibleLinked() && FClient != nullptr &&
         FClient->GetVisible() == CustomAction()->GetVisible();
}

// Linked only while the control's OnClick still equals the action's current OnExecute.
bool TControlActionLink::IsOnExecuteLinked() {
  return inherited::IsOnExecuteLinked() && FClient != nullptr && GetAction() != nullptr &&
         FClient->OnClick == GetAction()->OnExecute;
}

// Called before the action stores Value, so the test compares against the action's old caption.
void TControlActionLink::SetCaption(const std::string& Value) {
  if (IsCaptionLinked()) FClient->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TControlActionLink::SetHint(const std::string& Value) {
  if (IsHintLinked()) FClient->SetHint(Value);
}

void TControlActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) FClient->SetVisible(Value);
}

// Hands the new handler to OnClick only while OnClick still holds the old OnExecute.
void TControlActionLink::SetOnExecute(const TNotifyEvent& Value) {
  if (IsOnExecuteLinked()) FClient->OnClick = Value;
}

}  // namespace plat
