// Types shared by the picture classes: colour values and the progress
// notification of long graphic operations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/system.h"
#include "platform/rtl/wintypes.h"

namespace plat {

// 0x00BBGGRR for a plain colour; 0x80000000 | index for a system colour.
using TColor = int32_t;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

// Sender may be the graphic or a part of it (a frame of an animation).
using TProgressEvent = TEvent<void(TObject* Sender, TProgressStage Stage, Byte PercentDone,
                                   bool RedrawNow, const TRect& R, const std::string& Msg)>;

}  // namespace plat
