// The border, frame and arrow painters on a small memory canvas: exact
// pixels of the cases where a rule shows, the rectangles they return, and
// a cross-check of the three-dimensional edges with the platform's own.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "testing/golden.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_borders.h"

namespace widgetstest {
namespace {

// The system colours by letter: S shadow, H highlight, D dark shadow, L
// light, T button text; '.' the paper.
char SysKey(TColor c, TColor Paper) {
  // The paper is checked first, so a paper colour equal to a system colour reads '.'.
  if (c == Paper) return '.';
  // Each system colour is resolved with ColorToRGB before comparing, because pixels read back as
  // plain RGB.
  if (c == ColorToRGB(clBtnShadow)) return 'S';
  if (c == ColorToRGB(clBtnHighlight)) return 'H';
  if (c == ColorToRGB(cl3DDkShadow)) return 'D';
  if (c == ColorToRGB(cl3DLight)) return 'L';
  if (c == ColorToRGB(clBtnText)) return 'T';
  return '?';
}

// Its fixture sets seven known system colours, so letter maps do not depend on the machine's
// scheme.
class BordersTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // Distinct system colours, so every letter names one colour.
    const int Indexes[] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
                           COLOR_BTNTEXT,   COLOR_BTNFACE,      COLOR_WINDOW};
    // Five of the seven values are distinct, so each of S, H, D, L and T names one colour.
    // Highlight and window are both white, and button face is not lettered.
    const COLORREF Colors[] = {RGB(128, 128, 128), RGB(255, 255, 255), RGB(64, 64, 64),
                               RGB(224, 224, 224), RGB(0, 0, 0),       RGB(212, 208, 200),
                               RGB(255, 255, 255)};
    // The current values are saved before SetSysColors, so TearDown can put them back.
    for (int i = 0; i < 7; ++i) FSaved[i] = GetSysColor(Indexes[i]);
    SetSysColors(7, Indexes, Colors);
  }
  void TearDown() override {
    const int Indexes[] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
                           COLOR_BTNTEXT,   COLOR_BTNFACE,      COLOR_WINDOW};
    // Restores the saved colours before the base TearDown finalizes the units.
    SetSysColors(7, Indexes, FSaved);
    WidgetsTest::TearDown();
  }
  // The default paper, clRed, matches the fill of most papers in these tests.
  static std::string SysMap(TPaper& P, TColor Paper = clRed) {
    return P.Map([Paper](TColor c) { return SysKey(c, Paper); });
  }

 private:
  COLORREF FSaved[7];
};

TEST_F(BordersTest, EdgeLinesShrinkBySidesEvenWhenNothingIsDrawn) {
  struct Case {
    TSides Sides;
    const char* Expected;
  };
  // Each listed side takes one pixel off the rectangle, even though clNone draws nothing. For
  // example, {sdTop, sdRight} on 0,0,10,8 gives 0,1,9,8.
  const Case Cases[] = {{kAllSides, "1,1,9,7"},
                        {TSides{sdLeft}, "1,0,10,8"},
                        {TSides{sdTop, sdRight}, "0,1,9,8"},
                        {TSides{sdBottom}, "0,0,10,7"},
                        {TSides{}, "0,0,10,8"}};
  for (const Case& c : Cases) {
    TPaper P(10, 8, clRed);
    EXPECT_EQ(Str(PaintEdgeLines(P.Canvas(), Rect(0, 0, 10, 8), clNone, clNone, c.Sides)),
              c.Expected);
    // Every pixel must still be red: clNone paints nothing.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(P.At(x, y), clRed);
  }
  TPaper P(10, 8, clRed);
  // Zero rings leave the rectangle unchanged.
  EXPECT_EQ(Str(PaintEdgeRings(P.Canvas(), Rect(2, 2, 8, 6), clBlack, clBlack, kAllSides, 0)),
            "2,2,8,6");
  // Three rings take three pixels off each side: 0,0,10,8 becomes 3,3,7,5.
  EXPECT_EQ(Str(PaintEdgeRings(P.Canvas(), Rect(0, 0, 10, 8), clBlack, clBlack, kAllSides, 3)),
            "3,3,7,5");
}

