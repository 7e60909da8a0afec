// The base view (listeners, resolution, frame, mouse events) and the
// processing component (attachment, undo stacks, colour operations).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_view.h"
#include "imaging/core/tests/imaging_core_test_support.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/user.h"
#include "testing/controls_fixture.h"
#include "testing/form_descriptions.h"

using namespace imaging;

namespace {

// Each test gets a temporary folder, FTemp, that lives for the whole test.
class ViewTest : public ztest::TControlsTest {
 protected:
  TTempFolder FTemp;
};

// A view with an image of its own and a rectangular selection, saved as
// its four corners.
class TImageView : public TPxView {
 public:
  // The view owns its image through a unique_ptr, so GetPxBitmap returns the same object until
  // ReplaceImage swaps it or the view is destroyed.
  explicit TImageView(TComponent* AOwner) : TPxView(AOwner), FImage(std::make_unique<TPxBitmap>()) {}
  TPxBitmap* GetPxBitmap() override { return FImage.get(); }
  // Counts change notices. The tests compare FChanges with how many operations touched the image:
  // two after a grey and a ConvertTo, none when the component works on another picture.
  void ImageChange() override { ++FChanges; }
  // Replaces the image and tells the listeners, as a view loading a file.
  void ReplaceImage(std::unique_ptr<TPxBitmap> Image) {
    // The old bitmap is destroyed before the listeners hear of it. An attached component must
    // therefore fetch GetPxBitmap again; TheComponentFollowsTheViewAndSurvivesIt checks that it
    // does.
    FImage = std::move(Image);
    NotifyChangeListeners();
  }
  bool SupportsSelection() override { return true; }
  // A selection counts as present only when the mask is not empty, while GetSelectionMask hands
  // out the mask as soon as it has been allocated with a width above 0.
  bool HasSelection() override { return !FMask.IsEmpty(); }
  TPxMask* GetSelectionMask() override { return FMask.GetWidth() > 0 ? &FMask : nullptr; }
  // Sets every pixel of the inclusive rectangle X1..X2 by Y1..Y2 to Value, in a mask the size of
  // the image with Bits bits per pixel. For example, Select(10, 20, 49, 59) marks 40 x 40 pixels.
  void Select(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Bits = 1, Integer Value = 1) {
    FMask.Allocate(FImage->GetWidth(), FImage->GetHeight(), Bits);
    for (Integer y = Y1; y <= Y2; ++y)
      for (Integer x = X1; x <= X2; ++x) FMask.SetPixel(x, y, Value);
  }
  void SaveSelectionToStream(TStream* Stream) override {
    // The mask's four corner fields are saved as four Integers. LoadSelectionFromStream reads back
    // the same layout.
    Integer Box[4] = {FMask.FX1, FMask.FY1, FMask.FX2, FMask.FY2};
    Stream->Write(Box, sizeof Box);
  }
  bool LoadSelectionFromStream(TStream* Stream) override {
    Integer Box[4];
    // A stream holding fewer bytes than the four Integers gives false, and the mask is left as it
    // was.
    if (Stream->Read(Box, sizeof Box) != sizeof Box) return false;
    // The box is rebuilt with the default Bits and Value of 1, so a soft selection comes back as a
    // hard one-bit selection.
    Select(Box[0], Box[1], Box[2], Box[3]);
    return true;
  }
  Integer FChanges = 0;

 private:
  std::unique_ptr<TPxBitmap> FImage;
  TPxMask FMask;
};

// Counts the windows it makes.
class TCountingView : public TPxView {
 public:
  using TPxView::TPxView;
  // Counts each window creation before the base class makes the window.
  // OnlyAChangedFrameRemakesTheWindow uses the count to tell when the window was rebuilt.
  void CreateWnd() override {
    ++FCreated;
    TPxView::CreateWnd();
  }
  Integer FCreated = 0;
};

TPxRGBTriple Px(Byte R, Byte G, Byte B) { return MakeRGB(R, G, B); }

// Reads bit X of row Y of a one-bit picture. The dither and threshold tests treat a set bit as
// white.
bool Bit(TPxBitmap& B, Integer X, Integer Y) { return GetRowBit(B.GetScanline(Y), X); }

}  // namespace

// --- The view ----------------------------------------------------------------------------

