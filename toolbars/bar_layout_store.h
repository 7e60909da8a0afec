// Bar layouts kept for the user and the manager as designed: the flag that
// marks the reading of a manager's own description (its Loaded then loads
// no stored layout), and the text of the temporary form that holds the
// manager as designed.
//
// The layout store itself (TcbBarManager's LoadFromRegistry,
// SaveToRegistry, LoadFromIniFile, SaveToIniFile, CreateResetForm and
// ResetUsageData, and TcbBar's Reset) is implemented in bar_layout_store.cpp.
#pragma once

#include <string>

namespace toolbars {

// True while the temporary form of CreateResetForm is being read.
extern bool RestoringFromResource;

// Largest BarCount or ItemLinkCount a stored layout may give; larger and
// negative counts count as no stored layout for that bar or menu.
inline constexpr int kMaxStoredLayoutCount = 1000;

// The description of the temporary form, from the owner form's description
// FormText: the form's first two size lines, then the block of the object
// ManagerHead ("object <name>: <class>") without its event lines, wrapped as
// "object TempForm: TcbBarTempForm". Empty when the block has no head line
// or no end line.
std::string ResetFormText(const std::string& FormText, const std::string& ManagerHead);

}  // namespace toolbars