TEST_F(BordersTest, EdgeLinesGiveTheCornersToTheLowerRightColour) {
  TPaper P(5, 4, clRed);
  PaintEdgeLines(P.Canvas(), Rect(0, 0, 5, 4), clBtnHighlight, clBtnShadow, kAllSides);
  // The top-right pixel (4,0) and the bottom-left pixel (0,3) are both S, so those corners take
  // the lower-right colour.
  EXPECT_EQ(SysMap(P),
            "HHHHS\n"
            "H...S\n"
            "H...S\n"
            "SSSSS\n");
  // Only the lower-right pair.
  TPaper Q(5, 4, clRed);
  // With clNone as the upper-left colour, only the right column and the bottom row are painted.
  PaintEdgeLines(Q.Canvas(), Rect(0, 0, 5, 4), clNone, clBtnShadow, kAllSides);
  EXPECT_EQ(SysMap(Q),
            "....S\n"
            "....S\n"
            "....S\n"
            "SSSSS\n");
}

TEST_F(BordersTest, GroovesCloseOpenSidesWithCornerPixels) {
  struct Case {
    TFrameStyleEx Style;
    TSides Sides;
    const char* Expected;
    const char* Inner;
  };
  const Case Cases[] = {
      // The top side alone: (Right-1, Top) in the upper-left colour, (Left,
      // Top+1) in the lower-right one.
      {fsGroove, TSides{sdTop},
       "SSSSSS\n"
       "HHHHHH\n"
       "......\n"
       "......\n"
       "......\n",
       "0,2,6,5"},
      {fsBump, TSides{sdTop},
       "HHHHHH\n"
       "SSSSSS\n"
       "......\n"
       "......\n"
       "......\n",
       "0,2,6,5"},
      {fsGroove, kAllSides,
       "SSSSSH\n"
       "SHHHSH\n"
       "SH..SH\n"
       "SSSSSH\n"
       "HHHHHH\n",
       "2,2,4,3"},
      {fsGroove, TSides{sdLeft},
       "SH....\n"
       "SH....\n"
       "SH....\n"
       "SH....\n"
       "SH....\n",
       "2,0,6,5"},
      {fsGroove, TSides{sdRight, sdBottom},
       "....SH\n"
       "....SH\n"
       "....SH\n"
       "SSSSSH\n"
       "HHHHHH\n",
       "0,0,4,3"},
  };
  // The inner rectangle loses two pixels for each drawn side. All sides on 0,0,6,5 gives 2,2,4,3;
  // right and bottom alone give 0,0,4,3.
  for (const Case& c : Cases) {
    TPaper P(6, 5, clRed);
    EXPECT_EQ(Str(PaintFrameStyleEdges(P.Canvas(), Rect(0, 0, 6, 5), c.Style, c.Sides)), c.Inner);
    EXPECT_EQ(SysMap(P), c.Expected) << int(c.Style);
  }
}

TEST_F(BordersTest, FrameStylesInTheSystemColours) {
  struct Case {
    TFrameStyleEx Style;
    const char* Expected;
  };
  // The box painter draws nothing for fsNone or fsFlatRounded. fsFlat uses the dark shadow,
  // fsFlatBold uses two shadow rings, and fsButtonDown has a button-text ring around a shadow
  // ring.
  const Case Cases[] = {
      {fsNone, "......\n......\n......\n......\n......\n"},
      {fsFlat, "DDDDDD\nD....D\nD....D\nD....D\nDDDDDD\n"},
      {fsStatus, "SSSSSH\nS....H\nS....H\nS....H\nHHHHHH\n"},
      {fsPopup, "HHHHHS\nH....S\nH....S\nH....S\nSSSSSS\n"},
      {fsFlatBold, "SSSSSS\nSSSSSS\nSS..SS\nSSSSSS\nSSSSSS\n"},
      {fsLowered, "SSSSSH\nSDDDLH\nSD..LH\nSLLLLH\nHHHHHH\n"},
      {fsRaised, "LLLLLD\nLHHHSD\nLH..SD\nLSSSSD\nDDDDDD\n"},
      {fsButtonUp, "HHHHHD\nHLLLSD\nHL..SD\nHSSSSD\nDDDDDD\n"},
      {fsButtonDown, "TTTTTT\nTSSSST\nTS..ST\nTSSSST\nTTTTTT\n"},
      {fsFlatRounded, "......\n......\n......\n......\n......\n"},
  };
  for (const Case& c : Cases) {
    TPaper P(6, 5, clRed);
    PaintFrameStyleBox(P.Canvas(), Rect(0, 0, 6, 5), c.Style);
    EXPECT_EQ(SysMap(P), c.Expected) << int(c.Style);
  }
}

