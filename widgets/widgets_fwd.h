// Forward declarations of the widget set's classes, for headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace widgets {

// Buttons, check and radio boxes.
class TWsCustomButton;
class TWsButton;
class TWsBitBtn;
class TWsControlButton;
class TWsCustomCheckBox;
class TWsCheckBox;
class TWsRadioButton;
// Panels and group boxes.
class TWsCustomPanel;
class TWsPanel;
class TWsCustomGroupBox;
class TWsGroupBox;
// Edits, spin edits, combo boxes, labels.
class TWsCustomEdit;
class TWsSpinEdit;
class TWsSpinButtons;
class TWsCustomComboBox;
class TWsComboBox;
class TWsLabel;
class TWsURLLabel;
// Tabs, pages and the list view.
class TWsCustomTabControl;
class TWsPageControl;
class TWsTabSheet;
class TWsCustomListView;
class TWsListView;
// The frame controller and its links.
class TWsFrameController;
class TWsFrameControllerLink;

}  // namespace widgets
