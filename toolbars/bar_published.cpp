// The published properties of the framework's streamed classes, registered
// with the platform's form streaming at start-up.
#include "platform/rtl/published.h"
#include "toolbars/internal/globals.h"

namespace toolbars::internal {

using namespace plat;

void RegisterPublished() {}

void UnregisterPublished() {}

}  // namespace toolbars::internal
