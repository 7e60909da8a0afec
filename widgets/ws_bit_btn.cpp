// The glyph push button and the stock glyphs and captions of its kinds.
#include <array>
#include <string>

#include "platform/forms/actions.h"
#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/resources.h"
#include "platform/user/paint.h"
#include "widgets/internal/stock_buttons.h"
#include "widgets/ws_button.h"
#include "widgets/ws_grafx.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsBitBtn, TWsButton, &NewComponent<TWsBitBtn>)

namespace {

// The properties a stock kind imposes: Resource names the glyph bitmap, and ModalResult, Default
// and Cancel are set by SetKind and compared by GetKind to tell whether the button still matches
// its kind.
struct TKindInfo {
  const char* Resource;
  TModalResult ModalResult;
  bool Default;
  bool Cancel;
};

// By kind, bkCustom first.
constexpr TKindInfo kKinds[] = {
    {"", mrNone, false, false},
    {"WSCOMMON_OK", mrOk, true, false},
    {"WSCOMMON_CANCEL", mrCancel, false, true},
    {"WSCOMMON_HELP", mrNone, false, false},
    {"WSCOMMON_YES", mrYes, true, false},
    {"WSCOMMON_NO", mrNo, false, true},
    {"WSCOMMON_CLOSE", mrNone, false, false},
    {"WSCOMMON_ABORT", mrAbort, false, false},
    {"WSCOMMON_RETRY", mrRetry, false, false},
    {"WSCOMMON_IGNORE", mrIgnore, false, false},
    {"WSCOMMON_ALL", mrAll, false, false},
};
// The number of kinds, bkCustom included; KindGlyph, KindCaption and SetKind treat any kind at or
// beyond it as custom.
constexpr size_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);

// Stock glyphs by kind, loaded on first use, owned here and freed by StopStockButtons; slot 0
// (bkCustom) is never filled.
std::array<TBitmap*, kKindCount> GlyphCache{};
// Stock captions by kind, loaded by StartStockButtons; slot 0 stays empty, so bkCustom has no
// caption.
std::array<std::string, kKindCount> Captions{};

}  // namespace

namespace internal {

void StartStockButtons() {
  // Kind i takes the string at kStockCaptionBase + i - 1, so the first stock kind (i = 1) uses the
  // base itself.
  for (size_t i = 1; i < kKindCount; ++i) Captions[i] = LoadStr(Integer(kStockCaptionBase + i - 1));
  GlyphCache.fill(nullptr);
}

void StopStockButtons() {
  for (TBitmap*& Glyph : GlyphCache) {
    delete Glyph;
    Glyph = nullptr;
  }
  Captions.fill(std::string());
}

}  // namespace internal

TBitmap* KindGlyph(TBitBtnKind Kind) {
  // Custom and out-of-range kinds have no glyph, so SetKind assigns null for them.
  if (Kind == bkCustom || size_t(Kind) >= kKindCount) return nullptr;
  TBitmap*& Glyph = GlyphCache[Kind];
  if (Glyph == nullptr) {
    // A missing bitmap resource leaves an empty bitmap cached, so the lookup is not repeated; the
    // cache keeps ownership and callers copy the bitmap with Assign.
    Glyph = new TBitmap;
    if (FindResource(HInstance, kKinds[Kind].Resource, RT_BITMAP) != nullptr)
      Glyph->LoadFromResourceName(HInstance, kKinds[Kind].Resource);
  }
  return Glyph;
}

std::string KindCaption(TBitBtnKind Kind) {
  return size_t(Kind) < kKindCount ? Captions[Kind] : std::string();
}

// --- TWsBitBtn ------------------------------------------------------------------

TWsBitBtn::TWsBitBtn(TComponent* AOwner) : TWsButton(AOwner) {
  // The glyph's change handler recomputes the cell count and repaints whenever the bitmap changes.
  FGlyph = new TBitmap;
  FGlyph->OnChange = TNotifyEvent(this, &TWsBitBtn::GlyphChanged);
  // The change link is what an assigned image list notifies; ImageListChange repaints only when
  // the sender is the current list.
  FChangeLink = new TChangeLink;
  FChangeLink->OnChange = TNotifyEvent(this, &TWsBitBtn::ImageListChange);
}

