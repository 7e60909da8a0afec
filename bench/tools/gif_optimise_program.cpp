// The optimised road as a program of its own: "IN OUT" reads the GIF file
// IN, optimises it as the GIF benchmarks measure (frames masked where they
// repeat the screen, trimmed, hidden blocks stripped, the colour maps
// merged where no colour is lost) and saves it as OUT. The benchmarks run
// it beside gifsicle's process, so both sides start, read and write files
// alike. It links the GIF library and what that stands on, nothing more.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gif/gif_image.h"

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
    return 2;
  }
  try {
    // The document goes with the process, as a tool's would: freeing a
    // long animation's frames one by one only delays the end.
    gif::TGIFImage& Image = *new gif::TGIFImage;
    Image.LoadFromFile(argv[1]);
    Image.Optimize(gif::opMaskUnchanged | gif::opTrim | gif::opStripHidden);
    Image.MergeLocalColorMaps(false);
    Image.SaveToFile(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
