// Drawing is not built yet: this entry point fails with a clear error until
// the painter replaces this file.
#include "gif/gif_common.h"
#include "gif/gif_image.h"

namespace gif {

namespace {
constexpr const char* sDrawingNotBuilt = "GIF drawing is not built yet";
}  // namespace

void TGIFImage::Draw(TCanvas*, const TRect&) { RaiseGIFException(sDrawingNotBuilt); }

}  // namespace gif
