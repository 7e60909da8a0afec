// Forward declarations of the class framework's visual classes, for headers
// of any library that name them only by pointer or reference.
#pragma once

#include <cstdint>

#include "platform/rtl/sets.h"

namespace plat {

class TControl;
class TWinControl;
class TCustomControl;
class TCustomForm;
class TForm;
class TSizeConstraints;
class TPopupMenu;
class TBasicAction;
class TBasicActionLink;
class TActionLink;
class TCustomAction;
class TControlActionLink;
class TCustomImageList;
class TChangeLink;
class TImage;
class TTimer;
class TDragDockObject;
class TDockTree;
// Standard controls and dialogs.
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TProgressBar;
class TSpeedButton;
class TTabSheet;
class TTrackBar;
class TUpDown;
class TShape;
class TStatusBar;
class TListItem;
class TOpenDialog;
class TSaveDialog;

// The shift state of key and mouse events (controls.h holds the values).
enum TShiftStateItem : uint8_t;
using TShiftState = TSet<TShiftStateItem>;

}  // namespace plat