// Both papers are 9x7. The three rectangles cover the full paper, an offset one and a small
// square, each raised and lowered.
TEST_F(BordersTest, Ctl3DEdgesMatchThePlatformsEdges) {
  for (bool Lowered : {false, true})
    for (TRect R : {Rect(0, 0, 9, 7), Rect(1, 2, 8, 6), Rect(0, 0, 4, 4)}) {
      TPaper Ours(9, 7, clRed), Theirs(9, 7, clRed);
      const TRect Inner = PaintCtl3DEdges(Ours.Canvas(), R, Lowered, kAllSides);
      RECT Adjusted = R;
      // BF_ADJUST shrinks Adjusted by the width of the edge, so it can be compared with the
      // rectangle PaintCtl3DEdges returns.
      DrawEdge(Theirs.Canvas()->GetHandle(), &Adjusted, Lowered ? EDGE_SUNKEN : EDGE_RAISED,
               BF_RECT | BF_ADJUST);
      EXPECT_EQ(Str(Inner), Str(Adjusted));
      EXPECT_EQ(SysMap(Ours), SysMap(Theirs)) << Lowered << " " << Str(R);
    }
}

TEST_F(BordersTest, TintedFramesShadeTheFaceColour) {
  const TColor Face = TColor(RGB(90, 140, 200));
  auto Key = [](TColor c) -> char {
    struct Shade {
      char Letter;
      TColor Color;
    };
    // The first match wins, so if two shades came out equal, the earlier letter would be shown.
    // Red, the paper, is last.
    const Shade Shades[] = {{'d', DarkenColorBy(Face, 50)},  {'D', DarkenColorBy(Face, 100)},
                            {'l', LightenColorBy(Face, 50)}, {'L', LightenColorBy(Face, 100)},
                            {'m', LightenColorBy(Face, 40)}, {'.', clRed}};
    for (const Shade& s : Shades)
      if (c == s.Color) return s.Letter;
    return '?';
  };
  struct Case {
    TFrameStyleEx Style;
    const char* Expected;
  };
  const Case Cases[] = {
      {fsFlat, "dddddd\nd....d\nd....d\nd....d\ndddddd\n"},
      {fsLowered, "dddddL\ndDDDlL\ndD..lL\ndllllL\nLLLLLL\n"},
      {fsRaised, "lllllD\nlLLLdD\nlL..dD\nlddddD\nDDDDDD\n"},
      {fsStatus, "dddddL\nd....L\nd....L\nd....L\nLLLLLL\n"},
      {fsPopup, "LLLLLd\nL....d\nL....d\nL....d\ndddddd\n"},
      {fsButtonUp, "LLLLLD\nLmmmdD\nLm..dD\nLddddD\nDDDDDD\n"},
      {fsButtonDown, "DDDDDD\nDddddD\nDd..dD\nDddddD\nDDDDDD\n"},
      {fsGroove, "dddddL\ndLLLdL\ndL..dL\ndddddL\nLLLLLL\n"},
      {fsBump, "LLLLLd\nLdddLd\nLd..Ld\nLLLLLd\ndddddd\n"},
      {fsFlatRounded, "LLLLLd\nLdddLd\nLd..Ld\nLLLLLd\ndddddd\n"},  // the bump look
  };
  // Every style is painted on a 6x5 red paper, and each pixel must be one of the five shades of
  // Face.
  for (const Case& c : Cases) {
    TPaper P(6, 5, clRed);
    PaintTintedFrameBox(P.Canvas(), Rect(0, 0, 6, 5), Face, c.Style);
    EXPECT_EQ(P.Map(Key), c.Expected) << int(c.Style);
  }
}

