// Forward declarations of the class framework's visual classes, for headers
// of any library that name them only by pointer or reference.
#pragma once

namespace plat {

class TControl;
class TWinControl;
class TSizeConstraints;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;
class TCustomImageList;
class TImage;
class TTimer;

}  // namespace plat
