// TfrmGifOptimize, the "GIF Optimization Wizard": palette and frame
// options on two pages, run on a copy of the animation when the results
// page is reached (every time it is reached, on a fresh copy), with the
// size before and after, the savings and an estimated download time from
// the size before. The size before is the animation's file's when it is
// that file unchanged, else what a save writes; the size after is what
// saves write once Finish is pressed. Finish makes the result the
// animation when it is smaller: the optimised copy, or the animation
// itself in the wizard's coding (each raster the smaller of its coding as
// read and ours) when the copy is larger or could not be shown. Otherwise,
// as the page then says, it keeps the animation as it is, which saves
// then write in the wizard's coding, at the size the page showed. Cancel
// and the close box leave it untouched. Read from its form description.
#pragma once

#include <memory>
#include <string>

#include "gif/gif_fwd.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "widgets/ws_button.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_rad_chk.h"

namespace editor {

using namespace plat;

// "12,345 bytes": thousands separated, no decimals.
std::string FormatByteCount(int64_t Bytes);
// "None" unless After is smaller than Before; else the bytes saved and the
// share, "2,500 bytes (25.0%)".
std::string FormatSavings(int64_t Before, int64_t After);
// The time Bytes take at the line speed of the list's item Speed (0 "28.8",
// 1 "56.6", 2 "DSL", 3 "T-1"; any other the first), "1.41343 secs with a".
std::string FormatDownloadTime(int64_t Bytes, Integer Speed);

// What the wizard made of the animation: nothing (Cancel), a result that
// replaced it, or the animation kept as it is, to be written in the
// wizard's coding.
enum TOptimizeOutcome : Byte { ooUnchanged, ooReplaced, ooRecoded };

class TfrmGifOptimize : public TForm {
  PLAT_DECLARE_CLASS(TfrmGifOptimize, TForm)
  explicit TfrmGifOptimize(TComponent* AOwner);
  ~TfrmGifOptimize() override;

  enum : Integer { pgPalette = 0, pgFrames = 1, pgResults = 2 };

  widgets::TWsPanel* pnlPalette = nullptr;
  widgets::TWsPanel* pnlFrames = nullptr;
  widgets::TWsPanel* pnlResults = nullptr;
  widgets::TWsCheckBox* chkOptAll = nullptr;
  widgets::TWsCheckBox* chkRemoveLocal = nullptr;
  widgets::TWsCheckBox* chkPaletteSort = nullptr;
  widgets::TWsCheckBox* chkTrim = nullptr;
  widgets::TWsCheckBox* chkDupPixels = nullptr;
  widgets::TWsCheckBox* chkNonVisible = nullptr;
  TLabel* lblResultsText = nullptr;
  TLabel* lblCurrSize = nullptr;
  TLabel* lblOptimizedSize = nullptr;
  TLabel* lblTotal = nullptr;
  TLabel* lblDLTime = nullptr;
  widgets::TWsComboBox* cbBps = nullptr;
  widgets::TWsButton* btnBack = nullptr;
  widgets::TWsButton* btnNext = nullptr;
  widgets::TWsButton* btnCancel = nullptr;

  // The animation, set before the wizard shows; Finish replaces its
  // contents with a smaller result.
  gif::TGIFImage* Document = nullptr;
  // The animation's size as it stands, set before the wizard shows: its
  // file's when it is that file unchanged; -1 for what a save writes.
  int64_t CurrentSize = -1;

  Integer CurrentPage() const { return FCurrentPage; }
  // The optimiser's option bits of the checked frame and palette boxes.
  Byte OptionBits() const;
  // The result of the last run, the optimised copy or the animation itself
  // (nil before one).
  gif::TGIFImage* WorkingCopy() const { return FWorking.get(); }
  // What Finish made of the Document (ooUnchanged before it).
  TOptimizeOutcome Outcome() const { return FOutcome; }
  void ShowPage();
  // Optimises a fresh copy of the Document and fills the results page.
  void RunOptimization();

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void btnBackClick(TObject* Sender);
  void btnNextClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void cbBpsChange(TObject* Sender);

 private:
  Integer FCurrentPage = pgPalette;
  int64_t FCurrentSize = 0;
  // What Finish does after the last run (the result taken when it is
  // smaller than the animation as it stands), and what it did.
  TOptimizeOutcome FFinished = ooUnchanged;
  TOptimizeOutcome FOutcome = ooUnchanged;
  std::string FResultsText;  // the results page's text from the description
  std::unique_ptr<gif::TGIFImage> FWorking;
};

// Command "Optimize my Animation...": the wizard over Document (whose size
// as it stands is CurrentSize, -1 for what a save writes), modal with Owner
// as its owner, then freed. What Finish made of the Document: replaced
// with the result (the caller makes it untitled and modified, saves it in
// the wizard's coding and fills its frame rows again), or kept (the caller
// saves it in the wizard's coding from then on); ooUnchanged after Cancel.
TOptimizeOutcome RunOptimizeWizard(TComponent* Owner, gif::TGIFImage* Document,
                                   int64_t CurrentSize = -1);

void RegisterGifOptimize();
void UnregisterGifOptimize();

}  // namespace editor
