// Forward declarations of the views' classes, for headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace imaging {

class TPictorView;
class TPictor;

}  // namespace imaging
