// Forward declarations of the picture classes, for headers of any library
// that name them only by pointer or reference.
#pragma once

namespace plat {

class TCanvas;
class TGraphic;
class TBitmap;
class TBitmapCanvas;
class TGraphicsObject;
class TFont;
class TPen;
class TBrush;
class TPicture;

}  // namespace plat
