// Edges, frame controls and focus rectangles in the system colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::TDibDC;
using TPicture = std::vector<std::string>;

// A colour scheme of distinct colours, one letter each, so a picture shows
// which system colour every pixel took.
class Edges : public ::testing::Test {
 protected:
  // Each system colour index paired with the letter that Picture prints for pixels of that colour.
  // SetUp assigns these colours in this order, so the order decides which colour each index gets.
  static constexpr std::pair<int, char> kScheme[] = {
      {COLOR_BTNFACE, 'f'},    {COLOR_BTNHIGHLIGHT, 'h'}, {COLOR_BTNSHADOW, 's'},
      {COLOR_3DDKSHADOW, 'd'}, {COLOR_3DLIGHT, 'l'},      {COLOR_WINDOW, 'w'},
      {COLOR_WINDOWTEXT, 't'}, {COLOR_WINDOWFRAME, 'k'},  {COLOR_BTNTEXT, 'b'},
      {COLOR_GRAYTEXT, 'g'}};
  // Saves each current system colour, then gives the i-th entry RGB(10 + 20i, 200 - 15i, 7i). For
  // example, COLOR_BTNFACE (i = 0) becomes RGB(10, 200, 0) and COLOR_GRAYTEXT (i = 9) becomes
  // RGB(190, 65, 63). The red part grows with i, so the ten colours differ, and none reaches 255,
  // so none equals the white background.
  void SetUp() override {
    int i = 0;
    for (auto [index, letter] : kScheme) {
      FSaved.emplace_back(index, GetSysColor(index));
      const COLORREF c = RGB(10 + 20 * i, 200 - 15 * i, 7 * i);
      // SetSysColors changes shared state, which is why FSaved is filled before the change and
      // TearDown writes the values back.
      SetSysColors(1, &index, &c);
      FNames.emplace_back(letter, c);
      ++i;
    }
    // White is named '.' because every test fills its DIB white first, so untouched pixels show as
    // dots.
    FNames.emplace_back('.', RGB(255, 255, 255));
  }
  void TearDown() override {
    for (auto [index, color] : FSaved) SetSysColors(1, &index, &color);
  }
  TPicture Picture(const TDibDC& dc) const { return dc.Picture(FNames); }

 private:
  // The original colour of each changed index, in kScheme order.
  std::vector<std::pair<int, COLORREF>> FSaved;
  // Letter-to-colour table handed to TDibDC::Picture.
  std::vector<std::pair<char, COLORREF>> FNames;
};

// Each case draws into a fresh 6x5 white DIB with the whole DIB as the rectangle. For example,
// EDGE_RAISED | BF_TOP | BF_ADJUST paints two top rows and moves r.top from 0 to 2, giving {0, 2,
// 6, 5}. A flat one-pixel ring with BF_ADJUST shrinks each side by one, giving {1, 1, 5, 4}.
TEST_F(Edges, DrawEdgeRings) {
  struct {
    UINT edge, flags;
    TPicture picture;
    RECT adjusted;
  } const cases[] = {
      {EDGE_RAISED, BF_RECT | BF_MIDDLE,
       {"llllld", "lhhhsd", "lhffsd", "lssssd", "dddddd"}, {2, 2, 4, 3}},
      {EDGE_SUNKEN, BF_RECT | BF_MIDDLE,
       {"sssssh", "sdddlh", "sdfflh", "sllllh", "hhhhhh"}, {2, 2, 4, 3}},
      {EDGE_ETCHED, BF_RECT, {"sssssh", "shhhsh", "sh..sh", "sssssh", "hhhhhh"}, {2, 2, 4, 3}},
      {EDGE_BUMP, BF_RECT, {"llllld", "ldddld", "ld..ld", "llllld", "dddddd"}, {2, 2, 4, 3}},
      {EDGE_RAISED, BF_TOP | BF_ADJUST,
       {"llllll", "hhhhhh", "......", "......", "......"}, {0, 2, 6, 5}},
      {EDGE_SUNKEN, BF_BOTTOMRIGHT | BF_ADJUST,
       {"....lh", "....lh", "....lh", "lllllh", "hhhhhh"}, {0, 0, 4, 3}},
      {BDR_RAISEDOUTER, BF_RECT | BF_FLAT | BF_MIDDLE | BF_ADJUST,
       {"ssssss", "sffffs", "sffffs", "sffffs", "ssssss"}, {1, 1, 5, 4}},
      {BDR_RAISEDOUTER, BF_RECT | BF_MONO | BF_MIDDLE,
       {"kkkkkk", "kwwwwk", "kwwwwk", "kwwwwk", "kkkkkk"}, {0, 0, 6, 5}},
  };
  for (const auto& c : cases) {
    // The cases share one loop, so the trace tags any failure with the edge and flags that
    // produced it.
    SCOPED_TRACE(testing::Message() << c.edge << " " << c.flags);
    TDibDC dc(6, 5);
    dc.Fill(RGB(255, 255, 255));
    RECT r{0, 0, 6, 5};
    ASSERT_TRUE(DrawEdge(dc.DC, &r, c.edge, c.flags));
    EXPECT_EQ(Picture(dc), c.picture);
    const RECT whole{0, 0, 6, 5};
    // DrawEdge takes r in and out: with BF_ADJUST it must come back as the expected rectangle;
    // without it, r must be unchanged.
    EXPECT_EQ(r, (c.flags & BF_ADJUST) ? c.adjusted : whole);
  }
}

