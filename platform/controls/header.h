// The HEADER window class: a row of column sections with text, width and
// format, pressed like buttons (HDS_BUTTONS) and resized by dragging or
// double-clicking the divider at a section's right edge. Sections with
// HDF_OWNERDRAW are drawn by the parent through WM_DRAWITEM (ODT_HEADER).
// The parent hears of everything through WM_NOTIFY (NMHEADER); HDM_SETITEM
// asks first (HDN_ITEMCHANGING, a non-zero answer vetoes) and reports after
// (HDN_ITEMCHANGED); HDM_INSERTITEM and HDM_DELETEITEM notify nobody.
// Texts are UTF-8 of any length.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD HDS_HORZ = 0x0000;
inline constexpr DWORD HDS_BUTTONS = 0x0002;
inline constexpr DWORD HDS_HOTTRACK = 0x0004;
inline constexpr DWORD HDS_HIDDEN = 0x0008;
inline constexpr DWORD HDS_FULLDRAG = 0x0080;

inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_HEIGHT = HDI_WIDTH;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr UINT HDI_LPARAM = 0x0008;
inline constexpr UINT HDI_IMAGE = 0x0020;
inline constexpr UINT HDI_ORDER = 0x0080;

inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_IMAGE = 0x0800;
inline constexpr int HDF_SORTDOWN = 0x0200;
inline constexpr int HDF_SORTUP = 0x0400;
inline constexpr int HDF_STRING = 0x4000;
inline constexpr int HDF_OWNERDRAW = 0x8000;

struct HDITEM {
  UINT mask = 0;
  int cxy = 0;
  char* pszText = nullptr;  // UTF-8; on HDM_GETITEM a buffer of cchTextMax bytes
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
  int iImage = 0;
  int iOrder = 0;
};

struct HDLAYOUT {
  RECT* prc;         // in: the space; out: what is left below the header
  WINDOWPOS* pwpos;  // out: where the header goes
};

inline constexpr UINT HHT_NOWHERE = 0x0001;
inline constexpr UINT HHT_ONHEADER = 0x0002;
inline constexpr UINT HHT_ONDIVIDER = 0x0004;
inline constexpr UINT HHT_ABOVE = 0x0100;
inline constexpr UINT HHT_BELOW = 0x0200;
inline constexpr UINT HHT_TORIGHT = 0x0400;
inline constexpr UINT HHT_TOLEFT = 0x0800;

struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};

enum : UINT {
  HDM_GETITEMCOUNT = 0x1200,
  HDM_DELETEITEM = 0x1202,
  HDM_LAYOUT = 0x1205,
  HDM_HITTEST = 0x1206,
  HDM_GETITEMRECT = 0x1207,
  HDM_SETIMAGELIST = 0x1208,  // lParam: the image list of HDF_IMAGE sections
  HDM_GETIMAGELIST = 0x1209,
  HDM_INSERTITEM = 0x120A,
  HDM_GETITEM = 0x120B,
  HDM_SETITEM = 0x120C,
};

// Notification codes (the forms whose texts are the control's own).
inline constexpr UINT HDN_ITEMCHANGING = UINT(-320);
inline constexpr UINT HDN_ITEMCHANGED = UINT(-321);
inline constexpr UINT HDN_ITEMCLICK = UINT(-322);
inline constexpr UINT HDN_ITEMDBLCLICK = UINT(-323);
inline constexpr UINT HDN_DIVIDERDBLCLICK = UINT(-325);
inline constexpr UINT HDN_BEGINTRACK = UINT(-326);
inline constexpr UINT HDN_ENDTRACK = UINT(-327);
inline constexpr UINT HDN_TRACK = UINT(-328);

struct NMHEADER {
  NMHDR hdr;
  int iItem;
  int iButton;    // 0 left, 1 right
  HDITEM* pitem;  // the item's new values (width for the tracking codes)
};

}  // namespace plat
