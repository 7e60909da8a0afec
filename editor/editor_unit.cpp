// The editor's unit (editor_unit.h): the main window's published fields
// and methods, by which its form description binds components and events.
#include "editor/editor_unit.h"

#include "editor/dialogs_unit.h"
#include "editor/frame_size_form.h"
#include "editor/main_form.h"
#include "editor/preview_form.h"
#include "imaging/view/pictor.h"
#include "imaging/view/pictor_view.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/list_view.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_dialogs.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/toolbars_unit.h"
#include "widgets/ws_button.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_frame_controller.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_page_control.h"
#include "widgets/ws_panel.h"
#include "widgets/ws_rad_chk.h"
#include "widgets/ws_spin_edit.h"
#include "widgets/ws_startup.h"

// Brings in res::ResourcesUnit_editor, which the dependency list below names; the dialogs' unit
// uses the same line.
PLAT_DECLARE_RESOURCES(editor)

namespace editor {

namespace {

// Gives the main window's class its published tables, first the component fields and then the
// event handlers, and registers the class itself last, so that streaming the form can find each of
// them by its text.
void RegisterMainForm() {
  using M = TfrmGifMain;
  // Each string is the name the form description uses, and the member pointer is where the bound
  // component is stored. Renaming a member changes only the pointer side; renaming a component in
  // the description needs its string changed to match.
  RegisterFields(
      M::StaticClass(),
      {
          PublishedField("lvFiles", &M::lvFiles),
          PublishedField("pnlBottom", &M::pnlBottom),
          PublishedField("pnlProperties", &M::pnlProperties),
          PublishedField("pcPreview", &M::pcPreview),
          PublishedField("tsPreview", &M::tsPreview),
          PublishedField("imgPreview", &M::imgPreview),
          PublishedField("ImageGIF", &M::ImageGIF),
          PublishedField("grpFrameProperties", &M::grpFrameProperties),
          PublishedField("lblDelay1", &M::lblDelay1),
          PublishedField("lblDelay2", &M::lblDelay2),
          PublishedField("lblDisposal", &M::lblDisposal),
          PublishedField("spinDelay", &M::spinDelay),
          PublishedField("cboDisposal", &M::cboDisposal),
          PublishedField("grpAnimationProperties", &M::grpAnimationProperties),
          PublishedField("optLoopForever", &M::optLoopForever),
          PublishedField("optLoopSpecified", &M::optLoopSpecified),
          PublishedField("spinPlayTimes", &M::spinPlayTimes),
          PublishedField("lblPlayTimes", &M::lblPlayTimes),
          PublishedField("chkAnimationTrans", &M::chkAnimationTrans),
          PublishedField("lblTransparent", &M::lblTransparent),
          PublishedField("shpTransColor", &M::shpTransColor),
          PublishedField("btnSelectTransColor", &M::btnSelectTransColor),
          PublishedField("btnSelectFrameTransColor", &M::btnSelectFrameTransColor),
          PublishedField("fcFrames", &M::fcFrames),
          PublishedField("StatusBar", &M::StatusBar),
          PublishedField("prgBar", &M::prgBar),
          PublishedField("Pictor1", &M::Pictor1),
          PublishedField("dlgSave", &M::dlgSave),
          PublishedField("dlgOpenAVI", &M::dlgOpenAVI),
          PublishedField("dlgOpen2", &M::dlgOpen2),
          PublishedField("cbBarManager1", &M::cbBarManager1),
          PublishedField("pumFrames", &M::pumFrames),
          PublishedField("mnuFile", &M::mnuFile),
          PublishedField("mnuEdit", &M::mnuEdit),
          PublishedField("mnuView", &M::mnuView),
          PublishedField("mnuTools", &M::mnuTools),
          PublishedField("mnuHelp", &M::mnuHelp),
          PublishedField("sbtnSave", &M::sbtnSave),
          PublishedField("btnNew", &M::btnNew),
          PublishedField("btnOpen", &M::btnOpen),
          PublishedField("btnExit", &M::btnExit),
          PublishedField("btnSave", &M::btnSave),
          PublishedField("btnSaveAs", &M::btnSaveAs),
          PublishedField("btnSaveAsFlash", &M::btnSaveAsFlash),
          PublishedField("btnImportAvi", &M::btnImportAvi),
          PublishedField("btnInsertFrame", &M::btnInsertFrame),
          PublishedField("btnRemoveFrame", &M::btnRemoveFrame),
          PublishedField("btnSelectAllFrames", &M::btnSelectAllFrames),
          PublishedField("btnMoveFrameUp", &M::btnMoveFrameUp),
          PublishedField("btnMoveFrameDown", &M::btnMoveFrameDown),
          PublishedField("btnTogglePreviewWindow", &M::btnTogglePreviewWindow),
          PublishedField("btnPlayAnimation", &M::btnPlayAnimation),
          PublishedField("btnPauseAnimation", &M::btnPauseAnimation),
          PublishedField("btnGotoFirstFrame", &M::btnGotoFirstFrame),
          PublishedField("btnPaletteDefaults", &M::btnPaletteDefaults),
          PublishedField("btnFrameSizeDefaults", &M::btnFrameSizeDefaults),
          PublishedField("btnGetHtmlCode", &M::btnGetHtmlCode),
          PublishedField("btnOptimize", &M::btnOptimize),
          PublishedField("btnHelpContents", &M::btnHelpContents),
          PublishedField("btnAbout", &M::btnAbout),
      });
  // Each handler is published with its event type as the template argument, so it must have that
  // event's signature: TNotifyEvent for plain notifications, and the close, close-query, list-view
  // select-item and mouse types for events that pass more.
  RegisterMethods(M::StaticClass(),
                  {
                      PublishedMethod<TNotifyEvent>("MenuItemClick", &M::MenuItemClick),
                      PublishedMethod<TNotifyEvent>("FormCreate", &M::FormCreate),
                      PublishedMethod<TNotifyEvent>("FormShow", &M::FormShow),
                      PublishedMethod<TCloseEvent>("FormClose", &M::FormClose),
                      PublishedMethod<TCloseQueryEvent>("FormCloseQuery", &M::FormCloseQuery),
                      PublishedMethod<TLVSelectItemEvent>("lvFilesSelectItem",
                                                          &M::lvFilesSelectItem),
                      PublishedMethod<TMouseEvent>("lvFilesMouseDown", &M::lvFilesMouseDown),
                      PublishedMethod<TNotifyEvent>("spinDelayChange", &M::spinDelayChange),
                      PublishedMethod<TNotifyEvent>("spinDelayExit", &M::spinDelayExit),
                      PublishedMethod<TNotifyEvent>("cboDisposalChange", &M::cboDisposalChange),
                      PublishedMethod<TNotifyEvent>("optLoopForeverClick",
                                                    &M::optLoopForeverClick),
                      PublishedMethod<TNotifyEvent>("spinPlayTimesChange",
                                                    &M::spinPlayTimesChange),
                      PublishedMethod<TNotifyEvent>("spinPlayTimesExit", &M::spinPlayTimesExit),
                      PublishedMethod<TNotifyEvent>("chkAnimationTransClick",
                                                    &M::chkAnimationTransClick),
                      PublishedMethod<TNotifyEvent>("btnSelectTransColorClick",
                                                    &M::btnSelectTransColorClick),
                      PublishedMethod<TNotifyEvent>("btnSelectFrameTransColorClick",
                                                    &M::btnSelectFrameTransColorClick),
                  });
  // The class is registered after its fields and methods, so it is listed by name only once its
  // tables are in place.
  RegisterClass(M::StaticClass());
}

// The main window comes first, then the preview and frame-size windows; Stop takes them away in
// the reverse order.
void Start() {
  RegisterMainForm();
  RegisterPreviewForm();
  RegisterFrameSizeForm();
}

// Reverses Start: the frame-size and preview windows go first, then the main window's class
// registration, and last its published tables, the reverse of how RegisterMainForm added them.
void Stop() {
  UnregisterFrameSizeForm();
  UnregisterPreviewForm();
  UnRegisterClass(TfrmGifMain::StaticClass());
  UnRegisterPublished(TfrmGifMain::StaticClass());
}

}  // namespace

// A function-local static, built on the first call, so each call returns the same pointer. Its
// dependency list names the forms and standard-control units, the picture views, the widget set,
// the toolbar framework, the editor's resources and the dialogs' unit.
const TUnitInfo* EditorUnit() {
  static const TUnitInfo Unit{"Editor",
                              {FormsUnit(), StdCtrlsUnit(), ExtCtrlsUnit(), ComCtrlsUnit(),
                               imaging::ImagingViewUnit(), widgets::WidgetsUnit(),
                               toolbars::ToolbarsUnit(), res::ResourcesUnit_editor(),
                               EditorDialogsUnit()},
                              &Start,
                              &Stop};
  return &Unit;
}

}  // namespace editor
