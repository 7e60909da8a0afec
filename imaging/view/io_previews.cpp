// The parameters dialog: entry, captions, pages, working copies, change
// handlers, write-back, activation, and the unit that installs it.
#include "imaging/view/io_previews.h"

#include <algorithm>
#include <cmath>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_localized_words.h"
#include "imaging/core/px_utils.h"
#include "imaging/io/file_formats.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_dialogs.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/units.h"

// The same resource declaration as the view unit. IOPreviewsUnit lists its resource unit among its
// dependencies.
PLAT_DECLARE_RESOURCES(imaging_view)

namespace imaging {

// Ties TfIOPreviews to TForm as its base class and to NewComponent<TfIOPreviews> as the way to
// create instances.
PLAT_IMPLEMENT_CLASS(TfIOPreviews, TForm, &NewComponent<TfIOPreviews>)

namespace {

// The integer an edit holds, Default when it holds none (or one past the
// integer range), kept within the control's range.
Integer EditInteger(TEdit* Edit, Integer Default, Integer Low, Integer High) {
  // Parsing goes through a 32-bit value; the result is then clamped into Integer's Low..High.
  int32_t Value = 0;
  // Surrounding blanks are trimmed, so " 42 " reads as 42. Text like "4x" fails to parse and
  // returns Default, which is not clamped.
  if (!TryStrToInt(Trim(Edit->GetText()), Value)) return Default;
  // For example, 150 in an edit with range 0..100 gives 100, and -5 gives 0.
  return std::clamp<Integer>(Value, Low, High);
}

void SetEditInteger(TEdit* Edit, Integer Value) { Edit->SetText(IntToStr(Value)); }

// Clamps an item index into a list of Count items. The -1 of a combo with nothing selected becomes
// 0, and 7 with Count 6 becomes 5.
Integer ClampIndex(Integer Value, Integer Count) { return std::clamp<Integer>(Value, 0, Count - 1); }

// Colour choice of the BMP page from the file's layout; -1 when none fits.
Integer BmpChoice(Integer Samples, Integer Bits) {
  // Items 0 to 4 match the layouts 1×1, 1×4, 1×8, 3×5 and 3×8 (samples × bits). WriteBack's kBmp
  // table maps them back, and there item 5 also gives 3×8.
  if (Samples == 1 && Bits == 1) return 0;
  if (Samples == 1 && Bits == 4) return 1;
  if (Samples == 1 && Bits == 8) return 2;
  if (Samples == 3 && Bits == 5) return 3;
  if (Samples == 3 && Bits == 8) return 4;
  return -1;
}

// Any three-sample layout maps to item 3 whatever its bit depth. A layout such as 1×2 gives -1,
// and ReadParams then leaves PcxColors as it was.
Integer PcxChoice(Integer Samples, Integer Bits) {
  if (Samples == 3) return 3;
  if (Samples == 1 && Bits == 1) return 0;
  if (Samples == 1 && Bits == 4) return 1;
  if (Samples == 1 && Bits == 8) return 2;
  return -1;
}

// PNG and Targa: black and white, 256 greys or colours, true colour.
Integer ThreeWayChoice(Integer Samples, Integer Bits) {
  // This never returns -1. Every single-sample depth except 1 counts as item 1, so 1×16 gives 1,
  // and any other sample count gives 2, so 4×8 gives 2.
  if (Samples == 1) return Bits != 1 ? 1 : 0;
  return 2;
}

// The TIFF colours combo from the layout; -1 when none fits. TrueColor is
// the index of true colour (4 on the full page, 3 on the simplified one).
Integer TiffColorIndex(Integer Samples, Integer Bits, Integer TrueColor) {
  // For example, 1×3 gives 1, 1×12 gives -1, and 3×16 gives -1. The caller then picks its own
  // fallback.
  if (Samples == 1) {
    if (Bits == 1) return 0;
    if (Bits >= 2 && Bits <= 4) return 1;
    if (Bits >= 5 && Bits <= 8) return 2;
    if (Bits == 16) return 3;
  }
  if (Samples == 3 && Bits == 8) return TrueColor;
  return -1;
}

// (samples, bits) of each TIFF colours item of the full page.
constexpr Integer kTiffLayouts[5][2] = {{1, 1}, {1, 4}, {1, 8}, {1, 16}, {3, 8}};

// The JPEG 2000 rate in thousandths, rounded to nearest: 0.1237 gives 124. It fills the rate edit
// and track bar and is compared against their positions.
Integer Rate1000(double Rate) { return Integer(std::lround(Rate * 1000)); }

// The caption table: word, whether a colon follows, the controls.
struct TCaptionWords {
  // The index passed to GetLocalizedWord.
  Integer Word;
  // When true, ApplyLanguage appends ":" to the word.
  bool Colon;
  // Component names looked up with FindComponent. A name that is not found, or that is not a
  // TControl, is skipped.
  std::vector<const char*> Names;
};

// Built once, on the first call. Word 61 appears twice, with a colon for CheckBox5 and without one
// for CheckBox6.
const std::vector<TCaptionWords>& CaptionWords() {
  static const std::vector<TCaptionWords> Table = {
      {1, true, {"Label1"}},
      {2, true, {"Label2"}},
      {38, true, {"Label23", "Label72"}},
      {39, true, {"Label26"}},
      {40, true, {"Label27"}},
      {42, false, {"CheckBox2"}},
      {43, true, {"Label3", "Label73", "Label67", "Label9", "Label77", "Label22", "Label83",
                  "Label39", "Label45", "Label50", "Label58"}},
      {44, true, {"Label24", "Label75", "Label69", "Label17", "Label79", "Label29", "Label85",
                  "Label41", "Label47", "Label52", "Label60"}},
      {46, false, {"CheckBox3"}},
      {47, true, {"Label5", "Label81", "Label37", "Label43", "Label56", "CheckBox1"}},
      {48, true, {"Label6", "Label20"}},
      {49, true, {"Label57", "Label71", "Label7"}},
      {51, true, {"Label12", "Label64"}},
      {52, true, {"Label13", "Label65"}},
      {53, true, {"Label14"}},
      {54, true, {"Label15"}},
      {55, false, {"Label16"}},
      {56, true, {"Label8"}},
      {57, true, {"Label10"}},
      {58, true, {"Label19", "Label82", "Label21", "Label87", "Label38", "Label44", "Label49",
                  "Label62"}},
      {59, true, {"CheckBox4"}},
      {60, true, {"Label34"}},
      {61, true, {"CheckBox5"}},
      {61, false, {"CheckBox6"}},
      {62, true, {"Label35", "Label54", "Label63"}},
      {63, true, {"Label31"}},
      {64, true, {"Label32"}},
      {65, true, {"Label33"}},
      {66, true, {"Label55"}},
      {123, true, {"Label66"}},
  };
  return Table;
}

// The two "Lock preview" images side by side: a closed padlock, then the
// same in grey for the disabled button. The lower-left pixel's colour is
// the transparent one.
void DrawLockGlyph(TBitmap* Glyph) {
  // A 24-bit, 32×16 bitmap holds two 16-pixel-wide images side by side: the normal one at x 0 and
  // the disabled one at x 16.
  Glyph->SetPixelFormat(pf24bit);
  Glyph->SetSize(32, 16);
  TCanvas* C = Glyph->GetCanvas();
  // The olive fill stays at (0,15), since every shape starts at x 3 and ends above row 15. That
  // makes olive the colour taken as transparent.
  C->GetBrush()->SetColor(clOlive);
  C->FillRect(Rect(0, 0, 32, 16));
  for (Integer Image = 0; Image < 2; ++Image) {
    const Integer X = Image * 16;
    // The first image uses a coloured body with a black edge; the second uses grey with a silver
    // edge.
    const TColor Body = Image == 0 ? TColor(0x00008CC8) : clGray;
    const TColor Edge = Image == 0 ? clBlack : clSilver;
    C->GetPen()->SetColor(Edge);
    C->GetBrush()->SetColor(Body);
    // Rectangle excludes its right and bottom edges, so the body covers x 3..12 and y 7..14 within
    // each image. MoveTo/LineTo also leave out their end point.
    C->Rectangle(X + 3, 7, X + 13, 15);
    // The shackle: two posts and a bar.
    C->MoveTo(X + 5, 7);
    C->LineTo(X + 5, 3);
    C->MoveTo(X + 10, 7);
    C->LineTo(X + 10, 3);
    C->MoveTo(X + 6, 2);
    C->LineTo(X + 10, 2);
    // Two edge-coloured pixels at the centre of the body.
    C->SetPixel(X + 8, 10, Edge);
    C->SetPixel(X + 8, 11, Edge);
  }
}

}  // namespace

// FWork is the working copy that the page controls edit; the caller's params are changed only by
// WriteBack. The form owns a private IO component, whose progress goes to PreviewProgress and
// which writes no stream headers, and a processing component.
TfIOPreviews::TfIOPreviews(TComponent* AOwner)
    : TForm(AOwner), FWork(std::make_unique<TIOParamsVals>()) {
  FIO = new TPictorIO(this);
  FIO->OnProgress = TPxProgressEvent(this, &TfIOPreviews::PreviewProgress);
  FIO->StreamHeaders = false;
  FProc = new TPictorProc(this);
  // Previews are thrown away; keeping undo copies of them would only grow.
  FProc->SetAutoUndo(false);
}

TfIOPreviews::~TfIOPreviews() {
  // The private components hold the views' bitmaps; they go first.
  delete FIO;
  // The fields are cleared so that nothing reached during the base destructor finds a pointer to a
  // freed object.
  FIO = nullptr;
  delete FProc;
  FProc = nullptr;
}

// Finds a child component by name and checks its type with dynamic_cast. A missing name and a
// component of another type both throw EComponentError, so a form resource out of step with these
// names fails while the form is being built.
template <class T>
T* TfIOPreviews::Bind(const char* Name) {
  T* Control = dynamic_cast<T*>(FindComponent(Name));
  if (Control == nullptr) throw EComponentError(std::string("Component not found: ") + Name);
  return Control;
}

// Unlike Bind, this returns nullptr for a missing or non-label component instead of throwing.
// SizeLabels relies on that.
TLabel* TfIOPreviews::LabelNamed(const std::string& Name) {
  return dynamic_cast<TLabel*>(FindComponent(Name));
}

// The form's components must already exist here, since Bind throws otherwise. Every control the
// handlers use is bound to its field; then the preview font, the track-bar thumbs and the lock
// glyph are set up, and the base's AfterConstruction runs last.
void TfIOPreviews::AfterConstruction() {
  Pictor1 = Bind<TPictorView>("Pictor1");
  Pictor2 = Bind<TPictorView>("Pictor2");
  ProgressBar1 = Bind<TProgressBar>("ProgressBar1");
  Button1 = Bind<TButton>("Button1");
  Button2 = Bind<TButton>("Button2");
  Button3 = Bind<TButton>("Button3");
  Button4 = Bind<TButton>("Button4");
  SpeedButton1 = Bind<TSpeedButton>("SpeedButton1");
  ColorDialog1 = Bind<TColorDialog>("ColorDialog1");
  PageControl1 = Bind<TPageControl>("PageControl1");
  TabSheetJPEG1 = Bind<TTabSheet>("TabSheetJPEG1");
  TabSheetTIFF1 = Bind<TTabSheet>("TabSheetTIFF1");
  TabSheetGIF1 = Bind<TTabSheet>("TabSheetGIF1");
  TabSheetBMP1 = Bind<TTabSheet>("TabSheetBMP1");
  TabSheetPCX1 = Bind<TTabSheet>("TabSheetPCX1");
  TabSheetPNG1 = Bind<TTabSheet>("TabSheetPNG1");
  TabSheetTGA1 = Bind<TTabSheet>("TabSheetTGA1");
  TabSheetJ20001 = Bind<TTabSheet>("TabSheetJ20001");
  TabSheetJPEG2 = Bind<TTabSheet>("TabSheetJPEG2");
  TabSheetTIFF2 = Bind<TTabSheet>("TabSheetTIFF2");
  TabSheetGIF2 = Bind<TTabSheet>("TabSheetGIF2");
  Edit22 = Bind<TEdit>("Edit22");
  Edit23 = Bind<TEdit>("Edit23");
  Edit16 = Bind<TEdit>("Edit16");
  TrackBar13 = Bind<TTrackBar>("TrackBar13");
  TrackBar2 = Bind<TTrackBar>("TrackBar2");
  TrackBar1 = Bind<TTrackBar>("TrackBar1");
  ComboBox1 = Bind<TComboBox>("ComboBox1");
  ComboBox13 = Bind<TComboBox>("ComboBox13");
  CheckBox2 = Bind<TCheckBox>("CheckBox2");
  CheckBox3 = Bind<TCheckBox>("CheckBox3");
  ComboBox2 = Bind<TComboBox>("ComboBox2");
  ComboBox3 = Bind<TComboBox>("ComboBox3");
  ComboBox4 = Bind<TComboBox>("ComboBox4");
  ComboBox16 = Bind<TComboBox>("ComboBox16");
  ComboBox17 = Bind<TComboBox>("ComboBox17");
  Edit1 = Bind<TEdit>("Edit1");
  Edit2 = Bind<TEdit>("Edit2");
  Edit3 = Bind<TEdit>("Edit3");
  Edit4 = Bind<TEdit>("Edit4");
  Edit5 = Bind<TEdit>("Edit5");
  Edit6 = Bind<TEdit>("Edit6");
  Edit7 = Bind<TEdit>("Edit7");
  Edit8 = Bind<TEdit>("Edit8");
  ComboBox5 = Bind<TComboBox>("ComboBox5");
  ComboBox18 = Bind<TComboBox>("ComboBox18");
  Edit9 = Bind<TEdit>("Edit9");
  Edit10 = Bind<TEdit>("Edit10");
  Edit11 = Bind<TEdit>("Edit11");
  Edit12 = Bind<TEdit>("Edit12");
  CheckBox4 = Bind<TCheckBox>("CheckBox4");
  CheckBox5 = Bind<TCheckBox>("CheckBox5");
  Label34 = Bind<TLabel>("Label34");
  Panel3 = Bind<TPanel>("Panel3");
  Panel4 = Bind<TPanel>("Panel4");
  ComboBox6 = Bind<TComboBox>("ComboBox6");
  ComboBox7 = Bind<TComboBox>("ComboBox7");
  ComboBox8 = Bind<TComboBox>("ComboBox8");
  ComboBox9 = Bind<TComboBox>("ComboBox9");
  ComboBox10 = Bind<TComboBox>("ComboBox10");
  ComboBox11 = Bind<TComboBox>("ComboBox11");
  ComboBox12 = Bind<TComboBox>("ComboBox12");
  ComboBox14 = Bind<TComboBox>("ComboBox14");
  ComboBox15 = Bind<TComboBox>("ComboBox15");
  CheckBox6 = Bind<TCheckBox>("CheckBox6");
  CheckBox1 = Bind<TCheckBox>("CheckBox1");
  Panel1 = Bind<TPanel>("Panel1");
  Panel5 = Bind<TPanel>("Panel5");
  Edit13 = Bind<TEdit>("Edit13");
  Edit14 = Bind<TEdit>("Edit14");
  Edit15 = Bind<TEdit>("Edit15");

  TFont PreviewFont;
  PreviewFont.SetCharset(1);
  PreviewFont.SetColor(clWindowText);
  PreviewFont.SetHeight(-11);
  PreviewFont.SetName("MS Sans Serif");
  PreviewFont.SetStyle(TFontStyles{});
  Pictor1->GetIO()->SetPreviewFont(&PreviewFont);
  Pictor2->GetIO()->SetPreviewFont(&PreviewFont);
  // A thumb length of 10 for the three track bars: full JPEG quality, simplified JPEG quality and
  // JPEG 2000 rate.
  for (TTrackBar* Bar : {TrackBar13, TrackBar2, TrackBar1}) Bar->SetThumbLength(10);
  DrawLockGlyph(SpeedButton1->GetGlyph());
  // Apply stays off until a change handler calls EnableApply(true). Button4Click turns it off
  // again.
  Button4->SetEnabled(false);
  TForm::AfterConstruction();
}

// Clearing FActivated lets FormActivate lay out the pages again on each showing.
Integer TfIOPreviews::ShowModal() {
  FActivated = false;
  return TForm::ShowModal();
}

// --- Entry ------------------------------------------------------------------------------

bool TfIOPreviews::SelectPages(TIOPreviewsPages Pages) {
  // Stores the requested pages. With ioppByFileType and params present, the page for the params'
  // file type is added too; JP2 and J2K both add the JPEG 2000 page. Any other file type adds
  // nothing, so the result then depends only on the bits Pages already had.
  FPages = Pages;
  if ((Pages & ioppByFileType) != 0 && FParams != nullptr) {
    switch (FParams->FileType) {
      case iftTIFF: FPages |= ioppTIFF; break;
      case iftGIF: FPages |= ioppGIF; break;
      case iftJPEG: FPages |= ioppJPEG; break;
      case iftPCX: FPages |= ioppPCX; break;
      case iftBMP: FPages |= ioppBMP; break;
      case iftPNG: FPages |= ioppPNG; break;
      case iftTGA: FPages |= ioppTGA; break;
      case iftJP2:
      case iftJ2K: FPages |= ioppJ2000; break;
      default: break;
    }
  }
  // A dialog with no tab would show no settings at all.
  constexpr Word kPageBits = ioppAll | ioppJPEG | ioppTIFF | ioppGIF | ioppBMP | ioppPCX |
                             ioppPNG | ioppTGA | ioppJ2000;
  // False means no page bit is set. RunPreviewsDialog then returns without showing the dialog.
  return (FPages & kPageBits) != 0;
}

// Fills captions from localized words: the form and its buttons, then each entry of the caption
// table, then the group box titles with a space on each side. CancelCaption gets "&" before the
// Cancel word.
void TfIOPreviews::ApplyLanguage(TMsgLanguage Language) {
  auto Word = [Language](Integer Index) { return GetLocalizedWord(Index, Language); };
  SetCaption(Word(37));
  Button2->SetCaption(Word(4));
  CancelCaption = std::string("&").append(Word(4));
  Button1->SetCaption(Word(3));
  Button3->SetCaption(Word(0));
  SpeedButton1->SetHint(Word(5));
  Button4->SetCaption(Word(120));
  for (const TCaptionWords& Entry : CaptionWords()) {
    // For example, entry 43 puts word 43 followed by ":" on eleven labels, whichever of them
    // exist.
    const std::string Text = Word(Entry.Word) + (Entry.Colon ? ":" : "");
    for (const char* Name : Entry.Names)
      if (auto* Control = dynamic_cast<TControl*>(FindComponent(Name))) Control->SetCaption(Text);
  }
  const std::string Advanced = std::string(" ").append(Word(45)).append(" ");
  // Unlike the table, these group boxes are looked up with Bind, so a missing one throws.
  for (const char* Name : {"GroupBox5", "GroupBox2", "GroupBox3"})
    Bind<TControl>(Name)->SetCaption(Advanced);
  Bind<TControl>("GroupBox1")->SetCaption(std::string(" ").append(Word(50)).append(" "));
}

// --- Working copies -----------------------------------------------------------------------

void TfIOPreviews::ReadParams() {
  // Copies the caller's params into the working copy and the per-page colour choices. It returns
  // with nothing changed when there are no params.
  if (FParams == nullptr) return;
  const TIOParamsVals& P = *FParams;
  TIOParamsVals& W = *FWork;
  // Values from a file may lie outside what the controls offer; they are
  // brought within their ranges here, so every control shows a valid item.
  W.JpegQuality = std::clamp<Integer>(P.JpegQuality, 0, 100);
  // Colour spaces past 4 become 2, so 9 gives 2. Likewise J2kColorSpace past 2 becomes 1.
  W.JpegColorSpace = P.JpegColorSpace <= 4 ? P.JpegColorSpace : 2;
  // A DCT method past 2 is not copied, so the working copy keeps whatever value it held before.
  if (P.JpegDCTMethod <= 2) W.JpegDCTMethod = P.JpegDCTMethod;
  W.JpegOptimalHuffman = P.JpegOptimalHuffman;
  W.JpegSmoothing = std::clamp<Integer>(P.JpegSmoothing, 0, 100);
  W.JpegProgressive = P.JpegProgressive;
  // NaN or infinite rates become 1.0, and other rates are clamped to 0..1, so 1.7 gives 1.0.
  W.J2kRate = std::isfinite(P.J2kRate) ? std::clamp(P.J2kRate, 0.0, 1.0) : 1.0;
  W.J2kColorSpace = P.J2kColorSpace <= 2 ? P.J2kColorSpace : 1;

  W.TiffLZWDecompressor = P.TiffLZWDecompressor;
  W.TiffLZWCompressor = P.TiffLZWCompressor;
  // Compressions past 8 become 0, and TiffPhotometric past 7 becomes 2.
  W.TiffCompression = P.TiffCompression <= 8 ? P.TiffCompression : 0;
  W.TiffImageIndex = std::clamp<Integer>(P.TiffImageIndex, 0, 1000);
  W.TiffPhotometric = P.TiffPhotometric <= 7 ? P.TiffPhotometric : 2;
  W.TiffXPos = std::clamp<Integer>(P.TiffXPos, 0, 65535);
  W.TiffYPos = std::clamp<Integer>(P.TiffYPos, 0, 65535);
  W.TiffDocumentName = P.TiffDocumentName;
  W.TiffImageDescription = P.TiffImageDescription;
  W.TiffPageName = P.TiffPageName;
  W.TiffPageNumber = std::clamp<Integer>(P.TiffPageNumber, 0, 65535);
  W.TiffPageCount = std::clamp<Integer>(P.TiffPageCount, 0, 65535);
  // Samples and bits are copied as they are; each page derives its colour item from them.
  W.SamplesPerPixel = P.SamplesPerPixel;
  W.BitsPerSample = P.BitsPerSample;

  W.GifImageIndex = std::clamp<Integer>(P.GifImageIndex, 0, 1000);
  W.GifXPos = std::clamp<Integer>(P.GifXPos, 0, 65535);
  W.GifYPos = std::clamp<Integer>(P.GifYPos, 0, 65535);
  W.GifDelayTime = std::clamp<Integer>(P.GifDelayTime, 0, 65535);
  W.GifTransparent = P.GifTransparent;
  W.GifTransparentColor = P.GifTransparentColor;
  W.GifInterlaced = P.GifInterlaced;
  W.GifBackground = P.GifBackground;
  W.GifLZWDecompressor = P.GifLZWDecompressor;
  W.GifLZWCompressor = P.GifLZWCompressor;
  // The nearest count the list offers: 2 to 256 colours.
  GifBits = std::clamp<Integer>(P.BitsPerSample, 1, 8);

  W.BmpCompressed = P.BmpCompressed;
  // When the layout matches no item, BmpColors keeps its previous value. PcxColors below works the
  // same way.
  if (Integer C = BmpChoice(P.SamplesPerPixel, P.BitsPerSample); C >= 0) BmpColors = C;
  W.PcxCompressed = P.PcxCompressed;
  if (Integer C = PcxChoice(P.SamplesPerPixel, P.BitsPerSample); C >= 0) PcxColors = C;

  // PngColors and TgaColors always receive a value, since ThreeWayChoice never returns -1.
  PngColors = ThreeWayChoice(P.SamplesPerPixel, P.BitsPerSample);
  W.PngInterlaced = P.PngInterlaced;
  W.PngBackground = P.PngBackground;
  // 3 and 4 are the file's own average and Paeth filters: both predict from
  // above and beside, as Paeth does.
  W.PngFilter = std::min<Byte>(P.PngFilter, 2);
  W.PngCompressionLevel = std::clamp<Integer>(P.PngCompressionLevel, 0, 9);
  TgaColors = ThreeWayChoice(P.SamplesPerPixel, P.BitsPerSample);
  W.TgaCompressed = P.TgaCompressed;
  W.TgaBackground = P.TgaBackground;
  W.TgaImageId = P.TgaImageId;
  W.TgaJobName = P.TgaJobName;
}

// Finds the original-size and compressed-size labels of the active page. kNames[i] belongs to
// Sheets[i], so the two arrays must keep the same order. Both results stay nullptr when the active
// page is not one of these eleven or a name is not found.
void TfIOPreviews::SizeLabels(TLabel*& Original, TLabel*& Compressed) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"Label4", "Label25"},  {"Label11", "Label18"}, {"Label28", "Label30"},
      {"Label40", "Label42"}, {"Label46", "Label48"}, {"Label51", "Label53"},
      {"Label59", "Label61"}, {"Label68", "Label70"}, {"Label74", "Label76"},
      {"Label78", "Label80"}, {"Label84", "Label86"}};
  const TTabSheet* Sheets[] = {TabSheetJPEG1, TabSheetTIFF1, TabSheetGIF1, TabSheetBMP1,
                               TabSheetPCX1,  TabSheetPNG1,  TabSheetTGA1, TabSheetJ20001,
                               TabSheetJPEG2, TabSheetTIFF2, TabSheetGIF2};
  Original = Compressed = nullptr;
  const TTabSheet* Active = PageControl1->GetActivePage();
  for (size_t i = 0; i < std::size(Sheets); ++i)
    if (Sheets[i] == Active) {
      Original = LabelNamed(kNames[i].first);
      Compressed = LabelNamed(kNames[i].second);
    }
}

