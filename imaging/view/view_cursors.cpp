// The views' cursors, found by their resource names.
#include "imaging/view/internal/view_cursors.h"

#include <iterator>

#include "imaging/view/pictor_view.h"
#include "platform/forms/forms.h"
#include "platform/rtl/resources.h"
#include "platform/user/nonclient.h"

namespace imaging {

namespace {

// In the order of their numbers, crPxZoomOut first.
constexpr const char* kNames[] = {"ZOOMMENO", "ZOOMPIU", "CROCE",   "GOMMA",   "MANO",    "PENNA",
                                  "CROCE1",   "CROCE3",  "MOVE2",   "MOVEY",   "MOVE1",   "MOVEX",
                                  "MOVE",     "CROCE3+", "CROCE3-", "CROCE2",  "CROCE2+", "CROCE2-"};
static_assert(std::size(kNames) == crPxCross2Minus - crPxZoomOut + 1);

}  // namespace

void LoadViewCursors() {
  if (Screen == nullptr) return;
  for (int i = 0; i < int(std::size(kNames)); ++i)
    if (HCURSOR Cursor = LoadCursor(HInstance, kNames[i])) Screen->SetCursors(crPxZoomOut + i, Cursor);
}

}  // namespace imaging