TWsBitBtn::~TWsBitBtn() {
  // The link is unregistered before it is deleted so the image list does not keep the deleted
  // link.
  if (FImages != nullptr) FImages->UnRegisterChanges(FChangeLink);
  delete FChangeLink;
  delete FGlyph;
}

void TWsBitBtn::SetGlyph(TBitmap* Value) {
  FGlyph->Assign(Value);
  // Marks the glyph as the user's own, which makes the next GetKind report bkCustom.
  FModifiedGlyph = true;
}

void TWsBitBtn::GlyphChanged(TObject* Sender) {
  const Integer W = FGlyph->GetWidth(), H = FGlyph->GetHeight();
  // Counts square cells laid side by side: a 32x16 bitmap gives 2, a ratio of 5 or more (96x16
  // gives 6) falls back to 1, and a zero height or a width that is not a multiple of the height
  // keeps the old count.
  if (H != 0 && W % H == 0) FNumGlyphs = W / H < 5 ? W / H : 1;
  Invalidate();
}

void TWsBitBtn::SetNumGlyphs(Integer Value) {
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

TBitBtnKind TWsBitBtn::GetKind() {
  // The kind is demoted lazily: once any imposed property or the glyph differs from the kind's
  // entry, FKind becomes bkCustom and stays so. The table index is in range because SetKind stores
  // only valid kinds.
  if (FKind != bkCustom) {
    const TKindInfo& Info = kKinds[FKind];
    if (GetDefault() != Info.Default || GetCancel() != Info.Cancel ||
        GetModalResult() != Info.ModalResult || FModifiedGlyph)
      FKind = bkCustom;
  }
  return FKind;
}

void TWsBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  if (Value == bkCustom || size_t(Value) >= kKindCount) {
    FKind = bkCustom;
    Invalidate();
    return;
  }
  const TKindInfo& Info = kKinds[Value];
  SetDefault(Info.Default);
  SetCancel(Info.Cancel);
  // A caption read from the form stays.
  if (!GetComponentState().Contains(csLoading) || GetCaption().empty()) {
    const std::string Caption = KindCaption(Value);
    if (!Caption.empty()) SetCaption(Caption);
  }
  SetModalResult(Info.ModalResult);
  FGlyph->Assign(KindGlyph(Value));
  // Set after the Assign so the stock two-cell layout holds whatever count the glyph's change
  // handler derived; FModifiedGlyph is cleared because this glyph is the kind's own.
  FNumGlyphs = 2;
  FModifiedGlyph = false;
  FKind = Value;
  Invalidate();
}

// The caption needs storing only when it differs from the stock caption of the current kind; a
// custom kind's stock caption is empty.
bool TWsBitBtn::IsCaptionStored() { return GetCaption() != KindCaption(GetKind()); }

void TWsBitBtn::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TWsBitBtn::SetMargin(Integer Value) {
  // -1 is the lowest accepted value: a negative margin centres glyph and caption instead of
  // offsetting them (see GetTextRect and GetGlyphRect), and smaller values are ignored.
  if (Value < -1 || Value == FMargin) return;
  FMargin = Value;
  Invalidate();
}

