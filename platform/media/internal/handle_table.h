// Internal to the media library: handles as table keys, never addresses.
// A stale or foreign handle finds nothing, releasing one twice is harmless,
// and a handle of one kind is refused where another is expected.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "platform/rtl/wintypes.h"

namespace plat {

class THandleTable {
 public:
  template <class T>
  void* Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> guard(FLock);
    FNext += 16;
    FEntries[FNext] = TEntry{std::move(object), &typeid(T), 1};
    return reinterpret_cast<void*>(FNext);
  }

  template <class T>
  std::shared_ptr<T> Find(const void* handle) {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FEntries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == FEntries.end() || *it->second.Type != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(it->second.Object);
  }

  // Drops one reference; the entry goes with the last. Returns the
  // references left (0 also for a handle that is not there).
  template <class T>
  ULONG Release(const void* handle) {
    std::shared_ptr<void> last;  // freed outside the lock
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FEntries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == FEntries.end() || *it->second.Type != typeid(T)) return 0;
    const ULONG left = --it->second.Refs;
    if (left == 0) {
      last = std::move(it->second.Object);
      FEntries.erase(it);
    }
    return left;
  }

  // Removes the handle whatever its references; false when it is not
  // there or of another kind.
  template <class T>
  bool Remove(const void* handle) {
    std::shared_ptr<void> last;
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FEntries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == FEntries.end() || *it->second.Type != typeid(T)) return false;
    last = std::move(it->second.Object);
    FEntries.erase(it);
    return true;
  }

  size_t Count() {
    std::lock_guard<std::mutex> guard(FLock);
    return FEntries.size();
  }

 private:
  struct TEntry {
    std::shared_ptr<void> Object;
    const std::type_info* Type = nullptr;
    ULONG Refs = 0;
  };
  std::mutex FLock;
  std::unordered_map<uintptr_t, TEntry> FEntries;
  uintptr_t FNext = 0x10000;
};

}  // namespace plat
