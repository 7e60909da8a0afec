// Shows the palette dialog on the desktop over a GIF file:
//   palette_dialog_demo FILE.gif [MODE]
// and prints what it gave back.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "editor/editor_unit.h"
#include "editor/palette_dialog.h"
#include "gif/gif_image.h"
#include "platform/forms/forms.h"
#include "platform/rtl/units.h"

using namespace plat;

int main(int argc, char** argv) {
  gif::InitializeGIFUnit();
  InitializeUnit(editor::EditorUnit());
  Application->Initialize();
  gif::TGIFImage Image;
  if (argc > 1) Image.LoadFromFile(argv[1]);
  const Integer Mode = argc > 2 ? std::atoi(argv[2]) : 1;
  std::unique_ptr<editor::TfrmPalette> Dialog = editor::TfrmPalette::Make(nullptr, Mode, &Image);
  Dialog->SetFrameIndex(0);
  const Integer Result = Dialog->ShowModal();
  std::printf("result %d index %d colour %06X\n", Result, Dialog->GetSelectedIndex(),
              static_cast<unsigned>(Dialog->GetSelectedColor()));
  Dialog.reset();
  FinalizeUnit(editor::EditorUnit());
  gif::FinalizeGIFUnit();
  return 0;
}