TEST_F(ViewTest, ListenersHearChangesInOrderAndTheEndOnce) {
  // Each listener logs its own index and the Destroyed flag, so the test can check both the order
  // of calls and why each call was made.
  std::vector<std::string> Log;
  auto View = std::make_unique<TPxView>(nullptr);
  TPxListenerHandle Handles[3];
  for (int i = 0; i < 3; ++i)
    Handles[i] = View->AddChangeListener([&Log, i](TPxView*, Integer Destroyed) {
      Log.push_back(std::to_string(i) + ":" + std::to_string(Destroyed));
    });
  // A plain notice calls the listeners in the order they were added, each with Destroyed 0.
  View->NotifyChangeListeners();
  EXPECT_EQ(Log, (std::vector<std::string>{"0:0", "1:0", "2:0"}));

  // -1 and a second removal of one handle change nothing else.
  View->RemoveChangeListener(kNoListener);
  // Removing handle 1 twice still leaves two listeners, so the second removal takes nothing else
  // with it.
  View->RemoveChangeListener(Handles[1]);
  View->RemoveChangeListener(Handles[1]);
  EXPECT_EQ(View->GetChangeListenerCount(), 2);
  View->AddChangeListener([&Log](TPxView*, Integer Destroyed) {
    Log.push_back("3:" + std::to_string(Destroyed));
  });
  Log.clear();
  // Destroying the view calls each remaining listener exactly once with Destroyed 1. This includes
  // listener 3, which was added after the removal.
  View.reset();
  EXPECT_EQ(Log, (std::vector<std::string>{"0:1", "2:1", "3:1"}));
}

TEST_F(ViewTest, AListenerMayDetachAnotherWhileBeingTold) {
  std::vector<int> Heard;
  // Declared before the first lambda captures it by reference; it is assigned before
  // NotifyChangeListeners runs.
  TPxListenerHandle Second = kNoListener;
  TPxView View(nullptr);
  View.AddChangeListener([&](TPxView* Sender, Integer) {
    Heard.push_back(0);
    // Removes listener 1 during the notice. Listener 1 is then skipped in that same round while
    // listener 2 is still called, giving 0 and 2.
    Sender->RemoveChangeListener(Second);
  });
  Second = View.AddChangeListener([&](TPxView*, Integer) { Heard.push_back(1); });
  View.AddChangeListener([&](TPxView*, Integer) { Heard.push_back(2); });
  View.NotifyChangeListeners();
  EXPECT_EQ(Heard, (std::vector<int>{0, 2}));
}

TEST_F(ViewTest, ZeroResolutionIsIgnored) {
  TPxView View(nullptr);
  View.SetDPI(72, 96);
  // A zero resolution is dropped. X stays 72, and SetDPI(300, 0) changes only X, keeping Y at 96.
  View.SetDpiX(0);
  EXPECT_EQ(View.GetDpiX(), 72);
  View.SetDPI(300, 0);
  EXPECT_EQ(View.GetDpiX(), 300);
  EXPECT_EQ(View.GetDpiY(), 96);
  // The default background is clBtnFace.
  EXPECT_EQ(View.GetBackground(), clBtnFace);
}

