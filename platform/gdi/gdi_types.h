// Drawing-layer structures and constants, laid out byte for byte as on the
// original platform wherever they reach files, streams or callers.
#pragma once

#include <cstdint>

#include "platform/rtl/wintypes.h"

namespace plat {

#pragma pack(push, 1)
// Packed to byte alignment so that bfSize follows bfType at offset 2; with natural alignment the
// DWORD would start at offset 4 and the struct would take 16 bytes instead of the 14 a file
// stores.
struct BITMAPFILEHEADER {
  WORD bfType;  // "BM" = 0x4D42
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// The V4 and V5 headers begin with these same eleven fields in the same order, so the first 40
// bytes of any of them read correctly as this struct.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct CIEXYZ {
  LONG ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};

// The 40-byte prefix, then four masks (16 bytes), the colour-space type (4), three CIEXYZ
// endpoints (36) and three gammas (12): 108 bytes in all.
struct BITMAPV4HEADER {
  DWORD bV4Size;
  LONG bV4Width;
  LONG bV4Height;
  WORD bV4Planes;
  WORD bV4BitCount;
  DWORD bV4V4Compression;
  DWORD bV4SizeImage;
  LONG bV4XPelsPerMeter;
  LONG bV4YPelsPerMeter;
  DWORD bV4ClrUsed;
  DWORD bV4ClrImportant;
  DWORD bV4RedMask;
  DWORD bV4GreenMask;
  DWORD bV4BlueMask;
  DWORD bV4AlphaMask;
  DWORD bV4CSType;
  CIEXYZTRIPLE bV4Endpoints;
  DWORD bV4GammaRed;
  DWORD bV4GammaGreen;
  DWORD bV4GammaBlue;
};
static_assert(sizeof(BITMAPV4HEADER) == 108);

// The V4 fields, then four more DWORDs: 108 + 16 = 124 bytes.
struct BITMAPV5HEADER {
  DWORD bV5Size;
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
};
static_assert(sizeof(BITMAPV5HEADER) == 124);

// A header with 16-bit width and height; its 12 in bcSize tells it apart from the 40, 108 and 124
// of the other forms.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

// Blue comes first, so on a little-endian machine the four bytes read as one 32-bit value give
// 0x00RRGGBB, the rgb32 layout, when rgbReserved is zero.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// The same blue-green-red order in three bytes; all members are bytes, so there is no padding.
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);

// A header followed by a colour table (or bit-field masks); callers allocate
// room for as many entries as they need.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Only one entry is declared; callers index further into their own larger allocation.
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A palette description followed by palNumEntries entries; callers allocate
// room for as many as they need.
struct LOGPALETTE {
  WORD palVersion;  // 0x300
  WORD palNumEntries;
  // Only one entry is declared; palNumEntries gives the real count.
  PALETTEENTRY palPalEntry[1];
};

constexpr int LF_FACESIZE = 32;
// Five LONGs (20 bytes), then eight BYTEs (28), then the 32-byte name: 60 bytes with no padding.
struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONT) == 60);
using LOGFONTA = LOGFONT;
using TLogFont = LOGFONT;

// Text metrics in the layout of the byte-character interface.
struct TEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
// Eleven LONGs (44 bytes) and nine BYTEs make 53; LONG alignment pads the end to 56.
static_assert(sizeof(TEXTMETRIC) == 56);
using TEXTMETRICA = TEXTMETRIC;
using TTextMetric = TEXTMETRIC;

// Holds a pointer, so its size differs between 32- and 64-bit builds, and no size is asserted.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// Compression codes.
constexpr DWORD BI_RGB = 0;
// Values of biCompression; with BI_BITFIELDS, three DWORD masks follow the header where the colour
// table would be.
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

// Colour-table usage.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// Palette entry flags.
constexpr BYTE PC_RESERVED = 0x01;
// Single bits, combined with OR in peFlags.
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// The bytes 'B' then 'M', read as a little-endian WORD, for comparison with bfType.
constexpr WORD BMP_SIGNATURE = 0x4D42;  // "BM"

}  // namespace plat
