// The framework's drag cursors, drawn here: moving a link, copying (or
// adding) one, no drop here, and sizing an in-place item. Each is a
// monochrome cursor with its hot spot, put in the window system's cursor
// table and the screen's.
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/debug_output.h"
#include "platform/user/nonclient.h"
#include "toolbars/bar_types.h"
#include "toolbars/internal/globals.h"

namespace toolbars::internal {

using namespace plat;

namespace {

// 'X' black, '.' white, anything else leaves the screen as it is.
using TArt = std::vector<std::string>;

const TArt kArrow = {
    "X",           "XX",          "X.X",         "X..X",        "X...X",
    "X....X",      "X.....X",     "X......X",    "X.......X",   "X........X",
    "X.....XXXXX", "X..X..X",     "X.X X..X",    "XX  X..X",    "X    X..X",
    "     X..X",   "      X..X",  "      X..X",  "       XX",
};

void Put(TArt& Art, const TArt& Part, int Dx, int Dy) {
  for (size_t y = 0; y < Part.size(); ++y)
    for (size_t x = 0; x < Part[y].size(); ++x) {
      const char c = Part[y][x];
      if (c != 'X' && c != '.') continue;
      const size_t Row = y + size_t(Dy), Col = x + size_t(Dx);
      if (Art.size() <= Row) Art.resize(Row + 1);
      if (Art[Row].size() <= Col) Art[Row].resize(Col + 1, ' ');
      Art[Row][Col] = c;
    }
}

struct TCursorImage {
  TCursor Id;
  TArt Art;
  int HotX, HotY;
};

std::vector<TCursorImage> CursorImages() {
  // A dotted page below the arrow: the link being carried.
  const TArt Page = {"XXXXXXXXX", "X.......X", "X.......X", "X.......X", "X.......X",
                     "X.......X", "XXXXXXXXX"};
  const TArt Plus = {"XXXXXXX", "X..X..X", "X..X..X", "XXXXXXX", "X..X..X", "X..X..X",
                     "XXXXXXX"};
  const TArt No = {"  XXXXX  ", " XX...XX ", "XX.X...XX", "X...X...X", "X....X..X",
                   "X.....X.X", "XX.....XX", " XX...XX ", "  XXXXX  "};
  const TArt Sizing = {
      "       X   X       ", "       X.X.X       ", "   X   X.X.X   X   ", "  XX   X.X.X   XX  ",
      " X.XXXXX.X.XXXXX.X ", "X.................X", " X.XXXXX.X.XXXXX.X ", "  XX   X.X.X   XX  ",
      "   X   X.X.X   X   ", "       X.X.X       ", "       X   X       "};
  TArt Drag = kArrow;
  Put(Drag, Page, 8, 19);
  TArt Copy = Drag;
  Put(Copy, Plus, 16, 23);
  TArt NoDrop = kArrow;
  Put(NoDrop, No, 8, 19);
  return {{crcbBarDrag, Drag, 0, 0},
          {crcbBarDragCopy, Copy, 0, 0},
          {crcbBarDragNoDrop, NoDrop, 0, 0},
          {crcbBarEditSizing, Sizing, 9, 5}};
}

HCURSOR MakeCursor(const TCursorImage& Image) {
  constexpr int kSize = 32;
  // The AND plane above the XOR plane, rows of 32 bits.
  std::vector<uint8_t> Bits(size_t(kSize) * 2 * 4, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      char c = ' ';
      if (size_t(y) < Image.Art.size() && size_t(x) < Image.Art[size_t(y)].size())
        c = Image.Art[size_t(y)][size_t(x)];
      const auto Bit = uint8_t(0x80 >> (x % 8));
      if (c != 'X' && c != '.') Bits[size_t(y * 4 + x / 8)] |= Bit;
      if (c == '.') Bits[size_t((y + kSize) * 4 + x / 8)] |= Bit;
    }
  HBITMAP Mask = CreateBitmap(kSize, kSize * 2, 1, 1, Bits.data());
  if (Mask == nullptr) return nullptr;
  ICONINFO Info{FALSE, DWORD(Image.HotX), DWORD(Image.HotY), Mask, nullptr};
  HCURSOR Cursor = CreateIconIndirect(&Info);
  DeleteObject(Mask);
  return Cursor;
}

}  // namespace

void LoadDragCursors() {
  for (const TCursorImage& Image : CursorImages()) {
    HCURSOR Cursor = MakeCursor(Image);
    if (Cursor == nullptr) {
      // A bar drag then shows the default cursor; nothing else depends on it.
      OutputDebugString("Toolbar cursor " + std::to_string(Image.Id) + " could not be made");
      continue;
    }
    RegisterCursor(Image.Id, Cursor);
    if (Screen != nullptr) Screen->SetCursors(Image.Id, LoadCursor(nullptr, MAKEINTRESOURCE(Image.Id)));
  }
}

void FreeDragCursors() {
  // The window system's table keeps (and frees) the cursors themselves.
  if (Screen == nullptr) return;
  for (TCursor Id : {crcbBarDrag, crcbBarDragCopy, crcbBarDragNoDrop, crcbBarEditSizing})
    Screen->SetCursors(Id, nullptr);
}

}  // namespace toolbars::internal