TEST_F(BordersTest, ControlFrameUsesTheSystemTableOnlyForClWindowItself) {
  // clWindow and plain white look alike but draw different borders.
  TPaper System(8, 6, clRed), Plain(8, 6, clRed), Table(8, 6, clRed), Tinted(8, 6, clRed);
  // Under this fixture, clWindow and clWhite resolve to the same RGB.
  PaintControlFrame(System.Canvas(), 8, 6, fsLowered, clWindow, clBlack, kAllSides, false);
  PaintControlFrame(Plain.Canvas(), 8, 6, fsLowered, clWhite, clBlack, kAllSides, false);
  // The plain system-colour box is the reference for clWindow.
  PaintFrameStyleBox(Table.Canvas(), Rect(0, 0, 8, 6), fsLowered);
  // The tinted box, shaded from white, is the reference for plain white.
  PaintTintedFrameBox(Tinted.Canvas(), Rect(0, 0, 8, 6), clWhite, fsLowered);
  EXPECT_EQ(SysMap(System), SysMap(Table));
  auto Raw = [](TPaper& P) {
    // A rough fingerprint: one letter per pixel from the colour's low three bits. This is enough
    // to tell the system shades from the tinted ones.
    return P.Map([](TColor c) { return c == clRed ? '.' : char('a' + (c & 7)); });
  };
  EXPECT_EQ(Raw(Plain), Raw(Tinted));
  // This check fails if PaintControlFrame decides by RGB value instead of by the clWindow
  // constant.
  EXPECT_NE(Raw(Plain), Raw(System));

  // Flat frames: the frame colour outside, the wiped second ring inside,
  // unless NoClear.
  auto Key = [](TColor c) {
    return c == clBlack ? 'F' : c == clWhite ? 'w' : c == clRed ? '.' : '?';
  };
  TPaper Wiped(6, 6, clRed), Kept(6, 6, clRed);
  // A flat frame on the left and top returns 1,1,6,6. NoClear is false, so the area inside the
  // frame line is wiped with the control colour.
  EXPECT_EQ(Str(PaintControlFrame(Wiped.Canvas(), 6, 6, fsFlat, clWhite, clBlack,
                                  TSides{sdLeft, sdTop}, false)),
            "1,1,6,6");
  // NoClear true with fsFlatBold: both rings are in the frame colour and nothing is wiped.
  PaintControlFrame(Kept.Canvas(), 6, 6, fsFlatBold, clWhite, clBlack, kAllSides, true);
  EXPECT_EQ(Wiped.Map(Key), "FFFFFF\nFwwwww\nFw..ww\nFw..ww\nFwwwww\nFwwwww\n");
  EXPECT_EQ(Kept.Map(Key), "FFFFFF\nFFFFFF\nFF..FF\nFF..FF\nFFFFFF\nFFFFFF\n");
}

TEST_F(BordersTest, DottedFocusBoxDotsAreBlack) {
  TPaper P(7, 5, TColor(RGB(200, 200, 200)));
  // The box returns its rectangle inset by one on each side.
  EXPECT_EQ(Str(PaintDottedFocusBox(P.Canvas(), Rect(0, 0, 7, 5))), "1,1,6,4");
  // The dots alternate along each edge starting one pixel in, which leaves the four corner pixels
  // bare.
  EXPECT_EQ(P.Map([](TColor c) { return c == clBlack ? '#' : '.'; }),
            ".#.#.#.\n"
            "#.....#\n"
            ".......\n"
            "#.....#\n"
            ".#.#.#.\n");
}

