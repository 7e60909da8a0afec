// The LISTVIEW window's painting: invalidating items, custom draw, report
// rows and the items of the icon, small-icon and list views.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/internal/listview_window.h"

namespace plat::controls::listview {

void TListView::RedrawItem(int i) {
  // While FHeld is set, nothing is invalidated; FRedrawHeld only records that a repaint was
  // wanted.
  if (FHeld) {
    FRedrawHeld = true;
    return;
  }
  RECT client;
  GetClientRect(FHandle, &client);
  RECT r;
  // A report row is invalidated from the left edge to at least the client's right, so the
  // background beyond the last column repaints too. Rows under the header count as out of sight.
  if (Report()) {
    r = RowRect(i);
    r.Left = 0;
    r.Right = std::max(int(client.Right), int(r.Right));
    client.Top = HeaderHeight();
  } else {
    // In the other views the item's whole cell is invalidated, from its origin and the shared cell
    // size.
    const POINT o = CellOrigin(i);
    const SIZE c = Cell();
    r = RECT{o.X, o.Y, o.X + c.cx, o.Y + c.cy};
  }
  // An item out of sight has nothing on the screen to repaint.
  if (r.Bottom <= client.Top || r.Top >= client.Bottom || r.Right <= client.Left ||
      r.Left >= client.Right)
    return;
  // TRUE has the background erased before the item is drawn again.
  InvalidateRect(FHandle, &r, TRUE);
}

// Works out the item's text and background colours and lets the parent change them if the prepaint
// answer asked for item stages. The text background falls back to FBack, then to the system window
// colour. False tells the caller to draw nothing: the parent skipped the item, or the window or
// item went away during the notification.
bool TListView::ItemPrePaint(HDC dc, int i, LRESULT mode, const RECT& rc, NMLVCUSTOMDRAW& cd,
                             COLORREF& text, COLORREF& back) {
  back = FTextBack == CLR_DEFAULT ? (FBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBack)
                                  : FTextBack;
  text = FTextColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : FTextColor;
  // Without CDRF_NOTIFYITEMDRAW the default colours stand and no message is sent.
  if (!(mode & CDRF_NOTIFYITEMDRAW)) return true;
  const UINT state = StateOf(i);
  cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rc;
  cd.nmcd.dwItemSpec = DWORD_PTR(i);
  // The focus flag is given only while the window has the focus.
  cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0U) |
                       ((state & LVIS_FOCUSED) && FFocusedWindow ? CDIS_FOCUS : 0U);
  cd.nmcd.lItemlParam = ItemParam(i);
  cd.clrText = text;
  cd.clrTextBk = back;
  LRESULT answer = SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  // The parent may destroy the window or delete items while it answers, so item i is not used
  // again until this check passes.
  if (!IsWindow(FHandle) || !Valid(i)) return false;
  if (answer & CDRF_SKIPDEFAULT) return false;
  if (cd.clrText != CLR_DEFAULT) text = cd.clrText;
  // A background of CLR_NONE from the parent is ignored and the computed one kept.
  if (cd.clrTextBk != CLR_DEFAULT && cd.clrTextBk != CLR_NONE) back = cd.clrTextBk;
  return true;
}

