// The parameters dialog's preview: the result of the active page's settings
// rendered with the private components, the file size, the progress bar,
// the result view following the source view, and the colour panels.
#include <algorithm>
#include <span>
#include <vector>

#include "imaging/core/pictor_palette_dialog.h"
#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_containers.h"
#include "imaging/core/px_utils.h"
#include "imaging/view/io_previews.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_dialogs.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

// With Aborted false, a Size of 5120 gives "5120 bytes".
std::string TfIOPreviews::SizeText(int64_t Size, bool Aborted) {
  // A save that gave up has written only part of the file.
  if (Aborted) return "unknown";
  return IntToStr(Size) + " bytes";
}

// Clears the palette held in the private component's parameters, not the caller's, and zeroes its
// count. The colour panels then see a null ColorMap and count 0 until a preview stores a new one.
void TfIOPreviews::FreeStoredPalette() {
  TIOParamsVals& P = *FIO->GetParams();
  P.ColorMap.reset();
  P.ColorMapCount = 0;
}

void TfIOPreviews::ReducePalette(TBitmap* Target, Integer N) {
  FProc->SetAttachedBitmap(Target);
  FreeStoredPalette();
  TIOParamsVals& P = *FIO->GetParams();
  // The count is set to N before the conversion fills the entries, so the pickers can tell a
  // palette's size by comparing ColorMapCount with the count they want.
  P.ColorMap = std::make_unique<TPxRGBTriple[]>(size_t(N));
  P.ColorMapCount = N;
  FProc->ConvertToPalette(N, P.ColorMap.get(), DitherMethod);
}

void TfIOPreviews::SetCompressedSize(int64_t Size, bool Aborted) {
  const std::string Text = SizeText(Size, Aborted);
  // Labels are found by name. A name with no matching control is skipped, and an active page not
  // listed here leaves every label as it was.
  const TTabSheet* Page = PageControl1->GetActivePage();
  // Both pages of a format show the size.
  std::vector<const char*> Names;
  if (Page == TabSheetJPEG1 || Page == TabSheetJPEG2)
    Names = {"Label25", "Label76"};
  else if (Page == TabSheetTIFF1 || Page == TabSheetTIFF2)
    Names = {"Label18", "Label80"};
  else if (Page == TabSheetGIF1 || Page == TabSheetGIF2)
    Names = {"Label30", "Label86"};
  else if (Page == TabSheetBMP1)
    Names = {"Label42"};
  else if (Page == TabSheetPCX1)
    Names = {"Label48"};
  else if (Page == TabSheetPNG1)
    Names = {"Label53"};
  else if (Page == TabSheetTGA1)
    Names = {"Label61"};
  else if (Page == TabSheetJ20001)
    Names = {"Label70"};
  for (const char* Name : Names)
    if (auto* Label = dynamic_cast<TControl*>(FindComponent(Name))) Label->SetCaption(Text);
}

