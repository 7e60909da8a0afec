#include "imaging/io/twain_params.h"

#include <algorithm>

#include "platform/rtl/components.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxTWainParams, TObject, nullptr)

namespace {

// The multi-image component lives in the view library above this one, so it
// is recognised by its class name along the owner's class chain.
bool IsMultiImageComponent(const TComponent* Owner) {
  if (Owner == nullptr) return false;
  for (TClass C = Owner->ClassType(); C != nullptr; C = C->Parent)
    if (SameText(C->Name, "TPictorMIO")) return true;
  return false;
}

}  // namespace

void TWainCloseConnection(TWainConnection& Connection) {
  // Nothing in the system opens a connection, so no window or library can be
  // behind the record; forgetting them is all that is left to do.
  Connection.FProxyWindow = 0;
  if (Connection.FState != 0) {
    Connection.FSourceManager = nullptr;
    Connection.FState = 1;
  }
}

TPxTWainParams::TPxTWainParams(TComponent* Owner) : FOwner(Owner) { ResetDefaults(); }

TPxTWainParams::~TPxTWainParams() { TWainCloseConnection(FConnection); }

void TPxTWainParams::ResetDefaults() {
  FItems.clear();
  for (TPxDoubleList& List : FDoubleCapabilities) List.Clear();
  for (TPxIntegerList& List : FIntegerCapabilities) List.Clear();
  FFirstFlag = true;
  FFirstCounter = 0;
  FPairFlags[0] = FPairFlags[1] = false;
  FFirstValue = 2.2;
  std::fill(std::begin(FValues), std::end(FValues), 0);
  FSecondFlag = true;
  std::fill(std::begin(FSettings), std::end(FSettings), 0);
  FThirdFlag = true;
  FFourthFlag = false;
  FSecondValue = 128;
  FFifthFlag = false;
  FMultiImageA = FMultiImageB = FMultiImageC = IsMultiImageComponent(FOwner);
  for (std::string& Text : FTexts) Text.clear();
}

}  // namespace imaging
