// Whole-file reading and writing (with the raster codecs) and drawing are
// not built yet: these entry points fail with a clear error until the file
// reader and writer and the painter replace this file.
#include "gif/gif_common.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"

namespace gif {

namespace {
constexpr const char* sFileIONotBuilt = "GIF file input and output is not built yet";
constexpr const char* sDrawingNotBuilt = "GIF drawing is not built yet";
}  // namespace

void TGIFHeader::SaveToStream(TStream*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFHeader::LoadFromStream(TStream*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFSubImage::SaveToStream(TStream*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFSubImage::LoadFromStream(TStream*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFImageList::LoadFromStream(TStream*, TObject*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFImage::LoadFromStream(TStream*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFImage::SaveToStream(TStream*) { RaiseGIFException(sFileIONotBuilt); }
void TGIFImage::Draw(TCanvas*, const TRect&) { RaiseGIFException(sDrawingNotBuilt); }

}  // namespace gif
