// Timers, image lists, the clipboard object, actions and shortcuts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/forms/actions.h"
#include "platform/controls/button.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/clipbrd.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/img_list.h"
#include "platform/forms/menus.h"
#include "platform/forms/scroll_box.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/picture.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/clipboard.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/backends/headless/headless.h"
#include "testing/picture_support.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;
using ztest::MakeBitmap24;
using ztest::Pixel24;
using ztest::SetPixel24;

namespace {

using Services = plat::testing::FormsUnitTest;

// --- Timers ---------------------------------------------------------------------------------

TEST_F(Services, TimerIntervalRestartsAndDisabledTimerStaysQuiet) {
  // It has no owner and fires only when Pump runs after the test clock has passed its due time.
  TTimer Timer(nullptr);
  int Fired = 0;
  Timer.SetInterval(100);
  Timer.SetOnTimer([&](TObject* Sender) {
    EXPECT_EQ(Sender, &Timer);
    ++Fired;
  });
  AdvanceTestClock(60);
  Pump();
  EXPECT_EQ(Fired, 0);
  Timer.SetInterval(200);  // counts again from now (60): due at 260
  AdvanceTestClock(150);
  Pump();
  // At 210 the old 100 interval would have fired twice, but the restarted one is not yet due.
  EXPECT_EQ(Fired, 0);
  AdvanceTestClock(50);
  Pump();
  EXPECT_EQ(Fired, 1);

  // While disabled, no amount of time fires it.
  Timer.SetEnabled(false);
  AdvanceTestClock(1000);
  Pump();
  EXPECT_EQ(Fired, 1);
  // Enabled again but with interval 0, it still stays quiet.
  Timer.SetEnabled(true);
  Timer.SetInterval(0);  // no interval: stopped too
  AdvanceTestClock(1000);
  Pump();
  EXPECT_EQ(Fired, 1);
  // A non-zero interval restarts it from now, so it fires 100 later.
  Timer.SetInterval(100);
  AdvanceTestClock(100);
  Pump();
  EXPECT_EQ(Fired, 2);
}

TEST_F(Services, TimerFiresOnTheMainThreadInsideAModalLoop) {
  TForm* Dialog = new TForm(Application);
  Dialog->SetBounds(10, 10, 200, 100);
  TTimer Timer(nullptr);
  Timer.SetInterval(250);
  const std::thread::id Main = std::this_thread::get_id();
  bool InModal = false;
  bool OnMain = false;
  // Runs inside ShowModal's loop. It records whether the dialog is modal at that moment and
  // whether the call is on the thread that started the test, then ends the loop with mrOk.
  Timer.SetOnTimer([&](TObject*) {
    InModal = Dialog->GetFormState().Contains(fsModal);
    OnMain = std::this_thread::get_id() == Main;
    Dialog->SetModalResult(mrOk);
  });
  // The loop goes idle; time moves on from there.
  Application->OnIdle = [](TObject*, bool& Done) {
    AdvanceTestClock(100);
    Done = false;
  };
  EXPECT_EQ(Dialog->ShowModal(), mrOk);
  // Cleared so later tests do not keep advancing the clock.
  Application->OnIdle = nullptr;
  EXPECT_TRUE(InModal);
  EXPECT_TRUE(OnMain);
}

// --- Image lists ----------------------------------------------------------------------------

constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kGreen = 0x00FF00;

// Two 8x8 images side by side: a red and a blue square, each with a
// one-pixel fuchsia border.
void MakeStrip(TBitmap& Strip) {
  // A 16x8 fuchsia bitmap. The inner 6x6 of each 8x8 half, x 1 to 6 and 9 to 14, is filled,
  // leaving a fuchsia border.
  MakeBitmap24(Strip, 16, 8, clFuchsia);
  for (int y = 1; y < 7; ++y)
    for (int x = 1; x < 7; ++x) {
      SetPixel24(Strip, x, y, kRed);
      SetPixel24(Strip, 8 + x, y, kBlue);
    }
}

TEST_F(Services, ImageListDrawsNormalMaskedAndGreyed) {
  TImageList List(nullptr);
  List.SetWidth(8);
  List.SetHeight(8);
  TBitmap Strip;
  MakeStrip(Strip);
  // AddMasked cuts the 16-wide strip into two 8-wide images, treating fuchsia as transparent, and
  // returns the index of the first.
  ASSERT_EQ(List.AddMasked(&Strip, clFuchsia), 0);
  ASSERT_EQ(List.GetCount(), 2);

  TBitmap Target;
  MakeBitmap24(Target, 40, 10, kGreen);
  // Four draws 10 pixels apart: image 0, image 1, image 0 with the last argument false (greyed),
  // and image 1 after the background colour is set.
  List.Draw(Target.GetCanvas(), 0, 0, 0);
  List.Draw(Target.GetCanvas(), 10, 0, 1);
  List.Draw(Target.GetCanvas(), 20, 0, 0, false);
  List.SetBkColor(clWhite);  // masked pixels now take the list's colour
  List.Draw(Target.GetCanvas(), 30, 0, 1);

  const TColor Shadow = ColorToRGB(clBtnShadow);
  const TColor Highlight = ColorToRGB(clBtnHighlight);
  struct Case {
    int X, Y;
    TColor Expected;
  } Cases[] = {
      {0, 0, kGreen},       {3, 3, kRed},     {7, 7, kGreen},   // masked border kept
      {10, 0, kGreen},      {13, 3, kBlue},                     // second image
      {20, 0, kGreen},      {21, 1, Shadow},  {24, 4, Shadow},  // greyed: shadow in place
      {27, 7, Highlight},   {27, 3, Highlight},                 // highlight one down-right
      {28, 8, kGreen},      {30, 0, clWhite}, {33, 3, kBlue},   // background colour
  };
  // For the greyed image at x 20, the shape at 21 to 26 is drawn in the shadow colour over a
  // highlight copy one pixel right and down. So (24, 4) inside both shows shadow, and x 27 just
  // past the shape shows highlight. (28, 8) lies below the 8-high images on the target's green. At
  // x 30, the masked border takes the white background instead of staying transparent.
  for (const Case& C : Cases)
    EXPECT_EQ(Pixel24(Target, C.X, C.Y), C.Expected) << C.X << "," << C.Y;

  // The masked pixels of an AddMasked image are black in the image itself.
  TBitmap Copy;
  List.SetBkColor(clNone);
  List.SetDrawingStyle(dsNormal);
  Copy.SetPixelFormat(pf24bit);
  // With no background colour and normal drawing, GetBitmap copies image 0 into an 8-wide bitmap
  // whose middle is the red fill.
  List.GetBitmap(0, &Copy);
  EXPECT_EQ(Copy.GetWidth(), 8);
  EXPECT_EQ(Pixel24(Copy, 4, 4), kRed);
}

TEST_F(Services, ImageListMaskBitmapsInsertDeleteAndChangeLinks) {
  // An 8x8 list with a change link. Each change to the list calls the link's OnChange once, with
  // the list as sender.
  TImageList List(nullptr, 8, 8);
  TChangeLink Link;
  int Changes = 0;
  Link.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &List);
    ++Changes;
  };
  List.RegisterChanges(&Link);
  EXPECT_EQ(Link.GetSender(), &List);

  TBitmap Image;
  MakeBitmap24(Image, 8, 8, kRed);
  TBitmap Mask;  // left half white: transparent
  MakeBitmap24(Mask, 8, 8, clBlack);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) SetPixel24(Mask, x, y, clWhite);
  // Adding with a mask is one change and returns index 0.
  EXPECT_EQ(List.Add(&Image, &Mask), 0);
  EXPECT_EQ(Changes, 1);
  TBitmap Blue;
  MakeBitmap24(Blue, 8, 8, kBlue);
  List.Insert(0, &Blue, nullptr);  // one change for the whole insertion
  EXPECT_EQ(Changes, 2);
  // After the insert, image 0 is blue and image 1 is the red one with its mask.
  ASSERT_EQ(List.GetCount(), 2);

  TBitmap Target;
  MakeBitmap24(Target, 20, 8, kGreen);
  List.Draw(Target.GetCanvas(), 0, 0, 0);
  List.Draw(Target.GetCanvas(), 10, 0, 1);
  // Image 1 drawn at x 10: its left half (x 11) is transparent by the mask and shows the target's
  // green; its right half (x 16) is red.
  EXPECT_EQ(Pixel24(Target, 1, 1), kBlue);
  EXPECT_EQ(Pixel24(Target, 11, 1), kGreen);
  EXPECT_EQ(Pixel24(Target, 16, 1), kRed);

  // With two images, index 2 is past the end for Delete and 3 is past the end for Insert; both
  // throw instead of changing the list.
  EXPECT_THROW(List.Delete(2), EInvalidOperation);
  EXPECT_THROW(List.Insert(3, &Blue, nullptr), EInvalidOperation);
  EXPECT_EQ(List.Add(nullptr, nullptr), -1);  // an empty bitmap adds nothing
  List.Delete(0);
  EXPECT_EQ(List.GetCount(), 1);
  // The failed calls and the empty Add caused no change notification. Only the Delete counts,
  // taking Changes from 2 to 3.
  EXPECT_EQ(Changes, 3);
  List.SetWidth(16);  // a new size empties the list
  EXPECT_EQ(List.GetCount(), 0);
  EXPECT_EQ(Changes, 4);

  // A link freed first leaves; a list freed first lets its links go.
  {
    TChangeLink Short;
    // Short is registered and then destroyed at the end of the block. The Clear after it must
    // still notify Link exactly once, bringing Changes to 5, with Short gone.
    List.RegisterChanges(&Short);
  }
  List.Clear();
  EXPECT_EQ(Changes, 5);
  auto* Other = new TImageList(nullptr);
  // Registering with another list moves the link's sender to that list. Freeing that list leaves
  // the link with no sender.
  Other->RegisterChanges(&Link);
  EXPECT_EQ(Link.GetSender(), Other);
  delete Other;
  EXPECT_EQ(Link.GetSender(), nullptr);
}

