// The glyph button base, the radio button and the check box.
#include "widgets/ws_rad_chk.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_grafx.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

// Registers the five classes with their bases. The three concrete controls get a NewComponent
// factory; the abstract glyph base and the action link get nullptr.
PLAT_IMPLEMENT_CLASS(TWsCustomGlyphButton, TWsCustomButton, nullptr)
PLAT_IMPLEMENT_CLASS(TWsRadioButton, TWsCustomGlyphButton, &NewComponent<TWsRadioButton>)
PLAT_IMPLEMENT_CLASS(TWsCustomCheckBox, TWsCustomGlyphButton, &NewComponent<TWsCustomCheckBox>)
PLAT_IMPLEMENT_CLASS(TWsCheckBox, TWsCustomCheckBox, &NewComponent<TWsCheckBox>)
PLAT_IMPLEMENT_CLASS(TWsCheckedActionLink, TControlActionLink, nullptr)

namespace {

// SafeColor compares colours through this so both sides are in COLORREF form. clGray is the
// exception: it is cast directly.
COLORREF Plain(TColor Color) { return COLORREF(ColorToRGB(Color)); }

}  // namespace

// --- TWsCustomGlyphButton ------------------------------------------------------------

TWsCustomGlyphButton::TWsCustomGlyphButton(TComponent* AOwner)
    : TWsCustomButton(AOwner), FFrameColor(clBtnShadow), FDisabledColor(clBtnFace) {
  FControlStyle.Include(csSetCaption);
  FControlStyle.Include(csReplicatable);
  // The strip is owned here and deleted in the destructor. Its OnChange runs CustomGlyphsChanged,
  // so any change to the strip re-sizes the glyph and marks the background cache stale.
  FCustomGlyphs = new TBitmap;
  FCustomGlyphs->OnChange = TNotifyEvent(this, &TWsCustomGlyphButton::CustomGlyphsChanged);
  FBackground = new TBitmap;
  FBackground->SetPixelFormat(pf24bit);
  // The colour is set to clWindow before ParentColor is turned on.
  SetColor(clWindow);
  SetParentColor(true);
}

TWsCustomGlyphButton::~TWsCustomGlyphButton() {
  // The controller link is released before the bitmaps are deleted.
  FFrameLink.Release(this);
  delete FBackground;
  delete FCustomGlyphs;
}

void TWsCustomGlyphButton::ApplyFrameController() {
  TWsFrameController* Controller = FFrameLink.Get();
  // With no controller, or one whose frames are hidden, FrameColor and DisabledColor keep whatever
  // was set directly.
  if (Controller == nullptr || !Controller->GetFrameVisible()) return;
  FFrameColor = Controller->GetFrameColor();
  FDisabledColor = Controller->GetDisabledColor();
  Invalidate();
}

TColor TWsCustomGlyphButton::SafeColor(TColor Color) {
  const COLORREF c = Plain(Color);
  // Only a colour equal to one of the three mask colours is changed. Any other colour comes back
  // as passed, system colours included.
  if (c != Plain(FTransparentColor) && c != Plain(FWinMaskColor) && c != COLORREF(clGray))
    return Color;
  // One step of red without a carry into green.
  const Byte Red = GetRValue(c) == 255 ? 254 : Byte(GetRValue(c) + 1);
  // Example: a colour matching WinMaskColor with red 40 comes back with red 41. One with red 255
  // comes back with red 254, so green and blue never change and the result can't hit the mask it
  // was moved off.
  return TColor(RGB(Red, GetGValue(c), GetBValue(c)));
}

// Each generated setter returns early on an equal value and invalidates only on a real change.
// None of them marks the background cache stale.
#define WS_GLYPH_SETTER(Name, Type)                  \
  void TWsCustomGlyphButton::Set##Name(Type Value) { \
    if (Value == F##Name) return;                    \
    F##Name = Value;                                 \
    Invalidate();                                    \
  }
WS_GLYPH_SETTER(FrameColor, TColor)
WS_GLYPH_SETTER(DisabledColor, TColor)
WS_GLYPH_SETTER(TransparentColor, TColor)
WS_GLYPH_SETTER(WinMaskColor, TColor)
WS_GLYPH_SETTER(Alignment, TAlignment)
#undef WS_GLYPH_SETTER

