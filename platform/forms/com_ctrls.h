// The common-control framework classes over the standard controls (the
// list view has its own header, list_view.h):
// - TStatusBar with its TStatusPanels (text or owner-drawn parts); it holds
//   child controls, such as a progress bar moved into it;
// - TProgressBar (range, position, step);
// - TUpDown (a buddy control whose text follows the position; a user step
//   asks OnChanging, then moves by Increment and fires OnClick);
// - TTrackBar (OnChange for the user's moves);
// - TPageControl with its TTabSheet pages (a tab per visible page; the
//   user's choice asks OnChanging and reports OnChange; Ctrl+Tab).
// Values set from code notify nobody, as the controls do.
//
// Implemented in com_ctrls.cpp (bars and the up-down) and page_control.cpp;
// ComCtrlsUnit (com_ctrls_unit.cpp) registers every class of this header
// and of list_view.h for form streaming.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/rtl/collections.h"
#include "platform/rtl/units.h"

namespace plat {

// --- Status bar ---------------------------------------------------------------

class TStatusBar;

enum TStatusPanelStyle : uint8_t { psText, psOwnerDraw };
enum TStatusPanelBevel : uint8_t { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TCollectionItem {
  PLAT_DECLARE_CLASS(TStatusPanel, TCollectionItem)
  explicit TStatusPanel(TCollection* Collection);

  const std::string& GetText() const { return FText; }
  void SetText(const std::string& Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  TStatusPanelStyle GetStyle() const { return FStyle; }
  void SetStyle(TStatusPanelStyle Value);
  TStatusPanelBevel GetBevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  std::string GetDisplayName() const override;
  void Assign(TPersistent* Source) override;

 private:
  std::string FText;
  Integer FWidth = 50;
  TStatusPanelStyle FStyle = psText;
  TStatusPanelBevel FBevel = pbLowered;
  TAlignment FAlignment = taLeftJustify;
};

class TStatusPanels : public TCollection {
  PLAT_DECLARE_CLASS(TStatusPanels, TCollection)
  explicit TStatusPanels(TStatusBar* AOwner);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* GetItem(Integer Index) const {
    return static_cast<TStatusPanel*>(TCollection::GetItem(Index));
  }
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TStatusBar* FOwner;
};

using TDrawPanelEvent =
    TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TWinControl {
  PLAT_DECLARE_CLASS(TStatusBar, TWinControl)
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* GetPanels() const { return FPanels; }
  void SetPanels(TStatusPanels* Value) { FPanels->Assign(Value); }
  bool GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  // The canvas owner-drawn panels paint on (bound during OnDrawPanel).
  TCanvas* GetCanvas() const { return FCanvas; }
  // The panel's rectangle in the bar's client area (empty without a window).
  TRect PanelRect(Integer Index);

  TDrawPanelEvent OnDrawPanel;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // Paints an owner-drawn panel: OnDrawPanel, or the face colour without it.
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);

 private:
  friend class TStatusPanels;
  void UpdatePanels();
  void UpdatePanel(Integer Index);

  TStatusPanels* FPanels;
  TCanvas* FCanvas;
  bool FSizeGrip = true;
};

// --- Progress bar ----------------------------------------------------------------

enum TProgressBarOrientation : uint8_t { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
  PLAT_DECLARE_CLASS(TProgressBar, TWinControl)
  explicit TProgressBar(TComponent* AOwner);

  Integer GetMin() const { return FMin; }
  void SetMin(Integer Value);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer Value);
  // Kept within Min and Max.
  Integer GetPosition() const;
  void SetPosition(Integer Value);
  Integer GetStep() const { return FStep; }
  void SetStep(Integer Value);
  // Moves by Delta (kept within the range).
  void StepBy(Integer Delta);
  // Moves by Step; past Max the bar starts again from Min.
  void StepIt();
  bool GetSmooth() const { return FSmooth; }
  void SetSmooth(bool Value);
  TProgressBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation Value);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  HWND Window() const { return GetWindowHandle(); }
  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
  Integer FStep = 10;
  bool FSmooth = false;
  TProgressBarOrientation FOrientation = pbHorizontal;
};

// --- Up-down ----------------------------------------------------------------------

enum TUDBtnType : uint8_t { btNext, btPrev };
enum TUDAlignButton : uint8_t { udLeft, udRight };
enum TUDOrientation : uint8_t { udHorizontal, udVertical };

using TUDClickEvent = TEvent<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

class TUpDown : public TWinControl {
  PLAT_DECLARE_CLASS(TUpDown, TWinControl)
  explicit TUpDown(TComponent* AOwner);

