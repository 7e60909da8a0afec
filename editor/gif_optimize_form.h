// TfrmGifOptimize, the "GIF Optimization Wizard": palette and frame
// options on two pages, run on a copy of the animation when the results
// page is reached (every time it is reached, on a fresh copy), with the
// size before and after, the savings and an estimated download time from
// the size before. The size before is the animation's file's when it is
// that file unchanged, else what a save writes; the size after is what a
// save of the optimised copy writes. Finish makes the optimised copy the
// animation when it is smaller, and otherwise, as the page then says,
// keeps the animation as it is; Cancel and the close box leave it
// untouched. Read from its form description.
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
  // contents with a smaller optimised copy.
  gif::TGIFImage* Document = nullptr;
  // The animation's size as it stands, set before the wizard shows: its
  // file's when it is that file unchanged; -1 for what a save writes.
  int64_t CurrentSize = -1;

  Integer CurrentPage() const { return FCurrentPage; }
  // The optimiser's option bits of the checked frame and palette boxes.
  Byte OptionBits() const;
  // The optimised copy of the last run (nil before one).
  gif::TGIFImage* WorkingCopy() const { return FWorking.get(); }
  // Whether Finish replaced the Document's contents.
  bool Replaced() const { return FReplaced; }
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
  // The last run's copy is one Finish takes: smaller than the animation as
  // it stands, and one opening could show.
  bool FTaken = false;
  bool FReplaced = false;
  std::string FResultsText;  // the results page's text from the description
  std::unique_ptr<gif::TGIFImage> FWorking;
};

// Command "Optimize my Animation...": the wizard over Document (whose size
// as it stands is CurrentSize, -1 for what a save writes), modal with Owner
// as its owner, then freed. True when Finish replaced the Document's
// contents with the optimised copy (the caller makes it untitled and
// modified, saves it as the wizard measured it and fills its frame rows
// again).
bool RunOptimizeWizard(TComponent* Owner, gif::TGIFImage* Document, int64_t CurrentSize = -1);

void RegisterGifOptimize();
void UnregisterGifOptimize();

}  // namespace editor
