// The optional visual-styles library ("uxtheme.dll"), loaded on demand
// through the window system's module registry: a reference count and the
// module under one lock, and the nine entry points resolved by name when
// the module loads. This platform offers no such module (a test may
// register one), so the library is missing and every widget paints
// itself.
#pragma once

#include <cstdint>

#include "platform/rtl/system_identity.h"
#include "platform/rtl/wintypes.h"

namespace widgets {

using namespace plat;

using HTHEME = HANDLE;

// The entry points, with the library's own signatures (wide strings are
// UTF-16).
using TOpenThemeData = HTHEME (*)(HWND Window, const char16_t* ClassList);
using TCloseThemeData = HRESULT (*)(HTHEME Theme);
using TDrawThemeBackground = HRESULT (*)(HTHEME Theme, HDC DC, int PartId, int StateId,
                                         const RECT* R, const RECT* ClipRect);
using TDrawThemeText = HRESULT (*)(HTHEME Theme, HDC DC, int PartId, int StateId,
                                   const char16_t* Text, int CharCount, DWORD TextFlags,
                                   DWORD TextFlags2, const RECT* R);
using TIsThemeBackgroundPartiallyTransparent = BOOL (*)(HTHEME Theme, int PartId, int StateId);
using TGetThemeAppProperties = DWORD (*)();
using TDrawThemeParentBackground = HRESULT (*)(HWND Window, HDC DC, const RECT* R);
using TIsThemeActive = BOOL (*)();
using TIsAppThemed = BOOL (*)();

// The allow-controls flag of GetThemeAppProperties.
inline constexpr DWORD STAP_ALLOW_CONTROLS = 2;

// The resolved entry points; all nil while the library is not loaded.
struct TStyleLibraryEntries {
  TOpenThemeData OpenThemeData = nullptr;
  TCloseThemeData CloseThemeData = nullptr;
  TDrawThemeBackground DrawThemeBackground = nullptr;
  TDrawThemeText DrawThemeText = nullptr;
  TIsThemeBackgroundPartiallyTransparent IsThemeBackgroundPartiallyTransparent = nullptr;
  TGetThemeAppProperties GetThemeAppProperties = nullptr;
  TDrawThemeParentBackground DrawThemeParentBackground = nullptr;
  TIsThemeActive IsThemeActive = nullptr;
  TIsAppThemed IsAppThemed = nullptr;
};

// Counts one more holder and loads the library when it is not loaded yet;
// the count rises even when loading fails. True when the library is loaded.
bool LoadStyleLibrary();
// Counts one holder less (never below 0); at 0 a loaded library is freed
// and every entry point cleared.
void ReleaseStyleLibrary();
// The library is loaded, IsAppThemed answers non-zero and then
// IsThemeActive does (the second is not asked when the first says no).
bool StyleLibraryActive();

// A copy of the entry points as they are now (nil while not loaded).
TStyleLibraryEntries StyleLibraryEntries();
// The number of holders and whether the module is loaded.
Integer StyleLibraryRefCount();
bool StyleLibraryLoaded();

}  // namespace widgets
