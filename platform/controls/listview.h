// The LISTVIEW window class in its four views: report (rows of items with
// sub-items under columns, a HEADER child, id 0, for the columns), icon
// (large icons from the normal image list with their labels wrapped under
// them, in rows from the top left, or in columns with LVS_ALIGNLEFT), small
// icon (small icons with the label to the right, in rows) and list (small
// icons in columns from the top, scrolled sideways). Item states (selected,
// focused, check-box state images), multi-select with Ctrl and Shift,
// keyboard moves by the view's rows and columns, incremental search by
// typed prefix, whole-row selection, custom draw and label editing on
// request. Every changed item is reported once through LVN_ITEMCHANGING (a
// non-zero answer vetoes) and LVN_ITEMCHANGED, whether the user or code
// (LVM_SETITEMSTATE, LVM_SETITEM) changed it. Texts are UTF-8.
//
// With LVS_OWNERDATA the list is virtual: it keeps only its count
// (LVM_SETITEMCOUNT), the selection as ranges and the focused item, and
// asks the parent for texts and images through LVN_GETDISPINFO for the
// items it paints or measures, and for finds through LVN_ODFINDITEM. A
// change of one item's state is reported by LVN_ITEMCHANGED (not asked
// first); a run of items changed together by one LVN_ODSTATECHANGED. It
// does not sort.
#pragma once

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020;
inline constexpr DWORD LVS_AUTOARRANGE = 0x0100;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_ALIGNTOP = 0x0000;
inline constexpr DWORD LVS_ALIGNLEFT = 0x0800;
inline constexpr DWORD LVS_ALIGNMASK = 0x0C00;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;

inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;

inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_CUT = 0x0004;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

// A text given as LPSTR_TEXTCALLBACK is the parent's to tell: the list asks
// for it (LVN_GETDISPINFO) each time it needs it and keeps no copy. A row
// inserted so asks for its label and its sub-items alike.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(intptr_t(-1));

struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // UTF-8; on LVM_GETITEM a buffer of cchTextMax bytes
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;
inline constexpr UINT LVCF_IMAGE = 0x0010;

inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
inline constexpr int LVCFMT_IMAGE = 0x0800;

struct LVCOLUMN {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
  int iImage = 0;
  int iOrder = 0;
};

inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;
inline constexpr UINT LVNI_ABOVE = 0x0100;
inline constexpr UINT LVNI_BELOW = 0x0200;

inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr int LVIR_SELECTBOUNDS = 3;

inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
inline constexpr UINT LVHT_ABOVE = 0x0008;
inline constexpr UINT LVHT_BELOW = 0x0010;
inline constexpr UINT LVHT_TORIGHT = 0x0020;
inline constexpr UINT LVHT_TOLEFT = 0x0040;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

// LVM_ARRANGE: the icon views in rows from the top (the default unless
// the style says LVS_ALIGNLEFT) or in columns from the left.
inline constexpr UINT LVA_DEFAULT = 0x0000;
inline constexpr UINT LVA_ALIGNLEFT = 0x0001;
inline constexpr UINT LVA_ALIGNTOP = 0x0002;
inline constexpr UINT LVA_SNAPTOGRID = 0x0005;

// LVM_SETITEMCOUNT flags of a virtual list.
inline constexpr LPARAM LVSICF_NOINVALIDATEALL = 0x0001;
inline constexpr LPARAM LVSICF_NOSCROLL = 0x0002;

// LVM_FINDITEM (wParam: the item after which to start, -1 for the first)
// and LVN_ODFINDITEM.
inline constexpr UINT LVFI_PARAM = 0x0001;
inline constexpr UINT LVFI_STRING = 0x0002;
inline constexpr UINT LVFI_PARTIAL = 0x0008;
inline constexpr UINT LVFI_WRAP = 0x0020;

struct LVFINDINFO {
  UINT flags = 0;
  const char* psz = nullptr;  // UTF-8, compared ignoring case
  LPARAM lParam = 0;
  POINT pt{};
  UINT vkDirection = 0;
};

// Compares the data values of two items for LVM_SORTITEMS: negative when
// the first goes first.
using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

