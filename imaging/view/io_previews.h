// TfIOPreviews: the modal dialog in which a user chooses how a picture will
// be written (JPEG, TIFF, GIF, BMP, PCX, PNG, Targa and JPEG 2000 pages, a
// simplified set for the first three), with the source image beside a
// preview of the result and the size the file would have. It edits working
// copies of the caller's parameters and writes the active page's settings
// back on OK and Apply. The form is read from its description
// (resources/TfIOPreviews.dfm); IOPreviewsUnit installs the dialog as the
// input/output component's parameters dialog.
//
// Implemented in io_previews.cpp (entry, captions, pages, working copies,
// change handlers, write-back, activation, the unit) and
// io_previews_render.cpp (the preview, its progress, the coupled views and
// the colour panels).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/core/px_types.h"
#include "imaging/io/io_params.h"
#include "imaging/core/imaging_core_fwd.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/imaging_view_fwd.h"
#include "platform/forms/forms.h"
#include "platform/forms/forms_fwd.h"
#include "platform/rtl/rtl_fwd.h"

namespace imaging {


// The page bits of TIOPreviewsPages.
enum : Word {
  ioppAll = 1 << 0,
  ioppByFileType = 1 << 1,
  ioppJPEG = 1 << 2,
  ioppTIFF = 1 << 3,
  ioppGIF = 1 << 4,
  ioppBMP = 1 << 5,
  ioppPCX = 1 << 6,
  ioppPNG = 1 << 7,
  ioppTGA = 1 << 8,
  ioppJ2000 = 1 << 9,
};

class TfIOPreviews : public TForm {
  PLAT_DECLARE_CLASS(TfIOPreviews, TForm)
  explicit TfIOPreviews(TComponent* AOwner);
  ~TfIOPreviews() override;
  // Binds the controls read from the description and finishes creation.
  void AfterConstruction() override;
  // Sets the pages up again for this showing.
  Integer ShowModal() override;

  // --- Entry ------------------------------------------------------------------------
  // Stores the flags (adding the page of Params' file type when asked);
  // False when no page would be shown.
  bool SelectPages(TIOPreviewsPages Pages);
  void ApplyLanguage(TMsgLanguage Language);
  // The caller's parameters (not owned), edited in place by OK and Apply.
  void SetParams(TIOParamsVals* Value) { FParams = Value; }
  TIOParamsVals* GetParams() const { return FParams; }
  bool Simplified = false;
  bool DefaultLock = false;
  Byte DitherMethod = 1;
  std::string CancelCaption = "&Cancel";

  // --- Working copies -----------------------------------------------------------------
  void ReadParams();
  void FillPageControls();
  // The settings of the active page into Params.
  void WriteBack();
  // The working copies (the fields the pages edit) and the colour choices
  // of the BMP, PCX, PNG and Targa pages and the GIF bits.
  TIOParamsVals* GetWork() const { return FWork.get(); }
  Integer BmpColors = 4;
  Integer PcxColors = 3;
  Integer PngColors = 2;
  Integer TgaColors = 2;
  Integer GifBits = 8;

  // --- Preview ------------------------------------------------------------------------
  // Renders the result of the active page's settings into Target's bitmap
  // with the private components; the caller's parameters stay untouched.
  void UpdatePreview(TPictorView* Target);
  // The private components, and the palette the last reduction stored.
  TPictorIO* GetPreviewIO() const { return FIO; }
  TPictorProc* GetPreviewProc() const { return FProc; }
  // The text a size label shows for a save: the bytes, or "unknown" when
  // the encoder gave up.
  static std::string SizeText(int64_t Size, bool Aborted);

  // --- Handlers bound by name -----------------------------------------------------------
  void FormActivate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Button4Click(TObject* Sender);
  void SpeedButton1Click(TObject* Sender);
  void PageControl1Changing(TObject* Sender, bool& AllowChange);
  void PageControl1Change(TObject* Sender);
  void Edit22Change(TObject* Sender);
  void TrackBar13Change(TObject* Sender);
  void Edit16Change(TObject* Sender);
  void TrackBar2Change(TObject* Sender);
  void Edit15Change(TObject* Sender);
  void TrackBar1Change(TObject* Sender);
  void TiffChange(TObject* Sender);
  void Tiff2Change(TObject* Sender);
  void GifChange(TObject* Sender);
  void ComboBox18Change(TObject* Sender);
  void FormatChange(TObject* Sender);
  void Panel3Click(TObject* Sender);
  void Panel4Click(TObject* Sender);
  void Panel1Click(TObject* Sender);
  void Panel5Click(TObject* Sender);
  void Pictor1ViewChange(TObject* Sender, Integer Change);
  void PreviewProgress(TObject* Sender, Integer Percent);

