/*
 * Implements Windows-style events, waits, Sleep and critical sections on the kernel layer's one
 * lock and wait call. Kernel objects live in a process-wide table keyed by small integer handles.
 * Lookups, state changes and waits all run under kernel::Lock(), and setting an event wakes every
 * waiter through kernel::NotifyAll so each one checks its condition again. A wait holds shared_ptr
 * copies of its objects, so a handle closed meanwhile does not free an object still in use.
 * Critical sections are recursive mutexes, made by Initialize and dropped by Delete.
 */
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/never_destroyed.h"

#include <sched.h>

#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCriticalSection, TObject, &NewObject<TCriticalSection>)

namespace {

// Holds an event's state. Acquired runs when a wait is satisfied by this event, and it clears an
// auto-reset event so that only that one waiter passes.
class TEventObject : public kernel::TKernelObject {
 public:
  TEventObject(bool Manual, bool Signaled) : FManual(Manual), FSignaled(Signaled) {}
  bool Signaled() const override { return FSignaled; }
  void Acquired() override {
    if (!FManual) FSignaled = false;
  }
  void Set(bool Value) { FSignaled = Value; }

 private:
  bool FManual;
  bool FSignaled;
};

// Handles are small numbers, so they never collide with addresses and a
// closed handle is recognised as unknown.
struct HandleTable {
  // Starts at 1 so that the shifted key in NewHandle is never 0.
  uintptr_t next = 1;
  std::unordered_map<uintptr_t, std::shared_ptr<kernel::TKernelObject>> objects;
};

// Never destroyed: other threads wait on its objects while the process
// exits.
HandleTable& Handles() {
  static TNeverDestroyed<HandleTable> t;
  return *t;
}

uintptr_t Key(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

namespace kernel {

HANDLE NewHandle(std::shared_ptr<TKernelObject> Object) {
  std::lock_guard<std::mutex> g(Lock());
  HandleTable& t = Handles();
  // Keys are the counter shifted left by two: 4, 8, 12 and so on.
  uintptr_t Key = (t.next++) << 2;
  t.objects.emplace(Key, std::move(Object));
  return reinterpret_cast<HANDLE>(Key);
}

std::shared_ptr<TKernelObject> ObjectOf(HANDLE Handle) {
  // Reads the table without locking; every caller in this file holds kernel::Lock() around it. An
  // unknown or closed handle gives nullptr.
  HandleTable& t = Handles();
  auto It = t.objects.find(Key(Handle));
  return It == t.objects.end() ? nullptr : It->second;
}

}  // namespace kernel

HANDLE CreateEvent(void*, BOOL ManualReset, BOOL InitialState, const char*) {
  return kernel::NewHandle(std::make_shared<TEventObject>(ManualReset != 0, InitialState != 0));
}

namespace {

BOOL SetEventState(HANDLE Event, bool Value) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  // The dynamic_cast makes other objects behind a valid handle, such as threads, fail with 0
  // instead of being treated as events.
  auto* e = dynamic_cast<TEventObject*>(kernel::ObjectOf(Event).get());
  if (e == nullptr) return 0;
  e->Set(Value);
  // Only setting can release a waiter, so a reset wakes nobody.
  if (Value) kernel::NotifyAll();
  return 1;
}

}  // namespace

BOOL SetEvent(HANDLE Event) { return SetEventState(Event, true); }
BOOL ResetEvent(HANDLE Event) { return SetEventState(Event, false); }

BOOL CloseHandle(HANDLE Object) {
  // Declared before the guard, so it is destroyed after the guard unlocks, and the object's
  // destructor runs outside kernel::Lock().
  std::shared_ptr<kernel::TKernelObject> Keep;  // released outside the lock
  std::lock_guard<std::mutex> g(kernel::Lock());
  HandleTable& t = Handles();
  auto It = t.objects.find(Key(Object));
  if (It == t.objects.end()) return 0;
  Keep = std::move(It->second);
  t.objects.erase(It);
  return 1;
}

DWORD WaitForSingleObject(HANDLE Object, DWORD TimeoutMs) {
  return WaitForMultipleObjects(1, &Object, 0, TimeoutMs);
}

DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD TimeoutMs) {
  if (Count == 0 || Count > MAXIMUM_WAIT_OBJECTS || Handles == nullptr) return WAIT_FAILED;
  std::unique_lock<std::mutex> Held(kernel::Lock());
  // These copies keep every object alive for the whole wait, even if its handle is closed.
  std::vector<std::shared_ptr<kernel::TKernelObject>> Objects(Count);
  for (DWORD i = 0; i < Count; ++i) {
    Objects[i] = kernel::ObjectOf(Handles[i]);
    if (!Objects[i]) return WAIT_FAILED;
  }
  DWORD Index = WAIT_TIMEOUT;
  auto Ready = [&] {
    // All: nothing is acquired unless every object is signalled, so auto-reset events are taken
    // together or not at all. Any: the lowest signalled index wins, and only that object is
    // acquired.
    if (WaitAll) {
      for (auto& o : Objects)
        if (!o->Signaled()) return false;
      for (auto& o : Objects) o->Acquired();
      Index = WAIT_OBJECT_0;
      return true;
    }
    for (DWORD i = 0; i < Count; ++i) {
      if (Objects[i]->Signaled()) {
        Objects[i]->Acquired();
        Index = WAIT_OBJECT_0 + i;
        return true;
      }
    }
    return false;
  };
  kernel::Wait(Held, TimeoutMs, Ready);
  // Only Ready changes Index, so a wait that ends without Ready succeeding reports WAIT_TIMEOUT.
  return Index;
}

void Sleep(DWORD Milliseconds) {
  if (Milliseconds == 0) {
    sched_yield();
    return;
  }
  std::unique_lock<std::mutex> Held(kernel::Lock());
  // A predicate that never holds makes the wait last the full time on the kernel's clock.
  kernel::Wait(Held, Milliseconds, [] { return false; });
}

void InitializeCriticalSection(TRTLCriticalSection& Section) {
  Section.Lock = std::make_unique<std::recursive_mutex>();
}

namespace {

std::recursive_mutex& LockOf(TRTLCriticalSection& Section) {
  // Before Initialize or after Delete the pointer is empty; this raises instead of dereferencing
  // it.
  if (!Section.Lock) throw EInvalidOperation(sCriticalSectionNotInitialized);
  return *Section.Lock;
}

}  // namespace

void EnterCriticalSection(TRTLCriticalSection& Section) { LockOf(Section).lock(); }
BOOL TryEnterCriticalSection(TRTLCriticalSection& Section) {
  return LockOf(Section).try_lock() ? 1 : 0;
}
void LeaveCriticalSection(TRTLCriticalSection& Section) { LockOf(Section).unlock(); }
void DeleteCriticalSection(TRTLCriticalSection& Section) { Section.Lock.reset(); }

}  // namespace plat
