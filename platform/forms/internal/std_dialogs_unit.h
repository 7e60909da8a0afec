// Internal to the forms library: the common dialog classes join and leave
// form streaming with the forms unit.
#pragma once

namespace plat {
void RegisterStandardDialogs();
void UnregisterStandardDialogs();
}  // namespace plat