// Shows the working copy on the active page's controls only. FReady is false meanwhile, so change
// handlers fired by setting controls return at once; it becomes true again at the end.
void TfIOPreviews::FillPageControls() {
  FReady = false;
  TIOParamsVals& W = *FWork;
  const TTabSheet* Page = PageControl1->GetActivePage();
  if (Page == TabSheetJPEG1) {
    SetEditInteger(Edit22, W.JpegQuality);
    TrackBar13->SetPosition(W.JpegQuality);
    ComboBox13->SetItemIndex(ClampIndex(W.JpegColorSpace, 5));
    ComboBox1->SetItemIndex(ClampIndex(W.JpegDCTMethod, 3));
    CheckBox2->SetChecked(W.JpegOptimalHuffman);
    CheckBox3->SetChecked(W.JpegProgressive);
    SetEditInteger(Edit23, W.JpegSmoothing);
  } else if (Page == TabSheetJPEG2) {
    SetEditInteger(Edit16, W.JpegQuality);
    TrackBar2->SetPosition(W.JpegQuality);
  } else if (Page == TabSheetJ20001) {
    SetEditInteger(Edit15, Rate1000(W.J2kRate));
    TrackBar1->SetPosition(Rate1000(W.J2kRate));
    ComboBox15->SetItemIndex(ClampIndex(W.J2kColorSpace, 3));
  } else if (Page == TabSheetTIFF1) {
    // A layout with no matching item falls back to true colour (item 4) for three or more samples,
    // and to item 2 (1×8) otherwise. For example, 4×8 gives 4.
    Integer Colors = TiffColorIndex(W.SamplesPerPixel, W.BitsPerSample, 4);
    if (Colors < 0) Colors = W.SamplesPerPixel >= 3 ? 4 : 2;
    ComboBox2->SetItemIndex(ClampIndex(W.TiffCompression, 9));
    SetEditInteger(Edit1, W.TiffImageIndex);
    ComboBox3->SetItemIndex(ClampIndex(W.TiffPhotometric, 8));
    // Photometric 5 or above forces item 4. Values 2 to 4 turn item 0 into 4. Values 0 and 1
    // choose 0 for one-bit data and 2 otherwise. For example, photometric 3 with a 1×4 layout
    // keeps item 1.
    if (W.TiffPhotometric >= 5)
      Colors = 4;
    else if (W.TiffPhotometric >= 2) {
      if (Colors == 0) Colors = 4;
    } else
      Colors = W.BitsPerSample == 1 ? 0 : 2;
    ComboBox4->SetItemIndex(Colors);
    Edit4->SetText(W.TiffDocumentName);
    Edit5->SetText(W.TiffImageDescription);
    Edit6->SetText(W.TiffPageName);
    SetEditInteger(Edit7, W.TiffPageNumber);
    SetEditInteger(Edit8, W.TiffPageCount);
    SetEditInteger(Edit2, W.TiffXPos);
    SetEditInteger(Edit3, W.TiffYPos);
  } else if (Page == TabSheetTIFF2) {
    // Showing this page also changes the working layout: compressions 1 to 4 force 1×1, and 7
    // forces 3×8. Compression 8 is shown as item 6; compression 6 and unknown values show as item
    // 0.
    Integer Compression = 0;
    switch (W.TiffCompression) {
      case 1: case 2: case 3: case 4:
        Compression = W.TiffCompression;
        W.SamplesPerPixel = 1;
        W.BitsPerSample = 1;
        break;
      case 5: Compression = 5; break;
      case 7:
        Compression = 7;
        W.SamplesPerPixel = 3;
        W.BitsPerSample = 8;
        break;
      case 8: Compression = 6; break;
      default: Compression = 0; break;
    }
    ComboBox16->SetItemIndex(Compression);
    // The fallback is true colour (item 3 here) for three or more samples, and 1×8 (item 2)
    // otherwise.
    Integer Colors = TiffColorIndex(W.SamplesPerPixel, W.BitsPerSample, 3);
    if (Colors < 0) Colors = W.SamplesPerPixel >= 3 ? 3 : 2;
    ComboBox17->SetItemIndex(Colors);
  } else if (Page == TabSheetGIF1) {
    // GifBits 1 to 8 shows as item 0 to 7.
    ComboBox5->SetItemIndex(GifBits - 1);
    SetEditInteger(Edit9, W.GifImageIndex);
    CheckBox4->SetChecked(W.GifTransparent);
    Label34->SetEnabled(W.GifTransparent);
    Panel3->SetEnabled(W.GifTransparent);
    Panel3->SetColor(RGBToTColor(W.GifTransparentColor));
    CheckBox5->SetChecked(W.GifInterlaced);
    SetEditInteger(Edit10, W.GifXPos);
    SetEditInteger(Edit11, W.GifYPos);
    SetEditInteger(Edit12, W.GifDelayTime);
    Panel4->SetColor(RGBToTColor(W.GifBackground));
  } else if (Page == TabSheetGIF2) {
    ComboBox18->SetItemIndex(GifBits - 1);
  } else if (Page == TabSheetBMP1) {
    ComboBox6->SetItemIndex(W.BmpCompressed ? 1 : 0);
    ComboBox7->SetItemIndex(ClampIndex(BmpColors, 6));
  } else if (Page == TabSheetPCX1) {
    ComboBox8->SetItemIndex(W.PcxCompressed ? 1 : 0);
    ComboBox9->SetItemIndex(ClampIndex(PcxColors, 4));
  } else if (Page == TabSheetPNG1) {
    ComboBox10->SetItemIndex(ClampIndex(PngColors, 3));
    CheckBox6->SetChecked(W.PngInterlaced);
    Panel1->SetColor(RGBToTColor(W.PngBackground));
    ComboBox11->SetItemIndex(ClampIndex(W.PngFilter, 3));
    ComboBox12->SetItemIndex(ClampIndex(W.PngCompressionLevel, 10));
  } else if (Page == TabSheetTGA1) {
    ComboBox14->SetItemIndex(ClampIndex(TgaColors, 3));
    Panel5->SetColor(RGBToTColor(W.TgaBackground));
    CheckBox1->SetChecked(W.TgaCompressed);
    Edit13->SetText(W.TgaImageId);
    Edit14->SetText(W.TgaJobName);
  }
  // Only the original size is filled here. Every pixel format except pf1bit is counted as 24 bits
  // per pixel. Bytes per row from BitmapRowLength are multiplied by the height in 64 bits, so a
  // large image cannot overflow Integer.
  TLabel* Original = nullptr;
  TLabel* Compressed = nullptr;
  SizeLabels(Original, Compressed);
  if (Original != nullptr) {
    TBitmap* Source = Pictor1->GetBitmap();
    int64_t Bytes = 0;
    if (Source != nullptr) {
      const Integer Bits = Source->GetPixelFormat() == pf1bit ? 1 : 24;
      Bytes = int64_t(BitmapRowLength(Source->GetWidth(), Bits)) * Source->GetHeight();
    }
    Original->SetCaption(IntToStr(Bytes) + " bytes");
  }
  FReady = true;
}

