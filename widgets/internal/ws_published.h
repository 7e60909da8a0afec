// Internal to the widget set: the names form descriptions use for its
// enumerations, and the registration of its classes for form streaming
// (made by the widget set's unit).
#pragma once

#include "platform/rtl/published.h"

namespace widgets::internal {

extern const plat::TEnumInfo FrameStyleInfo;    // TFrameStyle: fsNone .. fsFlatBold
extern const plat::TEnumInfo FrameStyleExInfo;  // TFrameStyleEx
extern const plat::TEnumInfo SideInfo;          // the members of TSides
extern const plat::TEnumInfo FramingPreferenceInfo;

void RegisterWidgetClasses();
void UnregisterWidgetClasses();
// The edits' and the combo box's share of the two (ws_published_edits.cpp).
void RegisterEditClasses();
void UnregisterEditClasses();

}  // namespace widgets::internal
