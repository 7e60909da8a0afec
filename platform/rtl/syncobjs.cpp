#include "platform/rtl/syncobjs.h"

#include <sched.h>

#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCriticalSection, TObject, &NewObject<TCriticalSection>)

namespace {

class TEventObject : public kernel::TKernelObject {
 public:
  TEventObject(bool manual, bool signaled) : manual_(manual), signaled_(signaled) {}
  bool Signaled() const override { return signaled_; }
  void Acquired() override {
    if (!manual_) signaled_ = false;
  }
  void Set(bool value) { signaled_ = value; }

 private:
  bool manual_;
  bool signaled_;
};

// Handles are small numbers, so they never collide with addresses and a
// closed handle is recognised as unknown.
struct HandleTable {
  uintptr_t next = 1;
  std::unordered_map<uintptr_t, std::shared_ptr<kernel::TKernelObject>> objects;
};

HandleTable& Handles() {
  static HandleTable t;
  return t;
}

uintptr_t Key(HANDLE h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace

namespace kernel {

HANDLE NewHandle(std::shared_ptr<TKernelObject> Object) {
  std::lock_guard<std::mutex> g(Lock());
  HandleTable& t = Handles();
  uintptr_t key = (t.next++) << 2;
  t.objects.emplace(key, std::move(Object));
  return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<TKernelObject> ObjectOf(HANDLE Handle) {
  HandleTable& t = Handles();
  auto it = t.objects.find(Key(Handle));
  return it == t.objects.end() ? nullptr : it->second;
}

}  // namespace kernel

HANDLE CreateEvent(void*, BOOL ManualReset, BOOL InitialState, const char*) {
  return kernel::NewHandle(std::make_shared<TEventObject>(ManualReset != 0, InitialState != 0));
}

namespace {

BOOL SetEventState(HANDLE Event, bool value) {
  std::lock_guard<std::mutex> g(kernel::Lock());
  auto* e = dynamic_cast<TEventObject*>(kernel::ObjectOf(Event).get());
  if (e == nullptr) return 0;
  e->Set(value);
  if (value) kernel::NotifyAll();
  return 1;
}

}  // namespace

BOOL SetEvent(HANDLE Event) { return SetEventState(Event, true); }
BOOL ResetEvent(HANDLE Event) { return SetEventState(Event, false); }

BOOL CloseHandle(HANDLE Object) {
  std::shared_ptr<kernel::TKernelObject> keep;  // released outside the lock
  std::lock_guard<std::mutex> g(kernel::Lock());
  HandleTable& t = Handles();
  auto it = t.objects.find(Key(Object));
  if (it == t.objects.end()) return 0;
  keep = std::move(it->second);
  t.objects.erase(it);
  return 1;
}

DWORD WaitForSingleObject(HANDLE Object, DWORD TimeoutMs) {
  return WaitForMultipleObjects(1, &Object, 0, TimeoutMs);
}

DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Handles, BOOL WaitAll, DWORD TimeoutMs) {
  if (Count == 0 || Count > MAXIMUM_WAIT_OBJECTS || Handles == nullptr) return WAIT_FAILED;
  std::unique_lock<std::mutex> held(kernel::Lock());
  std::vector<std::shared_ptr<kernel::TKernelObject>> objects(Count);
  for (DWORD i = 0; i < Count; ++i) {
    objects[i] = kernel::ObjectOf(Handles[i]);
    if (!objects[i]) return WAIT_FAILED;
  }
  DWORD index = WAIT_TIMEOUT;
  auto ready = [&] {
    if (WaitAll) {
      for (auto& o : objects)
        if (!o->Signaled()) return false;
      for (auto& o : objects) o->Acquired();
      index = WAIT_OBJECT_0;
      return true;
    }
    for (DWORD i = 0; i < Count; ++i) {
      if (objects[i]->Signaled()) {
        objects[i]->Acquired();
        index = WAIT_OBJECT_0 + i;
        return true;
      }
    }
    return false;
  };
  kernel::Wait(held, TimeoutMs, ready);
  return index;
}

void Sleep(DWORD Milliseconds) {
  if (Milliseconds == 0) {
    sched_yield();
    return;
  }
  std::unique_lock<std::mutex> held(kernel::Lock());
  kernel::Wait(held, Milliseconds, [] { return false; });
}

void InitializeCriticalSection(TRTLCriticalSection& Section) {
  Section.Lock = std::make_unique<std::recursive_mutex>();
}

namespace {

std::recursive_mutex& LockOf(TRTLCriticalSection& Section) {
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
