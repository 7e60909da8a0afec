// The blink list on the test clock: its rhythm, who it tells, and its
// life from the first registered control to the last.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/rtl/clock.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_blink_list.h"

namespace widgetstest {
namespace {

// A control that answers the blink query with Answer and records the
// states it is told.
class TBlinkProbe : public TGraphicControl {
 public:
  explicit TBlinkProbe(LRESULT Answer) : TGraphicControl(nullptr), FAnswer(Answer) {}
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == CM_BLINKQUERY) {
      Message.Result = FAnswer;
      return;
    }
    if (Message.Msg == CM_BLINKSTATE) {
      States.push_back(int(Message.WParam));
      if (OnState) OnState();
      return;
    }
    TGraphicControl::Dispatch(Message);
  }
  std::vector<int> States;
  std::function<void()> OnState;

 private:
  LRESULT FAnswer;
};

class BlinkListTest : public WidgetsTest {
 protected:
  void TearDown() override {
    delete SharedBlinkList;
    SharedBlinkList = nullptr;
    WidgetsTest::TearDown();
  }
  // Moves the clock on by Ms and handles the timers that came due.
  static void Wait(uint64_t Ms) {
    for (uint64_t i = 0; i < Ms; i += 10) {
      AdvanceTestClock(10);
      Pump();
    }
  }
};

TEST_F(BlinkListTest, TicksAlternateTheStateEveryHalfSecond) {
  SharedBlinkList = new TWsBlinkingControlsList;
  TBlinkProbe Probe(1);
  SharedBlinkList->Add(&Probe);
  EXPECT_EQ(SharedBlinkList->GetBlinkState(), 1);
  Wait(490);
  EXPECT_TRUE(Probe.States.empty());
  Wait(10);
  EXPECT_EQ(Probe.States, (std::vector<int>{0}));
  Wait(500);
  EXPECT_EQ(Probe.States, (std::vector<int>{0, 1}));
  Wait(1000);
  EXPECT_EQ(Probe.States, (std::vector<int>{0, 1, 0, 1}));
  SharedBlinkList->Remove(&Probe);
}

TEST_F(BlinkListTest, NewIntervalsTakeEffectAtTheNextTick) {
  SharedBlinkList = new TWsBlinkingControlsList;
  TBlinkProbe Probe(1);
  SharedBlinkList->Add(&Probe);
  SharedBlinkList->SetIntervalOn(200);
  SharedBlinkList->SetIntervalOff(800);
  // Ticks at 500 (state 0), then state 0 lasts 800 and state 1 200.
  const struct {
    uint64_t At;
    std::vector<int> States;
  } Steps[] = {{490, {}},      {500, {0}},        {1290, {0}},       {1300, {0, 1}},
               {1490, {0, 1}}, {1500, {0, 1, 0}}, {2290, {0, 1, 0}}, {2300, {0, 1, 0, 1}}};
  uint64_t Now = 0;
  for (const auto& Step : Steps) {
    Wait(Step.At - Now);
    Now = Step.At;
    EXPECT_EQ(Probe.States, Step.States) << Now;
  }
  SharedBlinkList->Remove(&Probe);
}

TEST_F(BlinkListTest, OnlyControlsAnsweringOneAreTold) {
  SharedBlinkList = new TWsBlinkingControlsList;
  TBlinkProbe Yes(1), No(0), Other(2), Minus(-1);
  for (TBlinkProbe* p : {&Yes, &No, &Other, &Minus}) SharedBlinkList->Add(p);
  Wait(1000);
  EXPECT_EQ(Yes.States, (std::vector<int>{0, 1}));
  EXPECT_TRUE(No.States.empty());
  EXPECT_TRUE(Other.States.empty());
  EXPECT_TRUE(Minus.States.empty());
  for (TBlinkProbe* p : {&Yes, &No, &Other, &Minus}) SharedBlinkList->Remove(p);
}

TEST_F(BlinkListTest, AControlRemovedDuringATickIsNotMessaged) {
  SharedBlinkList = new TWsBlinkingControlsList;
  TBlinkProbe First(1), Second(1), Third(1);
  for (TBlinkProbe* p : {&First, &Second, &Third}) SharedBlinkList->Add(p);
  First.OnState = [&Second] { SharedBlinkList->Remove(&Second); };
  Wait(500);
  EXPECT_EQ(First.States, (std::vector<int>{0}));
  EXPECT_TRUE(Second.States.empty());
  EXPECT_EQ(Third.States, (std::vector<int>{0}));

  // The last control leaving from its own handler frees the list safely
  // once the tick is over.
  SharedBlinkList->Remove(&Third);
  First.OnState = [&First] {
    SharedBlinkList->Remove(&First);
    ReleaseBlinkListIfEmpty();
  };
  Wait(500);
  EXPECT_EQ(First.States, (std::vector<int>{0, 1}));
  EXPECT_EQ(SharedBlinkList, nullptr);
  Wait(1000);  // the freed list's timer is gone
}

TEST_F(BlinkListTest, TheLastControlFreesTheListAndTheNextStartsAfresh) {
  SharedBlinkList = new TWsBlinkingControlsList;
  TBlinkProbe Probe(1);
  SharedBlinkList->Add(&Probe);
  ReleaseBlinkListIfEmpty();  // not empty: kept
  ASSERT_NE(SharedBlinkList, nullptr);
  SharedBlinkList->SetIntervalOn(100);
  SharedBlinkList->SetIntervalOff(100);
  SharedBlinkList->Remove(&Probe);
  ReleaseBlinkListIfEmpty();
  EXPECT_EQ(SharedBlinkList, nullptr);

  SharedBlinkList = new TWsBlinkingControlsList;
  EXPECT_EQ(SharedBlinkList->GetIntervalOn(), 500);
  EXPECT_EQ(SharedBlinkList->GetIntervalOff(), 500);
  SharedBlinkList->Add(&Probe);
  Wait(490);
  EXPECT_TRUE(Probe.States.empty());
  Wait(10);
  EXPECT_EQ(Probe.States, (std::vector<int>{0}));
  SharedBlinkList->Remove(&Probe);
}

}  // namespace
}  // namespace widgetstest