// Works only on the private components and the working copy FWork. FParams is never touched, so
// Cancel leaves the caller's settings as they were.
void TfIOPreviews::UpdatePreview(TPictorView* Target) {
  TMemoryStream Memory;
  TNulStream Null;
  TBitmap* Source = Pictor1->GetBitmap();
  TBitmap* Out = Target->GetBitmap();
  // With no bitmap on either view there is nothing to render, and the progress bar and size labels
  // keep their old state.
  if (Source == nullptr || Out == nullptr) return;
  FIO->SetBWDitherMethod(DitherMethod);
  FIO->SetAttachedBitmap(Source);
  // Encoding maps progress as Percent / 1 + 0. JPEG and JPEG 2000 set the divisor to 2 so the save
  // fills the bar's first half and the reload its second.
  FProgressOffset = 0;
  FProgressDivisor = 1;
  TIOParamsVals& P = *FIO->GetParams();
  const TIOParamsVals& W = *FWork;
  const TTabSheet* Page = PageControl1->GetActivePage();

  // Encodes with Save into Stream; false when the encoder gave up (its
  // abort flag, or an error it raised), and the size shown is unknown.
  auto Encode = [&](auto Save, TStream* Stream) {
    bool Aborted = false;
    try {
      (FIO->*Save)(Stream);
      // A save can return normally with the abort flag set, so the flag is read only after it
      // returns.
      Aborted = FIO->AbortFlag;
    } catch (const Exception&) {
      Aborted = true;
    }
    // The stream's size after the save is what the label shows, but it reads "unknown" when the
    // save was aborted.
    SetCompressedSize(Stream->GetSize(), Aborted);
    return !Aborted;
  };
  // The lossy formats show the file decoded again.
  auto Decode = [&](auto Load) {
    // Rewinds the encoded bytes so the load reads the file from its start. The load goes into Out,
    // and offset 50 puts its progress in the bar's second half.
    Memory.SetPosition(0);
    FIO->SetAttachedBitmap(Out);
    FProgressOffset = 50;
    try {
      (FIO->*Load)(&Memory);
    } catch (const Exception&) {
      // A file that fails to decode leaves the target showing the unaltered source.
      CopyBitmapBits(Source, Out);
    }
  };
  // The other formats show the source reduced to the colours of the file.
  auto Reduce = [&](Integer Bits, Integer Samples, bool PaletteKept) {
    // Out starts as a copy of the source, so a colour count above 256 leaves it in true colour.
    CopyBitmapBits(Source, Out);
    const int64_t N = ColorCountFromBits(Bits, Samples);
    // Palette-keeping pages (TIFF, GIF, PNG, Targa) store the reduced palette for the colour
    // pickers. BMP and PCX reduce Out without storing a palette.
    if (PaletteKept) {
      if (N > 256)
        FreeStoredPalette();
      else
        ReducePalette(Out, Integer(N));
    } else if (N <= 256) {
      FProc->SetAttachedBitmap(Out);
      FProc->ConvertTo(Integer(N), DitherMethod);
    }
  };

  if (Page == TabSheetJPEG1 || Page == TabSheetJPEG2) {
    FProgressDivisor = 2;
    P.JpegQuality = W.JpegQuality;
    P.JpegColorSpace = W.JpegColorSpace;
    // A DCT method above 2 is not copied, so the private parameters keep their earlier value.
    if (W.JpegDCTMethod <= 2) P.JpegDCTMethod = W.JpegDCTMethod;
    P.JpegOptimalHuffman = W.JpegOptimalHuffman;
    P.JpegSmoothing = W.JpegSmoothing;
    P.JpegProgressive = W.JpegProgressive;
    if (Encode(&TPictorIO::SaveToStreamJPEG, &Memory))
      Decode(&TPictorIO::LoadFromStreamJPEG);
  } else if (Page == TabSheetJ20001) {
    FProgressDivisor = 2;
    P.J2kRate = W.J2kRate;
    P.J2kColorSpace = W.J2kColorSpace;
    // The JPEG 2000 preview always encodes 8 bits by 3 samples, whatever the working copy holds.
    P.BitsPerSample = 8;
    P.SamplesPerPixel = 3;
    if (Encode(&TPictorIO::SaveToStreamJ2K, &Memory)) Decode(&TPictorIO::LoadFromStreamJ2K);
  } else if (Page == TabSheetTIFF1 || Page == TabSheetTIFF2) {
    P.TiffLZWDecompressor = W.TiffLZWDecompressor;
    P.TiffLZWCompressor = W.TiffLZWCompressor;
    P.TiffCompression = W.TiffCompression;
    P.TiffPhotometric = W.TiffPhotometric;
    P.SamplesPerPixel = W.SamplesPerPixel;
    P.BitsPerSample = W.BitsPerSample;
    // TIFF and the formats after it are written to the null stream only to measure their size. The
    // view shows a simulation of the colours, not a decoded file.
    Encode(&TPictorIO::SaveToStreamTIFF, &Null);
    // Photometric 0 or 1 with one 8-bit sample is shown as grey, and any stored palette is dropped
    // because the grey file needs none.
    if (W.TiffPhotometric <= 1 && W.BitsPerSample == 8 && W.SamplesPerPixel == 1) {
      CopyBitmapBits(Source, Out);
      FProc->SetAttachedBitmap(Out);
      FProc->ConvertToGray();
      FreeStoredPalette();
    } else if (W.TiffPhotometric < 5) {
      Reduce(W.BitsPerSample, W.SamplesPerPixel, true);
    } else {
      // CMYK, YCbCr and CIE Lab files hold the colours as they are.
      CopyBitmapBits(Source, Out);
    }
  } else if (Page == TabSheetGIF1 || Page == TabSheetGIF2) {
    P.GifLZWDecompressor = W.GifLZWDecompressor;
    P.GifLZWCompressor = W.GifLZWCompressor;
    // The GIF bit depth comes from GifBits, not from the working copy.
    P.BitsPerSample = GifBits;
    P.SamplesPerPixel = 1;
    P.GifInterlaced = W.GifInterlaced;
    Encode(&TPictorIO::SaveToStreamGIF, &Null);
    Reduce(GifBits, 1, true);
  } else if (Page == TabSheetBMP1) {
    // Each row is {bits, samples}, indexed by the combo choice clamped into range. The default
    // BmpColors of 4 selects {8, 3}, and an out-of-range 9 clamps to row 5.
    static constexpr Integer kBmp[6][2] = {{1, 1}, {4, 1}, {8, 1}, {5, 3}, {8, 3}, {8, 3}};
    const auto& L = kBmp[std::clamp<Integer>(BmpColors, 0, 5)];
    P.BmpCompressed = W.BmpCompressed;
    P.BitsPerSample = L[0];
    P.SamplesPerPixel = L[1];
    Encode(&TPictorIO::SaveToStreamBMP, &Null);
    Reduce(L[0], L[1], false);
  } else if (Page == TabSheetPCX1) {
    static constexpr Integer kPcx[4][2] = {{1, 1}, {4, 1}, {8, 1}, {8, 3}};
    const auto& L = kPcx[std::clamp<Integer>(PcxColors, 0, 3)];
    P.PcxCompressed = W.PcxCompressed;
    P.BitsPerSample = L[0];
    P.SamplesPerPixel = L[1];
    Encode(&TPictorIO::SaveToStreamPCX, &Null);
    Reduce(L[0], L[1], false);
  } else if (Page == TabSheetPNG1 || Page == TabSheetTGA1) {
    // PNG and Targa share one table. The default choice 2 gives {8, 3}, and choice 0 gives {1, 1}.
    static constexpr Integer kThree[3][2] = {{1, 1}, {8, 1}, {8, 3}};
    const bool Png = Page == TabSheetPNG1;
    const auto& L = kThree[std::clamp<Integer>(Png ? PngColors : TgaColors, 0, 2)];
    P.BitsPerSample = L[0];
    P.SamplesPerPixel = L[1];
    if (Png) {
      P.PngInterlaced = W.PngInterlaced;
      P.PngFilter = W.PngFilter;
      P.PngCompressionLevel = W.PngCompressionLevel;
      Encode(&TPictorIO::SaveToStreamPNG, &Null);
    } else {
      P.TgaCompressed = W.TgaCompressed;
      Encode(&TPictorIO::SaveToStreamTGA, &Null);
    }
    Reduce(L[0], L[1], true);
  }
  ProgressBar1->SetPosition(0);
  // Pictor2 takes the source view's zoom and origin inside a paint lock, so it repaints once,
  // aligned with Pictor1. Any other target is simply repainted.
  if (Target == Pictor2) {
    Pictor2->BeginPaintLock();
    Pictor2->SetZoom(Pictor1->GetZoom());
    Pictor2->SetViewOrigin(Pictor1->GetViewOriginX(), Pictor1->GetViewOriginY());
    Pictor2->EndPaintLock();
  } else {
    Target->Update();
  }
}

