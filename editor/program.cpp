// The editor program's body (program.h).
#include "editor/program.h"

#include <cstdio>
#include <memory>

#include "editor/editor_messages.h"
#include "editor/editor_unit.h"
#include "editor/main_form.h"
#include "gif/gif_image.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/backend.h"

namespace editor {

int RunEditorProgram(const TMainFormUpHook& OnMainFormUp) {
  // Started for a desktop it cannot use, the program would run unseen and
  // never end: it says so (the backend has said why) and ends instead.
  if (plat::DesktopUnavailable()) {
    std::fprintf(stderr, "%s\n", sDesktopUnavailable);
    return 1;
  }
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
