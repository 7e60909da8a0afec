// The safe save: a file is replaced only by a complete new version.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/streams.h"

namespace plat {

// Calls Write with a stream on a new temporary file in FileName's folder,
// flushes it to the disk and renames it over FileName. On any failure (an
// exception from Write, a short write even when Write ignored the count, a
// full disk, a failed flush or rename) the temporary file is removed,
// FileName is left as it was, and the failure is raised: EWriteError naming
// FileName and the system's reason for a failed write (also when the writer
// raised its own exception after it) or flush, EFCreateError (naming
// FileName) when the temporary file cannot be created or renamed, else the
// writer's own exception. A
// replaced file keeps its permissions; a symbolic link is followed and
// stays a link.
void SafeSaveToFile(const std::string& FileName, const std::function<void(TStream& Out)>& Write);

}  // namespace plat
