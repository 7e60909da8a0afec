// Forward declarations of the image core's classes, for headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace imaging {

class TPxBaseBitmap;
class TPxBitmap;
class TPxMask;
class TPxView;
class TPictorProc;

}  // namespace imaging
