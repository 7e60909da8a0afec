// Shared by the editor's tests: the fixture (test clock, headless screen,
// the forms and GIF units started, a settings folder of its own), message
// boxes recorded and answered through the UI test kit, and small documents.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/gif_routines.h"
#include "gif/gif_image.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "testing/picture_support.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

namespace editortest {

using namespace editor;

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    FOldConfig = Old != nullptr ? Old : "";
    setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1);
    InstallTestClock();
    headless::ResetScreen();
    InitializeUnit(FormsUnit());
    InitializeGIFUnit();
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    FinalizeGIFUnit();
    FinalizeUnit(FormsUnit());
    UninstallTestClock();
    setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
  }
  // The settings folder's parent, emptied for every test.
  const ztest::TTempFolder& Config() const { return FConfig; }
  ztest::TTempFolder FFiles;  // for the test's own files

 private:
  ztest::TTempFolder FConfig;
  std::string FOldConfig;
};

// The message boxes shown while Action runs, as "Caption: Text", each
// answered with OK.
inline std::vector<std::string> BoxesShownBy(const std::function<void()>& Action) {
  auto Seen = std::make_shared<std::vector<std::string>>();
  auto Arm = std::make_shared<std::function<void()>>();
  *Arm = [Seen, Arm] {
    TUITest::AnswerNextMessageBox(IDOK,
                                  [Seen, Arm](const std::string& Caption, const std::string& Text) {
                                    Seen->push_back(Caption + ": " + Text);
                                    (*Arm)();  // ready for the next box
                                  });
  };
  (*Arm)();
  Action();
  SetMessageBoxHook(nullptr);  // the answer no box took
  *Arm = nullptr;
  return *Seen;
}

// Writes a value of the editor's settings key.
inline void WriteSetting(const std::string& Name, const std::string& Value) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kSettingsKey, true));
  Reg.WriteString(Name, Value);
}

// A frame of one colour at Left, Top of Width x Height, its local map
// holding Color (index 0) and black, appended to Image.
inline TGIFSubImage* AddPlainFrame(TGIFImage& Image, Integer Left, Integer Top, Integer Width,
                                   Integer Height, TColor Color = clRed) {
  auto Frame = std::make_unique<TGIFSubImage>(&Image);
  Frame->GetColorMap()->AddColor(Color);
  Frame->GetColorMap()->AddColor(clBlack);
  Frame->SetPlacementAll(static_cast<Word>(Left), static_cast<Word>(Top), static_cast<Word>(Width),
                         static_cast<Word>(Height));
  Image.GetImages()->Add(Frame.get());
  return Frame.release();
}

// A plain frame whose pixels are black on a diagonal grid: those where
// (x + y + Phase) is a multiple of Period, Color elsewhere.
inline TGIFSubImage* AddPatternedFrame(TGIFImage& Image, Integer Left, Integer Top, Integer Width,
                                       Integer Height, TColor Color, Integer Period, Integer Phase) {
  TGIFSubImage* Frame = AddPlainFrame(Image, Left, Top, Width, Height, Color);
  for (Integer y = 0; y < Height; ++y)
    for (Integer x = 0; x < Width; ++x) Frame->PixelAt(x, y) = (x + y + Phase) % Period == 0 ? 1 : 0;
  return Frame;
}

// A document of Count plain frames on a Width x Height screen.
inline void MakeAnimation(TGIFImage& Image, Integer Count, Integer Width = 8, Integer Height = 6) {
  Image.SetWidth(Width);
  Image.SetHeight(Height);
  for (Integer i = 0; i < Count; ++i) AddPlainFrame(Image, 0, 0, Width, Height);
}

inline TGIFSubImage* FrameOf(TGIFImage& Image, Integer Index) {
  return Image.GetImages()->FrameAt(Index);
}

// The class names of a frame's extensions in order, with the loop count of
// loop extensions and the delay of graphic control ones: "Loop 0, GCE 100".
inline std::string ExtensionsOf(TGIFSubImage* Frame) {
  std::string Out;
  TGIFExtensionList* List = Frame->GetExtensions();
  for (Integer e = 0; e < List->GetCount(); ++e) {
    TGIFExtension* Extension = List->ExtensionAt(e);
    if (!Out.empty()) Out += ", ";
    if (auto* Loop = dynamic_cast<TGIFAppExtNSLoop*>(Extension))
      Out += "Loop " + std::to_string(Loop->GetLoopCount());
    else if (auto* Control = dynamic_cast<TGIFGraphicControlExtension*>(Extension))
      Out += "GCE " + std::to_string(Control->GetDelayTime());
    else if (dynamic_cast<TGIFCommentExtension*>(Extension) != nullptr)
      Out += "Comment";
    else
      Out += "Other";
  }
  return Out;
}

inline TGIFAppExtNSLoop* AddLoop(TGIFSubImage* Frame, Word Count) {
  auto* Loop = new TGIFAppExtNSLoop(Frame);
  Loop->SetLoopCount(Count);
  Frame->GetExtensions()->Add(Loop);
  return Loop;
}

inline TGIFGraphicControlExtension* AddControl(TGIFSubImage* Frame, Word Delay,
                                               bool Transparent = false) {
  auto* Control = new TGIFGraphicControlExtension(Frame);
  Control->SetDelayTime(Delay);
  Control->SetDisposalMethod(dpKeep);
  Frame->GetExtensions()->Add(Control);
  if (Transparent) {
    Control->SetTransparentColorIndex(1);
    Control->SetTransparent(true);
  }
  return Control;
}

}  // namespace editortest
