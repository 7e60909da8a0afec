// Internal to the widget set: the texts the tab control and the page
// control raise, defined once for their several files.
#pragma once

namespace widgets::internal {

inline constexpr const char* sErrorSavingDC = "Error saving device context";
inline constexpr const char* sErrorRestoringDC = "Error restoring device context";
inline constexpr const char* sErrorCreatingRegion = "Error creating region";
inline constexpr const char* sBadTabPointCount = "Incorrect number of points in tab shape";
inline constexpr const char* sBadRegionCacheCapacity =
    "Capacity must be -1 (to cache all regions) or > 0";
inline constexpr const char* sPageIndexError =
    "%d is an invalid PageIndex value. PageIndex must be between 0 and %d";
inline constexpr const char* sCantChangePageVisible =
    "You cannot change the Visible property of a page";

}  // namespace widgets::internal
