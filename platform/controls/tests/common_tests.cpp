// What every control shares: painting into the DC given with WM_PAINT, and
// surviving a parent that destroys it while it notifies.
#include "platform/controls/button.h"
#include "platform/controls/combobox.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/static_text.h"
#include "platform/controls/tests/controls_test_support.h"

namespace plat::testing {
namespace {

class Controls : public ControlsTest {};

// One kind of control: window class, style and the text to create it with.
struct TKind {
  const char* Class;
  DWORD Style;
  const char* Text;
};

const TKind kKinds[] = {
    {WC_BUTTON, BS_PUSHBUTTON, "Push"},       {WC_BUTTON, BS_AUTOCHECKBOX, "Check"},
    {WC_BUTTON, BS_GROUPBOX, "Group"},        {WC_STATIC, SS_LEFT, "Static"},
    {WC_EDIT, ES_AUTOHSCROLL, "Edit"},        {WC_EDIT, ES_MULTILINE, "Memo\r\ntext"},
    {WC_LISTBOX, LBS_NOTIFY, ""},             {WC_COMBOBOX, CBS_DROPDOWNLIST, ""},
};

TEST_F(Controls, PaintIntoTheGivenDC) {
  for (const TKind& k : kKinds) {
    SCOPED_TRACE(std::string(k.Class) + " " + std::to_string(k.Style));
    HWND c = Child(k.Class, k.Text, k.Style, Bounds(10, 10, 80, 40), 1);
    ASSERT_TRUE(c);
    // The list box and combo box get one item each, so they have text to draw; the combo shows it
    // in its field.
    if (std::string(k.Class) == WC_LISTBOX) SendMessage(c, LB_ADDSTRING, 0, LPARAM("Item"));
    if (std::string(k.Class) == WC_COMBOBOX) {
      SendMessage(c, CB_ADDSTRING, 0, LPARAM("Item"));
      SendMessage(c, CB_SETCURSEL, 0, 0);
    }
    RECT r;
    GetClientRect(c, &r);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // A 32-bit bitmap the size of the client area, in a memory DC not tied to the control. Any
    // pixel the control paints anywhere but this DC leaves magenta behind.
    HBITMAP bmp = CreateBitmap(r.Right, r.Bottom, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &r, magenta);
    SendMessage(c, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    int left = 0, dark = 0;
    for (int y = 0; y < r.Bottom; ++y)
      for (int x = 0; x < r.Right; ++x) {
        COLORREF p = GetPixel(dc, x, y);
        left += p == RGB(255, 0, 255);
        // Counts a pixel as dark when all three channels are below 100.
        dark += GetRValue(p) < 100 && GetGValue(p) < 100 && GetBValue(p) < 100;
      }
    // A group box leaves its inside to the parent; everything else covers
    // its client area, and every one draws something dark (text or edges).
    bool groupBox = k.Style == BS_GROUPBOX && std::string(k.Class) == WC_BUTTON;
    if (!groupBox) {
      EXPECT_EQ(left, 0);
    }
    EXPECT_GT(dark, 0);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteObject(magenta);
    DeleteDC(dc);
    DestroyWindow(c);
  }
}

TEST_F(Controls, ColoursComeFromTheParent) {
  struct Case {
    const char* Class;
    DWORD Style;
    UINT Asked;
  };
  const Case cases[] = {
      {WC_BUTTON, BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC},
      {WC_STATIC, SS_LEFT, WM_CTLCOLORSTATIC},
      {WC_EDIT, ES_AUTOHSCROLL, WM_CTLCOLOREDIT},
      {WC_EDIT, ES_AUTOHSCROLL | ES_READONLY, WM_CTLCOLORSTATIC},
      {WC_LISTBOX, 0, WM_CTLCOLORLISTBOX},
  };
  HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Class) + " " + std::to_string(k.Style));
    UINT asked = 0;
    HWND from = nullptr;
    ParentLog().Handler = [&](HWND, UINT m, WPARAM, LPARAM l, bool& handled) -> LRESULT {
      // Relies on the WM_CTLCOLOR* messages being numbered as one range from MSGBOX to STATIC.
      if (m < WM_CTLCOLORMSGBOX || m > WM_CTLCOLORSTATIC) return 0;
      asked = m;
      from = reinterpret_cast<HWND>(l);
      handled = true;
      return reinterpret_cast<LRESULT>(green);
    };
    HWND c = Child(k.Class, "", k.Style, Bounds(10, 10, 80, 40), 1);
    RECT r;
    GetClientRect(c, &r);
    HDC dc = GetDC(c);
    SendMessage(c, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(asked, k.Asked);
    EXPECT_EQ(from, c);
    // A pixel near the bottom-right corner of an empty control is background, so it must show the
    // parent's green brush.
    EXPECT_EQ(GetPixel(dc, r.Right - 2, r.Bottom - 2), RGB(0, 128, 0));
    ReleaseDC(c, dc);
    DestroyWindow(c);
    ParentLog().Handler = nullptr;
  }
  DeleteObject(green);
}

TEST_F(Controls, ParentMayDestroyTheControlWhileItNotifies) {
  struct Case {
    const char* Class;
    DWORD Style;
    std::function<void(HWND)> Act;
  };
  const Case cases[] = {
      {WC_BUTTON, BS_AUTOCHECKBOX, [](HWND c) { ClickAt(c, 3, 3); }},
      {WC_EDIT, ES_AUTOHSCROLL,
       [](HWND c) {
         SetFocus(c);
         headless::InjectText("x");
         Pump();
       }},
      {WC_LISTBOX, LBS_NOTIFY, [](HWND c) { ClickAt(c, 3, 3); }},
      {WC_COMBOBOX, CBS_DROPDOWNLIST,
       [](HWND c) {
         SetFocus(c);
         headless::InjectKeyPress(VK_DOWN);
         Pump();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Class);
    HWND c = Child(k.Class, "", k.Style, Bounds(10, 10, 100, 60), 9);
    SendMessage(c, LB_ADDSTRING, 0, LPARAM("a"));  // ignored by the classes without items
    if (std::string(k.Class) == WC_COMBOBOX) SendMessage(c, CB_ADDSTRING, 0, LPARAM("a"));
    bool destroyed = false;
    ParentLog().Handler = [&](HWND, UINT m, WPARAM w, LPARAM l, bool&) -> LRESULT {
      // Destroys the control on its first notification, skipping EN_UPDATE, EN_SETFOCUS and
      // CBN_SETFOCUS. The destruction therefore falls on the notification caused by the action.
      // The flag keeps it to one DestroyWindow.
      if (m == WM_COMMAND && LOWORD(uint32_t(w)) == 9 && !destroyed &&
          HIWORD(uint32_t(w)) != EN_UPDATE && HIWORD(uint32_t(w)) != EN_SETFOCUS &&
          HIWORD(uint32_t(w)) != CBN_SETFOCUS) {
        destroyed = true;
        DestroyWindow(reinterpret_cast<HWND>(l));
      }
      return 0;
    };
    // Keeps each case's click from pairing with the previous case's click.
    AdvanceTestClock(1000);
    k.Act(c);
    Pump();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(c));
    ParentLog().Handler = nullptr;
  }
}

}  // namespace
}  // namespace plat::testing
