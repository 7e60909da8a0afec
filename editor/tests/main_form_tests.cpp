// The main window: start-up, the dispatch of commands, the enabling rules,
// the close query and the status bar.
#include <sys/stat.h>

#include <chrono>
#include <memory>

#include "editor/file_utils.h"
#include "editor/tests/main_form_support.h"
#include "imaging/view/pictor.h"
#include "platform/forms/menus.h"
#include "platform/media/shell_open.h"
#include "platform/rtl/files.h"
#include "platform/user/input.h"
#include "toolbars/bar_button.h"
#include "platform/graphics/bitmap.h"
#include "toolbars/bar.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"

namespace editortest {

// The definition half of the PLAT_DECLARE_CLASS in the shared header; it sits in this single
// source file, while the header is included by the other main-window tests.
PLAT_IMPLEMENT_CLASS(TRecordingMain, TfrmGifMain, nullptr)

namespace {

using toolbars::TcbBarButton;

// Checks the state straight after MakeForm: an untitled caption and title, no document loaded, key
// preview and the minimum size, the paint options given to new images, the shortcut table, the
// glyph sizes, the hidden picture reader and the visibility of the command buttons.
TEST_F(MainFormTest, StartsUntitledWithDirectPaintingAndTheShortcutTable) {
  TRecordingMain* Form = MakeForm();
  EXPECT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - [UNTITLED]");
  EXPECT_EQ(Application->GetTitle(), "Morvane Zandrel Version 7.0");
  EXPECT_FALSE(Form->HasDocument);
  EXPECT_FALSE(Form->Modified);
  // Document is non-null even though HasDocument is false, so handlers can reach an empty
  // animation before any file is opened.
  ASSERT_NE(Form->Document, nullptr);
  // The tests share their folder with the program, and its samples.
  const std::string Samples = ProgramFolder() + "images/";
  // The expected folder is worked out by the same rule as the form's: the program folder's images/
  // subfolder when it exists, otherwise the program folder itself.
  EXPECT_EQ(Form->ImageFolder, DirectoryExists(Samples) ? Samples : ProgramFolder());
  EXPECT_TRUE(Form->GetKeyPreview());
  EXPECT_EQ(Form->GetConstraints()->GetMinWidth(), 535);
  EXPECT_EQ(Form->GetConstraints()->GetMinHeight(), 441);
  // Every image made afterwards paints directly.
  std::unique_ptr<gif::TGIFImage> Later(new gif::TGIFImage());
  // A new image takes its paint options from the GIF library's default, which set-up changed;
  // TearDown puts the saved default back so later tests see the library's own value.
  EXPECT_EQ(Later->GetPaintOptions(), 0x064F);

  struct TCase {
    Integer Command;
    TShortCut Key;
  };
  // A Key of 0 means the button must have no shortcut, so Exit, Save As and About are checked for
  // none instead of being left out.
  const TCase Cases[] = {
      {cmdNew, scCtrl | 'N'},           {cmdOpen, scCtrl | 'O'},
      {cmdSave, scCtrl | 'S'},          {cmdInsertFrame, scCtrl | 'I'},
      {cmdRemoveFrame, VK_DELETE},      {cmdSelectAllFrames, scCtrl | 'A'},
      {cmdMoveFrameUp, scCtrl | 'U'},   {cmdMoveFrameDown, scCtrl | 'D'},
      {cmdPlayAnimation, scCtrl | 'P'}, {cmdPauseAnimation, scCtrl | 'X'},
      {cmdHelpContents, VK_F1},         {cmdExit, 0},
      {cmdSaveAs, 0},                   {cmdAbout, 0},
  };
  for (const TCase& Case : Cases) {
    TcbBarButton* Button = Form->CommandButton(Case.Command);
    // ASSERT rather than EXPECT, because the next line would dereference a null button; streaming
    // Command names the failing row.
    ASSERT_NE(Button, nullptr) << Case.Command;
    EXPECT_EQ(Button->GetShortCut(), Case.Key) << Case.Command;
  }
  // Every command has its 16 x 16 glyph; the save drop-down shows Save's.
  for (Integer Command = 101; Command <= 502; ++Command) {
    // The scan covers ids 101 to 502 and checks only the ids that CommandButton resolves, so gaps
    // in the range are skipped.
    if (TcbBarButton* Button = Form->CommandButton(Command)) {
      EXPECT_EQ(Button->GetGlyph()->GetWidth(), 16) << Command;
      EXPECT_EQ(Button->GetGlyph()->GetHeight(), 16) << Command;
    }
  }
  // sbtnSave is the save drop-down, not a command button, so the scan above never reaches it and
  // its glyph is checked on its own.
  EXPECT_EQ(Form->sbtnSave->GetGlyph()->GetWidth(), 16);
  // The hidden picture reader has its window and serves the frame imports.
  EXPECT_FALSE(Form->Pictor1->GetVisible());
  EXPECT_TRUE(Form->Pictor1->HandleAllocated());
  ASSERT_NE(Form->PictureReader(), nullptr);
  // A file whose bytes are not a picture: loading it returns without an exception and leaves the
  // reader's abort flag set.
  ztest::TTempFolder Files;
  ztest::WriteFile(Files / "broken.png", "not a picture");
  Form->PictureReader()->LoadFromFile(Files / "broken.png");
  EXPECT_TRUE(Form->PictureReader()->GetAbortFlag());

  // Palette Defaults exists but is shown nowhere; the other commands are.
  for (Integer Command = 101; Command <= 502; ++Command) {
    if (TcbBarButton* Button = Form->CommandButton(Command)) {
      // Only Palette Defaults is expected as ivNever; every other button that is found must be
      // ivAlways.
      EXPECT_EQ(Button->GetVisible(), Command == cmdPaletteDefaults ? toolbars::ivNever
                                                                      : toolbars::ivAlways)
          << Command;
    }
  }
}

// The captions of a list of links, groups parted by "; ".
std::string Captions(toolbars::TcbBarItemLinks* Links) {
  std::string Out;
  for (Integer i = 0; i < Links->GetCount(); ++i) {
    toolbars::TcbBarItemLink* Link = Links->GetItem(i);
    // The separator before each link after the first depends on that link's BeginGroup, and the
    // first link's flag is ignored; for links A, B (begins a group), C the result is "A; B, C".
    if (i > 0) Out += Link->GetBeginGroup() ? "; " : ", ";
    Out += Link->GetItem()->GetCaption();
  }
  return Out;
}

// Compares each menu, the toolbar, the save drop-down and the frames popup against its expected
// captions and group breaks.
TEST_F(MainFormTest, MenusToolbarAndPopupHoldTheCommandsInTheirGroups) {
  TRecordingMain* Form = MakeForm();
  toolbars::TcbBarManager* Manager = Form->cbBarManager1;
  // With customizing and both kinds of storage off, the bars are always the ones read from the
  // form's description.
  EXPECT_FALSE(Manager->GetCanCustomize());
  EXPECT_FALSE(Manager->GetStoreInRegistry());
  EXPECT_FALSE(Manager->GetStoreInIniFile());
  // The category list's text joins the names with CRLF and also ends with a CRLF after the last
  // name.
  EXPECT_EQ(Manager->GetCategories()->GetText(), "Default\r\nFile\r\nEdit\r\nView\r\nTools\r\nHelp\r\n");
  toolbars::TcbBar* Main = Manager->BarByName("Main");
  toolbars::TcbBar* Toolbar = Manager->BarByName("Toolbar");
  ASSERT_NE(Main, nullptr);
  ASSERT_NE(Toolbar, nullptr);
  EXPECT_EQ(Manager->GetMainMenuBar(), Main);
  struct TCase {
    toolbars::TcbBarItemLinks* Links;
    const char* Captions;
  };
  // Each expected string is in Captions' format: "; " marks a link that begins a group, and
  // ampersands are the captions' accelerator markers kept as written.
  const TCase Cases[] = {
      {Main->GetItemLinks(), "&File, &Edit, &View, &Tools, &Help"},
      {Form->mnuFile->GetItemLinks(),
       "&New; &Open...; &Save, Save &As..., Save As Macromedia Flash (*.swf); &Import AVI...; "
       "E&xit"},
      {Form->mnuEdit->GetItemLinks(),
       "Select &All Frames; &Insert Frame..., &Remove Frame; Move Frame &Up, Move Frame Down"},
      {Form->mnuView->GetItemLinks(), "&Play Animation, &Pause Animation, Goto &First Frame"},
      {Form->mnuTools->GetItemLinks(),
       "&Palette Defaults..., &Frame Size Defaults...; Get HTML Code...; Optimize my "
       "Animation..."},
      {Form->mnuHelp->GetItemLinks(), "Help Contents...; &About..."},
      {Toolbar->GetItemLinks(),
       "&New; &Open...; Save; &Insert Frame..., &Remove Frame; Move Frame &Up, Move Frame Down; "
       "&Toggle Preview Window; &Play Animation, &Pause Animation, Goto &First Frame"},
      {Form->sbtnSave->GetItemLinks(),
       "&Save, Save &As...; Save As Macromedia Flash (*.swf); Get HTML Code..., Optimize my "
       "Animation..."},
      {Form->pumFrames->GetItemLinks(),
       "Select &All Frames; &Insert Frame..., &Remove Frame; Move Frame &Up, Move Frame Down"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(Captions(Case.Links), Case.Captions);
}

// Every command, including the unknown ids 0, 100 and 503 and Select All, which has no recorded
// handler, must end with exactly one RefreshPreviewWindow after its handler.
TEST_F(MainFormTest, EveryTagReachesItsHandlerAndTheFollowUpsAlwaysRun) {
  TRecordingMain* Form = MakeForm();
  struct TCase {
    Integer Command;
    const char* Handler;  // "" for none
  };
  const TCase Cases[] = {
      {cmdNew, "NewAnimation"},
      {cmdOpen, "OpenAnimation"},
      {cmdSave, "SaveAnimation"},
      {cmdSaveAs, "SaveAnimationAs"},
      {cmdSaveAsFlash, "ExportFlash"},
      {cmdImportAvi, "ImportAvi"},
      {cmdInsertFrame, "InsertFrames"},
      {cmdRemoveFrame, "RemoveSelectedFrames"},
      {cmdSelectAllFrames, ""},
      {cmdMoveFrameUp, "MoveUp"},
      {cmdMoveFrameDown, "MoveDown"},
      {cmdTogglePreviewWindow, "TogglePreviewWindow"},
      {cmdPlayAnimation, "PlayPreview"},
      {cmdPauseAnimation, "StopPreview+painter"},
      {cmdGotoFirstFrame, "RewindPreview"},
      {cmdPaletteDefaults, "ShowPaletteDefaults"},
      {cmdFrameSizeDefaults, "ShowFrameSizeDefaults"},
      {cmdGetHtmlCode, "ShowHtmlCode"},
      {cmdOptimize, "ShowOptimizeWizard"},
      {cmdHelpContents, "ShowHelpContents"},
      {cmdAbout, "ShowAbout"},
      {0, ""},
      {100, ""},
      {503, ""},
  };
  for (const TCase& Case : Cases) {
    // Cleared on each row so that every command's calls are compared alone.
    Form->Calls.clear();
    Form->RunCommand(Case.Command);
    std::vector<std::string> Expected;
    // An empty Handler means only the refresh is expected.
    if (*Case.Handler != '\0') Expected.push_back(Case.Handler);
    Expected.push_back("RefreshPreviewWindow");
    EXPECT_EQ(Form->Calls, Expected) << Case.Command;
  }
}

TEST_F(MainFormTest, ARaisingCommandStillUpdatesAndReachesTheApplicationsHandler) {
  TRecordingMain* Form = MakeForm();
  // With a document present, Save becomes enabled only if the command states are updated, so the
  // check after the throw shows that the update still ran.
  Form->HasDocument = true;
  Form->Raise = "OpenAnimation";
  // Called directly, the error passes on after the follow-ups.
  EXPECT_THROW(Form->RunCommand(cmdOpen), Exception);
  EXPECT_EQ(Form->Calls, (std::vector<std::string>{"OpenAnimation", "RefreshPreviewWindow"}));
  EXPECT_TRUE(Form->CommandButton(cmdSave)->GetEnabled());  // the states were updated

  // Through the button's click the application's handler gets it, and the
  // window goes on working.
  std::vector<std::string> Handled;
  // Collects the message of each exception that reaches the application's handler.
  Application->OnException = [&](TObject*, Exception* E) { Handled.push_back(E->Message); };
  Form->Calls.clear();
  // Going through Click, the exception does not escape to the test; it arrives in Handled, and the
  // next click still dispatches normally.
  Form->CommandButton(cmdOpen)->Click();
  EXPECT_EQ(Handled, (std::vector<std::string>{"raised by OpenAnimation"}));
  Form->CommandButton(cmdNew)->Click();
  EXPECT_EQ(Form->Calls, (std::vector<std::string>{"OpenAnimation", "RefreshPreviewWindow",
                                                   "NewAnimation", "RefreshPreviewWindow"}));
  // The RunCommand override logs every id it receives, so cmdNew as the last entry shows the click
  // went through RunCommand.
  EXPECT_EQ(Form->Commands.back(), cmdNew);
}

TEST_F(MainFormTest, EnablingFollowsTheDocumentAndThePlayer) {
  TRecordingMain* Form = MakeForm();
  struct TCase {
    bool HasDocument, Playing;
    bool Play, Pause, Save, Html, Remove, Properties;
  };
  // No rows yet: Play needs two, Html, Optimize and Remove a selection.
  const TCase Cases[] = {
      {false, false, false, false, false, false, false, false},
      {true, false, false, false, true, false, false, true},
      {true, true, false, true, true, false, false, true},
      {false, true, false, false, false, false, false, false},
  };
  for (const TCase& Case : Cases) {
    Form->HasDocument = Case.HasDocument;
    Form->Playing = Case.Playing;
    // Called directly after both inputs are set, so every row is judged only by HasDocument and
    // Playing.
    Form->UpdateCommandStates();
    // Labels failures with the inputs, for example "10" for a document that is not playing.
    const std::string Where = std::to_string(Case.HasDocument) + std::to_string(Case.Playing);
    // No row enables Play, even with a document, since there are no frame rows yet; Pause needs a
    // document as well as Playing, as the last row shows.
    EXPECT_EQ(Form->CommandButton(cmdPlayAnimation)->GetEnabled(), Case.Play) << Where;
    EXPECT_EQ(Form->CommandButton(cmdPauseAnimation)->GetEnabled(), Case.Pause) << Where;
    // Goto First Frame is expected to follow Pause's state exactly.
    EXPECT_EQ(Form->CommandButton(cmdGotoFirstFrame)->GetEnabled(), Case.Pause) << Where;
    for (Integer Command : {cmdSave, cmdSaveAs, cmdSaveAsFlash})
      EXPECT_EQ(Form->CommandButton(Command)->GetEnabled(), Case.Save) << Where << Command;
    EXPECT_EQ(Form->CommandButton(cmdGetHtmlCode)->GetEnabled(), Case.Html) << Where;
    EXPECT_EQ(Form->CommandButton(cmdOptimize)->GetEnabled(), Case.Html) << Where;
    EXPECT_EQ(Form->CommandButton(cmdRemoveFrame)->GetEnabled(), Case.Remove) << Where;
    EXPECT_EQ(Form->pnlProperties->GetEnabled(), Case.Properties) << Where;
    // The move buttons, the transparent-colour button and the frame controls stay off in every
    // row, because no frame is selected.
    EXPECT_FALSE(Form->CommandButton(cmdMoveFrameUp)->GetEnabled()) << Where;
    EXPECT_FALSE(Form->CommandButton(cmdMoveFrameDown)->GetEnabled()) << Where;
    EXPECT_FALSE(Form->btnSelectFrameTransColor->GetEnabled()) << Where;
    for (TControl* Control : std::initializer_list<TControl*>{
             Form->lblDelay1, Form->spinDelay, Form->lblDelay2, Form->lblDisposal, Form->cboDisposal})
      EXPECT_FALSE(Control->GetEnabled()) << Where << Control->GetName();
    // These commands are expected on whatever the document and player state.
    for (Integer Command : {cmdNew, cmdOpen, cmdExit, cmdImportAvi, cmdInsertFrame,
                            cmdSelectAllFrames, cmdTogglePreviewWindow, cmdFrameSizeDefaults,
                            cmdHelpContents, cmdAbout})
      EXPECT_TRUE(Form->CommandButton(Command)->GetEnabled()) << Where << Command;
  }
}

TEST_F(MainFormTest, CloseQueryAsksOnlyForUnsavedChangesAndKeepsThemOnAFailedSave) {
  TRecordingMain* Form = MakeForm();
  struct TCase {
    const char* Name;
    bool Modified;
    std::string FileName;
    // With 0, no box may show; IDOK is still queued at the AnswerNextMessageBox call so that a box
    // which does show is answered and lands in Boxes, failing the empty check.
    Integer Answer;  // 0: no box expected
    bool SaveResult;
    bool SaveRaises;
    bool Closes;
    const char* Text;
  };
  const std::string Untitled = "Would you like to save the changes to the UNTITLED Image ?";
  const TCase Cases[] = {
      {"unmodified", false, "", 0, false, false, true, ""},
      {"cancel", true, "", IDCANCEL, false, false, false, Untitled.c_str()},
      {"no", true, "", IDNO, false, false, true, Untitled.c_str()},
      {"yes, save cancelled", true, "", IDYES, false, false, false, Untitled.c_str()},
      {"yes, saved", true, "/tmp/anim/spin.gif", IDYES, true, false, true,
       "Would you like to save the changes to spin.gif ?"},
      {"yes, save raises", true, "/tmp/anim/spin.gif", IDYES, true, true, false,
       "Would you like to save the changes to spin.gif ?"},
  };
  std::vector<std::string> Handled;
  Application->OnException = [&](TObject*, Exception* E) { Handled.push_back(E->Message); };
  for (const TCase& Case : Cases) {
    Form->Modified = Case.Modified;
    Form->FileName = Case.FileName;
    Form->SaveResult = Case.SaveResult;
    // Naming SaveAnimation makes Record throw; the row expects the window to stay and exactly one
    // message handled, so the error reaches the application's handler instead of leaving
    // CloseQuery.
    Form->Raise = Case.SaveRaises ? "SaveAnimation" : "";
    Form->Calls.clear();
    Handled.clear();
    std::vector<std::string> Boxes;
    TUITest::AnswerNextMessageBox(Case.Answer != 0 ? Case.Answer : IDOK,
                                  [&](const std::string& Caption, const std::string& Text) {
                                    Boxes.push_back(Caption + ": " + Text);
                                  });
    EXPECT_EQ(Form->CloseQuery(), Case.Closes) << Case.Name;
    // Cleared on each row, so an unused answer cannot carry over to the next row.
    SetMessageBoxHook(nullptr);
    if (Case.Answer == 0) {
      EXPECT_TRUE(Boxes.empty()) << Case.Name;
    } else {
      // The text names the file without its folder, or UNTITLED when FileName is empty.
      EXPECT_EQ(Boxes, (std::vector<std::string>{std::string("Confirm: ") + Case.Text})) << Case.Name;
    }
    // SaveAnimation runs only on Yes, and a save that answers false keeps the window open, as in
    // the "yes, save cancelled" row.
    const bool Saves = Case.Answer == IDYES;
    EXPECT_EQ(Form->Calls, Saves ? std::vector<std::string>{"SaveAnimation"}
                                 : std::vector<std::string>{})
        << Case.Name;
    EXPECT_EQ(Handled.size(), Case.SaveRaises ? 1u : 0u) << Case.Name;
  }
}

TEST_F(MainFormTest, HelpContentsOpensThePageBesideTheProgram) {
  TRecordingMain* Form = MakeForm();
  ztest::TTempFolder Files;
  const std::string Script = Files / "opener.sh", Args = Files / "args.txt";
  // The script writes each argument it gets on a line of its own into args.txt, so the file ends
  // up holding the single path handed over plus a newline.
  ztest::WriteFile(Script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Args + "'\n");
  ::chmod(Script.c_str(), 0755);
  TShellOpener Opener;
  Opener.Program = Script;
  Opener.Wait = std::chrono::minutes(1);
  // The previous opener is kept so it can be put back after the call.
  const TShellOpener Old = SetShellOpener(Opener);
  std::vector<std::string> Boxes;
  TUITest::AnswerNextMessageBox(IDOK, [&](const std::string& Caption, const std::string& Text) {
    Boxes.push_back(Caption + ": " + Text);
  });
  // Qualified call to the base class, skipping the recording override so that the real help
  // handler runs.
  Form->TfrmGifMain::ShowHelpContents();
  SetMessageBoxHook(nullptr);
  SetShellOpener(Old);
  EXPECT_TRUE(Boxes.empty());
  // The page handed over is help/index.html under the program folder, and no message box appeared.
  EXPECT_EQ(ztest::ReadFile(Args), ProgramFolder() + "help/index.html\n");
}

TEST_F(MainFormTest, StatusTextGoesOnlyToPanelsThatExist) {
  TRecordingMain* Form = MakeForm();
  // Panels -1, 3 and 100 lie outside the bar's three panels; those calls leave no trace, and the
  // three real panels get p0 to p2.
  for (Integer Panel : {-1, 0, 1, 2, 3, 100}) Form->SetStatusText("p" + std::to_string(Panel), Panel);
  TStatusPanels* Panels = Form->StatusBar->GetPanels();
  ASSERT_EQ(Panels->GetCount(), 3);
  EXPECT_EQ(Panels->GetItem(0)->GetText(), "p0");
  EXPECT_EQ(Panels->GetItem(1)->GetText(), "p1");
  EXPECT_EQ(Panels->GetItem(2)->GetText(), "p2");
  EXPECT_EQ(Panels->GetItem(0)->GetStyle(), psOwnerDraw);
  EXPECT_EQ(Panels->GetItem(1)->GetWidth(), 225);
  EXPECT_EQ(Form->StatusBar->GetHeight(), 19);
  // The progress bar lives inside the status bar and starts hidden.
  EXPECT_FALSE(Form->prgBar->GetVisible());
  EXPECT_EQ(Form->prgBar->GetParent(), Form->StatusBar);
}

}  // namespace
}  // namespace editortest