// The golden picture has an outer shadow/highlight ring, an inner dark-shadow/light ring, a
// window-coloured inside and the mark in window text.
TEST_F(Edges, CheckBoxGoldenAndStates) {
  TDibDC dc(13, 13);
  dc.Fill(RGB(255, 255, 255));
  RECT r{0, 0, 13, 13};
  ASSERT_TRUE(DrawFrameControl(dc.DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
  EXPECT_EQ(Picture(dc), (TPicture{"ssssssssssssh",
                                   "sddddddddddlh",
                                   "sdwwwwwwwwwlh",
                                   "sdwwwwwwwtwlh",
                                   "sdwwwwwwttwlh",
                                   "sdwtwwwtttwlh",
                                   "sdwttwtttwwlh",
                                   "sdwtttttwwwlh",
                                   "sdwwtttwwwwlh",
                                   "sdwwwtwwwwwlh",
                                   "sdwwwwwwwwwlh",
                                   "slllllllllllh",
                                   "hhhhhhhhhhhhh"}));
  // Inactive and indeterminate marks are grey on the face; pushed boxes
  // have the face inside.
  struct {
    // Inside is the letter expected at p[2][2], the first inside pixel. Mark is the letter at
    // p[6][4] (row 6, column 4), which lies on the check mark in the golden picture.
    UINT state;
    char inside, mark;
  } const cases[] = {{DFCS_CHECKED | DFCS_INACTIVE, 'f', 's'},
                     {DFCS_CHECKED | DFCS_BUTTON3STATE, 'f', 's'},
                     {DFCS_PUSHED, 'f', 'f'},
                     {0, 'w', 'w'}};
  for (const auto& c : cases) {
    // The same DC is reused, so it is refilled white before each state.
    dc.Fill(RGB(255, 255, 255));
    DrawFrameControl(dc.DC, &r, DFC_BUTTON, DFCS_BUTTONCHECK | c.state);
    const TPicture p = Picture(dc);
    EXPECT_EQ(p[2][2], c.inside) << c.state;
    EXPECT_EQ(p[6][4], c.mark) << c.state;
  }
}

// The 12x12 radio is drawn unchecked, then checked. The dot shows in text colour at the centre (6,
// 6).
TEST_F(Edges, RadioButtonsAreRoundAndDotted) {
  TDibDC dc(12, 12);
  RECT r{0, 0, 12, 12};
  for (UINT checked : {0u, DFCS_CHECKED}) {
    dc.Fill(RGB(255, 255, 255));
    DrawFrameControl(dc.DC, &r, DFC_BUTTON, DFCS_BUTTONRADIO | checked);
    const TPicture p = Picture(dc);
    EXPECT_EQ(p[0][0], '.');   // outside the circle
    EXPECT_EQ(p[0][6], 's');   // upper rim in the shadow
    EXPECT_EQ(p[11][6], 'h');  // lower rim in the highlight
    EXPECT_EQ(p[6][6], checked ? 't' : 'w');
    // The picture is compared with its transpose, pixel (x, y) against (y, x).
    for (int y = 0; y < 12; ++y)  // mirror image about the rising diagonal
      for (int x = 0; x < 12; ++x) EXPECT_EQ(p[y][x], p[x][y]);
  }
  // With a blue background, both the white outside and the black inside prove that the mask
  // overwrote every pixel checked.
  dc.Fill(RGB(0, 0, 255));
  DrawFrameControl(dc.DC, &r, DFC_BUTTON, DFCS_BUTTONRADIOMASK);
  EXPECT_EQ(dc.Color(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(dc.Color(6, 6), RGB(0, 0, 0));
}

TEST_F(Edges, ScrollArrowsAndCaptionButtons) {
  // Each arrow is the others turned: the same number of text pixels, and
  // up mirrors down.
  TDibDC up(16, 16), down(16, 16), dc(16, 16);
  RECT r{0, 0, 16, 16};
  // Counts the pixels of one letter over the whole picture of a DIB.
  auto count = [&](const TDibDC& d, char c) {
    int n = 0;
    for (const std::string& row : Picture(d)) n += int(std::count(row.begin(), row.end(), c));
    return n;
  };
  DrawFrameControl(up.DC, &r, DFC_SCROLL, DFCS_SCROLLUP);
  DrawFrameControl(down.DC, &r, DFC_SCROLL, DFCS_SCROLLDOWN);
  const TPicture pu = Picture(up), pd = Picture(down);
  // 1 + 3 + 5 + 7 = 16 button-text pixels.
  EXPECT_EQ(count(up, 'b'), 16);  // rows of 1, 3, 5 and 7
  // The top row is the raised edge: light, with dark shadow in the right corner.
  EXPECT_EQ(pu[0], "lllllllllllllll" "d");
  // Row y of the up arrow equals row 15 - y of the down arrow, so for example row 2 matches row
  // 13.
  for (int y = 2; y < 14; ++y) EXPECT_EQ(pu[y], pd[15 - y]) << y;
  for (UINT dir : {DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT, DFCS_SCROLLCOMBOBOX}) {
    DrawFrameControl(dc.DC, &r, DFC_SCROLL, dir);
    EXPECT_EQ(count(dc, 'b'), 16) << dir;
  }
  // Inactive, no pixel is in button text, and more than 16 are in shadow.
  DrawFrameControl(dc.DC, &r, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE);
  EXPECT_EQ(count(dc, 'b'), 0);
  EXPECT_EQ(count(dc, 's') > 16, true);
  // A pushed arrow moves one pixel down and right on a flat frame.
  DrawFrameControl(dc.DC, &r, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED);
  // Pushed, the top row is all shadow, and each arrow pixel at (x, y) of pu appears at (x + 1, y +
  // 1).
  const TPicture pp = Picture(dc);
  EXPECT_EQ(pp[0], "ssssssssssssssss");
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) EXPECT_EQ(pp[y + 1][x + 1] == 'b', pu[y][x] == 'b');

  // Caption glyphs: the close cross is symmetric; pushing moves it.
  TDibDC close(16, 14), pushed(16, 14);
  RECT c{0, 0, 16, 14};
  DrawFrameControl(close.DC, &c, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  DrawFrameControl(pushed.DC, &c, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED);
  const TPicture pc = Picture(close), pcp = Picture(pushed);
  EXPECT_GT(count(close, 'b'), 10);
  // The bounds keep y + 1 ≤ 11 and x + 1 ≤ 13, inside the 16x14 DIB.
  for (int y = 2; y < 11; ++y)
    for (int x = 2; x < 13; ++x) EXPECT_EQ(pcp[y + 1][x + 1] == 'b', pc[y][x] == 'b');
  // The same DIB gets the inactive glyph over the active one. It then needs no button-text pixels
  // and more than three grey-text pixels.
  for (UINT which : {DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE}) {
    TDibDC d(16, 14);
    DrawFrameControl(d.DC, &c, DFC_CAPTION, which);
    EXPECT_GT(count(d, 'b'), 3) << which;
    DrawFrameControl(d.DC, &c, DFC_CAPTION, which | DFCS_INACTIVE);
    EXPECT_EQ(count(d, 'b'), 0) << which;
    EXPECT_GT(count(d, 'g'), 3) << which;
  }
}

// Every pixel gets its own colour (red from x, green from y), so any pixel left changed after two
// draws would show.
TEST(EdgesFocus, DrawingTwiceRestoresThePixels) {
  TDibDC dc(20, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) dc.SetColor(x, y, RGB(x * 12, y * 20, (x * y) & 255));
  std::vector<COLORREF> original;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) original.push_back(dc.Color(x, y));
  const RECT r{1, 2, 17, 11};
  ASSERT_TRUE(DrawFocusRect(dc.DC, &r));
  int changed = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) changed += dc.Color(x, y) != original[size_t(y * 20 + x)];
  // r is 16 wide and 9 tall. Its edge has 16 + 16 top and bottom pixels plus 7 + 7 side pixels
  // without the corners, 46 in all, and the expected change is every other one: 23.
  EXPECT_EQ(changed, (16 + 16 + 7 + 7) / 2);
  DrawFocusRect(dc.DC, &r);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(dc.Color(x, y), original[size_t(y * 20 + x)]);
}

}  // namespace
}  // namespace plat
