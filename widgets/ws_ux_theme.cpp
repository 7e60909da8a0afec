// The visual-styles library: loading on demand under the lock.
#include "widgets/ws_ux_theme.h"

#include "platform/rtl/syncobjs.h"
#include "widgets/internal/style_library.h"

namespace widgets {

namespace {

// The single library's shared state: its module, how many holders it has and the entry points
// resolved from it. The code here reads or changes it only inside a TStyleLockGuard scope.
struct TStyleLibrary {
  HMODULE Module = nullptr;
  Integer RefCount = 0;
  TStyleLibraryEntries Entries;
};

TStyleLibrary& Library() {
  static TStyleLibrary Instance;
  return Instance;
}

// Made at start-up, before any widget, and freed at shutdown. Without it
// (the unit not started) the library is never loaded.
TCriticalSection* StyleLock = nullptr;

// Holds the start-up lock for its own scope. Before start-up or after shutdown the pointer is
// null, so nothing is locked and Held reports false.
class TStyleLockGuard {
 public:
  TStyleLockGuard() : FLock(StyleLock) {
    if (FLock != nullptr) FLock->Enter();
  }
  ~TStyleLockGuard() {
    if (FLock != nullptr) FLock->Leave();
  }
  TStyleLockGuard(const TStyleLockGuard&) = delete;
  TStyleLockGuard& operator=(const TStyleLockGuard&) = delete;
  bool Held() const { return FLock != nullptr; }

 private:
  TCriticalSection* FLock;
};

template <class F>
void Resolve(HMODULE Module, const char* Name, F& Entry) {
  Entry = reinterpret_cast<F>(internal::StyleModuleCalls().Resolve(Module, Name));
}

}  // namespace

bool LoadStyleLibrary() {
  TStyleLockGuard Guard;
  // Without the lock nothing is counted and false is returned, so an unstarted unit never loads.
  if (!Guard.Held()) return false;
  TStyleLibrary& L = Library();
  // The count rises before loading, so each call must be paired with one release. Example: two
  // calls with a failed load leave the count at 2 and the module null.
  ++L.RefCount;
  // Loading is tried whenever no module is held, so a later caller retries after a failed load.
  if (L.Module == nullptr) {
    L.Module = internal::StyleModuleCalls().Load("uxtheme.dll");
    if (L.Module != nullptr) {
      TStyleLibraryEntries& e = L.Entries;
      Resolve(L.Module, "OpenThemeData", e.OpenThemeData);
      Resolve(L.Module, "CloseThemeData", e.CloseThemeData);
      Resolve(L.Module, "DrawThemeBackground", e.DrawThemeBackground);
      Resolve(L.Module, "DrawThemeText", e.DrawThemeText);
      Resolve(L.Module, "IsThemeBackgroundPartiallyTransparent",
              e.IsThemeBackgroundPartiallyTransparent);
      Resolve(L.Module, "GetThemeAppProperties", e.GetThemeAppProperties);
      Resolve(L.Module, "DrawThemeParentBackground", e.DrawThemeParentBackground);
      Resolve(L.Module, "IsThemeActive", e.IsThemeActive);
      Resolve(L.Module, "IsAppThemed", e.IsAppThemed);
    }
  }
  return L.Module != nullptr;
}

void ReleaseStyleLibrary() {
  TStyleLockGuard Guard;
  TStyleLibrary& L = Library();
  if (L.RefCount > 0) --L.RefCount;
  if (L.Module != nullptr && L.RefCount == 0) {
    internal::StyleModuleCalls().Free(L.Module);
    L.Module = nullptr;
    // Entries go back to nil so copies taken afterwards hold no pointers into the freed module.
    L.Entries = TStyleLibraryEntries{};
  }
}

bool StyleLibraryActive() {
  // The copy is taken under the lock, and the calls through it run after the lock is left.
  const TStyleLibraryEntries e = StyleLibraryEntries();
  if (!StyleLibraryLoaded()) return false;
  if (e.IsAppThemed == nullptr || e.IsAppThemed() == 0) return false;
  return e.IsThemeActive != nullptr && e.IsThemeActive() != 0;
}

TStyleLibraryEntries StyleLibraryEntries() {
  TStyleLockGuard Guard;
  return Library().Entries;
}

Integer StyleLibraryRefCount() {
  TStyleLockGuard Guard;
  return Library().RefCount;
}

bool StyleLibraryLoaded() {
  TStyleLockGuard Guard;
  return Library().Module != nullptr;
}

namespace internal {

void InitializeStyleLibrary() {
  // Repeated calls keep the existing lock.
  if (StyleLock == nullptr) StyleLock = new TCriticalSection;
}

void FinalizeStyleLibrary() {
  while (StyleLibraryRefCount() > 0) ReleaseStyleLibrary();
  delete StyleLock;
  StyleLock = nullptr;
}

TModuleCalls& StyleModuleCalls() {
  static TModuleCalls Calls;
  return Calls;
}

}  // namespace internal

}  // namespace widgets
