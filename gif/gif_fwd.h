// Forward declarations of the GIF library's classes, for headers that name
// them only by pointer or reference.
#pragma once

namespace gif {

class TGIFItem;
class TGIFList;
class TGIFImageList;
class TGIFExtensionList;
class TGIFImage;
class TGIFPainter;
class TGIFHeader;
class TGIFSubImage;
class TGIFTrailer;
class TGIFColorMap;
class TGIFGlobalColorMap;
class TGIFLocalColorMap;
class TGIFExtension;
class TGIFGraphicControlExtension;
class TGIFTextExtension;
class TGIFCommentExtension;
class TGIFApplicationExtension;
class TDIB;
class TColorQuantizer;
class TColorLookup;
class TDitherEngine;
class TColorMapOptimizer;

}  // namespace gif
