// The new-animation wizard (new_gif_wizard_form.h).
#include "editor/new_gif_wizard_form.h"

#include <memory>

#include "editor/file_utils.h"
#include "editor/gif_routines.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"

namespace editor {

PLAT_IMPLEMENT_CLASS(TfrmNewGifWizard, TForm, &NewComponent<TfrmNewGifWizard>)

std::vector<std::string> TfrmNewGifWizard::ImageFiles() const {
  std::vector<std::string> Files;
  TStrings* Items = lbImages->GetItems();
  for (Integer i = 0; i < Items->GetCount(); ++i) Files.push_back(Items->Get(i));
  return Files;
}

bool TfrmNewGifWizard::LoopsForever() const { return optLoopInfinite->GetChecked(); }

Integer TfrmNewGifWizard::PlayCount() { return spinLoop->GetIntegerValue(); }

std::string TfrmNewGifWizard::DelayText() { return spinDelay->GetText(); }

// Exactly one of the three panels shows, since FCurrentPage stays within pgLoop..pgFinish. Back is
// off on the first page, and Next is off on the images page while the list is empty.
void TfrmNewGifWizard::ShowPage() {
  pnlLoop->SetVisible(FCurrentPage == pgLoop);
  pnlImages->SetVisible(FCurrentPage == pgImages);
  pnlFinish->SetVisible(FCurrentPage == pgFinish);
  btnBack->SetEnabled(FCurrentPage > pgLoop);
  btnNext->SetCaption(FCurrentPage == pgFinish ? "Finish" : "Next");
  btnNext->SetEnabled(FCurrentPage != pgImages || lbImages->GetCount() > 0);
}

void TfrmNewGifWizard::FormCreate(TObject* Sender) {
  // Each speed button gets its glyph from the program's resources under the paired name; the
  // bitmap is freed at the end of its pass.
  for (auto [Button, Name] : {std::pair{btnMoveUp, "MOVEUP"}, std::pair{btnMoveDown, "MOVEDOWN"}}) {
    std::unique_ptr<TBitmap> Glyph(new TBitmap());
    Glyph->LoadFromResourceName(HInstance, Name);
    Button->SetGlyph(Glyph.get());
  }
  // The form's border width is a margin round everything on it: the places
  // in its description count from inside that margin.
  const Integer Margin = GetBorderWidth();
  // Every direct child moves in by the margin. For example, with a border width of 8, a control at
  // 10,20 moves to 18,28.
  for (Integer i = 0; i < GetControlCount(); ++i) {
    TControl* Control = GetControl(i);
    Control->SetLeft(Control->GetLeft() + Margin);
    Control->SetTop(Control->GetTop() + Margin);
  }
  // The pages share one place at the top left.
  for (widgets::TWsPanel* Page : {pnlLoop, pnlImages, pnlFinish}) {
    Page->SetLeft(Margin);
    Page->SetTop(Margin);
    Page->SetVisible(false);
  }
  ImageFolder = ProgramFolder() + "images/";
  dlgOpen2->SetFilter(PictureFilter());
  // The wizard always opens on the loop page, with each panel hidden until ShowPage picks one.
  FCurrentPage = pgLoop;
  ShowPage();
}

void TfrmNewGifWizard::FormShow(TObject* Sender) {
  // The fixed size is set again on every show, not just once at creation.
  SetWidth(kWizardWidth);
  SetHeight(kWizardHeight);
}

void TfrmNewGifWizard::btnBackClick(TObject* Sender) {
  if (FCurrentPage == pgLoop) return;
  --FCurrentPage;
  ShowPage();
}

void TfrmNewGifWizard::btnNextClick(TObject* Sender) {
  // This repeats ShowPage's rule, so an empty image list blocks the step even if Next was enabled
  // some other way.
  if (FCurrentPage == pgImages && lbImages->GetCount() == 0) return;
  // On the last page, Next acts as Finish: it closes the modal wizard with OK and does not step
  // further.
  if (FCurrentPage == pgFinish) {
    SetModalResult(mrOk);
    return;
  }
  ++FCurrentPage;
  ShowPage();
}

void TfrmNewGifWizard::btnCancelClick(TObject* Sender) { SetModalResult(mrCancel); }

void TfrmNewGifWizard::optLoopInfiniteClick(TObject* Sender) {
  // The play count can be edited only while the play-a-number-of-times option is checked.
  spinLoop->SetEnabled(optLoopPlay->GetChecked());
}

void TfrmNewGifWizard::btnImageAddClick(TObject* Sender) {
  dlgOpen2->SetInitialDir(ImageFolder);
  if (dlgOpen2->Execute()) {
    TStrings* Chosen = dlgOpen2->GetFiles();
    // Chosen files are added after those already listed, in the dialog's order, and the same file
    // can be added twice.
    for (Integer i = 0; i < Chosen->GetCount(); ++i) lbImages->GetItems()->Add(Chosen->Get(i));
    if (lbImages->GetItemIndex() < 0 && lbImages->GetCount() > 0) lbImages->SetItemIndex(0);
  }
  // This runs even when the dialog is cancelled, so Next always matches the list's current count.
  btnNext->SetEnabled(lbImages->GetCount() > 0);
  lbImagesClick(lbImages);
}

void TfrmNewGifWizard::btnImageRemoveClick(TObject* Sender) {
  // After a removal, the selection moves to the previous row, or to the new first row when the
  // first was removed. For example, removing row 2 of three selects row 1, and removing row 0
  // selects the former row 1, now at 0.
  const Integer k = lbImages->GetItemIndex();
  if (k >= 0) {
    lbImages->GetItems()->Delete(k);
    if (k > 0 && k - 1 < lbImages->GetCount())
      lbImages->SetItemIndex(k - 1);
    else if (k == 0 && lbImages->GetCount() > 0)
      lbImages->SetItemIndex(0);
  }
  btnNext->SetEnabled(lbImages->GetCount() > 0);
  // The move and remove buttons follow the new selection at once, so none
  // of them can act on a place that no longer exists.
  lbImagesClick(lbImages);
}

void TfrmNewGifWizard::lbImagesClick(TObject* Sender) {
  const Integer Count = lbImages->GetCount();
  const Integer Index = lbImages->GetItemIndex();
  // Move Down needs a selected row that is not the last, and Move Up needs one that is not the
  // first. For example, with 3 rows and row 2 selected, only Up is enabled.
  btnMoveDown->SetEnabled(Count >= 2 && Index >= 0 && Index < Count - 1);
  btnMoveUp->SetEnabled(Count >= 2 && Index > 0);
  btnImageRemove->SetEnabled(Index >= 0);
}

// Step is -1 for up and 1 for down. For example, Index 1 with Step -1 swaps rows 1 and 0, and the
// selection follows the moved name to row 0.
void TfrmNewGifWizard::MoveSelected(Integer Step) {
  const Integer Index = lbImages->GetItemIndex();
  const Integer Other = Index + Step;
  // Nothing at the ends of the list, or without a selection.
  if (Index < 0 || Other < 0 || Other >= lbImages->GetCount()) return;
  TStrings* Items = lbImages->GetItems();
  const std::string Moved = Items->Get(Index);
  Items->Put(Index, Items->Get(Other));
  Items->Put(Other, Moved);
  // Re-running the click handler keeps the move buttons right for the selection's new place.
  lbImages->SetItemIndex(Other);
  lbImagesClick(lbImages);
}

void TfrmNewGifWizard::btnMoveUpClick(TObject* Sender) { MoveSelected(-1); }

void TfrmNewGifWizard::btnMoveDownClick(TObject* Sender) { MoveSelected(1); }

void RegisterNewGifWizard() {
  using F = TfrmNewGifWizard;
  // Each name here must match a control named in the form description, so that the loaded controls
  // land in these fields.
  RegisterFields(F::StaticClass(),
                 {
                     PublishedField("pnlLoop", &F::pnlLoop),
                     PublishedField("pnlImages", &F::pnlImages),
                     PublishedField("pnlFinish", &F::pnlFinish),
                     PublishedField("optLoopInfinite", &F::optLoopInfinite),
                     PublishedField("optLoopPlay", &F::optLoopPlay),
                     PublishedField("spinLoop", &F::spinLoop),
                     PublishedField("spinDelay", &F::spinDelay),
                     PublishedField("lbImages", &F::lbImages),
                     PublishedField("btnImageAdd", &F::btnImageAdd),
                     PublishedField("btnImageRemove", &F::btnImageRemove),
                     PublishedField("btnMoveUp", &F::btnMoveUp),
                     PublishedField("btnMoveDown", &F::btnMoveDown),
                     PublishedField("btnBack", &F::btnBack),
                     PublishedField("btnNext", &F::btnNext),
                     PublishedField("btnCancel", &F::btnCancel),
                     PublishedField("dlgOpen2", &F::dlgOpen2),
                 });
  // These names connect the event handlers named in the form description to the methods.
  RegisterMethods(F::StaticClass(),
                  {
                      PublishedMethod<TNotifyEvent>("FormCreate", &F::FormCreate),
                      PublishedMethod<TNotifyEvent>("FormShow", &F::FormShow),
                      PublishedMethod<TNotifyEvent>("btnBackClick", &F::btnBackClick),
                      PublishedMethod<TNotifyEvent>("btnNextClick", &F::btnNextClick),
                      PublishedMethod<TNotifyEvent>("btnCancelClick", &F::btnCancelClick),
                      PublishedMethod<TNotifyEvent>("optLoopInfiniteClick",
                                                    &F::optLoopInfiniteClick),
                      PublishedMethod<TNotifyEvent>("btnImageAddClick", &F::btnImageAddClick),
                      PublishedMethod<TNotifyEvent>("btnImageRemoveClick",
                                                    &F::btnImageRemoveClick),
                      PublishedMethod<TNotifyEvent>("lbImagesClick", &F::lbImagesClick),
                      PublishedMethod<TNotifyEvent>("btnMoveUpClick", &F::btnMoveUpClick),
                      PublishedMethod<TNotifyEvent>("btnMoveDownClick", &F::btnMoveDownClick),
                  });
  RegisterClass(F::StaticClass());
}

void UnregisterNewGifWizard() {
  // The class's registration is removed before its published fields and methods.
  UnRegisterClass(TfrmNewGifWizard::StaticClass());
  UnRegisterPublished(TfrmNewGifWizard::StaticClass());
}

}  // namespace editor
