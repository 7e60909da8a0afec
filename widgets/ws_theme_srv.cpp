// The theme services.
#include "widgets/ws_theme_srv.h"

#include <initializer_list>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/rtl/utf8.h"
#include "platform/user/user.h"
#include "widgets/internal/theme_services.h"
#include "widgets/ws_startup.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TThemeServices, TObject, nullptr)

namespace {

// The class names OpenThemeData takes, by element.
const char16_t* const kClassNames[kThemedElementCount] = {
    u"button",   u"clock",      u"combobox", u"edit",       u"explorerbar", u"header",
    u"listview", u"menu",       u"page",     u"progress",   u"rebar",       u"scrollbar",
    u"spin",     u"startpanel", u"status",   u"tab",        u"taskband",    u"taskbar",
    u"toolbar",  u"tooltip",    u"trackbar", u"traynotify", u"treeview",    u"window"};

// The number of states of each part, in part order, of the classes widgets
// paint; their details run from 2.
std::vector<Integer> PartStates(TThemedElement Element) {
  // Appends Parts copies of States. For example, Repeat(Runs, 4, 8) adds eight parts that each
  // have 4 states.
  auto Repeat = [](std::vector<Integer>& Into, Integer States, Integer Parts) {
    Into.insert(Into.end(), size_t(Parts), States);
  };
  // Stays empty for every class without a case below, so ResolvePart maps each of that class's
  // details to part 0.
  std::vector<Integer> Runs;
  switch (Element) {
    case teButton:
      Runs = {5, 8, 12, 2, 1};
      break;
    case teComboBox:
      Runs = {4};
      break;
    case teHeader:
      Runs = {3, 3, 3, 2};
      break;
    // Scroll bar runs: part 1 has 16 states, parts 2 to 9 have 4 each and part 10 has 2. That is
    // 50 details in all, numbered 2 to 51.
    case teScrollBar:
      Runs = {16};
      Repeat(Runs, 4, 8);
      Runs.push_back(2);
      break;
    case teSpin:
      Repeat(Runs, 4, 4);
      break;
    // Window runs: 6 parts with 3 states, 6 with 2, 16 with 4 and 9 with 1, giving 37 parts in
    // part order.
    case teWindow:
      Repeat(Runs, 3, 6);
      Repeat(Runs, 2, 6);
      Repeat(Runs, 4, 16);
      Repeat(Runs, 1, 9);
      break;
    default:
      break;
  }
  return Runs;
}

// Created by SharedThemeServices and deleted by FreeThemeServices.
TThemeServices* Shared = nullptr;

}  // namespace

// The hook on the window's procedure.
struct TThemeServicesHook {
  // Every message goes on to the previous procedure. WM_THEMECHANGED first closes the handles and
  // recomputes the flags, then notifies listeners. WM_DESTROY restores the previous procedure but
  // still forwards the message.
  static void Message(TThemeServices* Self, TMessage& Message) {
    // These values are read before Unhook, because Unhook sets FThunk to 0; the thunk is still
    // needed after that to be freed.
    const auto Previous = reinterpret_cast<WNDPROC>(Self->FPreviousProc);
    const HWND Window = Self->FWindow;
    const auto Thunk = reinterpret_cast<WNDPROC>(Self->FThunk);
    bool Retire = false;
    if (Message.Msg == WM_DESTROY) {
      Self->Unhook();
      Retire = true;
    } else if (Message.Msg == WM_THEMECHANGED) {
      Self->RecheckStyling();
      Self->NotifyStylesChanged();
    }
    Message.Result = CallWindowProc(Previous, Window, Message.Msg, Message.WParam, Message.LParam);
    // Freed last: this very call runs inside it.
    if (Retire) FreeObjectInstance(Thunk);
  }
};

// With a null window nothing is hooked and FThunk stays 0, so the destructor frees nothing. The
// library is loaded before RecheckStyling, which reads whether styles are active.
TThemeServices::TThemeServices(HWND Window) : FWindow(Window) {
  if (FWindow != nullptr) {
    FThunk = reinterpret_cast<LONG_PTR>(MakeObjectInstance(
        [this](TMessage& Message) { TThemeServicesHook::Message(this, Message); }));
    // The old procedure is saved before it is replaced, so that Unhook can put it back.
    FPreviousProc = GetWindowLongPtr(FWindow, GWLP_WNDPROC);
    SetWindowLongPtr(FWindow, GWLP_WNDPROC, FThunk);
  }
  FLibraryAvailable = LoadStyleLibrary();
  RecheckStyling();
}

// If WM_DESTROY already retired the hook, FThunk is 0 and the thunk is not freed a second time.
// The handles are closed before the library is released, because closing them goes through the
// library's entries.
TThemeServices::~TThemeServices() {
  if (FThunk != 0) {
    const auto Thunk = reinterpret_cast<WNDPROC>(FThunk);
    Unhook();
    FreeObjectInstance(Thunk);
  }
  CloseHandles();
  ReleaseStyleLibrary();
}

