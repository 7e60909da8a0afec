// The theme services: the one object of the widget set that knows about
// visual styles. It says whether styled painting is active, keeps one
// theme handle per element class (opened on first use), turns a flat
// detail number into element, part and state, and paints styled parts,
// parent backdrops and text through the visual-styles library. It hooks
// the application window to hear of theme changes. Widgets ask
// StylingActive before every styled paint and draw themselves otherwise;
// without the library every paint call does nothing.
#pragma once

#include <string>

#include "platform/rtl/system.h"
#include "widgets/ws_ux_theme.h"

namespace widgets {

// The element classes, in the order of their handle cache.
enum TThemedElement : uint8_t {
  teButton,
  teClock,
  teComboBox,
  teEdit,
  teExplorerBar,
  teHeader,
  teListView,
  teMenu,
  tePage,
  teProgress,
  teRebar,
  teScrollBar,
  teSpin,
  teStartPanel,
  teStatus,
  teTab,
  teTaskBand,
  teTaskBar,
  teToolBar,
  teToolTip,
  teTrackBar,
  teTrayNotify,
  teTreeview,
  teWindow
};
inline constexpr Integer kThemedElementCount = 24;

// An element class with the library's part and state numbers of it.
struct TThemePartDetails {
  TThemedElement Element = teButton;
  Integer Part = 0;
  Integer State = 0;
  friend bool operator==(const TThemePartDetails&, const TThemePartDetails&) = default;
};

class TThemeServices : public TObject {
  PLAT_DECLARE_CLASS(TThemeServices, TObject)
  // Hooks Window's procedure when Window is given, loads the library and
  // computes the styling flags.
  explicit TThemeServices(HWND Window);
  ~TThemeServices() override;
  TThemeServices(const TThemeServices&) = delete;
  TThemeServices& operator=(const TThemeServices&) = delete;

  // The library is there, styles are in use and controls may be styled.
  bool StylingActive() const { return FLibraryAvailable && FStylesInUse && FControlsStyled; }
  bool GetLibraryAvailable() const { return FLibraryAvailable; }
  bool GetStylesInUse() const { return FStylesInUse; }
  bool GetControlsStyled() const { return FControlsStyled; }
  HWND GetWindow() const { return FWindow; }

  // The element class's cached handle, opened while styles are in use.
  HTHEME HandleForClass(TThemedElement Element);
  // Closes every cached handle (whatever became of the window).
  void CloseHandles();
  // Closes the handles when styles were in use and computes the flags again.
  void RecheckStyling();
  // Fires OnStylesChanged.
  virtual void NotifyStylesChanged();

  // A detail of the button, combo box, header, scroll bar, spin or window
  // class as part and state; details outside the class's runs (and every
  // detail of the other classes) are part 0, state detail + 1.
  static TThemePartDetails ResolvePart(TThemedElement Element, Integer Detail);

  // ClipRect may be nil.
  void PaintPart(HDC DC, const TThemePartDetails& Details, const TRect& R,
                 const TRect* ClipRect = nullptr);
  // Paints Window's parent behind R (nil: all of it). With OnlyIfTransparent
  // and Details, only when that part is partly transparent.
  void PaintParentBackdrop(HWND Window, HDC DC, const TThemePartDetails* Details,
                           bool OnlyIfTransparent, const TRect* R = nullptr);
  // S is UTF-8; the library gets it as UTF-16.
  void PaintPartText(HDC DC, const TThemePartDetails& Details, const std::string& S, const TRect& R,
                     DWORD Flags, DWORD Flags2);

  TNotifyEvent OnStylesChanged;

 private:
  friend struct TThemeServicesHook;
  void Unhook();

  bool FLibraryAvailable = false;
  bool FStylesInUse = false;
  bool FControlsStyled = false;
  HWND FWindow = nullptr;
  // The window's procedures as stored in it: the one hooked and ours.
  intptr_t FPreviousProc = 0;
  intptr_t FThunk = 0;
  HTHEME FHandles[kThemedElementCount] = {};
};

// The one services object, made on first request over the application
// window; freed when the widget set's unit stops.
TThemeServices* SharedThemeServices();

}  // namespace widgets