TEST_F(BordersTest, RoundedFlatEdgesCutTheCorners) {
  auto Key = [](TColor c) { return c == clBlack ? '#' : '.'; };
  TPaper P(7, 6);
  // Each drawn side takes two pixels, and each corner is cut to a single diagonal pixel at (1,1)
  // and its mirror images.
  EXPECT_EQ(Str(PaintRoundedFlatEdges(P.Canvas(), Rect(0, 0, 7, 6), clBlack, kAllSides)),
            "2,2,5,4");
  EXPECT_EQ(P.Map(Key),
            "..###..\n"
            ".#...#.\n"
            "#.....#\n"
            "#.....#\n"
            ".#...#.\n"
            "..###..\n");
  TPaper Q(7, 6);
  // With only the left and top drawn, only the top-left corner is cut, and the right and bottom
  // are not inset.
  EXPECT_EQ(
      Str(PaintRoundedFlatEdges(Q.Canvas(), Rect(0, 0, 7, 6), clBlack, TSides{sdLeft, sdTop})),
      "2,2,7,6");
  EXPECT_EQ(Q.Map(Key),
            "..#####\n"
            ".#.....\n"
            "#......\n"
            "#......\n"
            "#......\n"
            "#......\n");
}

TEST_F(BordersTest, InnerOuterFrameReturnsTheRectangleInside) {
  struct Case {
    TFrameStyleEx Outer, Inner;
    TSides Sides;
    Integer BevelWidth, BorderWidth;
    bool Transparent;
    const char* Expected;
  };
  // Traced examples: fsFlat outer with a border of 2 and a lowered inner gives 1+2+2 = 5 on each
  // side. Raised outer with flat inner on left and top gives 2+1+1 = 4 there, and leaves right and
  // bottom at the edge. Transparent changes no rectangle.
  const Case Cases[] = {
      {fsFlat, fsNone, kAllSides, 1, 0, false, "1,1,39,29"},
      {fsFlatBold, fsNone, kAllSides, 1, 0, false, "2,2,38,28"},
      {fsRaised, fsNone, kAllSides, 1, 0, false, "2,2,38,28"},
      {fsStatus, fsNone, kAllSides, 3, 0, false, "3,3,37,27"},
      {fsPopup, fsNone, kAllSides, 2, 0, false, "2,2,38,28"},
      {fsFlatRounded, fsNone, kAllSides, 1, 0, false, "2,2,38,28"},
      {fsFlatRounded, fsNone, kAllSides, 1, 0, true, "2,2,38,28"},
      {fsFlat, fsLowered, kAllSides, 1, 2, false, "5,5,35,25"},
      {fsPopup, fsFlatRounded, kAllSides, 2, 0, false, "4,4,36,26"},
      {fsNone, fsStatus, kAllSides, 3, 1, false, "4,4,36,26"},
      {fsRaised, fsFlat, TSides{sdLeft, sdTop}, 1, 1, false, "4,4,40,30"},
      {fsNone, fsNone, kAllSides, 1, 0, false, "0,0,40,30"},
  };
  for (const Case& c : Cases) {
    TPaper P(40, 30);
    // Colours in argument order: border blue, highlight white, shadow grey, flat clBtnShadow,
    // adjustment 0, control yellow, parent green.
    const TRect Got = PaintInnerOuterFrame(
        P.Canvas(), Rect(0, 0, 40, 30), c.Outer, c.Inner, c.Sides, c.BevelWidth, c.BorderWidth,
        clBlue, clWhite, clGray, clBtnShadow, 0, clYellow, clGreen, c.Transparent);
    EXPECT_EQ(Str(Got), c.Expected) << int(c.Outer) << " " << int(c.Inner);
  }
}