void TWsCustomGlyphButton::SetTransparent(bool Value) {
  TWsCustomButton::SetTransparent(Value);
  // The cached background is either a copy of the parent or a plain fill, so switching Transparent
  // makes it wrong until the next Paint rebuilds it.
  FBackgroundStale = true;
}

void TWsCustomGlyphButton::SetFrameController(TWsFrameController* Value) {
  FFrameLink.Set(this, Value);
}

void TWsCustomGlyphButton::Notification(TComponent* AComponent, TOperation Operation) {
  TWsCustomButton::Notification(AComponent, Operation);
  // Lets the link drop a frame controller that is being removed.
  FFrameLink.Removed(AComponent, Operation);
}

// The value is assigned into the owned strip, not taken over. Any OnChange the assignment raises
// reaches CustomGlyphsChanged.
void TWsCustomGlyphButton::SetCustomGlyphs(TBitmap* Value) { FCustomGlyphs->Assign(Value); }

void TWsCustomGlyphButton::UpdateGlyphSize() {
  if (FUseCustomGlyphs) {
    // Pictures of Width div NumStates; what is left over is not used.
    FGlyphWidth = FNumStates > 0 ? FCustomGlyphs->GetWidth() / FNumStates : 0;
    FGlyphHeight = FCustomGlyphs->GetHeight();
  } else {
    // Built-in glyphs (style, template or frame control) are always 13 x 13.
    FGlyphWidth = FGlyphHeight = 13;
  }
}

void TWsCustomGlyphButton::SetUseCustomGlyphs(bool Value) {
  if (Value == FUseCustomGlyphs) return;
  FUseCustomGlyphs = Value;
  UpdateGlyphSize();
  Invalidate();
}

void TWsCustomGlyphButton::CustomGlyphsChanged(TObject* Sender) {
  // Loading a non-empty strip turns custom glyphs on, and emptying it turns them off. This
  // overrides an earlier SetUseCustomGlyphs call.
  FUseCustomGlyphs = !FCustomGlyphs->GetEmpty();
  UpdateGlyphSize();
  FBackgroundStale = true;
  Invalidate();
}

TRect TWsCustomGlyphButton::GlyphRect() {
  // With taRightJustify the glyph sits at the left edge (x = 0). Otherwise it sits flush with the
  // right edge.
  const Integer x = FAlignment == taRightJustify ? 0 : GetWidth() - FGlyphWidth;
  Integer y = 2;
  // The glyph is 2 pixels below the top by default. Example with height 21 and glyph 13: avCenter
  // gives y = 4, avBottom gives 21 - 13 - 2 = 6.
  if (GetAlignmentVertical() == avCenter) y = (GetHeight() - FGlyphHeight) / 2;
  if (GetAlignmentVertical() == avBottom) y = GetHeight() - FGlyphHeight - 2;
  return Bounds(x, y, FGlyphWidth, FGlyphHeight);
}

void TWsCustomGlyphButton::HotColors(TColor& Light, TColor& Dark, TColor& PressedBack) {
  // Without full colour every hot shade collapses to clWindow, so hover and press look like the
  // plain state.
  if (!ScreenHasFullColor()) {
    Light = Dark = PressedBack = clWindow;
    return;
  }
  if (GetHotTrackColorType() == htctComplement) {
    const Integer h = HueOfColor(GetHotTrackColor());
    // The hue is rotated by half of 240. Example: hue 40 gives 160, and hue 200 gives 80.
    // Saturation 220 and luminance 180 are then fixed for the light shade.
    Light = Hsl240ToRgb(Byte(h < 120 ? h + 120 : h - 120), 220, 180);
    Dark = DarkenColorBy(Light, 30);
  } else {
    Light = LightenColorBy(GetHotTrackColor(), 30);
    Dark = DarkenColorBy(GetHotTrackColor(), 30);
  }
  PressedBack = DarkenColorBy(clWindow, 20);
}

