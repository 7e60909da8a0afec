// Registration of the control classes and the message box icons.
#include "platform/controls/controls.h"

#include <map>
#include <mutex>

#include "platform/controls/internal/control_util.h"
#include "platform/controls/msgbox.h"
#include "platform/rtl/never_destroyed.h"

namespace plat {

// std::call_once runs the registrations once per process, even when several threads call at the
// same time; callers that come while the first call is running wait for it to finish. Every later
// call returns without doing anything.
void InitControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    controls::RegisterButtonClass();
    controls::RegisterStaticClass();
    controls::RegisterMessageBoxClass();
    controls::RegisterEditClass();
    controls::RegisterListBoxClasses();
    controls::RegisterComboBoxClass();
    controls::RegisterHeaderClass();
    controls::RegisterListViewClass();
    controls::RegisterStatusBarClass();
    controls::RegisterProgressClass();
    controls::RegisterTrackBarClass();
    controls::RegisterUpDownClass();
    controls::RegisterTabControlClass();
    controls::RegisterColorDialogClass();
    controls::RegisterFileDialogClass();
  });
}

namespace {

// The width and height in pixels of each built icon. The shape coordinates in DrawIconShape assume
// a square of this size.
constexpr int kIconSize = 32;

// Draws one icon's shape with the given pens and brushes; called once for
// the colours and once, all black, for the mask.
void DrawIconShape(HDC dc, int id, bool mask) {
  // In the mask pass every colour turns black, so the pixels the shape covers become opaque in the
  // mask. The background, filled white before this call, stays transparent.
  auto solid = [&](COLORREF c) { return mask ? RGB(0, 0, 0) : c; };
  auto pen = [&](int width, COLORREF c) { return CreatePen(PS_SOLID, width, solid(c)); };
  auto brush = [&](COLORREF c) { return CreateSolidBrush(solid(c)); };
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), blue = RGB(0, 0, 192);
  HPEN outline = nullptr;
  HBRUSH fill = nullptr;
  switch (id) {
    case IDI_HAND:
      outline = pen(1, RGB(128, 0, 0));
      fill = brush(RGB(224, 0, 0));
      break;
    case IDI_EXCLAMATION:
      outline = pen(1, black);
      fill = brush(RGB(255, 224, 0));
      break;
    default:
      outline = pen(1, blue);
      fill = brush(white);
      break;
  }
  // The original pen and brush are put back before the new ones are deleted, so the DC never holds
  // a deleted object.
  HGDIOBJ oldPen = SelectObject(dc, outline);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  // The shape is a triangle for IDI_EXCLAMATION and a rectangle for IDI_APPLICATION. Every other
  // id, including IDI_HAND, IDI_QUESTION and IDI_ASTERISK, gets a circle.
  if (id == IDI_EXCLAMATION) {
    POINT tri[3] = {{16, 1}, {31, 29}, {1, 29}};
    Polygon(dc, tri, 3);
  } else if (id == IDI_APPLICATION) {
    Rectangle(dc, 2, 4, 30, 28);
  } else {
    Ellipse(dc, 1, 1, 31, 31);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(outline);
  DeleteObject(fill);
  if (mask) return;  // the marks lie inside the shape

  auto box = [&](int l, int t, int r, int b, COLORREF c) {
    RECT rc{l, t, r, b};
    HBRUSH br = CreateSolidBrush(c);
    FillRect(dc, &rc, br);
    DeleteObject(br);
  };
  switch (id) {
    case IDI_HAND: {
      HPEN p = pen(3, white);
      HGDIOBJ old = SelectObject(dc, p);
      MoveToEx(dc, 10, 10, nullptr);
      LineTo(dc, 21, 21);
      MoveToEx(dc, 21, 10, nullptr);
      LineTo(dc, 10, 21);
      SelectObject(dc, old);
      DeleteObject(p);
      break;
    }
    case IDI_EXCLAMATION:
      box(15, 10, 18, 21, black);
      box(15, 23, 18, 26, black);
      break;
    case IDI_ASTERISK:
      box(14, 7, 18, 11, blue);
      box(14, 13, 18, 25, blue);
      break;
    case IDI_QUESTION: {
      HPEN p = pen(3, blue);
      HGDIOBJ old = SelectObject(dc, p);
      Arc(dc, 10, 5, 22, 17, 22, 15, 10, 11);
      MoveToEx(dc, 20, 15, nullptr);
      LineTo(dc, 16, 18);
      LineTo(dc, 16, 21);
      SelectObject(dc, old);
      DeleteObject(p);
      box(15, 23, 18, 26, blue);
      break;
    }
    case IDI_APPLICATION:
      box(3, 5, 29, 9, RGB(0, 0, 128));
      break;
    default:
      break;
  }
}

// The colour bitmap starts black and the mask starts white. Pixels outside the drawn shape
// therefore keep a white mask over black colour, which is how an icon leaves the screen unchanged.
// The memory DC is made compatible with the screen and then released, and both bitmaps are deleted
// once the icon exists.
HICON MakeIcon(int id) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP color = CreateBitmap(kIconSize, kIconSize, 1, 32, nullptr);
  HBITMAP maskBits = CreateBitmap(kIconSize, kIconSize, 1, 1, nullptr);
  RECT all{0, 0, kIconSize, kIconSize};
  HGDIOBJ old = SelectObject(dc, color);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawIconShape(dc, id, false);
  SelectObject(dc, maskBits);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconShape(dc, id, true);
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, maskBits, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(maskBits);
  return icon;
}

}  // namespace

// Only the five listed ids are accepted; any other id returns nullptr. The mutex guards the cache
// so that each id's icon is built once and then the same handle is returned on every later call.
HICON LoadStandardIcon(int id) {
  switch (id) {
    case IDI_APPLICATION:
    case IDI_HAND:
    case IDI_QUESTION:
    case IDI_EXCLAMATION:
    case IDI_ASTERISK:
      break;
    default:
      return nullptr;
  }
  static TNeverDestroyed<std::mutex> lock;
  static TNeverDestroyed<std::map<int, HICON>> icons;
  std::lock_guard<std::mutex> guard(lock);
  // operator[] adds a null handle for an id seen for the first time. If MakeIcon fails and returns
  // null, the next call tries again.
  HICON& icon = (*icons)[id];
  if (!icon) icon = MakeIcon(id);
  return icon;
}

}  // namespace plat
