/*
 * Watches the file's folder with inotify for renames into it and counts those that land on the
 * file's name. Count drains all pending events on each call, so the tally accumulates across
 * calls. A failed watch or a lost event makes every later answer -1.
 */
#include "testing/file_replacements.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace ztest {

TFileReplacements::TFileReplacements(const std::string& File) {
  const size_t Slash = File.rfind('/');
  const std::string Folder = Slash == std::string::npos ? "." : File.substr(0, Slash);
  FName = Slash == std::string::npos ? File : File.substr(Slash + 1);
  FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FFd >= 0 && ::inotify_add_watch(FFd, Folder.c_str(), IN_MOVED_TO) < 0) {
    ::close(FFd);
    FFd = -1;
  }
}

TFileReplacements::~TFileReplacements() {
  if (FFd >= 0) ::close(FFd);
}

int TFileReplacements::Count() {
  if (FFd < 0) return -1;
  alignas(inotify_event) char Buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(FFd, Buffer, sizeof Buffer);
    if (n <= 0) break;
    for (ssize_t At = 0; At < n;) {
      inotify_event Event;
      std::memcpy(&Event, Buffer + At, sizeof Event);
      const char* Name = Buffer + At + sizeof(inotify_event);
      if ((Event.mask & IN_Q_OVERFLOW) != 0) FLost = true;
      // Event.len is 0 for events about the folder itself; the name is NUL-terminated, so the
      // comparison matches the exact name only.
      if (Event.len > 0 && FName == Name) ++FCount;
      At += ssize_t(sizeof(inotify_event) + Event.len);
    }
  }
  return FLost ? -1 : FCount;
}

}  // namespace ztest