// Calling this twice is harmless, since FThunk set to 0 marks it as done. The window's procedure
// is written back only while the window still exists.
void TThemeServices::Unhook() {
  if (FThunk == 0) return;
  if (IsWindow(FWindow)) SetWindowLongPtr(FWindow, GWLP_WNDPROC, FPreviousProc);
  FThunk = 0;
}

// Handle is a reference into the cache, so an opened handle is kept. If opening fails, the handle
// stays null and the next call tries again.
HTHEME TThemeServices::HandleForClass(TThemedElement Element) {
  if (Element >= kThemedElementCount) return nullptr;
  HTHEME& Handle = FHandles[Element];
  if (FStylesInUse && Handle == nullptr) {
    const TStyleLibraryEntries e = StyleLibraryEntries();
    if (e.OpenThemeData != nullptr) Handle = e.OpenThemeData(FWindow, kClassNames[Element]);
  }
  return Handle;
}

void TThemeServices::CloseHandles() {
  // The handles do not depend on the window: they are closed even when it
  // is gone, so none is left open at shutdown.
  const TStyleLibraryEntries e = StyleLibraryEntries();
  for (HTHEME& Handle : FHandles) {
    if (Handle == nullptr) continue;
    if (e.CloseThemeData != nullptr) e.CloseThemeData(Handle);
    Handle = nullptr;
  }
}

// Any open handles are closed first, so that later requests reopen them under the new theme.
// FControlsStyled is reset and becomes true only when styles are in use and the app properties
// allow controls.
void TThemeServices::RecheckStyling() {
  if (FStylesInUse) CloseHandles();
  const uint32_t Version = uint32_t(QueryComCtlVersion() >> 32);
  FStylesInUse = StyleLibraryActive() && Version >= 0x60000;
  FControlsStyled = false;
  if (FStylesInUse) {
    const TStyleLibraryEntries e = StyleLibraryEntries();
    FControlsStyled = e.GetThemeAppProperties != nullptr &&
                      (e.GetThemeAppProperties() & STAP_ALLOW_CONTROLS) != 0;
  }
}

void TThemeServices::NotifyStylesChanged() {
  if (OnStylesChanged) OnStylesChanged(this);
}

// Walks the class's runs from detail 2. Example with button runs {5,8,12,2,1}: detail 9 falls in
// part 2, which covers details 7 to 14, giving state 9-7+1=3. Detail 30 lies past the last run, so
// it gives part 0, state 31.
TThemePartDetails TThemeServices::ResolvePart(TThemedElement Element, Integer Detail) {
  Integer First = 2;
  Integer Part = 1;
  for (Integer States : PartStates(Element)) {
    if (Detail >= First && Detail < First + States) return {Element, Part, Detail - First + 1};
    First += States;
    ++Part;
  }
  return {Element, 0, Detail + 1};
}

// Returns silently without the draw entry. Otherwise it passes whatever HandleForClass returns,
// which is null while styles are not in use.
void TThemeServices::PaintPart(HDC DC, const TThemePartDetails& Details, const TRect& R,
                               const TRect* ClipRect) {
  const TStyleLibraryEntries e = StyleLibraryEntries();
  if (e.DrawThemeBackground == nullptr) return;
  e.DrawThemeBackground(HandleForClass(Details.Element), DC, Details.Part, Details.State, &R,
                        ClipRect);
}

// With OnlyIfTransparent and Details, the backdrop is skipped when the transparency query is
// missing or reports 0. Without Details, OnlyIfTransparent has no effect.
void TThemeServices::PaintParentBackdrop(HWND Window, HDC DC, const TThemePartDetails* Details,
                                         bool OnlyIfTransparent, const TRect* R) {
  const TStyleLibraryEntries e = StyleLibraryEntries();
  if (e.DrawThemeParentBackground == nullptr) return;
  if (OnlyIfTransparent && Details != nullptr) {
    if (e.IsThemeBackgroundPartiallyTransparent == nullptr) return;
    if (e.IsThemeBackgroundPartiallyTransparent(HandleForClass(Details->Element), Details->Part,
                                                Details->State) == 0)
      return;
  }
  e.DrawThemeParentBackground(Window, DC, R);
}

// The length passed is the count of UTF-16 code units in the converted string, not the count of
// UTF-8 bytes.
void TThemeServices::PaintPartText(HDC DC, const TThemePartDetails& Details, const std::string& S,
                                   const TRect& R, DWORD Flags, DWORD Flags2) {
  const TStyleLibraryEntries e = StyleLibraryEntries();
  if (e.DrawThemeText == nullptr) return;
  const std::u16string Wide = ToUtf16(S);
  e.DrawThemeText(HandleForClass(Details.Element), DC, Details.Part, Details.State, Wide.c_str(),
                  int(Wide.size()), Flags, Flags2, &R);
}

// Made on the first call. When there is no Application, the object is built with a null window and
// therefore hooks nothing.
TThemeServices* SharedThemeServices() {
  if (Shared == nullptr)
    Shared = new TThemeServices(Application != nullptr ? Application->GetHandle() : nullptr);
  return Shared;
}

namespace internal {

// The pointer is reset so that a later SharedThemeServices call builds a fresh object.
void FreeThemeServices() {
  delete Shared;
  Shared = nullptr;
}

}  // namespace internal

}  // namespace widgets
