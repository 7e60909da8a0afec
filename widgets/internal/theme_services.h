// Internal to the widget set: freeing the shared theme services at
// shutdown (the window's procedure restored if the window is still there,
// the handles closed, the library released).
#pragma once

namespace widgets::internal {

void FreeThemeServices();

}  // namespace widgets::internal
