// The optimisation wizard (gif_optimize_form.h).
#include "editor/gif_optimize_form.h"

#include <cmath>
#include <iterator>

#include "platform/forms/cursor_scope.h"
#include "editor/editor_messages.h"
#include "editor/frame_composer.h"
#include "editor/gif_routines.h"
#include "gif/gif_colormap.h"
#include "gif/gif_image.h"
#include "gif/gif_item.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/published.h"
#include "platform/rtl/sysutils.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmGifOptimize, TForm, &NewComponent<TfrmGifOptimize>)

namespace {

// Bits per second of the line-speed list's items.
constexpr double kLineSpeeds[] = {28800, 56600, 128000.2, 1000000.2};

}  // namespace

std::string FormatByteCount(int64_t Bytes) {
  return Format("%.0n bytes", {static_cast<double>(Bytes)});
}

std::string FormatSavings(int64_t Before, int64_t After) {
  if (After >= Before || Before <= 0) return sSavingsNone;
  const double Share = std::fabs(static_cast<double>(After) / static_cast<double>(Before) * 100 - 100);
  return Format("%.0n bytes (%4.1f%s)", {static_cast<double>(Before - After), Share, "%"});
}

std::string FormatDownloadTime(int64_t Bytes, Integer Speed) {
  if (Speed < 0 || Speed >= static_cast<Integer>(std::size(kLineSpeeds))) Speed = 0;
  return Format("%4.5f secs with a", {static_cast<double>(Bytes) * 8 / kLineSpeeds[Speed]});
}

TfrmGifOptimize::TfrmGifOptimize(TComponent* AOwner) : TForm(AOwner) {}

TfrmGifOptimize::~TfrmGifOptimize() = default;

Byte TfrmGifOptimize::OptionBits() const {
  Byte Options = 0;
  if (chkTrim->GetChecked()) Options |= gif::opTrim;
  if (chkDupPixels->GetChecked()) Options |= gif::opMaskUnchanged;
  if (chkNonVisible->GetChecked()) Options |= gif::opStripHidden;
  if (chkPaletteSort->GetChecked()) Options |= gif::opSortColorMaps;
  return Options;
}

void TfrmGifOptimize::ShowPage() {
  pnlPalette->SetVisible(FCurrentPage == pgPalette);
  pnlFrames->SetVisible(FCurrentPage == pgFrames);
  pnlResults->SetVisible(FCurrentPage == pgResults);
  switch (FCurrentPage) {
    case pgPalette: btnBack->SetEnabled(false); break;
    case pgFrames:
      btnBack->SetEnabled(true);
      btnNext->SetCaption("Next");
      break;
    case pgResults: btnNext->SetCaption("Finish"); break;
    default: break;
  }
}

void TfrmGifOptimize::RunOptimization() {
  FFinished = ooUnchanged;
  if (Document == nullptr || Document->GetEmpty()) return;
  TCursorScope Busy(crHourGlass);
  // A fresh copy every run; the copy does not take the reduction settings
  // over, so they are set first.
  const auto FreshCopy = [this] {
    FWorking.reset(new gif::TGIFImage());
    FWorking->SetQuantizeBits(Document->GetQuantizeBits());
    FWorking->SetDitherMethod(Document->GetDitherMethod());
    FWorking->Assign(Document);
  };
  FreshCopy();
  // Weighed as the result is written: each frame in the smaller of its
  // codings, whatever the boxes ask.
  FWorking->SetCompactCoding(true);
  const Byte Options = OptionBits();
  if (Options != 0) FWorking->Optimize(Options, gif::crNone, 8, gif::dtNearest);
  // The maps are optimised whenever the box is checked, even while it is
  // disabled: sorted by use through the document, which points the
  // header's background at its colour again (the steps above may have
  // changed what each entry counts).
  if (chkOptAll->GetChecked()) FWorking->Optimize(gif::opSortColorMaps, gif::crNone, 8, gif::dtNearest);
  // Optimising keeps every pixel: frames whose colours one map cannot hold
  // keep their own maps; so do frames whose small maps of their own code
  // smaller than one map of all colours would (the maps are sorted only so
  // too), so the result is never larger than the options alone give.
  if (chkRemoveLocal->GetChecked() && chkRemoveLocal->GetEnabled())
    FWorking->MergeLocalColorMaps(false, true);
  // What a save of the copy writes, each raster in the smaller of its
  // codings.
  const int64_t NewSize = SavedSize(FWorking.get(), true);
  // Frames cut to what they show may leave a screen far larger than they
  // can fill, one opening refuses: such a copy is never the result.
  TRect Area;
  const bool Shown = TFrameComposer::ComposedArea(FWorking.get(), Area);
  // The animation itself written in the same coding (each raster the
  // smaller of its coding as read and ours): the result when the copy is
  // larger or not shown, and what saves write of the animation Finish
  // keeps. The page shows what saves will write after Finish.
  const int64_t KeptSize = SavedSize(Document, true);
  const bool CopyIsResult = Shown && NewSize <= KeptSize;
  const int64_t ResultSize = CopyIsResult ? NewSize : KeptSize;
  const bool Taken = ResultSize < FCurrentSize;
  if (Taken && !CopyIsResult) FreshCopy();
  FFinished = Taken ? ooReplaced : ooRecoded;
  const int64_t Promised = Taken ? ResultSize : KeptSize;
  lblOptimizedSize->SetCaption(FormatByteCount(Promised));
  lblTotal->SetCaption(FormatSavings(FCurrentSize, Promised));
  if (lblResultsText != nullptr)
    lblResultsText->SetCaption(
        Taken ? FResultsText
        : !Shown ? Format(sOptimizedNotShown, {Document->GetWidth(), Document->GetHeight()})
                 : std::string(sOptimizedNotSmaller));
  cbBpsChange(cbBps);
}