TEST_F(Services, ImageListHandleChecksItsArguments) {
  // At the handle level, a zero width makes no list. Adding no bitmap, removing from an empty list
  // and drawing to a null device context all fail. A second Destroy fails, and the count of a
  // destroyed handle reads 0.
  EXPECT_EQ(ImageList_Create(0, 8, ILC_MASK, 1, 1), nullptr);
  HIMAGELIST List = ImageList_Create(4, 4, ILC_MASK, 1, 1);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(ImageList_Add(List, nullptr, nullptr), -1);
  EXPECT_FALSE(ImageList_Remove(List, 0));
  EXPECT_FALSE(ImageList_Draw(List, 0, nullptr, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(List));
  EXPECT_FALSE(ImageList_Destroy(List));  // a stale handle fails cleanly
  EXPECT_EQ(ImageList_GetImageCount(List), 0);
}

// --- The clipboard ----------------------------------------------------------------------------

TEST_F(Services, ClipboardTextRoundTripAndSeveralFormatsInOneOpening) {
  TClipboard* Clip = Clipboard();
  Clip->SetAsText("Grüße \xE2\x9C\x93 & more");
  // Setting text offers it in both the Unicode and the single-byte text formats, and reading gives
  // back the same UTF-8 bytes.
  EXPECT_EQ(Clip->GetAsText(), "Grüße \xE2\x9C\x93 & more");
  EXPECT_TRUE(Clip->HasFormat(CF_UNICODETEXT));
  EXPECT_TRUE(Clip->HasFormat(CF_TEXT));
  EXPECT_FALSE(Clip->HasFormat(CF_BITMAP));

  TBitmap Picture;
  MakeBitmap24(Picture, 3, 2, kBlue);
  // Between Open and Close, each setter adds a format instead of replacing the contents, so text
  // and bitmap are both present after Close.
  Clip->Open();
  Clip->SetAsText("both");
  Clip->Assign(&Picture);
  Clip->Close();
  EXPECT_EQ(Clip->GetAsText(), "both");
  EXPECT_TRUE(Clip->HasFormat(CF_BITMAP));

  // A later setter outside an opening starts afresh.
  Clip->SetAsText("alone");
  // The new text replaced everything, the bitmap included.
  EXPECT_FALSE(Clip->HasFormat(CF_BITMAP));
}

TEST_F(Services, ClipboardTakesBitmaps) {
  TClipboard* Clip = Clipboard();
  TBitmap Picture;
  MakeBitmap24(Picture, 5, 4, kRed);
  // One pixel differs from the fill, so the read-back checks position and not only colour.
  SetPixel24(Picture, 2, 1, kGreen);
  Clip->Assign(&Picture);
  ASSERT_TRUE(Clip->HasFormat(CF_BITMAP));
  TBitmap Back;
  // Assigning from the clipboard reads the bitmap back; the pixel format is set to 24 bits before
  // Pixel24 reads it.
  Back.Assign(Clip);
  ASSERT_EQ(Back.GetWidth(), 5);
  Back.SetPixelFormat(pf24bit);
  EXPECT_EQ(Pixel24(Back, 2, 1), kGreen);
  EXPECT_EQ(Pixel24(Back, 0, 0), kRed);

  Clip->Clear();
  TPicture Nothing;
  // With the clipboard cleared there is no picture to take, and TPicture refuses with
  // EInvalidGraphic.
  EXPECT_THROW(Nothing.Assign(Clip), EInvalidGraphic);
}

// --- Actions -----------------------------------------------------------------------------------

// A client with a checked state and a shortcut, and the link that carries
// an action's values to it.
class TTestItem : public TComponent {
  PLAT_DECLARE_CLASS(TTestItem, TComponent)
  using TComponent::TComponent;
  // These are the values an action link may write. The test also sets them directly to make the
  // item differ from its action.
  std::string Caption;
  bool Checked = false;
  TShortCut ShortCut = 0;
};
PLAT_IMPLEMENT_CLASS(TTestItem, TComponent, nullptr)

class TTestItemLink : public TActionLink {
  PLAT_DECLARE_CLASS(TTestItemLink, TActionLink)
  explicit TTestItemLink(TObject* AClient) : TActionLink(AClient) {
    // The qualified call runs this class's AssignClient from the constructor body, after FItem's
    // initializer, so FItem points at the client before any setter is called.
    TTestItemLink::AssignClient(AClient);
  }
  // A property counts as linked only while the base link says so and the item still holds the
  // action's current value. Once the item differs, the setters below leave it alone.
  bool IsCaptionLinked() override {
    return inherited::IsCaptionLinked() && FItem->Caption == CustomAction()->GetCaption();
  }
  bool IsCheckedLinked() override {
    return inherited::IsCheckedLinked() && FItem->Checked == CustomAction()->GetChecked();
  }
  bool IsShortCutLinked() override {
    return inherited::IsShortCutLinked() && FItem->ShortCut == CustomAction()->GetShortCut();
  }
  // The check uses the action's value before the change. The test's "&Read" step reaches the item
  // only because the item still equals the old "&Load".
  void SetCaption(const std::string& Value) override {
    if (IsCaptionLinked()) FItem->Caption = Value;
  }
  void SetChecked(bool Value) override {
    if (IsCheckedLinked()) FItem->Checked = Value;
  }
  void SetShortCut(TShortCut Value) override {
    if (IsShortCutLinked()) FItem->ShortCut = Value;
  }

 protected:
  // A client that is not a TTestItem leaves FItem null.
  void AssignClient(TObject* AClient) override { FItem = dynamic_cast<TTestItem*>(AClient); }

 private:
  TTestItem* FItem = nullptr;
};
PLAT_IMPLEMENT_CLASS(TTestItemLink, TActionLink, nullptr)

TEST_F(Services, ActionLinksCarryTheActionsValuesWhileTheClientShowsThem) {
  TForm* Form = new TForm(Application);
  auto* Control = new TCustomControl(Form);
  Control->SetParent(Form);
  TAction Action(nullptr);
  Action.SetCaption("&Open");
  Action.SetHint("Open a file");
  Control->SetAction(&Action);
  // Assigning the action copies its caption and hint to the control.
  EXPECT_EQ(Control->GetCaption(), "&Open");
  EXPECT_EQ(Control->GetHint(), "Open a file");

  Action.SetEnabled(false);
  Action.SetHint("Open|Opens a file");
  Action.SetVisible(false);
  EXPECT_FALSE(Control->GetEnabled());
  EXPECT_EQ(Control->GetHint(), "Open|Opens a file");
  EXPECT_FALSE(Control->GetVisible());
  Control->SetCaption("Mine");  // no longer the action's: left alone
  Action.SetCaption("&Load");
  EXPECT_EQ(Control->GetCaption(), "Mine");

  TTestItem Item(nullptr);
  TTestItemLink Link(&Item);
  Link.SetAction(&Action);
  // Making the item's caption equal the action's, "&Load" by now, links it. Checked (false) and
  // ShortCut (0) already equal the action's values.
  Item.Caption = Action.GetCaption();
  Action.SetChecked(true);
  Action.SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
  Action.SetCaption("&Read");
  EXPECT_TRUE(Item.Checked);
  EXPECT_EQ(Item.ShortCut, scCtrl | 'O');
  EXPECT_EQ(Item.Caption, "&Read");
  Item.ShortCut = 0;  // the item goes its own way
  Action.SetShortCut(scCtrl | 'P');
  EXPECT_EQ(Item.ShortCut, 0);
  Item.Checked = false;
  Action.SetChecked(false);  // equal again by chance: linked once more
  // Traced: the previous step copied nothing, since the action was still checked while the item
  // was not. Afterwards both hold false, so this change is copied to the item again.
  Action.SetChecked(true);
  EXPECT_TRUE(Item.Checked);

  // The control goes when the action does.
  {
    TAction Short(nullptr);
    // Short is destroyed at the end of the block. The control's action must then be cleared, while
    // the item's link keeps its own action.
    Control->SetAction(&Short);
  }
  EXPECT_EQ(Control->GetAction(), nullptr);
  EXPECT_EQ(Link.GetAction(), &Action);
}

TEST_F(Services, ActionsExecuteFromClicksAndUpdateWhenIdle) {
  TForm* Form = new TForm(Application);
  Form->SetBounds(0, 0, 200, 100);
  auto* Control = new TCustomControl(Form);
  Control->SetParent(Form);
  TControlStyle Style = Control->GetControlStyle();
  // csClickEvents makes a button press and release on the control a click, and that click executes
  // the action.
  Style.Include(csClickEvents);
  Control->SetControlStyle(Style);
  Control->SetBounds(0, 0, 50, 20);
  TAction Action(nullptr);
  std::vector<TComponent*> RanFor;
  int Updates = 0;
  Action.SetOnExecute([&](TObject* Sender) {
    EXPECT_EQ(Sender, &Action);
    RanFor.push_back(Action.GetActionComponent());
  });
  Action.OnUpdate = [&](TObject*) { ++Updates; };
  Control->SetAction(&Action);
  // Perform delivers the messages directly, without the message queue.
  Control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  Control->Perform(WM_LBUTTONUP, 0, 0);
  ASSERT_EQ(RanFor.size(), 1U);
  EXPECT_EQ(RanFor[0], Control);
  // The action component is set only while OnExecute runs.
  EXPECT_EQ(Action.GetActionComponent(), nullptr);

  Action.SetEnabled(false);  // Execute refuses a disabled action
  EXPECT_FALSE(Action.Execute());
  Action.SetEnabled(true);
  int OwnClicks = 0;
  Control->OnClick = [&](TObject*) { ++OwnClicks; };  // an own handler wins
  Control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  Control->Perform(WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(OwnClicks, 1);
  // The control's own handler ran instead of the action, so the action's log did not grow.
  EXPECT_EQ(RanFor.size(), 1U);

  // Runs the loop until it has gone idle once; a message posted from
  // OnIdle ends the wait that follows.
  auto GoIdle = [&] {
    bool WentIdle = false;
    Application->OnIdle = [&](TObject*, bool&) {
      WentIdle = true;
      PostMessage(Form->GetHandle(), WM_NULL, 0, 0);
    };
    while (!WentIdle) Application->HandleMessage();
    Application->OnIdle = nullptr;
  };
  Form->Show();
  Updates = 0;
  GoIdle();
  // A shown form's action is updated once per idle pass.
  EXPECT_EQ(Updates, 1);
  Form->Hide();
  Updates = 0;
  GoIdle();
  EXPECT_EQ(Updates, 0);  // hidden forms' actions are not updated
}

// The idle step updates the actions of action clients only (a control is
// one while it has an action); an OnUpdate that frees a client whose turn
// is still to come leaves it out.
TEST_F(Services, TheIdleStepUpdatesActionClientsAndSkipsOnesFreedOnTheWay) {
  TForm* Form = new TForm(Application);
  Form->SetBounds(0, 0, 200, 100);
  auto* Panel = new TCustomControl(Form);
  Panel->SetParent(Form);
  auto* First = new TCustomControl(Form);
  // First sits inside Panel and Second directly on the form; they are expected to update in the
  // order first, second.
  First->SetParent(Panel);
  auto* Second = new TCustomControl(Form);
  Second->SetParent(Form);
  TAction FirstAction(nullptr), SecondAction(nullptr);
  std::vector<std::string> Updated;
  FirstAction.OnUpdate = [&](TObject*) { Updated.push_back("first"); };
  SecondAction.OnUpdate = [&](TObject*) { Updated.push_back("second"); };
  // A control becomes an action client only when it gets an action.
  EXPECT_FALSE(First->GetControlStyle().Contains(csActionClient));
  First->SetAction(&FirstAction);
  Second->SetAction(&SecondAction);
  EXPECT_TRUE(First->GetControlStyle().Contains(csActionClient));
  Form->Show();
  TUITest::RunUntilIdle();
  // DoIdle is called directly, once, after pending messages are handled, so each client's OnUpdate
  // runs once.
  Application->DoIdle();
  EXPECT_EQ(Updated, (std::vector<std::string>{"first", "second"}));

  Updated.clear();
  // Second is deleted while First's update runs. The idle step must then skip it, so only "first"
  // is recorded and no update runs for the freed control.
  FirstAction.OnUpdate = [&](TObject*) {
    Updated.push_back("first");
    delete Second;
  };
  Application->DoIdle();
  EXPECT_EQ(Updated, (std::vector<std::string>{"first"}));

  // Taking First's action away clears its action-client style. With Second already freed, the idle
  // step then updates nothing.
  First->SetAction(nullptr);
  EXPECT_FALSE(First->GetControlStyle().Contains(csActionClient));
  Updated.clear();
  Application->DoIdle();
  EXPECT_TRUE(Updated.empty());
  delete Form;
}

TEST_F(Services, TheIdleStepRunsForLoopsOfTheirOwnAndInsideStandardDialogs) {
  TForm* Form = new TForm(Application);
  Form->SetBounds(0, 0, 200, 100);
  auto* Control = new TCustomControl(Form);
  Control->SetParent(Form);
  TAction Action(nullptr);
  int Updates = 0, Idles = 0;
  Action.OnUpdate = [&](TObject*) { ++Updates; };
  Control->SetAction(&Action);
  Form->Show();
  TUITest::RunUntilIdle();

  // A loop of its own calls the step: OnIdle, then the action updates when
  // OnIdle is done; nothing waits.
  bool More = false;
  // Done tells DoIdle whether the handler is finished; DoIdle returns it, and the action updates
  // run only when it is true. Traced: with More false, the first call returns true with one idle
  // and one update. With More true, the second call returns false, and Updates stays at 1.
  Application->OnIdle = [&](TObject*, bool& Done) {
    ++Idles;
    Done = !More;
  };
  Updates = 0;
  EXPECT_TRUE(Application->DoIdle());
  EXPECT_EQ(Idles, 1);
  EXPECT_EQ(Updates, 1);
  More = true;
  EXPECT_FALSE(Application->DoIdle());
  EXPECT_EQ(Idles, 2);
  EXPECT_EQ(Updates, 1);
  // What an idle handler throws goes to the application's handler.
  std::string Caught;
  Application->OnException = [&](TObject*, Exception* E) { Caught = E->Message; };
  // The exception is handed to OnException, and DoIdle still returns true.
  Application->OnIdle = [](TObject*, bool&) { throw Exception("idle failed"); };
  EXPECT_TRUE(Application->DoIdle());
  EXPECT_EQ(Caught, "idle failed");
  Application->OnException = nullptr;

  // A message box owned by the form or by the application waits in a loop
  // of its own: the idle step runs there too (here it answers the box).
  HWND Box = nullptr;
  // The hook receives the message box's window when the box appears, so the idle handler below can
  // press its OK button.
  SetMessageBoxHook([&](HWND Wnd) { Box = Wnd; });
  // Runs once with the form as owner and once with the application. Each time, the box's own loop
  // must go idle once; that runs the action update and closes the box with IDOK.
  for (HWND Owner : {Form->GetHandle(), Application->GetHandle()}) {
    Box = nullptr;
    Idles = Updates = 0;
    Application->OnIdle = [&](TObject*, bool&) {
      ++Idles;
      if (Box != nullptr) SendMessage(GetDlgItem(Box, IDOK), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(MessageBox(Owner, "Idle?", "Zandrel", MB_OKCANCEL), IDOK);
    EXPECT_EQ(Idles, 1);
    EXPECT_EQ(Updates, 1);
  }
  // The hook and OnIdle are cleared so they do not reach later tests.
  SetMessageBoxHook(nullptr);
  Application->OnIdle = nullptr;
}

TEST_F(Services, ActionHintCanBeChangedOrRefused) {
  TAction Action(nullptr);
  std::string Hint = "Save";
  // With no OnHint, the hint is allowed and left as it is.
  EXPECT_TRUE(Action.DoHint(Hint));
  Action.OnHint = [](std::string& HintStr, bool& CanShow) {
    HintStr += "!";
    // The handler may change the text and refuse it. "Save!" is 5 characters and is shown; the
    // second call makes "Save!!" at 6 and refuses.
    CanShow = HintStr.size() < 6;
  };
  EXPECT_TRUE(Action.DoHint(Hint));
  EXPECT_EQ(Hint, "Save!");
  EXPECT_FALSE(Action.DoHint(Hint));
}

// --- Shortcuts and accelerators ------------------------------------------------------------------

TEST_F(Services, ShortCutTextBothWays) {
  struct Case {
    TShortCut ShortCut;
    const char* Text;
  } Cases[] = {
      {scCtrl | 'S', "Ctrl+S"},
      {scShift | VK_DELETE, "Shift+Del"},
      {scShift | scCtrl | scAlt | VK_F12, "Shift+Ctrl+Alt+F12"},
      {VK_F5, "F5"},
      {VK_RETURN, "Enter"},
      {scAlt | VK_BACK, "Alt+BkSp"},
      {scCtrl | VK_INSERT, "Ctrl+Ins"},
      {VK_PRIOR, "PgUp"},
      {scCtrl | '0', "Ctrl+0"},
      {scCtrl | VK_ADD, "Ctrl+Num +"},
      {VK_ESCAPE, "Esc"},
  };
  // Each shortcut must turn into its text and the text back into the same shortcut. Modifiers are
  // written Shift, Ctrl, Alt in that order, and keys by short names.
  for (const Case& C : Cases) {
    EXPECT_EQ(ShortCutToText(C.ShortCut), C.Text);
    EXPECT_EQ(TextToShortCut(C.Text), C.ShortCut) << C.Text;
  }
  struct TextCase {
    const char* Text;
    TShortCut Expected;
  } Texts[] = {
      {"ctrl+s", scCtrl | 'S'}, {"^S", scCtrl | 'S'}, {"Ctrl+", 0},
      {"", 0},                  {"Ctrl+Bogus", 0},    {"Shift+Alt+Left", scShift | scAlt | VK_LEFT},
  };
  // Lower case and the caret form for Ctrl both parse. A modifier with no key, an empty text or an
  // unknown key name gives 0.
  for (const TextCase& T : Texts) EXPECT_EQ(TextToShortCut(T.Text), T.Expected) << T.Text;
  EXPECT_EQ(ShortCutToText(scCtrl | 0x07), "");  // a key without a name
  // A key code of 0x100 gives no shortcut.
  EXPECT_EQ(ShortCut(0x100, TShiftState{ssCtrl}), 0);

  Word Key = 0;
  TShiftState Shift;
  // ShortCutToKey splits a shortcut back into its key and shift state.
  ShortCutToKey(scShift | scAlt | 'X', Key, Shift);
  EXPECT_EQ(Key, 'X');
  EXPECT_EQ(Shift, (TShiftState{ssShift, ssAlt}));
}

TEST_F(Services, AcceleratorsAndHotkeyStripping) {
  struct Case {
    const char* Caption;
    Word Key;
    bool IsAccel;
    const char* Stripped;
  } Cases[] = {
      {"&Save", 'S', true, "Save"},
      {"&Save", 's', true, "Save"},
      {"Save &As", 'A', true, "Save As"},
      {"Save &As", 'S', false, "Save As"},
      {"Fish && Chips", 'C', false, "Fish & Chips"},
      {"&&&Both", 'B', true, "&Both"},
      {"Trailing&", 'G', false, "Trailing"},
      {"", 'A', false, ""},
      {"No marks", 'N', false, "No marks"},
  };
  // "&" marks the next character as the accelerator, matched regardless of case, and "&&" stands
  // for a literal "&". In "&&&Both" the first pair is the literal, so B is the accelerator and
  // "&Both" remains. A trailing "&" marks nothing and is dropped.
  for (const Case& C : Cases) {
    EXPECT_EQ(IsAccel(C.Key, C.Caption), C.IsAccel) << C.Caption;
    EXPECT_EQ(StripHotkey(C.Caption), C.Stripped) << C.Caption;
  }
}

TEST_F(Services, ShiftStateFromTheKeyboardState) {
  BYTE State[256] = {};
  // Only the high bit 0x80 means held. Shift and Alt (VK_MENU, whose 0x81 also carries the toggle
  // bit) count, and the left button gives ssLeft. Ctrl, with only the toggle bit, does not count.
  State[VK_SHIFT] = 0x80;
  State[VK_MENU] = 0x81;
  State[VK_LBUTTON] = 0x80;
  State[VK_CONTROL] = 0x01;  // toggled, not held
  EXPECT_EQ(KeyboardStateToShiftState(State), (TShiftState{ssShift, ssAlt, ssLeft}));
  // A null state gives an empty shift state.
  EXPECT_EQ(KeyboardStateToShiftState(nullptr), TShiftState{});
}

}  // namespace

// --- Message dialogs ------------------------------------------------------------------------------

namespace {

TEST_F(Services, MessageDialogsCaptionsButtonsAndResults) {
  Application->SetTitle("Zandrel");
  struct Seen {
    std::string Caption;
    std::string Text;
    std::vector<int> Buttons;
    int Default = 0;
  } Box;
  UINT AnswerKey = VK_ESCAPE;
  // The hook records the box's caption and which button ids exist, checked in the fixed order of
  // its list. It also notes which button is the default push button, then posts the answer key to
  // the focused control.
  SetMessageBoxHook([&](HWND Wnd) {
    Box = Seen{};
    Box.Caption = GetWindowText(Wnd);
    for (int Id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDHELP})
      if (HWND Button = GetDlgItem(Wnd, Id)) {
        Box.Buttons.push_back(Id);
        if (GetWindowLong(Button, GWL_STYLE) & BS_DEFPUSHBUTTON) Box.Default = Id;
      }
    PostMessage(GetFocus(), WM_KEYDOWN, AnswerKey, 0);
  });
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    UINT Key;
    const char* Caption;
    std::vector<int> Present;
    int Default;
    Integer Result;
  } Cases[] = {
      {mtWarning, {mbOK}, VK_RETURN, "Warning", {IDOK}, IDOK, mrOk},
      {mtError, mbOKCancel, VK_ESCAPE, "Error", {IDOK, IDCANCEL}, IDOK, mrCancel},
      {mtInformation, {mbOK}, VK_ESCAPE, "Information", {IDOK}, IDOK, mrOk},
      {mtConfirmation, {mbYes, mbNo}, VK_RETURN, "Confirm", {IDYES, IDNO}, IDYES, mrYes},
      {mtConfirmation, mbYesNoCancel, VK_ESCAPE, "Confirm", {IDCANCEL, IDYES, IDNO}, IDYES,
       mrCancel},
      {mtWarning, mbAbortRetryIgnore, VK_RETURN, "Warning", {IDABORT, IDRETRY, IDIGNORE},
       IDRETRY, mrRetry},
      {mtCustom, {mbRetry, mbCancel}, VK_ESCAPE, "Zandrel", {IDCANCEL, IDRETRY}, IDRETRY,
       mrCancel},
      {mtConfirmation, {mbYes, mbNo, mbHelp}, VK_RETURN, "Confirm", {IDYES, IDNO, IDHELP}, IDYES,
       mrYes},
  };
  // Return picks the default button and Escape the cancel button; an OK-only box answers Escape
  // with OK. Present follows the hook's id order, so Retry and Cancel are listed as Cancel, Retry.
  // A custom type takes the application title as its caption.
  for (const Case& C : Cases) {
    AnswerKey = C.Key;
    EXPECT_EQ(MessageDlg("Go on?", C.Type, C.Buttons), C.Result) << C.Caption;
    EXPECT_EQ(Box.Caption, C.Caption);
    EXPECT_EQ(Box.Buttons, C.Present) << C.Caption;
    EXPECT_EQ(Box.Default, C.Default) << C.Caption;
  }
  AnswerKey = VK_RETURN;
  // ShowMessage shows an OK-only box captioned with the application title.
  ShowMessage("Saved.");
  EXPECT_EQ(Box.Caption, "Zandrel");
  EXPECT_EQ(Box.Buttons, std::vector<int>{IDOK});
  SetMessageBoxHook(nullptr);
}

}  // namespace

// --- The UI test kit ------------------------------------------------------------------------------

namespace {

// Standard buttons as framework controls: a check box and a push button
// whose click (reflected back as CN_COMMAND) fires OnClick.
class TKitButton : public TWinControl {
  // Wraps the standard button window class through CreateSubClass. FKind is added to the window
  // style to pick a check box or a push button.
  PLAT_DECLARE_CLASS(TKitButton, TWinControl)
  TKitButton(TComponent* AOwner, DWORD Kind) : TWinControl(AOwner), FKind(Kind) {
    SetTabStop(true);
    TControlStyle Style = GetControlStyle();
    Style.Exclude(csClickEvents);  // the button's own BN_CLICKED is the click
    SetControlStyle(Style);
  }
  // The check state is read from the button window.
  bool Checked() { return SendMessage(GetHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // A reflected BN_CLICKED command becomes this control's Click and is not passed on; every other
  // message goes to the base dispatch.
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == BN_CLICKED) {
      Click();
      return;
    }
    inherited::Dispatch(Message);
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_BUTTON);
    Params.Style |= FKind;
  }

 private:
  DWORD FKind;
};
PLAT_IMPLEMENT_CLASS(TKitButton, TWinControl, nullptr)

TEST_F(Services, UITestKitDrivesAFormEndToEnd) {
  Application->SetTitle("Zandrel");
  TForm* Form = new TForm(Application);
  Form->SetName("OptionsForm");
  Form->SetCaption("Options");
  Form->SetBounds(40, 40, 240, 120);
  auto* Panel = new TCustomControl(Form);
  Panel->SetName("Panel");
  Panel->SetParent(Form);
  Panel->SetBounds(0, 0, 240, 90);
  auto* Loop = new TKitButton(Form, BS_AUTOCHECKBOX);
  Loop->SetName("LoopBox");
  Loop->SetParent(Panel);
  Loop->SetBounds(10, 10, 120, 20);
  Loop->SetCaption("Loop &Forever");
  auto* Clear = new TKitButton(Form, BS_PUSHBUTTON);
  Clear->SetName("ClearButton");
  Clear->SetParent(Panel);
  Clear->SetBounds(10, 40, 90, 25);
  Clear->SetCaption("&Clear");
  int Cleared = 0;
  Clear->OnClick = [&](TObject*) {
    if (MessageDlg("Clear every frame?", mtConfirmation, {mbYes, mbNo}) == mrYes) ++Cleared;
  };
  Form->Show();

  // Find takes a dotted path beginning with the form's name, or a bare component name. A path
  // whose first part is not found gives null.
  ASSERT_EQ(TUITest::Find(Form, "OptionsForm.LoopBox"), Loop);
  ASSERT_EQ(TUITest::Find(Form, "ClearButton"), Clear);
  EXPECT_EQ(TUITest::Find(Form, "Missing.LoopBox"), nullptr);

  // Clicking the check box checks it and gives it the focus, so the Space key toggles it back; the
  // second click leaves it checked.
  TUITest::Click(Loop);
  EXPECT_TRUE(Loop->Checked());
  TUITest::PressKey(VK_SPACE);  // the check box has the focus now
  EXPECT_FALSE(Loop->Checked());
  TUITest::Click(Loop);

  std::string Asked;
  // The next message box is answered with No, and its caption and text are handed to the callback.
  // OnClick's MessageDlg therefore does not return mrYes, and Cleared stays 0.
  TUITest::AnswerNextMessageBox(IDNO, [&](const std::string& Caption, const std::string& Text) {
    Asked = Caption + ": " + Text;
  });
  TUITest::Click(Clear);
  EXPECT_EQ(Asked, "Confirm: Clear every frame?");
  EXPECT_EQ(Cleared, 0);
  TUITest::AnswerNextMessageBox(IDYES);
  TUITest::Click(Clear);
  EXPECT_EQ(Cleared, 1);

  // A modal form answered by a script, which types into the form's keys.
  TForm* Dialog = new TForm(Application);
  Dialog->SetBounds(60, 60, 160, 80);
  std::string Typed;
  Dialog->SetKeyPreview(true);
  // With key preview on, the form's OnKeyPress sees the keys the script types into the modal form.
  Dialog->OnKeyPress = [&](TObject*, char& Key) { Typed += Key; };
  // The script runs once the dialog is modal. It checks that it got this dialog, types, and ends
  // it with mrOk.
  TUITest::AnswerNextModalForm([&](TCustomForm* Modal) {
    EXPECT_EQ(Modal, Dialog);
    TUITest::TypeText("ok");
    Modal->SetModalResult(mrOk);
  });
  EXPECT_EQ(Dialog->ShowModal(), mrOk);
  EXPECT_EQ(Typed, "ok");

  ztest::TTempFolder Folder;
  // The screenshot is written as a PNG and read back; its size is the form's full 240x120 bounds.
  ASSERT_TRUE(TUITest::Screenshot(Form, Folder / "options.png"));
  headless::TScreenshot Shot;
  ASSERT_TRUE(headless::LoadPng(Folder / "options.png", Shot));
  EXPECT_EQ(Shot.Width, 240);
  EXPECT_EQ(Shot.Height, 120);
  // An optional environment variable names a path where a copy of the shot is kept.
  if (const char* Keep = std::getenv("ZANDREL_KEEP_SHOT")) headless::SavePng(Shot, Keep);
}

// The shift state as letters: S, C, A for the keys, L, R, M for the
// buttons, D for a double click.
std::string ShiftText(TShiftState Shift) {
  // Letters come in a fixed order: for example, Shift with the left button held gives "SL", and no
  // state gives "".
  std::string Out;
  const std::pair<TShiftStateItem, char> Items[] = {{ssShift, 'S'}, {ssCtrl, 'C'}, {ssAlt, 'A'},
                                                    {ssLeft, 'L'},  {ssRight, 'R'}, {ssMiddle, 'M'},
                                                    {ssDouble, 'D'}};
  for (const auto& [Item, Letter] : Items)
    if (Shift.Contains(Item)) Out += Letter;
  return Out;
}

// A form with a pad that logs its mouse, wheel and keys.
class KitInput : public Services {
 protected:
  // The pad sits at 20,20 in the form's client area. Each handler logs one line; mouse lines carry
  // pad client coordinates and the shift letters.
  void SetUp() override {
    Services::SetUp();
    FForm = new TForm(Application);
    FForm->SetBounds(40, 40, 300, 200);
    FPad = new TCustomControl(FForm);
    FPad->SetParent(FForm);
    FPad->SetBounds(20, 20, 100, 60);
    // Indexed by TMouseButton: the logs expect mbLeft, mbRight and mbMiddle as L, R and M.
    const char* Buttons = "LRM";
    FPad->OnMouseDown = [this, Buttons](TObject*, TMouseButton B, TShiftState S, Integer X, Integer Y) {
      Log("down " + std::string(1, Buttons[B]), S, X, Y);
    };
    FPad->OnMouseUp = [this, Buttons](TObject*, TMouseButton B, TShiftState S, Integer X, Integer Y) {
      Log("up " + std::string(1, Buttons[B]), S, X, Y);
    };
    FPad->OnMouseMove = [this](TObject*, TShiftState S, Integer X, Integer Y) { Log("move", S, X, Y); };
    FPad->OnDblClick = [this](TObject*) { FLog.push_back("dblclick"); };
    FPad->OnMouseWheel = [this](TObject*, TShiftState S, Integer Delta, TPoint P, bool& Handled) {
      // The wheel event carries a screen point, which is turned into pad coordinates so the line
      // logs like the other mouse lines.
      const TPoint C = FPad->ScreenToClient(P);
      Log("wheel " + std::to_string(Delta), S, C.X, C.Y);
      Handled = true;
    };
    FPad->OnKeyDown = [this](TObject*, Word& Key, TShiftState S) {
      FLog.push_back("key " + std::to_string(Key) + " " + ShiftText(S));
    };
    FPad->OnKeyUp = [this](TObject*, Word& Key, TShiftState S) {
      FLog.push_back("keyup " + std::to_string(Key) + " " + ShiftText(S));
    };
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  void TearDown() override {
    // ReleaseAll lets go of any key or button a test left held before the base teardown runs.
    TUITest::ReleaseAll();
    Services::TearDown();
  }
  void Log(const std::string& What, TShiftState S, Integer X, Integer Y) {
    FLog.push_back(What + " " + std::to_string(X) + "," + std::to_string(Y) + " " + ShiftText(S));
  }
  // The log since the last call.
  std::vector<std::string> Take() { return std::exchange(FLog, {}); }

  TForm* FForm = nullptr;
  TCustomControl* FPad = nullptr;
  std::vector<std::string> FLog;
};

TEST_F(KitInput, DragAcrossAndOutOfAControlWithModifiersHeldAsAsked) {
  using V = std::vector<std::string>;
  // Traced through the log: every press is preceded by a move to its point, the pressed button
  // shows in the down line, and Shift shows only when asked for.
  TUITest::MouseMove(FPad, 5, 6);
  EXPECT_EQ(Take(), (V{"move 5,6 "}));
  TUITest::MouseDown(FPad, 10, 10, mbLeft, {ssShift});
  EXPECT_EQ(Take(), (V{"move 10,10 S", "down L 10,10 SL"}));
  TUITest::MouseMove(FPad, 60, 30, {ssShift});
  EXPECT_EQ(Take(), (V{"move 60,30 SL"}));
  // Out of the pad and of the form's client area: the capture keeps it.
  TUITest::MouseMove(FPad, 150, -30);
  // Shift was not asked for on this move, so only the held left button shows.
  EXPECT_EQ(Take(), (V{"move 150,-30 L"}));
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);  // still held
  TUITest::MouseUp(FPad, 150, -30);
  // MouseUp moves to its point first, and the up line no longer shows the released button.
  EXPECT_EQ(Take(), (V{"move 150,-30 L", "up L 150,-30 "}));
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);

  // Clicks with each button and modifier; the modifiers go up after.
  struct Case {
    TMouseButton Button;
    TShiftState Shift;
    V Want;
  } Cases[] = {
      {mbLeft, {ssShift}, {"move 30,40 S", "down L 30,40 SL", "up L 30,40 S"}},
      {mbRight, {ssCtrl}, {"move 31,40 C", "down R 31,40 CR", "up R 31,40 C"}},
      {mbMiddle, {ssShift, ssCtrl}, {"move 32,40 SC", "down M 32,40 SCM", "up M 32,40 SC"}},
  };
  int x = 30;
  for (const Case& c : Cases) {
    SCOPED_TRACE(x);
    // Each click moves, presses and releases. The down line shows the button, the up line only the
    // modifiers, and the modifiers are released afterwards.
    TUITest::ClickAt(FPad, x++, 40, c.Button, c.Shift);
    EXPECT_EQ(Take(), c.Want);
    EXPECT_EQ(GetKeyboardShiftState(), TShiftState{});
  }

  TUITest::DoubleClickAt(FPad, 50, 50);
  // A double click gives one click, then OnDblClick, then a second press carrying D for the double
  // click.
  EXPECT_EQ(Take(), (V{"move 50,50 ", "down L 50,50 L", "up L 50,50 ", "dblclick",
                       "down L 50,50 LD", "up L 50,50 "}));
}