// Copies back only the active page's fields, from the working copy into the caller's params; other
// formats' fields stay as they were. It returns with nothing changed when there are no params.
void TfIOPreviews::WriteBack() {
  if (FParams == nullptr) return;
  TIOParamsVals& P = *FParams;
  const TIOParamsVals& W = *FWork;
  const TTabSheet* Page = PageControl1->GetActivePage();
  auto Layout = [&P](Integer Samples, Integer Bits) {
    P.SamplesPerPixel = Samples;
    P.BitsPerSample = Bits;
  };
  if (Page == TabSheetJPEG1 || Page == TabSheetJPEG2) {
    P.JpegQuality = W.JpegQuality;
    P.JpegColorSpace = W.JpegColorSpace;
    // The same guard as ReadParams: a method past 2 leaves the caller's value alone.
    if (W.JpegDCTMethod <= 2) P.JpegDCTMethod = W.JpegDCTMethod;
    P.JpegOptimalHuffman = W.JpegOptimalHuffman;
    P.JpegSmoothing = W.JpegSmoothing;
    P.JpegProgressive = W.JpegProgressive;
  } else if (Page == TabSheetTIFF1 || Page == TabSheetTIFF2) {
    P.TiffCompression = W.TiffCompression;
    P.TiffImageIndex = W.TiffImageIndex;
    P.TiffPhotometric = W.TiffPhotometric;
    P.TiffXPos = W.TiffXPos;
    P.TiffYPos = W.TiffYPos;
    P.TiffDocumentName = W.TiffDocumentName;
    P.TiffImageDescription = W.TiffImageDescription;
    P.TiffPageName = W.TiffPageName;
    P.TiffPageNumber = W.TiffPageNumber;
    P.TiffPageCount = W.TiffPageCount;
    Layout(W.SamplesPerPixel, W.BitsPerSample);
  } else if (Page == TabSheetGIF1 || Page == TabSheetGIF2) {
    P.GifImageIndex = W.GifImageIndex;
    P.GifXPos = W.GifXPos;
    P.GifYPos = W.GifYPos;
    P.GifDelayTime = W.GifDelayTime;
    P.GifTransparent = W.GifTransparent;
    P.GifTransparentColor = W.GifTransparentColor;
    P.GifInterlaced = W.GifInterlaced;
    P.GifBackground = W.GifBackground;
    // GIF writes only BitsPerSample and leaves SamplesPerPixel as it was.
    P.BitsPerSample = GifBits;
  } else if (Page == TabSheetBMP1) {
    // Item 5 writes 3×8, the same as item 4.
    static constexpr Integer kBmp[6][2] = {{1, 1}, {1, 4}, {1, 8}, {3, 5}, {3, 8}, {3, 8}};
    P.BmpCompressed = W.BmpCompressed;
    const auto& L = kBmp[ClampIndex(BmpColors, 6)];
    Layout(L[0], L[1]);
  } else if (Page == TabSheetPCX1) {
    static constexpr Integer kPcx[4][2] = {{1, 1}, {1, 4}, {1, 8}, {3, 8}};
    P.PcxCompressed = W.PcxCompressed;
    const auto& L = kPcx[ClampIndex(PcxColors, 4)];
    Layout(L[0], L[1]);
  } else if (Page == TabSheetPNG1 || Page == TabSheetTGA1) {
    // Item 0 writes 1×1, item 1 writes 1×8 and item 2 writes 3×8. So a 1×4 file, read as item 1,
    // is written back as 1×8.
    static constexpr Integer kThree[3][2] = {{1, 1}, {1, 8}, {3, 8}};
    const bool Png = Page == TabSheetPNG1;
    const auto& L = kThree[ClampIndex(Png ? PngColors : TgaColors, 3)];
    Layout(L[0], L[1]);
    if (Png) {
      P.PngBackground = W.PngBackground;
      P.PngInterlaced = W.PngInterlaced;
      P.PngFilter = W.PngFilter;
      P.PngCompressionLevel = W.PngCompressionLevel;
    } else {
      P.TgaBackground = W.TgaBackground;
      P.TgaCompressed = W.TgaCompressed;
      P.TgaImageId = W.TgaImageId;
      P.TgaJobName = W.TgaJobName;
    }
  } else if (Page == TabSheetJ20001) {
    // Colour space 0 writes one sample and any other value writes three, always at 8 bits.
    Layout(W.J2kColorSpace == 0 ? 1 : 3, 8);
    P.J2kColorSpace = W.J2kColorSpace;
    P.J2kRate = W.J2kRate;
  }
}