void TfIOPreviews::PreviewProgress(TObject*, Integer Percent) {
  // Integer division: during a JPEG reload at 40 percent the bar shows 40 / 2 + 50 = 70.
  ProgressBar1->SetPosition(Percent / FProgressDivisor + FProgressOffset);
}

// Runs on every change of the source view so the result view keeps the same zoom and scroll
// position.
void TfIOPreviews::Pictor1ViewChange(TObject*, Integer) {
  Pictor2->BeginPaintLock();
  Pictor2->SetZoom(Pictor1->GetZoom());
  Pictor2->SetViewOrigin(Pictor1->GetViewOriginX(), Pictor1->GetViewOriginY());
  Pictor2->EndPaintLock();
}

// --- Colour panels ------------------------------------------------------------------------

namespace {

// Offers exactly the entries of the stored palette; true when one was picked.
bool PickFromPalette(TComponent* Owner, const TIOParamsVals& P, const std::string& CancelCaption,
                     TColor& Color) {
  TPictorPaletteDialog Picker(Owner);
  // The count is passed alongside the span, so the picker offers exactly ColorMapCount entries.
  Picker.SetColors(std::span<const TPxRGBTriple>(P.ColorMap.get(), size_t(P.ColorMapCount)),
                   P.ColorMapCount);
  Picker.GetCancelButton()->SetCaption(CancelCaption);
  if (!Picker.Execute()) return false;
  Color = Picker.GetSelectedColor();
  return true;
}

}  // namespace