TEST_F(KitInput, HeldKeysStayDownAcrossOtherInputAndTheWheelTurnsAtAPoint) {
  using V = std::vector<std::string>;
  FPad->SetFocus();
  TUITest::RunUntilIdle();
  // KeyDown holds Ctrl until KeyUp, so the keys pressed meanwhile, and the click, carry C.
  TUITest::KeyDown(VK_CONTROL);
  TUITest::PressKey('A');
  TUITest::PressKey(VK_TAB, {ssShift});  // Shift comes and goes, Ctrl stays
  TUITest::ClickAt(FPad, 8, 9);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  TUITest::KeyUp(VK_CONTROL);
  // Traced: the Shift asked for by PressKey goes down (16) before Tab (9) and up after it. Ctrl
  // (17) stays down until KeyUp, whose line no longer shows C.
  EXPECT_EQ(Take(), (V{"key 17 C", "key 65 C", "keyup 65 C", "key 16 SC", "key 9 SC",
                       "keyup 9 SC", "keyup 16 C", "move 8,9 C", "down L 8,9 CL", "up L 8,9 C",
                       "keyup 17 "}));

  // A shift state asked for while KeyDown holds the key leaves it held.
  TUITest::KeyDown(VK_SHIFT);
  // Asking for Shift on the click while KeyDown already holds it must not release it afterwards.
  TUITest::ClickAt(FPad, 3, 4, mbLeft, {ssShift});
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  TUITest::ReleaseAll();
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  Take();

  TUITest::MouseWheel(FPad, 40, 30);
  TUITest::MouseWheel(FPad, 41, 30, -2, {ssCtrl});
  // One wheel call turns one notch of 120 by default, and -2 notches give -240. A modifier asked
  // for is pressed before the move and released after the wheel.
  EXPECT_EQ(Take(), (V{"move 40,30 ", "wheel 120 40,30 ", "key 17 C", "move 41,30 C",
                       "wheel -240 41,30 C", "keyup 17 "}));
}