void TListView::DrawRow(HDC dc, int i, LRESULT mode) {
  NMLVCUSTOMDRAW cd{};
  COLORREF text, back;
  if (!ItemPrePaint(dc, i, mode, RowRect(i), cd, text, back)) return;
  const UINT state = StateOf(i);
  bool selected = state & LVIS_SELECTED;
  bool showSel = selected && (FFocusedWindow || (Style() & LVS_SHOWSELALWAYS));
  const TParts parts = Parts(i);
  RECT select = parts.Select;
  // The whole row is painted in the item's background first, then the selection part on top. That
  // part takes the highlight with focus and button face without it, and shows unfocused only under
  // LVS_SHOWSELALWAYS.
  HBRUSH backBrush = CreateSolidBrush(back);
  RECT whole = RowRect(i);
  FillRect(dc, &whole, backBrush);
  DeleteObject(backBrush);
  if (showSel) {
    FillRect(dc, &select, GetSysColorBrush(FFocusedWindow ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  }
  for (int c = 0; c < int(FColumns.size()); ++c) {
    RECT cell = CellRect(i, c);
    // Columns wholly outside the client's width are skipped.
    if (cell.Right <= 0 || cell.Left >= ClientWidth()) continue;
    const TColumn& col = FColumns[size_t(c)];
    RECT tr{cell.Left + kCellMargin, cell.Top, cell.Right - kCellMargin, cell.Bottom};
    // Column 0's text starts at the label part, past the check box and icon.
    if (c == 0) tr.Left = parts.Label.Left + kCellMargin / 2;
    if (c == 0 && CheckBoxes()) {
      // The state image index sits in bits 12 to 15: 0 draws no box, 1 an empty one, 2 or more a
      // checked one. A state of 0x2000 gives 2, which is checked.
      UINT image = (state & LVIS_STATEIMAGEMASK) >> 12;
      if (image) {
        // The box is a 13-pixel square 2 pixels in from the cell, centred vertically: in a
        // 17-pixel row its top is 2 below the cell's.
        RECT box{cell.Left + 2, cell.Top + (cell.Height() - 13) / 2, cell.Left + 15,
                 cell.Top + (cell.Height() - 13) / 2 + 13};
        DrawFrameControl(dc, &box, DFC_BUTTON,
                         DFCS_BUTTONCHECK | DFCS_FLAT | (image >= 2 ? DFCS_CHECKED : 0U));
      }
    }
    if (c == 0 && SmallImages()) {
      // The item's small image before its label (a bad index draws nothing).
      const RECT& icon = parts.Icon;
      ImageList_Draw(SmallImages(), ItemImage(i), dc, icon.Left,
                     icon.Top + (icon.Height() - int(IconSize().cy)) / 2, ILD_TRANSPARENT);
      // ItemImage asks the parent in a virtual list, and the parent may change the list before the
      // loop goes on.
      if (!IsWindow(FHandle) || !Valid(i)) return;
    }
    // Without full-row select, only column 0 takes the selection text colour.
    bool inSel = showSel && (c == 0 || FullRow());
    SetTextColor(dc, inSel && FFocusedWindow ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                     : inSel                 ? GetSysColor(COLOR_BTNTEXT)
                                             : text);
    UINT justify = (col.Format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                   : (col.Format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                        : DT_LEFT;
    const std::string s = ItemText(i, col.SubItem);
    // ItemText may ask the parent for the text, so the window and item are checked again before
    // drawing.
    if (!IsWindow(FHandle) || !Valid(i)) return;
    DrawText(dc, s.c_str(), int(s.size()), &tr,
             justify | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if ((state & LVIS_FOCUSED) && FFocusedWindow) DrawFocusRect(dc, &select);
  // Grid lines are one along the row's bottom and one at each column's right edge, in the
  // button-face colour.
  if (FExStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    TSelectGuard p(dc, pen);
    MoveToEx(dc, whole.Left, whole.Bottom - 1, nullptr);
    LineTo(dc, whole.Right, whole.Bottom - 1);
    for (int c = 0; c < int(FColumns.size()); ++c) {
      int x = CellRect(i, c).Right - 1;
      MoveToEx(dc, x, whole.Top, nullptr);
      LineTo(dc, x, whole.Bottom);
    }
    // The created pen is replaced in the DC by a stock pen before it is deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  if (mode & CDRF_NOTIFYITEMDRAW) {
    // The answer to the item stage may ask to hear after it too.
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

// An item of the icon, small-icon and list views: its icon, and its label
// on the selection colour when selected.
void TListView::DrawIconItem(HDC dc, int i, LRESULT mode) {
  const TParts parts = Parts(i);
  if (!IsWindow(FHandle) || !Valid(i)) return;
  NMLVCUSTOMDRAW cd{};
  COLORREF text, back;
  if (!ItemPrePaint(dc, i, mode, parts.Bounds, cd, text, back)) return;
  const UINT state = StateOf(i);
  const bool showSel =
      (state & LVIS_SELECTED) && (FFocusedWindow || (Style() & LVS_SHOWSELALWAYS));
  const bool large = LargeIcons();
  // The image and the label may both come from the parent in a virtual list, so one check after
  // fetching both covers them.
  const int image = ItemImage(i);
  const std::string label = ItemText(i, 0);
  if (!IsWindow(FHandle) || !Valid(i)) return;
  // Large icons use LargeImages and the other views SmallImages; with no image list, no icon is
  // drawn.
  if (HIMAGELIST images = large ? LargeImages() : SmallImages()) {
    const SIZE size = ImageSize(images);
    const RECT& icon = parts.Icon;
    // The image is centred in the icon part: a 32-pixel image in a 48-pixel part starts 8 pixels
    // in. ILD_SELECTED blends it only while the window has the focus.
    ImageList_Draw(images, image, dc, icon.Left + (icon.Width() - int(size.cx)) / 2,
                   icon.Top + (icon.Height() - int(size.cy)) / 2,
                   ILD_TRANSPARENT | (showSel && FFocusedWindow ? ILD_SELECTED : 0U));
  }
  if (CheckBoxes()) {
    UINT box = (state & LVIS_STATEIMAGEMASK) >> 12;
    if (box) {
      const RECT& s = parts.State;
      RECT r{s.Left + 2, s.Top + (s.Height() - 13) / 2, s.Left + 15, s.Top + (s.Height() - 13) / 2 + 13};
      DrawFrameControl(dc, &r, DFC_BUTTON,
                       DFCS_BUTTONCHECK | DFCS_FLAT | (box >= 2 ? DFCS_CHECKED : 0U));
    }
  }
  RECT labelRect = parts.Label;
  // A selected label is filled with the highlight colour, or button face without focus. Otherwise
  // a brush of the background colour is made and deleted after use.
  HBRUSH fill = showSel ? nullptr : CreateSolidBrush(back);
  FillRect(dc, &labelRect, fill ? fill : GetSysColorBrush(FFocusedWindow ? COLOR_HIGHLIGHT
                                                                          : COLOR_BTNFACE));
  if (fill) DeleteObject(fill);
  SetTextColor(dc, showSel && FFocusedWindow ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                   : showSel                 ? GetSysColor(COLOR_BTNTEXT)
                                             : text);
  // Large-icon labels wrap, centred, and are clipped to the label part; RestoreDC drops the clip
  // again.
  if (large) {
    RECT tr{labelRect.Left + kLargeIconGap, labelRect.Top + 1, labelRect.Right - kLargeIconGap,
            labelRect.Bottom};
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, tr.Left, tr.Top, tr.Right, tr.Bottom);
    DrawText(dc, label.c_str(), int(label.size()), &tr,
             DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    RestoreDC(dc, saved);
  } else {
    // The other views draw the label on one line, cut short with an ellipsis.
    RECT tr{labelRect.Left + kCellMargin, labelRect.Top, labelRect.Right - kCellMargin / 2,
            labelRect.Bottom};
    DrawText(dc, label.c_str(), int(label.size()), &tr,
             DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if ((state & LVIS_FOCUSED) && FFocusedWindow) DrawFocusRect(dc, &labelRect);
  if (mode & CDRF_NOTIFYITEMDRAW) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.nmcd.hdr);
  }
}

void TListView::Paint(HDC dc) {
  RECT client;
  GetClientRect(FHandle, &client);
  // Restoring this saved state at each exit undoes the font, the background mode and whatever else
  // the DC was given during the paint.
  int saved = SaveDC(dc);
  TSelectGuard font(dc, EffectiveFont(FFont));
  COLORREF back = FBack == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBack;
  // CLR_NONE leaves the background unpainted.
  if (FBack != CLR_NONE) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  // Transparent mode keeps text from painting its own background over the fills drawn for it.
  SetBkMode(dc, TRANSPARENT);
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = CDDS_PREPAINT;
  cd.hdc = dc;
  cd.rc = client;
  // This prepaint answer is passed to every item and decides whether the item and postpaint stages
  // are sent.
  LRESULT mode = SendNotify(NM_CUSTOMDRAW, &cd.hdr);
  if (!IsWindow(FHandle) || (mode & CDRF_SKIPDEFAULT)) {
    RestoreDC(dc, saved);
    return;
  }
  // Only the items on screen are drawn (and, in a virtual list, asked for),
  // however long the list, and of those only the rows the paint covers: a
  // selection moved repaints its two rows.
  RECT box = client;
  // If the clip box can't be had, the whole client is taken.
  if (GetClipBox(dc, &box) == ERROR) box = client;
  auto [first, last] = VisibleItems();
  // Count() is checked on each pass because a notification may shrink the list.
  for (int i = first; i < last && i < Count(); ++i) {
    if (Report()) {
      const RECT r = RowRect(i);
      if (r.Top < box.Bottom && r.Bottom > box.Top) DrawRow(dc, i, mode);
    } else {
      DrawIconItem(dc, i, mode);  // a label may reach past its cell
    }
    if (!IsWindow(FHandle)) break;
  }
  if (IsWindow(FHandle) && (mode & CDRF_NOTIFYPOSTPAINT)) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(NM_CUSTOMDRAW, &cd.hdr);
  }
  RestoreDC(dc, saved);
}

}  // namespace plat::controls::listview