// --- Buttons, lock and pages -----------------------------------------------------------------

bool TfIOPreviews::LockDown() const { return SpeedButton1->GetDown(); }

void TfIOPreviews::EnableApply(bool Value) { Button4->SetEnabled(Value); }

// Renders the preview into Pictor2 only while the lock button is down. Otherwise the preview
// changes only when Button3 is pressed.
void TfIOPreviews::PreviewIfLocked() {
  if (!LockDown()) return;
  UpdatePreview(Pictor2);
  Pictor2->Invalidate();
}

// Writes the active page's values back to the params.
void TfIOPreviews::Button1Click(TObject*) { WriteBack(); }

void TfIOPreviews::Button3Click(TObject*) { UpdatePreview(Pictor2); }

// Writes back, then disables Apply until the next recorded change.
void TfIOPreviews::Button4Click(TObject*) {
  WriteBack();
  EnableApply(false);
}

// Pressing the lock down renders a preview at once. The manual preview button is enabled only
// while the lock is up.
void TfIOPreviews::SpeedButton1Click(TObject*) {
  if (LockDown()) UpdatePreview(Pictor2);
  Button3->SetEnabled(!LockDown());
}

// FReady goes false before the switch, so handlers fired by controls during it are ignored.
void TfIOPreviews::PageControl1Changing(TObject*, bool&) { FReady = false; }

