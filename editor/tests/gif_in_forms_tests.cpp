// A GIF document where the editor puts one in the class framework: on the
// clipboard, and playing in a TImage (the preview). Here rather than in the
// framework's tests, which stand below the GIF library.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "editor/tests/editor_test_support.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/forms/clipbrd.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/thread.h"
#include "testing/gif_animations.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

using GifInForms = EditorTest;
using ThreadsGifInForms = EditorTest;

TEST_F(GifInForms, ClipboardTakesADocumentInItsOwnFormatFirst) {
  TClipboard* Clip = Clipboard();
  TBitmap Picture;
  ztest::MakeBitmap24(Picture, 5, 4, clRed);
  {
    TGIFImage Document;
    Document.Assign(&Picture);
    Clip->Assign(&Document);
    EXPECT_TRUE(Clip->HasFormat(GIFClipboardFormat));
    EXPECT_TRUE(Clip->HasFormat(CF_BITMAP));
    TPicture Pasted;
    Pasted.Assign(Clip);  // the document's own format comes first
    auto* Read = dynamic_cast<TGIFImage*>(Pasted.GetGraphic());
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetImages()->GetCount(), 1);
    EXPECT_EQ(Read->GetWidth(), 5);
  }
  Clip->Clear();
}

TEST_F(ThreadsGifInForms, AnAnimatedGIFInAnImagePlaysThroughThePainter) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  auto Form = std::make_unique<TForm>(nullptr);
  Form->SetBorderStyle(bsNone);
  Form->SetBounds(0, 0, 100, 100);
  Form->Show();
  TUITest::RunUntilIdle();
  auto* Image = new TImage(Form.get());
  Image->SetBoundsRect(Rect(10, 10, 50, 50));
  Image->SetParent(Form.get());
  {
    TGIFImage Animation;
    Animation.GetHeader()->SetWidth(4);
    Animation.GetHeader()->SetHeight(4);
    Animation.GetGlobalColorMap()->AddColor(clRed);
    Animation.GetGlobalColorMap()->AddColor(clBlue);
    ztest::AddScreenFrame(Animation, std::vector<Byte>(16, 0), 10, dpNone);
    ztest::AddScreenFrame(Animation, std::vector<Byte>(16, 1), 10, dpNone);
    Image->GetPicture()->SetGraphic(&Animation);
  }
  auto* Document = dynamic_cast<TGIFImage*>(Image->GetPicture()->GetGraphic());
  ASSERT_NE(Document, nullptr);
  Document->SetPaintOptions(poAsync | poAnimate | poLoop | poDirect);
  int Painted = 0;
  Document->OnFramePainted = [&](TObject*) { ++Painted; };
  Image->Invalidate();
  TUITest::RunUntilIdle();
  // The image's paint drew the document, which started its painter on the
  // image's canvas.
  ASSERT_NE(Document->GetShowPainter(), nullptr);
  while (Painted == 0)
    if (!CheckSynchronize()) std::this_thread::yield();
  headless::TScreenshot Shot;
  ASSERT_TRUE(headless::CaptureWindow(Form->GetHandle(), Shot));
  const auto Red = static_cast<uint32_t>(ColorToRGB(clRed));
  EXPECT_EQ(Shot.At(11, 11), ((Red & 0xFF) << 16) | (Red & 0xFF00) | ((Red >> 16) & 0xFF))
      << "the first frame, drawn by the painter";
  // Painting again leaves the playing painter alone.
  TGIFPainter* Playing = Document->GetShowPainter();
  Image->Invalidate();
  TUITest::RunUntilIdle();
  EXPECT_EQ(Document->GetShowPainter(), Playing);
  Document->StopDrawPainter();
  EXPECT_EQ(Document->GetShowPainter(), nullptr);
}

}  // namespace
}  // namespace editortest
