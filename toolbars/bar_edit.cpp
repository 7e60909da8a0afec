// The window item and the edit item.
#include "toolbars/bar_edit.h"

#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

// Registers the window item and the edit item and implements their behaviour outside the header.
// TcbBarWindowItem keeps the committed Text, repaints the item's controls when it changes and
// forwards the in-place window's focus and key events to the item's handlers. ActiveLink and
// CurText ask the pressed link's window control for the live state of the editor. TcbBarEdit adds
// the width and caption settings that make the bars recalculate, paints its value into a control's
// canvas and limits when its accelerator may fire.
PLAT_IMPLEMENT_CLASS(TcbBarWindowItem, TcbBarItem, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarEdit, TcbBarWindowItem, &NewComponent<TcbBarEdit>)

// --- TcbBarWindowItem -----------------------------------------------------------------------

TcbBarWindowItem::TcbBarWindowItem(TComponent* AOwner) : TcbBarItem(AOwner) {}

// The first repaint shows the new Text at once; the second shows whatever the OnChange handler
// changed, and is skipped when the handler freed the item.
void TcbBarWindowItem::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  RepaintControls();
  // The handler may free the item.
  if (Survives(this, [&] { DoChange(); })) RepaintControls();
}

TcbBarItemLink* TcbBarWindowItem::ActiveLink() const {
  TcbBarItemLink* Link = PressedLink();
  if (Link == nullptr) return nullptr;
  // A pressed link counts only while its control is a window control that holds the focus; any
  // other control yields nil.
  auto* Control = dynamic_cast<TcbBarWinControl*>(Link->GetControl());
  return Control != nullptr && Control->GetFocused() ? Link : nullptr;
}

std::string TcbBarWindowItem::CurText() const {
  TcbBarItemLink* Link = PressedLink();
  if (Link == nullptr) return FText;
  // A pressed window control reports the text in its editor even without the focus; otherwise the
  // committed Text is returned.
  if (auto* Control = dynamic_cast<TcbBarWinControl*>(Link->GetControl())) return Control->GetEditText();
  return FText;
}

void TcbBarWindowItem::DoChange() {
  // OnChange stays silent while the item is loading.
  if (!IsLoading() && OnChange) OnChange(this);
}

void TcbBarWindowItem::DoCurChange() {
  if (OnCurChange) OnCurChange(this);
}

void TcbBarWindowItem::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TcbBarWindowItem::DoExit() {
  if (OnExit) OnExit(this);
}

void TcbBarWindowItem::DoKeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TcbBarWindowItem::DoKeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TcbBarWindowItem::DoKeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

// --- TcbBarEdit ---------------------------------------------------------------------------------

TcbBarEdit::TcbBarEdit(TComponent* AOwner) : TcbBarWindowItem(AOwner) {}

void TcbBarEdit::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  if (!IsLoading()) RecalcBars();
}

void TcbBarEdit::SetWidth(Integer Value) {
  // Value is clamped in place before the comparison, so a value that clamps to the stored width
  // changes nothing.
  ClampItemWidth(Value);
  if (FWidth == Value) return;
  FWidth = Value;
  if (!IsLoading()) WidthChanged();
}

bool TcbBarEdit::CanAccelerate(TcbBarItemLink* Link) const {
  if (!TcbBarWindowItem::CanAccelerate(Link)) return false;
  // On a toolbar, meaning the links' owner is a TcbBar, an edit without a shown caption takes no
  // accelerator; in other places the base rule alone decides.
  const bool OnBar = Link != nullptr && Link->GetLinks() != nullptr &&
                     dynamic_cast<TcbBar*>(Link->GetLinks()->GetOwnerObject()) != nullptr;
  return !(OnBar && !FShowCaption);
}

void TcbBarEdit::DrawValue(TCanvas* Canvas, const TRect& R, TcbBarItemLink* Link) {
  Canvas->FillRect(R);
  // The text is inset 2 pixels on the left and right, and also 2 from the top in flat style.
  TRect Text{R.Left + 2, R.Top + (FlatStyle() ? 2 : 0), R.Right - 2, R.Bottom};
  // Only the link being edited shows the editor's live text; every other link shows the committed
  // Text.
  const std::string Value = Link != nullptr && Link == ActiveLink() ? CurText() : FText;
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  DrawText(DC, Value.c_str(), int(Value.size()), &Text, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
  SetBkMode(DC, OldMode);
}

void TcbBarEdit::WidthChanged() {
  // The loop walks a copy of FLinks, so it does not iterate the list itself while controls
  // recalculate their bars. Links with a user-defined width (udWidth) keep that width.
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarEditControl*>(Link->GetControl());
        Control != nullptr && !Link->GetUserDefine().Contains(udWidth))
      Control->WidthChanged();
}

// True only when the pressed link's control is a combo control with its list open.
bool TcbBarEdit::ComboDroppedDown() const {
  TcbBarItemLink* Link = PressedLink();
  auto* Combo = Link != nullptr ? dynamic_cast<TCustomcbBarComboControl*>(Link->GetControl()) : nullptr;
  return Combo != nullptr && Combo->GetDroppedDown();
}

}  // namespace toolbars
