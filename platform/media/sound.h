// Sounds by name. This system plays none: a request is handed to the
// recorder when one is set (tests watch the bars' sounds through it) and
// otherwise goes nowhere.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/wintypes.h"

namespace plat {

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_NOWAIT = 0x2000;
constexpr DWORD SND_ALIAS = 0x10000;
constexpr DWORD SND_FILENAME = 0x20000;

// Returns TRUE: nothing is ever playing, so nothing is in the way. The
// recorder gets the name (empty for a stop request, or for SND_MEMORY,
// whose pszSound is not text) and the flags.
BOOL PlaySound(const char* pszSound, HMODULE hmod, DWORD fdwSound);
inline BOOL PlaySoundA(const char* pszSound, HMODULE hmod, DWORD fdwSound) {
  return PlaySound(pszSound, hmod, fdwSound);
}

using TSoundRecorder = std::function<void(const std::string& sound, DWORD flags)>;
// Sets the recorder (an empty one for none); returns the one replaced.
TSoundRecorder SetSoundRecorder(TSoundRecorder recorder);

}  // namespace plat