void TfIOPreviews::PickGifColor(TPanel* Panel, TPxRGBTriple& Work) {
  const TIOParamsVals& P = *FIO->GetParams();
  // The stored palette may come from another page or from before the last
  // change of colours; the picker shows the GIF page's own.
  const int64_t Wanted = ColorCountFromBits(GifBits, 1);
  // With GifBits 8, a stored palette of another count (or none) is re-rendered into Pictor2 before
  // the picker opens.
  if (P.ColorMap == nullptr || P.ColorMapCount != Wanted) UpdatePreview(Pictor2);
  TColor Color = Panel->GetColor();
  // If there is still no palette, the panel keeps its colour, but the working copy is still
  // written and Apply enabled.
  if (P.ColorMap != nullptr && PickFromPalette(this, P, CancelCaption, Color))
    Panel->SetColor(Color);
  Work = TColorToRGB(Panel->GetColor());
  EnableApply(true);
}

void TfIOPreviews::PickBackground(TPanel* Panel, TPxRGBTriple& Work) {
  const TIOParamsVals& P = *FIO->GetParams();
  // Panel1 belongs to the PNG page and Panel5 to the Targa page, so each reads its own colour
  // choice.
  const Integer Choice = Panel == Panel1 ? PngColors : TgaColors;
  static constexpr Integer kThree[3][2] = {{1, 1}, {8, 1}, {8, 3}};
  const auto& L = kThree[std::clamp<Integer>(Choice, 0, 2)];
  const int64_t Wanted = ColorCountFromBits(L[0], L[1]);
  // A palette of another count belongs to another preview: render this
  // page's first (which frees it for true colour).
  if ((P.ColorMap != nullptr || Wanted <= 256) && P.ColorMapCount != Wanted)
    UpdatePreview(Pictor2);
  TColor Color = Panel->GetColor();
  // With a palette present, only its entries are offered; otherwise any colour can be chosen.
  if (P.ColorMap != nullptr && P.ColorMapCount > 0) {
    if (PickFromPalette(this, P, CancelCaption, Color)) Panel->SetColor(Color);
  } else {
    ColorDialog1->SetColor(Panel->GetColor());
    if (ColorDialog1->Execute()) Panel->SetColor(ColorDialog1->GetColor());
  }
  Work = TColorToRGB(Panel->GetColor());
  EnableApply(true);
}

// The transparent-colour panel writes into the GIF working copy; Panel4 does the same for the
// background.
void TfIOPreviews::Panel3Click(TObject*) { PickGifColor(Panel3, FWork->GifTransparentColor); }

void TfIOPreviews::Panel4Click(TObject*) { PickGifColor(Panel4, FWork->GifBackground); }

void TfIOPreviews::Panel1Click(TObject*) { PickBackground(Panel1, FWork->PngBackground); }

void TfIOPreviews::Panel5Click(TObject*) { PickBackground(Panel5, FWork->TgaBackground); }

}  // namespace imaging
