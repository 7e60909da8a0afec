// The palette defaults dialog "Palettes" over the settings store.
#include <fstream>
#include <map>

#include "editor/gif_routines.h"
#include "editor/palette_prompt_form.h"
#include "editor/tests/dialog_test_support.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "testing/golden.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

using TValues = std::map<std::string, std::string>;

// The five value names the dialog reads and writes; Stored reports exactly these, so a test also
// sees a value that was never written.
const char* const kPaletteNames[] = {"PaletteType", "MaxColorCount", "DitherMethod",
                                     "MaxImportCount", "PaletteDefaults"};

// Writes each pair as a string under kSettingsKey in HKEY_CURRENT_USER, creating the key if
// needed; if the key cannot be opened, the test fails and nothing is written.
void Store(const TValues& Values) {
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(Reg.OpenKey(kSettingsKey, true));
  for (const auto& [Name, Value] : Values) Reg.WriteString(Name, Value);
}

// The palette values stored, "-" for a missing one.
TValues Stored() {
  TValues Values;
  TRegistry Reg;
  Reg.SetRootKey(HKEY_CURRENT_USER);
  // Opened without creating it, so reading never makes the key; when the key is absent every name
  // reads "-".
  const bool Open = Reg.OpenKey(kSettingsKey, false);
  for (const char* Name : kPaletteNames)
    Values[Name] = Open && Reg.ValueExists(Name) ? Reg.ReadString(Name) : "-";
  return Values;
}

// What the dialog shows: the checked palette type, the animation colours,
// the checked ditherer, the import colours and the defaults box.
std::string Shown(TfrmPalettePrompt* Dialog) {
  // The checks run in order and a later checked option wins; with none checked the word stays
  // "none". For example, the "all set" case gives "self 16 floyd 8 default".
  std::string Type = "none";
  if (Dialog->optAnimationSelf->GetChecked()) Type = "self";
  if (Dialog->optAnimationNS->GetChecked()) Type = "web";
  if (Dialog->optAnimationLocal->GetChecked()) Type = "local";
  std::string Dither = "none";
  if (Dialog->optDitherNearest->GetChecked()) Dither = "nearest";
  if (Dialog->optDitherFloyd->GetChecked()) Dither = "floyd";
  return Type + " " + Dialog->cboMaxColorsAnimation->GetText() + " " + Dither + " " +
         Dialog->cboMaxColorsDither->GetText() + (Dialog->chkDefault->GetChecked() ? " default" : "");
}

class PalettePromptTest : public DialogTest {};

TEST_F(PalettePromptTest, OpensShowingWhatIsStored) {
  struct TCase {
    const char* Name;
    TValues Values;
    const char* Expected;
  };
  const TCase Cases[] = {
      // The stored defaults differ from the description's own ditherer.
      {"nothing stored", {}, "local 256 nearest 256"},
      {"all set",
       {{"PaletteType", "0"}, {"MaxColorCount", "16"}, {"DitherMethod", "1"},
        {"MaxImportCount", "8"}, {"PaletteDefaults", "1"}},
       "self 16 floyd 8 default"},
      // Values outside the choices leave the description's settings.
      {"outside the choices",
       {{"PaletteType", "7"}, {"MaxColorCount", "100"}, {"DitherMethod", "5"},
        {"MaxImportCount", "abc"}},
       "local 256 floyd 256"},
  };
  // Each case first deletes the whole key, so values stored by an earlier case cannot show up in a
  // later one.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TRegistry Reg;
    Reg.SetRootKey(HKEY_CURRENT_USER);
    Reg.DeleteKey(kSettingsKey);
    Store(Case.Values);
    auto Dialog = ShowDialog<TfrmPalettePrompt>();
    EXPECT_EQ(Shown(Dialog.get()), Case.Expected);
  }
}

TEST_F(PalettePromptTest, OkStoresTheChoicesAndCancelStoresNothing) {
  // Cancel after changing everything: nothing is written.
  TUITest::AnswerNextModalForm([](TCustomForm* Form) {
    auto* Dialog = static_cast<TfrmPalettePrompt*>(Form);
    Dialog->optAnimationNS->SetChecked(true);
    TUITest::Click(Dialog->btnCancel);
  });
  // The answer registered above runs inside this modal call, so the dialog is already closed when
  // the next line reads the store.
  ShowPaletteDefaultsDialog();
  // Cancel leaves the key uncreated, so every one of the five names reads "-".
  for (const auto& [Name, Value] : Stored()) EXPECT_EQ(Value, "-") << Name;

  TUITest::AnswerNextModalForm([](TCustomForm* Form) {
    auto* Dialog = static_cast<TfrmPalettePrompt*>(Form);
    Dialog->optAnimationNS->SetChecked(true);
    Dialog->cboMaxColorsAnimation->SetItemIndex(2);  // 64
    Dialog->optDitherFloyd->SetChecked(true);
    Dialog->cboMaxColorsDither->SetItemIndex(3);  // 32
    // The two groups are separate: the ditherer leaves the palette type.
    EXPECT_TRUE(Dialog->optAnimationNS->GetChecked());
    TUITest::Click(Dialog->btnOk);
  });
  ShowPaletteDefaultsDialog();
  // A checked web option is stored as "1", and so is the Floyd ditherer, matching how the "all
  // set" case reads "1" back as floyd. The defaults box was never ticked, so it is stored as "0".
  EXPECT_EQ(Stored(), (TValues{{"PaletteType", "1"},
                               {"MaxColorCount", "64"},
                               {"DitherMethod", "1"},
                               {"MaxImportCount", "32"},
                               {"PaletteDefaults", "0"}}));
  // Reopening shows what OK stored, with no " default" because PaletteDefaults is "0".
  auto Dialog = ShowDialog<TfrmPalettePrompt>();
  EXPECT_EQ(Shown(Dialog.get()), "web 64 floyd 32");
}

TEST_F(PalettePromptTest, AStoreThatCannotBeWrittenIsReportedAndTheDialogStillCloses) {
  // The settings folder replaced by a plain file stops every write.
  { std::ofstream(Config() / "zandrel") << "not a folder"; }
  std::vector<std::string> Boxes;
  // The result starts at mrNone, so the last check proves the dialog itself set mrOk.
  Integer Result = mrNone;
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Dialog = static_cast<TfrmPalettePrompt*>(Form);
    // Collects every message box the OK click raises while the store refuses the write.
    Boxes = DialogBoxesShownBy([&] { TUITest::Click(Dialog->btnOk); });
    Result = Dialog->GetModalResult();
  });
  ShowPaletteDefaultsDialog();
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Warning: The settings could not be saved."}));
  // A failed save is only reported: the dialog still closes with OK rather than Cancel.
  EXPECT_EQ(Result, mrOk);
}

TEST_F(PalettePromptTest, ThePicture) {
  ztest::TDisplayGuard Display;
  // Fixed metric fonts keep the text layout the same from run to run, which the pixel comparison
  // with the golden picture depends on.
  Display.UseFixedMetricFonts();
  auto Dialog = ShowDialog<TfrmPalettePrompt>();
  EXPECT_TRUE(ztest::MatchesGolden(Dialog->GetHandle(), "golden/palettes_dialog.png"));
}

}  // namespace
}  // namespace editortest
