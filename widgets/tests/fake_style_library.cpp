// The fake visual-styles library.
#include "widgets/tests/fake_style_library.h"

#include "platform/gdi/gdi.h"
#include "platform/rtl/utf8.h"
#include "platform/user/modules.h"

namespace widgetstest {

namespace {

// The fake in use. The constructor sets it, and the destructor clears it only if it still points
// there. Every entry point checks it, since calls can still arrive through resolved pointers after
// the fake is gone.
TFakeStyleLibrary* Instance = nullptr;

// Position i is read as TThemedElement(i) when painting, so the order has to follow that
// enumeration. Names are compared exactly.
const char* const kNames[kThemedElementCount] = {
    "button",   "clock",      "combobox", "edit",       "explorerbar", "header",
    "listview", "menu",       "page",     "progress",   "rebar",       "scrollbar",
    "spin",     "startpanel", "status",   "tab",        "taskband",    "taskbar",
    "toolbar",  "tooltip",    "trackbar", "traynotify", "treeview",    "window"};

// Null gives "nil"; otherwise the result is "Left,Top,Right,Bottom", so {1,2,30,40} becomes
// "1,2,30,40" in the log lines.
std::string RectPtrText(const RECT* R) {
  if (R == nullptr) return "nil";
  return std::to_string(R->Left) + "," + std::to_string(R->Top) + "," + std::to_string(R->Right) +
         "," + std::to_string(R->Bottom);
}

// Linear search over kNames: "tab" gives 15, while "Tab" or a list such as "button;edit" gives -1,
// and then nothing is filled for it.
int ElementOf(const std::string& Name) {
  for (int i = 0; i < kThemedElementCount; ++i)
    if (Name == kNames[i]) return i;
  return -1;
}

// A null rectangle paints nothing. The brush is made and deleted on each call.
void Fill(HDC DC, const RECT* R, COLORREF Color) {
  if (R == nullptr) return;
  HBRUSH Brush = CreateSolidBrush(Color);
  FillRect(DC, R, Brush);
  DeleteObject(Brush);
}

}  // namespace

// The exports of the fake uxtheme. Each appends one line to Calls and answers from the fake's
// fields, so a test sets the answer first and reads the log afterwards.
struct TFakeEntries {
  // Returns "?" for a handle that is not open, such as one already closed.
  static std::string ClassOf(HTHEME Theme) {
    auto It = Instance->FOpen.find(Theme);
    return It == Instance->FOpen.end() ? "?" : It->second;
  }
  // The whole class list, converted from UTF-16, becomes the name, and Window is not used. Handles
  // are consecutive counter values, not addresses.
  static HTHEME OpenThemeData(HWND Window, const char16_t* ClassList) {
    if (Instance == nullptr) return nullptr;  // unregistered while held
    const std::string Name = FromUtf16(ClassList, std::char_traits<char16_t>::length(ClassList));
    Instance->Calls.push_back("open " + Name);
    auto Theme = reinterpret_cast<HTHEME>(Instance->FNextHandle++);
    Instance->FOpen[Theme] = Name;
    return Theme;
  }
  // The name is looked up before the erase, so the log line carries the class. An unknown handle
  // logs "close ?" and still gets S_OK.
  static HRESULT CloseThemeData(HTHEME Theme) {
    if (Instance == nullptr) return S_OK;  // unregistered while held
    Instance->Calls.push_back("close " + ClassOf(Theme));
    Instance->FOpen.erase(Theme);
    return S_OK;
  }
  // Logs a line such as "paint button 1 2 0,0,10,10", then fills R with PartColor when the
  // handle's name is a known element. Clip is not used.
  static HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const RECT* R,
                                     const RECT* Clip) {
    if (Instance == nullptr) return S_OK;  // unregistered while held
    const std::string Name = ClassOf(Theme);
    Instance->Calls.push_back("paint " + Name + " " + std::to_string(Part) + " " +
                              std::to_string(State) + " " + RectPtrText(R));
    const int Element = ElementOf(Name);
    if (Element >= 0) Fill(DC, R, Instance->PartColor(TThemedElement(Element), Part, State));
    return S_OK;
  }
  // Logs the text and draws nothing; Flags, Flags2 and R are not used.
  static HRESULT DrawThemeText(HTHEME Theme, HDC DC, int Part, int State, const char16_t* Text,
                               int Count, DWORD Flags, DWORD Flags2, const RECT* R) {
    if (Instance == nullptr) return S_OK;  // unregistered while held
    Instance->Calls.push_back("text " + ClassOf(Theme) + " " + std::to_string(Part) + " " +
                              std::to_string(State) + " " + FromUtf16(Text, size_t(Count)));
    return S_OK;
  }
  static BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int Part, int State) {
    if (Instance == nullptr) return FALSE;  // unregistered while held
    Instance->Calls.push_back("transparent? " + ClassOf(Theme) + " " + std::to_string(Part) + " " +
                              std::to_string(State));
    return Instance->PartiallyTransparent;
  }
  static DWORD GetThemeAppProperties() {
    if (Instance == nullptr) return 0;  // unregistered while held
    Instance->Calls.push_back("appproperties");
    return Instance->AppProperties;
  }
  static HRESULT DrawThemeParentBackground(HWND Window, HDC DC, const RECT* R) {
    if (Instance == nullptr) return S_OK;  // unregistered while held
    Instance->Calls.push_back("parent " + RectPtrText(R));
    Fill(DC, R, Instance->ParentColor);
    return S_OK;
  }
  static BOOL IsThemeActive() {
    if (Instance == nullptr) return FALSE;  // unregistered while held
    Instance->Calls.push_back("themeactive");
    return Instance->ThemeActive;
  }
  static BOOL IsAppThemed() {
    if (Instance == nullptr) return FALSE;  // unregistered while held
    Instance->Calls.push_back("appthemed");
    return Instance->AppThemed;
  }
};

