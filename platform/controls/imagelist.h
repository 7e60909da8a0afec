// Image lists: a row of images of one size, each with an optional mask
// (a set bit is transparent), drawn normally, through the mask, as the mask
// alone, or blended with a colour. A list is made with its image size and
// kept until ImageList_Destroy; every call checks its handle and indexes and
// fails (FALSE, -1 or nil) on bad ones.
#pragma once

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"

namespace plat {

struct IMAGELIST_;
using HIMAGELIST = IMAGELIST_*;

// Creation flags: ILC_MASK keeps a mask per image; the colour depth flags
// are accepted (images are kept at full colour).
enum : UINT {
  ILC_MASK = 0x0001,
  ILC_COLOR = 0x0000,
  ILC_COLORDDB = 0x00FE,
  ILC_COLOR4 = 0x0004,
  ILC_COLOR8 = 0x0008,
  ILC_COLOR16 = 0x0010,
  ILC_COLOR24 = 0x0018,
  ILC_COLOR32 = 0x0020,
};

// Drawing styles.
enum : UINT {
  ILD_NORMAL = 0x0000,
  ILD_TRANSPARENT = 0x0001,
  ILD_BLEND25 = 0x0002,
  ILD_FOCUS = 0x0002,
  ILD_BLEND50 = 0x0004,
  ILD_SELECTED = 0x0004,
  ILD_BLEND = 0x0004,
  ILD_MASK = 0x0010,
  ILD_IMAGE = 0x0020,
};

enum : UINT { ILCF_MOVE = 0x0000, ILCF_SWAP = 0x0001 };

// cInitial and cGrow are capacity hints.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Changes the image size and removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
// Adds the images of a bitmap cut into pieces of the list's width (at
// least one), with a mask bitmap (white is transparent) or none (opaque);
// returns the index of the first, -1 on failure.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// Adds the images with the pixels of colour crMask transparent; those
// pixels become black in the image.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// Removes image i, or all of them for -1.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
// Within one list: moves (copies) image iSrc over iDst, or swaps them.
BOOL ImageList_Copy(HIMAGELIST himlDst, int iDst, HIMAGELIST himlSrc, int iSrc, UINT uFlags);
// The colour masked pixels are drawn in by ILD_NORMAL; CLR_NONE draws them
// transparent. Returns the previous colour.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
// dx, dy of 0 draw the whole image; rgbBk: the background of masked pixels
// (CLR_DEFAULT the list's, CLR_NONE transparent); rgbFg: the blend colour
// of ILD_BLEND25/50 (CLR_DEFAULT the highlight colour).
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy,
                      COLORREF rgbBk, COLORREF rgbFg, UINT fStyle);

}  // namespace plat
