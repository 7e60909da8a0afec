// The preview page: one tab holding the still frame and, hidden, the
// playing copy, enabled only with a document.
#include "editor/tests/main_form_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/picture.h"

namespace editortest {
namespace {

TEST_F(MainFormTest, ThePreviewPageHoldsTheStillImageAndTheHiddenPlayingCopy) {
  TRecordingMain* Form = MakeForm();
  ASSERT_NE(Form->pcPreview, nullptr);
  ASSERT_NE(Form->tsPreview, nullptr);
  EXPECT_EQ(Form->pcPreview->GetActivePage(), Form->tsPreview);
  EXPECT_EQ(Form->pcPreview->GetTabIndex(), 0);
  EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 1");
  EXPECT_EQ(Form->pcPreview->GetColor(), TColor(16119543));
  EXPECT_EQ(Form->pcPreview->GetFlatColor(), TColor(10263441));
  EXPECT_EQ(Form->pcPreview->GetHotTrackColor(), TColor(3983359));
  EXPECT_EQ(Form->pcPreview->GetHotTrackColorType(), widgets::htctActual);
  EXPECT_EQ(Form->tsPreview->GetColor(), TColor(16119543));
  struct TCase {
    TImage* Image;
    bool Visible;
  };
  // Both images share each checked property (parent, hint, centring, autosize, client alignment);
  // only visibility differs, with the still image shown and the playing copy hidden until a play
  // starts.
  for (const TCase& Case : {TCase{Form->imgPreview, true}, TCase{Form->ImageGIF, false}}) {
    ASSERT_NE(Case.Image, nullptr);
    EXPECT_EQ(Case.Image->GetParent(), Form->tsPreview);
    EXPECT_EQ(Case.Image->GetVisible(), Case.Visible);
    EXPECT_EQ(Case.Image->GetHint(), "Image Preview");
    EXPECT_TRUE(Case.Image->GetCenter());
    EXPECT_TRUE(Case.Image->GetAutoSize());
    EXPECT_EQ(Case.Image->GetAlign(), alClient);
  }
  // The sequence false, true, false checks that UpdateCommandStates disables the page again after
  // enabling it, not just once from its initial state.
  for (bool HasDocument : {false, true, false}) {
    Form->HasDocument = HasDocument;
    Form->UpdateCommandStates();
    EXPECT_EQ(Form->pcPreview->GetEnabled(), HasDocument);
    EXPECT_EQ(Form->tsPreview->GetEnabled(), HasDocument);
  }
}

TEST_F(MainFormTest, ClosingEmptiesTheStillPreview) {
  TRecordingMain* Form = MakeForm();
  auto* Frame = new TBitmap();
  Frame->SetSize(16, 16);
  Form->imgPreview->GetPicture()->SetGraphic(Frame);
  delete Frame;  // the picture keeps its own copy
  // A width of 16 after the delete shows the picture still holds a graphic of its own.
  ASSERT_EQ(Form->imgPreview->GetPicture()->GetWidth(), 16);
  TCloseAction Action = caHide;
  // FormClose is called directly with a hide action, so only the handler's effect on the preview
  // is checked, not a real window close.
  Form->FormClose(Form, Action);
  // A null graphic means the picture was emptied, not just cleared to a blank bitmap.
  EXPECT_EQ(Form->imgPreview->GetPicture()->GetGraphic(), nullptr);
}

}  // namespace
}  // namespace editortest