enum : UINT {
  LVM_GETBKCOLOR = 0x1000,
  LVM_SETBKCOLOR = 0x1001,
  LVM_GETIMAGELIST = 0x1002,
  LVM_SETIMAGELIST = 0x1003,
  LVM_GETITEMCOUNT = 0x1004,
  LVM_DELETEITEM = 0x1008,
  LVM_DELETEALLITEMS = 0x1009,
  LVM_GETNEXTITEM = 0x100C,
  LVM_GETITEMRECT = 0x100E,
  LVM_HITTEST = 0x1012,
  LVM_ENSUREVISIBLE = 0x1013,
  LVM_REDRAWITEMS = 0x1015,  // wParam first, lParam last: shown again
  LVM_SCROLL = 0x1014,
  LVM_DELETECOLUMN = 0x101C,
  LVM_GETCOLUMNWIDTH = 0x101D,
  LVM_SETCOLUMNWIDTH = 0x101E,
  LVM_GETHEADER = 0x101F,
  LVM_GETTEXTCOLOR = 0x1023,
  LVM_SETTEXTCOLOR = 0x1024,
  LVM_GETTEXTBKCOLOR = 0x1025,
  LVM_SETTEXTBKCOLOR = 0x1026,
  LVM_GETTOPINDEX = 0x1027,
  LVM_GETCOUNTPERPAGE = 0x1028,
  LVM_SETITEMSTATE = 0x102B,
  LVM_GETITEMSTATE = 0x102C,
  LVM_SORTITEMS = 0x1030,
  LVM_GETSELECTEDCOUNT = 0x1032,
  LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036,
  LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037,
  LVM_SUBITEMHITTEST = 0x1039,
  LVM_GETITEM = 0x104B,
  LVM_SETITEM = 0x104C,
  LVM_INSERTITEM = 0x104D,
  LVM_GETCOLUMN = 0x105F,
  LVM_SETCOLUMN = 0x1060,
  LVM_INSERTCOLUMN = 0x1061,
  LVM_GETITEMTEXT = 0x1073,
  LVM_SETITEMTEXT = 0x1074,
  LVM_EDITLABEL = 0x1076,
  LVM_GETEDITCONTROL = 0x1018,
  LVM_FINDITEM = 0x1053,
  LVM_ARRANGE = 0x1016,
  LVM_SETITEMCOUNT = 0x102F,
};

inline constexpr UINT LVN_ITEMCHANGING = UINT(-100);
inline constexpr UINT LVN_ITEMCHANGED = UINT(-101);
inline constexpr UINT LVN_INSERTITEM = UINT(-102);
inline constexpr UINT LVN_DELETEITEM = UINT(-103);
inline constexpr UINT LVN_DELETEALLITEMS = UINT(-104);
inline constexpr UINT LVN_COLUMNCLICK = UINT(-108);
inline constexpr UINT LVN_KEYDOWN = UINT(-155);
inline constexpr UINT LVN_BEGINLABELEDIT = UINT(-175);
inline constexpr UINT LVN_ENDLABELEDIT = UINT(-176);
inline constexpr UINT LVN_ODSTATECHANGED = UINT(-115);
inline constexpr UINT LVN_GETDISPINFO = UINT(-177);
inline constexpr UINT LVN_ODFINDITEM = UINT(-179);

// LVN_ITEMCHANGING/CHANGED, LVN_DELETEITEM, LVN_COLUMNCLICK (iSubItem is
// the column), NM_CLICK/DBLCLK/RCLICK (iItem under the pointer or -1).
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// LVN_BEGINLABELEDIT (non-zero vetoes) and LVN_ENDLABELEDIT (item.pszText
// is the new text, nil when cancelled; non-zero keeps it).
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};

// LVN_GETDISPINFO of a virtual list: item.mask says what is asked
// (LVIF_TEXT, LVIF_IMAGE) of item iItem, column iSubItem; the parent
// copies the text into pszText (cchTextMax bytes) or points pszText at its
// own zero-terminated text, and sets iImage.

// LVN_ODSTATECHANGED: items iFrom to iTo went from uOldState to uNewState.
struct NMLVODSTATECHANGE {
  NMHDR hdr;
  int iFrom;
  int iTo;
  UINT uNewState;
  UINT uOldState;
};

// LVN_ODFINDITEM: the index of the item lvfi describes, searching after
// iStart; the answer is the index or -1.
struct NMLVFINDITEM {
  NMHDR hdr;
  int iStart;
  LVFINDINFO lvfi;
};

// NM_CUSTOMDRAW of a list view: set clrText and clrTextBk at the item
// stage to colour one row.
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};

}  // namespace plat