TEST_F(ViewTest, FrameFollowsBorderStyleAndCtl3D) {
  // Each case gives the expected frame. bsSingle with Ctl3D gives the client-edge extended style,
  // bsSingle flat gives WS_BORDER, and bsNone gives neither.
  struct TCase {
    TBorderStyle Border;
    bool Ctl3D;
    bool ClientEdge, Border1;
  } const Cases[] = {
      {bsSingle, true, true, false},
      {bsSingle, false, false, true},
      {bsNone, true, false, false},
      {bsNone, false, false, false},
  };
  for (const TCase& Case : Cases) {
    // Labels a failing case with the border style's number and whether it is 3D or flat.
    SCOPED_TRACE(std::to_string(Case.Border) + (Case.Ctl3D ? " 3D" : " flat"));
    TCountingView View(nullptr);
    View.SetBounds(0, 0, 50, 40);
    View.SetBorderStyle(Case.Border);
    View.SetCtl3D(Case.Ctl3D);
    // Reading the handle creates the window with the styles set above.
    HWND Wnd = View.GetHandle();
    EXPECT_EQ((GetWindowLong(Wnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, Case.ClientEdge);
    EXPECT_EQ((GetWindowLong(Wnd, GWL_STYLE) & WS_BORDER) != 0, Case.Border1);
    // The window class never carries CS_HREDRAW or CS_VREDRAW, so a change of width or height does
    // not by itself repaint the whole window.
    EXPECT_EQ(UINT(GetClassLongPtr(Wnd, GCL_STYLE)) & (CS_HREDRAW | CS_VREDRAW), 0u);
  }
}

TEST_F(ViewTest, OnlyAChangedFrameRemakesTheWindow) {
  TCountingView View(nullptr);
  View.SetBounds(0, 0, 50, 40);
  // The window is created once here, so the count afterwards measures only rebuilds.
  View.HandleNeeded();
  ASSERT_EQ(View.FCreated, 1);
  // Setting bsSingle and Ctl3D true leaves the count at 1: values the view already has do not
  // rebuild the window.
  View.SetBorderStyle(bsSingle);
  View.SetCtl3D(true);
  EXPECT_EQ(View.FCreated, 1);
  View.SetBorderStyle(bsNone);
  // Each real change rebuilds the window once: bsNone brings the count to 2 and Ctl3D false to 3.
  EXPECT_EQ(View.FCreated, 2);
  View.SetCtl3D(false);
  EXPECT_EQ(View.FCreated, 3);
  EXPECT_EQ(GetWindowLong(View.GetHandle(), GWL_STYLE) & WS_BORDER, 0);
}

TEST_F(ViewTest, MouseEnterAndLeaveFire) {
  TPxView View(nullptr);
  std::vector<std::string> Log;
  // Each handler checks that the sender is the view itself, and logs a question mark otherwise.
  View.OnMouseEnter = [&](TObject* Sender) { Log.push_back(Sender == &View ? "enter" : "?"); };
  View.OnMouseLeave = [&](TObject* Sender) { Log.push_back(Sender == &View ? "leave" : "?"); };
  View.SetBounds(10, 10, 100, 80);
  View.HandleNeeded();
  // The window must be shown, and messages pumped after each injected move, before the enter and
  // leave events can arrive.
  ShowWindow(View.GetHandle(), SW_SHOW);
  Pump();
  // The first move goes to a point inside the bounds set above and the second to a point far
  // outside, giving exactly one enter and one leave.
  headless::InjectMouseMove(50, 50);
  Pump();
  headless::InjectMouseMove(400, 400);
  Pump();
  EXPECT_EQ(Log, (std::vector<std::string>{"enter", "leave"}));
}

// --- The processing component ----------------------------------------------------------------

namespace {

std::unique_ptr<TPxBitmap> Solid(Integer W, Integer H, TPxRGBTriple C) {
  return MakeRGBImage(W, H, [C](Integer, Integer) { return C; });
}

// The view's image becomes W x H of colour C.
void Fill(TImageView& View, Integer W, Integer H, TPxRGBTriple C) {
  // Assign works on the view's existing bitmap, so a component attached earlier still points at it
  // and sees the new pixels without a change notice. The Solid temporary dies at the end of the
  // statement.
  View.GetPxBitmap()->Assign(Solid(W, H, C).get());
}

}  // namespace

TEST_F(ViewTest, UndoKeepsTheCopyTakenBeforeTheLastOperation) {
  TImageView View(nullptr);
  Fill(View, 8, 8, Px(200, 10, 10));
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(&View);
  // Attaching makes the component work on the view's own bitmap object.
  EXPECT_EQ(Proc.GetImage(), View.GetPxBitmap());
  Proc.ConvertToGray();
  const TPxRGBTriple GreyRed = RGBAt(*View.GetPxBitmap(), 0, 0);
  EXPECT_EQ(GreyRed, Grey(RGBToGray(Px(200, 10, 10))));
  Proc.ConvertTo(2000, 0);
  // After two operations only one entry remains: the copy taken before ConvertTo, which is already
  // grey, as the next lines check.
  ASSERT_EQ(Proc.GetUndoCount(), 1);
  EXPECT_EQ(Proc.GetUndoCaption(0), "ConvertTo 2000");
  EXPECT_EQ(RGBAt(*Proc.GetUndoImage(0), 3, 3), GreyRed);
  // Each of the two operations told the view of its change once.
  EXPECT_EQ(View.FChanges, 2);

  // Restoring keeps the entry: twice gives the same image, one entry.
  Fill(View, 8, 8, Px(0, 0, 255));
  // Undo restores the image but keeps the entry. Repainting blue and undoing again gives grey a
  // second time with the count still 1.
  Proc.Undo();
  Fill(View, 8, 8, Px(0, 0, 255));
  Proc.Undo();
  EXPECT_EQ(Proc.GetUndoCount(), 1);
  EXPECT_EQ(RGBAt(*View.GetPxBitmap(), 5, 5), GreyRed);
  // Outside the stack: nothing.
  Fill(View, 8, 8, Px(0, 0, 255));
  // With one entry, index -1 and index 1 both fall outside the stack and leave the blue image
  // unchanged.
  Proc.UndoAt(-1);
  Proc.UndoAt(1);
  EXPECT_EQ(RGBAt(*View.GetPxBitmap(), 5, 5), Px(0, 0, 255));
}

TEST_F(ViewTest, WhatPushesNoUndoEntry) {
  TPictorProc Proc(nullptr);
  // With nothing attached, the component works on its own empty image and records no entry.
  Proc.ConvertTo(256, 0);  // its own empty image
  EXPECT_EQ(Proc.GetUndoCount(), 0);

  TPxView Plain(nullptr);
  Proc.SetAttachedPictor(&Plain);
  // A view without an image of its own gives SaveUndo nothing to store.
  Proc.SaveUndo(2);
  EXPECT_EQ(Proc.GetUndoCount(), 0);

  TImageView View(nullptr);
  Fill(View, 4, 4, Px(1, 2, 3));
  Proc.SetAttachedPictor(&View);
  Proc.SetAutoUndo(false);
  // With AutoUndo off the image still becomes one-bit, but neither stack grows.
  Proc.ConvertTo(2, 0);
  EXPECT_EQ(Proc.GetUndoCount(), 0);
  EXPECT_EQ(Proc.GetRedoCount(), 0);
  EXPECT_EQ(View.GetPxBitmap()->GetPixelFormat(), pxpk1Bit);

  // A limit below 1 keeps one entry rather than popping an empty stack.
  Proc.SetAutoUndo(true);
  // A limit of 0 acts as 1, so two grey operations leave one entry.
  Proc.SetUndoLimit(0);
  Fill(View, 4, 4, Px(1, 2, 3));
  Proc.ConvertToGray();
  Proc.ConvertToGray();
  EXPECT_EQ(Proc.GetUndoCount(), 1);
}

TEST_F(ViewTest, SelectionEntriesAndTheViewSelection) {
  TImageView View(nullptr);
  Fill(View, 80, 80, Px(9, 9, 9));
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(&View);
  // These outputs are filled by the first GetViewSelection call even though that call returns
  // false.
  Integer X1, Y1, X2, Y2, Count;
  const TPoint* Points = nullptr;
  TPxMask* Mask = nullptr;
  EXPECT_FALSE(Proc.GetViewSelection(X1, Y1, X2, Y2, Points, Count, Mask));
  // With no selection the whole image is reported, with exclusive ends: 0, 0, 80, 80.
  EXPECT_EQ((std::vector<Integer>{X1, Y1, X2, Y2}), (std::vector<Integer>{0, 0, 80, 80}));

  View.Select(10, 20, 49, 59);
  EXPECT_TRUE(Proc.GetViewSelection(X1, Y1, X2, Y2, Points, Count, Mask));
  // The inclusive last pixels 49 and 59 come back as exclusive ends 50 and 60.
  EXPECT_EQ((std::vector<Integer>{X1, Y1, X2, Y2}), (std::vector<Integer>{10, 20, 50, 60}));
  EXPECT_EQ(Mask, View.GetSelectionMask());

  Proc.SetUndoLimit(2);
  Proc.SaveUndo(2);
  View.Select(0, 0, 3, 3);
  // Undo restores the selection saved with the entry, not the 0..3 box set afterwards.
  Proc.Undo();
  EXPECT_TRUE(Proc.GetViewSelection(X1, Y1, X2, Y2, Points, Count, Mask));
  EXPECT_EQ((std::vector<Integer>{X1, Y1, X2, Y2}), (std::vector<Integer>{10, 20, 50, 60}));

  Proc.SaveRedo(1);
  Proc.SaveRedo(2);
  EXPECT_EQ(Proc.GetRedoCount(), 2);
  Proc.DropNewestRedo();
  Proc.DropNewestRedo();
  // A third drop on an empty redo stack does nothing.
  Proc.DropNewestRedo();
  EXPECT_EQ(Proc.GetRedoCount(), 0);
}

TEST_F(ViewTest, TheComponentFollowsTheViewAndSurvivesIt) {
  auto View = std::make_unique<TImageView>(nullptr);
  Fill(*View, 4, 4, Px(10, 20, 30));
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(View.get());
  // After the replacement the component follows the new 6 x 2 bitmap, so the grey reaches pixel
  // (5, 1).
  View->ReplaceImage(Solid(6, 2, Px(250, 0, 0)));
  EXPECT_EQ(Proc.GetImage(), View->GetPxBitmap());
  Proc.ConvertToGray();
  EXPECT_EQ(RGBAt(*View->GetPxBitmap(), 5, 1), Grey(RGBToGray(Px(250, 0, 0))));

  // Detaching leaves the view its picture.
  Proc.SetAttachedPictor(nullptr);
  // Detaching leaves the view its 6-wide picture while the component switches to an image it owns.
  EXPECT_EQ(View->GetPxBitmap()->GetWidth(), 6);
  EXPECT_TRUE(Proc.GetOwnsImage());
  EXPECT_NE(Proc.GetImage(), View->GetPxBitmap());

  Proc.SetAttachedPictor(View.get());
  View.reset();
  // Destroying the view clears the attachment and leaves the component with an empty image.
  EXPECT_EQ(Proc.GetAttachedPictor(), nullptr);
  EXPECT_EQ(Proc.GetImage()->GetWidth(), 0);
  Proc.ConvertTo(2, 0);
  Proc.Undo();
  // ConvertTo on the empty image adds nothing, and Undo keeps the one entry from the grey
  // operation made while the view existed.
  EXPECT_EQ(Proc.GetUndoCount(), 1);  // the copy taken while the view lived
}

TEST_F(ViewTest, APlatformBitmapIsWrappedAndMarkedModified) {
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(16, 16);
  TImageView View(nullptr);
  Fill(View, 4, 4, Px(1, 1, 1));
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(&View);
  Proc.SetAttachedBitmap(&Bitmap);
  // Attaching a platform bitmap drops the view attachment and removes its listener.
  EXPECT_EQ(Proc.GetAttachedPictor(), nullptr);
  EXPECT_EQ(View.GetChangeListenerCount(), 0);
  // The flag is cleared first so that the true checked below can only come from the operation.
  Bitmap.SetModified(false);
  Proc.ConvertTo(2, 1);
  EXPECT_TRUE(Bitmap.GetModified());
  EXPECT_EQ(Bitmap.GetPixelFormat(), pf1bit);
  // The view hears nothing, because the work went to the bitmap.
  EXPECT_EQ(View.FChanges, 0);
}

TEST_F(ViewTest, AnImageControlIsWorkedOnAndForgottenWhenItGoes) {
  InitializeUnit(ExtCtrlsUnit());
  // Created without an owner and deleted by hand below, so the test can check that the component
  // lets go of it.
  auto* Image = new TImage(nullptr);
  TImageView View(nullptr);
  Fill(View, 4, 4, Px(1, 1, 1));
  TPictorProc Proc(nullptr);
  // An empty picture gets a bitmap to work on.
  Proc.SetAttachedTImage(Image);
  // The empty picture was given a TBitmap, and the component attaches that same bitmap.
  ASSERT_NE(dynamic_cast<TBitmap*>(Image->GetPicture()->GetGraphic()), nullptr);
  EXPECT_EQ(Proc.GetAttachedBitmap(), Image->GetPicture()->GetBitmap());

  TBitmap Grey;
  Grey.SetPixelFormat(pf24bit);
  Grey.SetSize(8, 8);
  Grey.GetCanvas()->GetBrush()->SetColor(TColor(0x808080));
  Grey.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
  Image->GetPicture()->SetGraphic(&Grey);
  // A view attached before lets go of the component.
  Proc.SetAttachedPictor(&View);
  // Attaching the image control drops the view and its listener; the component then works on the
  // control's 8 x 8 grey bitmap.
  Proc.SetAttachedTImage(Image);
  EXPECT_EQ(Proc.GetAttachedPictor(), nullptr);
  EXPECT_EQ(View.GetChangeListenerCount(), 0);
  TBitmap* Picture = Image->GetPicture()->GetBitmap();
  EXPECT_EQ(Proc.GetImage()->GetWidth(), 8);
  // An operation marks the control's bitmap modified (the control repaints).
  Picture->SetModified(false);
  Proc.ConvertTo(2, 1);
  EXPECT_TRUE(Picture->GetModified());
  EXPECT_EQ(Picture->GetPixelFormat(), pf1bit);
  // A nil bitmap keeps the control; a view takes its place.
  Proc.SetAttachedBitmap(nullptr);
  // Clearing the bitmap keeps the control attached, while attaching a view replaces it.
  EXPECT_EQ(Proc.GetAttachedTImage(), Image);
  Proc.SetAttachedPictor(&View);
  EXPECT_EQ(Proc.GetAttachedTImage(), nullptr);
  // Detaching leaves the control its picture.
  Proc.SetAttachedTImage(Image);
  // Detaching leaves the control its 8-wide picture and gives the component an image of its own.
  Proc.SetAttachedTImage(nullptr);
  EXPECT_EQ(Image->GetPicture()->GetWidth(), 8);
  EXPECT_TRUE(Proc.GetOwnsImage());
  EXPECT_EQ(Proc.GetAttachedBitmap(), nullptr);
  // The control going away leaves the component safe on its own image.
  Proc.SetAttachedTImage(Image);
  // Deleting the control clears both attachments. The ConvertTo and Undo calls that follow run on
  // the component's own empty image.
  delete Image;
  EXPECT_EQ(Proc.GetAttachedTImage(), nullptr);
  EXPECT_EQ(Proc.GetAttachedBitmap(), nullptr);
  EXPECT_EQ(Proc.GetImage()->GetWidth(), 0);
  Proc.ConvertTo(2, 0);
  Proc.Undo();
  FinalizeUnit(ExtCtrlsUnit());
}

TEST_F(ViewTest, TheComponentsPublishedPropertiesTravelInADescription) {
  for (const TUnitInfo* U : {FormsUnit(), ImagingCoreUnit()}) InitializeUnit(U);
  // The form owns the image and the component, so deleting the form frees all three.
  auto* Form = new TForm(nullptr);
  Form->SetName("Host");
  auto* Image = new TImage(Form);
  Image->SetName("Picture");
  Image->SetParent(Form);
  auto* Proc = new TPictorProc(Form);
  Proc->SetName("Proc");
  Proc->SetAttachedTImage(Image);
  Proc->SetMsgLanguage(msGerman);
  Proc->SetUndoLimit(3);
  Proc->SetAutoUndo(false);
  Proc->SetPreviewsParams(2);
  Proc->GetPreviewFont()->SetHeight(-20);
  // The textual description must hold every property set above, while Background, left at its
  // default, is not written.
  const std::string Text = ztest::DescriptionText(Form);
  for (const char* Expected : {"MsgLanguage = msGerman", "UndoLimit = 3", "AutoUndo = False",
                               "AttachedTImage = Picture", "PreviewFont.Height = -20",
                               "PreviewsParams = 2"})
    EXPECT_NE(Text.find(Expected), std::string::npos) << Expected;
  EXPECT_EQ(Text.find("Background"), std::string::npos) << "defaults are not written";

  TMemoryStream Stored;
  WriteComponentToStream(&Stored, Form);
  Stored.SetPosition(0);
  auto* Copy = new TForm(nullptr);
  // Reading the component back resolves AttachedTImage by name to the copy's own Picture control.
  ReadComponentFromStream(&Stored, Copy);
  auto* Read = dynamic_cast<TPictorProc*>(Copy->FindComponent("Proc"));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->GetMsgLanguage(), msGerman);
  EXPECT_EQ(Read->GetUndoLimit(), 3);
  EXPECT_FALSE(Read->GetAutoUndo());
  EXPECT_EQ(Read->GetAttachedTImage(), Copy->FindComponent("Picture"));
  EXPECT_EQ(Read->GetPreviewFont()->GetHeight(), -20);
  // Matching the whole description also covers PreviewsParams, which is not read back one by one.
  EXPECT_EQ(ztest::DescriptionText(Copy), Text);
  delete Copy;
  delete Form;
  // Units are finalised in the reverse order of their initialisation.
  for (const TUnitInfo* U : {ImagingCoreUnit(), FormsUnit()}) FinalizeUnit(U);
}

// --- Colour operations -------------------------------------------------------------------------

TEST_F(ViewTest, OrderedDitherOfFlatGreys) {
  struct TCase {
    Byte Level;
    Integer Black;  // black pixels of 64 in an 8 x 8 block
  } const Cases[] = {{255, 1}, {0, 64}, {128, 32}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(int(Case.Level));
    TImageView View(nullptr);
    // The image is 16 x 16, so each of the four 8 x 8 blocks must hold the same count of black
    // pixels. For example, level 128 gives 32 black pixels in each block.
    Fill(View, 16, 16, Grey(Case.Level));
    TPictorProc Proc(nullptr);
    Proc.SetAttachedPictor(&View);
    Proc.ConvertTo(2, 0);
    TPxBitmap& B = *View.GetPxBitmap();
    ASSERT_EQ(B.GetPixelFormat(), pxpk1Bit);
    for (Integer BlockY = 0; BlockY < 16; BlockY += 8)
      for (Integer BlockX = 0; BlockX < 16; BlockX += 8) {
        Integer Black = 0;
        for (Integer y = 0; y < 8; ++y)
          for (Integer x = 0; x < 8; ++x) Black += Bit(B, BlockX + x, BlockY + y) ? 0 : 1;
        EXPECT_EQ(Black, Case.Black);
      }
  }
}

TEST_F(ViewTest, ThresholdSplitsBlackAndWhiteExactly) {
  TImageView View(nullptr);
  View.GetPxBitmap()->Assign(
      MakeRGBImage(10, 4, [](Integer x, Integer) { return x < 5 ? Grey(0) : Grey(255); }).get());
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(&View);
  // With 1 as the second argument, columns 0 to 4 come out as zero bits and columns 5 to 9 as set
  // bits, with no mixing.
  Proc.ConvertTo(2, 1);
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 10; ++x) EXPECT_EQ(Bit(*View.GetPxBitmap(), x, y), x >= 5) << x;
}

