// Debugger output: texts for a developer, to standard error or to a sink;
// and where exceptions go that no caller is left to take.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/rtl/wintypes.h"

namespace plat {

// Debugger output. Each text goes to standard error as one line, or to the
// sink when one is installed (tests install one to see the texts).
using TDebugOutputSink = std::function<void(const std::string& Text)>;
void OutputDebugString(const std::string& Text);
inline void OutputDebugStringA(const std::string& Text) { OutputDebugString(Text); }
// Installs Sink (an empty one restores standard error) and returns the
// previous sink.
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink);

// An exception that no caller is left to take (a worker's failure reported
// on the main thread after its work ended) goes to the application's
// handler. The forms layer installs its own; until then the exception's
// message goes to the debugger output.
using TApplicationExceptionHandler = std::function<void(std::exception_ptr Error)>;
void HandleApplicationException(std::exception_ptr Error);
// Installs Handler (an empty one restores the default) and returns the
// previous one.
TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler Handler);

}  // namespace plat