void TWsBitBtn::SetSpacing(Integer Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TWsBitBtn::SetImageIndex(Integer Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Invalidate();
}

void TWsBitBtn::SetDisabledIndex(Integer Value) {
  if (Value == FDisabledIndex) return;
  FDisabledIndex = Value;
  Invalidate();
}

void TWsBitBtn::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  // Unhooks from the old list before switching so its change and free notices stop reaching this
  // button.
  if (FImages != nullptr) {
    FImages->UnRegisterChanges(FChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (Value != nullptr) {
    Value->RegisterChanges(FChangeLink);
    // Free notification makes Notification clear FImages when the list is destroyed.
    Value->FreeNotification(this);
  }
  Invalidate();
}

void TWsBitBtn::ImageListChange(TObject* Sender) {
  if (Sender == FImages) Repaint();
}

void TWsBitBtn::Notification(TComponent* AComponent, TOperation Operation) {
  TWsButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) {
    FImages = nullptr;
    Invalidate();
  }
}

void TWsBitBtn::ActionChange(TObject* Sender, bool CheckDefaults) {
  TWsButton::ActionChange(Sender, CheckDefaults);
  // When CheckDefaults is set, the action's image index is taken only if the button has none yet
  // (-1).
  if (auto* Action = dynamic_cast<TCustomAction*>(Sender))
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(Action->GetImageIndex());
}

void TWsBitBtn::ChangeScale(Integer M, Integer D) {
  TWsButton::ChangeScale(M, D);
  // Margin and spacing scale with the form, e.g. spacing 4 with M 144 and D 96 becomes 6.
  FMargin = MulDiv(FMargin, M, D);
  FSpacing = MulDiv(FSpacing, M, D);
}

HPALETTE TWsBitBtn::GetPalette() { return FGlyph->GetPalette(); }

void TWsBitBtn::GetGlyphSize(TSize& Size) {
  // An assigned image list with an index sizes the picture from the list's cell, ignoring the
  // bitmap.
  if (FImages != nullptr && FImageIndex != -1) {
    Size = TSize{FImages->GetWidth(), FImages->GetHeight()};
    return;
  }
  // Guards against a zero or negative cell count; a 32x16 glyph with 2 cells gives 16x16.
  const Integer n = FNumGlyphs > 0 ? FNumGlyphs : 1;
  Size = TSize{FGlyph->GetWidth() / n, FGlyph->GetHeight()};
}

bool TWsBitBtn::HasPicture() {
  return (FImages != nullptr && FImageIndex != -1) || !FGlyph->GetEmpty();
}

Integer TWsBitBtn::CaptionHeight() {
  TRect Text;
  TWsButton::GetTextRect(Text);
  // Measures the caption wrapped within the text rect on a screen DC with the button's font; the
  // old object is selected back before the DC is released.
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  RECT R = Text;
  const std::string Caption = GetCaption();
  DrawText(DC, Caption.c_str(), -1, &R,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | DT_CENTER);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return R.Bottom - R.Top;
}

void TWsBitBtn::GetTextRect(TRect& R) {
  TWsButton::GetTextRect(R);
  if (!HasPicture()) return;
  TSize Size;
  GetGlyphSize(Size);
  const Integer W = Size.cx, H = Size.cy;
  const Integer Offset = FMargin + W + FSpacing;
  // With a fixed margin, or with a side layout, the text loses margin + glyph + spacing on the
  // glyph's side, e.g. margin 4, glyph 16 and spacing 4 move a left edge 24 pixels in.
  if (FMargin >= 0 || FLayout == blGlyphLeft || FLayout == blGlyphRight) {
    switch (FLayout) {
      case blGlyphLeft:
        R.Left += Offset;
        break;
      case blGlyphRight:
        R.Right -= Offset;
        break;
      case blGlyphTop:
        R.Top += FMargin + H + FSpacing;
        break;
      case blGlyphBottom:
        R.Bottom -= FMargin + H + FSpacing;
        break;
    }
    return;
  }
  // Margin -1 with a top or bottom glyph: the caption's measured height and the glyph are centred
  // together in the button's height, e.g. height 60, caption 13, glyph 16 and spacing 4 give Free
  // = Div(27, 2) = 13.
  const Integer h = CaptionHeight();
  const Integer Free = Div(GetHeight() - h - H - FSpacing, 2);
  R.Top = FLayout == blGlyphTop ? R.Top + H + Free : R.Top + Free;
  R.Bottom = R.Top + h;
}

void TWsBitBtn::GetGlyphRect(TRect& R) {
  TWsButton::GetTextRect(R);
  const bool StyledFace = Styled();
  // A pressed face first shifts the base rect one pixel left and, unless styled, one up; a second
  // offset is applied to the placed glyph at the end.
  if (GetPressed())
    R = Rect(R.Left - 1, R.Top - (StyledFace ? 0 : 1), R.Right - 1,
             R.Bottom - (StyledFace ? 0 : 1));
  TSize Size;
  GetGlyphSize(Size);
  const Integer W = Size.cx, H = Size.cy;
  // A fixed margin places the glyph that far from the edge on its side; margin -1 centres it
  // vertically for top and bottom layouts, while side layouts keep the left edge or hug the right.
  if (FMargin >= 0) {
    switch (FLayout) {
      case blGlyphLeft:
        R.Left += FMargin;
        break;
      case blGlyphRight:
        R.Left = R.Right - FMargin - W;
        break;
      case blGlyphTop:
        R.Top += FMargin;
        break;
      case blGlyphBottom:
        R.Top = R.Bottom - FMargin - H;
        break;
    }
  } else {
    const Integer h = (FLayout == blGlyphTop || FLayout == blGlyphBottom) ? CaptionHeight() : 0;
    const Integer Free = Div(GetHeight() - h - H - FSpacing, 2);
    switch (FLayout) {
      case blGlyphLeft:
        break;
      case blGlyphRight:
        R.Left = R.Right - W;
        break;
      case blGlyphTop:
        R.Top = Free;
        break;
      case blGlyphBottom:
        R.Top = R.Top + h + Free;
        break;
    }
  }
  // Centres the glyph across the other axis, the +1 rounding an odd leftover toward the far side:
  // width 75 with a 16-pixel glyph gives Div(60, 2) = 30.
  if (FLayout == blGlyphTop || FLayout == blGlyphBottom)
    R.Left += Div(R.Right - R.Left - W + 1, 2);
  else
    R.Top += Div(R.Bottom - R.Top - H + 1, 2);
  R.Right = R.Left + W;
  R.Bottom = R.Top + H;
  if (GetPressed()) {
    if (StyledFace)
      R = Rect(R.Left + 2, R.Top, R.Right + 2, R.Bottom);
    else
      R = Rect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
  }
}

void TWsBitBtn::DrawContents() {
  TWsButton::DrawContents();
  TRect R;
  GetGlyphRect(R);
  // Stock kinds and buttons without a usable image list draw the bitmap glyph; only a custom kind
  // with an image list and an index draws from the list.
  if (GetKind() != bkCustom || FImages == nullptr || FImageIndex == -1) {
    if (!FGlyph->GetEmpty()) DrawBitmapGlyph(R);
  } else {
    DrawImage(R);
  }
}

void TWsBitBtn::DrawBitmapGlyph(const TRect& R) {
  TSize Size;
  GetGlyphSize(Size);
  const Integer W = R.Right - R.Left, H = R.Bottom - R.Top;
  if (Size.cx <= 0 || Size.cy <= 0 || W <= 0 || H <= 0) return;
  // The second cell is the disabled look when the bitmap has at least two cells; otherwise the
  // first cell serves both states.
  const Integer Index = (!GetEnabled() && FNumGlyphs >= 2) ? 1 : 0;
  TCanvas* Canvas = GetCanvas();
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(W, H);
  // The background under R is copied into a work bitmap so the transparent blit lands on what is
  // already painted, which is then drawn back in one step.
  Work.GetCanvas()->CopyRect(Rect(0, 0, W, H), Canvas, R);
  // The glyph's bottom-left pixel is taken as its transparent colour.
  const TColor Transparent = FGlyph->GetCanvas()->GetPixel(0, FGlyph->GetHeight() - 1);
  BlitTransparentStretched(Work.GetCanvas(), FGlyph, Rect(0, 0, W, H),
                           Bounds(Index * Size.cx, 0, Size.cx, Size.cy), Transparent);
  Canvas->Draw(R.Left, R.Top, &Work);
}

void TWsBitBtn::DrawImage(const TRect& R) {
  if (FImages == nullptr) return;
  TCanvas* Canvas = GetCanvas();
  // Without a disabled index the list draws its own disabled rendering of the normal image; with
  // one, the disabled image is drawn as it is.
  if (FDisabledIndex == -1) {
    if (FImageIndex != -1) FImages->Draw(Canvas, R.Left, R.Top, FImageIndex, GetEnabled());
  } else if (GetEnabled()) {
    if (FImageIndex != -1) FImages->Draw(Canvas, R.Left, R.Top, FImageIndex, true);
  } else {
    FImages->Draw(Canvas, R.Left, R.Top, FDisabledIndex, true);
  }
}

}  // namespace widgets
