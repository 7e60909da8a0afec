// The two HTML dialogs: the image tag with its escaping, the Flash block,
// and copying to the clipboard.
#include <string>
#include <vector>

#include "editor/gif_html_code_form.h"
#include "editor/swf_html_form.h"
#include "editor/tests/dialog_test_support.h"
#include "platform/forms/clipbrd.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t Count = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++Count;
  return Count;
}

// Every case passes a 120x60 picture, so the expected tags show the fixed order: src, height,
// width, then alt and border only when their texts are non-empty, all wrapped in an anchor only
// when a link is given. Quotes and angle brackets typed into any text become entities. A typed
// "&amp;" in the hint stays as it is, while in the file name each '&' is escaped, even one that
// already starts an entity.
TEST(ImageTag, AttributesComeInOrderAndTypedTextsAreEscaped) {
  struct TCase {
    const char* Name;
    const char* File;
    const char* Link;
    const char* Hint;
    const char* Border;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"everything", "anim.gif", "index.html", "Logo", "2",
       "<a href=\"index.html\"><img src=\"anim.gif\" height=\"60\" width=\"120\" alt=\"Logo\" "
       "border=\"2\"></a>"},
      {"no border", "anim.gif", "index.html", "Logo", "",
       "<a href=\"index.html\"><img src=\"anim.gif\" height=\"60\" width=\"120\" alt=\"Logo\"></a>"},
      {"no link", "anim.gif", "", "Logo", "2",
       "<img src=\"anim.gif\" height=\"60\" width=\"120\" alt=\"Logo\" border=\"2\">"},
      {"untitled", "", "", "", "0", "<img src=\"\" height=\"60\" width=\"120\" border=\"0\">"},
      {"a quote in the hint", "anim.gif", "", "say \"hi\"", "",
       "<img src=\"anim.gif\" height=\"60\" width=\"120\" alt=\"say &quot;hi&quot;\">"},
      {"markup in the link and the name", "a<b>.gif", "x.html?<script>", "", "",
       "<a href=\"x.html?&lt;script&gt;\"><img src=\"a&lt;b&gt;.gif\" height=\"60\" "
       "width=\"120\"></a>"},
      {"a typed entity stays", "anim.gif", "", "Tom &amp; Jerry", "",
       "<img src=\"anim.gif\" height=\"60\" width=\"120\" alt=\"Tom &amp; Jerry\">"},
      // A file's name is never markup: each of its '&' is one.
      {"an ampersand in the name", "Tom & Jerry.gif", "", "", "",
       "<img src=\"Tom &amp; Jerry.gif\" height=\"60\" width=\"120\">"},
      {"an entity's text in the name", "a&amp;b.gif", "", "", "",
       "<img src=\"a&amp;amp;b.gif\" height=\"60\" width=\"120\">"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The arguments run file, width, height, link, hint, border, yet the tag writes height before
    // width, so 60 comes first in each expected text.
    EXPECT_EQ(BuildImageTag(Case.File, 120, 60, Case.Link, Case.Hint, Case.Border), Case.Expected);
  }
}

class HtmlDialogTest : public DialogTest {};

// The movie name and each size are written twice, while the install address and the plugins page
// are written once each.
TEST_F(HtmlDialogTest, TheFlashBlockNamesTheMovieAndItsSizeTwiceEach) {
  const std::string Code = BuildFlashHtml(200, 100, "film.swf");
  EXPECT_EQ(Occurrences(Code, "\"film.swf\""), 2u);
  EXPECT_EQ(Occurrences(Code, "WIDTH=200"), 2u);
  EXPECT_EQ(Occurrences(Code, "HEIGHT=100"), 2u);
  EXPECT_EQ(Occurrences(Code, kPlayerInstallAddress), 1u);
  EXPECT_EQ(Occurrences(Code, std::string("PLUGINSPAGE=\"") + kPlayerDownloadAddress + "\""), 1u);
  // The block may contain no '%' character anywhere.
  EXPECT_EQ(Occurrences(Code, "%"), 0u);
  // Every line ends in CR LF; the name is escaped like the image tag's.
  EXPECT_EQ(Occurrences(Code, "\n"), Occurrences(Code, "\r\n"));
  // A quote in the movie name becomes &quot; and an ampersand becomes &amp;, in both places where
  // the name is written.
  EXPECT_EQ(Occurrences(BuildFlashHtml(1, 1, "a\"b.swf"), "a&quot;b.swf"), 2u);
  EXPECT_EQ(Occurrences(BuildFlashHtml(1, 1, "R&D.swf"), "\"R&amp;D.swf\""), 2u);
}

// The player loops the movie of an animation that plays for ever, in the
// object's parameter and in the embed alike, and plays any other once.
TEST_F(HtmlDialogTest, TheFlashBlockLoopsAMovieThatPlaysForEver) {
  // Run with both values. The count of the opposite word must be zero across the whole block, so
  // no other part of it may contain "true" or "false" either.
  for (const bool Forever : {false, true}) {
    SCOPED_TRACE(Forever);
    const std::string Code = BuildFlashHtml(200, 100, "film.swf", Forever);
    const std::string Value = Forever ? "true" : "false";
    EXPECT_EQ(Occurrences(Code, "<PARAM NAME=loop VALUE=" + Value + ">"), 1u);
    EXPECT_EQ(Occurrences(Code, " loop=" + Value + " "), 1u);
    EXPECT_EQ(Occurrences(Code, Forever ? "false" : "true"), 0u);
    EXPECT_EQ(Occurrences(Code, "@"), 0u);
  }
}