// Reloads the working copy from the caller's params, so changes not yet applied on the previous
// page are dropped. FillPageControls clears FReady and sets it again. Apply is then disabled.
void TfIOPreviews::PageControl1Change(TObject*) {
  FReady = true;
  ReadParams();
  FillPageControls();
  if (LockDown()) UpdatePreview(Pictor2);
  EnableApply(false);
}

// --- JPEG and JPEG 2000 ---------------------------------------------------------------------

void TfIOPreviews::Edit22Change(TObject*) {
  if (!FReady) return;
  // Unparsable text counts as a quality of 50 and a smoothing of 0.
  const Integer Quality = EditInteger(Edit22, 50, 0, 100);
  const Integer Smoothing = EditInteger(Edit23, 0, 0, 100);
  // TrackBar13Change is called directly, so a change of smoothing alone is applied even though the
  // track bar's position stays the same. If setting the position fires its own event, the second
  // call finds nothing different and returns.
  if (Quality != FWork->JpegQuality || Smoothing != FWork->JpegSmoothing) {
    TrackBar13->SetPosition(Quality);
    TrackBar13Change(TrackBar13);
  }
}

// Reads every control of the full JPEG page and returns when none differs from the working copy.
// Otherwise it stores them all, rewrites the quality edit, previews if locked and enables Apply.
void TfIOPreviews::TrackBar13Change(TObject*) {
  if (!FReady) return;
  TIOParamsVals& W = *FWork;
  const Integer Smoothing = EditInteger(Edit23, 0, 0, 100);
  const Integer Quality = TrackBar13->GetPosition();
  // A combo with nothing selected (-1) is read as item 0.
  const Integer ColorSpace = std::max<Integer>(ComboBox13->GetItemIndex(), 0);
  const Integer Dct = std::max<Integer>(ComboBox1->GetItemIndex(), 0);
  if (Quality == W.JpegQuality && ColorSpace == W.JpegColorSpace && Dct == W.JpegDCTMethod &&
      CheckBox2->GetChecked() == W.JpegOptimalHuffman && Smoothing == W.JpegSmoothing &&
      CheckBox3->GetChecked() == W.JpegProgressive)
    return;
  W.JpegQuality = Quality;
  W.JpegColorSpace = Byte(ColorSpace);
  W.JpegDCTMethod = Byte(Dct);
  W.JpegOptimalHuffman = CheckBox2->GetChecked();
  W.JpegSmoothing = Smoothing;
  W.JpegProgressive = CheckBox3->GetChecked();
  // If rewriting Edit22 fires Edit22Change, that handler finds quality and smoothing equal to the
  // working copy and stops.
  SetEditInteger(Edit22, Quality);
  PreviewIfLocked();
  EnableApply(true);
}