TEST_F(ViewTest, QuantisingFewColoursChangesNothing) {
  // x times 16 and y times 16 over 0..15 give 256 distinct colours, exactly what ConvertTo(256, 0)
  // allows, so nothing changes.
  auto Colour = [](Integer x, Integer y) { return Px(Byte(x * 16), Byte(y * 16), 77); };
  TImageView View(nullptr);
  View.GetPxBitmap()->Assign(MakeRGBImage(16, 16, Colour).get());
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(&View);
  std::vector<Integer> Percents;
  Proc.OnProgress = [&](TObject* Sender, Integer Per) {
    EXPECT_EQ(Sender, &Proc);
    Percents.push_back(Per);
  };
  Proc.ConvertTo(256, 0);
  EXPECT_EQ(Proc.GetUndoCaption(0), "ConvertTo 256");
  for (Integer y = 0; y < 16; ++y)
    for (Integer x = 0; x < 16; ++x) ASSERT_EQ(RGBAt(*View.GetPxBitmap(), x, y), Colour(x, y));
  // One progress report is made for each of the 16 rows, and each report names the component as
  // its sender.
  ASSERT_EQ(Percents.size(), 16u);
  EXPECT_EQ(Percents.back(), 96);  // trunc(16 * 100 / 16.5)

  // Too many colours to reduce: unchanged, yet undoable.
  Proc.ConvertTo(2000, 0);
  EXPECT_EQ(Proc.GetUndoCaption(0), "ConvertTo 2000");
  EXPECT_EQ(RGBAt(*View.GetPxBitmap(), 3, 9), Colour(3, 9));
}