void TWsCustomGlyphButton::LoadTemplate(TBitmap* Bitmap, const char* ResName,
                                        const std::vector<TColor>& OldColors,
                                        const std::vector<TColor>& NewColors) {
  // OldColors[i] is mapped to NewColors[i], position by position. The callers keep both lists in
  // the same key order.
  HBITMAP Mapped = CreateMappedRes(HInstance, ResName, OldColors, NewColors);
  if (Mapped == nullptr) {
    // No template: nothing but the transparent colour.
    Bitmap->GetCanvas()->GetBrush()->SetColor(FTransparentColor);
    Bitmap->GetCanvas()->FillRect(Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()));
    return;
  }
  TBitmap Template;
  Template.SetHandle(Mapped);
  // The template is drawn at (0, 0) over the bitmap DrawGlyph already sized to the glyph
  // rectangle.
  Bitmap->GetCanvas()->Draw(0, 0, &Template);
}

void TWsCustomGlyphButton::FrameControlGlyph(TBitmap* Bitmap, UINT State) {
  TCanvas* c = Bitmap->GetCanvas();
  c->GetBrush()->SetColor(FTransparentColor);
  RECT R = Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight());
  c->FillRect(R);
  // Changing and Changed bracket the raw GDI call on the canvas handle, so the canvas is told its
  // surface was drawn on outside its own methods.
  c->Changing();
  DrawFrameControl(c->GetHandle(), &R, DFC_BUTTON, State);
  c->Changed();
}

void TWsCustomGlyphButton::StyledGlyph(TBitmap* Bitmap, Integer Detail, bool OverParent) {
  TCanvas* c = Bitmap->GetCanvas();
  const TRect R = Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight());
  // The control colour goes down first, so any part the theme leaves unpainted shows Color.
  c->GetBrush()->SetColor(GetColor());
  c->FillRect(R);
  TThemeServices* Services = SharedThemeServices();
  const TThemePartDetails Part = TThemeServices::ResolvePart(teButton, Detail);
  // The check box passes OverParent true and the radio button false. The parent backdrop also
  // needs a window handle.
  if (OverParent && HandleAllocated())
    Services->PaintParentBackdrop(GetHandle(), c->GetHandle(), &Part, true, &R);
  Services->PaintPart(c->GetHandle(), Part, R);
}

void TWsCustomGlyphButton::CopyGlyphFrame(Integer Index, TBitmap* Bitmap, Integer Height,
                                          Integer Width, TBitmap* Strip) {
  Bitmap->SetSize(Width, Height);
  if (Width <= 0 || Height <= 0) return;
  // A picture past the strip's end is the first one.
  if ((Index + 1) * Width > Strip->GetWidth()) Index = 0;
  // A strip narrower or shorter than one picture leaves Bitmap sized but not copied into.
  if (Width > Strip->GetWidth() || Height > Strip->GetHeight()) return;
  Bitmap->GetCanvas()->CopyRect(Rect(0, 0, Width, Height), Strip->GetCanvas(),
                                Rect(Index * Width, 0, (Index + 1) * Width, Height));
}