// Escape closes the Flash block's dialog wherever the focus is, its
// read-only text included, and so does Enter.
TEST_F(HtmlDialogTest, EscapeAndEnterCloseTheFlashDialogFromItsText) {
  // Both keys go through the same modal handler. Focused confirms that the memo held the focus
  // before the key, so the key is really pressed from the read-only text.
  for (const Word Key : {Word(VK_ESCAPE), Word(VK_RETURN)}) {
    SCOPED_TRACE(Key);
    bool Focused = false;
    TModalResult Result = mrNone;
    std::string Text;
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      auto* Dialog = static_cast<TSWFHTMLFrm*>(Form);
      Dialog->mmoFlash->SetFocus();
      Focused = Dialog->mmoFlash->Focused();
      TUITest::PressKey(Key);
      Text = Dialog->mmoFlash->GetText();
      Result = Dialog->GetModalResult();
      // If the key left the dialog open, the handler closes it with mrAbort so that ShowFlashHtml
      // returns. The failure then shows as Result being mrNone rather than as a hang.
      if (Result == mrNone) Dialog->SetModalResult(mrAbort);
    });
    ShowFlashHtml(200, 100, false, "film.swf");
    EXPECT_TRUE(Focused);
    EXPECT_NE(Result, mrNone);
    // The text is as it was: nothing was typed into it.
    EXPECT_EQ(Text, BuildFlashHtml(200, 100, "film.swf"));
  }
}

TEST_F(HtmlDialogTest, TheImageTagFollowsTheEditsAndIsCopied) {
  std::string Opened, Edited, Copied;
  std::vector<std::string> Boxes;
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Dialog = static_cast<TfrmGifHTMLCode*>(Form);
    Opened = Dialog->txtHTML->GetText();
    // The typing starts in the link: the file name box only shows the name.
    TUITest::TypeText("index.html");
    TUITest::PressKey(VK_TAB);
    TUITest::TypeText("Logo");
    // Emptying the border box drops the border attribute altogether, as in the "no border" case of
    // the image tag.
    Dialog->txtBorder->SetText("");
    Edited = Dialog->txtHTML->GetText();
    // DialogBoxesShownBy collects the texts of the message boxes raised during the click. Exactly
    // one, the copy confirmation, is expected.
    Boxes = DialogBoxesShownBy([&] { TUITest::Click(Dialog->btnCopy); });
    Copied = Clipboard()->GetAsText();
    TUITest::Click(Dialog->btnCancel);
  });
  ShowGifHtmlCode("anim.gif", 120, 60);
  // A fresh dialog has no link and no hint and a border of "0", so it opens with no anchor and no
  // alt.
  EXPECT_EQ(Opened, "<img src=\"anim.gif\" height=\"60\" width=\"120\" border=\"0\">");
  EXPECT_EQ(Edited,
            "<a href=\"index.html\"><img src=\"anim.gif\" height=\"60\" width=\"120\" "
            "alt=\"Logo\"></a>");
  EXPECT_EQ(Copied, Edited);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("HTML Code successfully copied to clipboard."), std::string::npos);
}

TEST_F(HtmlDialogTest, AnEmptyMemoCopiesNothing) {
  // The clipboard is seeded so that any write by the copy button would change it.
  Clipboard()->SetAsText("before");
  // Boxes starts non-empty, so an empty result shows that DialogBoxesShownBy ran and found no box,
  // not that it never ran.
  std::vector<std::string> Boxes{"not run"};
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Dialog = static_cast<TfrmGifHTMLCode*>(Form);
    Dialog->txtHTML->SetText("");
    Boxes = DialogBoxesShownBy([&] { TUITest::Click(Dialog->btnCopy); }, IDOK, 0);
    TUITest::Click(Dialog->btnCancel);
  });
  ShowGifHtmlCode("anim.gif", 120, 60);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Clipboard()->GetAsText(), "before");
}

TEST_F(HtmlDialogTest, TheFlashDialogShowsTheBlockAndCopiesIt) {
  // Hint changes only the label: the memo and the copied text equal the three-argument
  // BuildFlashHtml either way. The label names "(your_flash_movie.swf)" exactly when Hint is true.
  for (bool Hint : {false, true}) {
    SCOPED_TRACE(Hint);
    std::string Shown, Label, Copied;
    std::vector<std::string> Boxes;
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      auto* Dialog = static_cast<TSWFHTMLFrm*>(Form);
      Shown = Dialog->mmoFlash->GetText();
      Label = Dialog->lblInfo->GetCaption();
      Boxes = DialogBoxesShownBy([&] { TUITest::Click(Dialog->BitBtn1); });
      Copied = Clipboard()->GetAsText();
      TUITest::Click(Dialog->btnClose);
    });
    ShowFlashHtml(200, 100, Hint, "film.swf");
    EXPECT_EQ(Shown, BuildFlashHtml(200, 100, "film.swf"));
    EXPECT_EQ(Copied, Shown);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find("Copied HTML to the clipboard."), std::string::npos);
    EXPECT_EQ(Label.find("(your_flash_movie.swf)") != std::string::npos, Hint);
  }
}

TEST_F(HtmlDialogTest, ThePicture) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  bool Matched = false;
  // The handler compares the dialog with the golden picture while it is shown. It then closes the
  // dialog with mrOk so that ShowGifHtmlCode returns.
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    Matched = ztest::MatchesGolden(Form->GetHandle(), "golden/html_code_dialog.png");
    Form->SetModalResult(mrOk);
  });
  ShowGifHtmlCode("anim.gif", 120, 60);
  EXPECT_TRUE(Matched);
}

}  // namespace
}  // namespace editortest