TEST_F(ViewTest, QuantisingToAPalette) {
  TImageView View(nullptr);
  View.GetPxBitmap()->Assign(
      MakeRGBImage(32, 8, [](Integer x, Integer) { return Grey(Byte(x * 8)); }).get());
  TPictorProc Proc(nullptr);
  Proc.SetAttachedPictor(&View);
  TPxRGBTriple Palette[8] = {};
  // A palette size of 0 does nothing and records no entry.
  Proc.ConvertToPalette(0, Palette, 0);
  EXPECT_EQ(Proc.GetUndoCount(), 0);
  Proc.ConvertToPalette(8, Palette, 0);
  EXPECT_EQ(Proc.GetUndoCaption(0), "ConvertToPalette");
  // Every pixel is now one of the 8 entries.
  for (Integer x = 0; x < 32; ++x) {
    // The zeroed palette is filled in by the call, and every pixel of the row equals its nearest
    // entry, so each pixel is one of the eight.
    TPxRGBTriple C = RGBAt(*View.GetPxBitmap(), x, 0);
    EXPECT_EQ(C, Palette[NearestPaletteIndex(Palette, 8, C)]) << x;
  }
  // With 1 as the last argument, a two-entry palette comes out as black then white.
  Proc.ConvertToPalette(2, Palette, 1);
  EXPECT_EQ(Palette[0], Px(0, 0, 0));
  EXPECT_EQ(Palette[1], Px(255, 255, 255));
}

