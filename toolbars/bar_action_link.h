// TcbBarItemActionLink, the tie between an item and an action: each
// linked test holds while the item still shows the action's value, and each
// setter passes a value on only then.
//
// Implemented in bar_item.cpp.
#pragma once

#include "platform/forms/actions.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBarItemActionLink : public plat::TActionLink {
  PLAT_DECLARE_CLASS(TcbBarItemActionLink, plat::TActionLink)
  explicit TcbBarItemActionLink(TObject* AClient);

  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const std::string& Value) override;
  void SetChecked(bool Value) override;
  void SetEnabled(bool Value) override;
  void SetHelpContext(Integer Value) override;
  void SetHint(const std::string& Value) override;
  void SetImageIndex(Integer Value) override;
  void SetShortCut(plat::TShortCut Value) override;
  void SetVisible(bool Value) override;
  void SetOnExecute(const TNotifyEvent& Value) override;

 protected:
  void AssignClient(TObject* AClient) override;
  TcbBarItem* FClient = nullptr;
};

}  // namespace toolbars
