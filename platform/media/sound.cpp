// Sounds: handed to the recorder, never played.
#include "platform/media/sound.h"
#include "platform/rtl/never_destroyed.h"

#include <mutex>

namespace plat {

namespace {
// Holds one recorder, shared under a lock, in never-destroyed storage. PlaySound copies it under
// the lock and calls the copy once the lock is released, so a recorder may call SetSoundRecorder
// without deadlock.
TNeverDestroyed<std::mutex> gRecorderLock;
TNeverDestroyed<TSoundRecorder> gRecorderHeld;
TSoundRecorder& gRecorder = *gRecorderHeld;
}  // namespace

BOOL PlaySound(const char* pszSound, HMODULE hmod, DWORD fdwSound) {
  TSoundRecorder recorder;
  {
    std::lock_guard<std::mutex> guard(gRecorderLock);
    recorder = gRecorder;
  }
  // A null name also goes to the recorder as empty.
  if (recorder) recorder((pszSound && !(fdwSound & SND_MEMORY)) ? pszSound : "", fdwSound);
  return TRUE;
}

TSoundRecorder SetSoundRecorder(TSoundRecorder recorder) {
  std::lock_guard<std::mutex> guard(gRecorderLock);
  std::swap(gRecorder, recorder);
  return recorder;
}

}  // namespace plat
