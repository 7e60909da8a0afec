// The views' cursors: 32 x 32 monochrome pictures drawn here in white with
// a black outline.
#include "imaging/view/internal/view_cursors.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "imaging/view/pictor_view.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"

namespace imaging {

namespace {

constexpr int kSize = 32;

// A cursor picture: 'X' black, '.' white, ' ' transparent.
class TCursorArt {
 public:
  TCursorArt() : FRows(kSize, std::string(kSize, ' ')) {}

  void White(int X, int Y) {
    if (X >= 0 && Y >= 0 && X < kSize && Y < kSize) FRows[size_t(Y)][size_t(X)] = '.';
  }
  void Line(int X1, int Y1, int X2, int Y2) {
    const int Steps = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
    for (int i = 0; i <= Steps; ++i) {
      const double T = Steps == 0 ? 0 : double(i) / Steps;
      White(int(std::lround(X1 + (X2 - X1) * T)), int(std::lround(Y1 + (Y2 - Y1) * T)));
    }
  }
  // A line Width pixels thick across its direction.
  void ThickLine(int X1, int Y1, int X2, int Y2, int Width) {
    for (int d = -(Width / 2); d <= (Width - 1) / 2; ++d)
      if (std::abs(X2 - X1) >= std::abs(Y2 - Y1))
        Line(X1, Y1 + d, X2, Y2 + d);
      else
        Line(X1 + d, Y1, X2 + d, Y2);
  }
  void Ring(int CX, int CY, double Radius, double Thickness) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double D = std::hypot(x - CX, y - CY);
        if (D <= Radius && D > Radius - Thickness) White(x, y);
      }
  }
  void Box(int X1, int Y1, int X2, int Y2) {
    for (int y = Y1; y <= Y2; ++y)
      for (int x = X1; x <= X2; ++x) White(x, y);
  }
  // A filled arrow head with its tip at (X, Y) pointing along (DX, DY).
  void Head(int X, int Y, double DX, double DY) {
    const double L = std::hypot(DX, DY);
    DX /= L;
    DY /= L;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double Along = (X - x) * DX + (Y - y) * DY;    // back from the tip
        const double Across = (x - X) * -DY + (y - Y) * DX;  // off the axis
        if (Along >= 0 && Along <= 5 && std::abs(Across) <= Along * 0.8 + 0.5) White(x, y);
      }
  }
  void DoubleArrow(int X1, int Y1, int X2, int Y2) {
    Line(X1, Y1, X2, Y2);
    Head(X1, Y1, X1 - X2, Y1 - Y2);
    Head(X2, Y2, X2 - X1, Y2 - Y1);
  }
  void Plus(int CX, int CY) {
    Line(CX - 3, CY, CX + 3, CY);
    Line(CX, CY - 3, CX, CY + 3);
  }
  void Minus(int CX, int CY) { Line(CX - 3, CY, CX + 3, CY); }
  // Every transparent pixel touching a white one turns black.
  void Outline() {
    std::vector<std::string> Out = FRows;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (FRows[size_t(y)][size_t(x)] != ' ') continue;
        for (int NY = y - 1; NY <= y + 1; ++NY)
          for (int NX = x - 1; NX <= x + 1; ++NX)
            if (NX >= 0 && NY >= 0 && NX < kSize && NY < kSize &&
                FRows[size_t(NY)][size_t(NX)] == '.')
              Out[size_t(y)][size_t(x)] = 'X';
      }
    FRows = std::move(Out);
  }
  char At(int X, int Y) const { return FRows[size_t(Y)][size_t(X)]; }

 private:
  std::vector<std::string> FRows;
};

// A cross of four arms of Arm pixels around (C, C), leaving Gap pixels
// free at the centre.
void Cross(TCursorArt& Art, int C, int Arm, int Gap) {
  Art.Line(C - Arm, C, C - Gap - 1, C);
  Art.Line(C + Gap + 1, C, C + Arm, C);
  Art.Line(C, C - Arm, C, C - Gap - 1);
  Art.Line(C, C + Gap + 1, C, C + Arm);
  if (Gap == 0) Art.White(C, C);
}

struct TDrawn {
  TCursorArt Art;
  int HotX = 0, HotY = 0;
};

