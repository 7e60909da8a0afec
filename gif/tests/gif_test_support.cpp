#include "gif/tests/gif_test_support.h"

namespace giftest {
PLAT_IMPLEMENT_CLASS(TFakeRendering, TGraphic, nullptr)
}  // namespace giftest
