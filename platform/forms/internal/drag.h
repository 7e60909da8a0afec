// Internal to platform/forms: what the mouse tracking tells the dragging
// when a control goes away.
#pragma once

#include "platform/forms/forms_fwd.h"
#include "platform/rtl/wintypes.h"

namespace plat::forms_internal {

void DragControlDestroyed(TControl* Control);
// The dock site that takes Client with the mouse at Pos (screen), nil for
// none: the latest site whose influence rectangle holds Pos and that
// answers CanDock. Nil too once a site's OnGetSiteInfo freed the site or
// the client.
TWinControl* FindDockSite(TControl* Client, const TPoint& Pos);
// Inverts a frame along R on the screen; a second call restores it.
void InvertDockFrame(const TRect& R);
TRect ControlScreenBounds(TControl* Control);
// Starts a dock drag of a top-level control from a press on its caption.
void BeginCaptionDockDrag(TControl* Control);

}  // namespace plat::forms_internal