void TWsCustomGlyphButton::DrawGlyph(TCanvas* Canvas) {
  const TRect G = GlyphRect();
  const Integer W = G.Width(), H = G.Height();
  // A zero or negative glyph size, for example NumStates 0 with custom glyphs, draws nothing.
  if (W <= 0 || H <= 0) return;
  auto Make = [W, H](TBitmap& B) {
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
  };
  TBitmap Glyph;
  Make(Glyph);
  SelectGlyph(&Glyph);
  // SelectGlyph may resize the bitmap. Any size other than the glyph rectangle's skips drawing
  // rather than stretching.
  if (Glyph.GetWidth() != W || Glyph.GetHeight() != H) return;
  const TRect All = Rect(0, 0, W, H);
  TBitmap Work;
  Make(Work);
  // When transparent, the background already on the off-screen canvas under the glyph is copied
  // first. Glyph pixels in the key colour then leave it showing. Styled glyphs are keyed on
  // clBtnFace instead of TransparentColor.
  if (GetTransparent()) {
    Work.GetCanvas()->CopyRect(All, Canvas, G);
    BlitTransparentStretched(Work.GetCanvas(), &Glyph, All, All,
                             Styled() ? clBtnFace : FTransparentColor);
  } else {
    Work.GetCanvas()->GetBrush()->SetColor(GetColor());
    // When opaque, BrushCopy puts the control colour wherever the glyph has TransparentColor.
    Work.GetCanvas()->BrushCopy(All, &Glyph, All, FTransparentColor);
  }
  TBitmap Second;
  Make(Second);
  Second.GetCanvas()->GetBrush()->SetColor(clWindow);
  // Second key step: WinMaskColor pixels become clWindow. SafeColor keeps painted colours off this
  // key.
  Second.GetCanvas()->BrushCopy(All, &Work, All, FWinMaskColor);
  TBitmap Third;
  Make(Third);
  // Third key step: clGreen pixels become FrameColor mixed (weight 128) with the off-screen
  // canvas's top-left pixel, which is the cached background's corner.
  Third.GetCanvas()->GetBrush()->SetColor(MixColors(FFrameColor, Canvas->GetPixel(0, 0), 128));
  Third.GetCanvas()->BrushCopy(All, &Second, All, clGreen);
  Canvas->Draw(G.Left, G.Top, &Third);
}

void TWsCustomGlyphButton::Paint() {
  const TRect Client = GetClientRect();
  const Integer W = Client.Width(), H = Client.Height();
  // A control with an empty client area paints nothing and leaves the cache untouched.
  if (W <= 0 || H <= 0) return;
  TBitmap Off;
  Off.SetPixelFormat(pf24bit);
  Off.SetSize(W, H);
  TCanvas* c = Off.GetCanvas();
  c->SetFont(GetFont());
  c->GetBrush()->SetColor(GetColor());
  // The cache is rebuilt only when marked stale or when the client size changed. Otherwise the
  // same background is reused on every paint.
  if (FBackgroundStale || FBackground->GetWidth() != W || FBackground->GetHeight() != H) {
    FBackground->SetSize(W, H);
    if (GetTransparent()) {
      // What the erase step painted: the parent's image.
      FBackground->GetCanvas()->CopyRect(Client, GetCanvas(), Client);
    } else {
      FBackground->GetCanvas()->GetBrush()->SetColor(GetColor());
      FBackground->GetCanvas()->FillRect(Client);
    }
    FBackgroundStale = false;
  }
  // Drawing order: background, then glyph, then caption, then focus box.
  c->Draw(0, 0, FBackground);
  DrawGlyph(c);
  TRect Text = Rect(Client.Left + 1, Client.Top + 1, Client.Right - 1, Client.Bottom - 1);
  // The caption is kept clear of the glyph plus a 4-pixel gap. Example with width 100 and glyph
  // 13: the text rectangle 1..99 becomes 18..99 for taRightJustify, or 1..82 otherwise.
  if (FAlignment == taRightJustify)
    Text.Left += FGlyphWidth + 4;
  else
    Text.Right -= FGlyphWidth + 4;
  DrawCaption(c, Text, DT_WORDBREAK | DT_EXPANDTABS);
  const std::string Caption = GetCaption();
  if (Focused() && !Caption.empty()) {
    TRect Focus = Rect(Text.Left - 1, Text.Top - 1, Text.Right + 1, Text.Bottom + 1);
    c->SetFont(GetFont());
    // The focus box shrinks to the trimmed caption's width plus 3, so it hugs the text instead of
    // spanning the whole caption area.
    Focus.Right = Focus.Left + std::min(Focus.Width(), c->TextWidth(Trim(Caption)) + 3);
    PaintDottedFocusBox(c, Focus);
  }
  // The finished image reaches the control's canvas in a single draw.
  GetCanvas()->Draw(0, 0, &Off);
}

