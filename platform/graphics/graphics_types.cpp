/*
 * Turns a system colour into its plain table colour; other values pass unchanged.
 */
#include "platform/graphics/graphics_types.h"

#include "platform/gdi/gdi.h"

namespace plat {

TColor ColorToRGB(TColor Color) {
  if (Color < 0) return static_cast<TColor>(GetSysColor(Color & 0xFF));
  return Color;
}

}  // namespace plat
