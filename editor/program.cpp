// The editor program's body (program.h).
#include "editor/program.h"

#include <cstdio>
#include <memory>

#include "editor/editor_unit.h"
#include "editor/main_form.h"
#include "gif/gif_image.h"
#include "platform/rtl/exceptions.h"

namespace editor {

int RunEditorProgram(const TMainFormUpHook& OnMainFormUp) {
  gif::InitializeGIFUnit();
  int Status = 0;
  try {
    InitializeUnit(EditorUnit());
    try {
      Application->Initialize();
      Application->SetTitle("Morvane Zandrel");
      TfrmGifMain* MainForm = nullptr;
      Application->CreateForm(MainForm);
      if (OnMainFormUp) {
        auto Pending = std::make_shared<TMainFormUpHook>(OnMainFormUp);
        Application->OnIdle = [Pending, MainForm](TObject*, bool&) {
          if (!*Pending) return;
          TMainFormUpHook Hook = std::move(*Pending);
          *Pending = nullptr;
          Hook(MainForm);
        };
      }
      Application->Run();
      Application->OnIdle = nullptr;
      // The window goes before the units its parts come from.
      delete MainForm;
    } catch (...) {
      FinalizeUnit(EditorUnit());
      throw;
    }
    FinalizeUnit(EditorUnit());
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s\n", E.Message.c_str());
    Status = 1;
  }
  gif::FinalizeGIFUnit();
  return Status;
}

}  // namespace editor
