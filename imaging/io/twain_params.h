// The scanner settings every input/output component carries. The system
// acquires no images: the object holds its defaults and is torn down with
// its component, and nothing reads or writes the settings in between.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_containers.h"
#include "platform/rtl/rtl_fwd.h"
#include "platform/rtl/wintypes.h"

namespace imaging {

// A connection to a scanner source manager; all zero while none is open.
struct TWainConnection {
  Integer FState = 0;  // 0 none, 1 source manager not loaded
  void* FSourceManager = nullptr;
  HWND FProxyWindow = 0;  // the connection's hidden window
};

// Releases what a connection holds: its hidden window and its source
// manager, whose state goes back to 1. An all-zero record needs nothing.
void TWainCloseConnection(TWainConnection& Connection);

class TPxTWainParams : public TObject {
  PLAT_DECLARE_CLASS(TPxTWainParams, TObject)
  // Owner: the creating component; the multi-image flags are set when it is
  // the multi-image input/output component (or a descendant of it).
  explicit TPxTWainParams(TComponent* Owner);
  ~TPxTWainParams() override;
  TPxTWainParams(const TPxTWainParams&) = delete;
  TPxTWainParams& operator=(const TPxTWainParams&) = delete;

  // Frees the items, empties the capability lists and restores every value.
  void ResetDefaults();
  TComponent* GetOwner() const { return FOwner; }

  // Settings in the shape an acquisition would fill; defaults noted.
  std::vector<std::unique_ptr<TObject>> FItems;  // empty
  bool FFirstFlag = true;
  Integer FFirstCounter = 0;
  bool FPairFlags[2] = {false, false};
  TPxDoubleList FDoubleCapabilities[6];
  TPxIntegerList FIntegerCapabilities[3];
  double FFirstValue = 2.2;
  Integer FValues[4] = {};
  bool FSecondFlag = true;
  Byte FSettings[16] = {};
  bool FThirdFlag = true;
  bool FFourthFlag = false;
  Integer FSecondValue = 128;
  bool FFifthFlag = false;
  // True under the multi-image component.
  bool FMultiImageA = false;
  bool FMultiImageB = false;
  bool FMultiImageC = false;
  std::string FTexts[4];
  TWainConnection FConnection;

 private:
  TComponent* FOwner;
};

}  // namespace imaging