// The simplified JPEG page has only quality; unparsable text counts as 50.
void TfIOPreviews::Edit16Change(TObject*) {
  if (!FReady) return;
  const Integer Quality = EditInteger(Edit16, 50, 0, 100);
  if (Quality != FWork->JpegQuality) {
    TrackBar2->SetPosition(Quality);
    TrackBar2Change(TrackBar2);
  }
}

void TfIOPreviews::TrackBar2Change(TObject*) {
  if (!FReady) return;
  const Integer Quality = TrackBar2->GetPosition();
  // An unchanged position returns before anything is stored or previewed, which also ends the
  // round trip through Edit16.
  if (Quality == FWork->JpegQuality) return;
  FWork->JpegQuality = Quality;
  SetEditInteger(Edit16, Quality);
  PreviewIfLocked();
  EnableApply(true);
}

void TfIOPreviews::Edit15Change(TObject*) {
  if (!FReady) return;
  // The rate in thousandths; unparsable text counts as 1000, which is a rate of 1.0.
  const Integer Rate = EditInteger(Edit15, 1000, 0, 1000);
  if (Rate != Rate1000(FWork->J2kRate)) {
    TrackBar1->SetPosition(Rate);
    TrackBar1Change(TrackBar1);
  }
}

void TfIOPreviews::TrackBar1Change(TObject*) {
  if (!FReady) return;
  TIOParamsVals& W = *FWork;
  const Integer Position = TrackBar1->GetPosition();
  const Integer ColorSpace = std::max<Integer>(ComboBox15->GetItemIndex(), 0);
  if (Position == Rate1000(W.J2kRate) && ColorSpace == W.J2kColorSpace) return;
  // Position 250 gives a rate of 0.25. The edit is rewritten from the rounded rate, so both
  // controls show the same number.
  W.J2kRate = Position / 1000.0;
  W.J2kColorSpace = Byte(ColorSpace);
  SetEditInteger(Edit15, Rate1000(W.J2kRate));
  PreviewIfLocked();
  EnableApply(true);
}

// --- TIFF -----------------------------------------------------------------------------------

void TfIOPreviews::TiffChange(TObject* Sender) {
  if (!FReady) return;
  TIOParamsVals& W = *FWork;
  // The photometric choice adjusts the colours combo. Values 0 and 1 turn any item other than
  // black-and-white into item 2; 2 and values of 5 or more force true colour (4); 3 forces item 2;
  // 4 leaves the colours as they are.
  if (Sender == ComboBox3) {
    const Integer Photometric = ComboBox3->GetItemIndex();
    if (Photometric == 0 || Photometric == 1) {
      if (ComboBox4->GetItemIndex() > 0) ComboBox4->SetItemIndex(2);
    } else if (Photometric == 2 || Photometric >= 5) {
      ComboBox4->SetItemIndex(4);
    } else if (Photometric == 3) {
      ComboBox4->SetItemIndex(2);
    }
  } else if (Sender == ComboBox4) {
    const Integer Colors = ComboBox4->GetItemIndex();
    const Integer Photometric = ComboBox3->GetItemIndex();
    if (Colors == 0) {
      if (Photometric > 1) ComboBox3->SetItemIndex(1);
    } else if (Colors == 1) {
      ComboBox3->SetItemIndex(3);
    } else if (Colors == 2) {
      if (Photometric == 2 || Photometric > 3) ComboBox3->SetItemIndex(3);
    }
  }
  const Integer Photometric = ClampIndex(ComboBox3->GetItemIndex(), 8);
  const Integer Compression = ClampIndex(ComboBox2->GetItemIndex(), 9);
  // Photometric 5 ignores the colours combo and uses 4×8. For example, photometric 5 with item 2
  // still gives four samples.
  Integer Samples = 4;
  Integer Bits = 8;
  if (Photometric != 5) {
    const auto& L = kTiffLayouts[ClampIndex(ComboBox4->GetItemIndex(), 5)];
    Samples = L[0];
    Bits = L[1];
  }
  // A preview runs only when compression, photometric or layout changes. The numeric and text
  // fields below are stored every time without a preview.
  if (Compression != W.TiffCompression || Photometric != W.TiffPhotometric ||
      Bits != W.BitsPerSample || Samples != W.SamplesPerPixel) {
    W.TiffCompression = Byte(Compression);
    W.TiffPhotometric = Byte(Photometric);
    W.BitsPerSample = Bits;
    W.SamplesPerPixel = Samples;
    PreviewIfLocked();
  }
  // Unparsable numbers become 0.
  W.TiffImageIndex = EditInteger(Edit1, 0, 0, 1000);
  W.TiffXPos = EditInteger(Edit2, 0, 0, 65535);
  W.TiffYPos = EditInteger(Edit3, 0, 0, 65535);
  W.TiffPageNumber = EditInteger(Edit7, 0, 0, 65535);
  W.TiffPageCount = EditInteger(Edit8, 0, 0, 65535);
  W.TiffDocumentName = Edit4->GetText();
  W.TiffImageDescription = Edit5->GetText();
  W.TiffPageName = Edit6->GetText();
  EnableApply(true);
}