void TfrmGifOptimize::FormCreate(TObject* Sender) {
  for (widgets::TWsPanel* Page : {pnlPalette, pnlFrames, pnlResults}) {
    Page->SetLeft(0);
    Page->SetTop(0);
    Page->SetVisible(false);
  }
  FCurrentPage = pgPalette;
  if (lblResultsText != nullptr) FResultsText = lblResultsText->GetCaption();
  ShowPage();
}

void TfrmGifOptimize::FormShow(TObject* Sender) {
  FCurrentSize = CurrentSize >= 0 ? CurrentSize : Document != nullptr ? SavedSize(Document, false) : 0;
  lblCurrSize->SetCaption(FormatByteCount(FCurrentSize));
  FWorking.reset(new gif::TGIFImage());
  if (Document != nullptr && Document->GetImages()->GetCount() > 0) {
    chkOptAll->SetEnabled(Document->GetGlobalColorMap()->GetCount() > 0);
    bool AnyLocal = false;
    gif::TGIFImageList* Frames = Document->GetImages();
    for (Integer i = 0; i < Frames->GetCount() && !AnyLocal; ++i)
      AnyLocal = Frames->FrameAt(i)->GetColorMap()->GetCount() > 0;
    chkRemoveLocal->SetEnabled(AnyLocal);
  }
  cbBps->SetItemIndex(1);  // "56.6"
}

void TfrmGifOptimize::btnBackClick(TObject* Sender) {
  if (FCurrentPage == pgPalette) return;
  --FCurrentPage;
  ShowPage();
}

void TfrmGifOptimize::btnNextClick(TObject* Sender) {
  if (FCurrentPage == pgResults) {
    // A result no smaller than the animation is not taken: the animation
    // stays as it is, to be saved in the coding whose size the page
    // showed.
    if (Document != nullptr && FWorking != nullptr && FFinished != ooUnchanged) {
      if (FFinished == ooReplaced) Document->Assign(FWorking.get());
      FOutcome = FFinished;
    }
    SetModalResult(mrOk);
    return;
  }
  ++FCurrentPage;
  if (FCurrentPage == pgResults) RunOptimization();
  ShowPage();
}

void TfrmGifOptimize::btnCancelClick(TObject* Sender) { SetModalResult(mrCancel); }

void TfrmGifOptimize::cbBpsChange(TObject* Sender) {
  lblDLTime->SetCaption(FormatDownloadTime(FCurrentSize, cbBps->GetItemIndex()));
}

TOptimizeOutcome RunOptimizeWizard(TComponent* Owner, gif::TGIFImage* Document,
                                   int64_t CurrentSize) {
  std::unique_ptr<TfrmGifOptimize> Wizard(TCustomForm::Create<TfrmGifOptimize>(Owner));
  Wizard->Document = Document;
  Wizard->CurrentSize = CurrentSize;
  return Wizard->ShowModal() == mrOk ? Wizard->Outcome() : ooUnchanged;
}

void RegisterGifOptimize() {
  using F = TfrmGifOptimize;
  RegisterFields(F::StaticClass(), {
                                       PublishedField("pnlPalette", &F::pnlPalette),
                                       PublishedField("pnlFrames", &F::pnlFrames),
                                       PublishedField("pnlResults", &F::pnlResults),
                                       PublishedField("chkOptAll", &F::chkOptAll),
                                       PublishedField("chkRemoveLocal", &F::chkRemoveLocal),
                                       PublishedField("chkPaletteSort", &F::chkPaletteSort),
                                       PublishedField("chkTrim", &F::chkTrim),
                                       PublishedField("chkDupPixels", &F::chkDupPixels),
                                       PublishedField("chkNonVisible", &F::chkNonVisible),
                                       PublishedField("lblResultsText", &F::lblResultsText),
                                       PublishedField("lblCurrSize", &F::lblCurrSize),
                                       PublishedField("lblOptimizedSize", &F::lblOptimizedSize),
                                       PublishedField("lblTotal", &F::lblTotal),
                                       PublishedField("lblDLTime", &F::lblDLTime),
                                       PublishedField("cbBps", &F::cbBps),
                                       PublishedField("btnBack", &F::btnBack),
                                       PublishedField("btnNext", &F::btnNext),
                                       PublishedField("btnCancel", &F::btnCancel),
                                   });
  RegisterMethods(F::StaticClass(),
                  {
                      PublishedMethod<TNotifyEvent>("FormCreate", &F::FormCreate),
                      PublishedMethod<TNotifyEvent>("FormShow", &F::FormShow),
                      PublishedMethod<TNotifyEvent>("btnBackClick", &F::btnBackClick),
                      PublishedMethod<TNotifyEvent>("btnNextClick", &F::btnNextClick),
                      PublishedMethod<TNotifyEvent>("btnCancelClick", &F::btnCancelClick),
                      PublishedMethod<TNotifyEvent>("cbBpsChange", &F::cbBpsChange),
                  });
  RegisterClass(F::StaticClass());
}

void UnregisterGifOptimize() {
  UnRegisterClass(TfrmGifOptimize::StaticClass());
  UnRegisterPublished(TfrmGifOptimize::StaticClass());
}

}  // namespace editor
