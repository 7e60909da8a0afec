// The toolbar framework's interface texts: the ids of its string table
// (resources/toolbars.strings, read with LoadStr). "%s" in a text takes a
// toolbar or category name.
#pragma once

#include "platform/rtl/wintypes.h"

namespace toolbars {

using plat::Integer;

// inline constexpr gives every including file one shared definition. The numbers must equal the
// string table's ids, since lookup is by number alone. This block runs without gaps from 39001 to
// 39012.
inline constexpr Integer kStrResetBarQuestion = 39001;
inline constexpr Integer kStrResetUsageDataQuestion = 39002;
inline constexpr Integer kStrOneManagerPerForm = 39003;
inline constexpr Integer kStrManagerOwnerMustBeForm = 39004;
inline constexpr Integer kStrNoManagers = 39005;
inline constexpr Integer kStrDeleteBarQuestion = 39006;
inline constexpr Integer kStrDeleteCategoryQuestion = 39007;
inline constexpr Integer kStrClearCategoryQuestion = 39008;
inline constexpr Integer kStrRecursiveSubItems = 39009;
inline constexpr Integer kStrBlankCommandName = 39010;
inline constexpr Integer kStrBarNameExists = 39011;
inline constexpr Integer kStrRecursiveGroups = 39012;
// Stands alone at 39101, apart from the questions and errors above.
inline constexpr Integer kStrDefaultCategory = 39101;
// The customising popup of one link.
inline constexpr Integer kStrPopupReset = 39150;
// The popup texts fill 39150 to 39159 with no gap.
inline constexpr Integer kStrPopupDelete = 39151;
inline constexpr Integer kStrPopupName = 39152;
inline constexpr Integer kStrPopupDefaultStyle = 39153;
inline constexpr Integer kStrPopupTextOnlyAlways = 39154;
inline constexpr Integer kStrPopupTextOnlyInMenus = 39155;
inline constexpr Integer kStrPopupImageAndText = 39156;
inline constexpr Integer kStrPopupBeginGroup = 39157;
inline constexpr Integer kStrPopupVisible = 39158;
inline constexpr Integer kStrPopupMostRecentlyUsed = 39159;
// The customising dialog.
inline constexpr Integer kStrAdd = 39202;
// After kStrAdd at 39202 the ids skip 39203 to 39205. 39212 and 39214 are also unnamed in this
// block, which ends at 39231.
inline constexpr Integer kStrRename = 39206;
inline constexpr Integer kStrDelete = 39207;
inline constexpr Integer kStrClear = 39208;
inline constexpr Integer kStrVisible = 39209;
inline constexpr Integer kStrOK = 39210;
inline constexpr Integer kStrCancel = 39211;
inline constexpr Integer kStrSubMenuEditor = 39213;
inline constexpr Integer kStrInsert = 39215;
inline constexpr Integer kStrMoveUp = 39216;
inline constexpr Integer kStrMoveDown = 39217;
inline constexpr Integer kStrPopupMenuEditor = 39218;
// The three page titles take consecutive ids, 39219 to 39221.
inline constexpr Integer kStrToolbarsPage = 39219;
inline constexpr Integer kStrCommandsPage = 39220;
inline constexpr Integer kStrOptionsPage = 39221;
inline constexpr Integer kStrToolbarsLabel = 39222;
inline constexpr Integer kStrNewBar = 39223;
inline constexpr Integer kStrRenameBar = 39224;
inline constexpr Integer kStrDeleteBar = 39225;
inline constexpr Integer kStrResetBar = 39226;
inline constexpr Integer kStrClose = 39227;
inline constexpr Integer kStrCustomize = 39228;
inline constexpr Integer kStrCategoriesLabel = 39229;
inline constexpr Integer kStrCommandsLabel = 39230;
inline constexpr Integer kStrDescription = 39231;
// Menus the framework makes itself.
inline constexpr Integer kStrCustomizeCommand = 39300;
// This block starts at 39300. The ids 39306 to 39313, 39319 to 39323, 39326, 39328 to 39335 and
// 39337 to 39339 have no name here.
inline constexpr Integer kStrAddRemoveButtons = 39301;
inline constexpr Integer kStrMoreButtons = 39302;
inline constexpr Integer kStrResetToolbar = 39303;
inline constexpr Integer kStrExpandHint = 39304;
inline constexpr Integer kStrDetachHint = 39305;
inline constexpr Integer kStrAddCategory = 39314;
inline constexpr Integer kStrInsertCategory = 39315;
inline constexpr Integer kStrRenameCategory = 39316;
// These two sit at 39317 and 39318, right after the category commands at 39314 to 39316.
inline constexpr Integer kStrCustomBarName = 39317;
inline constexpr Integer kStrRenameToolbar = 39318;
inline constexpr Integer kStrCategoryName = 39324;
inline constexpr Integer kStrToolbarName = 39325;
inline constexpr Integer kStrCustomizationForm = 39327;
inline constexpr Integer kStrModify = 39336;
// The option texts run unbroken from 39340 to 39352.
inline constexpr Integer kStrPersonalizedMenus = 39340;
inline constexpr Integer kStrRecentItemsFirst = 39341;
inline constexpr Integer kStrFullMenusAfterDelay = 39342;
inline constexpr Integer kStrResetUsageData = 39343;
inline constexpr Integer kStrOther = 39344;
inline constexpr Integer kStrLargeIcons = 39345;
inline constexpr Integer kStrShowToolTips = 39346;
inline constexpr Integer kStrShortCutsInToolTips = 39347;
inline constexpr Integer kStrMenuAnimations = 39348;
// The four animation choices (none, random, unfold and slide) take consecutive ids 39349 to 39352.
inline constexpr Integer kStrAnimationNone = 39349;
inline constexpr Integer kStrAnimationRandom = 39350;
inline constexpr Integer kStrAnimationUnfold = 39351;
inline constexpr Integer kStrAnimationSlide = 39352;

}  // namespace toolbars