// Instance is set before the module is registered. The lambda P turns each static entry into a
// FARPROC for the registration table.
TFakeStyleLibrary::TFakeStyleLibrary() {
  Instance = this;
  auto P = [](auto f) { return reinterpret_cast<FARPROC>(f); };
  RegisterModule("uxtheme",
                 {{"OpenThemeData", P(&TFakeEntries::OpenThemeData)},
                  {"CloseThemeData", P(&TFakeEntries::CloseThemeData)},
                  {"DrawThemeBackground", P(&TFakeEntries::DrawThemeBackground)},
                  {"DrawThemeText", P(&TFakeEntries::DrawThemeText)},
                  {"IsThemeBackgroundPartiallyTransparent",
                   P(&TFakeEntries::IsThemeBackgroundPartiallyTransparent)},
                  {"GetThemeAppProperties", P(&TFakeEntries::GetThemeAppProperties)},
                  {"DrawThemeParentBackground", P(&TFakeEntries::DrawThemeParentBackground)},
                  {"IsThemeActive", P(&TFakeEntries::IsThemeActive)},
                  {"IsAppThemed", P(&TFakeEntries::IsAppThemed)}});
}

// Unregisters the module, then leaves Instance alone if a newer fake has replaced this one.
TFakeStyleLibrary::~TFakeStyleLibrary() {
  UnregisterModule("uxtheme");
  if (Instance == this) Instance = nullptr;
}

void TFakeStyleLibrary::Hide(const std::string& Function, bool Hidden) {
  HideModuleFunction("uxtheme", Function, Hidden);
}

// An override from SetPartColor wins. Otherwise the colour is derived from the triple: element 15
// (tab), part 1 and state 3 give RGB(0x8F, 4, 48).
COLORREF TFakeStyleLibrary::PartColor(TThemedElement Element, Integer Part, Integer State) const {
  auto It = FColors.find({int(Element), Part, State});
  if (It != FColors.end()) return It->second;
  return RGB(Byte(0x80 + Element), Byte(Part * 4), Byte(State * 16));
}

void TFakeStyleLibrary::SetPartColor(TThemedElement Element, Integer Part, Integer State,
                                     COLORREF Color) {
  FColors[{int(Element), Part, State}] = Color;
}

// Keeps log order. An empty prefix returns every line, and a line shorter than the prefix never
// matches.
std::vector<std::string> TFakeStyleLibrary::CallsOf(const std::string& Prefix) const {
  std::vector<std::string> Out;
  for (const std::string& c : Calls)
    if (c.compare(0, Prefix.size(), Prefix) == 0) Out.push_back(c);
  return Out;
}

TFakeStyleLibrary* TFakeStyleLibrary::Current() { return Instance; }

}  // namespace widgetstest