  // The controls the code works with (the rest are reached by name).
  TPictorView* Pictor1 = nullptr;
  TPictorView* Pictor2 = nullptr;
  TProgressBar* ProgressBar1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TButton* Button4 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
  TColorDialog* ColorDialog1 = nullptr;
  TPageControl* PageControl1 = nullptr;
  TTabSheet *TabSheetJPEG1 = nullptr, *TabSheetTIFF1 = nullptr, *TabSheetGIF1 = nullptr,
            *TabSheetBMP1 = nullptr, *TabSheetPCX1 = nullptr, *TabSheetPNG1 = nullptr,
            *TabSheetTGA1 = nullptr, *TabSheetJ20001 = nullptr, *TabSheetJPEG2 = nullptr,
            *TabSheetTIFF2 = nullptr, *TabSheetGIF2 = nullptr;
  // JPEG
  TEdit *Edit22 = nullptr, *Edit23 = nullptr, *Edit16 = nullptr;
  TTrackBar *TrackBar13 = nullptr, *TrackBar2 = nullptr, *TrackBar1 = nullptr;
  TComboBox *ComboBox1 = nullptr, *ComboBox13 = nullptr;
  TCheckBox *CheckBox2 = nullptr, *CheckBox3 = nullptr;
  // TIFF
  TComboBox *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr,
            *ComboBox16 = nullptr, *ComboBox17 = nullptr;
  TEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
        *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr;
  // GIF
  TComboBox *ComboBox5 = nullptr, *ComboBox18 = nullptr;
  TEdit *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr;
  TCheckBox *CheckBox4 = nullptr, *CheckBox5 = nullptr;
  TLabel* Label34 = nullptr;
  TPanel *Panel3 = nullptr, *Panel4 = nullptr;
  // BMP, PCX, PNG, TGA, JPEG 2000
  TComboBox *ComboBox6 = nullptr, *ComboBox7 = nullptr, *ComboBox8 = nullptr,
            *ComboBox9 = nullptr, *ComboBox10 = nullptr, *ComboBox11 = nullptr,
            *ComboBox12 = nullptr, *ComboBox14 = nullptr, *ComboBox15 = nullptr;
  TCheckBox *CheckBox6 = nullptr, *CheckBox1 = nullptr;
  TPanel *Panel1 = nullptr, *Panel5 = nullptr;
  TEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr;

  bool GetReady() const { return FReady; }
  TIOPreviewsPages GetPages() const { return FPages; }

 private:
  template <class T>
  T* Bind(const char* Name);
  TLabel* LabelNamed(const std::string& Name);
  // "preview": when the lock toggle is down, render into Pictor2.
  void PreviewIfLocked();
  bool LockDown() const;
  void EnableApply(bool Value);
  // The original and compressed size labels of the active page.
  void SizeLabels(TLabel*& Original, TLabel*& Compressed);
  void SetCompressedSize(int64_t Size, bool Aborted);
  void LayOutPages();
  void PickGifColor(TPanel* Panel, TPxRGBTriple& Work);
  void PickBackground(TPanel* Panel, TPxRGBTriple& Work);
  // Runs a palette reduction of Target's bitmap to N colours, storing the
  // palette in the private parameters.
  void ReducePalette(TBitmap* Target, Integer N);
  void FreeStoredPalette();

  TIOParamsVals* FParams = nullptr;
  std::unique_ptr<TIOParamsVals> FWork;
  TPictorIO* FIO = nullptr;
  TPictorProc* FProc = nullptr;
  TIOPreviewsPages FPages = 0;
  bool FReady = false;
  bool FActivated = false;
  Integer FProgressDivisor = 1;
  Integer FProgressOffset = 0;
};

// The dialog made for the component (owner IO) as its parameters dialog
// shows it: lock, Apply button, parameters, simplified pages, dither
// method, language, font and the component's image in the source view.
// The caller frees it.
TfIOPreviews* CreateIOPreviews(TPictorIO* IO);

// Registers the dialog's class and handlers and installs it as the
// input/output component's parameters dialog; uses the forms' control units.
const TUnitInfo* IOPreviewsUnit();

}  // namespace imaging