TEST_F(BordersTest, InnerOuterFrameColours) {
  const TColor Flat = TColor(RGB(100, 100, 100)), Parent = clGreen, Color = clYellow;
  const TColor Border = clBlue, Paper = clFuchsia;
  auto Frame = [&](TPaper& P, TFrameStyleEx Outer, TFrameStyleEx Inner, Integer BorderWidth,
                   Integer Adjust, bool Transparent) {
    // Every frame here is 20x16 on all sides with BevelWidth 2. Only the styles, border width,
    // adjustment and transparency change.
    PaintInnerOuterFrame(P.Canvas(), Rect(0, 0, 20, 16), Outer, Inner, kAllSides, 2, BorderWidth,
                         Border, clWhite, clGray, Flat, Adjust, Color, Parent, Transparent);
  };
  {  // Opaque rounded: the cut corner shows the parent, the ring inside the control.
    TPaper P(20, 16, Paper);
    Frame(P, fsFlatRounded, fsNone, 0, 0, false);
    EXPECT_EQ(P.At(0, 0), Parent);
    EXPECT_EQ(P.At(1, 1), Flat);
    EXPECT_EQ(P.At(1, 2), Color);
    EXPECT_EQ(P.At(0, 5), Flat);
    // (2,2) is still the paper: the frame paints only rings, never the inside.
    EXPECT_EQ(P.At(2, 2), Paper);
  }
  {  // With a border width the ring inside takes the border colour.
    TPaper P(20, 16, Paper);
    Frame(P, fsFlatRounded, fsNone, 1, 0, false);
    EXPECT_EQ(P.At(1, 2), Border);
    // With a border width of 1, the ring one pixel in, which held the control colour, now takes
    // the border colour.
    EXPECT_EQ(P.At(2, 2), Border);  // the border width's ring
  }
  {  // Transparent: the corners stay as they were.
    TPaper P(20, 16, Paper);
    Frame(P, fsFlatRounded, fsNone, 0, 0, true);
    EXPECT_EQ(P.At(0, 0), Paper);
    EXPECT_EQ(P.At(1, 1), Flat);
    // When transparent, the pixel that held the control colour keeps the paper, but the flat edge
    // itself is still drawn.
    EXPECT_EQ(P.At(1, 2), Paper);
    TPaper Q(20, 16, Paper);
    Frame(Q, fsFlatRounded, fsNone, 1, 0, true);
    EXPECT_EQ(Q.At(0, 0), Paper);
    EXPECT_EQ(Q.At(1, 2), Border);
  }
  {  // The flat colour is shifted by the adjustment; the status bevel is
     // BevelWidth rings of shadow and highlight.
    TPaper P(20, 16, Paper);
    Frame(P, fsFlat, fsStatus, 0, -40, false);
    // An adjustment of -40 darkens the flat colour by 40 at the outer ring.
    EXPECT_EQ(P.At(0, 5), DarkenColorBy(Flat, 40));
    // A status bevel of width 2 takes columns 1 and 2 in the shadow colour; column 18 on the right
    // is the highlight; column 3 is untouched paper.
    EXPECT_EQ(P.At(1, 5), clGray);
    EXPECT_EQ(P.At(2, 5), clGray);
    EXPECT_EQ(P.At(18, 5), clWhite);
    EXPECT_EQ(P.At(3, 5), Paper);
  }
  {  // An inner rounded border, opaque: border ring, control colour, rounded flat edge.
    TPaper P(20, 16, Paper);
    Frame(P, fsNone, fsFlatRounded, 0, 0, false);
    // With no outer frame, the outermost pixel at (0,0) is the border ring, and the inner rounded
    // edge starts one pixel in.
    EXPECT_EQ(P.At(0, 0), Border);
    EXPECT_EQ(P.At(1, 1), Flat);
    EXPECT_EQ(P.At(1, 2), Color);
    EXPECT_EQ(P.At(0, 5), Flat);
  }
}

// Arrows: '#' the arrow's colour.
std::string ArrowMap(TPaper& P, TColor Arrow) {
  // '?' marks any pixel that is neither the arrow's colour nor the white paper.
  return P.Map([Arrow](TColor c) { return c == Arrow ? '#' : c == clWhite ? '.' : '?'; });
}

