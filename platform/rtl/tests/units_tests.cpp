/*
 * Tests the unit registry on a diamond of four records whose start-up and shutdown code append to
 * a shared journal, so each test can check the exact order of starts and stops. The records and
 * their counts are process-wide statics shared by all three tests, so each test clears the journal
 * and ends with every unit stopped.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/units.h"

using namespace plat;

namespace {

// A diamond: App uses Views and Codecs, both use Core.
std::string journal;
// Read by the Codecs start-up, which throws before writing to the journal; the failure test sets
// it and clears it again.
bool codecsFail = false;

const TUnitInfo* CoreUnit() {
  static const TUnitInfo u{"Core", {}, [] { journal += "+Core "; }, [] { journal += "-Core "; }};
  return &u;
}
const TUnitInfo* ViewsUnit() {
  static const TUnitInfo u{
      "Views", {CoreUnit()}, [] { journal += "+Views "; }, [] { journal += "-Views "; }};
  return &u;
}
const TUnitInfo* CodecsUnit() {
  static const TUnitInfo u{"Codecs",
                           {CoreUnit()},
                           [] {
                             if (codecsFail) throw EAbort("no codecs");
                             journal += "+Codecs ";
                           },
                           [] { journal += "-Codecs "; }};
  return &u;
}
const TUnitInfo* AppUnit() {
  static const TUnitInfo u{"App", {ViewsUnit(), CodecsUnit()}, nullptr, nullptr};
  return &u;
}

TEST(Units, StartInDependencyOrderStopInReverseRepeatsAreHarmless) {
  journal.clear();
  InitializeUnit(AppUnit());
  EXPECT_EQ(journal, "+Core +Views +Codecs ");
  // After the first start Core's count is 2, once through Views and once through Codecs; these
  // calls raise App to 2 and Core to 3 and write nothing.
  InitializeUnit(AppUnit());
  InitializeUnit(CoreUnit());  // also used on its own
  EXPECT_EQ(journal, "+Core +Views +Codecs ");

  FinalizeUnit(AppUnit());
  EXPECT_TRUE(UnitInitialized(AppUnit()));
  // The second stop brings App to 0, stops Codecs and Views, and lowers Core from 3 to 1, so
  // "-Core" is not written yet.
  FinalizeUnit(AppUnit());
  EXPECT_EQ(journal, "+Core +Views +Codecs -Codecs -Views ");
  EXPECT_FALSE(UnitInitialized(AppUnit()));
  EXPECT_TRUE(UnitInitialized(CoreUnit()));  // its own start is still counted
  FinalizeUnit(CoreUnit());
  FinalizeUnit(CoreUnit());  // one stop too many
  EXPECT_EQ(journal, "+Core +Views +Codecs -Codecs -Views -Core ");
  EXPECT_FALSE(UnitInitialized(CoreUnit()));
}

TEST(Units, FailedStartUpStopsWhatItStartedAndCanBeRetried) {
  journal.clear();
  codecsFail = true;
  EXPECT_THROW(InitializeUnit(AppUnit()), EAbort);
  // Codecs fails after starting Core, so Core's count is 2; Codecs stops Core back to 1, and App
  // then stops Views and Core.
  EXPECT_EQ(journal, "+Core +Views -Views -Core ");
  EXPECT_FALSE(UnitInitialized(CoreUnit()));
  codecsFail = false;
  journal.clear();
  InitializeUnit(AppUnit());
  FinalizeUnit(AppUnit());
  EXPECT_EQ(journal, "+Core +Views +Codecs -Codecs -Views -Core ");
}

TEST(Units, CircularUseIsRefused) {
  static TUnitInfo LoopA{"LoopA", {}, nullptr, nullptr};
  static TUnitInfo LoopB{"LoopB", {CoreUnit(), &LoopA}, nullptr, nullptr};
  // The records refer to each other, so LoopA's list is filled in after LoopB exists; LoopB starts
  // Core before it reaches LoopA, and the failure stops Core again.
  LoopA.Uses = {&LoopB};
  EXPECT_THROW(InitializeUnit(&LoopA), Exception);
  EXPECT_FALSE(UnitInitialized(&LoopA));
  EXPECT_FALSE(UnitInitialized(&LoopB));
  EXPECT_FALSE(UnitInitialized(CoreUnit()));
}

}  // namespace