TEST_F(ViewTest, GreyingWholeOrThroughTheSelection) {
  const TPxRGBTriple Red = Px(200, 40, 40);
  const Byte L = RGBToGray(Red);
  // An 8-bit image is left alone, with no undo entry.
  {
    TImageView View(nullptr);
    // An 8-bit grey image is left alone: no entry is recorded and no change notice is sent.
    View.GetPxBitmap()->Allocate(4, 4, pxpk8Gray);
    TPictorProc Proc(nullptr);
    Proc.SetAttachedPictor(&View);
    Proc.ConvertToGray();
    EXPECT_EQ(Proc.GetUndoCount(), 0);
    EXPECT_EQ(View.FChanges, 0);
  }
  // A hard selection greys only itself; a half-strength one blends.
  for (Integer Strength : {1, 128}) {
    SCOPED_TRACE(Strength);
    TImageView View(nullptr);
    Fill(View, 10, 10, Red);
    // Strength 1 uses a one-bit mask, and strength 128 an 8-bit mask, at about half of 255.
    View.Select(2, 3, 5, 6, Strength == 1 ? 1 : 8, Strength);
    TPictorProc Proc(nullptr);
    Proc.SetAttachedPictor(&View);
    Proc.ConvertToGray();
    TPxBitmap& B = *View.GetPxBitmap();
    // Pixels just outside the selected box, at (1, 3) and (6, 6), stay red, while its opposite
    // corners (2, 3) and (5, 6) match each other.
    EXPECT_EQ(RGBAt(B, 1, 3), Red);
    EXPECT_EQ(RGBAt(B, 6, 6), Red);
    const TPxRGBTriple In = RGBAt(B, 2, 3);
    EXPECT_EQ(RGBAt(B, 5, 6), In);
    if (Strength == 1) {
      EXPECT_EQ(In, Grey(L));
    } else {
      // A half-strength selection gives each channel halfway between red and its grey, within 2.
      EXPECT_NEAR(In.Red, (200 + L) / 2, 2);
      EXPECT_NEAR(In.Green, (40 + L) / 2, 2);
    }
  }
}