TEST_F(BordersTest, PlainArrowsPerDirection) {
  struct Case {
    int Direction;  // -1: the drop arrow
    bool Pressed;
    const char* Expected;
  };
  // A polygon fills its top edge and leaves out its bottom vertex row.
  const Case Cases[] = {
      {-1, false,
       ".........\n"
       ".........\n"
       ".#######.\n"
       "..#####..\n"
       "...###...\n"
       "....#....\n"
       ".........\n"
       ".........\n"
       ".........\n"},
      {-1, true,
       ".........\n"
       ".........\n"
       ".........\n"
       "..#######\n"
       "...#####.\n"
       "....###..\n"
       ".....#...\n"
       ".........\n"
       ".........\n"},
      {0, false,
       ".........\n"
       ".........\n"
       "....#....\n"
       "...###...\n"
       "..#####..\n"
       ".#######.\n"
       ".........\n"
       ".........\n"
       ".........\n"},
  };
  for (const Case& c : Cases) {
    TPaper P(9, 9);
    if (c.Direction < 0)
      PaintDropArrow(P.Canvas(), Rect(0, 0, 9, 9), false, c.Pressed, true);
    else
      PaintPointingArrow(P.Canvas(), Rect(0, 0, 9, 9), false, Byte(c.Direction), c.Pressed, true);
    EXPECT_EQ(ArrowMap(P, clBlack), c.Expected) << c.Direction << " " << c.Pressed;
  }
}

TEST_F(BordersTest, DisabledArrowsAreShadowedAndBadDirectionsDrawNothing) {
  // A disabled drop arrow is painted in the shadow colour only, styled or not; pressed has no
  // effect.
  for (bool Styled : {false, true}) {
    TPaper P(16, 16);
    PaintDropArrow(P.Canvas(), Rect(0, 0, 16, 16), Styled, true, false);
    const std::string Map = ArrowMap(P, ColorToRGB(clBtnShadow));
    EXPECT_NE(Map.find('#'), std::string::npos);
    EXPECT_EQ(Map.find('?'), std::string::npos) << Map;
  }
  // Pressed moves a pointing arrow only when it is enabled.
  TPaper Up(16, 16), PressedDisabled(16, 16);
  // Direction 2, disabled, unpressed and pressed: the two maps must match.
  PaintPointingArrow(Up.Canvas(), Rect(0, 0, 16, 16), false, 2, false, false);
  PaintPointingArrow(PressedDisabled.Canvas(), Rect(0, 0, 16, 16), false, 2, true, false);
  EXPECT_EQ(ArrowMap(Up, ColorToRGB(clBtnShadow)),
            ArrowMap(PressedDisabled, ColorToRGB(clBtnShadow)));

  // Directions 4, 9 and 255 are outside the four directions, so nothing is drawn and the brush
  // keeps its colour.
  for (Byte Direction : {Byte(4), Byte(9), Byte(255)}) {
    TPaper P(16, 16);
    P.Canvas()->GetBrush()->SetColor(clLime);
    PaintPointingArrow(P.Canvas(), Rect(0, 0, 16, 16), true, Direction, false, true);
    EXPECT_EQ(ArrowMap(P, clBlack).find_first_not_of(".\n"), std::string::npos) << int(Direction);
    EXPECT_EQ(P.Canvas()->GetBrush()->GetColor(), clLime);
  }
  // The brush colour and pen style come back after an arrow.
  TPaper P(16, 16);
  P.Canvas()->GetBrush()->SetColor(clLime);
  PaintDropArrow(P.Canvas(), Rect(0, 0, 16, 16), false, false, true);
  EXPECT_EQ(P.Canvas()->GetBrush()->GetColor(), clLime);
  EXPECT_EQ(P.Canvas()->GetPen()->GetStyle(), psSolid);
}

// ---- Golden sheets, in the test backend's system colours

const TColor kSheet = TColor(RGB(150, 170, 190));
// All sides first, then each side alone, for the columns of the golden sheets.
const TSides kSideSets[] = {kAllSides, TSides{sdLeft}, TSides{sdTop}, TSides{sdRight},
                            TSides{sdBottom}};