// Starts from the working values, so a change on one combo keeps what the other combo last set.
void TfIOPreviews::Tiff2Change(TObject* Sender) {
  if (!FReady) return;
  TIOParamsVals& W = *FWork;
  Integer Compression = W.TiffCompression;
  Integer Samples = W.SamplesPerPixel;
  Integer Bits = W.BitsPerSample;
  Integer Photometric = W.TiffPhotometric;
  if (Sender == ComboBox16) {
    const Integer Choice = ComboBox16->GetItemIndex();
    // Items 0 to 5 are the compression values themselves, item 6 is compression 8, and item 7 is
    // compression 7. Items 1 to 4 also force black-and-white with photometric 1; item 7 forces 3×8
    // with photometric 6.
    if (Choice == 0) {
      Compression = 0;
    } else if (Choice >= 1 && Choice <= 4) {
      Compression = Choice;
      ComboBox17->SetItemIndex(0);
      Samples = 1;
      Bits = 1;
      Photometric = 1;
    } else if (Choice == 5) {
      Compression = 5;
    } else if (Choice == 6) {
      Compression = 8;
    } else if (Choice == 7) {
      Compression = 7;
      ComboBox17->SetItemIndex(3);
      Samples = 3;
      Bits = 8;
      Photometric = 6;
    }
  } else if (Sender == ComboBox17) {
    static constexpr Integer kLayouts[4][2] = {{1, 1}, {1, 4}, {1, 8}, {3, 8}};
    const auto& L = kLayouts[ClampIndex(ComboBox17->GetItemIndex(), 4)];
    Samples = L[0];
    Bits = L[1];
    // Fax codings hold black and white only, JPEG only true colour.
    if (Bits > 1 && Compression <= 4) {
      Compression = 0;
      ComboBox16->SetItemIndex(0);
    }
    // Both tests must hold: with compression 7, item 1 (1×4) resets it to 0, while item 2 (1×8)
    // keeps it.
    if (Bits != 8 && Samples != 3 && Compression == 7) {
      Compression = 0;
      ComboBox16->SetItemIndex(0);
    }
  }
  if (Compression != W.TiffCompression || Samples != W.SamplesPerPixel ||
      Bits != W.BitsPerSample || Photometric != W.TiffPhotometric) {
    W.TiffCompression = Byte(Compression);
    W.SamplesPerPixel = Samples;
    W.BitsPerSample = Bits;
    W.TiffPhotometric = Byte(Photometric);
    PreviewIfLocked();
  }
  EnableApply(true);
}

// --- GIF ------------------------------------------------------------------------------------

void TfIOPreviews::GifChange(TObject*) {
  if (!FReady) return;
  TIOParamsVals& W = *FWork;
  // Item 7 gives 8 bits (256 colours). A combo with nothing selected gives 1 bit.
  const Integer Bits = ClampIndex(ComboBox5->GetItemIndex(), 8) + 1;
  // A change of depth or interlacing runs a preview; the remaining fields are stored every time
  // without one.
  if (Bits != GifBits || CheckBox5->GetChecked() != W.GifInterlaced) {
    GifBits = Bits;
    W.GifInterlaced = CheckBox5->GetChecked();
    PreviewIfLocked();
  }
  W.GifImageIndex = EditInteger(Edit9, 0, 0, 1000);
  W.GifXPos = EditInteger(Edit10, 0, 0, 65535);
  W.GifYPos = EditInteger(Edit11, 0, 0, 65535);
  W.GifDelayTime = EditInteger(Edit12, 0, 0, 65535);
  W.GifTransparent = CheckBox4->GetChecked();
  // The transparent-colour label and swatch are enabled only while transparency is checked.
  Label34->SetEnabled(W.GifTransparent);
  Panel3->SetEnabled(W.GifTransparent);
  W.GifInterlaced = CheckBox5->GetChecked();
  EnableApply(true);
}

void TfIOPreviews::ComboBox18Change(TObject*) {
  if (!FReady) return;
  // The simplified GIF page has only the depth; it previews only when that differs from GifBits.
  const Integer Bits = ClampIndex(ComboBox18->GetItemIndex(), 8) + 1;
  if (Bits != GifBits) {
    GifBits = Bits;
    PreviewIfLocked();
  }
  EnableApply(true);
}

// --- BMP, PCX, PNG and Targa ---------------------------------------------------------------

void TfIOPreviews::FormatChange(TObject* Sender) {
  if (!FReady) return;
  TIOParamsVals& W = *FWork;
  bool Changed = false;
  // Assigns the value and flags a change only when it differs. Being generic, it serves the bool,
  // Byte and Integer fields alike.
  auto Take = [&Changed](auto& Work, auto Value) {
    if (Work != Value) {
      Work = Value;
      Changed = true;
    }
  };
  // Each format's group is recognised by any of its controls and reads all of them. Any sender not
  // listed here, Targa's controls included, falls to the Targa branch.
  if (Sender == ComboBox6 || Sender == ComboBox7) {
    Take(W.BmpCompressed, ComboBox6->GetItemIndex() > 0);
    Take(BmpColors, ClampIndex(ComboBox7->GetItemIndex(), 6));
  } else if (Sender == ComboBox8 || Sender == ComboBox9) {
    Take(W.PcxCompressed, ComboBox8->GetItemIndex() > 0);
    Take(PcxColors, ClampIndex(ComboBox9->GetItemIndex(), 4));
  } else if (Sender == ComboBox10 || Sender == ComboBox11 || Sender == ComboBox12 ||
             Sender == CheckBox6) {
    Take(PngColors, ClampIndex(ComboBox10->GetItemIndex(), 3));
    Take(W.PngFilter, Byte(ClampIndex(ComboBox11->GetItemIndex(), 3)));
    Take(W.PngCompressionLevel, ClampIndex(ComboBox12->GetItemIndex(), 10));
    Take(W.PngInterlaced, CheckBox6->GetChecked());
  } else {
    Take(TgaColors, ClampIndex(ComboBox14->GetItemIndex(), 3));
    Take(W.TgaCompressed, CheckBox1->GetChecked());
    // The Targa text fields are stored without counting as a change, so typing in them never runs
    // a preview.
    W.TgaImageId = Edit13->GetText();
    W.TgaJobName = Edit14->GetText();
  }
  if (Changed) PreviewIfLocked();
  EnableApply(true);
}

// --- Activation --------------------------------------------------------------------------------

void TfIOPreviews::LayOutPages() {
  // The page control stays hidden while its tabs change. Every tab is hidden first, then shown
  // again by its bit; ioppAll shows every page of the chosen layout.
  PageControl1->SetVisible(false);
  for (Integer i = 0; i < PageControl1->GetPageCount(); ++i)
    PageControl1->GetPage(i)->SetTabVisible(false);
  const bool All = (FPages & ioppAll) != 0;
  auto Show = [&](TTabSheet* Sheet, Word Bit) { Sheet->SetTabVisible(All || (FPages & Bit) != 0); };
  // The simplified layout uses the JPEG2, TIFF2 and GIF2 pages. It shrinks the page control to 122
  // and the form to 330, hides controls the simplified pages do not use, and moves the size labels
  // to tops 61 and 77.
  if (Simplified) {
    PageControl1->SetHeight(122);
    SetHeight(330);
    Show(TabSheetJPEG2, ioppJPEG);
    Show(TabSheetTIFF2, ioppTIFF);
    Show(TabSheetGIF2, ioppGIF);
    for (const char* Name : {"Label54", "Panel1", "GroupBox3", "Label63", "Panel5", "Label64",
                             "Edit13", "Label65", "Edit14", "Label71", "ComboBox15"})
      Bind<TControl>(Name)->SetVisible(false);
    for (const char* Name : {"Label39", "Label41", "Label45", "Label47", "Label50", "Label52",
                             "Label58", "Label60", "Label67", "Label69"})
      Bind<TControl>(Name)->SetTop(61);
    for (const char* Name : {"Label40", "Label42", "Label46", "Label48", "Label51", "Label53",
                             "Label59", "Label61", "Label68", "Label70"})
      Bind<TControl>(Name)->SetTop(77);
  } else {
    Show(TabSheetJPEG1, ioppJPEG);
    Show(TabSheetTIFF1, ioppTIFF);
    Show(TabSheetGIF1, ioppGIF);
  }
  // These five pages are shown in both layouts.
  Show(TabSheetBMP1, ioppBMP);
  Show(TabSheetPCX1, ioppPCX);
  Show(TabSheetPNG1, ioppPNG);
  Show(TabSheetTGA1, ioppTGA);
  Show(TabSheetJ20001, ioppJ2000);
  // The first visible tab becomes active. When no tab is visible, the active page stays as it was.
  for (Integer i = 0; i < PageControl1->GetPageCount(); ++i)
    if (PageControl1->GetPage(i)->GetTabVisible()) {
      PageControl1->SetActivePage(PageControl1->GetPage(i));
      break;
    }
  PageControl1->SetVisible(true);
}

