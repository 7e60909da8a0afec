/*
 * Tests TPxTWainParams using components built on the platform class system. Its three multi-image
 * flags follow the owner: they are set for a TPictorMIO or a class derived from it, and clear for
 * no owner or for any other component. ResetDefaults empties the item and capability lists and
 * restores the listed fields, even when run twice. TWainCloseConnection takes a connection at
 * state 2 down to state 1 and clears its source manager, and leaves a connection at state 0 as it
 * is.
 */
#include <gtest/gtest.h>

#include <memory>

#include "imaging/io/twain_params.h"
#include "platform/rtl/components.h"

using namespace imaging;

namespace {

// The view library's multi-image component is above this library; a class of
// the same name stands for it here, with a descendant of it.
class TPictorMIO : public TComponent {
  PLAT_DECLARE_CLASS(TPictorMIO, TComponent)
  TPictorMIO() : TComponent(nullptr) {}
};
PLAT_IMPLEMENT_CLASS(TPictorMIO, TComponent, nullptr)

class TThumbnailIO : public TPictorMIO {
  PLAT_DECLARE_CLASS(TThumbnailIO, TPictorMIO)
};
PLAT_IMPLEMENT_CLASS(TThumbnailIO, TPictorMIO, nullptr)

class TPictorIO : public TComponent {
  PLAT_DECLARE_CLASS(TPictorIO, TComponent)
  TPictorIO() : TComponent(nullptr) {}
};
PLAT_IMPLEMENT_CLASS(TPictorIO, TComponent, nullptr)

TEST(TWainParams, MultiImageFlagsFollowTheOwner) {
  TPictorIO Single;
  TPictorMIO Multi;
  TThumbnailIO Derived;
  struct Case {
    const char* Owner;
    TComponent* Component;
    bool MultiImage;
  } Cases[] = {{"none", nullptr, false},
               {"single-image component", &Single, false},
               {"multi-image component", &Multi, true},
               {"its descendant", &Derived, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Owner);
    // The flags are checked right after construction, so the owner's class must be read in the
    // constructor.
    TPxTWainParams P(C.Component);
    EXPECT_EQ(P.GetOwner(), C.Component);
    EXPECT_EQ(P.FMultiImageA, C.MultiImage);
    EXPECT_EQ(P.FMultiImageB, C.MultiImage);
    EXPECT_EQ(P.FMultiImageC, C.MultiImage);
  }
}

TEST(TWainParams, ResetDefaultsFreesItemsAndRestoresValues) {
  TPictorMIO Owner;
  TPxTWainParams P(&Owner);
  // Two owned items and a value in every capability list give ResetDefaults something to free and
  // to clear.
  P.FItems.push_back(std::make_unique<TObject>());
  P.FItems.push_back(std::make_unique<TObject>());
  for (TPxDoubleList& List : P.FDoubleCapabilities) List.Add(1.5);
  for (TPxIntegerList& List : P.FIntegerCapabilities) List.Add(3);
  P.FFirstValue = 1.0;
  P.FSecondValue = 7;
  // Each field is set away from the value expected after the reset, so each check below shows that
  // the reset restored it.
  P.FFirstFlag = P.FSecondFlag = P.FThirdFlag = false;
  P.FFourthFlag = P.FFifthFlag = P.FPairFlags[1] = true;
  P.FMultiImageB = false;
  P.FSettings[15] = 9;
  P.FValues[3] = 4;
  P.FTexts[2] = "source";

  P.ResetDefaults();
  P.ResetDefaults();  // a second reset finds nothing left to free
  EXPECT_TRUE(P.FItems.empty());
  for (TPxDoubleList& List : P.FDoubleCapabilities) EXPECT_EQ(List.GetCount(), 0);
  for (TPxIntegerList& List : P.FIntegerCapabilities) EXPECT_EQ(List.GetCount(), 0);
  EXPECT_EQ(P.FFirstValue, 2.2);
  EXPECT_EQ(P.FSecondValue, 128);
  EXPECT_TRUE(P.FFirstFlag && P.FSecondFlag && P.FThirdFlag);
  EXPECT_FALSE(P.FFourthFlag || P.FFifthFlag || P.FPairFlags[0] || P.FPairFlags[1]);
  EXPECT_TRUE(P.FMultiImageB);
  EXPECT_EQ(P.FSettings[15], 0);
  EXPECT_EQ(P.FValues[3], 0);
  EXPECT_EQ(P.FTexts[2], "");
}

TEST(TWainParams, ClosingAConnection) {
  TWainConnection None;
  // A default connection is expected to stay at state 0 when closed.
  TWainCloseConnection(None);
  EXPECT_EQ(None.FState, 0);
  int Library = 0;
  // A connection at state 2 with a source manager set. Closing it is expected to lower the state
  // by one and clear the manager.
  TWainConnection Loaded{2, &Library, 0};
  TWainCloseConnection(Loaded);
  EXPECT_EQ(Loaded.FState, 1);
  EXPECT_EQ(Loaded.FSourceManager, nullptr);
  // A component torn down before it ever had a window.
  auto Owner = std::make_unique<TPictorIO>();
  // The params are destroyed before their owner, and the owner never created a window; neither
  // teardown may fault.
  auto P = std::make_unique<TPxTWainParams>(Owner.get());
  P.reset();
  Owner.reset();
}

}  // namespace
