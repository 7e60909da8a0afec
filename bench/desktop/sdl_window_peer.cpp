// The peer of the desktop benchmarks: a plain SDL program that opens one
// window, puts a grey surface on it and waits to be ended. Its window
// surface goes straight to the display server, as the window system's
// backend has it.
//
// Run as "bench_sdl_window_peer WIDTH HEIGHT RECTS" it is the peer of the
// editor's key steps: a window of that size whose every key pressed puts
// on the desktop the rectangles of the next line of the file RECTS (each
// line "x y w h ..." for one key, taken in turn and from the top again),
// filled with a new shade: what the X server must do for the pixels a key
// changed, and no more.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<SDL_Rect>> ReadRects(const char* Path) {
  std::vector<std::vector<SDL_Rect>> Keys;
  std::ifstream In(Path);
  std::string Line;
  while (std::getline(In, Line)) {
    std::istringstream Fields(Line);
    std::vector<SDL_Rect> Rects;
    for (SDL_Rect R{}; Fields >> R.x >> R.y >> R.w >> R.h;) Rects.push_back(R);
    Keys.push_back(std::move(Rects));
  }
  return Keys;
}

}  // namespace

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int Width = 652, Height = 493;
  std::vector<std::vector<SDL_Rect>> Keys;
  if (argc == 4) {
    Width = std::atoi(argv[1]);
    Height = std::atoi(argv[2]);
    Keys = ReadRects(argv[3]);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* Window = SDL_CreateWindow("peer", 100, 80, Width, Height, SDL_WINDOW_SHOWN);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  if (!Surface) return 1;
  SDL_FillRect(Surface, nullptr, 0xC0C0C0);
  SDL_UpdateWindowSurface(Window);
  SDL_Event E;
  size_t Next = 0;
  Uint32 Shade = 0;
  while (SDL_WaitEvent(&E)) {
    if (E.type == SDL_QUIT) break;
    if (E.type != SDL_KEYDOWN || Keys.empty()) continue;
    std::vector<SDL_Rect>& Rects = Keys[Next++ % Keys.size()];
    if (Rects.empty()) continue;
    Shade = (Shade + 0x010101) & 0xFFFFFF;
    for (const SDL_Rect& R : Rects) SDL_FillRect(Surface, &R, Shade);
    SDL_UpdateWindowSurfaceRects(Window, Rects.data(), int(Rects.size()));
  }
  SDL_Quit();
  return 0;
}