void TfIOPreviews::FormActivate(TObject*) {
  // The form is activated again whenever a picker it opened closes; the
  // pages are set up once for each showing.
  if (FActivated) return;
  FActivated = true;
  // On Windows XP the tabs go on top.
  if (IsWindowsXP()) PageControl1->SetTabPosition(tpTop);
  // Set before FillPageControls, which clears it and sets it again.
  FReady = true;
  // The lock starts from DefaultLock; the manual preview button is enabled only while the lock is
  // up.
  SpeedButton1->SetDown(DefaultLock);
  Button3->SetEnabled(!LockDown());
  LayOutPages();
  ReadParams();
  FillPageControls();
  // Fits the original image into its view and redraws it.
  Pictor1->Fit();
  Pictor1->Update();
  // Pending messages are handled before PageControl1Change, which renders the preview when the
  // lock is down.
  Application->ProcessMessages();
  // Gives the same state as a page switch by the user: the working copy is reloaded, the controls
  // refilled, a preview rendered if locked, and Apply disabled.
  PageControl1Change(PageControl1);
}

// --- The unit ------------------------------------------------------------------------------------

TfIOPreviews* CreateIOPreviews(TPictorIO* IO) {
  // The unique_ptr destroys the dialog if any setup step throws. release() at the end hands
  // ownership to the caller.
  std::unique_ptr<TfIOPreviews> Dialog(TCustomForm::Create<TfIOPreviews>(IO));
  // The default lock and the Apply button's visibility come from the IO's preview parameters.
  Dialog->DefaultLock = IO->GetPreviewsParams().Contains(ioppDefaultLockPreview);
  Dialog->Button4->SetVisible(IO->GetPreviewsParams().Contains(ioppApplyButton));
  Dialog->SetParams(IO->GetParams());
  Dialog->Simplified = IO->SimplifiedParamsDialogs;
  Dialog->DitherMethod = IO->GetBWDitherMethod();
  Dialog->ApplyLanguage(IO->MsgLanguage);
  Dialog->GetFont()->Assign(IO->GetPreviewFont());
  // Copies the IO's image into the original view when it has one. Otherwise the view shows
  // whatever its bitmap already holds.
  if (TPxBitmap* Image = IO->GetPxBitmap()) Image->AssignToTBitmap(Dialog->Pictor1->GetBitmap());
  Dialog->Pictor1->Update();
  return Dialog.release();
}

namespace {

// Returns false without showing the dialog when no page is selected. The OnIOPreview hook can
// adjust the dialog before it is shown. Only mrOk returns true, and the dialog is destroyed on
// every path.
bool RunPreviewsDialog(TPictorIO* IO, TIOPreviewsPages Pages) {
  std::unique_ptr<TfIOPreviews> Dialog(CreateIOPreviews(IO));
  if (!Dialog->SelectPages(Pages)) return false;
  if (IO->OnIOPreview) IO->OnIOPreview(IO, Dialog.get());
  return Dialog->ShowModal() == mrOk;
}

// Publishes the handlers under the names the form resource refers to, registers the class, then
// installs RunPreviewsDialog as IOPreviewsDialog.
void StartIOPreviews() {
  using F = TfIOPreviews;
  RegisterMethods(
      F::StaticClass(),
      {
          PublishedMethod<TNotifyEvent>("FormActivate", &F::FormActivate),
          PublishedMethod<TNotifyEvent>("Button1Click", &F::Button1Click),
          PublishedMethod<TNotifyEvent>("Button3Click", &F::Button3Click),
          PublishedMethod<TNotifyEvent>("Button4Click", &F::Button4Click),
          PublishedMethod<TNotifyEvent>("SpeedButton1Click", &F::SpeedButton1Click),
          PublishedMethod<TTabChangingEvent>("PageControl1Changing", &F::PageControl1Changing),
          PublishedMethod<TNotifyEvent>("PageControl1Change", &F::PageControl1Change),
          PublishedMethod<TNotifyEvent>("Edit22Change", &F::Edit22Change),
          PublishedMethod<TNotifyEvent>("TrackBar13Change", &F::TrackBar13Change),
          PublishedMethod<TNotifyEvent>("Edit16Change", &F::Edit16Change),
          PublishedMethod<TNotifyEvent>("TrackBar2Change", &F::TrackBar2Change),
          PublishedMethod<TNotifyEvent>("Edit15Change", &F::Edit15Change),
          PublishedMethod<TNotifyEvent>("TrackBar1Change", &F::TrackBar1Change),
          PublishedMethod<TNotifyEvent>("TiffChange", &F::TiffChange),
          PublishedMethod<TNotifyEvent>("Tiff2Change", &F::Tiff2Change),
          PublishedMethod<TNotifyEvent>("GifChange", &F::GifChange),
          PublishedMethod<TNotifyEvent>("ComboBox18Change", &F::ComboBox18Change),
          PublishedMethod<TNotifyEvent>("FormatChange", &F::FormatChange),
          PublishedMethod<TNotifyEvent>("Panel3Click", &F::Panel3Click),
          PublishedMethod<TNotifyEvent>("Panel4Click", &F::Panel4Click),
          PublishedMethod<TNotifyEvent>("Panel1Click", &F::Panel1Click),
          PublishedMethod<TNotifyEvent>("Panel5Click", &F::Panel5Click),
          PublishedMethod<TViewChangeEvent>("Pictor1ViewChange", &F::Pictor1ViewChange),
      });
  RegisterClass(F::StaticClass());
  // StopIOPreviews sets the hook back to nullptr.
  IOPreviewsDialog = &RunPreviewsDialog;
}

// The reverse of start-up: the hook is removed first, then the class, then its published methods.
void StopIOPreviews() {
  IOPreviewsDialog = nullptr;
  UnRegisterClass(TfIOPreviews::StaticClass());
  UnRegisterPublished(TfIOPreviews::StaticClass());
}

}  // namespace

// The dialog unit's descriptor is built once; it lists the form and control units plus the view's
// resource unit as dependencies.
const TUnitInfo* IOPreviewsUnit() {
  static const TUnitInfo Unit{"IOPreviews",
                              {FormsUnit(), StdCtrlsUnit(), StdEditsUnit(), StdListsUnit(),
                               ComCtrlsUnit(), ButtonsUnit(), ExtCtrlsUnit(),
                               res::ResourcesUnit_imaging_view()},
                              &StartIOPreviews,
                              &StopIOPreviews};
  return &Unit;
}

}  // namespace imaging