// The pictures in the order of their numbers, crPxZoomOut first.
TDrawn Draw(int Index) {
  TDrawn D;
  TCursorArt& A = D.Art;
  switch (Index) {
    case 0:    // zoom out: a magnifier with a minus
    case 1: {  // zoom in: with a plus
      A.Ring(11, 11, 8, 2);
      A.ThickLine(17, 17, 27, 27, 3);
      if (Index == 0)
        A.Minus(11, 11);
      else
        A.Plus(11, 11);
      D.HotX = D.HotY = 11;
      break;
    }
    case 2:  // a cross over the whole cursor
      Cross(A, 15, 15, 0);
      D.HotX = D.HotY = 15;
      break;
    case 3:  // an eraser: a slanted block
      for (int i = 0; i < 8; ++i) A.Line(4 + i, 26 - i, 16 + i, 14 - i);
      D.HotX = 4;
      D.HotY = 26;
      break;
    case 4:  // a hand: palm and four fingers
      A.Box(8, 14, 22, 26);
      for (int f = 0; f < 4; ++f) A.Box(8 + f * 4, 4 + (f == 0 || f == 3 ? 3 : 0), 10 + f * 4, 14);
      A.ThickLine(4, 14, 8, 20, 2);
      D.HotX = 15;
      D.HotY = 15;
      break;
    case 5:  // a pen: a slanted shaft with its point at the bottom left
      A.ThickLine(5, 26, 25, 6, 3);
      A.Line(1, 30, 5, 26);
      D.HotX = 1;
      D.HotY = 30;
      break;
    case 6:  // a cross with an open centre
      Cross(A, 15, 15, 3);
      D.HotX = D.HotY = 15;
      break;
    case 7:   // rectangle selection: a small cross and a rectangle
    case 13:  // with a plus
    case 14:  // with a minus
      Cross(A, 7, 7, 0);
      for (int x = 13; x <= 25; x += 2) A.White(x, 13), A.White(x, 23);
      for (int y = 13; y <= 23; y += 2) A.White(13, y), A.White(25, y);
      if (Index == 13) A.Plus(26, 27);
      if (Index == 14) A.Minus(26, 27);
      D.HotX = D.HotY = 7;
      break;
    case 8:  // sizing along the falling diagonal
      A.DoubleArrow(6, 6, 25, 25);
      D.HotX = D.HotY = 15;
      break;
    case 9:  // sizing up and down
      A.DoubleArrow(15, 3, 15, 28);
      D.HotX = D.HotY = 15;
      break;
    case 10:  // sizing along the rising diagonal
      A.DoubleArrow(25, 6, 6, 25);
      D.HotX = D.HotY = 15;
      break;
    case 11:  // sizing left and right
      A.DoubleArrow(3, 15, 28, 15);
      D.HotX = D.HotY = 15;
      break;
    case 12:  // moving: four arrows
      A.DoubleArrow(3, 15, 28, 15);
      A.DoubleArrow(15, 3, 15, 28);
      D.HotX = D.HotY = 15;
      break;
    default:  // 15, 16, 17: polygon selection: a small cross and a polygon
      Cross(A, 7, 7, 0);
      A.Line(14, 24, 18, 13);
      A.Line(18, 13, 26, 17);
      A.Line(26, 17, 23, 26);
      A.Line(23, 26, 14, 24);
      if (Index == 16) A.Plus(26, 28);
      if (Index == 17) A.Minus(26, 28);
      D.HotX = D.HotY = 7;
      break;
  }
  A.Outline();
  return D;
}

HCURSOR MakeCursor(const TDrawn& D) {
  // A monochrome cursor: the AND plane above the XOR plane, 4 bytes a row.
  std::vector<uint8_t> Bits(size_t(kSize) * 2 * 4, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const char C = D.Art.At(x, y);
      const uint8_t Bit = uint8_t(0x80 >> (x % 8));
      if (C == ' ') Bits[size_t(y * 4 + x / 8)] |= Bit;
      if (C == '.') Bits[size_t((y + kSize) * 4 + x / 8)] |= Bit;
    }
  HBITMAP Mask = CreateBitmap(kSize, kSize * 2, 1, 1, Bits.data());
  if (Mask == nullptr) return nullptr;
  ICONINFO Info{FALSE, DWORD(D.HotX), DWORD(D.HotY), Mask, nullptr};
  HCURSOR Cursor = CreateIconIndirect(&Info);
  DeleteObject(Mask);
  return Cursor;
}

constexpr int kCount = crPxCross2Minus - crPxZoomOut + 1;
std::array<HCURSOR, kCount> Cursors{};

}  // namespace

void CreateViewCursors() {
  for (int i = 0; i < kCount; ++i)
    if (Cursors[size_t(i)] == nullptr) Cursors[size_t(i)] = MakeCursor(Draw(i));
}

void ReleaseViewCursors() {
  for (int i = 0; i < kCount; ++i) {
    HCURSOR& Cursor = Cursors[size_t(i)];
    if (Cursor == nullptr) continue;
    if (Screen != nullptr && Screen->GetCursors(crPxZoomOut + i) == Cursor)
      Screen->SetCursors(crPxZoomOut + i, nullptr);
    DestroyCursor(Cursor);
    Cursor = nullptr;
  }
}

void LoadViewCursors() {
  if (Screen == nullptr) return;
  for (int i = 0; i < kCount; ++i)
    if (Cursors[size_t(i)] != nullptr) Screen->SetCursors(crPxZoomOut + i, Cursors[size_t(i)]);
}

HCURSOR ViewCursorHandle(int Number) {
  const int i = Number - crPxZoomOut;
  return i >= 0 && i < kCount ? Cursors[size_t(i)] : nullptr;
}

}  // namespace imaging