TEST_F(ViewTest, PaletteAndRowHelpers) {
  const TPxRGBTriple Pal[] = {Px(0, 0, 0), Px(20, 20, 20), Px(10, 10, 11)};
  // (10, 10, 10) lies equally far from black and from (20, 20, 20), and the tie goes to the first
  // entry. Adding (10, 10, 11) makes entry 2 the nearest.
  EXPECT_EQ(NearestPaletteIndex(Pal, 2, Px(10, 10, 10)), 0);  // a tie: the first
  EXPECT_EQ(NearestPaletteIndex(Pal, 3, Px(10, 10, 10)), 2);
  EXPECT_EQ(NearestPaletteIndex(Pal, 0, Px(10, 10, 10)), 0);
  Byte Row[] = {1, 2, 3, 4, 5, 6, 7};
  // Swaps bytes 0 and 2 within each of the two triples, leaving the seventh byte alone.
  SwapRedBlueRow(Row, 2);
  EXPECT_EQ((std::vector<Byte>(Row, Row + 7)), (std::vector<Byte>{3, 2, 1, 6, 5, 4, 7}));

  // The progress of a 100-row image ends at 99; X2 and Y2 are clipped.
  auto B = Solid(3, 100, Px(0, 0, 90));
  std::vector<Integer> Percents;
  // Column 0 keeps its colour because the box starts at column 1, and row 99 is still greyed
  // because the bottom edge of 500 is clipped to the image's 100 rows.
  ConvertRectToGray(B.get(), 1, 0, 50, 500,
                    [&](TObject*, Integer Per) { Percents.push_back(Per); });
  EXPECT_EQ(Percents.back(), 99);
  EXPECT_EQ(RGBAt(*B, 0, 0), Px(0, 0, 90));
  EXPECT_EQ(RGBAt(*B, 2, 99), Grey(RGBToGray(Px(0, 0, 90))));
}
