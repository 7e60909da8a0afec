// The bar windows' drawing routines: arrows, selection frames, glyphs in
// their states, gradients, the checkered brush, derived colours, the menu
// font and captions as drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/numeric.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_system.h"

namespace toolbars {

using namespace plat;

HBRUSH CheckeredBrush = nullptr;

namespace {

// Paints the brush where the source is white after the monochrome source
// took the destination's text (0 bits) and background (1 bits) colours.
constexpr DWORD kPaintBrushWhereWhite = 0xE20746;

// A memory DC with a bitmap selected, released in reverse order.
class TWorkDC {
 public:
  TWorkDC(HDC Like, HBITMAP Bitmap) : FDC(CreateCompatibleDC(Like)), FBitmap(Bitmap) {
    FOld = SelectObject(FDC, FBitmap);
  }
  TWorkDC(const TWorkDC&) = delete;
  TWorkDC& operator=(const TWorkDC&) = delete;
  ~TWorkDC() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  HDC DC() const { return FDC; }
  HBITMAP Bitmap() const { return FBitmap; }
  // Lets the bitmap out (for reading its bits) and back in.
  void Release() { SelectObject(FDC, FOld); }
  void Select() { SelectObject(FDC, FBitmap); }

 private:
  HDC FDC;
  HBITMAP FBitmap;
  HGDIOBJ FOld;
};

// A pen and brush of one colour selected into a DC for as long as it lives.
class TSolidTools {
 public:
  TSolidTools(HDC DC, COLORREF Color)
      : FDC(DC), FPen(CreatePen(PS_SOLID, 1, Color)), FBrush(CreateSolidBrush(Color)) {
    FOldPen = SelectObject(DC, FPen);
    FOldBrush = SelectObject(DC, FBrush);
  }
  TSolidTools(const TSolidTools&) = delete;
  TSolidTools& operator=(const TSolidTools&) = delete;
  ~TSolidTools() {
    SelectObject(FDC, FOldPen);
    SelectObject(FDC, FOldBrush);
    DeleteObject(FPen);
    DeleteObject(FBrush);
  }