  // The buddy: the up-down takes its place at the buddy's edge and keeps
  // the buddy's text equal to the position.
  TWinControl* GetAssociate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  Integer GetMin() const { return FMin; }
  void SetMin(Integer Value);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer Value);
  // Read from the buddy's text when it holds a number in range.
  Integer GetPosition();
  void SetPosition(Integer Value);
  // How far one step of the user moves.
  Integer GetIncrement() const { return FIncrement; }
  void SetIncrement(Integer Value);
  TUDAlignButton GetAlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton Value);
  TUDOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation Value);
  bool GetArrowKeys() const { return FArrowKeys; }
  void SetArrowKeys(bool Value);
  bool GetThousands() const { return FThousands; }
  void SetThousands(bool Value);
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool Value);

  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool CanChange();
  // The arrow's click, beside the control's own plain click.
  using TWinControl::Click;
  virtual void Click(TUDBtnType Button);

 private:
  HWND Window() const { return GetWindowHandle(); }
  void UpdateBuddy();

  TWinControl* FAssociate = nullptr;
  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
  Integer FIncrement = 1;
  TUDAlignButton FAlignButton = udRight;
  TUDOrientation FOrientation = udVertical;
  bool FArrowKeys = true;
  bool FThousands = true;
  bool FWrap = false;
  // The direction of the step the window is taking.
  TUDBtnType FStepping = btNext;
  // The window took its place inside the buddy's width, on this side.
  bool FBuddyAligned = false;
  TUDAlignButton FAlignedSide = udRight;
};

// --- Track bar --------------------------------------------------------------------

enum TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum TTickStyle : uint8_t { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
  PLAT_DECLARE_CLASS(TTrackBar, TWinControl)
  explicit TTrackBar(TComponent* AOwner);

  Integer GetMin() const { return FMin; }
  void SetMin(Integer Value);
  Integer GetMax() const { return FMax; }
  void SetMax(Integer Value);
  Integer GetPosition() const;
  void SetPosition(Integer Value);
  Integer GetThumbLength() const { return FThumbLength; }
  void SetThumbLength(Integer Value);
  Integer GetFrequency() const { return FFrequency; }
  void SetFrequency(Integer Value);
  Integer GetLineSize() const { return FLineSize; }
  void SetLineSize(Integer Value);
  Integer GetPageSize() const { return FPageSize; }
  void SetPageSize(Integer Value);
  TTrackBarOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation Value);
  TTickStyle GetTickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle Value);

  // Fired when the user moved the thumb to a new position.
  TNotifyEvent OnChange;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  virtual void Changed();

 private:
  HWND Window() const { return GetWindowHandle(); }
  void SetRange(Integer AMin, Integer AMax);

  Integer FMin = 0;
  Integer FMax = 10;
  Integer FPosition = 0;
  Integer FThumbLength = 20;
  Integer FFrequency = 1;
  Integer FLineSize = 1;
  Integer FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  TTickStyle FTickStyle = tsAuto;
};

// --- Page control -------------------------------------------------------------------

class TPageControl;

enum TTabPosition : uint8_t { tpTop, tpBottom };
using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

class TTabSheet : public TWinControl {
  PLAT_DECLARE_CLASS(TTabSheet, TWinControl)
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;

  // Joining a page control makes the sheet its last page (and its child).
  TPageControl* GetPageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* Value);
  // The position among the pages; setting it moves the page.
  Integer GetPageIndex() const;
  void SetPageIndex(Integer Value);
  // A page without a tab cannot be chosen by the user.
  bool GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  // The position of its tab, -1 without one.
  Integer GetTabIndex() const;

  void SetParent(TWinControl* AParent) override;
  void Dispatch(TMessage& Message) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

class TPageControl : public TWinControl {
  PLAT_DECLARE_CLASS(TPageControl, TWinControl)
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;

  Integer GetPageCount() const { return static_cast<Integer>(FPages.size()); }
  // Pages[Index]; EListError for a bad index.
  TTabSheet* GetPage(Integer Index) const;
  // Setting the page shown from code asks and tells nobody.
  TTabSheet* GetActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Value);
  Integer GetActivePageIndex() const;
  void SetActivePageIndex(Integer Value);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  TTabPosition GetTabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition Value);
  // The page after (or before) CurPage, wrapping; pages without a tab are
  // skipped when CheckTabVisible.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  // Moves to the next page as the user would: OnChanging may veto, then
  // OnChange.
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

  void ShowControl(TControl* AControl) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& Rect) override;
  virtual bool CanChange();
  virtual void Change();

 private:
  friend class TTabSheet;
  HWND Window() const { return GetWindowHandle(); }
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void MovePage(TTabSheet* Page, Integer NewIndex);
  void ChangeActivePage(TTabSheet* Page);
  // The window's tabs from the pages with visible tabs.
  void UpdateTabs();

  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  bool FHotTrack = false;
  TTabPosition FTabPosition = tpTop;
  // Set while the tabs are given to the window.
  bool FUpdatingTabs = false;
};

// Starts the controls unit first.
const TUnitInfo* ComCtrlsUnit();

}  // namespace plat