void TWsCustomGlyphButton::KeyPress(char& Key) {
  // With TabOnEnter, Enter is consumed and a Tab key-down is posted to this control's own window.
  // That only happens once a handle exists.
  if (FTabOnEnter && Key == '\r') {
    Key = 0;
    if (HandleAllocated()) PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  // The watch has to exist before the base call, because that is where user handlers can run.
  plat::TFreeWatch Watch(this);
  TWsCustomButton::KeyPress(Key);
  // A handler that freed this button uses the key up.
  if (Watch.Freed()) Key = 0;
}

void TWsCustomGlyphButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TWsCustomButton::ActionChange(Sender, CheckDefaults);
  // With CheckDefaults set, a control that is already checked keeps its state. Otherwise it takes
  // the action's Checked.
  if (auto* Action = dynamic_cast<TCustomAction*>(Sender))
    if (!CheckDefaults || !GetChecked()) SetChecked(Action->GetChecked());
}

TControlActionLink* TWsCustomGlyphButton::CreateActionLink() {
  // The checked-aware link is what lets an action's Checked reach SetChecked.
  return new TWsCheckedActionLink(this);
}

void TWsCustomGlyphButton::DefineProperties(TFiler* Filer) {
  TWsCustomButton::DefineProperties(Filer);
  // The writer is nullptr and the last argument is false, so "Flat" is only read from old streams
  // and never written back.
  Filer->DefineProperty(
      "Flat", [this](TReader* Reader) { SetHotTrack(Reader->ReadBoolean()); }, nullptr, false);
}

void TWsCustomGlyphButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // The base erases first, and only then is the cache marked stale, so the next Paint copies
      // the freshly erased area.
      TWsCustomButton::Dispatch(Message);
      FBackgroundStale = true;
      return;
    case WM_SIZE:
      // Falls through to the base handler below after marking the cache stale.
      FBackgroundStale = true;
      break;
    case CM_ENABLEDCHANGED:
    case CM_PARENTCOLORCHANGED:
      // The enabled state and parent colour both change what is behind the glyph, so the cache is
      // marked stale and the control repaints.
      FBackgroundStale = true;
      TWsCustomButton::Dispatch(Message);
      Invalidate();
      return;
    default:
      break;
  }
  TWsCustomButton::Dispatch(Message);
}

// --- TWsRadioButton --------------------------------------------------------------

TWsRadioButton::TWsRadioButton(TComponent* AOwner) : TWsCustomGlyphButton(AOwner) {
  // Six pictures for custom strips: unchecked, checked, their pressed forms, and their disabled
  // forms.
  SetAlignmentVertical(avTop);
  SetNumStates(6);
  // Starts out of the tab order, because only a checked radio button is a tab stop.
  SetTabStop(false);
}

void TWsRadioButton::SetChecked(bool Value) {
  if (Value == FChecked) return;
  // FChecked is set before the siblings are visited. Each sibling's SetChecked(false) returns
  // right after its repaint and fires no Click.
  FChecked = Value;
  SetTabStop(Value);
  Repaint();
  if (!Value) return;
  if (FParent != nullptr) {
    for (Integer i = 0; i < FParent->GetControlCount(); ++i) {
      auto* Other = dynamic_cast<TWsRadioButton*>(FParent->GetControl(i));
      // Only TWsRadioButton siblings under the same parent take part. A button with no parent is
      // checked alone.
      if (Other != nullptr && Other != this) Other->SetChecked(false);
    }
  }
  // OnClick fires after every sibling is unchecked, so a handler sees a consistent group.
  Click();
}

void TWsRadioButton::PerformClick() {
  // Clicking a checked radio button does nothing; a click never unchecks.
  if (!FChecked) SetChecked(true);
}

void TWsRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Marks this focus as coming from the mouse, so WM_SETFOCUS does not check the button by itself
  // and the click decides instead.
  FUsingMouse = true;
  TWsCustomGlyphButton::MouseDown(Button, Shift, X, Y);
}

void TWsRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The click's handler may free this button.
  if (Survives(this, [&] { TWsCustomGlyphButton::MouseUp(Button, Shift, X, Y); }))
    FUsingMouse = false;
}