 private:
  HDC FDC;
  HPEN FPen;
  HBRUSH FBrush;
  HGDIOBJ FOldPen;
  HGDIOBJ FOldBrush;
};

void Line(HDC DC, int X1, int Y1, int X2, int Y2) {
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
}

// Paints Brush into Dest at R where the monochrome Mask (stretched from its
// whole SrcW by SrcH) is 0.
void PaintThroughMask(HDC Dest, const TRect& R, HDC Mask, int SrcW, int SrcH, HBRUSH Brush) {
  const COLORREF OldText = SetTextColor(Dest, RGB(255, 255, 255));
  const COLORREF OldBk = SetBkColor(Dest, RGB(0, 0, 0));
  HGDIOBJ OldBrush = SelectObject(Dest, Brush);
  StretchBlt(Dest, R.Left, R.Top, R.Width(), R.Height(), Mask, 0, 0, SrcW, SrcH, kPaintBrushWhereWhite);
  SelectObject(Dest, OldBrush);
  SetTextColor(Dest, OldText);
  SetBkColor(Dest, OldBk);
}

}  // namespace

// --- Arrows ---------------------------------------------------------------------------------

Integer ArrowSize(const TRect& R, bool Down) {
  const Integer E = Down ? R.Width() - 8 : R.Height() - 6;
  const Integer Size = (E - 1) / 2 + (E % 2 != 0 ? 1 : 0);
  return std::max<Integer>(Size, 3);
}

void DrawArrow(HDC DC, const TRect& R, bool Down, bool Flat, bool Enabled, bool Selected) {
  DrawArrowEx(DC, R, Down, Flat, Enabled, Selected, ArrowSize(R, Down));
}

void DrawArrowEx(HDC DC, const TRect& R, bool Down, bool Flat, bool Enabled, bool Selected,
                 Integer Size) {
  int X0, Y0;
  POINT Points[3];
  if (Down) {
    Y0 = (R.Top + R.Bottom - Size) / 2;
    X0 = (R.Left + R.Right - (2 * Size - 1)) / 2;
    Points[0] = {X0, Y0};
    Points[1] = {X0 + 2 * Size - 2, Y0};
  } else {
    X0 = (R.Left + R.Right - Size) / 2;
    Y0 = (R.Top + R.Bottom - (2 * Size - 1)) / 2;
    Points[0] = {X0, Y0};
    Points[1] = {X0, Y0 + 2 * Size - 2};
  }
  Points[2] = {X0 + Size - 1, Y0 + Size - 1};
  const int ColorIndex = !Enabled ? COLOR_BTNSHADOW : Selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT;
  {
    TSolidTools Tools(DC, GetSysColor(ColorIndex));
    Polygon(DC, Points, 3);
  }
  if (Enabled || Flat) return;
  // The emboss of a disabled arrow: two highlight lines along its far side.
  HPEN Pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ OldPen = SelectObject(DC, Pen);
  if (Down) {
    Line(DC, X0 + Size, Y0 + Size - 1, X0 + 2 * Size - 1, Y0);
    Line(DC, X0 + Size, Y0 + Size, X0 + 2 * Size, Y0);
  } else {
    Line(DC, X0 + Size - 1, Y0 + Size, X0, Y0 + 2 * Size - 1);
    Line(DC, X0 + Size, Y0 + Size, X0, Y0 + 2 * Size);
  }
  SelectObject(DC, OldPen);
  DeleteObject(Pen);
}

void DrawSelectionFrame(HDC DC, const TRect& R) {
  FrameRect(DC, &R, GetSysColorBrush(COLOR_HIGHLIGHT));
}

// --- Glyphs -----------------------------------------------------------------------------------

namespace {

// Runs Edit over the bitmap's pixels (0x00RRGGBB, rows top down) and
// writes them back.
template <class TEdit>
void EditPixels(HDC DC, HBITMAP Bitmap, Integer Width, Integer Height, TEdit Edit) {
  if (Width <= 0 || Height <= 0) return;
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = Width;
  Info.bmiHeader.biHeight = -Height;  // top-down rows
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 32;
  Info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> Pixels(size_t(Width) * size_t(Height));
  if (GetDIBits(DC, Bitmap, 0, UINT(Height), Pixels.data(), &Info, DIB_RGB_COLORS) == 0) return;
  for (uint32_t& Pixel : Pixels) Pixel &= 0xFFFFFF;
  Edit(Pixels);
  SetDIBits(DC, Bitmap, 0, UINT(Height), Pixels.data(), &Info, DIB_RGB_COLORS);
}

uint32_t PixelOf(COLORREF Color) {
  return (uint32_t(GetRValue(Color)) << 16) | (uint32_t(GetGValue(Color)) << 8) | GetBValue(Color);
}

uint32_t Brightness(uint32_t Pixel) {
  return (((Pixel >> 16) & 0xFF) * 30 + ((Pixel >> 8) & 0xFF) * 59 + (Pixel & 0xFF) * 11) / 100;
}

// From this brightness up (light grey, white) a glyph's pixel counts as
// background in its disabled form, so a glyph filled to its edges keeps
// its inner lines instead of becoming a solid block.
constexpr uint32_t kDisabledLightFrom = 192;
// A light pixel whose channels lie this far apart or more is a colour (a
// yellow star), not a light grey.
constexpr uint32_t kDisabledColourSpread = 64;

bool IsColouredGlyphPixel(uint32_t Pixel) {
  const uint32_t R = (Pixel >> 16) & 0xFF, G = (Pixel >> 8) & 0xFF, B = Pixel & 0xFF;
  return std::max({R, G, B}) - std::min({R, G, B}) >= kDisabledColourSpread;
}

// A glyph's pixels as its disabled form draws them: the light ones become
// Back, except a light colour on the glyph's outline (beside Back), so a
// light shape with no dark outline, such as a star, keeps its outline
// instead of vanishing.
void KeepDisabledGlyphLines(std::vector<uint32_t>& Pixels, int Width, int Height, uint32_t Back) {
  const std::vector<uint32_t> Source = Pixels;
  const auto IsBack = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < Width && y < Height && Source[size_t(y) * size_t(Width) + size_t(x)] == Back;
  };
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const uint32_t Pixel = Source[size_t(y) * size_t(Width) + size_t(x)];
      if (Pixel == Back || Brightness(Pixel) < kDisabledLightFrom) continue;
      const bool Outline =
          IsColouredGlyphPixel(Pixel) && (IsBack(x - 1, y) || IsBack(x + 1, y) || IsBack(x, y - 1) || IsBack(x, y + 1));
      if (!Outline) Pixels[size_t(y) * size_t(Width) + size_t(x)] = Back;
    }
}

}  // namespace

