// Actions: commands with the looks of the controls that show them. A
// TBasicAction runs OnExecute and is brought up to date by OnUpdate (the
// application calls it when idle, through the controls' InitiateAction);
// a TCustomAction adds caption, checked state, enabling, help context,
// hint, image index, shortcut and visibility. Each client holds an action
// link: the action tells its links of each change before storing the new
// value, so a link passes a value on only while the client still shows the
// action's old one (the Is...Linked tests).
#pragma once

#include <string>
#include <vector>

#include "platform/forms/img_list.h"
#include "platform/forms/menus.h"
#include "platform/rtl/components.h"

namespace plat {

class TBasicAction;

// The tie between an action and one client. Derived links know their
// client's class (AssignClient, which each derived constructor calls, since
// a base constructor cannot reach the derived override) and pass the
// action's values to it.
class TBasicActionLink : public TObject {
  PLAT_DECLARE_CLASS(TBasicActionLink, TObject)
  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;

  TBasicAction* GetAction() const { return FAction; }
  virtual void SetAction(TBasicAction* Value);
  // Runs the action for AComponent (its ActionComponent meanwhile).
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();
  // Fires OnChange with the action as sender: a client takes all of the
  // action's values again.
  virtual void Change();

  TNotifyEvent OnChange;

 protected:
  virtual void AssignClient(TObject* AClient) {}

 private:
  friend class TBasicAction;
  TBasicAction* FAction = nullptr;
};

class TBasicAction : public TComponent {
  PLAT_DECLARE_CLASS(TBasicAction, TComponent)
  explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
  ~TBasicAction() override;

  // Fires OnExecute; false when there is none.
  virtual bool Execute();
  // Fires OnUpdate; false when there is none.
  virtual bool Update();
  void RegisterChanges(TBasicActionLink* Value);
  void UnRegisterChanges(TBasicActionLink* Value);
  Integer GetClientCount() const { return static_cast<Integer>(FClients.size()); }
  TBasicActionLink* GetClient(Integer Index) const { return FClients[static_cast<size_t>(Index)]; }
  // The component that started the running Execute, or nil.
  TComponent* GetActionComponent() const { return FActionComponent; }
  void SetActionComponent(TComponent* Value);
  // Tells the links (which may pass it to their clients), then stores it.
  void SetOnExecute(const TNotifyEvent& Value);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  // Fires OnChange (the links heard of the value already, through their
  // setters).
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  std::vector<TBasicActionLink*> FClients;

 private:
  TComponent* FActionComponent = nullptr;
};

using THintEvent = TEvent<void(std::string& HintStr, bool& CanShow)>;

class TCustomAction : public TBasicAction {
  PLAT_DECLARE_CLASS(TCustomAction, TBasicAction)
  explicit TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}

  // Updates first; a disabled action does not run.
  bool Execute() override;
  // Lets OnHint change or refuse (false) the hint about to show.
  virtual bool DoHint(std::string& HintStr);

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  Integer GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer Value);
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value);
  TImageIndex GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(TImageIndex Value);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);

  THintEvent OnHint;

 private:
  std::string FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  Integer FHelpContext = 0;
  std::string FHint;
  TImageIndex FImageIndex = -1;
  TShortCut FShortCut = 0;
  bool FVisible = true;
};

class TAction : public TCustomAction {
  PLAT_DECLARE_CLASS(TAction, TCustomAction)
  using TCustomAction::TCustomAction;
};

// The link of clients that show a TCustomAction's properties. Each test is
// true when the action is a TCustomAction; derived links add that the
// client still shows the action's value. Each setter passes a value on
// when its test holds; the base setters do nothing.
class TActionLink : public TBasicActionLink {
  PLAT_DECLARE_CLASS(TActionLink, TBasicActionLink)
  using TBasicActionLink::TBasicActionLink;

  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  virtual bool IsOnExecuteLinked();
  virtual void SetCaption(const std::string& Value) {}
  virtual void SetChecked(bool Value) {}
  virtual void SetEnabled(bool Value) {}
  virtual void SetHelpContext(Integer Value) {}
  virtual void SetHint(const std::string& Value) {}
  virtual void SetImageIndex(Integer Value) {}
  virtual void SetShortCut(TShortCut Value) {}
  virtual void SetVisible(bool Value) {}
  virtual void SetOnExecute(const TNotifyEvent& Value) {}

 protected:
  TCustomAction* CustomAction() const;
};

// The link between an action and a control: caption, enabling, hint,
// visibility and OnClick.
class TControlActionLink : public TActionLink {
  PLAT_DECLARE_CLASS(TControlActionLink, TActionLink)
  explicit TControlActionLink(TObject* AClient) : TActionLink(AClient) {
    TControlActionLink::AssignClient(AClient);
  }

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const std::string& Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const std::string& Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(const TNotifyEvent& Value) override;

 protected:
  void AssignClient(TObject* AClient) override;
  TControl* FClient = nullptr;
};

}  // namespace plat