void TWsRadioButton::SelectGlyph(TBitmap* Bitmap) {
  const bool Enabled = GetEnabled();
  if (GetUseCustomGlyphs()) {
    // Example: enabled, checked and pressed gives 1 + 2 = 3. Disabled and unchecked gives 4.
    Integer Index = Enabled ? (FChecked ? 1 : 0) + (GetPressed() ? 2 : 0) : (FChecked ? 5 : 4);
    CopyGlyphFrame(Index, Bitmap, GetGlyphHeight(), GetGlyphWidth(), GetCustomGlyphs());
    return;
  }
  if (Styled()) {
    // Example: checked and disabled gives 11 + 3 = 14. Unchecked under the mouse gives 8. Disabled
    // outranks pressed, and pressed outranks hover.
    Integer Detail = FChecked ? 11 : 7;
    if (!Enabled)
      Detail += 3;
    else if (GetPressed())
      Detail += 2;
    else if (GetMouseOver())
      Detail += 1;
    StyledGlyph(Bitmap, Detail, false);
    return;
  }
  if (GetHotTrack()) {
    TColor Light, Dark, PressedBack;
    HotColors(Light, Dark, PressedBack);
    const bool Full = ScreenHasFullColor();
    const TColor F = GetFrameColor(), Hl = GetHighlightColor(), D = GetDisabledColor();
    // Keys: white, black, green, gray, purple, maroon, lime, red, fuchsia,
    // yellow, navy, blue, aqua.
    std::vector<TColor> New;
    // Each entry replaces the template key at the same position in the list below. Without full
    // colour, only frame and highlight tones remain.
    if (Full)
      New = {clWindow,
             SafeColor(F),
             LightenColorBy(F, 10),
             MixColors(F, clWindow, 128),
             MixColors(F, clWindow, 128),
             MixColors(F, clWindow, 80),
             MixColors(F, clWindow, 80),
             clWindow,
             clWindow,
             clWindow,
             SafeColor(Hl),
             MixColors(Hl, clWindow, 153),
             clGreen};
    else
      New = {clWindow,      SafeColor(F),  SafeColor(F), clWindow, clWindow,
             clWindow,      clWindow,      clWindow,     clWindow, clWindow,
             SafeColor(Hl), SafeColor(Hl), SafeColor(F)};
    // Pressed and hover shading apply only in full colour, and pressed takes precedence.
    if (Full && Enabled && GetPressed()) {
      New[0] = PressedBack;
      New[3] = New[4] = MixColors(F, PressedBack, 128);
      New[5] = New[6] = MixColors(F, PressedBack, 80);
      New[7] = New[8] = New[9] = PressedBack;
      New[11] = MixColors(Hl, PressedBack, 153);
    } else if (Full && Enabled && GetMouseOver()) {
      New[3] = MixColors(F, Dark, 128);
      New[4] = MixColors(F, Light, 128);
      New[5] = MixColors(F, Dark, 80);
      New[6] = MixColors(F, Light, 80);
      New[7] = Dark;
      New[8] = Light;
      New[9] = MixColors(Light, clWindow, 128);
    }
    // Applied last, so the disabled colours win over any pressed or hover shading.
    if (!Enabled) {
      New[0] = D;
      New[3] = New[4] = MixColors(F, D, 128);
      New[5] = New[6] = MixColors(F, D, 80);
      New[7] = New[8] = New[9] = D;
      New[10] = clBtnShadow;
      New[11] = MixColors(Hl, D, 128);
    }
    LoadTemplate(Bitmap,
                 FChecked ? "WSCOMMON_RADIOBUTTON_CHECKED" : "WSCOMMON_RADIOBUTTON_UNCHECKED",
                 {clWhite, clBlack, clGreen, clGray, clPurple, clMaroon, clLime, clRed, clFuchsia,
                  clYellow, clNavy, clBlue, clAqua},
                 New);
    return;
  }
  // Without custom glyphs, style or HotTrack, the platform frame control draws the radio glyph.
  UINT State = DFCS_BUTTONRADIO | DFCS_TRANSPARENT;
  if (FChecked) State |= DFCS_CHECKED;
  if (GetPressed()) State |= DFCS_PUSHED;
  if (!Enabled) State |= DFCS_INACTIVE;
  FrameControlGlyph(Bitmap, State);
}

void TWsRadioButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS: {
      plat::TFreeWatch Watch(this);
      TWsCustomGlyphButton::Dispatch(Message);
      // Tab and the arrow keys select the button they reach.
      if (!Watch.Freed() && !FUsingMouse) SetChecked(true);
      return;
    }
    case CM_DIALOGCHAR:
      // An accelerator only moves focus. Checking then follows from the WM_SETFOCUS case unless
      // the mouse is in use. Result 1 marks the key as handled.
      if (IsAccel(Word(Message.WParam), GetCaption()) && CanFocus()) {
        SetFocus();
        Message.Result = 1;
        return;
      }
      break;
    case CM_DIALOGKEY:
      // Down arrow with no modifiers fires Click and is reported handled, so it is not passed on.
      if (Message.WParam == VK_DOWN && KeyDataToShiftState(Message.LParam).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      // DblClick runs only if the base handler did not free the button.
      if (Survives(this, [&] { TWsCustomGlyphButton::Dispatch(Message); })) DblClick();
      return;
    }
    default:
      break;
  }
  TWsCustomGlyphButton::Dispatch(Message);
}

// --- TWsCustomCheckBox -------------------------------------------------------------

TWsCustomCheckBox::TWsCustomCheckBox(TComponent* AOwner) : TWsCustomGlyphButton(AOwner) {
  SetAlignmentVertical(avTop);
  // Nine pictures: three states, their pressed forms, and their disabled forms.
  SetNumStates(9);
}

void TWsCustomCheckBox::SetState(TCheckBoxState Value) {
  if (Value == FState) return;
  FState = Value;
  // Repaint comes before Click, so an OnClick handler sees the new state drawn. Changes arriving
  // through SetChecked fire OnClick as well.
  Repaint();
  Click();
}

