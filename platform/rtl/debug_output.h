// Debugger output: texts for a developer, to standard error or to a sink.
#pragma once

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

}  // namespace plat
