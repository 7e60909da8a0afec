// Forward declarations of the image input/output library's classes, for
// headers of other libraries that name them only by pointer or reference.
#pragma once

namespace imaging {

class TPictorIO;
class TIOParamsVals;

}  // namespace imaging
