// Shared by the main window's tests: the fixture (the shared controls
// fixture with the editor's units, the GIF unit and a settings folder of
// its own, the GIF library's default paint options restored) and a main
// window read from its own description whose command handlers record
// their calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_unit.h"
#include "editor/main_form.h"
#include "gif/gif_image.h"
#include "platform/controls/msgbox.h"
#include "platform/rtl/filer.h"
#include "testing/controls_fixture.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

namespace editortest {

using namespace editor;

// The main window with every command handler recording its name; Raise
// names a handler that raises instead.
class TRecordingMain : public TfrmGifMain {
  PLAT_DECLARE_CLASS(TRecordingMain, TfrmGifMain)
  using TfrmGifMain::TfrmGifMain;

  std::vector<std::string> Calls;
  std::vector<Integer> Commands;
  std::string Raise;
  // What SaveAnimation answers.
  bool SaveResult = false;

  void RunCommand(Integer Command) override {
    Commands.push_back(Command);
    TfrmGifMain::RunCommand(Command);
  }
  void Record(const std::string& Name) {
    Calls.push_back(Name);
    if (Name == Raise) throw Exception("raised by " + Name);
  }
  bool NewAnimation() override {
    Record("NewAnimation");
    return false;
  }
  bool OpenAnimation() override {
    Record("OpenAnimation");
    return false;
  }
  bool SaveAnimation() override {
    Record("SaveAnimation");
    return SaveResult;
  }
  bool SaveAnimationAs() override {
    Record("SaveAnimationAs");
    return false;
  }
  void ExportFlash() override { Record("ExportFlash"); }
  void ImportAvi() override { Record("ImportAvi"); }
  void InsertFrames() override { Record("InsertFrames"); }
  void RemoveSelectedFrames() override { Record("RemoveSelectedFrames"); }
  void MoveSelectedFrame(bool Up) override { Record(Up ? "MoveUp" : "MoveDown"); }
  void TogglePreviewWindow() override { Record("TogglePreviewWindow"); }
  void PlayPreview() override { Record("PlayPreview"); }
  void StopPreview(bool StopPainter) override {
    Record(StopPainter ? "StopPreview+painter" : "StopPreview");
  }
  void RewindPreview() override { Record("RewindPreview"); }
  void ShowPaletteDefaults() override { Record("ShowPaletteDefaults"); }
  void ShowFrameSizeDefaults() override { Record("ShowFrameSizeDefaults"); }
  void ShowHtmlCode() override { Record("ShowHtmlCode"); }
  void ShowOptimizeWizard() override { Record("ShowOptimizeWizard"); }
  void ShowAbout() override { Record("ShowAbout"); }
  void ShowHelpContents() override { Record("ShowHelpContents"); }
  void RefreshPreviewWindow() override { Record("RefreshPreviewWindow"); }
};

class MainFormTest : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    FOldConfig = Old != nullptr ? Old : "";
    setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1);
    TControlsTest::SetUp();
    FOldPaintOptions = gif::GIFDefaultPaintOptions;
    gif::InitializeGIFUnit();
    InitializeUnit(EditorUnit());
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    SetMessageBoxHook(nullptr);
    delete FForm;
    FForm = nullptr;
    Application->OnException = nullptr;
    FinalizeUnit(EditorUnit());
    gif::FinalizeGIFUnit();
    gif::GIFDefaultPaintOptions = FOldPaintOptions;
    TControlsTest::TearDown();
    setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
  }
  // The recording window read from the main window's description, shown.
  TRecordingMain* MakeForm() {
    FForm = new TRecordingMain(Application);
    ReadComponentRes("TfrmGifMain", FForm);
    FForm->AfterConstruction();
    FForm->Show();
    TUITest::RunUntilIdle();
    return FForm;
  }

  TRecordingMain* FForm = nullptr;

 private:
  ztest::TTempFolder FConfig;
  std::string FOldConfig;
  gif::TPaintOptions FOldPaintOptions = 0;
};

}  // namespace editortest
