// Shared by the tests of the editor's dialogs: the fixture (the shared
// controls fixture with the editor's units, the GIF unit and a settings
// folder of its own) and small helpers to make a dialog from its
// description and to record the message boxes a step shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_unit.h"
#include "gif/gif_image.h"
#include "platform/controls/msgbox.h"
#include "testing/controls_fixture.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

namespace editortest {

using namespace editor;

class DialogTest : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    FOldConfig = Old != nullptr ? Old : "";
    setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1);
    TControlsTest::SetUp();
    gif::InitializeGIFUnit();
    InitializeUnit(EditorUnit());
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    SetMessageBoxHook(nullptr);
    Application->OnException = nullptr;
    FinalizeUnit(EditorUnit());
    gif::FinalizeGIFUnit();
    TControlsTest::TearDown();
    setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
  }
  // A dialog read from its description and shown (not modal).
  template <class T>
  std::unique_ptr<T> ShowDialog() {
    std::unique_ptr<T> Dialog(TCustomForm::Create<T>(Application));
    Dialog->Show();
    TUITest::RunUntilIdle();
    return Dialog;
  }
  // The settings folder's parent.
  const ztest::TTempFolder& Config() const { return FConfig; }
  ztest::TTempFolder FFiles;  // the test's own files

 private:
  ztest::TTempFolder FConfig;
  std::string FOldConfig;
};

// The message boxes shown while Action runs, as "Caption: Text", each
// answered with Id.
inline std::vector<std::string> DialogBoxesShownBy(const std::function<void()>& Action,
                                                   int Id = IDOK, int Expected = 1) {
  auto Seen = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < Expected; ++i)
    TUITest::AnswerNextMessageBox(Id, [Seen](const std::string& Caption, const std::string& Text) {
      Seen->push_back(Caption + ": " + Text);
    });
  Action();
  TUITest::RunUntilIdle();
  return *Seen;
}

}  // namespace editortest
