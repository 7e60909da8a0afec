// The controls unit: registers the classes form descriptions create and the
// published properties they read and write.
#include "platform/forms/actions.h"
#include "platform/forms/controls.h"
#include "platform/forms/menus.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/published.h"

namespace plat {

// Type information for TCursor values. StartControls registers the cursor names from CursorNames
// against it, StopControls unregisters them, and the Cursor and DragCursor properties of TControl
// read and write through it.
const TIntegerInfo CursorInfo{"TCursor"};

namespace {

// The names of the TAlign values, each spelled as its enumerator. The Align property of TControl
// reads and writes through this list, with alNone passed after the accessors.
const TEnumInfo AlignInfo{"TAlign",
                          {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient",
                           "alCustom"}};
// Used by the Anchors property as a set, not a single value. The Anchors property passes {akLeft,
// akTop} after its accessors.
const TEnumInfo AnchorsInfo{"TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"}};
const TEnumInfo DragModeInfo{"TDragMode", {"dmManual", "dmAutomatic"}};
const TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
const TEnumInfo FontPitchInfo{"TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}};

// Pairs each cursor constant with the identifier that spells it. The list is built anew on each
// call and returned by value, and is only handed to RegisterIntegerConsts under CursorInfo.
std::vector<TIdentMapEntry> CursorNames() {
  return {
      {crDefault, "crDefault"},
      {crNone, "crNone"},
      {crArrow, "crArrow"},
      {crCross, "crCross"},
      {crIBeam, "crIBeam"},
      {crSizeNESW, "crSizeNESW"},
      {crSizeNS, "crSizeNS"},
      {crSizeNWSE, "crSizeNWSE"},
      {crSizeWE, "crSizeWE"},
      {crUpArrow, "crUpArrow"},
      {crHourGlass, "crHourGlass"},
      {crDrag, "crDrag"},
      {crNoDrop, "crNoDrop"},
      {crHSplit, "crHSplit"},
      {crVSplit, "crVSplit"},
      {crMultiDrag, "crMultiDrag"},
      {crSQLWait, "crSQLWait"},
      {crNo, "crNo"},
      {crAppStart, "crAppStart"},
      {crHelp, "crHelp"},
      {crHandPoint, "crHandPoint"},
      {crSizeAll, "crSizeAll"},
      {crSize, "crSize"},
  };
}

// Registers, in order, the cursor names, then the published properties of TFont, TSizeConstraints,
// TControl, TWinControl and TPopupMenu, and last four classes. StopControls undoes each of these
// steps in reverse order. A value given after a property's getter and setter is passed along with
// it; properties such as Height and Name on TFont get none.
void StartControls() {
  RegisterIntegerConsts(CursorInfo, CursorNames());
  // Font Color goes through ColorInfo, so colours are written with their names where one exists.
  // Charset passes 1 and Color passes clWindowText after their accessors.
  RegisterProperties(TFont::StaticClass(),
                     {
                         IntegerProperty<TFont>("Charset", &TFont::GetCharset, &TFont::SetCharset, 1),
                         IntegerProperty<TFont>("Color", ColorInfo, &TFont::GetColor, &TFont::SetColor, clWindowText),
                         IntegerProperty<TFont>("Height", &TFont::GetHeight, &TFont::SetHeight),
                         StringProperty<TFont>("Name", &TFont::GetName, &TFont::SetName),
                         EnumProperty<TFont, TFontPitch>("Pitch", FontPitchInfo, &TFont::GetPitch,
                                                         &TFont::SetPitch, fpDefault),
                         SetProperty<TFont, TFontStyle>("Style", FontStyleInfo, &TFont::GetStyle,
                                                        &TFont::SetStyle, TFontStyles{}),
                     });
  // All four limits pass 0 after their accessors.
  RegisterProperties(
      TSizeConstraints::StaticClass(),
      {
          IntegerProperty<TSizeConstraints>("MaxHeight", &TSizeConstraints::GetMaxHeight,
                                            &TSizeConstraints::SetMaxHeight, 0),
          IntegerProperty<TSizeConstraints>("MaxWidth", &TSizeConstraints::GetMaxWidth,
                                            &TSizeConstraints::SetMaxWidth, 0),
          IntegerProperty<TSizeConstraints>("MinHeight", &TSizeConstraints::GetMinHeight,
                                            &TSizeConstraints::SetMinHeight, 0),
          IntegerProperty<TSizeConstraints>("MinWidth", &TSizeConstraints::GetMinWidth,
                                            &TSizeConstraints::SetMinWidth, 0),
      });
  // Color, Font and ShowHint use StoredWhen: each is stored only while its Parent flag
  // (ParentColor, ParentFont, ParentShowHint) is false. Each Parent flag itself passes true. The
  // lambdas cast the TObject to TControl because these properties are registered on the TControl
  // class. The On* entries bind to the event members of TControl.
  RegisterProperties(
      TControl::StaticClass(),
      {
          IntegerProperty<TControl>("Left", &TControl::GetLeft, &TControl::SetLeft),
          IntegerProperty<TControl>("Top", &TControl::GetTop, &TControl::SetTop),
          IntegerProperty<TControl>("Width", &TControl::GetWidth, &TControl::SetWidth),
          IntegerProperty<TControl>("Height", &TControl::GetHeight, &TControl::SetHeight),
          EnumProperty<TControl, TAlign>("Align", AlignInfo, &TControl::GetAlign,
                                         &TControl::SetAlign, alNone),
          SetProperty<TControl, TAnchorKind>("Anchors", AnchorsInfo, &TControl::GetAnchors,
                                             &TControl::SetAnchors, TAnchors{akLeft, akTop}),
          ClassProperty<TControl, TSizeConstraints>("Constraints", &TControl::GetConstraints,
                                                    &TControl::SetConstraints),
          BooleanProperty<TControl>("AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize,
                                    false),
          StringProperty<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption),
          IntegerProperty<TControl>("Color", ColorInfo, &TControl::GetColor, &TControl::SetColor)
              .StoredWhen([](TObject* I) { return !static_cast<TControl*>(I)->GetParentColor(); }),
          BooleanProperty<TControl>("ParentColor", &TControl::GetParentColor,
                                    &TControl::SetParentColor, true),
          ClassProperty<TControl, TFont>("Font", &TControl::GetFont, &TControl::SetFont)
              .StoredWhen([](TObject* I) { return !static_cast<TControl*>(I)->GetParentFont(); }),
          BooleanProperty<TControl>("ParentFont", &TControl::GetParentFont,
                                    &TControl::SetParentFont, true),
          StringProperty<TControl>("Hint", &TControl::GetHint, &TControl::SetHint),
          BooleanProperty<TControl>("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint)
              .StoredWhen(
                  [](TObject* I) { return !static_cast<TControl*>(I)->GetParentShowHint(); }),
          BooleanProperty<TControl>("ParentShowHint", &TControl::GetParentShowHint,
                                    &TControl::SetParentShowHint, true),
          IntegerProperty<TControl>("Cursor", CursorInfo, &TControl::GetCursor, &TControl::SetCursor,
                                    crDefault),
          ComponentProperty<TControl, TPopupMenu>("PopupMenu", &TControl::GetPopupMenu,
                                                  &TControl::SetPopupMenu),
          IntegerProperty<TControl>("Tag", &TControl::GetTag, &TControl::SetTag, 0),
          ComponentProperty<TControl, TBasicAction>("Action", &TControl::GetAction,
                                                    &TControl::SetAction),
          BooleanProperty<TControl>("Visible", &TControl::GetVisible, &TControl::SetVisible, true),
          BooleanProperty<TControl>("Enabled", &TControl::GetEnabled, &TControl::SetEnabled, true),
          EnumProperty<TControl, TDragMode>("DragMode", DragModeInfo, &TControl::GetDragMode,
                                            &TControl::SetDragMode, dmManual),
          IntegerProperty<TControl>("DragCursor", CursorInfo, &TControl::GetDragCursor,
                                    &TControl::SetDragCursor, crDrag),
          EventProperty<TControl>("OnClick", &TControl::OnClick),
          EventProperty<TControl>("OnDblClick", &TControl::OnDblClick),
          EventProperty<TControl>("OnResize", &TControl::OnResize),
          EventProperty<TControl>("OnMouseDown", &TControl::OnMouseDown),
          EventProperty<TControl>("OnMouseMove", &TControl::OnMouseMove),
          EventProperty<TControl>("OnMouseUp", &TControl::OnMouseUp),
          EventProperty<TControl>("OnMouseWheel", &TControl::OnMouseWheel),
          EventProperty<TControl>("OnMouseWheelDown", &TControl::OnMouseWheelDown),
          EventProperty<TControl>("OnMouseWheelUp", &TControl::OnMouseWheelUp),
          EventProperty<TControl>("OnContextPopup", &TControl::OnContextPopup),
          EventProperty<TControl>("OnDragOver", &TControl::OnDragOver),
          EventProperty<TControl>("OnDragDrop", &TControl::OnDragDrop),
          EventProperty<TControl>("OnStartDrag", &TControl::OnStartDrag),
          EventProperty<TControl>("OnEndDrag", &TControl::OnEndDrag),
      });
  // TabOrder passes -1 and TabStop passes false. Ctl3D follows the same rule as Color on TControl:
  // it is stored only while ParentCtl3D is false.
  RegisterProperties(
      TWinControl::StaticClass(),
      {
          IntegerProperty<TWinControl>("TabOrder", &TWinControl::GetTabOrder,
                                       &TWinControl::SetTabOrder, -1),
          BooleanProperty<TWinControl>("TabStop", &TWinControl::GetTabStop,
                                       &TWinControl::SetTabStop, false),
          BooleanProperty<TWinControl>("Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D)
              .StoredWhen(
                  [](TObject* I) { return !static_cast<TWinControl*>(I)->GetParentCtl3D(); }),
          BooleanProperty<TWinControl>("ParentCtl3D", &TWinControl::GetParentCtl3D,
                                       &TWinControl::SetParentCtl3D, true),
          EventProperty<TWinControl>("OnKeyDown", &TWinControl::OnKeyDown),
          EventProperty<TWinControl>("OnKeyPress", &TWinControl::OnKeyPress),
          EventProperty<TWinControl>("OnKeyUp", &TWinControl::OnKeyUp),
          EventProperty<TWinControl>("OnEnter", &TWinControl::OnEnter),
          EventProperty<TWinControl>("OnExit", &TWinControl::OnExit),
      });
  // AutoPopup passes true. OnPopup binds to the event member of the popup menu.
  RegisterProperties(TPopupMenu::StaticClass(),
                     {
                         BooleanProperty<TPopupMenu>("AutoPopup", &TPopupMenu::GetAutoPopup,
                                                     &TPopupMenu::SetAutoPopup, true),
                         EventProperty<TPopupMenu>("OnPopup", &TPopupMenu::OnPopup),
                     });
  // Only these four classes are registered by name. TControl, TFont and TSizeConstraints get
  // published properties above but are not registered as classes here.
  RegisterClass(TWinControl::StaticClass());
  RegisterClass(TGraphicControl::StaticClass());
  RegisterClass(TCustomControl::StaticClass());
  RegisterClass(TPopupMenu::StaticClass());
}

// Undoes StartControls. The integer constants go first, then the four classes in the reverse of
// the order in which they were registered.
void StopControls() {
  UnRegisterIntegerConsts(CursorInfo);
  UnRegisterClass(TPopupMenu::StaticClass());
  UnRegisterClass(TCustomControl::StaticClass());
  UnRegisterClass(TGraphicControl::StaticClass());
  UnRegisterClass(TWinControl::StaticClass());
  // Removes the published properties of the five classes in the reverse of the order in which
  // StartControls registered them.
  for (TClass C : {TPopupMenu::StaticClass(), TWinControl::StaticClass(),
                   TControl::StaticClass(), TSizeConstraints::StaticClass(),
                   TFont::StaticClass()})
    UnRegisterPublished(C);
}

}  // namespace

// The unit is a function-local static, built on the first call; every call returns the same
// pointer. It names GraphicsUnit as its one dependency and StartControls and StopControls as its
// start and stop steps.
const TUnitInfo* ControlsUnit() {
  static const TUnitInfo Unit{"Controls", {GraphicsUnit()}, &StartControls, &StopControls};
  return &Unit;
}

}  // namespace plat