void DesaturateBitmap(HDC DC, HBITMAP Bitmap, Integer Width, TColor KeepColor, Integer Height) {
  const uint32_t KeepPixel = PixelOf(COLORREF(ColorToRGB(KeepColor)));
  EditPixels(DC, Bitmap, Width, Height, [KeepPixel](std::vector<uint32_t>& Pixels) {
    for (uint32_t& Pixel : Pixels) {
      if (Pixel == KeepPixel) continue;
      const uint32_t Grey = (((Pixel >> 16) & 0xFF) + ((Pixel >> 8) & 0xFF) + (Pixel & 0xFF)) / 3;
      Pixel = (Grey << 16) | (Grey << 8) | Grey;
    }
  });
}

void DrawBarGlyph(HDC DC, HBRUSH Brush, const TRect& R, TColor TransparentColor, bool Pressed,
                  bool Selected, bool Flat, bool Greyed, bool Enabled, Integer ImageIndex,
                  TCustomImageList* Images, TBitmap* Glyph, const TRect& GlyphRect) {
  const int W = R.Width(), H = R.Height();
  if (W <= 0 || H <= 0) return;
  const bool FromGlyph = Glyph != nullptr && !Glyph->GetEmpty();
  const int SrcW = FromGlyph ? Glyph->GetWidth() : (Images != nullptr ? Images->GetWidth() : 0);
  const int SrcH = FromGlyph ? Glyph->GetHeight() : (Images != nullptr ? Images->GetHeight() : 0);

  // Everything is composed off-screen and copied in one blit.
  TWorkDC Work(DC, CreateCompatibleBitmap(DC, W, H));
  HPALETTE Palette = static_cast<HPALETTE>(GetCurrentObject(DC, OBJ_PAL));
  if (Palette != nullptr) {
    SelectPalette(Work.DC(), Palette, FALSE);
    RealizePalette(Work.DC());
  }
  const TRect Whole{0, 0, W, H};
  FillRect(Work.DC(), &Whole, Brush);
  TRect Target = GlyphRect;
  Target.Left -= R.Left;
  Target.Right -= R.Left;
  Target.Top -= R.Top;
  Target.Bottom -= R.Top;

  if (SrcW > 0 && SrcH > 0) {
    // The source at its own size.
    TWorkDC Source(DC, CreateCompatibleBitmap(DC, SrcW, SrcH));
    const TRect SourceRect{0, 0, SrcW, SrcH};
    if (FromGlyph) {
      BitBlt(Source.DC(), 0, 0, SrcW, SrcH, Glyph->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    } else {
      HBRUSH Back = CreateSolidBrush(COLORREF(ColorToRGB(Enabled ? TransparentColor : clWhite)));
      FillRect(Source.DC(), &SourceRect, Back);
      DeleteObject(Back);
      TCanvas Canvas;
      Canvas.SetHandle(Source.DC());
      Images->Draw(&Canvas, 0, 0, ImageIndex, true);
      Canvas.SetHandle(nullptr);
    }
    TWorkDC Mask(DC, CreateBitmap(SrcW, SrcH, 1, 1, nullptr));

    if (Enabled) {
      // The bottom-left pixel's colour is the transparent one.
      const COLORREF Transparent = GetPixel(Source.DC(), 0, SrcH - 1);
      if (Greyed) {
        Source.Release();
        DesaturateBitmap(Source.DC(), Source.Bitmap(), SrcW, TColor(Transparent), SrcH);
        Source.Select();
      }
      // Mask: 1 where the source shows the transparent colour.
      SetBkColor(Source.DC(), Transparent);
      BitBlt(Mask.DC(), 0, 0, SrcW, SrcH, Source.DC(), 0, 0, SRCCOPY);
      if (Selected && Flat && !Pressed) {
        // Hot in flat style: the glyph rises and casts a shadow.
        Target.Left -= 1;
        Target.Top -= 1;
        Target.Right -= 1;
        Target.Bottom -= 1;
        TRect Shadow = Target;
        Shadow.Left += 2;
        Shadow.Top += 2;
        Shadow.Right += 2;
        Shadow.Bottom += 2;
        PaintThroughMask(Work.DC(), Shadow, Mask.DC(), SrcW, SrcH, GetSysColorBrush(COLOR_BTNSHADOW));
      }
      // The transparent pixels of the source become black...
      SetTextColor(Source.DC(), RGB(255, 255, 255));
      SetBkColor(Source.DC(), RGB(0, 0, 0));
      BitBlt(Source.DC(), 0, 0, SrcW, SrcH, Mask.DC(), 0, 0, SRCAND);
      // ...the glyph's place is cleared to black, the rest kept...
      SetTextColor(Work.DC(), RGB(0, 0, 0));
      SetBkColor(Work.DC(), RGB(255, 255, 255));
      StretchBlt(Work.DC(), Target.Left, Target.Top, Target.Width(), Target.Height(), Mask.DC(), 0, 0,
                 SrcW, SrcH, SRCAND);
      // ...and the glyph goes in.
      StretchBlt(Work.DC(), Target.Left, Target.Top, Target.Width(), Target.Height(), Source.DC(), 0, 0,
                 SrcW, SrcH, SRCPAINT);
    } else {
      // A monochrome copy, black where the glyph is drawn: the image list's
      // image on white, or the glyph against its transparent colour.
      const COLORREF Back = FromGlyph ? GetPixel(Source.DC(), 0, SrcH - 1) : RGB(255, 255, 255);
      const uint32_t BackPixel = PixelOf(Back);
      Source.Release();
      EditPixels(Source.DC(), Source.Bitmap(), SrcW, SrcH, [BackPixel, SrcW, SrcH](std::vector<uint32_t>& Pixels) {
        KeepDisabledGlyphLines(Pixels, SrcW, SrcH, BackPixel);
      });
      Source.Select();
      SetBkColor(Source.DC(), Back);
      HGDIOBJ OldBrush = SelectObject(Mask.DC(), GetStockObject(WHITE_BRUSH));
      BitBlt(Mask.DC(), 0, 0, SrcW, SrcH, Source.DC(), 0, 0,
             FromGlyph && IsWin95 ? kPaintBrushWhereWhite : SRCINVERT);
      SelectObject(Mask.DC(), OldBrush);
      // Embossed: the highlight one pixel down and right (not in flat
      // style), then the shadow in place, where the copy is black.
      if (!Flat) {
        TRect Light = Target;
        Light.Left += 1;
        Light.Top += 1;
        Light.Right += 1;
        Light.Bottom += 1;
        PaintThroughMask(Work.DC(), Light, Mask.DC(), SrcW, SrcH, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
      }
      PaintThroughMask(Work.DC(), Target, Mask.DC(), SrcW, SrcH, GetSysColorBrush(COLOR_BTNSHADOW));
    }
  }
  BitBlt(DC, R.Left, R.Top, W, H, Work.DC(), 0, 0, SRCCOPY);
}

// --- Gradients, brushes, colours -------------------------------------------------------

void FillGradient(TCanvas* Canvas, const TRect& R, Byte FromRed, Byte ToRed, Byte FromGreen,
                  Byte ToGreen, Byte FromBlue, Byte ToBlue) {
  const Integer H = R.Height();
  Integer Top = R.Top;
  for (Integer i = 0; i <= 255; ++i) {
    const Integer Bottom = R.Top + MulDiv(i + 1, H, 256);
    const auto Channel = [i](Byte From, Byte To) {
      return static_cast<uint8_t>(From + MulDiv(i, Integer(To) - Integer(From), 255));
    };
    Canvas->GetBrush()->SetColor(TColor(RGB(Channel(FromRed, ToRed), Channel(FromGreen, ToGreen),
                                            Channel(FromBlue, ToBlue))));
    if (Bottom > Top) Canvas->FillRect(Rect(R.Left, Top, R.Right, Bottom));
    Top = Bottom;
  }
}

void CreateCheckeredBrush() {
  HDC Screen = GetDC(nullptr);
  HDC Dc = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 8, 8);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ Old = SelectObject(Dc, Bitmap);
  const COLORREF Face = GetSysColor(COLOR_BTNFACE);
  const COLORREF Highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(Dc, x, y, (x % 2) == (y % 2) ? Face : Highlight);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  DeleteCheckeredBrush();
  CheckeredBrush = CreatePatternBrush(Bitmap);
  DeleteObject(Bitmap);
}

void DeleteCheckeredBrush() {
  if (CheckeredBrush != nullptr) DeleteObject(CheckeredBrush);
  CheckeredBrush = nullptr;
}

TColor ShiftedSysColor(Integer Index, Integer DeltaRed, Integer DeltaGreen, Integer DeltaBlue) {
  const COLORREF Base = GetSysColor(Index);
  // Clamped both ways: a dark face less the deltas stays dark instead of
  // wrapping round to a bright colour.
  auto Shift = [](Integer Channel, Integer Delta) {
    return static_cast<uint8_t>(std::clamp(Channel + Delta, 0, 255));
  };
  return TColor(RGB(Shift(GetRValue(Base), DeltaRed), Shift(GetGValue(Base), DeltaGreen),
                    Shift(GetBValue(Base), DeltaBlue)));
}

TColor NearestScreenColor(TColor Color) {
  HDC Screen = GetDC(nullptr);
  const COLORREF Result = GetNearestColor(Screen, COLORREF(Color));
  ReleaseDC(nullptr, Screen);
  return TColor(Result);
}

void CreateBarMenuFont(TFont* Font, HFONT& Handle, bool Scaled) {
  if (Handle != nullptr) DeleteObject(Handle);
  Handle = nullptr;
  if (Font == nullptr) return;
  if (!Scaled) {
    Handle = CopyFontHandle(Font->GetHandle());
    return;
  }
  LOGFONT Log{};
  GetObject(Font->GetHandle(), sizeof(Log), &Log);
  LOGFONT Title{};
  if (SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof(Title), &Title, 0)) Log.lfHeight = Title.lfHeight;
  // Never smaller than 11 pixels of character height.
  if (Log.lfHeight > -11) Log.lfHeight = -11;
  Handle = CreateFontIndirect(&Log);
}

HFONT CopyFontHandle(HFONT Handle) {
  LOGFONT Log{};
  if (Handle == nullptr || GetObject(Handle, sizeof(Log), &Log) == 0) return nullptr;
  return CreateFontIndirect(&Log);
}

std::string StripAccelChars(const std::string& Caption) {
  std::string Result = Caption;
  // The last place is never looked at, so a trailing "&" stays; after a
  // deletion the next character is skipped, so "&&" leaves one "&".
  for (size_t i = 0; i + 1 < Result.size(); ++i)
    if (Result[i] == '&') Result.erase(i, 1);
  return Result;
}

}  // namespace toolbars