void TWsCustomCheckBox::PerformClick() {
  switch (FState) {
    case cbUnchecked:
      // Example: with AllowGrayed, a click on an unchecked box gives grayed, then checked, then
      // unchecked.
      SetState(FAllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    default:
      // Reached from cbGrayed, which always goes to checked.
      SetState(cbChecked);
      break;
  }
}

void TWsCustomCheckBox::KeyDown(Word& Key, TShiftState Shift) {
  plat::TFreeWatch Watch(this);
  TWsCustomGlyphButton::KeyDown(Key, Shift);
  // A handler that freed this box uses the key up.
  if (Watch.Freed()) {
    Key = 0;
    return;
  }
  // Escape disarms a pending Space toggle and drops the pressed look. Space arms the toggle and
  // shows the box pressed until it comes up.
  if (Key == VK_ESCAPE) {
    SetKeyToggle(false);
    SetPressed(false);
    Repaint();
  } else if (Key == VK_SPACE) {
    SetKeyToggle(true);
    SetPressed(true);
    Repaint();
  }
}

void TWsCustomCheckBox::KeyUp(Word& Key, TShiftState Shift) {
  // OnKeyUp and the click's handler may free this box, which then uses the
  // key up.
  plat::TFreeWatch Watch(this);
  TWsCustomGlyphButton::KeyUp(Key, Shift);
  // A freed box gets Key 0, so the next test returns before any member is touched.
  if (Watch.Freed()) Key = 0;
  if (Key != VK_SPACE) return;
  SetPressed(false);
  // Only a Space that went down here toggles.
  const bool Toggled = KeyToggle();
  SetKeyToggle(false);
  // PerformClick can run handlers that free the box, hence the second check before Repaint.
  if (Toggled) PerformClick();
  if (Watch.Freed()) {
    Key = 0;
    return;
  }
  Repaint();
}

void TWsCustomCheckBox::DoExit() {
  // Nothing more happens if leaving focus freed the box. Otherwise an armed toggle is dropped, so
  // a Space released after focus moves toggles nothing.
  if (!Survives(this, [&] { TWsCustomGlyphButton::DoExit(); })) return;
  SetKeyToggle(false);
  SetPressed(false);
}

void TWsCustomCheckBox::SelectGlyph(TBitmap* Bitmap) {
  const bool Enabled = GetEnabled();
  // Example: grayed, enabled and pressed gives 2 + 3 = 5. Checked and disabled gives 6 + 1 = 7.
  const Integer StateIndex = FState == cbChecked ? 1 : FState == cbGrayed ? 2 : 0;
  if (GetUseCustomGlyphs()) {
    const Integer Index = Enabled ? StateIndex + (GetPressed() ? 3 : 0) : 6 + StateIndex;
    CopyGlyphFrame(Index, Bitmap, GetGlyphHeight(), GetGlyphWidth(), GetCustomGlyphs());
    return;
  }
  if (Styled()) {
    // Base details are 15 for unchecked, 19 for checked and 23 for grayed, each raised by 1, 2 or
    // 3 for hover, pressed or disabled.
    Integer Detail = 15 + 4 * StateIndex;
    if (!Enabled)
      Detail += 3;
    else if (GetPressed())
      Detail += 2;
    else if (GetMouseOver())
      Detail += 1;
    StyledGlyph(Bitmap, Detail, true);
    return;
  }
  if (GetHotTrack()) {
    TColor Light, Dark, PressedBack;
    HotColors(Light, Dark, PressedBack);
    const TColor D = GetDisabledColor();
    // Keys: white, gray, red, fuchsia, blue.
    std::vector<TColor> New = {clWindow, GetFrameColor(), clWindow, clWindow,
                               SafeColor(GetHighlightColor())};
    // Pressed and hover shading here do not check for full colour, but HotColors already returns
    // clWindow without it.
    if (Enabled && GetPressed()) {
      New[0] = New[2] = New[3] = PressedBack;
    } else if (Enabled && GetMouseOver()) {
      New[2] = Dark;
      New[3] = Light;
    }
    // Applied last, so disabled colours override the pressed and hover choices.
    if (!Enabled) {
      New[0] = New[2] = New[3] = D;
      New[4] = clBtnShadow;
    }
    // Indexed by StateIndex in the same 0, 1, 2 order.
    const char* Names[] = {"WSCOMMON_CHECKBOX_UNCHECKED", "WSCOMMON_CHECKBOX_CHECKED",
                           "WSCOMMON_CHECKBOX_GRAYED"};
    LoadTemplate(Bitmap, Names[StateIndex], {clWhite, clGray, clRed, clFuchsia, clBlue}, New);
    return;
  }
  UINT State = DFCS_BUTTONCHECK;
  if (FState == cbChecked) State |= DFCS_CHECKED;
  // Grayed is drawn as checked plus three-state.
  if (FState == cbGrayed) State |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  if (GetPressed()) State |= DFCS_PUSHED;
  if (!Enabled) State |= DFCS_INACTIVE;
  FrameControlGlyph(Bitmap, State);
}

void TWsCustomCheckBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    if (IsAccel(Word(Message.WParam), GetCaption()) && CanFocus()) {
      // The focus's handlers and the click's may free this box.
      plat::TFreeWatch Watch(this);
      SetFocus();
      // The click happens only if focus really arrived and the box survived the focus handlers.
      if (!Watch.Freed() && Focused()) {
        PerformClick();
        if (!Watch.Freed()) Repaint();
      }
      // The accelerator counts as handled even when focus did not arrive.
      Message.Result = 1;
      return;
    }
  }
  TWsCustomGlyphButton::Dispatch(Message);
}

// --- TWsCheckedActionLink ------------------------------------------------------------

void TWsCheckedActionLink::AssignClient(TObject* AClient) {
  TControlActionLink::AssignClient(AClient);
  // For a client that is not a glyph button FGlyphClient stays nullptr, so IsCheckedLinked is
  // false and SetChecked does nothing.
  FGlyphClient = dynamic_cast<TWsCustomGlyphButton*>(AClient);
}

bool TWsCheckedActionLink::IsCheckedLinked() {
  // Linked only while the client's Checked still matches the action's, that is, while the two are
  // in step before a change.
  return TControlActionLink::IsCheckedLinked() && FGlyphClient != nullptr &&
         FGlyphClient->GetChecked() == CustomAction()->GetChecked();
}

void TWsCheckedActionLink::SetChecked(bool Value) {
  // Only a linked client is updated. It goes through the client's own SetChecked, so radio
  // siblings and OnClick follow as usual.
  if (IsCheckedLinked()) FGlyphClient->SetChecked(Value);
}

}  // namespace widgets
