// The peer of the desktop benchmark's first window: a plain SDL program
// that opens one window of the dialog's size, puts a grey surface on it and
// waits to be ended. Its window surface goes straight to the display
// server, as the window system's backend has it.
#include <SDL.h>

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* Window = SDL_CreateWindow("peer", 100, 80, 652, 493, SDL_WINDOW_SHOWN);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  if (!Surface) return 1;
  SDL_FillRect(Surface, nullptr, 0xC0C0C0);
  SDL_UpdateWindowSurface(Window);
  SDL_Event E;
  while (SDL_WaitEvent(&E))
    if (E.type == SDL_QUIT) break;
  SDL_Quit();
  return 0;
}