// Rows: every frame style. Columns: the system colours, then tinted from
// clBtnFace, then tinted from white; each on all sides and on each side.
TEST_F(WidgetsTest, FrameStyleSheet) {
  const int Cell = 16;
  TPaper P(15 * Cell, 12 * Cell, kSheet);
  for (int Style = fsNone; Style <= fsFlatRounded; ++Style)
    for (int Group = 0; Group < 3; ++Group)
      for (int s = 0; s < 5; ++s) {
        // Each cell is inset one pixel, and is two pixels narrower and three pixels shorter than
        // the 16-pixel cell, so odd heights show up in the golden image.
        const TRect R = Bounds((Group * 5 + s) * Cell + 1, Style * Cell + 1, Cell - 2, Cell - 3);
        // Group 0 uses the system-colour edges; groups 1 and 2 use tinted edges from clBtnFace and
        // from white.
        if (Group == 0)
          PaintFrameStyleEdges(P.Canvas(), R, TFrameStyleEx(Style), kSideSets[s]);
        else
          PaintTintedFrameEdges(P.Canvas(), R, Group == 1 ? clBtnFace : clWhite, kSideSets[s],
                                TFrameStyleEx(Style));
      }
  // The sheet must match the stored image pixel for pixel; any change to a style's edges changes
  // this image.
  EXPECT_TRUE(ztest::MatchesGolden(P.Bitmap().GetHandle(), "golden/frame_styles.png"));
}

// The rounded flat edges on each set of sides, in a plain and a system colour.
TEST_F(WidgetsTest, RoundedEdgeSheet) {
  const int Cell = 16;
  TPaper P(5 * Cell, 2 * Cell, kSheet);
  for (int Row = 0; Row < 2; ++Row)
    for (int s = 0; s < 5; ++s)
      PaintRoundedFlatEdges(P.Canvas(), Bounds(s * Cell + 1, Row * Cell + 1, Cell - 2, Cell - 3),
                            Row == 0 ? clNavy : clBtnShadow, kSideSets[s]);
  EXPECT_TRUE(ztest::MatchesGolden(P.Bitmap().GetHandle(), "golden/rounded_edges.png"));
}

// Columns: the drop arrow and the four pointing arrows, plain then styled
// outline. Rows: normal, pressed and disabled, in an odd and an even
// rectangle. Styling is not active, so the styled outline takes the dark
// shadow that replaces a sample like the window colour.
TEST_F(WidgetsTest, ArrowSheet) {
  const int Cell = 16;
  TPaper P(10 * Cell, 6 * Cell, ColorToRGB(clBtnFace));
  for (int Kind = 0; Kind < 5; ++Kind)
    for (int Styled = 0; Styled < 2; ++Styled)
      for (int State = 0; State < 3; ++State)
        for (int Even = 0; Even < 2; ++Even) {
          // Odd (11) and even (12) sizes show how each arrow centres in both cases.
          const int Size = Even ? 12 : 11;
          const TRect R =
              Bounds((Kind * 2 + Styled) * Cell + 2, (State * 2 + Even) * Cell + 2, Size, Size);
          // Each cell is filled with clWindow first, the background the styled outline is drawn
          // against.
          P.Canvas()->GetBrush()->SetColor(clWindow);
          P.Canvas()->FillRect(R);
          // State 0 is normal, 1 is pressed and 2 is disabled.
          const bool Pressed = State == 1, Enabled = State != 2;
          if (Kind == 0)
            PaintDropArrow(P.Canvas(), R, Styled != 0, Pressed, Enabled);
          else
            PaintPointingArrow(P.Canvas(), R, Styled != 0, Byte(Kind - 1), Pressed, Enabled);
        }
  EXPECT_TRUE(ztest::MatchesGolden(P.Bitmap().GetHandle(), "golden/arrows.png"));
}

}  // namespace
}  // namespace widgetstest