TEST_F(KitInput, PressesOutsideTheClientAreaDriveTheWindowSystemsLoops) {
  // A drag on the caption moves the form.
  const Integer Left = FForm->GetLeft();
  const Integer Top = FForm->GetTop();
  // Half the caption's height above the client area, so the press lands on the caption.
  const Integer CaptionY = -GetSystemMetrics(SM_CYCAPTION) / 2;
  TUITest::MouseDown(FForm, 60, CaptionY);
  TUITest::MouseMove(FForm, 75, CaptionY + 10);
  TUITest::MouseMove(FForm, 90, CaptionY + 20);
  EXPECT_EQ(FForm->GetLeft(), Left);  // the loop has the whole drag at the release
  TUITest::MouseUp(FForm, 90, CaptionY + 20);
  // On release the form has moved by the whole drag, 90 - 60 = 30 across and 20 down, and the
  // capture is gone.
  EXPECT_EQ(FForm->GetLeft(), Left + 30);
  EXPECT_EQ(FForm->GetTop(), Top + 20);
  EXPECT_EQ(GetCapture(), nullptr);

  // The arrow and the thumb of a scroll box's window scroll bar.
  auto* Box = new TScrollBox(FForm);
  Box->SetParent(FForm);
  Box->SetBounds(150, 10, 120, 100);
  Box->GetVertScrollBar()->SetRange(400);
  TUITest::RunUntilIdle();
  // The window scroll bar lies just right of the box's client area, and BarX is its middle.
  const Integer BarX = Box->GetClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2;
  const Integer Arrow = GetSystemMetrics(SM_CYVSCROLL);
  // A click half an arrow's height above the client bottom lands on the down arrow and scrolls by
  // one increment.
  TUITest::ClickAt(Box, BarX, Box->GetClientHeight() - Arrow / 2);
  EXPECT_EQ(Box->GetVertScrollBar()->GetPosition(), Box->GetVertScrollBar()->GetIncrement());
  // Presses just below the top arrow and drags 20 pixels down. The position must pass one
  // increment, and the capture must end with the release.
  TUITest::MouseDown(Box, BarX, Arrow + 3);
  TUITest::MouseMove(Box, BarX, Arrow + 23);
  TUITest::MouseUp(Box, BarX, Arrow + 23);
  EXPECT_GT(Box->GetVertScrollBar()->GetPosition(), Box->GetVertScrollBar()->GetIncrement());
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
