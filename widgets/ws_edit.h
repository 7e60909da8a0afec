// TWsCustomEdit: the widget set's single-line edit over the platform's
// masked edit. Its colour follows its state (disabled, focused, normal);
// its frame is painted in the non-client area from the shared framing
// settings, hot while focused or under the mouse when FrameHotTrack is on,
// and left to the visual style when styled framing is in use; it registers
// with a frame controller; Enter may act as Tab; the alignment is a window
// style; a refused text may get its message from OnInputError; and
// descendants may show a drop button in the non-client area at the right
// edge. The spin edit (ws_spin_edit.h) is built on it.
#pragma once

#include <memory>
#include <string>

#include "platform/forms/std_edits.h"
#include "widgets/ws_common.h"
#include "widgets/ws_frame_controller.h"

namespace widgets {

class TWsFrameController;

// The message of a refused text; an empty one leaves the platform's own.
using TWsInputErrorEvent = TEvent<void(TObject* Sender, std::string& Message)>;

enum TWsDropButtonState : uint8_t { dbsUp, dbsHot, dbsDown };

class TWsCustomEdit : public TCustomMaskEdit {
  PLAT_DECLARE_CLASS(TWsCustomEdit, TCustomMaskEdit)
  explicit TWsCustomEdit(TComponent* AOwner);
  ~TWsCustomEdit() override;

  // taLeftJustify or taRightJustify (taCenter reads as left); a change
  // makes the window again.
  TAlignment GetAlignment() const { return FAlignment; }
  virtual void SetAlignment(TAlignment Value);
  bool GetTabOnEnter() const { return FTabOnEnter; }
  void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }

  // The colour shown while neither disabled nor focused; Color is what
  // shows now.
  TColor GetNormalColor() const { return FFrameLink.GetNormalColor(); }
  TColor GetDisabledColor() const { return Frame().DisabledColor; }
  virtual void SetDisabledColor(TColor Value);
  TColor GetFocusColor() const { return Frame().FocusColor; }
  virtual void SetFocusColor(TColor Value);
  bool GetFlatButtons() const { return Frame().FlatButtons; }
  virtual void SetFlatButtons(bool Value);
  TColor GetFlatButtonColor() const { return Frame().FlatButtonColor; }
  virtual void SetFlatButtonColor(TColor Value);
  TColor GetFrameColor() const { return Frame().FrameColor; }
  virtual void SetFrameColor(TColor Value);
  TColor GetFrameHotColor() const { return Frame().FrameHotColor; }
  virtual void SetFrameHotColor(TColor Value);
  bool GetFrameHotTrack() const { return Frame().FrameHotTrack; }
  // On: the frame becomes visible and, unless loading, framed all round.
  virtual void SetFrameHotTrack(bool Value);
  TFrameStyle GetFrameHotStyle() const { return Frame().FrameHotStyle; }
  virtual void SetFrameHotStyle(TFrameStyle Value);
  TSides GetFrameSides() const { return Frame().FrameSides; }
  virtual void SetFrameSides(TSides Value);
  TFrameStyle GetFrameStyle() const { return Frame().FrameStyle; }
  virtual void SetFrameStyle(TFrameStyle Value);
  bool GetFrameVisible() const { return Frame().FrameVisible; }
  // A change turns Ctl3D on (for the two-pixel border the frame covers)
  // and makes the window again.
  virtual void SetFrameVisible(bool Value);
  TFramingPreference GetFramingPreference() const { return Frame().FramingPreference; }
  virtual void SetFramingPreference(TFramingPreference Value);
  TWsFrameController* GetFrameController() const { return FFrameLink.Get(); }
  virtual void SetFrameController(TWsFrameController* Value);

  // The frame is the visual style's: styled painting is in use and
  // preferred.
  virtual bool UseStyledFrame();
  // Redraws the frame (the whole window, non-client area first).
  virtual void RepaintFrame();
  // Sends WM_NCPAINT when the window exists.
  void RepaintNonClient();
  // Where the text goes: the client rectangle.
  virtual TRect GetEditArea();
  virtual std::string GetEditText() { return GetText(); }

  bool GetDropButtonVisible() const { return FDropButtonVisible; }
  TWsDropButtonState GetButtonState() const { return FButtonState; }
  bool GetDroppedDown() const { return FDroppedDown; }
  // Presses the drop button: OnDropOpen, then OnDropClose, with the mouse
  // captured and the button down meanwhile.
  void DropDownClick();

  void Loaded() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnDropOpen;
  TNotifyEvent OnDropClose;
  TWsInputErrorEvent OnInputError;

 protected:
  // Color from the state: DisabledColor, FocusColor or the normal colour.
  virtual void UpdateColors();
  // MouseFlag: Value is the mouse-over state, else the focus state; then
  // the frame (or the drop button) is repainted and the colours follow.
  virtual void UpdateFrame(bool MouseFlag, bool Value);
  // Paints the drop button into R of the window's DC (FCanvas).
  virtual void DrawDropButton(const TRect& R);
  virtual void SetButtonState(TWsDropButtonState Value);
  // A change makes the window again (the client area gives the button room).
  virtual void SetDropButtonVisible(bool Value);
  virtual void DoMouseEnter();
  virtual void DoMouseLeave();
  virtual void DoDropOpen();
  virtual void DoDropClose();
  void ValidateError() override;
  void CreateParams(TCreateParams& Params) override;
  // A window made again (alignment, frame, drop button) keeps the
  // selection of the one it replaces.
  void CreateWnd() override;
  void DestroyWnd() override;
  void KeyPress(char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // Reads the obsolete FrameFlat, FrameFocusStyle and FrameFlatStyle.
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  bool IsFocusedFlag() const { return FFocused; }
  bool IsMouseOverFlag() const { return FMouseOver; }
  // The canvas over the window's DC while the non-client area paints.
  TCanvas* FCanvas = nullptr;

 private:
  void PaintNonClient();
  // The button's rectangle in window coordinates (of a window at 0, 0).
  TRect DropButtonRect();
  bool OverDropButton();
  void ReleaseDropButton();
  bool Loading() const { return GetComponentState().Contains(csLoading); }
  void MouseHot(TMessage& Message, bool Value);

  TWsFrameSettings& Frame() { return FFrameLink.Frame(); }
  const TWsFrameSettings& Frame() const { return FFrameLink.Frame(); }

  TWsFrameControllerLink FFrameLink;
  TAlignment FAlignment = taLeftJustify;
  bool FTabOnEnter = false;
  bool FFocused = false;
  bool FMouseOver = false;
  bool FDropButtonVisible = false;
  TWsDropButtonState FButtonState = dbsUp;
  bool FDroppedDown = false;
  bool FMouseOverButton = false;
  Integer FSavedSelStart = -1;
  Integer FSavedSelLength = 0;
};

}  // namespace widgets
