// Synchronisation objects: events and waits on handles, Sleep, and
// re-entrant critical sections. Every timed wait follows the clock of
// clock.h.
#pragma once

#include <memory>
#include <mutex>

#include "platform/rtl/kernel.h"
#include "platform/rtl/system.h"

namespace plat {

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Events. Attributes and Name are accepted for the familiar call shape;
// events are never shared by name. Auto-reset events release one waiter per
// SetEvent and reset as that waiter returns.
HANDLE CreateEvent(void* Attributes, BOOL ManualReset, BOOL InitialState, const char* Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
// Releases the handle (events, threads). FALSE for an unknown handle.
BOOL CloseHandle(HANDLE Object);

// WAIT_OBJECT_0 when the object is signalled, WAIT_TIMEOUT when TimeoutMs
// (INFINITE: no limit) passes first, WAIT_FAILED for an unknown handle.
DWORD WaitForSingleObject(HANDLE Object, DWORD TimeoutMs);
// Any: WAIT_OBJECT_0 + the index of the first signalled object. All: waits
// until every object is signalled at once, then takes them together.
// WAIT_FAILED for a count of 0 or above MAXIMUM_WAIT_OBJECTS, or an unknown
// handle.
DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD TimeoutMs);

// Gives up the processor for Milliseconds of clock time; 0 only yields the
// rest of the time slice.
void Sleep(DWORD Milliseconds);

// A critical section record, used through the four calls below. The owner
// may enter again; each Enter needs its Leave.
struct TRTLCriticalSection {
  std::unique_ptr<std::recursive_mutex> Lock;
};
using TRTLCriticalSectionPtr = TRTLCriticalSection*;
void InitializeCriticalSection(TRTLCriticalSection& Section);
void EnterCriticalSection(TRTLCriticalSection& Section);
BOOL TryEnterCriticalSection(TRTLCriticalSection& Section);
void LeaveCriticalSection(TRTLCriticalSection& Section);
void DeleteCriticalSection(TRTLCriticalSection& Section);

class TCriticalSection : public TObject {
  PLAT_DECLARE_CLASS(TCriticalSection, TObject)
  TCriticalSection() = default;
  void Acquire() { FLock.lock(); }
  void Release() { FLock.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter() { return FLock.try_lock(); }

 private:
  std::recursive_mutex FLock;
};

}  // namespace plat
